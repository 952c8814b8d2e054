// The terminal display keeps the program's output while dialogs own the
// screen: bounded, the latest part kept, the tail available for drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/ui/output_capture.h"

namespace {

using namespace platform::ui::detail;

// Reads a file from its start.
std::string ReadAll(int fd) {
  std::string all;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(count));
  return all;
}

TEST(OutputCaptureTest, KeepsTheLatestOutputAndHandsItBack) {
  struct Case {
    size_t filler;  // bytes written before the last lines
    bool cut;
  };
  for (Case c : {Case{1000, false}, Case{300 * 1024, true}}) {
    std::fflush(stdout);
    ASSERT_TRUE(CaptureStart());
    ASSERT_NE(CaptureFd(), -1);
    std::string filler(c.filler, 'x');
    size_t written = 0;
    while (written < filler.size()) {  // in pieces, draining as the display thread would
      size_t piece = std::min<size_t>(8192, filler.size() - written);
      ASSERT_EQ(write(STDOUT_FILENO, filler.data() + written, piece), static_cast<ssize_t>(piece));
      written += piece;
      CaptureDrain();
    }
    ASSERT_EQ(write(STDOUT_FILENO, "\nfirst\nsecond\n", 14), 14);
    CaptureDrain();
    EXPECT_EQ(CaptureTail(2), "first\nsecond");
    EXPECT_EQ(CaptureTail(1), "second");
    std::FILE* target = std::tmpfile();
    ASSERT_NE(target, nullptr);
    CaptureStop(fileno(target));
    EXPECT_EQ(CaptureFd(), -1);
    std::string out = ReadAll(fileno(target));
    std::fclose(target);
    EXPECT_EQ(out.rfind("[earlier output dropped]\n", 0) == 0, c.cut);
    EXPECT_LE(out.size(), 256u * 1024 + 32);
    EXPECT_EQ(out.substr(out.size() - 14), "\nfirst\nsecond\n");
    EXPECT_EQ(CaptureTail(1), "");  // nothing kept after handing it back
  }
}

}  // namespace
