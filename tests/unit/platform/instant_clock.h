// Runs a test under the instant clock and puts the real clock back after it.
#pragma once
#include "platform/clock.h"

struct InstantClock {
  InstantClock() { platform::ClockSetMode(platform::ClockMode::Instant); }
  ~InstantClock() { platform::ClockSetMode(platform::ClockMode::Real); }
};
