// The HTTP face of the service: SyncAgent messages by POST ("/" opens a
// conversation, the RespURI "/sync/<id>" continues it) and catalogue files by
// GET ("/files/<name>" as the catalogue says, "/chunked/<name>" always
// chunked). Each connection carries one exchange and is then closed, which
// is how the handheld's HTTP client knows a body has ended. Users are served
// side by side: only the messages of one user wait for each other.
#pragma once

#include "guarded_server.h"
#include "login_throttle.h"
#include "service_config.h"
#include "session_log.h"
#include "session_table.h"
#include "user_locks.h"
#include "xml_element.h"
#include "xml_stream.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace cvserver {

class SyncService {
 public:
  explicit SyncService(ServiceConfig config);
  ~SyncService();
  // Binds host:port (port 0 picks a free one); returns the port or -1 (also
  // when the TLS certificate or key cannot be used).
  int Bind(const std::string& host, int port);
  void Start();  // serves on a background thread until Stop
  void Stop();
  const std::string& baseUrl() const { return baseUrl_; }
  // False when TLS was asked for but its certificate or key cannot be used.
  bool usable() const { return http_.is_valid(); }
  size_t openSessions() { return sessions_.size(); }

 private:
  bool Secure() const { return !config_.tlsCert.empty() && !config_.tlsKey.empty(); }
  std::string Scheme() const { return Secure() ? "https" : "http"; }
  void Run();
  void Routes();
  void OpenConversation(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& body);
  void ContinueConversation(const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& body);
  // The login of a first message's header: a session, or null with the
  // refusal already logged (credentials true when they were the cause).
  std::shared_ptr<Session> Login(const Element& header, const std::string& address,
                                 bool& badCredentials, std::string& why);
  // Whether a later message may continue `session`: it must come from the
  // same device and client session, and credentials, if it has any, must be
  // the session's account.
  bool BelongsToSession(const Element& header, const Session& session, std::string& why);
  void ServeFile(const std::string& name, bool forceChunked, httplib::Response& res);
  void Send(httplib::Response& res, const Element& reply);
  std::string SessionLogPath(const std::string& user, const std::string& id) const;

  ServiceConfig config_;
  GuardedServer http_;
  std::string baseUrl_;
  SessionLog serviceLog_;
  SessionTable sessions_;
  UserLocks userLocks_;
  LoginThrottle accountThrottle_;  // failed logins per account name
  LoginThrottle addressThrottle_;  // failed logins per client address
  std::thread thread_;
  std::mutex stallMutex_;
  std::condition_variable stallWake_;  // releases stalled replies when stopping
  bool stopping_ = false;
  std::atomic<int> replies_ = 0;  // SyncAgent replies sent, for --cut-reply
};

}  // namespace cvserver
