// The stack of elements whose start tag has been read and whose end tag has
// not. An entry and its two texts share one block, so one release frees all.
#include "xml/xml_open_elements.h"

#include <cstring>

#include "xml/memory.h"

XmlOpenElement* XmlNewOpenElement(uint32_t nameLength, uint32_t namespaceLength) {
  const uint64_t size = sizeof(XmlOpenElement) + uint64_t{nameLength} + 1 + uint64_t{namespaceLength} + 1;
  if (size > INT32_MAX) return nullptr;
  XmlOpenElement* entry = static_cast<XmlOpenElement*>(MemAlloc(static_cast<int32_t>(size)));
  if (entry == nullptr) return nullptr;
  char* texts = reinterpret_cast<char*>(entry + 1);
  entry->name = texts;
  entry->name[nameLength] = '\0';
  entry->namespace_ = nullptr;
  if (namespaceLength > 0) {
    entry->namespace_ = texts + nameLength + 1;
    entry->namespace_[namespaceLength] = '\0';
  }
  entry->next = nullptr;
  return entry;
}

bool XmlLinkOpenElement(XmlOpenElement* entry, XmlParser* parser) {
  if (parser->depth >= kXmlMaxDepth) return false;
  entry->next = parser->openElements;
  parser->openElements = entry;
  ++parser->depth;
  return true;
}

XmlOpenElement* XmlPopOpenElement(XmlParser* parser) {
  XmlOpenElement* top = parser->openElements;
  if (top != nullptr) {
    parser->openElements = top->next;
    top->next = nullptr;
    --parser->depth;
  }
  return top;
}

// An empty namespace is stored as none, like every empty text of the system.
XmlOpenElement* XmlPushOpenElement(const char* name, const char* namespace_, XmlParser* parser) {
  const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
  const size_t namespaceLength = namespace_ != nullptr ? std::strlen(namespace_) : 0;
  if (nameLength > kXmlMaxConstruct || namespaceLength > kXmlMaxConstruct) return nullptr;
  XmlOpenElement* entry =
      XmlNewOpenElement(static_cast<uint32_t>(nameLength), static_cast<uint32_t>(namespaceLength));
  if (entry == nullptr) return nullptr;
  if (nameLength > 0) std::memcpy(entry->name, name, nameLength);
  if (namespaceLength > 0) std::memcpy(entry->namespace_, namespace_, namespaceLength);
  if (XmlLinkOpenElement(entry, parser)) return entry;
  XmlFreeOpenElement(entry);
  return nullptr;
}

void XmlFreeOpenElement(XmlOpenElement* entry) { MemFree(entry); }

void XmlFreeOpenElements(XmlParser* parser) {
  while (parser->openElements != nullptr) XmlFreeOpenElement(XmlPopOpenElement(parser));
}
