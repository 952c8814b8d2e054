// Loads one conduit library and calls its OpenConduit.
#pragma once
#include <ostream>
#include <string>

#include "palm/desktop/conduit_registry.h"

namespace palm {

// Runs the conduit for the user; the conduit's own folder is created when
// missing. False (with the reason) when the conduit could not be run or
// reported a failure.
bool RunConduit(const std::string& desktop, const std::string& user, const ConduitEntry& conduit,
                std::ostream& log, std::string& error);

}  // namespace palm
