// Incremental, event-driven reader of server replies. Each piece of the HTTP
// body is handed to XmlParseChunk as it arrives; an event goes out when an
// element starts and when it ends. A construct cut by the end of a piece
// waits in carry and is handled whole once the rest has arrived.
#pragma once
#include <cstdint>

struct SyncSession;

// Kind of the last construct handled other than a start tag.
enum XmlConstruct : int32_t {
  kXmlNoConstruct = 0,
  kXmlEndTag = 6,
  kXmlDeclaration = 7,
  kXmlCData = 8,
  kXmlCharacterData = 9,
  kXmlMarkup = 10,
};

// Largest single construct (start tag, text, CDATA section...) kept across
// pieces; a longer one rejects the message instead of exhausting memory.
constexpr uint32_t kXmlMaxConstruct = 64u * 1024u * 1024u;

// Deepest nesting of elements a message may have; a deeper one is rejected,
// so a reply of endless start tags cannot grow the open-element stack.
constexpr uint32_t kXmlMaxDepth = 256;

struct XmlOpenElement {
  char* name;        // never null; "" for an element written without a name
  char* namespace_;  // null when the start tag had no xmlns
  XmlOpenElement* next;
};

// The receiver of element events. text is null on start events and for
// elements without character data; it is valid during the call only. Its
// entity and character references are decoded (xml/xml_references.h); a
// CDATA section's content comes as it stands.
using XmlElementEvent = void (*)(const char* name, const char* namespace_, const char* text,
                                 int32_t textLength, SyncSession* session, bool start);

// Where the terminator search of the construct waiting in carry stopped, so
// the next piece resumes there instead of rescanning the whole construct.
struct XmlLookAhead {
  uint32_t scanned;  // bytes from the construct's start already searched
  uint8_t kind;      // which terminator was searched (0: none saved)
  uint8_t mode;      // quoting state of a tag search
  uint8_t quote;     // the open quotation mark
  uint8_t afterQuestion;  // the last byte searched was a "?" outside quotes
};

// All-zero is the initial state.
struct XmlParser {
  char* carry;
  uint32_t carryLength;
  uint32_t carryPosition;
  uint32_t chunkLength;
  const char* chunk;
  uint32_t chunkPosition;
  XmlOpenElement* openElements;
  char* pendingText;  // kept NUL-terminated one byte past pendingTextLength
  int32_t pendingTextLength;
  int32_t lastConstruct;  // an XmlConstruct
  XmlElementEvent deliver;  // set by the owner; null delivers nothing
  uint32_t carryCapacity;
  XmlLookAhead resume;
  uint32_t depth;  // entries on the open-element stack
};

// 1: every complete construct handled, the rest kept for the next piece.
// -1: invalid message, construct over kXmlMaxConstruct, nesting deeper than
// kXmlMaxDepth, or memory exhausted;
// the parser then drops everything it held of that message (carry, stack,
// pending text), so the next message of the session starts clean.
int XmlParseChunk(const char* bytes, uint32_t length, XmlParser* parser, SyncSession* session);

// Releases carry, open elements and pending text and returns the parser to
// its initial state; the receiver stays set.
void XmlReleaseParser(XmlParser* parser);

// The open-element stack, also used by receivers that look at the parent of
// the element that is ending (its own entry has already been removed).
XmlOpenElement* XmlPopOpenElement(XmlParser* parser);
// Null when memory ran out or the stack is already kXmlMaxDepth deep.
XmlOpenElement* XmlPushOpenElement(const char* name, const char* namespace_, XmlParser* parser);
void XmlFreeOpenElement(XmlOpenElement* entry);
