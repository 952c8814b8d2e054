// One HotSync per user at a time: an exclusive lock on USER/HotSync.lock,
// held for as long as the object lives. The file names the holder (process
// and start time) so that a second HotSync can say who it is waiting for.
// The system drops the lock when the holder ends, however it ends.
#pragma once
#include <string>

namespace palm {

class UserLock {
 public:
  UserLock() = default;
  ~UserLock();
  UserLock(const UserLock&) = delete;
  UserLock& operator=(const UserLock&) = delete;

  // False when another process holds the user (`busy` set, `error` names the
  // holder) or the lock file cannot be used (`error` says why).
  bool Acquire(const std::string& userFolder, bool& busy, std::string& error);

 private:
  int fd_ = -1;
};

}  // namespace palm
