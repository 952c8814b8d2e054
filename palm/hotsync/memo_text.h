// Memo-style records: text in the handheld's code page ending in a NUL, as
// the Memo Pad application and the service's memos store it.
#pragma once
#include <string>
#include <vector>

namespace palm {

// The record for a text typed on the command line (UTF-8): the words joined
// by blanks, in the handheld's code page, with the closing NUL.
std::string MemoRecord(const std::vector<std::string>& words);
// The record's text in UTF-8 when the record reads as a memo: printable
// characters, tabs and line breaks, at most one NUL and that at the end.
bool MemoText(const std::string& record, std::string& utf8);

}  // namespace palm
