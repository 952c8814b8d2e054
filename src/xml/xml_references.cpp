#include "xml/xml_references.h"

#include <cstring>

namespace {

struct NamedEntity {
  const char* name;  // between "&" and ";"
  char character;
};

constexpr NamedEntity kNamedEntities[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
};

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

int DigitValue(char c, uint32_t base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value >= 0 && static_cast<uint32_t>(value) < base ? value : -1;
}

// Characters XML allows: the references to anything else are not decoded.
bool IsXmlChar(uint32_t c) {
  if (c == 0x9 || c == 0xA || c == 0xD) return true;
  if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return false;
  return c <= kMaxCodePoint;
}

int32_t EncodeUtf8(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// "&#N;" or "&#xH;" starting at text[0]: the bytes it stands for go to out.
// Returns the reference's length, 0 when it is not a valid one.
int32_t ReadCharacterReference(const char* text, int32_t available, char* out, int32_t* produced) {
  int32_t at = 2;
  uint32_t base = 10;
  if (at < available && (text[at] == 'x' || text[at] == 'X')) {
    base = 16;
    ++at;
  }
  const int32_t digitsFrom = at;
  uint32_t value = 0;
  for (int digit; at < available && (digit = DigitValue(text[at], base)) >= 0; ++at) {
    value = value * base + static_cast<uint32_t>(digit);
    if (value > kMaxCodePoint) return 0;
  }
  if (at == digitsFrom || at >= available || text[at] != ';' || !IsXmlChar(value)) return 0;
  *produced = EncodeUtf8(value, out);
  return at + 1;
}

// A reference starting with the "&" at text[0]; 0 when there is none.
int32_t ReadReference(const char* text, int32_t available, char* out, int32_t* produced) {
  if (available >= 2 && text[1] == '#') return ReadCharacterReference(text, available, out, produced);
  for (const NamedEntity& entity : kNamedEntities) {
    const int32_t nameLength = static_cast<int32_t>(std::strlen(entity.name));
    if (available >= nameLength + 2 && std::memcmp(text + 1, entity.name, static_cast<size_t>(nameLength)) == 0 &&
        text[nameLength + 1] == ';') {
      out[0] = entity.character;
      *produced = 1;
      return nameLength + 2;
    }
  }
  return 0;
}

}  // namespace

// Every reference is at least as long as what it stands for ("&#128;" gives
// two bytes, "&#65536;" four), so the write position never passes the read
// position.
int32_t XmlDecodeReferences(char* text, int32_t length) {
  if (text == nullptr || length <= 0) return length < 0 ? 0 : length;
  const char* first = static_cast<const char*>(std::memchr(text, '&', static_cast<size_t>(length)));
  if (first == nullptr) return length;
  int32_t read = static_cast<int32_t>(first - text);
  int32_t write = read;
  while (read < length) {
    if (text[read] == '&') {
      char bytes[4];
      int32_t produced = 0;
      const int32_t used = ReadReference(text + read, length - read, bytes, &produced);
      if (used > 0) {
        std::memcpy(text + write, bytes, static_cast<size_t>(produced));
        write += produced;
        read += used;
        continue;
      }
    }
    text[write++] = text[read++];
  }
  if (write < length) text[write] = '\0';
  return write;
}
