// The document tree in which SyncAgent messages are built. Nodes are linked,
// never shared; a tree is owned by whoever holds its root.
#pragma once
#include <cstdint>

struct XmlAttribute {
  char* name;
  char* value;
  XmlAttribute* next;
};

struct XmlElement {
  char* name;       // null only for holder nodes
  char* value;      // inline character data written after the start tag
  char* namespace_; // written as the element's own xmlns attribute
  XmlAttribute* attributes;  // never filled by the system
};

struct XmlNode {
  XmlNode* parent;
  XmlNode* firstChild;
  XmlNode* nextSibling;
  XmlNode* previousSibling;
  char* contentFile;  // local file streamed as content after the children
  XmlElement* element;
};

XmlNode* XmlNewElement(const char* name, const char* value, const char* namespace_);
XmlNode* XmlAddElement(const char* name, const char* value, const char* namespace_, XmlNode* parent);
void XmlAppendChild(XmlNode* parent, XmlNode* child);
void XmlAppendList(XmlNode* parent, XmlNode* first);
void XmlFreeNode(XmlNode* node);
void XmlFreeTree(XmlNode* node);
int32_t XmlCountChildren(const XmlNode* node);
void XmlSetContentFile(XmlNode* node, const char* fileName);
