/*
 * Table-driven checks of two path helpers: CutAfterLastSeparator trims a path to its folder, and
 * ComposeInstallPath joins a folder and name only when both fit kInstallPathSize.
 */
#include "installer/install_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CutAfterLastSeparator, KeepsTheFolder) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"/home/u/.palm-desktop/Palm.exe", "/home/u/.palm-desktop/"},
      {"C:\\Palm\\Palm.exe", "C:\\Palm\\"},
      {"/Palm.exe", "/"},  // the first character is never examined
      {"Palm.exe", "P"},
      {"/palm/", "/palm/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // The zeroed buffer and a copy of at most size - 1 characters keep every case terminated.
    char buffer[kInstallPathSize] = {};
    std::string(c.path).copy(buffer, sizeof buffer - 1);
    CutAfterLastSeparator(buffer);
    EXPECT_STREQ(buffer, c.folder) << "path: " << c.path;
  }
}

TEST(ComposeInstallPath, RefusesWhatTheBufferCannotHold) {
  // 250 characters of folder plus a 9-character name is 259, the longest that still fits with its
  // terminator.
  const std::string folder(250, 'f');
  const struct {
    std::string name;
    bool fits;
  } cases[] = {
      {"", true},
      {"123456789", true},    // 259 bytes and the terminator
      {"1234567890", false},  // 260 bytes leave no room for the terminator
      {std::string(5000, 'n'), false},
  };
  for (const auto& c : cases) {
    // Eight spare bytes filled with '#' reveal any write past kInstallPathSize; a refused path
    // must leave an empty string.
    char buffer[kInstallPathSize + 8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(ComposeInstallPath(buffer, folder.c_str(), c.name.c_str()), c.fits) << c.name.size();
    EXPECT_EQ(std::string(buffer), c.fits ? folder + c.name : "");
    EXPECT_EQ(std::string(buffer + kInstallPathSize, 8), std::string(8, '#')) << "wrote past the buffer";
  }
}

}  // namespace
