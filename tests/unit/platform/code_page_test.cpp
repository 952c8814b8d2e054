// Conversions between the system's single-byte code page and UTF-8.
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, ConvertsBothWays) {
  const struct {
    std::string codePage;
    std::string utf8;
  } cases[] = {
      {"plain", "plain"},
      {"J\xfcrgen M\xfcller", "J\u00fcrgen M\u00fcller"},
      {"\x80 5 \x93quoted\x94 \x85", "\u20ac 5 \u201cquoted\u201d \u2026"},
      {"\xff\xa0\x9f", "\u00ff\u00a0\u0178"},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CodePageToUtf8(c.codePage), c.utf8) << c.utf8;
    EXPECT_EQ(platform::Utf8ToCodePage(c.utf8), c.codePage) << c.utf8;
  }
}

TEST(CodePage, WhatCannotBeConvertedIsMarked) {
  EXPECT_EQ(platform::CodePageToUtf8("\x81\x8d"), "\ufffd\ufffd") << "undefined bytes";
  const struct {
    std::string utf8;
    std::string codePage;
  } cases[] = {
      {"\u4e2d\u6587", "??"},           // not in the code page
      {"\U0001F600!", "?!"},            // four-byte sequence
      {"a\xc3", "a?"},                  // truncated sequence
      {"\xc0\xaf", "??"},               // overlong '/'
      {"\x80x", "?x"},                  // stray continuation byte
      {"\xe2\x82x", "??x"},              // broken three-byte sequence: one byte at a time
      {"\xef\xbf\xbd", "?"},            // U+FFFD itself
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Utf8ToCodePage(c.utf8), c.codePage) << c.utf8;
}

}  // namespace
