// The HotSync log: every line goes to the screen (unless quiet) and, with
// its date and time, to the user's HotSync.log in the Palm Desktop folder.
// Each line is written out as soon as it is complete, so a log that is piped
// or a HotSync that is killed loses nothing already said.
#pragma once
#include <ostream>
#include <streambuf>
#include <string>

namespace palm {

class HotSyncLog : private std::streambuf {
 public:
  // `screen` may be null (quiet). A file that cannot be opened leaves only
  // the screen; `error` then says why.
  HotSyncLog(std::ostream* screen, const std::string& filePath, std::string& error);
  ~HotSyncLog() override;
  HotSyncLog(const HotSyncLog&) = delete;
  HotSyncLog& operator=(const HotSyncLog&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  int overflow(int c) override;
  void WriteLine();

  std::ostream* screen_;
  int file_ = -1;
  std::string line_;
  std::ostream stream_;
};

}  // namespace palm
