// What one account may store on the service, so that one user cannot fill
// the disk or slow down everyone's logins; over a limit the handheld's
// commands are refused with 420 (storage full) and the log says so.
#pragma once

#include <cstddef>

namespace cvserver {

struct AccountLimits {
  size_t databases = 64;
  size_t recordsPerDatabase = 250000;   // a Palm database holds at most 65,535; room to spare
  size_t bytes = 512u * 1024 * 1024;    // record data of all databases together
};

}  // namespace cvserver
