// A loopback HTTP proxy in front of corvane-server that breaks one exchange
// on purpose: it refuses, resets or closes the connection, answers with an
// error status, an HTML page, garbage or nothing, cuts the service's reply
// after a number of bytes, or rewrites it (no Final, nesting deeper than the
// client follows, anchors too wide for 32 bits, no anchors). Every other
// exchange passes through unchanged, so after Heal the same port serves
// healthy HotSyncs.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

enum class Fault {
  None,
  Refuse,       // the port stops listening before the exchange
  Reset,        // the request reaches the service; the reply is a TCP reset
  Close,        // the request reaches the service; the connection closes unanswered
  Status500,    // "500 Internal Server Error"
  Status503,    // "503 Service Unavailable"
  Html,         // a 200 with an HTML page
  Garbage,      // a 200 with binary bytes
  Empty,        // a 200 with an empty body
  CutAt,        // the service's reply, header included, cut after cutAt bytes
  OmitFinal,    // this and every later reply without Final
  DeepNesting,  // more nested commands than the client follows, before the rest
  WideAnchors,  // the service's anchors as milliseconds (beyond 32 bits)
  NoAnchors,    // the service's Alerts without Anchor
  Hold,         // the request reaches the service; the reply is held back until Heal
};

struct FaultPlan {
  Fault fault = Fault::None;
  int exchange = 1;  // which POST of the next HotSync (1 = the first package)
  size_t cutAt = 0;
  double cutFraction = 0;  // when cutAt is 0: the cut as a share of the reply's bytes
};

class FaultProxy {
 public:
  explicit FaultProxy(int upstreamPort);
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  int port() const { return port_; }
  // Exchanges are counted from here.
  void Arm(const FaultPlan& plan);
  // Everything passes through again, on the same port.
  void Heal();
  // The service moved to another port (it was restarted).
  void Retarget(int upstreamPort);
  // A reply is being held back (Fault::Hold).
  bool Holding();
  // Sizes of the replies to the POSTs since Arm, as the service sent them.
  std::vector<size_t> ReplySizes();

 private:
  void Start();
  void Stop();
  void Serve();
  void ServeOne(int client);
  bool Listen();

  int upstream_;
  int port_ = 0;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex lock_;
  FaultPlan plan_;
  int exchanges_ = 0;
  std::vector<size_t> replySizes_;
  bool holding_ = false;
};

}  // namespace e2e
