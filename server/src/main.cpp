// corvane-server: the reference Corvane content service and its admin verbs.
#include "admin.h"
#include "service.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <iostream>

#include <malloc.h>
#include <string>
#include <vector>

namespace {

// Printed after any bad argument and on help, with the admin usage appended there.
const char kUsage[] =
    "usage:\n"
    "  corvane-server --listen HOST:PORT --data DIR [--log FILE]\n"
    "                 [--max-message BYTES] [--max-body BYTES] [--stall-after BYTES]\n"
    "                 [--cut-reply N:BYTES] [--tls-cert FILE --tls-key FILE]\n"
    "      serve the SyncAgent dialect over HTTP on HOST:PORT (PORT 0 picks a\n"
    "      free port); prints \"listening on HOST:PORT\" once ready. Logs go to\n"
    "      DIR/log/ (one file per session, server.log for the rest) or all to\n"
    "      FILE. --max-message is the size one server message aims to stay\n"
    "      under (default 4194304), --max-body the largest request accepted\n"
    "      (default 268435456). --stall-after makes every SyncAgent reply stop\n"
    "      after BYTES body bytes with the connection held open (for trying a\n"
    "      client's idle limit). --cut-reply cuts the service's N-th SyncAgent\n"
    "      reply after BYTES body bytes and closes its connection (for trying\n"
    "      broken HotSyncs). --tls-cert and --tls-key (PEM files) make it\n"
    "      serve HTTPS instead, with download addresses in https: form.\n";

// Accepts a whole decimal string from 1 to 2^30 (1073741824). "4194304" passes, while "4M" fails
// at *end and "0" fails.
bool ParseSize(const std::string& text, size_t& out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end || v == 0 || v > (1ull << 30)) return false;
  out = static_cast<size_t>(v);
  return true;
}

// N:BYTES of --cut-reply.
bool ParseCut(const std::string& text, cvserver::ServiceConfig& config) {
  // Example: "3:1024" gives number 3 and bytes 1024. A missing colon, a zero on either side or a
  // number over 1000000 fails, so the cast to int cannot overflow.
  size_t colon = text.find(':'), number = 0;
  if (colon == std::string::npos || !ParseSize(text.substr(0, colon), number) || number > 1000000 ||
      !ParseSize(text.substr(colon + 1), config.cutReply.bytes))
    return false;
  config.cutReply.number = static_cast<int>(number);
  return true;
}

// HOST:PORT, the host possibly in brackets ("[::1]:8080"); the port must be
// a number the kernel can bind, not something atoi would bend into one.
bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  // The last colon is taken, so the colons of an IPv6 host stay in the host. "[::1]:8080" gives
  // host "::1" and port 8080.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  // Brackets are removed only when both are present.
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::string digits = text.substr(colon + 1);
  // At most five digits keeps stoi from overflowing; "99999" then fails the 65535 check.
  if (host.empty() || digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  return port <= 65535;
}

int Serve(const std::vector<std::string>& args) {
  // A message or reply of a few MiB is allocated and freed once: mapped
  // apart from the heap, its memory goes back to the system when freed
  // instead of staying in the heap of the thread that used it.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  cvserver::ServiceConfig config;
  std::string listen;
  // Options with a parsed value advance i only when the value parses. A bad value therefore falls
  // to the error branch, which names the option.
  for (size_t i = 0; i < args.size(); ++i) {
    // hasValue guarantees args[i + 1] exists before any branch reads it.
    bool hasValue = i + 1 < args.size();
    const std::string& opt = args[i];
    if (opt == "--listen" && hasValue) listen = args[++i];
    else if (opt == "--data" && hasValue) config.dataDir = args[++i];
    else if (opt == "--log" && hasValue) config.logFile = args[++i];
    else if (opt == "--max-message" && hasValue && ParseSize(args[i + 1], config.maxMessageBytes)) ++i;
    else if (opt == "--max-body" && hasValue && ParseSize(args[i + 1], config.maxBodyBytes)) ++i;
    else if (opt == "--stall-after" && hasValue && ParseSize(args[i + 1], config.stallAfterBytes)) ++i;
    else if (opt == "--cut-reply" && hasValue && ParseCut(args[i + 1], config)) ++i;
    else if (opt == "--tls-cert" && hasValue) config.tlsCert = args[++i];
    else if (opt == "--tls-key" && hasValue) config.tlsKey = args[++i];
    else {
      std::cerr << "corvane-server: bad argument \"" << opt << "\"\n" << kUsage;
      return 2;
    }
  }
  if (config.dataDir.empty() || listen.empty()) {
    std::cerr << "corvane-server: --listen HOST:PORT and --data DIR are needed\n" << kUsage;
    return 2;
  }
  // Either both TLS files are given or neither.
  if (config.tlsCert.empty() != config.tlsKey.empty()) {
    std::cerr << "corvane-server: --tls-cert and --tls-key go together\n";
    return 2;
  }
  std::string host;
  int requested = 0;
  if (!ParseListenAddress(listen, host, requested)) {
    std::cerr << "corvane-server: malformed --listen address \"" << listen
              << "\": HOST:PORT with PORT 0-65535\n";
    return 2;
  }
  if (!std::filesystem::is_directory(config.dataDir)) {
    std::cerr << "corvane-server: data folder " << config.dataDir << " does not exist\n";
    return 2;
  }
  // SIGINT and SIGTERM are taken by this thread alone (sigwait below), so no
  // handler ever runs inside the service's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The mask is set before the service is built, so every thread the service creates inherits it
  // and the signals reach only sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  cvserver::SyncService service(config);
  if (!service.usable()) {
    std::cerr << "corvane-server: cannot use the TLS certificate " << config.tlsCert << " and key "
              << config.tlsKey << "\n";
    return 1;
  }
  // errno is cleared so the message adds strerror only when Bind set it.
  errno = 0;
  // Bind returns the port actually bound, which differs from requested when 0 asks for a free
  // port, or a non-positive value on failure.
  int port = service.Bind(host, requested);
  if (port <= 0) {
    std::cerr << "corvane-server: cannot listen on " << listen
              << (errno ? ": " + std::string(std::strerror(errno)) : std::string())
              << "\n";
    return 1;
  }
  service.Start();
  // std::endl flushes, so a process watching the output sees the ready line at once.
  std::cout << "listening on " << host << ":" << port << std::endl;
  int signal = 0;
  // Blocks until SIGINT or SIGTERM arrives; the stop then runs on this thread.
  sigwait(&stopSignals, &signal);
  service.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The version is honoured only as the first argument.
  if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
    std::cout << "corvane-server " << CORVANE_SERVER_VERSION << "\n";
    return 0;
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kUsage << cvserver::AdminUsage();
    // With no arguments this is a usage error (exit 2), while an explicit help request exits 0.
    return args.empty() ? 2 : 0;
  }
  // Any first argument starting with "--" means serving. Anything else names an admin verb, which
  // gets the remaining arguments.
  if (args[0].rfind("--", 0) == 0) return Serve(args);
  return cvserver::RunAdminVerb(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
}
