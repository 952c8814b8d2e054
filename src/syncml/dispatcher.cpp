// Routing of element events with the element-context stack. A tracked
// element's own events and every event inside it go to its handler.
#include "syncml/dispatcher.h"

#include "session/sync_session.h"
#include "syncml/command_handlers.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

using ElementHandler = void (*)(const ElementEvent&);

// Exec events also close the server's package.
void HandleExecThenFinal(const ElementEvent& event) {
  HandleExec(event);
  HandleFinal(event);
}

struct TrackedElement {
  const char* name;
  int32_t code;
  ElementHandler handler;  // null: the element is tracked but handled by nobody
};

constexpr TrackedElement kTracked[] = {
    {"SyncHdr", 1, HandleHeader}, {"Status", 3, HandleStatus},   {"Alert", 4, HandleAlert},
    {"Sync", 7, HandleSync},      {"Add", 9, HandleAdd},         {"Delete", 10, HandleDelete},
    {"Replace", 11, HandleReplace}, {"Copy", 13, HandleCopy},    {"Exec", 14, HandleExecThenFinal},
    {"Get", 15, HandleGet},       {"SyncBody", 28, nullptr},     {"Move", 29, HandleMove},
    {"Final", 255, HandleFinal},
};

const TrackedElement* FindTracked(const char* name) {
  for (const TrackedElement& element : kTracked)
    if (((name[0] ^ element.name[0]) & ~0x20) == 0 && TextCompareNoCase(name, element.name) == 0) return &element;
  return nullptr;
}

const TrackedElement* FindByCode(int32_t code) {
  for (const TrackedElement& element : kTracked)
    if (element.code == code) return &element;
  return nullptr;
}

}  // namespace

void DispatchElementEvent(const char* name, const char* namespace_, const char* text, int32_t length,
                         SyncSession* session, bool start) {
  if (name == nullptr || session->replyRejected) return;
  const ElementEvent event{name, namespace_, text, length, session, start};
  if (NameIs(event, "SyncAgent")) {
    session->contextStack[0] = 0;
    session->contextDepth = 0;
    // A message cut short inside a Sync must not prefix the next one's addresses.
    MemFree(session->syncPrefix);
    session->syncPrefix = nullptr;
    return;
  }
  bool popDue = false;
  if (const TrackedElement* tracked = FindTracked(name)) {
    if (start) {
      // Slot 0 is the base: a twentieth open tracked element has no room.
      if (session->contextDepth >= kContextSlots - 1) {
        session->replyRejected = 1;
        return;
      }
      session->contextStack[++session->contextDepth] = tracked->code;
    } else {
      popDue = true;
    }
  }
  const TrackedElement* current = FindByCode(session->contextStack[session->contextDepth]);
  if (current != nullptr && current->handler != nullptr) current->handler(event);
  if (popDue && session->contextDepth > 0) --session->contextDepth;
}
