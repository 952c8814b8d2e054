// Settings of a running service.
#pragma once

#include "account_limits.h"
#include "connection_limits.h"
#include "login_throttle.h"
#include "session_table.h"

#include <cstddef>
#include <string>

namespace cvserver {

struct ServiceConfig {
  std::string dataDir;
  std::string logFile;                       // one shared log; empty: DIR/log/
  size_t maxMessageBytes = 4 * 1024 * 1024;  // soft size limit of one server message
  // Larger requests are refused (413). Records are staged on disk as they
  // arrive, so a large first package costs no memory for its size.
  size_t maxBodyBytes = 256 * 1024 * 1024;
  SessionLimits sessionLimits;
  AccountLimits accountLimits;
  ConnectionLimits connections;
  // Failed logins: few per account; more per address, which many users may share.
  ThrottleLimits accountThrottle{3};
  ThrottleLimits addressThrottle{20};
  // For trying the handheld's idle limit: when set, every SyncAgent reply
  // stops after this many body bytes and the connection is held open.
  size_t stallAfterBytes = 0;
  // Both set: serve HTTPS with this certificate chain and key (PEM files).
  std::string tlsCert;
  std::string tlsKey;
  // For trying broken HotSyncs: the reply with this number (counted from 1
  // over the service's life) is cut after `bytes` body bytes and its
  // connection closed.
  struct {
    int number = 0;
    size_t bytes = 0;
  } cutReply;
};

}  // namespace cvserver
