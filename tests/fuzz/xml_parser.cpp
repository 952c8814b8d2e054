// Fuzz target for the reply parser. Input: one byte n, then n piece sizes
// (one byte each, 0 meaning an empty piece), then the message. The message is
// fed in pieces of those sizes (repeated) and whole; the parser must never
// crash or leak, events must nest properly, and the two event streams must be
// equal whenever no white space follows a ">" (the one place where a piece
// boundary may change what is read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xml/xml_parser.h"

namespace {

struct Log {
  std::string events;
  std::vector<std::string> open;  // start events not yet ended
};

Log* LogOf(SyncSession* session) { return reinterpret_cast<Log*>(session); }

void Check(bool condition) {
  if (!condition) std::abort();
}

void Record(const char* name, const char* namespace_, const char* text, int32_t textLength, SyncSession* session,
            bool start) {
  Log* log = LogOf(session);
  Check(name != nullptr);
  std::string key = std::string(name) + '\x01' + (namespace_ != nullptr ? namespace_ : "");
  if (start) {
    Check(text == nullptr && textLength == 0);
    log->open.push_back(key);
  } else {
    Check(!log->open.empty() && log->open.back() == key);
    log->open.pop_back();
    Check(text == nullptr ? textLength == 0 : (textLength > 0 && text[textLength] == '\0'));
  }
  log->events += (start ? "<" : "</") + key + '\x02';
  if (text != nullptr) log->events.append(text, static_cast<size_t>(textLength));
  log->events += '\x03';
}

void CheckEmptied(const XmlParser& parser) {
  Check(parser.carryLength == 0 && parser.openElements == nullptr && parser.pendingText == nullptr);
}

// Events and final result of the message fed in the given piece sizes (none:
// whole). At least one size is not 0, so every round of sizes makes progress.
std::string Feed(const std::string& message, const uint8_t* sizes, size_t sizeCount) {
  Log log;
  XmlParser parser{};
  parser.deliver = Record;
  auto* session = reinterpret_cast<SyncSession*>(&log);
  int result = 1;
  size_t at = 0;
  for (size_t turn = 0; result == 1 && at < message.size(); ++turn) {
    size_t size = sizeCount == 0 ? message.size() : sizes[turn % sizeCount];
    if (size > message.size() - at) size = message.size() - at;
    result = XmlParseChunk(message.data() + at, static_cast<uint32_t>(size), &parser, session);
    at += size;
    if (result == 1) {
      Check(parser.carryLength <= kXmlMaxConstruct);
    } else {
      Check(result == -1);
      CheckEmptied(parser);
    }
  }
  XmlReleaseParser(&parser);
  return log.events + "#" + std::to_string(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t sizeCount = data[0] % 16;
  if (size < 1 + sizeCount) return 0;
  const uint8_t* sizes = data + 1;
  bool anyProgress = false;
  for (size_t i = 0; i < sizeCount; ++i) anyProgress |= sizes[i] != 0;
  if (!anyProgress) return 0;
  const std::string message(reinterpret_cast<const char*>(data + 1 + sizeCount), size - 1 - sizeCount);

  Feed(message, sizes, sizeCount);

  // Without white space after ">" the cut points cannot matter.
  std::string tight;
  for (char c : message) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space && !tight.empty() && tight.back() == '>') continue;
    tight += c;
  }
  Check(Feed(tight, sizes, sizeCount) == Feed(tight, nullptr, 0));
  return 0;
}
