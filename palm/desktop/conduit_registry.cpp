/*
 * Reads and writes the comma-separated conduit registry in the desktop folder and answers lookups
 * over the parsed entries. ReadConduits rejects the whole file at its first malformed line.
 * WriteConduits rebuilds the file from a vector and refuses text fields that would break the
 * format. FindConduit and ConduitsInRunOrder work on a vector read earlier.
 */
#include "palm/desktop/conduit_registry.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/files.h"

namespace palm {
namespace {

std::string RegistryPath(std::string desktop) {
  // With an empty desktop no slash is added, so the path becomes the relative "conduits".
  if (!desktop.empty() && desktop.back() != '/') desktop += '/';
  return desktop + "conduits";
}

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// getline drops the empty field after a trailing comma, so it is added back: "a,b," gives "a", "b"
// and "", and ",," gives three empty fields.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

}  // namespace

bool IsValidRegistryText(const std::string& text) {
  // The std::string is built with length 4 so that NUL is part of the search set; a plain C string
  // would end before it.
  return text.find_first_of(std::string(",\r\n\0", 4)) == std::string::npos;
}

bool ReadConduits(const std::string& desktop, std::vector<ConduitEntry>& conduits, std::string& error) {
  conduits.clear();
  const std::string path = RegistryPath(desktop);
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    error = "cannot read the conduit registry " + path + " (try `palm init`)";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitFields(line);
    ConduitEntry entry;
    // A line needs exactly six fields, a creator of exactly four bytes, and a type and priority
    // that are whole integers. The library, folder and file may be empty.
    if (f.size() != 6 || f[0].size() != 4 || !ParseInt(f[1], entry.type) || !ParseInt(f[5], entry.priority)) {
      error = path + " line " + std::to_string(number) +
              ": expected creator,type,library,folder,file,priority";
      return false;
    }
    entry.creator = f[0];
    entry.library = f[2];
    entry.folder = f[3];
    entry.file = f[4];
    conduits.push_back(std::move(entry));
  }
  return true;
}

bool WriteConduits(const std::string& desktop, const std::vector<ConduitEntry>& conduits, std::string& error) {
  std::string text;
  for (const ConduitEntry& c : conduits) {
    // Only the four text fields are checked, since type and priority are written as numbers.
    for (const std::string* field : {&c.creator, &c.library, &c.folder, &c.file}) {
      if (!IsValidRegistryText(*field)) {
        error = "a conduit's creator, library, folder and file cannot hold commas or line breaks";
        return false;
      }
    }
    text += c.creator + "," + std::to_string(c.type) + "," + c.library + "," + c.folder + "," + c.file + "," +
            std::to_string(c.priority) + "\n";
  }
  // A bad field returns before this point, so nothing is written unless every entry is valid.
  if (!platform::WriteFileAtomically(RegistryPath(desktop), text)) {
    error = "cannot write the conduit registry " + RegistryPath(desktop);
    return false;
  }
  return true;
}

ConduitEntry* FindConduit(std::vector<ConduitEntry>& conduits, const std::string& creator) {
  for (ConduitEntry& c : conduits) {
    // The first match wins. The pointer aims into the caller's vector and stays valid until that
    // vector reallocates.
    if (c.creator == creator) return &c;
  }
  return nullptr;
}

std::vector<ConduitEntry> ConduitsInRunOrder(std::vector<ConduitEntry> conduits) {
  // stable_sort keeps registration order among equal priorities. The vector is taken by value, so
  // the caller's order is left untouched.
  std::stable_sort(conduits.begin(), conduits.end(),
                   [](const ConduitEntry& a, const ConduitEntry& b) { return a.priority < b.priority; });
  return conduits;
}

}  // namespace palm
