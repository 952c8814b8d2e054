/*
 * Converts the split registration fields into a PrefsRecord: numeric fields through FieldNumber,
 * text fields through FieldText.
 */
#include "conduit/record_fields.h"

#include <cstring>

#include "palm/syncmgr/syncmgr.h"

uint16_t FieldNumber(const char* field) {
  uint32_t value = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(field); *p != 0; ++p) {
    // Masking at each step keeps value below 65536, so value * 10 cannot overflow; "70000" gives
    // 70000 & 0xFFFF = 4464.
    value = (value * 10u + (*p - uint32_t{'0'})) & 0xFFFFu;
  }
  return static_cast<uint16_t>(value);
}

void FieldText(char* destination, size_t width, const char* text) {
  // strnlen stops at width, so a longer text is never read past what is copied.
  const size_t length = strnlen(text, width);
  std::memcpy(destination, text, length);
  std::memset(destination + length, 0, width - length);
}

// fields must hold at least eight entries; CsvFieldList with kRegistrationFields guarantees that.
void FillPrefsRecord(PrefsRecord& record, const std::vector<const char*>& fields) {
  record.marker = SyncHostToHHWord(0);
  record.number1 = SyncHostToHHWord(FieldNumber(fields[0]));
  record.serverPort = SyncHostToHHWord(FieldNumber(fields[1]));
  FieldText(record.text1, sizeof record.text1, fields[2]);
  FieldText(record.text2, sizeof record.text2, fields[3]);
  FieldText(record.userName, sizeof record.userName, fields[4]);
  FieldText(record.password, sizeof record.password, fields[5]);
  FieldText(record.text5, sizeof record.text5, fields[6]);
  FieldText(record.serverAddress, sizeof record.serverAddress, fields[7]);
}
