#include "tests/e2e/service_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace e2e {

bool ServiceProcess::Start(const std::string& dataDir, const std::string& logFile,
                           const std::vector<std::string>& extra, std::string& error) {
  std::vector<std::string> args = {std::string(CORVANE_BIN) + "/corvane-server", "--listen", "127.0.0.1:0", "--data",
                                   dataDir, "--log", logFile};
  args.insert(args.end(), extra.begin(), extra.end());
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    error = "no pipe";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  output_ = pipeEnds[0];
  // The service prints "listening on 127.0.0.1:PORT" once it accepts.
  std::string line;
  char c = 0;
  while (read(output_, &c, 1) == 1 && c != '\n') line += c;
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    error = "corvane-server did not start: \"" + line + "\"";
    Stop();
    return false;
  }
  port_ = std::atoi(line.c_str() + prefix.size());
  return port_ > 0;
}

void ServiceProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (output_ >= 0) {
    close(output_);
    output_ = -1;
  }
}

}  // namespace e2e
