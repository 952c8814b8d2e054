// Small helpers for the server's readable data files: whole-file reads,
// atomic rewrites, and space-free tokens for names that may hold blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvserver {

std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes to a temporary file beside the target and renames it into place, so
// a crash never leaves half a database behind.
bool WriteFileAtomic(const std::string& path, std::string_view content);
std::vector<std::string> SplitLines(std::string_view text);
std::vector<std::string> SplitWords(std::string_view line);

// Percent-encodes blanks, "%" and control bytes so a name is one word; "-"
// alone stands for an empty token.
std::string EncodeToken(std::string_view raw);
std::string DecodeToken(std::string_view token);

// A name that is safe as one file name component (letters, digits, "._-",
// not starting with "."); other bytes are percent-encoded.
std::string SafeFileName(std::string_view name);

std::string Lower(std::string_view text);

}  // namespace cvserver
