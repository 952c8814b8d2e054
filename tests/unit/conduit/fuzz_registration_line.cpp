// A registration file's bytes through the field dialect and the field rules:
// whatever the bytes, the splitter stays inside its buffer and every field
// lands inside its record field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conduit/csv_fields.h"
#include "conduit/prefs_record.h"
#include "conduit/record_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.push_back('\0');
  const size_t length = std::strlen(text.c_str());
  const size_t count = SplitCsvFields(text.data());
  // Every field ends in a NUL that the splitter wrote within the text.
  if (count == 0 || count > length + 1) std::abort();
  const std::vector<const char*> fields = CsvFieldList(text.data(), count, 8);
  PrefsRecord record{};
  record.number1 = FieldNumber(fields[0]);
  record.serverPort = FieldNumber(fields[1]);
  FieldText(record.text1, sizeof record.text1, fields[2]);
  FieldText(record.text2, sizeof record.text2, fields[3]);
  FieldText(record.userName, sizeof record.userName, fields[4]);
  FieldText(record.password, sizeof record.password, fields[5]);
  FieldText(record.text5, sizeof record.text5, fields[6]);
  FieldText(record.serverAddress, sizeof record.serverAddress, fields[7]);
  return 0;
}
