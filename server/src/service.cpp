/*
 * Serves SyncAgent conversations over HTTP. Each POST body is parsed as it streams in, under tight
 * limits, until its header has been checked. For an opening message the check is a login; for a
 * later message it is a match against the session. Only then is the user's lock taken and the
 * limits lifted, and each finished element is handed to a MessageAnswer. Send serializes the reply
 * and can cut or stall it for tests. GET routes serve catalogue files either whole or in pieces.
 * Start runs the accept loop on its own thread, and Stop releases stalled replies before shutting
 * down and joining it.
 */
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
#include <optional>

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

// Until the header has been read and its credentials checked, a message
// may hold only this much: the rest is not parsed for an unknown sender.
constexpr ParseLimits kBeforeLogin{16, 256, 64 * 1024};

// `open` holds the elements still open when `done` closed, and does not include `done`. With two
// open, `done` is a direct child of the element at open[1], which is the message root. A SyncHdr
// nested any deeper is not the header.
bool IsHeader(const std::vector<Element*>& open, const Element& done) {
  return open.size() == 2 && NameIs(done.name, "SyncHdr");
}

// This is true for anything inside a SyncBody at its usual depth. It is used to stop a message
// whose body arrives before its header.
bool InBody(const std::vector<Element*>& open) {
  return open.size() >= 3 && NameIs(open[2]->name, "SyncBody");
}

// A client message: a SyncAgent root with a header that has a MsgID.
bool SyncAgentHeader(const std::vector<Element*>& open, const Element& header) {
  return NameIs(open[1]->name, "SyncAgent") && header.Child("MsgID");
}

// Feeds a request body to the parser as it arrives. False with an HTTP
// status when the body was too large, cut short or malformed.
bool ReadBody(const httplib::ContentReader& body, httplib::Response& res, StreamParser& parser,
              int& status) {
  // Reading stops as soon as Feed refuses more data, for example after the parser was stopped on
  // purpose.
  bool read = body([&](const char* data, size_t size) { return parser.Feed({data, size}); });
  // A failed read with a parser that was not stopped means the transfer itself failed. A status of
  // 413 left on `res` by the library marks a body over the payload limit set in the constructor.
  if (!read && !parser.stopped()) {
    status = res.status == 413 ? 413 : 400;
    // Stopping the parser records a reason, so error() is not empty when the refusal is logged.
    if (status == 400) parser.Stop("message cut short");
    return false;
  }
  // From here on, any failure, including a stop made on purpose by the element callback, is
  // reported as 400.
  status = 400;
  return read && parser.Finish();
}

std::string TooLarge(const httplib::Request& req, size_t limit) {
  // The size quoted is the client's Content-Length header exactly as it was sent.
  return "body of " + req.get_header_value("Content-Length") + " bytes, more than the " +
         std::to_string(limit) + " of --max-body";
}

// The address the client reached this service at, for RespURI and download
// addresses; a service listening on every interface cannot name one itself.
std::string RequestBase(const httplib::Request& req, const std::string& fallback,
                        const std::string& scheme) {
  // These headers carry the local address and port the connection arrived on, as the HTTP library
  // records them.
  std::string host = req.get_header_value("LOCAL_ADDR");
  std::string port = req.get_header_value("LOCAL_PORT");
  if (host.empty() || port.empty()) return fallback;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return scheme + "://" + host + ":" + port;
}
}  // namespace

SyncService::SyncService(ServiceConfig config)
    : config_(std::move(config)),
      http_(config_.connections, [this](const std::string& line) { serviceLog_.Write(line); },
            config_.tlsCert, config_.tlsKey),
      sessions_(config_.sessionLimits),
      accountThrottle_(config_.accountThrottle),
      addressThrottle_(config_.addressThrottle) {
  // Passing an error_code means a directory that cannot be created does not throw here.
  std::error_code ec;
  std::filesystem::create_directories(config_.dataDir + "/log", ec);
  // The log is assigned only after its directory has been created.
  serviceLog_ = SessionLog(config_.logFile.empty() ? config_.dataDir + "/log/server.log"
                                                   : config_.logFile,
                           "[service] ");
  // Bodies longer than this are refused by the library, which ReadBody reports as 413.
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
  if (!http_.is_valid()) return -1;  // a certificate or key that cannot be used
  // Port 0 returns whichever port the system chose. Otherwise a failed bind gives -1.
  int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
  if (bound > 0) http_.WidenBacklog();
  // This address uses the host as it was given. It is logged by Run and used by RequestBase when
  // the request does not name its local address.
  if (bound > 0) baseUrl_ = Scheme() + "://" + host + ":" + std::to_string(bound);
  return bound;
}

void SyncService::Run() {
  serviceLog_.Write("serving " + config_.dataDir + " at " + baseUrl_);
  http_.listen_after_bind();
}

void SyncService::Start() {
  // Run blocks in the accept loop until Shutdown is called.
  thread_ = std::thread([this] { Run(); });
  // Stop() only reaches a server whose accept loop has begun.
  while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SyncService::Stop() {
  {
    // stopping_ is set under stallMutex_, so a stalled reply waiting on stallWake_ sees it when it
    // is woken.
    std::lock_guard lock(stallMutex_);
    stopping_ = true;
  }
  // Stalled replies are woken before shutdown, so their providers return and their connections
  // end.
  stallWake_.notify_all();
  http_.Shutdown();
  // Because of the joinable check, a second call, such as the one from the destructor, skips the
  // join.
  if (thread_.joinable()) thread_.join();
}

void SyncService::Routes() {
  std::string authority = kAuthority;
  // The kAuthority prefix lets every route also match an absolute request target.
  http_.Post(authority + "/", [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& body) {
    OpenConversation(req, res, body);
  });
  http_.Post(authority + "/sync/([0-9a-f]+)",
             [this](const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& body) { ContinueConversation(req, res, body); });
  // File names are limited to letters, digits, dot, underscore and hyphen. The match is passed to
  // ServeFile as matches[1].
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
  res.status = 200;  // a body read that was stopped on purpose has left 400 here
  std::string text = Serialize(reply);
  int number = ++replies_;
  // A reply is cut only when its number matches and the cut point falls inside the text. For
  // example, with number 3 and 100 bytes, a 2000-byte third reply sends 100 bytes and then breaks.
  bool cut = config_.cutReply.number == number && config_.cutReply.bytes < text.size();
  size_t stop = cut ? config_.cutReply.bytes : config_.stallAfterBytes;
  // A stop of 0, or one at or past the end, sends the whole reply the ordinary way.
  if (stop == 0 || stop >= text.size()) return res.set_content(std::move(text), kMessageType);
  serviceLog_.Write(std::string(cut ? "cutting reply " + std::to_string(number) : "stalling a reply") +
                    " after " + std::to_string(stop) + " of " + std::to_string(text.size()) + " bytes");
  // The text is shared with the provider so that it outlives this call.
  auto body = std::make_shared<std::string>(std::move(text));
  // The full size is announced as the Content-Length even though only `stop` bytes are ever
  // written.
  res.set_content_provider(
      body->size(), kMessageType,
      [this, body, stop, cut](size_t offset, size_t length, httplib::DataSink& sink) {
        // Writing is clipped at `stop`. With a stop of 100, a call at offset 0 asking for 4096
        // bytes writes 100, and the next call arrives at offset 100.
        if (offset < stop) return sink.write(body->data() + offset, std::min(length, stop - offset));
        if (cut) return false;  // the connection breaks here
        // Announced but never sent: hold the connection until the service
        // stops (or ten minutes pass), then drop it.
        std::unique_lock lock(stallMutex_);
        // The wait ends on Stop or after ten minutes, whichever comes first.
        stallWake_.wait_for(lock, std::chrono::minutes(10), [this] { return stopping_; });
        return false;
      });
}

std::string SyncService::SessionLogPath(const std::string& user, const std::string& id) const {
  // When a shared log file is set, every session writes to it. Otherwise each session gets its own
  // file, named by UTC time, sanitized user name and session id.
  if (!config_.logFile.empty()) return config_.logFile;
  return config_.dataDir + "/log/" + UtcNow("%Y%m%d-%H%M%S") + "-" + SafeFileName(user) + "-" + id + ".log";
}

std::shared_ptr<Session> SyncService::Login(const Element& header, const std::string& address,
                                            bool& badCredentials, std::string& why) {
  // Accounts are reloaded from disk on every login. A load error is logged, and the check still
  // goes ahead.
  Accounts accounts(config_.dataDir);
  std::string error;
  if (!accounts.Load(error)) serviceLog_.Write(error);
  CredentialCheck check = CheckCredentials(header, accounts);
  const std::string& name = check.claimed;
  // The longer of the two throttle waits is used. Either one being non-zero refuses the login
  // without checking the credentials.
  auto wait = std::max(accountThrottle_.Wait(name), addressThrottle_.Wait(address));
  // badCredentials stays true for both throttled and failed logins. It is cleared only once the
  // credentials have passed.
  badCredentials = true;
  if (wait.count() > 0) {
    serviceLog_.Write("login of \"" + name + "\" from " + address +
                      " refused unchecked: too many failed logins, " +
                      std::to_string(wait.count()) + " ms to wait");
    return nullptr;
  }
  if (!check.user) {
    wait = addressThrottle_.Failed(address);
    // Every failure counts against the address. It counts against the account only when a name was
    // claimed.
    if (!name.empty()) wait = std::max(wait, accountThrottle_.Failed(name));
    serviceLog_.Write("not authenticated: user \"" + name + "\" from " + address + ": " +
                      check.reason +
                      (wait.count() > 0 ? ", further logins wait " + std::to_string(wait.count()) + " ms"
                                        : std::string()));
    return nullptr;
  }
  badCredentials = false;
  accountThrottle_.Succeeded(name);
  addressThrottle_.Succeeded(address);
  // If the session table refuses, this returns null with badCredentials false and `why` set, which
  // OpenConversation answers with 503.
  auto session = sessions_.Open(*check.user, address, why);
  if (!session) {
    serviceLog_.Write("session for " + *check.user + " refused: " + why);
    return nullptr;
  }
  // The device and client session id are recorded so that BelongsToSession can match later
  // messages against them.
  session->device = header.Text("Source/LocURI");
  session->clientSessionId = header.Text("SessionID");
  session->log = SessionLog(SessionLogPath(session->user, session->id),
                            config_.logFile.empty() ? "" : "[" + session->id + "] ", true);
  serviceLog_.Write("session " + session->id + " for " + session->user + " from " + address +
                    ", log " + session->log.path());
  session->log.Write("session " + session->id + ": user " + session->user + " authenticated");
  return session;
}

void SyncService::OpenConversation(const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& body) {
  std::shared_ptr<Session> session;
  std::shared_ptr<std::mutex> userMutex;
  std::unique_lock<std::mutex> userLock;
  std::optional<MessageAnswer> answer;
  bool badCredentials = false;
  std::string refusal;
  // The callback runs each time an element closes, and the kBeforeLogin limits apply until the
  // header has been accepted.
  StreamParser parser(kBeforeLogin, [&](StreamParser& p, const auto& open, Element& done) {
    if (IsHeader(open, done)) {
      if (!SyncAgentHeader(open, done)) return p.Stop("not a SyncAgent message"), false;
      session = Login(done, req.remote_addr, badCredentials, refusal);
      if (!session) return p.Stop("login refused"), false;
      // The user's lock is taken only after login and is held until this function returns, through
      // Finish and Send. Messages of the same user are therefore handled one at a time.
      userMutex = userLocks_.For(session->user);
      userLock = std::unique_lock(*userMutex);
      // Empty limits lift the pre-login caps for the rest of the body.
      p.SetLimits({});
      answer.emplace(*session, config_, RequestBase(req, baseUrl_, Scheme()));
      answer->Begin(done);
      return false;
    }
    // Body content that arrives before an accepted header stops the parse.
    if (!answer && InBody(open)) p.Stop("the header must come first");
    return answer && answer->Take(open, done);
  });
  int status = 400;
  bool read = ReadBody(body, res, parser, status);
  // Bad credentials get a SyncAgent reply built from whatever was parsed, not an HTTP error.
  if (!session && badCredentials) return Send(res, RefuseCredentials(*parser.root()));
  if (!session && !refusal.empty()) return Refuse(res, 503, refusal);
  if (!read || !answer) {
    std::string error =
        status == 413 ? TooLarge(req, config_.maxBodyBytes)
                      : "malformed message: " +
                            (parser.error().empty() ? "not a SyncAgent message" : parser.error());
    // A session opened for a message that then failed is closed again.
    if (session) sessions_.Close(session->id);
    serviceLog_.Write("message from " + req.remote_addr + " refused: " + error);
    return Refuse(res, status, error);
  }
  Send(res, answer->Finish(*parser.root()));
}

bool SyncService::BelongsToSession(const Element& header, const Session& session,
                                   std::string& why) {
  // `why` is expected to be empty on entry, and it ends up non-empty exactly when the message is
  // refused.
  if (header.Text("Source/LocURI") != session.device) why = "another device";
  else if (header.Text("SessionID") != session.clientSessionId) why = "another client session";
  const Element* source = header.Child("Source");
  // Credentials are checked only when the header or its Source carries them. When they are
  // present, they must authenticate as the session's own user.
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

void SyncService::ContinueConversation(const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& body) {
  std::string id = req.matches[1];
  // This id is the hexadecimal capture from the "/sync/" route.
  auto session = sessions_.Find(id);
  if (!session) {
    serviceLog_.Write("message for unknown session " + id + " from " + req.remote_addr);
    return Refuse(res, 404, "unknown session");
  }
  auto userMutex = userLocks_.For(session->user);
  std::unique_lock<std::mutex> userLock;
  // The answer is built before parsing, but it only receives elements once `begun` is set.
  MessageAnswer answer(*session, config_, RequestBase(req, baseUrl_, Scheme()));
  bool begun = false;
  std::string stranger;
  StreamParser parser(kBeforeLogin, [&](StreamParser& p, const auto& open, Element& done) {
    if (IsHeader(open, done)) {
      if (!SyncAgentHeader(open, done)) return p.Stop("not a SyncAgent message"), false;
      if (!BelongsToSession(done, *session, stranger)) return p.Stop("not of this session"), false;
      // The lock is taken only after the header has been matched to the session, so a stranger
      // never waits for the user's lock.
      userLock = std::unique_lock(*userMutex);
      p.SetLimits({});
      answer.Begin(done);
      begun = true;
      return false;
    }
    if (!begun && InBody(open)) p.Stop("the header must come first");
    return begun && answer.Take(open, done);
  });
  int status = 400;
  bool read = ReadBody(body, res, parser, status);
  if (!stranger.empty()) {
    serviceLog_.Write("message for session " + id + " from " + req.remote_addr + " refused: " + stranger);
    // A message that does not belong is answered the same way as an unknown session id.
    return Refuse(res, 404, "unknown session");
  }
  if (!read || !begun) {
    std::string error =
        status == 413 ? TooLarge(req, config_.maxBodyBytes)
                      : "malformed message: " +
                            (parser.error().empty() ? "not a SyncAgent message" : parser.error());
    session->log.Write("message refused: " + error);
    return Refuse(res, status, error);
  }
  Send(res, answer.Finish(*parser.root()));
  // The session is closed only after the final reply has been handed to the response.
  if (session->finished) {
    sessions_.Close(id);
    session->log.Write("session " + id + " closed");
  }
}

void SyncService::ServeFile(const std::string& name, bool forceChunked, httplib::Response& res) {
  // The catalogue is reloaded on every request. A load failure leaves `entry` empty, which ends in
  // a 404.
  Catalog catalog(config_.dataDir);
  std::string error;
  std::optional<CatalogEntry> entry;
  if (catalog.Load(error)) entry = catalog.Find(name);
  // Only files named in the catalogue are read.
  auto content = entry ? ReadWholeFile(catalog.FilePath(name)) : std::nullopt;
  if (!content) return Refuse(res, 404, "no such file");
  // The "/chunked/" route forces pieces even for files the catalogue would send with a
  // Content-Length.
  bool chunked = forceChunked || entry->chunked;
  serviceLog_.Write("serving " + name + " (" + std::to_string(content->size()) + " bytes, " +
                    (chunked ? "chunked" : "with Content-Length") + ")");
  if (!chunked) return res.set_content(std::move(*content), "application/octet-stream");
  auto data = std::make_shared<std::string>(std::move(*content));
  // Each call writes up to kFilePiece bytes from the offset sent so far. A 10000-byte file goes
  // out as 4096, 4096 and 1808 bytes, and the next call ends the stream.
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
