// Tag texts and the length of a serialized tree. The writers (message
// sending, parked fragments) put out exactly: start tag, value (escaped),
// children, content file bytes, end tag, with nothing in between.
#include "xml/xml_serializer.h"

#include <cstring>

#include "store/local_files.h"
#include "xml/memory.h"

namespace {

constexpr int64_t kNamespaceFrame = 9;  // " xmlns=''"
constexpr int64_t kAttributeFrame = 4;  // space, "=", two quotation marks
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

int64_t ValueLength(const char* value) {
  int64_t length = 0;
  for (const char* c = value; c != nullptr && *c != '\0'; ++c) {
    const char* escape = EscapeOf(*c);
    length += escape != nullptr ? Length(escape) : 1;
  }
  return length;
}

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

// The zero-filled work buffer; appends past its last byte are refused.
class TagBuffer {
 public:
  void Add(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > sizeof bytes_ - 1 - used_) {
      overflow_ = true;
      return;
    }
    std::memcpy(bytes_ + used_, text, length);
    used_ += length;
  }
  char* Copy() const { return overflow_ ? nullptr : TextDuplicate(bytes_); }

 private:
  char bytes_[kXmlTagBufferSize] = {};
  size_t used_ = 0;
  bool overflow_ = false;
};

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
  if (node->contentFile != nullptr) {
    const int32_t size = LocalFileSize(node->contentFile);
    if (size < 0) return -1;
    length += size;
  }
  return length > INT32_MAX ? -1 : length;
}

}  // namespace

char* XmlStartTag(const XmlElement* element) {
  if (element == nullptr || element->name == nullptr) return nullptr;
  TagBuffer tag;
  tag.Add("<");
  tag.Add(element->name);
  if (element->namespace_ != nullptr) {
    tag.Add(" xmlns='");
    tag.Add(element->namespace_);
    tag.Add("'");
  }
  for (const XmlAttribute* a = element->attributes; a != nullptr; a = a->next) {
    tag.Add(" ");
    tag.Add(a->name);
    tag.Add("=\"");
    tag.Add(a->value);
    tag.Add("\"");
  }
  tag.Add(">");
  return tag.Copy();
}

char* XmlEndTag(const XmlElement* element) {
  if (element == nullptr || element->name == nullptr) return nullptr;
  TagBuffer tag;
  tag.Add("</");
  tag.Add(element->name);
  tag.Add(">");
  return tag.Copy();
}

char* XmlValueText(const XmlElement* element) {
  if (element == nullptr || element->value == nullptr) return nullptr;
  const int64_t length = ValueLength(element->value);
  if (length >= INT32_MAX) return nullptr;
  char* text = static_cast<char*>(MemAlloc(static_cast<int32_t>(length + 1)));
  if (text == nullptr) return nullptr;
  char* out = text;
  for (const char* c = element->value; *c != '\0'; ++c) {
    const char* escape = EscapeOf(*c);
    const size_t size = escape != nullptr ? std::strlen(escape) : 1;
    std::memcpy(out, escape != nullptr ? escape : c, size);
    out += size;
  }
  *out = '\0';
  return text;
}

int32_t XmlEncodedLength(const XmlNode* node) {
  if (node == nullptr) return 0;
  return static_cast<int32_t>(SubtreeLength(node));
}
