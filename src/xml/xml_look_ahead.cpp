#include "xml/xml_look_ahead.h"

namespace xml_reader {
namespace {

enum TagMode : uint8_t { kOutside = 0, kAfterEquals = 1, kInQuote = 2 };

// Tag search: a quotation mark opens a value only after "=" (and white
// space), as the tag reader takes it, so a ">" inside a value never ends the
// tag early and the reader never runs past the data held.
uint32_t ScanTag(const Cursor& cursor, uint32_t from, bool declaration, XmlLookAhead* state) {
  for (uint32_t i = from; i < cursor.end; ++i) {
    const unsigned char c = static_cast<unsigned char>(cursor.At(i));
    if (state->mode == kInQuote) {
      if (c == state->quote) state->mode = kOutside;
      continue;
    }
    if (state->mode == kAfterEquals) {
      if (IsWhiteSpace(c)) continue;
      if (c == '\'' || c == '"') {
        state->mode = kInQuote;
        state->quote = c;
        continue;
      }
      state->mode = kOutside;
    }
    if (c == '>' && (!declaration || state->afterQuestion)) return i;
    state->afterQuestion = c == '?';
    if (c == '=') state->mode = kAfterEquals;
  }
  return kNotFound;
}

uint32_t ScanCDataEnd(const Cursor& cursor, uint32_t from) {
  for (;;) {
    const uint32_t bracket = cursor.FindByte(']', from);
    if (bracket == kNotFound || cursor.end - bracket < 3) return kNotFound;
    if (cursor.At(bracket + 1) == ']' && cursor.At(bracket + 2) == '>') return bracket;
    from = bracket + 1;
  }
}

}  // namespace

uint32_t LookAhead(const Cursor& cursor, Terminator terminator, uint32_t constructStart, uint32_t from,
                   XmlLookAhead* state) {
  const bool resuming = state->kind == terminator && constructStart == 0 && state->scanned > 0;
  XmlLookAhead search{};
  uint32_t start = from;
  if (resuming) {
    search = *state;
    // A literal terminator may straddle the old end of data: back up over
    // its possible first bytes. Tag searches carry their exact state.
    uint32_t back = terminator == kCDataEnd ? 2 : 0;
    uint32_t resumeAt = search.scanned > back ? search.scanned - back : 0;
    if (resumeAt > start) start = resumeAt;
  }
  uint32_t found = kNotFound;
  switch (terminator) {
    case kLessThan: found = cursor.FindByte('<', start); break;
    case kGreaterThan: found = cursor.FindByte('>', start); break;
    case kTagEnd: found = ScanTag(cursor, start, false, &search); break;
    case kDeclarationEnd: found = ScanTag(cursor, start, true, &search); break;
    case kCDataEnd: found = ScanCDataEnd(cursor, start); break;
    case kNoTerminator: break;
  }
  if (found == kNotFound) {
    search.kind = terminator;
    search.scanned = cursor.end - constructStart;
    *state = search;
  } else {
    *state = XmlLookAhead{};
  }
  return found;
}

}  // namespace xml_reader
