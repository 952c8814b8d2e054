// The HTTP server with the service's own connection handling: a thread per
// connection (so slow clients never starve a fixed pool), a cap on the
// connections of one address and of all, deadlines on every read and
// write, a listening socket without SO_REUSEPORT (the port is this
// service's alone), a wake-up that ends every wait when it stops, and TLS
// (HTTPS) when given a certificate and key.
#pragma once

#include "connection_limits.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace cvserver {

class GuardedServer : public httplib::Server {
 public:
  using LogFn = std::function<void(const std::string&)>;
  // With tlsCert and tlsKey (PEM files) it serves HTTPS.
  GuardedServer(ConnectionLimits limits, LogFn log, const std::string& tlsCert = {},
                const std::string& tlsKey = {});
  ~GuardedServer() override;
  // False when TLS was asked for but the certificate or key cannot be used.
  bool is_valid() const override;
  // After binding: a backlog as deep as the connections it may hold (the
  // library's own is 5, which drops connections when many users sync at once).
  void WidenBacklog();
  // Ends every connection's wait, then stops accepting.
  void Shutdown();

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool Admit(const std::string& address, std::string& why);
  void Release(const std::string& address);

  ConnectionLimits limits_;
  LogFn log_;
  int wakeFd_ = -1;
  bool wantsTls_ = false;
  SSL_CTX* tls_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, size_t> perAddress_;
  size_t total_ = 0;
};

}  // namespace cvserver
