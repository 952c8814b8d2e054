// Address texts that name handheld databases and records: runs of
// "KEY:value;" pairs carried in LocURI elements and passed to the host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plugin/sync_target.h"

constexpr const char* kKeyApplicationId = "APPID:";
constexpr const char* kKeyDatabaseName = "DBNAME:";
constexpr const char* kKeyCreator = "CRTR:";
constexpr const char* kKeyRecordId = "RECID:";
constexpr const char* kKeyBeginRecordId = "BEGINRECID:";
constexpr const char* kKeyEndRecordId = "ENDRECID:";
constexpr const char* kKeyRecordType = "RECTYPE:";

// The parsed form, shared with the host (ReadItemAt fills it): 176 bytes.
struct ItemAddress {
  char applicationId[75];  // at most 74 characters, terminated
  char databaseName[75];   // the part before the first ".", at most 74
  char databaseSuffix[6];  // the part after it, at most 5
  int32_t recordNumber;    // -1 when the address names no record
  uint32_t recordType;
  uint32_t creator;
  int32_t firstRecord;
  int32_t lastRecord;
};
static_assert(sizeof(ItemAddress) == 176);
static_assert(offsetof(ItemAddress, databaseName) == 75);
static_assert(offsetof(ItemAddress, databaseSuffix) == 150);
static_assert(offsetof(ItemAddress, recordNumber) == 156);
static_assert(offsetof(ItemAddress, recordType) == 160);
static_assert(offsetof(ItemAddress, creator) == 164);
static_assert(offsetof(ItemAddress, firstRecord) == 168);
static_assert(offsetof(ItemAddress, lastRecord) == 172);

// Record addresses are built in a buffer of this size; with every field held
// to its limit the longest address is 164 characters.
constexpr size_t kItemAddressBufferSize = 250;
// "name.suffix" of a record address: name and suffix together at most 33.
constexpr size_t kJoinedNameBufferSize = 35;
// Target addresses are sized in 16 bits: a longer one is refused.
constexpr size_t kTargetAddressLimit = 65536;

// Value of the first occurrence of key (e.g. "RECID:") as a new text (caller
// frees with MemFree); null when the key is absent or followed at once by ";".
char* AddressValue(const char* text, const char* key);
// Four-character code, first character in the high byte; missing ones are 0.
uint32_t PackCode(const char* text);
// The code's four bytes, high byte first.
void StoreCode(uint32_t code, char* destination);
// Fills address from text; never fails (a null text names nothing).
int ParseAddress(const char* text, ItemAddress* address);
// Appends "key:value;" (or "value;" with no key) to the text held in a buffer
// of capacity bytes; an empty or null value appends nothing, and so does a
// pair that would not fit with its terminator. Returns text.
char* AppendAddressKey(char* text, size_t capacity, const char* key, const char* value);
// "APPID:...;DBNAME:...;" and the target's extra pairs, as a new text; null
// when memory is exhausted or the address would reach kTargetAddressLimit.
char* FormatTargetAddress(const SyncTarget* target);
// "APPID:...;DBNAME:name.suffix;CRTR:....;RECID:n;RECTYPE:....;" as a new
// text; null for a null record.
char* FormatItemAddress(const ItemAddress* address);
