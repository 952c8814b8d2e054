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

#include <memory>
#include <string>
#include <vector>

namespace cvserver {

// After this many client messages the server closes its package whatever is
// left: the handheld sends at most 20 messages after its first.
inline constexpr int kLastPushMessage = 17;

// The answer to one client message, built while the message is parsed:
// Begin once its header is complete, Take for every element of its body as
// it ends, Finish when the whole message has arrived. Alerts are answered as
// they arrive; the records of a Sync are staged as they arrive (and
// consumed) and applied by Finish with the rest of the body, in one write
// transaction that Finish also commits: a message that breaks off changes
// nothing stored, and no lock is held while it is still arriving. Past
// the line that says it began, a message's log lines are written together
// when it is done.
class MessageAnswer {
 public:
  MessageAnswer(Session& session, const ServiceConfig& config, std::string baseUrl);
  ~MessageAnswer();
  void Begin(const Element& header);
  // open: the elements around `done` (open[1] is the root); true when
  // `done` was applied here and may be dropped from the tree.
  bool Take(const std::vector<Element*>& open, Element& done);
  Element Finish(const Element& message);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The answer to a first message whose credentials were refused: Status 401
// for the header, with a challenge for basic credentials, and Final.
Element RefuseCredentials(const Element& message);

}  // namespace cvserver
