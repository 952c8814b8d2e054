// Feeding the parser piece by piece and keeping the unfinished construct.
#include "xml/xml_parser.h"

#include <cstring>

#include "xml/memory.h"
#include "xml/xml_constructs.h"
#include "xml/xml_open_elements.h"

namespace {

// Carry capacity kept between pieces; a larger buffer left over from a long
// construct is given back once that construct is done.
constexpr uint32_t kKeptCarryCapacity = 64u * 1024u;
constexpr uint32_t kFirstCarryCapacity = 256u;

// Geometric growth, so a construct arriving in many pieces is copied a
// constant number of times per byte rather than once per piece.
bool ReserveCarry(XmlParser* parser, uint32_t needed) {
  if (needed <= parser->carryCapacity) return true;
  uint64_t capacity = parser->carryCapacity < kFirstCarryCapacity ? kFirstCarryCapacity : parser->carryCapacity;
  while (capacity < needed) capacity *= 2;
  if (capacity > kXmlMaxConstruct) capacity = kXmlMaxConstruct;
  char* grown = static_cast<char*>(MemGrow(parser->carry, static_cast<int32_t>(capacity)));
  if (grown == nullptr) return false;
  parser->carry = grown;
  parser->carryCapacity = static_cast<uint32_t>(capacity);
  return true;
}

void DropCarry(XmlParser* parser) {
  MemFree(parser->carry);
  parser->carry = nullptr;
  parser->carryLength = 0;
  parser->carryCapacity = 0;
}

// Carry becomes the unread rest of the stream, which begins with the
// construct that was unfinished when the data ran out.
bool KeepRest(XmlParser* parser, const xml_reader::Cursor& cursor) {
  const uint32_t from = cursor.position;
  const uint32_t rest = cursor.end - from;
  if (rest > kXmlMaxConstruct) return false;
  if (from < cursor.carryLength) {
    // Nothing of the piece was used: the construct grows by the whole piece.
    const uint32_t kept = cursor.carryLength - from;
    if (from > 0) std::memmove(parser->carry, parser->carry + from, kept);
    parser->carryLength = kept;
    if (!ReserveCarry(parser, rest)) return false;
    if (rest > kept) std::memcpy(parser->carry + kept, cursor.chunk, rest - kept);
  } else {
    parser->carryLength = 0;
    if (parser->carryCapacity > kKeptCarryCapacity && rest <= parser->carryCapacity / 4) DropCarry(parser);
    if (rest > 0) {
      if (!ReserveCarry(parser, rest)) return false;
      std::memcpy(parser->carry, cursor.chunk + (from - cursor.carryLength), rest);
    }
  }
  parser->carryLength = rest;
  return true;
}

// A rejected message leaves nothing behind: the next message of the session
// starts as after a complete one.
int Reject(XmlParser* parser) {
  XmlReleaseParser(parser);
  parser->lastConstruct = kXmlEndTag;
  return -1;
}

}  // namespace

int XmlParseChunk(const char* bytes, uint32_t length, XmlParser* parser, SyncSession* session) {
  if (parser == nullptr) return -1;
  if (bytes == nullptr) length = 0;
  if (length > UINT32_MAX - parser->carryLength) return Reject(parser);
  parser->chunk = bytes;
  parser->chunkLength = length;
  parser->chunkPosition = 0;
  xml_reader::Cursor cursor{parser->carry, parser->carryLength, bytes, parser->carryLength + length,
                            parser->carryPosition};
  XmlLookAhead search = parser->resume;
  parser->resume = XmlLookAhead{};
  if (xml_reader::ReadConstructs(parser, cursor, &search, session) < 0) return Reject(parser);

  // A text that took over the carry buffer leaves the parser's carry empty;
  // positions still count the bytes the piece was read behind.
  parser->carryPosition = cursor.position < cursor.carryLength ? cursor.position : cursor.carryLength;
  parser->chunkPosition = cursor.position > cursor.carryLength ? cursor.position - cursor.carryLength : 0;
  if (!KeepRest(parser, cursor)) return Reject(parser);
  if (parser->carryLength > 0) parser->resume = search;
  parser->carryPosition = 0;
  parser->chunk = nullptr;
  return 1;
}

void XmlReleaseParser(XmlParser* parser) {
  if (parser == nullptr) return;
  const XmlElementEvent deliver = parser->deliver;
  DropCarry(parser);
  XmlFreeOpenElements(parser);
  MemFree(parser->pendingText);
  *parser = XmlParser{};
  parser->deliver = deliver;
}
