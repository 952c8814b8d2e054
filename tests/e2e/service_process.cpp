#include "tests/e2e/service_process.h"

namespace e2e {

bool ServiceProcess::Start(const std::string& dataDir, const std::string& logFile,
                           const std::vector<std::string>& extra, std::string& error) {
  std::vector<std::string> args = {std::string(CORVANE_BIN) + "/corvane-server", "--listen", "127.0.0.1:0", "--data",
                                   dataDir, "--log", logFile};
  args.insert(args.end(), extra.begin(), extra.end());
  // The service prints "listening on 127.0.0.1:PORT" once it accepts.
  return process_.Start(args, error);
}

}  // namespace e2e
