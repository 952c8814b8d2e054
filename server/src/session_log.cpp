#include "session_log.h"

#include <fcntl.h>
#include <unistd.h>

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

namespace {
int OpenForAppending(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}
}  // namespace

SessionLog::OpenFile::~OpenFile() {
  if (fd >= 0) close(fd);
}

SessionLog::SessionLog(std::string path, std::string prefix, bool keepOpen)
    : path_(std::move(path)), prefix_(std::move(prefix)) {
  if (keepOpen && !path_.empty()) {
    file_ = std::make_shared<OpenFile>();
    file_->fd = OpenForAppending(path_);
  }
}

void SessionLog::Write(std::string_view line) const {
  if (path_.empty()) return;
  std::string text = UtcNow("%Y-%m-%d %H:%M:%S ") + prefix_;
  text.append(line);
  // Control bytes from the network must not forge log lines.
  for (size_t i = 20; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < ' ') text[i] = '?';
  text += '\n';
  bool kept = file_ && file_->fd >= 0;
  int fd = kept ? file_->fd : OpenForAppending(path_);
  if (fd < 0) return;
  // A log line that cannot be written is lost; the service goes on.
  [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
  if (!kept) close(fd);
}

}  // namespace cvserver
