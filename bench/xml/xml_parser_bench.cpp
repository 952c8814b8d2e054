// The reply parser against expat (push mode, XML_Parse) on the same bytes:
// a 1 MiB server message of many commands in the reply's 4,096-byte pieces,
// and one 8 MiB Base64 Data element in pieces and whole. Reports only.
//
// Texts of many MiB live in fresh heap blocks whose first touch costs page
// faults; --reuse-heap makes the allocator keep freed memory, so the figures
// show the parsers alone.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdint>
#include <string>

#include "xml/xml_parser.h"

namespace {

constexpr size_t kPiece = 4096;

// A server message of Sync, Add, Replace, Delete and Status commands.
std::string ManyCommands(size_t size) {
  std::string message =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD>"
      "<VerProto>SyncML/1.1</VerProto><SessionId>1765540800</SessionId><MsgID>2</MsgID>"
      "<Target><LocURI></LocURI></Target><Source><LocURI>http://sync.corvane.example/sync</LocURI></Source>"
      "</SyncHdr>\n<SyncBody>";
  for (int id = 1; message.size() < size; ++id) {
    const std::string n = std::to_string(id);
    message += "<Status><CmdID>" + n + "</CmdID><MsgRef>1</MsgRef><CmdRef>" + n +
               "</CmdRef><Cmd>Add</Cmd><Data>200</Data></Status>\n"
               "<Sync><CmdID>" + n + "</CmdID><Target><LocURI>DBNAME:MemoDB.pdb</LocURI></Target>"
               "<Add><CmdID>" + n + "</CmdID><Meta><Type xmlns='syncml:metinf'>application/text</Type>"
               "<Format xmlns='syncml:metinf'>b64</Format></Meta><Item><Target><LocURI>RECID:-1</LocURI>"
               "</Target><Source><LocURI>memo-" + n + "</LocURI></Source><Data>U2hvcHBpbmc6IG1pbGssIGJyZWFk"
               "LCBjb2ZmZWUgYmVhbnMsIGFwcGxlcy4=</Data></Item></Add>\n"
               "<Replace><CmdID>" + n + "</CmdID><Item><Target><LocURI>RECID:" + n +
               "</LocURI></Target><Data><![CDATA[Meeting moved to 14:30]]></Data></Item></Replace>\n"
               "<Delete><CmdID>" + n + "</CmdID><Item><Target><LocURI>RECID:" + n +
               "</LocURI></Target></Item></Delete></Sync>\n";
  }
  return message + "<Final/></SyncBody></SyncAgent>\n";
}

// Base64 text broken into lines, as servers send record data.
std::string Base64Text(size_t size) {
  static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(size, '\n');
  for (size_t i = 0; i < size; ++i) {
    if (i % 77 != 76) text[i] = kBase64[(i * 7919) % 64];
  }
  return text;
}

std::string OneLargeData(size_t size) { return "<Data>" + Base64Text(size) + "</Data>"; }

const std::string& Commands() {
  static const std::string message = ManyCommands(1u << 20);
  return message;
}

const std::string& LargeData() {
  static const std::string message = OneLargeData(8u << 20);
  return message;
}

// Both receivers do the same small work: count events and text bytes.
struct Counts {
  int64_t events = 0;
  int64_t textBytes = 0;
};

void CountOurs(const char*, const char*, const char*, int32_t textLength, SyncSession* session, bool) {
  Counts* counts = reinterpret_cast<Counts*>(session);
  ++counts->events;
  counts->textBytes += textLength;
}

void ParseOurs(benchmark::State& state, const std::string& message, size_t piece) {
  for (auto _ : state) {
    Counts counts;
    XmlParser parser{};
    parser.deliver = CountOurs;
    for (size_t at = 0; at < message.size(); at += piece) {
      const size_t size = message.size() - at < piece ? message.size() - at : piece;
      if (XmlParseChunk(message.data() + at, static_cast<uint32_t>(size), &parser,
                        reinterpret_cast<SyncSession*>(&counts)) != 1) {
        state.SkipWithError("message rejected");
        break;
      }
    }
    XmlReleaseParser(&parser);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

void XMLCALL ExpatStart(void* data, const XML_Char*, const XML_Char**) { ++static_cast<Counts*>(data)->events; }
void XMLCALL ExpatEnd(void* data, const XML_Char*) { ++static_cast<Counts*>(data)->events; }
void XMLCALL ExpatText(void* data, const XML_Char*, int length) { static_cast<Counts*>(data)->textBytes += length; }

void ParseExpat(benchmark::State& state, const std::string& message, size_t piece) {
  for (auto _ : state) {
    Counts counts;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    XML_SetCharacterDataHandler(parser, ExpatText);
    for (size_t at = 0; at < message.size(); at += piece) {
      const size_t size = message.size() - at < piece ? message.size() - at : piece;
      const bool last = at + size == message.size();
      if (XML_Parse(parser, message.data() + at, static_cast<int>(size), last) != XML_STATUS_OK) {
        state.SkipWithError("expat rejected the message");
        break;
      }
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}

// The same text as a CDATA section, and Data texts of growing size in
// pieces: time per byte stays flat when nothing is rescanned.
void LargeCDataPiecesOurs(benchmark::State& state) {
  static const std::string message = "<Data><![CDATA[" + Base64Text(8u << 20) + "]]></Data>";
  ParseOurs(state, message, kPiece);
}

void DataSizesInPiecesOurs(benchmark::State& state) {
  const std::string message = OneLargeData(static_cast<size_t>(state.range(0)));
  ParseOurs(state, message, kPiece);
}

void CommandsOurs(benchmark::State& state) { ParseOurs(state, Commands(), kPiece); }
void CommandsExpat(benchmark::State& state) { ParseExpat(state, Commands(), kPiece); }
void LargeDataPiecesOurs(benchmark::State& state) { ParseOurs(state, LargeData(), kPiece); }
void LargeDataWholeOurs(benchmark::State& state) { ParseOurs(state, LargeData(), LargeData().size()); }
void LargeDataPiecesExpat(benchmark::State& state) { ParseExpat(state, LargeData(), kPiece); }
void LargeDataWholeExpat(benchmark::State& state) { ParseExpat(state, LargeData(), LargeData().size()); }

BENCHMARK(CommandsOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandsExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeDataPiecesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeDataWholeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeDataPiecesExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeDataWholeExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeCDataPiecesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(DataSizesInPiecesOurs)->RangeMultiplier(4)->Range(1 << 20, 32 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
