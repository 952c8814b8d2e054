// Building open-element entries straight from the parser's input, without a
// temporary copy of the name. Internal to the XML reader.
#pragma once
#include <cstdint>

#include "xml/xml_parser.h"

// One block holding the entry and both texts, terminated, contents unset:
// the caller copies nameLength bytes into name and namespaceLength bytes into
// namespace_ (null when namespaceLength is 0). Null when memory ran out.
XmlOpenElement* XmlNewOpenElement(uint32_t nameLength, uint32_t namespaceLength);
// False, with the entry left unlinked, when the stack is kXmlMaxDepth deep.
bool XmlLinkOpenElement(XmlOpenElement* entry, XmlParser* parser);
void XmlFreeOpenElements(XmlParser* parser);
