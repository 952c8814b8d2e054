// A real handheld folder attached to the Sync Manager, a conduit folder
// beside it, and helpers to read the registration database back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "palm/syncmgr/syncmgr.h"

using Bytes = std::vector<uint8_t>;

class HandheldTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Path of a file in the conduit folder, and writing one there.
  std::string ConduitFile(const std::string& name) const { return conduitFolder_ + name; }
  void WriteConduitFile(const std::string& name, const std::string& bytes) const;

  // Creates "cvane-prefs" holding the given records.
  void MakePrefsDb(const std::vector<Bytes>& records) const;
  // Records of "cvane-prefs"; fails the test when the database is missing.
  std::vector<Bytes> PrefsRecords() const;

  std::string root_;           // temporary folder, removed afterwards
  std::string handheld_;       // ends with '/'
  std::string conduitFolder_;  // ends with '/'
};
