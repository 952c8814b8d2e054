// The application catalogue: files offered to every user as downloads.
// DIR/catalog/index lists "name plain|chunked"; the files themselves are in
// DIR/catalog/files/. "chunked" files are served with chunked transfer coding.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cvserver {

struct CatalogEntry {
  std::string name;
  bool chunked = false;
};

class Catalog {
 public:
  explicit Catalog(std::string dataDir) : dataDir_(std::move(dataDir)) {}
  bool Load(std::string& error);
  // Copies the file in under its own name (replacing an older one).
  bool Add(const std::string& sourcePath, bool chunked, std::string& error);
  // Takes a file off the catalogue and deletes its copy; false when unknown.
  bool Remove(const std::string& name, std::string& error);
  const std::vector<CatalogEntry>& entries() const { return entries_; }
  std::optional<CatalogEntry> Find(const std::string& name) const;
  std::string FilePath(const std::string& name) const;

 private:
  bool Save(std::string& error) const;
  std::string dataDir_;
  std::vector<CatalogEntry> entries_;
};

// Names that are safe in a URL path and as a file name.
bool ValidCatalogName(const std::string& name);

}  // namespace cvserver
