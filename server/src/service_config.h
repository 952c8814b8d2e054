// Settings of a running service.
#pragma once

#include <cstddef>
#include <string>

namespace cvserver {

struct ServiceConfig {
  std::string dataDir;
  std::string logFile;                       // one shared log; empty: DIR/log/
  size_t maxMessageBytes = 64 * 1024;        // soft size limit of one server message
  size_t maxBodyBytes = 16 * 1024 * 1024;    // larger requests are refused (413)
  size_t maxSessions = 64;                   // conversations held at once
  int sessionIdleSeconds = 900;              // a conversation idle this long is forgotten
  // For trying the handheld's idle limit: when set, every SyncAgent reply
  // stops after this many body bytes and the connection is held open.
  size_t stallAfterBytes = 0;
  // Both set: serve HTTPS with this certificate chain and key (PEM files).
  std::string tlsCert;
  std::string tlsKey;
};

}  // namespace cvserver
