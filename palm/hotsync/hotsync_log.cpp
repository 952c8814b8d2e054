#include "palm/hotsync/hotsync_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "palm/desktop/local_time.h"

namespace palm {

HotSyncLog::HotSyncLog(std::ostream* screen, const std::string& filePath, std::string& error)
    : screen_(screen), stream_(this) {
  // O_APPEND: each line lands whole at the end, whoever else writes the file.
  file_ = open(filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (file_ == -1) error = "cannot write the HotSync log " + filePath + ": " + std::strerror(errno);
}

HotSyncLog::~HotSyncLog() {
  if (!line_.empty()) WriteLine();
  if (file_ != -1) close(file_);
}

int HotSyncLog::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  if (c == '\n') {
    WriteLine();
  } else {
    line_.push_back(static_cast<char>(c));
  }
  return c;
}

void HotSyncLog::WriteLine() {
  if (screen_ != nullptr) *screen_ << line_ << std::endl;
  if (file_ != -1) {
    const std::string stamped = LocalTimestamp() + "  " + line_ + "\n";
    // A log line that cannot be written must not stop the HotSync.
    [[maybe_unused]] const ssize_t written = write(file_, stamped.data(), stamped.size());
  }
  line_.clear();
}

}  // namespace palm
