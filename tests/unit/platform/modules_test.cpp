/*
 * Loads the module at TEST_MODULE_PATH, then looks up its TestModuleAnswer export and calls it. It
 * maps code addresses back to the file that holds them and checks that bad input gives null, an
 * empty path or -1.
 */
#include "platform/modules.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// realpath resolves symbolic links and relative parts, so the two paths compare as equal. A path
// that cannot be resolved gives "".
std::string RealPath(const char* path) {
  char resolved[PATH_MAX];
  return ::realpath(path, resolved) ? resolved : "";
}

// An empty function whose only use is having an address inside the test program itself.
void FunctionOfTheTestProgram() {}

TEST(Modules, LoadFindCallLocateAndUnload) {
  platform::ModuleHandle module = platform::ModuleLoad(TEST_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  auto* answer = reinterpret_cast<int (*)()>(platform::ModuleSymbol(module, "TestModuleAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(platform::ModuleSymbol(module, "NoSuchExport"), nullptr);
  // The path found for the function's address must equal the canonical path of the loaded file.
  EXPECT_EQ(platform::ModulePathOf(reinterpret_cast<const void*>(answer)), RealPath(TEST_MODULE_PATH));
  EXPECT_EQ(platform::ModuleUnload(module), 0);
}

TEST(Modules, PathOfAFunctionInTheProgramIsTheProgram) {
  char self[PATH_MAX];
  // readlink does not add a terminator, so one byte is held back for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  EXPECT_EQ(platform::ModulePathOf(reinterpret_cast<const void*>(&FunctionOfTheTestProgram)),
            RealPath(self));
}

TEST(Modules, FailuresAreReportedByResult) {
  EXPECT_EQ(platform::ModuleLoad(""), nullptr);
  EXPECT_EQ(platform::ModuleLoad("/nonexistent/Missing.dll"), nullptr);
  EXPECT_EQ(platform::ModuleSymbol(nullptr, "TestModuleAnswer"), nullptr);
  EXPECT_EQ(platform::ModulePathOf(nullptr), "");
  EXPECT_EQ(platform::ModuleUnload(nullptr), -1);
}

}  // namespace
