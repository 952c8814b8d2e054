/*
 * Helpers for plain-text data files: whole-file reads, replacement through a temporary file and
 * rename, line and word splitting, reversible percent-encoding of names into single words,
 * file-name escaping, and lower-casing.
 */
#include "text_files.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace cvserver {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool WriteFileAtomic(const std::string& path, std::string_view content) {
  std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // CRLF endings lose their carriage return. For "a\r\n\nb\n" the lines are "a", "" and "b": a
    // final newline adds no empty line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

namespace {
void AppendEscaped(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789ABCDEF";
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 15];
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}
}  // namespace

std::string EncodeToken(std::string_view raw) {
  if (raw.empty()) return "-";
  std::string out;
  for (unsigned char c : raw) {
    // A lone "-" becomes "%2D" so it is not read back as the empty token; "a b" becomes "a%20b".
    if (c <= ' ' || c == '%' || c == 0x7F || (c == '-' && raw.size() == 1)) AppendEscaped(out, c);
    else out += static_cast<char>(c);
  }
  return out;
}

std::string DecodeToken(std::string_view token) {
  if (token == "-") return {};
  std::string out;
  for (size_t i = 0; i < token.size(); ++i) {
    // A "%" not followed by two hex digits is kept as an ordinary character.
    if (token[i] == '%' && i + 2 < token.size() && HexDigit(token[i + 1]) >= 0 &&
        HexDigit(token[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(token[i + 1]) * 16 + HexDigit(token[i + 2]));
      i += 2;
    } else {
      out += token[i];
    }
  }
  return out;
}

std::string SafeFileName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    // A "." counts as plain only after the first byte, so ".." becomes "%2E." and cannot name a
    // parent folder; "/" becomes "%2F".
    bool plain = std::isalnum(c) || c == '_' || c == '-' || (c == '.' && i > 0);
    if (plain) out += static_cast<char>(c);
    else AppendEscaped(out, c);
  }
  return out.empty() ? "%00" : out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace cvserver
