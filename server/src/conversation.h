// One answer per client message: the header and its Status, Statuses for
// the client's commands, the sync-mode Alerts of the first reply, then the
// server's changes, spread over several messages when they do not fit in one.
// The server closes its package with Final only when nothing is left to
// send, so the handheld keeps asking (Alert 222) and answers every pushed
// command with its Status and Map before the conversation ends.
#pragma once

#include "service_config.h"
#include "session.h"
#include "xml_element.h"

#include <string>

namespace cvserver {

// After this many client messages the server closes its package whatever is
// left: the handheld sends at most 20 messages after its first.
inline constexpr int kLastPushMessage = 17;

Element AnswerMessage(Session& session, const Element& message, const ServiceConfig& config,
                      const std::string& baseUrl);

// The answer to a first message whose credentials were refused: Status 401
// for the header, with a challenge for basic credentials, and Final.
Element RefuseCredentials(const Element& message);

}  // namespace cvserver
