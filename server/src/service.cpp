#include "service.h"

#include "accounts.h"
#include "authentication.h"
#include "catalog.h"
#include "conversation.h"
#include "text_files.h"
#include "xml_element.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace cvserver {

namespace {
constexpr char kMessageType[] = "application/vnd.syncml+xml";
constexpr size_t kFilePiece = 4096;  // chunk size of chunked downloads
// Request targets may be absolute ("http://host:port/sync/..."): the
// handheld sends the RespURI exactly as it was given.
constexpr char kAuthority[] = R"((?:https?://[^/]*)?)";

void Refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(why + "\n", "text/plain");
}

// A client message: a SyncAgent root with a header that has a MsgID.
bool ReadMessage(const httplib::Request& req, Element& message, std::string& error) {
  if (!ParseMessage(req.body, message, error)) return false;
  const Element* hdr = message.Child("SyncHdr");
  if (!NameIs(message.name, "SyncAgent") || !hdr || !hdr->Child("MsgID")) {
    error = "not a SyncAgent message";
    return false;
  }
  return true;
}
// The address the client reached this service at, for RespURI and download
// addresses; a service listening on every interface cannot name one itself.
std::string RequestBase(const httplib::Request& req, const std::string& fallback) {
  std::string host = req.get_header_value("LOCAL_ADDR");
  std::string port = req.get_header_value("LOCAL_PORT");
  if (host.empty() || port.empty()) return fallback;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + port;
}
}  // namespace

SyncService::SyncService(ServiceConfig config)
    : config_(std::move(config)),
      http_(config_.connections, [this](const std::string& line) { serviceLog_.Write(line); }),
      sessions_(config_.sessionLimits),
      accountThrottle_(config_.accountThrottle),
      addressThrottle_(config_.addressThrottle) {
  std::error_code ec;
  std::filesystem::create_directories(config_.dataDir + "/log", ec);
  serviceLog_ = SessionLog(config_.logFile.empty() ? config_.dataDir + "/log/server.log"
                                                   : config_.logFile,
                           "[service] ");
  http_.set_payload_max_length(config_.maxBodyBytes);
  http_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (res.status != 200)
      serviceLog_.Write(req.method + " " + req.path + " from " + req.remote_addr + ": " +
                        std::to_string(res.status));
  });
  Routes();
}

SyncService::~SyncService() { Stop(); }

int SyncService::Bind(const std::string& host, int port) {
  int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
  if (bound > 0) http_.WidenBacklog();
  if (bound > 0) baseUrl_ = "http://" + host + ":" + std::to_string(bound);
  return bound;
}

void SyncService::Run() {
  serviceLog_.Write("serving " + config_.dataDir + " at " + baseUrl_);
  http_.listen_after_bind();
}

void SyncService::Start() {
  thread_ = std::thread([this] { Run(); });
  // Stop() only reaches a server whose accept loop has begun.
  while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SyncService::Stop() {
  {
    std::lock_guard lock(stallMutex_);
    stopping_ = true;
  }
  stallWake_.notify_all();
  http_.Shutdown();
  if (thread_.joinable()) thread_.join();
}

void SyncService::Routes() {
  std::string authority = kAuthority;
  http_.Post(authority + "/", [this](const httplib::Request& req, httplib::Response& res) {
    OpenConversation(req, res);
  });
  http_.Post(authority + "/sync/([0-9a-f]+)",
             [this](const httplib::Request& req, httplib::Response& res) {
               ContinueConversation(req, res);
             });
  http_.Get(authority + "/files/([A-Za-z0-9._-]+)",
            [this](const httplib::Request& req, httplib::Response& res) {
              ServeFile(req.matches[1], false, res);
            });
  http_.Get(authority + "/chunked/([A-Za-z0-9._-]+)",
            [this](const httplib::Request& req, httplib::Response& res) {
              ServeFile(req.matches[1], true, res);
            });
}

void SyncService::Send(httplib::Response& res, const Element& reply) {
  std::string text = Serialize(reply);
  size_t stall = config_.stallAfterBytes;
  if (stall == 0 || stall >= text.size()) return res.set_content(std::move(text), kMessageType);
  serviceLog_.Write("stalling a reply after " + std::to_string(stall) + " of " +
                    std::to_string(text.size()) + " bytes");
  auto body = std::make_shared<std::string>(std::move(text));
  res.set_content_provider(
      body->size(), kMessageType,
      [this, body, stall](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset < stall) return sink.write(body->data() + offset, std::min(length, stall - offset));
        // Announced but never sent: hold the connection until the service
        // stops (or ten minutes pass), then drop it.
        std::unique_lock lock(stallMutex_);
        stallWake_.wait_for(lock, std::chrono::minutes(10), [this] { return stopping_; });
        return false;
      });
}

std::string SyncService::SessionLogPath(const std::string& user, const std::string& id) const {
  if (!config_.logFile.empty()) return config_.logFile;
  return config_.dataDir + "/log/" + UtcNow("%Y%m%d-%H%M%S") + "-" + SafeFileName(user) + "-" + id + ".log";
}

void SyncService::OpenConversation(const httplib::Request& req, httplib::Response& res) {
  Element message;
  std::string error;
  if (!ReadMessage(req, message, error)) {
    serviceLog_.Write("malformed message from " + req.remote_addr + ": " + error);
    return Refuse(res, 400, "malformed message: " + error);
  }
  const Element& header = *message.Child("SyncHdr");
  Accounts accounts(config_.dataDir);
  if (!accounts.Load(error)) serviceLog_.Write(error);
  CredentialCheck check = CheckCredentials(header, accounts);
  const std::string& name = check.claimed;
  const std::string& address = req.remote_addr;
  auto wait = std::max(accountThrottle_.Wait(name), addressThrottle_.Wait(address));
  if (wait.count() > 0) {
    serviceLog_.Write("login of \"" + check.claimed + "\" from " + req.remote_addr +
                      " refused unchecked: too many failed logins, " +
                      std::to_string(wait.count()) + " ms to wait");
    return Send(res, RefuseCredentials(message));
  }
  if (!check.user) {
    wait = addressThrottle_.Failed(address);
    if (!name.empty()) wait = std::max(wait, accountThrottle_.Failed(name));
    serviceLog_.Write("not authenticated: user \"" + check.claimed + "\" from " +
                      req.remote_addr + ": " + check.reason +
                      (wait.count() > 0 ? ", further logins wait " + std::to_string(wait.count()) + " ms"
                                        : std::string()));
    return Send(res, RefuseCredentials(message));
  }
  accountThrottle_.Succeeded(name);
  addressThrottle_.Succeeded(address);
  auto session = sessions_.Open(*check.user, req.remote_addr, error);
  if (!session) {
    serviceLog_.Write("session for " + *check.user + " refused: " + error);
    return Refuse(res, 503, error);
  }
  session->device = header.Text("Source/LocURI");
  session->clientSessionId = header.Text("SessionID");
  session->log = SessionLog(SessionLogPath(session->user, session->id),
                            config_.logFile.empty() ? "" : "[" + session->id + "] ");
  serviceLog_.Write("session " + session->id + " for " + session->user + " from " +
                    req.remote_addr + ", log " + session->log.path());
  session->log.Write("session " + session->id + ": user " + session->user + " authenticated");
  auto userLock = userLocks_.For(session->user);
  std::lock_guard lock(*userLock);
  Send(res, AnswerMessage(*session, message, config_, RequestBase(req, baseUrl_)));
}

bool SyncService::BelongsToSession(const Element& message, const Session& session,
                                   std::string& why) {
  const Element& header = *message.Child("SyncHdr");
  if (header.Text("Source/LocURI") != session.device) why = "another device";
  else if (header.Text("SessionID") != session.clientSessionId) why = "another client session";
  const Element* source = header.Child("Source");
  if (why.empty() && (header.Child("Cred") || (source && source->Child("Cred")))) {
    Accounts accounts(config_.dataDir);
    std::string error;
    if (!accounts.Load(error)) serviceLog_.Write(error);
    CredentialCheck check = CheckCredentials(header, accounts);
    if (!check.user || *check.user != session.user)
      why = "credentials of \"" + check.claimed + "\", not of its account";
  }
  return why.empty();
}

void SyncService::ContinueConversation(const httplib::Request& req, httplib::Response& res) {
  std::string id = req.matches[1];
  auto session = sessions_.Find(id);
  if (!session) {
    serviceLog_.Write("message for unknown session " + id + " from " + req.remote_addr);
    return Refuse(res, 404, "unknown session");
  }
  Element message;
  std::string error;
  if (!ReadMessage(req, message, error)) {
    session->log.Write("malformed message refused: " + error);
    return Refuse(res, 400, "malformed message: " + error);
  }
  if (!BelongsToSession(message, *session, error)) {
    serviceLog_.Write("message for session " + id + " from " + req.remote_addr +
                      " refused: " + error);
    return Refuse(res, 404, "unknown session");
  }
  auto userLock = userLocks_.For(session->user);
  std::lock_guard lock(*userLock);
  Send(res, AnswerMessage(*session, message, config_, RequestBase(req, baseUrl_)));
  if (session->finished) {
    sessions_.Close(id);
    session->log.Write("session " + id + " closed");
  }
}

void SyncService::ServeFile(const std::string& name, bool forceChunked, httplib::Response& res) {
  Catalog catalog(config_.dataDir);
  std::string error;
  std::optional<CatalogEntry> entry;
  if (catalog.Load(error)) entry = catalog.Find(name);
  auto content = entry ? ReadWholeFile(catalog.FilePath(name)) : std::nullopt;
  if (!content) return Refuse(res, 404, "no such file");
  bool chunked = forceChunked || entry->chunked;
  serviceLog_.Write("serving " + name + " (" + std::to_string(content->size()) + " bytes, " +
                    (chunked ? "chunked" : "with Content-Length") + ")");
  if (!chunked) return res.set_content(std::move(*content), "application/octet-stream");
  auto data = std::make_shared<std::string>(std::move(*content));
  res.set_chunked_content_provider(
      "application/octet-stream", [data](size_t offset, httplib::DataSink& sink) {
        if (offset < data->size())
          sink.write(data->data() + offset, std::min(kFilePiece, data->size() - offset));
        else
          sink.done();
        return true;
      });
}

}  // namespace cvserver
