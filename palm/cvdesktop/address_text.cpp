/*
 * Splits the plug-in's address texts, runs of "KEY:value;" parts, into the pieces the host looks
 * up. AddressField does the scanning, and AddressDatabase and AddressRecordId both build on it.
 */
#include "palm/cvdesktop/address_text.h"

#include <charconv>
#include <cstring>

// Matches the first place the key occurs, even inside a longer key. The value runs to the next ";"
// or to the end: "DBNAME:Notes.pdb;RECID:7;" with key "RECID:" gives "7".
std::string AddressField(const char* uri, const char* key) {
  if (uri == nullptr) return "";
  const char* at = std::strstr(uri, key);
  if (at == nullptr) return "";
  at += std::strlen(key);
  const char* end = std::strchr(at, ';');
  return end == nullptr ? std::string(at) : std::string(at, end);
}

std::string AddressDatabase(const char* uri) {
  if (uri == nullptr) return "";
  std::string name = AddressField(uri, "DBNAME:");
  // Only a text with no "DBNAME:" at all is used whole: "Ideas.pdb" gives "Ideas", but "DBNAME:;"
  // stays empty.
  if (name.empty() && std::strstr(uri, "DBNAME:") == nullptr) name = uri;
  return name.substr(0, name.find('.'));
}

bool AddressRecordId(const char* uri, uint32_t& recordId) {
  // "BEGINRECID:" and "ENDRECID:" also contain "RECID:"; a record address
  // names its record with a "RECID:" key of its own.
  std::string text;
  for (const char* at = uri ? std::strstr(uri, "RECID:") : nullptr; at != nullptr; at = std::strstr(at + 1, "RECID:")) {
    if (at == uri || at[-1] == ';') {
      text = AddressField(at, "RECID:");
      break;
    }
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // The whole value must be decimal digits that fit in 32 bits, so "7x", "" and "4294967296" all
  // give false.
  auto [stop, error] = std::from_chars(text.data(), end, recordId);
  return error == std::errc() && stop == end;
}
