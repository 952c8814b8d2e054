// Tag texts and the length of a serialized tree. The writers (message
// sending, parked fragments) put out exactly: start tag, value (escaped),
// children, content file bytes, end tag, with nothing in between.
#include "xml/xml_serializer.h"

#include <cstring>

#include "store/local_files.h"
#include "xml/memory.h"

namespace {

// Each constant counts exactly the bytes XmlAppendStartTag writes around a namespace or an
// attribute, so the computed lengths match the written text.
constexpr int64_t kNamespaceFrame = 9;  // " xmlns=''"
constexpr int64_t kAttributeFrame = 4;  // space, "=", two quotation marks
// A start or end tag longer than this makes the tag writers return false and makes SubtreeLength
// count its node as 0.
constexpr int64_t kMaxTag = kXmlTagBufferSize - 1;

int64_t Length(const char* text) { return text != nullptr ? static_cast<int64_t>(std::strlen(text)) : 0; }

// What a character of a value is written as: markup characters as their
// entities, so a value can never be read as markup.
const char* EscapeOf(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return nullptr;
  }
}

// A null value counts 0; for example "a<b" counts 1 + 4 + 1 = 6.
int64_t ValueLength(const char* value) {
  int64_t length = 0;
  for (const char* c = value; c != nullptr && *c != '\0'; ++c) {
    const char* escape = EscapeOf(*c);
    length += escape != nullptr ? Length(escape) : 1;
  }
  return length;
}

// Attribute values are counted as written, unescaped; for example <iq xmlns='x' id="1"> gives 2 +
// 2 + (9 + 1) + (4 + 2 + 1) = 21.
int64_t StartTagLength(const XmlElement* element) {
  int64_t length = 2 + Length(element->name);
  if (element->namespace_ != nullptr) length += kNamespaceFrame + Length(element->namespace_);
  for (const XmlAttribute* a = element->attributes; a != nullptr; a = a->next) {
    length += kAttributeFrame + Length(a->name) + Length(a->value);
  }
  return length;
}

int64_t EndTagLength(const XmlElement* element) { return 3 + Length(element->name); }

// Nodes that the writers leave out.
bool Written(const XmlNode* node) {
  const XmlElement* element = node->element;
  return element != nullptr && element->name != nullptr && StartTagLength(element) <= kMaxTag &&
         EndTagLength(element) <= kMaxTag;
}

// Returns -1 as soon as the running total passes INT32_MAX or a content file size cannot be read;
// the check inside the loop stops the sum before it grows further.
int64_t SubtreeLength(const XmlNode* node) {
  if (!Written(node)) return 0;
  const XmlElement* element = node->element;
  int64_t length = StartTagLength(element) + ValueLength(element->value) + EndTagLength(element);
  for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    const int64_t part = SubtreeLength(child);
    if (part < 0) return -1;
    length += part;
    if (length > INT32_MAX) return -1;
  }
  // The content file bytes come after the children, in the order the writers put them out.
  if (node->contentFile != nullptr) {
    const int32_t size = LocalFileSize(node->contentFile);
    if (size < 0) return -1;
    length += size;
  }
  return length > INT32_MAX ? -1 : length;
}

}  // namespace

bool XmlAppendStartTag(const XmlElement* element, std::string& out) {
  if (element == nullptr || element->name == nullptr || StartTagLength(element) > kMaxTag) return false;
  const auto add = [&out](const char* text) {
    if (text != nullptr) out += text;
  };
  out += '<';
  out += element->name;
  if (element->namespace_ != nullptr) {
    out += " xmlns='";
    out += element->namespace_;
    out += '\'';
  }
  for (const XmlAttribute* a = element->attributes; a != nullptr; a = a->next) {
    out += ' ';
    add(a->name);
    out += "=\"";
    add(a->value);
    out += '"';
  }
  out += '>';
  return true;
}

bool XmlAppendEndTag(const XmlElement* element, std::string& out) {
  if (element == nullptr || element->name == nullptr || EndTagLength(element) > kMaxTag) return false;
  out += "</";
  out += element->name;
  out += '>';
  return true;
}

void XmlAppendValueText(const XmlElement* element, std::string& out) {
  if (element == nullptr || element->value == nullptr) return;
  const char* run = element->value;  // plain characters are copied in runs
  // The loop skips plain characters; at an escaped character or the terminator it appends the
  // pending run, then the entity. For example "a&b" gives "a", "&amp;", then "b".
  for (const char* c = run;; ++c) {
    const char* escape = *c != '\0' ? EscapeOf(*c) : nullptr;
    if (escape == nullptr && *c != '\0') continue;
    out.append(run, static_cast<size_t>(c - run));
    if (*c == '\0') return;
    out += escape;
    run = c + 1;
  }
}

// Null when the element, its name or the tag's length is refused.
char* XmlStartTag(const XmlElement* element) {
  std::string tag;
  return XmlAppendStartTag(element, tag) ? TextDuplicate(tag.c_str()) : nullptr;
}

char* XmlEndTag(const XmlElement* element) {
  std::string tag;
  return XmlAppendEndTag(element, tag) ? TextDuplicate(tag.c_str()) : nullptr;
}

char* XmlValueText(const XmlElement* element) {
  if (element == nullptr || element->value == nullptr) return nullptr;
  std::string text;
  XmlAppendValueText(element, text);
  return TextDuplicate(text.c_str());
}

// Null gives 0; a failed or oversized tree gives -1.
int32_t XmlEncodedLength(const XmlNode* node) {
  if (node == nullptr) return 0;
  return static_cast<int32_t>(SubtreeLength(node));
}
