/*
 * Reads fields out of address strings made of ';'-separated "KEY:value" parts. AddressValue finds
 * a key and cuts its value at the next ';'. The other functions build on it: AddressDatabase
 * splits a database name from its suffix, and AddressRecord reads a record id through
 * LeadingNumber.
 */
#include "address.h"

#include <cctype>

namespace cvserver {

std::optional<std::string> AddressValue(std::string_view address, std::string_view key) {
  // The key is matched anywhere in the address, not only at a part's start. Example:
  // "DBNAME:Memo.pdb;RECID:12" with key "RECID:" gives "12".
  size_t at = address.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(at + key.size());
  // A key followed directly by ';' gives no value, while a key at the very end gives an empty
  // string.
  if (!rest.empty() && rest.front() == ';') return std::nullopt;
  return std::string(rest.substr(0, rest.find(';')));
}

DatabaseName AddressDatabase(std::string_view address) {
  // Without a DBNAME: part the whole address is parsed. Example: "DBNAME:Memo.pdb" gives name
  // "Memo" and suffix "pdb"; "Memo" gives an empty suffix.
  std::string source = AddressValue(address, "DBNAME:").value_or(std::string(address));
  size_t dot = source.find('.');
  if (dot == std::string::npos) return {source, {}};
  std::string suffix = source.substr(dot + 1);
  return {source.substr(0, dot), suffix.substr(0, suffix.find(';'))};
}

// Skips leading blanks, takes an optional sign, then digits up to the first non-digit, ignoring
// the rest: " -42abc" gives -42.
std::optional<int64_t> LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Stops before value * 10 + 9 could pass INT64_MAX, so an overlong number gives nullopt
    // instead of wrapping.
    if (value > (INT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<int64_t> ExactNumber(const std::string& text) {
  auto n = LeadingNumber(text);
  // Only the canonical form passes: "42" and "-7" do, while " 42", "+42", "042", "-0" and "42x" do
  // not.
  return n && std::to_string(*n) == text ? n : std::nullopt;
}

std::optional<int64_t> AddressRecord(std::string_view address) {
  // BEGINRECID: is tried first. Because "RECID:" also matches inside "BEGINRECID:", the fallback
  // finds that value too.
  auto text = AddressValue(address, "BEGINRECID:");
  if (!text) text = AddressValue(address, "RECID:");
  if (!text) return std::nullopt;
  return LeadingNumber(*text);
}

}  // namespace cvserver
