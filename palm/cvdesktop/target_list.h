// Corvane.dat: the host's list of handheld databases and applications to
// synchronize, one line each, fields separated by tabs:
//
//   database name <TAB> application id <TAB> sync mode <TAB> Last <TAB> Next [<TAB> key=value ...]
//
// Empty fields are allowed (an application without a database, a database
// without an application id); a sync mode of 0 lets the plug-in choose. Lines
// that are empty or start with "#" are skipped (and not written back). The
// anchors and modes the plug-in leaves in the list are written back after
// the synchronization; a slow or refresh mode that completed is written back
// as two-way (200), so only the first HotSync of a database is slow.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "src/plugin/sync_target.h"

constexpr const char* kTargetListFile = "Corvane.dat";

class TargetList {
 public:
  // False with a reason when the file is present but a line is malformed;
  // a missing file is an empty list.
  bool Load(const std::string& path, std::string& error);
  bool Save(const std::string& path) const;
  // The linked list handed to the plug-in; null when empty.
  SyncTarget* First() { return targets_.empty() ? nullptr : targets_.front().get(); }
  size_t Count() const { return targets_.size(); }

 private:
  struct Texts {
    std::string databaseName;
    std::string applicationId;
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<char*> keyPointers;
    std::vector<char*> valuePointers;
  };
  void Link();
  std::vector<std::unique_ptr<Texts>> texts_;
  std::vector<std::unique_ptr<SyncTarget>> targets_;
};
