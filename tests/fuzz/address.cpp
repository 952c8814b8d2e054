// Address texts under arbitrary input: parsing keeps every field terminated
// inside its record, built addresses fit their buffers, and a record address
// parses back to the record it was built from.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "syncml/address.h"
#include "xml/memory.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void ParseAndRebuild(const char* text) {
  // Heap-allocated at its exact size, so the sanitizer sees any overrun.
  auto address = std::make_unique<ItemAddress>();
  Check(ParseAddress(text, address.get()) == 0);
  Check(Terminated(address->applicationId, 75) && Terminated(address->databaseName, 75) &&
        Terminated(address->databaseSuffix, 6));

  char* built = FormatItemAddress(address.get());
  Check(built != nullptr && std::strlen(built) < kItemAddressBufferSize);
  // Fields without key characters survive a round trip whenever name and
  // suffix fit the joined-name limit.
  const bool plain = std::strpbrk(address->databaseName, ";:") == nullptr &&
                     std::strpbrk(address->databaseSuffix, ";:") == nullptr &&
                     std::strpbrk(address->applicationId, ";:") == nullptr &&
                     std::strlen(address->databaseName) + std::strlen(address->databaseSuffix) <= 33;
  auto again = std::make_unique<ItemAddress>();
  ParseAddress(built, again.get());
  if (plain) {
    Check(std::strcmp(again->databaseName, address->databaseName) == 0);
    Check(std::strcmp(again->databaseSuffix, address->databaseSuffix) == 0);
    Check(std::strcmp(again->applicationId, address->applicationId) == 0);
    Check(again->recordNumber == address->recordNumber);
  }
  MemFree(built);
}

void FormatHostRecord(const uint8_t* data, size_t size) {
  // A record as a careless host might fill it: no terminators at all.
  auto address = std::make_unique<ItemAddress>();
  std::memset(address.get(), 'x', sizeof(ItemAddress));
  std::memcpy(address.get(), data, size < sizeof(ItemAddress) ? size : sizeof(ItemAddress));
  char* built = FormatItemAddress(address.get());
  Check(built != nullptr && std::strlen(built) < kItemAddressBufferSize);
  MemFree(built);
}

void FormatTarget(const std::string& text) {
  // The input split in four: application id, database name, one extra pair.
  const size_t quarter = text.size() / 4;
  std::string parts[4];
  for (int i = 0; i < 4; ++i) parts[i] = text.substr(quarter * i, i == 3 ? std::string::npos : quarter);
  char* key = parts[2].data();
  char* value = parts[3].data();
  SyncTarget target{};
  target.applicationId = parts[0].data();
  target.databaseName = parts[1].data();
  target.extraKeys = &key;
  target.extraValues = &value;
  target.extraCount = 1;
  std::string expected;
  auto add = [&expected](const char* k, const char* v) {
    if (*v != '\0') expected += std::string(k) + ":" + v + ";";
  };
  add("APPID", target.applicationId);
  add("DBNAME", target.databaseName);
  add(key, value);
  char* built = FormatTargetAddress(&target);
  Check(built != nullptr && expected == built);
  MemFree(built);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ParseAndRebuild(text.c_str());  // up to the first zero byte
  FormatHostRecord(data, size);
  FormatTarget(std::string(text.c_str()));
  return 0;
}
