// A readable log: one time-stamped line per event. Each line is appended
// with a single write to a file opened for appending, so several sessions
// may share one file.
#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace cvserver {

// The current UTC time in strftime's `format`.
std::string UtcNow(const char* format);
std::string UtcAt(std::time_t when, const char* format);

class SessionLog {
 public:
  SessionLog() = default;
  // prefix goes in front of every line (the session id when logs share a
  // file). keepOpen: the file is opened once and kept open by the log and
  // its copies (a session's log: many lines within minutes); otherwise it
  // is opened for each line, so a log moved away by rotation is followed.
  SessionLog(std::string path, std::string prefix, bool keepOpen = false);
  void Write(std::string_view line) const;
  // While held, the lines of a kept-open log are gathered and written
  // together when released (or when 64 KiB have gathered), whole lines per
  // write: a message that moves many records costs a few writes, not one
  // per line. Holds nest; a log opened per line is never held.
  void Hold() const;
  void Release() const;
  const std::string& path() const { return path_; }

 private:
  struct OpenFile {
    int fd = -1;
    std::mutex mutex;  // over what follows: copies of a log may write at once
    std::string held;
    int holds = 0;
    void WriteHeld();
    ~OpenFile();
  };
  std::string path_;
  std::string prefix_;
  std::shared_ptr<OpenFile> file_;  // when kept open
};

}  // namespace cvserver
