#include "xml/xml_constructs.h"

#include <cstring>

#include "xml/memory.h"
#include "xml/xml_look_ahead.h"
#include "xml/xml_open_elements.h"
#include "xml/xml_references.h"

namespace xml_reader {
namespace {

enum Outcome { kDone, kWait, kFail };

struct Reader {
  XmlParser* parser;
  Cursor& cursor;
  XmlLookAhead* search;
  SyncSession* session;
  // The first "]]>" found by the last CDATA search: it is also the first one
  // after any later start before it, so a run of "<![" that are not CDATA
  // does not search the same stretch again for each of them.
  uint32_t knownCDataEnd;
};

struct Range {
  uint32_t from;
  uint32_t length;
};

int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool RangeEqualsNoCase(const Cursor& cursor, Range range, const char* text) {
  for (uint32_t i = 0; i < range.length; ++i) {
    if (text[i] == '\0') return false;
    if (Lower(static_cast<unsigned char>(cursor.At(range.from + i))) != Lower(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return text[range.length] == '\0';
}

void ClearPendingText(XmlParser* parser) {
  MemFree(parser->pendingText);
  parser->pendingText = nullptr;
  parser->pendingTextLength = 0;
}

// A text that began in carry and ends in the piece takes the carry buffer
// over instead of being copied out of it: a long Data text arriving in many
// pieces is then copied once, as it would be arriving whole. The cursor keeps
// its view, but nothing before the text's end is read again.
char* TakeCarryAsText(XmlParser* parser, const Cursor& cursor, Range range) {
  char* buffer = parser->carry;
  if (range.length + 1 > parser->carryCapacity) {
    buffer = static_cast<char*>(MemGrow(parser->carry, static_cast<int32_t>(range.length + 1)));
    if (buffer == nullptr) return nullptr;
  }
  const uint32_t fromCarry = cursor.carryLength - range.from;
  if (range.from > 0) std::memmove(buffer, buffer + range.from, fromCarry);
  std::memcpy(buffer + fromCarry, cursor.chunk, range.length - fromCarry);
  parser->carry = nullptr;
  parser->carryLength = 0;
  parser->carryCapacity = 0;
  return buffer;
}

// The text replaces the previous one; it is kept terminated so it can be
// delivered as it is.
bool SetPendingText(XmlParser* parser, const Cursor& cursor, Range range) {
  ClearPendingText(parser);
  if (range.length == 0) return true;
  if (range.length >= INT32_MAX) return false;
  char* text = nullptr;
  const bool spansCarryAndPiece = parser->carry != nullptr && parser->carry == cursor.carry &&
                                  range.from < cursor.carryLength && range.from + range.length > cursor.carryLength;
  if (spansCarryAndPiece) {
    text = TakeCarryAsText(parser, cursor, range);
  } else {
    text = static_cast<char*>(MemAlloc(static_cast<int32_t>(range.length + 1)));
    if (text != nullptr) cursor.CopyOut(range.from, range.length, text);
  }
  if (text == nullptr) return false;
  text[range.length] = '\0';
  parser->pendingText = text;
  parser->pendingTextLength = static_cast<int32_t>(range.length);
  return true;
}

bool BeginElement(Reader& reader, Range name, Range namespace_) {
  XmlOpenElement* entry = XmlNewOpenElement(name.length, namespace_.length);
  if (entry == nullptr) return false;
  reader.cursor.CopyOut(name.from, name.length, entry->name);
  if (namespace_.length > 0) {
    reader.cursor.CopyOut(namespace_.from, namespace_.length, entry->namespace_);
    XmlDecodeReferences(entry->namespace_, static_cast<int32_t>(namespace_.length));
  }
  if (!XmlLinkOpenElement(entry, reader.parser)) {
    XmlFreeOpenElement(entry);
    return false;
  }
  if (reader.parser->deliver != nullptr) {
    reader.parser->deliver(entry->name, entry->namespace_, nullptr, 0, reader.session, true);
  }
  return true;
}

// A surplus or mismatched end tag spoils the whole message: the stack goes.
bool EndElement(Reader& reader, Range name) {
  XmlParser* parser = reader.parser;
  XmlOpenElement* entry = XmlPopOpenElement(parser);
  if (entry == nullptr || !RangeEqualsNoCase(reader.cursor, name, entry->name)) {
    XmlFreeOpenElement(entry);
    XmlFreeOpenElements(parser);
    return false;
  }
  if (parser->deliver != nullptr) {
    const bool hasText = parser->pendingText != nullptr && parser->pendingTextLength > 0;
    parser->deliver(entry->name, entry->namespace_, hasText ? parser->pendingText : nullptr,
                    hasText ? parser->pendingTextLength : 0, reader.session, false);
  }
  XmlFreeOpenElement(entry);
  ClearPendingText(parser);
  return true;
}

// name, white space, "=", white space, a value in single or double quotes.
// limit is the construct's terminator, which the value never passes.
bool ReadAttribute(Cursor& cursor, uint32_t limit, Range* name, Range* value) {
  cursor.SkipWhiteSpace();
  name->from = cursor.position;
  name->length = cursor.ReadName();
  cursor.SkipWhiteSpace();
  if (cursor.Read() != '=') return false;
  cursor.SkipWhiteSpace();
  const int quote = cursor.Read();
  if (quote != '\'' && quote != '"') return false;
  const uint32_t close = cursor.FindByte(static_cast<char>(quote), cursor.position);
  if (close == kNotFound || close > limit) return false;
  value->from = cursor.position;
  value->length = close - cursor.position;
  cursor.position = close + 1;
  return true;
}

// Text up to the next "<", with its references decoded. The whole text is
// held before it is decoded, so a reference cut by a piece boundary is read
// whole.
Outcome ReadCharacterData(Reader& reader, uint32_t start) {
  XmlParser* parser = reader.parser;
  parser->lastConstruct = kXmlCharacterData;
  const uint32_t less = LookAhead(reader.cursor, kLessThan, start, start, reader.search);
  if (less == kNotFound) return kWait;
  if (!SetPendingText(parser, reader.cursor, Range{start, less - start})) return kFail;
  parser->pendingTextLength = XmlDecodeReferences(parser->pendingText, parser->pendingTextLength);
  reader.cursor.position = less;
  return kDone;
}

// "<?xml" and pseudo-attributes, which are read but not checked.
Outcome ReadDeclaration(Reader& reader, uint32_t start) {
  Cursor& cursor = reader.cursor;
  const uint32_t end = LookAhead(cursor, kDeclarationEnd, start, cursor.position, reader.search);
  if (end == kNotFound) return kWait;
  reader.parser->lastConstruct = kXmlDeclaration;
  cursor.SkipWhiteSpace();
  for (const char* expected = "xml"; *expected != '\0'; ++expected) {
    if (Lower(cursor.Read()) != *expected) return kFail;
  }
  for (;;) {
    cursor.SkipWhiteSpace();
    const int c = cursor.Read();
    if (c == '?') {
      if (cursor.Read() != '>') return kFail;
      break;
    }
    if (c < 0) return kFail;
    --cursor.position;
    Range name{};
    Range value{};
    if (!ReadAttribute(cursor, end, &name, &value)) return kFail;
  }
  cursor.SkipWhiteSpace();
  return kDone;
}

Outcome ReadEndTag(Reader& reader, uint32_t start) {
  Cursor& cursor = reader.cursor;
  if (LookAhead(cursor, kGreaterThan, start, cursor.position, reader.search) == kNotFound) return kWait;
  reader.parser->lastConstruct = kXmlEndTag;
  cursor.SkipWhiteSpace();
  Range name{cursor.position, 0};
  name.length = cursor.ReadName();
  cursor.SkipWhiteSpace();
  if (cursor.Read() != '>') return kFail;
  if (!EndElement(reader, name)) return kFail;
  cursor.SkipWhiteSpace();
  return kDone;
}

// "<![CDATA[" ... "]]>"; the content is everything up to the first "]]>".
// Any other "<![" drops the pending text and reading goes on after the first
// byte that differs.
Outcome ReadCData(Reader& reader, uint32_t start) {
  Cursor& cursor = reader.cursor;
  uint32_t close = reader.knownCDataEnd;
  if (close == kNotFound || close < cursor.position) {
    close = LookAhead(cursor, kCDataEnd, start, cursor.position, reader.search);
    if (close == kNotFound) return kWait;
    reader.knownCDataEnd = close;
  }
  reader.parser->lastConstruct = kXmlCData;
  for (const char* expected = "CDATA["; *expected != '\0'; ++expected) {
    if (cursor.Read() != *expected) {
      ClearPendingText(reader.parser);
      return kDone;
    }
  }
  if (!SetPendingText(reader.parser, cursor, Range{cursor.position, close - cursor.position})) return kFail;
  cursor.position = close + 3;
  return kDone;
}

// Declarations and comments: skipped up to and including the next ">".
Outcome ReadMarkup(Reader& reader, uint32_t start) {
  Cursor& cursor = reader.cursor;
  const uint32_t greater = LookAhead(cursor, kGreaterThan, start, cursor.position, reader.search);
  if (greater == kNotFound) return kWait;
  cursor.position = greater + 1;
  reader.parser->lastConstruct = kXmlMarkup;
  cursor.SkipWhiteSpace();
  return kDone;
}

// Only xmlns is allowed; it becomes the element's namespace.
Outcome ReadStartTag(Reader& reader, uint32_t start) {
  Cursor& cursor = reader.cursor;
  const uint32_t end = LookAhead(cursor, kTagEnd, start, cursor.position, reader.search);
  if (end == kNotFound) return kWait;
  cursor.SkipWhiteSpace();
  Range name{cursor.position, 0};
  name.length = cursor.ReadName();
  Range namespace_{};
  bool empty = false;
  for (;;) {
    cursor.SkipWhiteSpace();
    const int c = cursor.Read();
    if (c == '>') break;
    if (c == '/') {
      if (cursor.Read() != '>') return kFail;
      empty = true;
      break;
    }
    if (c < 0) return kFail;
    --cursor.position;
    Range attribute{};
    Range value{};
    if (!ReadAttribute(cursor, end, &attribute, &value)) return kFail;
    if (!RangeEqualsNoCase(cursor, attribute, "xmlns")) return kFail;
    namespace_ = value;
  }
  if (!BeginElement(reader, name, namespace_)) return kFail;
  if (empty && !EndElement(reader, name)) return kFail;
  cursor.SkipWhiteSpace();
  return kDone;
}

Outcome ReadMarkupConstruct(Reader& reader, uint32_t start) {
  Cursor& cursor = reader.cursor;
  const int c = cursor.Read();
  if (c < 0) return kWait;
  if (c == '?') return ReadDeclaration(reader, start);
  if (c == '/') return ReadEndTag(reader, start);
  if (c == '!') {
    const int next = cursor.Read();
    if (next < 0) return kWait;
    if (next == '[') return ReadCData(reader, start);
    --cursor.position;
    return ReadMarkup(reader, start);
  }
  --cursor.position;
  return ReadStartTag(reader, start);
}

bool SkipsWhiteSpaceAfter(int32_t construct) {
  return construct == kXmlEndTag || construct == kXmlDeclaration || construct == kXmlMarkup;
}

}  // namespace

int ReadConstructs(XmlParser* parser, Cursor& cursor, XmlLookAhead* search, SyncSession* session) {
  Reader reader{parser, cursor, search, session, kNotFound};
  if (SkipsWhiteSpaceAfter(parser->lastConstruct)) {
    cursor.SkipWhiteSpace();
    if (cursor.position >= cursor.end) return 1;
  }
  for (;;) {
    const uint32_t start = cursor.position;
    const int c = cursor.Read();
    if (c < 0) return 1;
    Outcome outcome;
    if (c == '<') {
      outcome = ReadMarkupConstruct(reader, start);
    } else {
      cursor.position = start;
      outcome = ReadCharacterData(reader, start);
    }
    if (outcome == kFail) return -1;
    if (outcome == kWait) {
      cursor.position = start;
      return 1;
    }
  }
}

}  // namespace xml_reader
