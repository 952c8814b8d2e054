// Terminator search for the parser's constructs. A search that runs out of
// data records how far it got, so the next piece continues from there and a
// construct longer than a piece is scanned once, not once per piece.
// Internal to the XML reader.
#pragma once
#include <cstdint>

#include "xml/xml_cursor.h"
#include "xml/xml_parser.h"

namespace xml_reader {

enum Terminator : uint8_t {
  kNoTerminator = 0,
  kLessThan = 1,          // "<" ending character data
  kGreaterThan = 2,       // ">" ending an end tag or "<!" markup
  kTagEnd = 3,            // ">" of a start tag, outside quoted values
  kDeclarationEnd = 4,    // "?>" of the declaration, outside quoted values
  kCDataEnd = 5,          // "]]>"
};

// Position of the terminator's first byte, or kNotFound. from is where the
// search starts for a construct that began at constructStart. state carries
// a saved search into the call (used when it belongs to this construct, that
// is the construct starts the stream) and, when the terminator is absent,
// out of it for the next piece; after a successful search it is cleared.
uint32_t LookAhead(const Cursor& cursor, Terminator terminator, uint32_t constructStart, uint32_t from,
                   XmlLookAhead* state);

}  // namespace xml_reader
