// Building and releasing the document trees that carry SyncAgent messages.
#include "xml/xml_tree.h"

#include "xml/memory.h"

namespace {

// A copy that must exist when the source text is not empty.
bool CopyText(const char* text, char** copy) {
  *copy = TextDuplicate(text);
  return *copy != nullptr || text == nullptr || text[0] == '\0';
}

void FreeAttributes(XmlAttribute* attribute) {
  while (attribute != nullptr) {
    XmlAttribute* next = attribute->next;
    MemFree(attribute->name);
    MemFree(attribute->value);
    MemFree(attribute);
    attribute = next;
  }
}

}  // namespace

// Null when memory ran out: a node missing one of its texts would be written
// as a different message, so it is never handed out half made.
XmlNode* XmlNewElement(const char* name, const char* value, const char* namespace_) {
  XmlNode* node = static_cast<XmlNode*>(MemAlloc(sizeof(XmlNode)));
  XmlElement* element = static_cast<XmlElement*>(MemAlloc(sizeof(XmlElement)));
  if (node == nullptr || element == nullptr) {
    MemFree(node);
    MemFree(element);
    return nullptr;
  }
  *node = XmlNode{};
  *element = XmlElement{};
  node->element = element;
  if (!CopyText(name, &element->name) || !CopyText(value, &element->value) ||
      !CopyText(namespace_, &element->namespace_)) {
    XmlFreeNode(node);
    return nullptr;
  }
  return node;
}

XmlNode* XmlAddElement(const char* name, const char* value, const char* namespace_, XmlNode* parent) {
  XmlNode* node = XmlNewElement(name, value, namespace_);
  if (node != nullptr && parent != nullptr) XmlAppendChild(parent, node);
  return node;
}

void XmlAppendChild(XmlNode* parent, XmlNode* child) {
  if (child == nullptr) return;
  child->parent = parent;
  child->nextSibling = nullptr;
  if (parent == nullptr) return;
  if (parent->firstChild == nullptr) {
    // A stale link here would let XmlFreeNode write into a node elsewhere.
    child->previousSibling = nullptr;
    parent->firstChild = child;
    return;
  }
  XmlNode* last = parent->firstChild;
  while (last->nextSibling != nullptr) last = last->nextSibling;
  last->nextSibling = child;
  child->previousSibling = last;
}

void XmlAppendList(XmlNode* parent, XmlNode* first) {
  XmlNode* node = first;
  while (node != nullptr) {
    XmlNode* next = node->nextSibling;
    node->nextSibling = nullptr;
    node->previousSibling = nullptr;
    XmlAppendChild(parent, node);
    node = next;
  }
}

void XmlFreeNode(XmlNode* node) {
  if (node == nullptr) return;
  if (node->nextSibling != nullptr) node->nextSibling->previousSibling = node->previousSibling;
  if (node->previousSibling != nullptr) node->previousSibling->nextSibling = node->nextSibling;
  if (node->parent != nullptr && node->parent->firstChild == node) {
    node->parent->firstChild = node->nextSibling;
  }
  if (node->element != nullptr) {
    MemFree(node->element->name);
    MemFree(node->element->value);
    MemFree(node->element->namespace_);
    FreeAttributes(node->element->attributes);
    MemFree(node->element);
  }
  MemFree(node->contentFile);
  MemFree(node);
}

// Each child is its parent's first child when it goes, so firstChild stays
// valid throughout.
void XmlFreeTree(XmlNode* node) {
  if (node == nullptr) return;
  while (node->firstChild != nullptr) {
    XmlNode* child = node->firstChild;
    XmlNode* next = child->nextSibling;
    XmlFreeTree(child);
    node->firstChild = next;  // also when the child's parent link was not this node
  }
  XmlFreeNode(node);
}

int32_t XmlCountChildren(const XmlNode* node) {
  if (node == nullptr) return 0;
  int32_t count = 0;
  for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) ++count;
  return count;
}

void XmlSetContentFile(XmlNode* node, const char* fileName) {
  if (node == nullptr) return;
  MemFree(node->contentFile);
  node->contentFile = TextDuplicate(fileName);
}
