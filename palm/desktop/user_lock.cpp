#include "palm/desktop/user_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "palm/desktop/local_time.h"

namespace palm {
namespace {

constexpr size_t kMaxHolderText = 200;

std::string HolderText() { return "process " + std::to_string(getpid()) + ", started " + LocalTimestamp(); }

// What the holder wrote, bounded, on one line.
std::string ReadHolder(int fd) {
  char text[kMaxHolderText + 1];
  const ssize_t count = pread(fd, text, kMaxHolderText, 0);
  std::string holder(text, count > 0 ? static_cast<size_t>(count) : 0);
  holder = holder.substr(0, holder.find('\n'));
  return holder.empty() ? "another process" : holder;
}

}  // namespace

UserLock::~UserLock() {
  if (fd_ != -1) close(fd_);  // closing releases the lock
}

bool UserLock::Acquire(const std::string& userFolder, bool& busy, std::string& error) {
  busy = false;
  const std::string path = userFolder + "HotSync.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd == -1) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    busy = cause == EWOULDBLOCK;
    error = busy ? "a HotSync is already running for this user (" + ReadHolder(fd) + ")"
                 : "cannot lock " + path + ": " + std::strerror(cause);
    close(fd);
    return false;
  }
  // A holder that cannot be written down still holds the lock; a second
  // HotSync then names "another process".
  const std::string holder = HolderText() + "\n";
  [[maybe_unused]] const bool named =
      ftruncate(fd, 0) == 0 && pwrite(fd, holder.data(), holder.size(), 0) == static_cast<ssize_t>(holder.size());
  fd_ = fd;
  return true;
}

}  // namespace palm
