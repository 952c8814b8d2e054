// Reading address texts: key lookup, four-character codes and the parsed
// ItemAddress. Fields are filled with bounded copies, so an address of any
// length leaves every field terminated.
#include <cstring>

#include "syncml/address.h"
#include "syncml/address_span.h"
#include "text/text.h"
#include "xml/memory.h"

AddressSpan FindAddressValue(const char* text, const char* key) {
  if (text == nullptr || key == nullptr) return {};
  const char* found = std::strstr(text, key);
  if (found == nullptr) return {};
  const char* value = found + std::strlen(key);
  if (*value == ';') return {};
  const char* end = std::strchr(value, ';');
  return {value, end ? static_cast<size_t>(end - value) : std::strlen(value)};
}

char* AddressValue(const char* text, const char* key) {
  const AddressSpan value = FindAddressValue(text, key);
  if (value.start == nullptr || value.length >= INT32_MAX) return nullptr;
  // An empty value (key at the very end) is a present, empty text.
  char* copy = static_cast<char*>(MemAlloc(static_cast<int32_t>(value.length + 1)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, value.start, value.length);
  copy[value.length] = '\0';
  return copy;
}

namespace {

uint32_t PackSpan(const char* text, size_t length) {
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t byte = i < length ? static_cast<unsigned char>(text[i]) : 0;
    code = (code << 8) | byte;
  }
  return code;
}

// Copies at most fieldSize - 1 characters and terminates.
void CopyToField(char* field, size_t fieldSize, const char* text, size_t length) {
  const size_t kept = length < fieldSize ? length : fieldSize - 1;
  std::memcpy(field, text, kept);
  field[kept] = '\0';
}

}  // namespace

uint32_t PackCode(const char* text) { return text ? PackSpan(text, std::strlen(text)) : 0; }

void StoreCode(uint32_t code, char* destination) {
  for (int i = 0; i < 4; ++i) destination[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xff);
}

int ParseAddress(const char* text, ItemAddress* address) {
  std::memset(address, 0, sizeof *address);
  address->recordNumber = -1;
  if (text == nullptr) return 0;

  AddressSpan name = FindAddressValue(text, kKeyDatabaseName);
  if (name.start == nullptr) name = {text, std::strlen(text)};
  const char* dot = static_cast<const char*>(std::memchr(name.start, '.', name.length));
  if (dot != nullptr) {
    CopyToField(address->databaseName, sizeof address->databaseName, name.start,
                static_cast<size_t>(dot - name.start));
    // The suffix runs to the next ";" or the end, even past the name source.
    const char* suffix = dot + 1;
    const char* end = std::strchr(suffix, ';');
    CopyToField(address->databaseSuffix, sizeof address->databaseSuffix, suffix,
                end ? static_cast<size_t>(end - suffix) : std::strlen(suffix));
  } else {
    CopyToField(address->databaseName, sizeof address->databaseName, name.start, name.length);
  }

  if (const AddressSpan id = FindAddressValue(text, kKeyApplicationId); id.start) {
    CopyToField(address->applicationId, sizeof address->applicationId, id.start, id.length);
  }
  if (const AddressSpan creator = FindAddressValue(text, kKeyCreator); creator.start) {
    address->creator = PackSpan(creator.start, creator.length);
  }
  // Numbers end at the ";" that ends their value, which is no digit.
  if (const AddressSpan begin = FindAddressValue(text, kKeyBeginRecordId); begin.start) {
    address->recordNumber = address->firstRecord = TextToInt(begin.start);
    if (const AddressSpan end = FindAddressValue(text, kKeyEndRecordId); end.start) {
      address->lastRecord = TextToInt(end.start);
    }
  } else if (const AddressSpan record = FindAddressValue(text, kKeyRecordId); record.start) {
    address->recordNumber = address->firstRecord = address->lastRecord = TextToInt(record.start);
  }
  if (const AddressSpan type = FindAddressValue(text, kKeyRecordType); type.start) {
    address->recordType = PackSpan(type.start, type.length);
  }
  return 0;
}
