// How one registration-file field becomes a record field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conduit/prefs_record.h"

// A registration file holds eight fields; missing ones count as empty.
constexpr size_t kRegistrationFields = 8;

// Every byte counts as a decimal digit (value * 10 + code - '0'), wrapping in
// 16 bits as the handheld's numbers do; an empty field is 0.
uint16_t FieldNumber(const char* field);

// Fills the fixed-width field with the text's first `width` bytes and pads it
// with zeros; a text of `width` bytes or more leaves no terminator.
void FieldText(char* destination, size_t width, const char* text);

// Stores the kRegistrationFields fields (as CsvFieldList gives them) into the
// record: numbers in handheld byte order, texts into their fixed fields. The
// marker is set to 0; the reserved bytes are left as they are.
void FillPrefsRecord(PrefsRecord& record, const std::vector<const char*>& fields);
