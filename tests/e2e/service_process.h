// A corvane-server process on a free loopback port, stopped when the object
// goes.
#pragma once
#include <string>
#include <vector>

#include "loopback.h"
#include "tests/e2e/peer_process.h"

namespace e2e {

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess() { Stop(); }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Starts the service over dataDir with every log in logFile; extra options
  // follow (e.g. "--stall-after", "200"). False with the reason when it did
  // not come up.
  bool Start(const std::string& dataDir, const std::string& logFile, const std::vector<std::string>& extra,
             std::string& error);
  void Stop() { process_.Stop(); }
  int port() const { return process_.port(); }

 private:
  PeerProcess process_;
};

}  // namespace e2e
