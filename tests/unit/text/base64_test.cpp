/*
 * Checks the Base64 codec in text.h. There is an encoder, a lenient decoder that reads only whole
 * groups of four characters, and a record-data decoder that skips white space and rejects anything
 * else. Each helper calls one codec function and checks its return code, output pointer and
 * trailing zero byte. It then copies the result into a std::string and frees the buffer with
 * MemFree, so the tests compare plain strings. The cases cover standard vectors, all 256 byte
 * values, padding, partial groups, embedded zero bytes and refused lengths.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/text.h"
#include "xml/memory.h"

namespace {

// Checks the encoder's contract: it returns 0 and a non-null buffer, and text[length] is a zero
// byte. The length must equal strlen, so no zero byte sits inside the text. The starting length of
// -1 makes an output the call never wrote stand out. On a null buffer the helper returns "<null>",
// so the comparison fails instead of the helper reading through a null pointer.
std::string Encode(const std::string& data) {
  char* text = nullptr;
  int32_t length = -1;
  EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int32_t>(data.size()), &text, &length), 0);
  EXPECT_NE(text, nullptr);
  if (text == nullptr) return "<null>";
  EXPECT_EQ(text[length], '\0');
  std::string result(text, static_cast<size_t>(length));
  EXPECT_EQ(result.size(), std::string(text).size()) << "text length must exclude the terminator";
  MemFree(text);
  return result;
}

// Decodes and checks that the data is followed by a zero byte.
std::string Decode(const std::string& text) {
  unsigned char* data = nullptr;
  int32_t length = -1;
  EXPECT_EQ(Base64Decode(text.data(), static_cast<int32_t>(text.size()), &data, &length), 0);
  EXPECT_NE(data, nullptr);
  if (data == nullptr) return "<null>";
  // Reading data[length] checks that the decoder leaves one zero byte after the decoded bytes.
  EXPECT_EQ(data[length], 0);
  std::string result(reinterpret_cast<char*>(data), static_cast<size_t>(length));
  MemFree(data);
  return result;
}

// Pairs raw input with its expected Base64 text; both are zero-terminated C strings, so these
// vectors cannot hold zero bytes, which KeepsZeroBytesInBinaryData covers instead.
struct Vector {
  const char* data;
  const char* text;
};

// RFC 4648 section 10, and the groups the protocol relies on.
const Vector kVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    {"ab", "YWI="},   {"a", "YQ=="},
};

// Each vector is checked in both directions, so encoder and decoder are each held to the same text
// on their own.
TEST(Base64, EncodesAndDecodesStandardVectors) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(Encode(v.data), v.text) << v.data;
    EXPECT_EQ(Decode(v.text), v.data) << v.text;
  }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Takes the last bytes of the 0..255 sequence, so the high byte values are always included, and
  // every remainder modulo 3 appears: 254 leaves 2, 255 leaves 0, 256 leaves 1.
  for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{254}, size_t{255}, size_t{256}}) {
    const std::string data = all.substr(256 - length);
    const std::string text = Encode(data);
    // Four characters for each started group of three bytes: 256 bytes give (258 / 3) * 4 = 86 * 4
    // = 344 characters.
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(Decode(text), data) << length;
  }
}

// The plain decoder does not validate: every character is looked up in a value table, and each
// case names the alphabet text that decodes to the same bytes.
TEST(Base64, DecodesLenientlyByTheValueTable) {
  const struct {
    const char* text;
    const char* sameAs;
  } cases[] = {
      {"YW*j", "YW/j"},          // outside the alphabet: the value of "/"
      {"YW\nj", "YW/j"},         // line breaks are not skipped
      {"=AAAAAAA", "9AAAAAAA"},  // "=" before the last group reads as 61
      {"Q=AA", "Q9AA"},          // and in the first two places of the last one
      {"QUE=QUJD", "QUE9QUJD"},
  };
  // Comparing two decodes avoids writing out the bytes the table produces.
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text), Decode(c.sameAs)) << c.text;
}

// Only the last group's padding lowers the count: "=" in its third place gives 1 byte whatever
// follows, "=" only in its fourth place gives 2, and no "=" gives 3.
TEST(Base64, LastGroupPaddingDecidesTheByteCount) {
  const struct {
    const char* text;
    size_t bytes;
  } cases[] = {
      {"QUJD", 3}, {"QUI=", 2}, {"QQ==", 1}, {"QQ=A", 1}, {"QUJDQUJD", 6}, {"QUJDQQ==", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text).size(), c.bytes) << c.text;
  EXPECT_EQ(Decode("QQ=A"), "A");
  EXPECT_EQ(Decode("QUI="), "AB");
}

// A remainder shorter than four characters is dropped without error: "YWJjYQ" keeps "YWJj" and
// discards "YQ", and three characters alone decode to nothing.
TEST(Base64, DecodesOnlyWholeGroups) {
  EXPECT_EQ(Decode("YWJjYQ"), "abc");
  EXPECT_EQ(Decode("YWJ"), "");
  EXPECT_EQ(Decode(""), "");
}

// The std::string is built with an explicit length of 6 because the literal's first zero byte
// would otherwise end it.
TEST(Base64, KeepsZeroBytesInBinaryData) {
  const std::string data("\0a\0\0b\0", 6);
  EXPECT_EQ(Encode(data), "AGEAAGIA");
  EXPECT_EQ(Decode("AGEAAGIA"), data);
}

// A negative length is refused, and so is any length whose output size (length + 2) / 3 * 4 would
// exceed INT32_MAX.
TEST(Base64, RefusesLengthsItCannotHandle) {
  const unsigned char byte = 0;
  // The non-null pointer value 1 and the length 7 show whether a call wrote its outputs; the test
  // only compares the pointer and never dereferences it.
  char* text = reinterpret_cast<char*>(1);
  int32_t textLength = 7;
  // The encoder clears its outputs first, so they stay cleared on failure.
  EXPECT_EQ(Base64Encode(&byte, -1, &text, &textLength), -1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(textLength, 0);
  // The output of these lengths would not fit a 32-bit size; nothing is read.
  for (int32_t length : {int32_t{1610612736}, INT32_MAX}) {
    // For 1610612736 bytes the output would need (1610612738 / 3) * 4 = 2147483648 characters, one
    // more than INT32_MAX; &byte points at a single byte, so the call must fail before reading any
    // input.
    EXPECT_EQ(Base64Encode(&byte, length, &text, &textLength), -1) << length;
    EXPECT_EQ(text, nullptr);
  }

  unsigned char* data = reinterpret_cast<unsigned char*>(1);
  int32_t dataLength = 7;
  // The decoder sets its outputs only on success.
  EXPECT_EQ(Base64Decode("QUJD", -4, &data, &dataLength), -1);
  // Unlike the encoder's outputs above, the marker values survive the failed call.
  EXPECT_EQ(data, reinterpret_cast<unsigned char*>(1));
  EXPECT_EQ(dataLength, 7);
}

// Record data as servers send it: wrapped, indented, padding left off. The
// result is followed by a zero byte.
TEST(Base64Data, IgnoresWhiteSpaceAndRejectsEverythingElse) {
  // Spaces, tabs, CR and LF are skipped and missing padding is accepted ("YWI", "YQ"). A lone
  // leftover character, partial padding, data after padding, a vertical tab, a zero byte and
  // characters outside the alphabet return kBase64Malformed. A std::string field lets one input
  // hold an embedded zero byte.
  const struct {
    std::string text;
    int result;
    const char* data;
  } cases[] = {
      {"YWJjZGVm", 0, "abcdef"},
      {"YWJj\r\nZGVm\r\n", 0, "abcdef"},
      {"\r\n    YWJj\r\n    ZGVm\r\n  ", 0, "abcdef"},
      {"Y W\tJ j\nZ\rG V m", 0, "abcdef"},
      {"YWI=\r\n", 0, "ab"},
      {"YQ = =", 0, "a"},
      {"YWI", 0, "ab"},
      {"YQ", 0, "a"},
      {"", 0, ""},
      {" \r\n\t", 0, ""},
      {"YW*j", kBase64Malformed, nullptr},
      {std::string("YWJj\0ZGVm", 9), kBase64Malformed, nullptr},
      {"YWJj-_Vm", kBase64Malformed, nullptr},
      {"YWI=YWJj", kBase64Malformed, nullptr},
      {"YQ=", kBase64Malformed, nullptr},
      {"Y===", kBase64Malformed, nullptr},
      {"=", kBase64Malformed, nullptr},
      {"YWJjY", kBase64Malformed, nullptr},
      {"YWJj\vZGVm", kBase64Malformed, nullptr},
  };
  for (const auto& c : cases) {
    const std::string& text = c.text;
    unsigned char* data = nullptr;
    int32_t length = -1;
    const int result = Base64DecodeData(text.data(), static_cast<int32_t>(text.size()), &data, &length);
    EXPECT_EQ(result, c.result) << text;
    // On failure only the null output pointer is checked; the length is not compared.
    if (c.result != 0) {
      EXPECT_EQ(data, nullptr) << text;
      continue;
    }
    ASSERT_NE(data, nullptr) << text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length)), c.data) << text;
    // The zero byte after the data is checked on every success, the empty results included.
    EXPECT_EQ(data[length], 0) << text;
    MemFree(data);
  }
}

}  // namespace
