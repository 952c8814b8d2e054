// A corvane-server process on a free loopback port, stopped when the object
// goes.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "loopback.h"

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
  void Stop();
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // kept open so the service never writes into a closed pipe
  int port_ = 0;
};

}  // namespace e2e
