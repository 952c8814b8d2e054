/*
 * Keeps the download catalogue: an index file lists each offered file and whether it is chunked,
 * and the copies live in DIR/catalog/files. Load reads the index into entries_. Add and Remove
 * change the list and the copies, then rewrite the whole index through Save. Find and FilePath
 * serve lookups.
 */
#include "catalog.h"

#include "text_files.h"

#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace cvserver {

bool ValidCatalogName(const std::string& name) {
  // Accepts 1 to 64 characters of letters, digits, ".", "_" and "-", not starting with ".", so "."
  // and ".." cannot name a file.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

bool Catalog::Load(std::string& error) {
  entries_.clear();
  auto text = ReadWholeFile(dataDir_ + "/catalog/index");
  // A missing index means an empty catalogue, not an error.
  if (!text) return true;
  for (const auto& line : SplitLines(*text)) {
    auto w = SplitWords(line);
    if (w.empty() || w[0][0] == '#') continue;
    // A single bad line fails the whole load.
    if (w.size() != 2 || !ValidCatalogName(w[0]) || (w[1] != "plain" && w[1] != "chunked")) {
      error = "catalog/index: bad line \"" + line + "\"";
      return false;
    }
    entries_.push_back({w[0], w[1] == "chunked"});
  }
  return true;
}

bool Catalog::Save(std::string& error) const {
  std::string text = "# corvane-server catalogue: file plain|chunked\n";
  for (const auto& e : entries_) text += e.name + (e.chunked ? " chunked\n" : " plain\n");
  if (!WriteFileAtomic(dataDir_ + "/catalog/index", text)) {
    error = "cannot write the catalogue index";
    return false;
  }
  return true;
}

bool Catalog::Add(const std::string& sourcePath, bool chunked, std::string& error) {
  std::string name = fs::path(sourcePath).filename().string();
  if (!ValidCatalogName(name)) {
    error = "unsuitable file name \"" + name + "\" (letters, digits, \"._-\")";
    return false;
  }
  std::error_code ec;
  fs::create_directories(dataDir_ + "/catalog/files", ec);
  // copy_file sets or clears ec itself, so only the outcome of the copy decides whether Add fails.
  fs::copy_file(sourcePath, FilePath(name), fs::copy_options::overwrite_existing, ec);
  if (ec) {
    error = "cannot copy " + sourcePath + ": " + ec.message();
    return false;
  }
  // Re-adding a name replaces its entry, which moves it to the end with the new chunked flag.
  std::erase_if(entries_, [&](const CatalogEntry& e) { return e.name == name; });
  entries_.push_back({name, chunked});
  return Save(error);
}

bool Catalog::Remove(const std::string& name, std::string& error) {
  if (!std::erase_if(entries_, [&](const CatalogEntry& e) { return e.name == name; })) {
    error = "no file \"" + name + "\" in the catalogue";
    return false;
  }
  std::error_code ec;
  // Any error from deleting the copy is ignored; the entry is already gone from the list.
  fs::remove(FilePath(name), ec);
  return Save(error);
}

std::optional<CatalogEntry> Catalog::Find(const std::string& name) const {
  for (const auto& e : entries_)
    if (e.name == name) return e;
  return std::nullopt;
}

std::string Catalog::FilePath(const std::string& name) const {
  return dataDir_ + "/catalog/files/" + name;
}

}  // namespace cvserver
