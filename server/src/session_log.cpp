#include "session_log.h"

#include <cstdio>
#include <ctime>

namespace cvserver {

std::string UtcNow(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, format, &utc);
  return stamp;
}

void SessionLog::Write(std::string_view line) const {
  if (path_.empty()) return;
  std::string text = UtcNow("%Y-%m-%d %H:%M:%S ") + prefix_;
  text.append(line);
  // Control bytes from the network must not forge log lines.
  for (size_t i = 20; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < ' ') text[i] = '?';
  text += '\n';
  if (std::FILE* f = std::fopen(path_.c_str(), "a")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace cvserver
