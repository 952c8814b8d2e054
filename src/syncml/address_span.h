// Address values located in place, without copying them.
#pragma once
#include <cstddef>

struct AddressSpan {
  const char* start = nullptr;  // null when the key is absent
  size_t length = 0;
};

// Where the value of the first occurrence of key lies in text.
AddressSpan FindAddressValue(const char* text, const char* key);
