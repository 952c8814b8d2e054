// Building address texts for targets (Alerts) and records (Items). Every
// append is checked against its buffer; a pair that would not fit is left
// out whole rather than cut.
#include <cstring>
#include <initializer_list>

#include "syncml/address.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

// Appends the pieces, all or none, to the text in a buffer of capacity bytes.
void AppendPieces(char* text, size_t capacity, std::initializer_list<const char*> pieces) {
  const size_t used = TextLengthWithin(text, capacity);
  size_t needed = 0;
  for (const char* piece : pieces) needed += std::strlen(piece);
  if (used >= capacity || needed >= capacity - used) return;
  char* cursor = text + used;
  for (const char* piece : pieces) {
    const size_t length = std::strlen(piece);
    std::memcpy(cursor, piece, length);
    cursor += length;
  }
  *cursor = '\0';
}

size_t LengthOrZero(const char* text) { return text ? std::strlen(text) : 0; }

// A field of a host-filled record, held to its character limit even when the
// host left it unterminated.
void CopyField(char* destination, const char* field, size_t limit) {
  const size_t length = TextLengthWithin(field, limit);
  std::memcpy(destination, field, length);
  destination[length] = '\0';
}

}  // namespace

char* AppendAddressKey(char* text, size_t capacity, const char* key, const char* value) {
  if (value == nullptr || *value == '\0') return text;
  if (key != nullptr) {
    AppendPieces(text, capacity, {key, ":", value, ";"});
  } else {
    AppendPieces(text, capacity, {value, ";"});
  }
  return text;
}

char* FormatTargetAddress(const SyncTarget* target) {
  if (target == nullptr) return nullptr;
  const int16_t pairs = target->extraKeys && target->extraValues ? static_cast<int16_t>(target->extraCount) : 0;
  char* const applicationId = target->applicationId;
  char* const databaseName = target->databaseName;
  // Sized exactly, in 64 bits: an address that reaches the 16-bit limit is
  // refused instead of being written into a wrapped, short buffer.
  uint64_t size = 1;
  if (applicationId) size += std::strlen("APPID:;") + std::strlen(applicationId);
  if (databaseName) size += std::strlen("DBNAME:;") + std::strlen(databaseName);
  for (int16_t i = 0; i < pairs; ++i) {
    size += LengthOrZero(target->extraKeys[i]) + LengthOrZero(target->extraValues[i]) + 2;
  }
  if (size >= kTargetAddressLimit) return nullptr;
  char* text = static_cast<char*>(MemAlloc(static_cast<int32_t>(size)));
  if (text == nullptr) return nullptr;
  std::memset(text, 0, size);
  AppendAddressKey(text, size, "APPID", applicationId);
  AppendAddressKey(text, size, "DBNAME", databaseName);
  for (int16_t i = 0; i < pairs; ++i) {
    AppendAddressKey(text, size, target->extraKeys[i], target->extraValues[i]);
  }
  return text;
}

char* FormatItemAddress(const ItemAddress* address) {
  if (address == nullptr) return nullptr;
  char text[kItemAddressBufferSize] = {};

  char applicationId[sizeof address->applicationId];
  CopyField(applicationId, address->applicationId, sizeof applicationId - 1);
  AppendAddressKey(text, sizeof text, "APPID", applicationId);

  // "name.suffix" in its own buffer: the suffix is kept whole and the name
  // cut so that both fit, so the "." is always there.
  char joined[kJoinedNameBufferSize];
  const size_t suffixLength = TextLengthWithin(address->databaseSuffix, sizeof address->databaseSuffix - 1);
  size_t nameLength = TextLengthWithin(address->databaseName, sizeof address->databaseName - 1);
  if (nameLength + suffixLength > sizeof joined - 2) nameLength = sizeof joined - 2 - suffixLength;
  std::memcpy(joined, address->databaseName, nameLength);
  joined[nameLength] = '.';
  std::memcpy(joined + nameLength + 1, address->databaseSuffix, suffixLength);
  joined[nameLength + 1 + suffixLength] = '\0';
  AppendAddressKey(text, sizeof text, "DBNAME", joined);

  // A code's text ends at its first zero byte, so "CRTR:;" names none.
  char code[5] = {};
  StoreCode(address->creator, code);
  AppendPieces(text, sizeof text, {"CRTR:", code, ";"});
  char number[20];
  IntToText(address->recordNumber, number, sizeof number);
  AppendPieces(text, sizeof text, {"RECID:", number, ";"});
  StoreCode(address->recordType, code);
  AppendPieces(text, sizeof text, {"RECTYPE:", code, ";"});
  return TextDuplicate(text);
}
