/*
 * MemoRecord joins the words, converts them to the code page and appends one NUL. MemoText strips
 * one trailing NUL, rejects control bytes and converts the rest back to UTF-8.
 */
#include "palm/hotsync/memo_text.h"

#include "platform/code_page.h"

namespace palm {

std::string MemoRecord(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  std::string record = platform::Utf8ToCodePage(text);
  record.push_back('\0');
  return record;
}

bool MemoText(const std::string& record, std::string& utf8) {
  std::string_view text(record);
  if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // An inner NUL, or a second trailing one, is below 0x20 and rejects the record. An empty
    // record passes with empty text.
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F) return false;
  }
  utf8 = platform::CodePageToUtf8(text);
  return true;
}

}  // namespace palm
