// The sync-mode decision for each database the client alerts, and anchors.
#pragma once

#include "message_context.h"

#include <cstdint>
#include <string>

namespace cvserver {

// Answers a client Alert with a Status and, for sync alerts, adds the
// server's own Alert (two-way 200 when the client's Last anchor matches the
// one stored at the last complete sync, slow 201 otherwise) to alerts.
void AnswerClientAlert(MessageContext& ctx, const Element& alert, Element& alerts);

// Stores each client-alerted database's Next anchor once the session is complete.
void CommitAnchors(MessageContext& ctx);

// The client sends its stored anchors shifted by -2,082,844,800 seconds (0
// stays 0) and takes the anchors of the server's Alert as its own stored
// values. The server undoes the shift: it keeps, compares and gives back the
// handheld's own values, so they survive the round trip and read as dates.
uint32_t HandheldAnchor(const std::string& wireText);
std::string AnchorText(uint32_t anchor);

}  // namespace cvserver
