// The parser's main loop over the data held: reads constructs one after the
// other and delivers element events. Internal to the XML reader.
#pragma once

#include "xml/xml_cursor.h"
#include "xml/xml_parser.h"

namespace xml_reader {

// 1 when the data held is used up or ends inside a construct (the cursor is
// then at that construct's start), -1 when the message is invalid or memory
// ran out. search is the terminator search saved from the previous piece and
// receives the one to save for the next.
int ReadConstructs(XmlParser* parser, Cursor& cursor, XmlLookAhead* search, SyncSession* session);

}  // namespace xml_reader
