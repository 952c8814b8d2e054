// Routes the parser's element events of a server message to the handler of
// the innermost tracked element, and handles the header, Status and Final.
#pragma once
#include <cstdint>

#include "text/text.h"

struct SyncSession;

// One element start or end as the parser delivers it. On an end event text
// is the element's character data (null when it had none).
struct ElementEvent {
  const char* name;
  const char* namespace_;
  const char* text;
  int32_t length;
  SyncSession* session;
  bool start;
};

// The parser's receiver. A message that nests more tracked elements than the
// context stack holds sets session->replyRejected; the rest of it is ignored.
void DispatchElementEvent(const char* name, const char* namespace_, const char* text, int32_t length,
                         SyncSession* session, bool start);

// The Status bookkeeping that every command handler does first.
void TrackCommand(const ElementEvent& event);
void HandleHeader(const ElementEvent& event);
void HandleStatus(const ElementEvent& event);
void HandleFinal(const ElementEvent& event);

// Case-insensitive comparison of an event's element name. Handlers test each
// event against many names, and most differ in the first letter: that test
// is made here, without a call (bit 0x20 folds ASCII case; where it joins
// two other characters, the full comparison tells them apart).
inline bool NameIs(const ElementEvent& event, const char* name) {
  return event.name != nullptr && ((event.name[0] ^ name[0]) & ~0x20) == 0 && TextCompareNoCase(event.name, name) == 0;
}
