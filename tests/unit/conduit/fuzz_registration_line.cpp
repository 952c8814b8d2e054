// A registration file's bytes through the field dialect and the field rules:
// whatever the bytes, the splitter stays inside its buffer and every field
// lands inside its record field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conduit/csv_fields.h"
#include "conduit/record_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.push_back('\0');
  const size_t length = std::strlen(text.c_str());
  const size_t count = SplitCsvFields(text.data());
  // Every field ends in a NUL that the splitter wrote within the text.
  if (count == 0 || count > length + 1) std::abort();
  PrefsRecord record{};
  FillPrefsRecord(record, CsvFieldList(text.data(), count, kRegistrationFields));
  return 0;
}
