// The HTTP face of the service: SyncAgent messages by POST ("/" opens a
// conversation, the RespURI "/sync/<id>" continues it) and catalogue files by
// GET ("/files/<name>" as the catalogue says, "/chunked/<name>" always
// chunked). Each connection carries one exchange and is then closed, which
// is how the handheld's HTTP client knows a body has ended.
#pragma once

#include "service_config.h"
#include "session_log.h"
#include "session_table.h"
#include "xml_element.h"

#include <httplib.h>

#include <condition_variable>
#include <memory>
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

 private:
  bool Secure() const { return !config_.tlsCert.empty() && !config_.tlsKey.empty(); }
  std::string Scheme() const { return Secure() ? "https" : "http"; }
  void Run();
  void Routes();
  void OpenConversation(const httplib::Request& req, httplib::Response& res);
  void ContinueConversation(const httplib::Request& req, httplib::Response& res);
  void ServeFile(const std::string& name, bool forceChunked, httplib::Response& res);
  void Send(httplib::Response& res, const Element& reply);
  std::string SessionLogPath(const std::string& user, const std::string& id) const;

  ServiceConfig config_;
  std::unique_ptr<httplib::Server> http_;  // an SSLServer when TLS is configured
  std::string baseUrl_;
  SessionLog serviceLog_;
  std::mutex mutex_;  // one message at a time: conversations share the data folder
  SessionTable sessions_;
  std::thread thread_;
  std::mutex stallMutex_;
  std::condition_variable stallWake_;  // releases stalled replies when stopping
  bool stopping_ = false;
};

}  // namespace cvserver
