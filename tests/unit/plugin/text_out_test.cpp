/*
 * Checks that CopyTextOut follows a single result rule for copying text into a caller's buffer.
 * Each case fixes the result and the exact bytes written, using a '#'-filled buffer to catch any
 * extra writes.
 */
#include "plugin/text_out.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct TextOutCase {
  const char* text;
  bool nullBuffer;
  int32_t length;
  bool truncationAllowed;
  int32_t result;
  std::string written;  // bytes expected at the buffer's start
};

TEST(CopyTextOut, FollowsTheTextRule) {
  // The rule these cases show: a null buffer returns the text length plus one, whatever length is
  // given, so "abcdef" gives 7. A buffer that fits gets the text and a NUL, and the result is the
  // buffer length, so 20 gives 20. A short buffer with truncation allowed gets the first length
  // bytes without a NUL, so 4 gives "abcd" and returns 4. Without truncation, a short buffer
  // returns 0 and gets nothing. A length of zero or below returns 0.
  const TextOutCase cases[] = {
      {"", true, 0, true, 1, ""},
      {"", false, 10, true, 10, std::string(1, '\0')},
      {"abcdef", true, 3, true, 7, ""},
      {"abcdef", false, 7, true, 7, std::string("abcdef\0", 7)},
      {"abcdef", false, 20, true, 20, std::string("abcdef\0", 7)},
      {"abcdef", false, 4, true, 4, "abcd"},
      {"abcdef", false, 4, false, 0, ""},
      {"abcdef", false, 0, true, 0, ""},
      {"abcdef", false, -5, true, 0, ""},
  };
  for (const TextOutCase& c : cases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    const int32_t result = CopyTextOut(c.text, c.nullBuffer ? nullptr : buffer, c.length, c.truncationAllowed);
    EXPECT_EQ(result, c.result) << c.text << " length " << c.length;
    EXPECT_EQ(std::string(buffer, c.written.size()), c.written) << c.text << " length " << c.length;
    // The byte right after the expected ones must still be '#'.
    EXPECT_EQ(buffer[c.written.size()], '#') << "wrote past the expected bytes, length " << c.length;
  }
}

}  // namespace
