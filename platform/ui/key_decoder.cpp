/*
 * Decodes terminal input bytes into key presses in one left-to-right pass. An ESC followed by '['
 * or 'O' starts a sequence: digits and semicolons form its parameters, and the next byte is its
 * final. FinalKey maps finals that have no parameters, and "11~" maps to F1. Single bytes map to
 * Tab, Return, Space, or a letter or digit coded as its capital, with shift set for capitals;
 * every other byte is dropped.
 */
#include "platform/ui/key_decoder.h"

#include <cctype>

namespace platform::ui {
namespace {

// The final byte of "ESC [ x" or "ESC O x" sequences without parameters.
bool FinalKey(char final, KeyPress* press) {
  // 'Z' is the back-tab final, so it becomes Tab with shift set.
  switch (final) {
    case 'A': *press = {VK_UP, false}; return true;
    case 'B': *press = {VK_DOWN, false}; return true;
    case 'C': *press = {VK_RIGHT, false}; return true;
    case 'D': *press = {VK_LEFT, false}; return true;
    case 'Z': *press = {VK_TAB, true}; return true;
    case 'P': *press = {VK_F1, false}; return true;
    default: return false;
  }
}

}  // namespace

std::vector<KeyPress> DecodeKeys(std::string_view bytes) {
  std::vector<KeyPress> keys;
  size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c == '\x1b') {
      // A second ESC straight after means the first stands alone; the second is examined on the
      // next pass. For example, "\x1b\x1b[A" yields Escape, then Up.
      if (i + 1 >= bytes.size() || bytes[i + 1] == '\x1b') {
        keys.push_back({VK_ESCAPE, false});
        ++i;
        continue;
      }
      char kind = bytes[i + 1];
      // ESC followed by any other byte consumes both bytes and yields nothing.
      if (kind != '[' && kind != 'O') {  // Alt+key: ignored
        i += 2;
        continue;
      }
      // Parameters, then one final byte.
      size_t end = i + 2;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
      // A sequence still waiting for its final byte ends decoding; those bytes are dropped, not
      // kept for a later call.
      if (end >= bytes.size()) break;
      std::string_view parameters = bytes.substr(i + 2, end - (i + 2));
      KeyPress press;
      // Sequences with other parameters are skipped whole. For example, "\x1b[1;5A" has parameters
      // "1;5" and yields nothing.
      if (parameters.empty() && FinalKey(bytes[end], &press)) {
        keys.push_back(press);
      } else if (parameters == "11" && bytes[end] == '~') {
        keys.push_back({VK_F1, false});
      }
      i = end + 1;
      continue;
    }
    if (c == '\t') {
      keys.push_back({VK_TAB, false});
    } else if (c == '\r' || c == '\n') {
      keys.push_back({VK_RETURN, false});
    } else if (c == ' ') {
      keys.push_back({VK_SPACE, false});
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
      // For example, 'a' gives {'A', false}, 'Q' gives {'Q', true} and '7' gives {'7', false},
      // since digits are never upper case.
      keys.push_back({static_cast<WParam>(std::toupper(static_cast<unsigned char>(c))), upper});
    }
    ++i;
  }
  return keys;
}

}  // namespace platform::ui
