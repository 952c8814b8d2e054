// The exact byte form of a tree on the wire and in local files.
#pragma once
#include <cstdint>
#include <string>

#include "xml/xml_tree.h"

// A tag holds at most 199 characters (a 200-byte buffer with its
// terminator); a node whose tag would be longer is not written.
constexpr int kXmlTagBufferSize = 200;

// New heap strings (release with MemFree); null for a holder node, when the
// tag would be longer than that, or when memory ran out.
char* XmlStartTag(const XmlElement* element);
char* XmlEndTag(const XmlElement* element);
// The element's value as it is written: "&", "<" and ">" as their entities,
// everything else unchanged. A new heap string (release with MemFree); null
// when the element has no value or an empty one (nothing to write), or when
// memory ran out.
char* XmlValueText(const XmlElement* element);

// The same texts appended to `out`, for writers that gather many trees in
// one buffer. AppendStartTag and AppendEndTag append nothing and return
// false when the tag would be too long (or the node is a holder).
bool XmlAppendStartTag(const XmlElement* element, std::string& out);
bool XmlAppendEndTag(const XmlElement* element, std::string& out);
void XmlAppendValueText(const XmlElement* element, std::string& out);

// Bytes of the full serialized subtree, content files included. A node that
// has no name or whose tags would be too long is not written, and
// counts 0 together with everything below it. -1 when the form would not fit
// a signed 32-bit count.
int32_t XmlEncodedLength(const XmlNode* node);
