// A readable log: one time-stamped line per event. Each line is appended
// with a single write, so several sessions may share one file.
#pragma once

#include <string>
#include <string_view>

namespace cvserver {

// The current UTC time in strftime's `format`.
std::string UtcNow(const char* format);

class SessionLog {
 public:
  SessionLog() = default;
  // prefix goes in front of every line (the session id when logs share a file).
  SessionLog(std::string path, std::string prefix)
      : path_(std::move(path)), prefix_(std::move(prefix)) {}
  void Write(std::string_view line) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string prefix_;
};

}  // namespace cvserver
