// Address texts of the handheld side ("DBNAME:Memo.pdb;RECID:12;"): runs of
// KEY:value; pairs, read the way the client reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvserver {

// Value after the first occurrence of key (e.g. "RECID:") up to the next ";"
// or the end; nullopt when the key is absent or directly followed by ";".
std::optional<std::string> AddressValue(std::string_view address, std::string_view key);

// Database of an address: the DBNAME value (or the whole text) split at the
// first "." into name and suffix.
struct DatabaseName {
  std::string name;
  std::string suffix;
};
DatabaseName AddressDatabase(std::string_view address);

// Record number of RECID: (or BEGINRECID:), nullopt when none.
std::optional<int64_t> AddressRecord(std::string_view address);

// Leading decimal number with optional sign, as the client reads numbers.
std::optional<int64_t> LeadingNumber(std::string_view text);
// A text that is exactly a decimal number ("12", "-1"; not "12x" or "+3").
std::optional<int64_t> ExactNumber(const std::string& text);

}  // namespace cvserver
