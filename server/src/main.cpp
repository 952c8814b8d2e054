// corvane-server: the reference Corvane content service and its admin verbs.
#include "admin.h"
#include "service.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage:\n"
    "  corvane-server --listen HOST:PORT --data DIR [--log FILE]\n"
    "                 [--max-message BYTES] [--max-body BYTES] [--stall-after BYTES]\n"
    "                 [--tls-cert FILE --tls-key FILE]\n"
    "      serve the SyncAgent dialect over HTTP on HOST:PORT (PORT 0 picks a\n"
    "      free port); prints \"listening on HOST:PORT\" once ready. Logs go to\n"
    "      DIR/log/ (one file per session, server.log for the rest) or all to\n"
    "      FILE. --max-message is the size one server message aims to stay\n"
    "      under (default 65536), --max-body the largest request accepted\n"
    "      (default 16777216). --stall-after makes every SyncAgent reply stop\n"
    "      after BYTES body bytes with the connection held open (for trying a\n"
    "      client's idle limit). --tls-cert and --tls-key (PEM files) make it\n"
    "      serve HTTPS instead, with download addresses in https: form.\n";

bool ParseSize(const std::string& text, size_t& out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end || v == 0 || v > (1ull << 30)) return false;
  out = static_cast<size_t>(v);
  return true;
}

int Serve(const std::vector<std::string>& args) {
  cvserver::ServiceConfig config;
  std::string listen;
  for (size_t i = 0; i < args.size(); ++i) {
    bool hasValue = i + 1 < args.size();
    const std::string& opt = args[i];
    if (opt == "--listen" && hasValue) listen = args[++i];
    else if (opt == "--data" && hasValue) config.dataDir = args[++i];
    else if (opt == "--log" && hasValue) config.logFile = args[++i];
    else if (opt == "--max-message" && hasValue && ParseSize(args[i + 1], config.maxMessageBytes)) ++i;
    else if (opt == "--max-body" && hasValue && ParseSize(args[i + 1], config.maxBodyBytes)) ++i;
    else if (opt == "--stall-after" && hasValue && ParseSize(args[i + 1], config.stallAfterBytes)) ++i;
    else if (opt == "--tls-cert" && hasValue) config.tlsCert = args[++i];
    else if (opt == "--tls-key" && hasValue) config.tlsKey = args[++i];
    else {
      std::cerr << "corvane-server: bad argument \"" << opt << "\"\n" << kUsage;
      return 2;
    }
  }
  size_t colon = listen.rfind(':');
  if (config.dataDir.empty() || colon == std::string::npos || config.tlsCert.empty() != config.tlsKey.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // SIGINT and SIGTERM are taken by this thread alone (sigwait below), so no
  // handler ever runs inside the service's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  cvserver::SyncService service(config);
  int port = service.Bind(listen.substr(0, colon), std::atoi(listen.c_str() + colon + 1));
  if (port <= 0) {
    std::cerr << "corvane-server: cannot listen on " << listen
              << (config.tlsCert.empty() ? "" : " with that TLS certificate and key") << "\n";
    return 1;
  }
  service.Start();
  std::cout << "listening on " << listen.substr(0, colon) << ":" << port << std::endl;
  int signal = 0;
  sigwait(&stopSignals, &signal);
  service.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::cout << kUsage << cvserver::AdminUsage();
    return args.empty() ? 2 : 0;
  }
  if (args[0].rfind("--", 0) == 0) return Serve(args);
  return cvserver::RunAdminVerb(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
}
