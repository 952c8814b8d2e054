// Two HotSyncs of one user through the real `palm` program: the second is
// refused while the first runs, and the first one's log is on screen and in
// the user's HotSync.log line by line while it is still running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "palm_command.h"
#include "platform/files.h"

namespace {

using palm_test::Quote;

// Waits up to a minute for the file to appear (and to hold `text`).
bool AppearsSoon(const std::string& path, const std::string& text = "") {
  for (int i = 0; i < 6000; ++i) {
    if (platform::FileExists(path) && palm_test::ReadFile(path).find(text) != std::string::npos) return true;
    usleep(10000);
  }
  return false;
}

TEST_F(PalmCommand, OneHotSyncPerUserAtATime) {
  Register("CVtA", PALM_TEST_CONDUIT, 1);
  ASSERT_EQ(Palm("user add Bob"), 0) << output;
  ASSERT_TRUE(platform::MakeFolder(User() + "DirCVtA"));
  palm_test::WriteFile(User() + "DirCVtA/hold", "");
  const std::string firstOut = desktop.path() + "first.out";
  const std::string firstStatus = desktop.path() + "first.status";
  // The first HotSync runs in the background, its output piped to a file;
  // its exit status appears at once, whole.
  const std::string first = Command("hotsync 'Ann Lee'") + " </dev/null 2>&1 | cat >" + Quote(firstOut) +
                            "; echo ${PIPESTATUS[0]} >" + Quote(firstStatus + ".new") + "; mv " +
                            Quote(firstStatus + ".new") + " " + Quote(firstStatus);
  ASSERT_EQ(std::system(("bash -c " + Quote(first) + " &").c_str()), 0);
  ASSERT_TRUE(AppearsSoon(User() + "DirCVtA/holding"));

  // While it waits in its conduit, what it said so far is already written
  // (the pipe's reader may take a moment to pass it on).
  EXPECT_TRUE(AppearsSoon(firstOut, "test conduit working in")) << palm_test::ReadFile(firstOut);
  const std::string fileLog = palm_test::ReadFile(User() + "HotSync.log");
  EXPECT_TRUE(std::regex_search(fileLog, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  HotSync started for "Ann Lee")")))
      << fileLog;

  EXPECT_EQ(PalmApart("hotsync 'Ann Lee'"), 3) << output << errors;
  EXPECT_NE(errors.find("a HotSync is already running for this user (process "), std::string::npos) << errors;
  EXPECT_EQ(output, "");
  EXPECT_EQ(Palm("hotsync Bob"), 0) << "another user is not held up\n" << output;

  platform::FileDelete(User() + "DirCVtA/hold");
  ASSERT_TRUE(AppearsSoon(firstStatus));
  EXPECT_EQ(palm_test::ReadFile(firstStatus), "0\n") << palm_test::ReadFile(firstOut);
  EXPECT_EQ(Palm("hotsync 'Ann Lee'"), 0) << "the lock goes with the HotSync\n" << output;
}

}  // namespace
