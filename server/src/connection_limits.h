// How long and how many: what a connection may cost the service before it
// is dropped or refused.
#pragma once

#include <cstddef>

namespace cvserver {

struct ConnectionLimits {
  // A connection may stay silent this long before its request begins: the
  // handheld's client gives up after 120 s, so it is never cut off first.
  int idleSeconds = 130;
  // Once a request has begun, its header must be complete within this...
  int headerSeconds = 10;
  // ...and its body must keep up this average rate (slow-sending attackers
  // otherwise hold a connection for ever).
  size_t minBytesPerSecond = 1024;
  int writeSeconds = 120;  // a reply may wait this long for the client to read
  size_t perAddress = 64;  // connections held at once by one address
  size_t total = 512;      // connections held at once; each has its own thread
};

}  // namespace cvserver
