// A server program of someone else's making (Node.js, Python, nginx) run by a
// test on loopback, stopped when the object goes.
#pragma once
#include <sys/types.h>

#include <string>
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
  int output_ = -1;
  int port_ = 0;
};

// Where the peers' scripts and configurations are kept.
std::string PeerFile(const std::string& name);

}  // namespace e2e
