/*
 * Appends time-stamped lines to a log file, one write per line, either reopening the file for each
 * line or sharing one descriptor, owned by an OpenFile, among all copies of a kept-open log.
 * Between Hold and its matching Release, a kept-open log gathers lines in the OpenFile under that
 * OpenFile's mutex and writes them together. When the last copy goes, the OpenFile writes what is
 * left and closes the file.
 */
#include "session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

namespace cvserver {

std::string UtcNow(const char* format) { return UtcAt(std::time(nullptr), format); }

// gmtime_r fills the caller's own tm, so threads share no state here. 32 bytes hold the 20-byte
// stamp that Write asks for.
std::string UtcAt(std::time_t now, const char* format) {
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

constexpr size_t kHeldBytes = 64 * 1024;

// A log line that cannot be written is lost; the service goes on.
void Append(int fd, const std::string& text) {
  [[maybe_unused]] ssize_t written = write(fd, text.data(), text.size());
}

}  // namespace

void SessionLog::OpenFile::WriteHeld() {
  if (!held.empty()) Append(fd, held);
  held.clear();
}

SessionLog::OpenFile::~OpenFile() {
  if (fd < 0) return;
  WriteHeld();
  close(fd);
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
  // A message writes many lines a second: the stamp is made once a second.
  thread_local std::time_t stampedAt = -1;
  thread_local std::string stamp;
  if (std::time_t now = std::time(nullptr); now != stampedAt) {
    stamp = UtcAt(now, "%Y-%m-%d %H:%M:%S ");
    stampedAt = now;
  }
  std::string text = stamp + prefix_;
  text.append(line);
  // Control bytes from the network must not forge log lines.
  for (size_t i = 20; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < ' ') text[i] = '?';
  text += '\n';
  if (file_) {
    // A kept-open log whose file failed to open drops every line; it does not fall back to opening
    // the file per line.
    if (file_->fd < 0) return;
    std::lock_guard lock(file_->mutex);
    if (file_->holds == 0) return Append(file_->fd, text);
    file_->held += text;
    if (file_->held.size() >= kHeldBytes) file_->WriteHeld();
    return;
  }
  int fd = OpenForAppending(path_);
  if (fd < 0) return;
  Append(fd, text);
  close(fd);
}

void SessionLog::Hold() const {
  if (!file_) return;
  std::lock_guard lock(file_->mutex);
  ++file_->holds;
}

void SessionLog::Release() const {
  if (!file_) return;
  std::lock_guard lock(file_->mutex);
  if (file_->holds > 0 && --file_->holds == 0) file_->WriteHeld();
}

}  // namespace cvserver
