// A server program run by a test on loopback (corvane-server, or one of
// someone else's making: Node.js, Python, nginx), stopped when the object goes.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace e2e {

class PeerProcess {
 public:
  PeerProcess() = default;
  ~PeerProcess() { Stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Runs the command and waits for its "listening on 127.0.0.1:PORT" line.
  bool Start(const std::vector<std::string>& command, std::string& error);
  // Runs the command that listens on a port chosen beforehand and waits until
  // the port takes connections.
  bool StartOnPort(const std::vector<std::string>& command, int port, std::string& error);
  void Stop();
  int port() const { return port_; }

 private:
  bool Launch(const std::vector<std::string>& command, std::string& error);

  pid_t pid_ = -1;
  int output_ = -1;  // kept open so the program never writes into a closed pipe
  int port_ = 0;
};

// Where the peers' scripts and configurations are kept.
std::string PeerFile(const std::string& name);

// Runs nginx in folder from a configuration template of the peers: @DIR@ and
// @PORT@ (a free port) are filled in here, the other marks from fills.
bool StartNginx(PeerProcess& peer, const std::string& configTemplate, const std::string& folder,
                std::vector<std::pair<std::string, std::string>> fills, std::string& error);

}  // namespace e2e
