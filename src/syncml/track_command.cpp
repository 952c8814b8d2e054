// Status bookkeeping for every server command: the first Status of a message
// (the header's) stays in the reply tree, every later one is parked in the
// status-map file in the order the commands end.
#include "session/sync_session.h"
#include "store/local_files.h"
#include "syncml/command_handlers.h"
#include "syncml/compose_status.h"
#include "syncml/compose_util.h"
#include "syncml/dispatcher.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

constexpr const char* kCommandNames[] = {"Get", "Add", "Replace", "Delete", "SyncHdr", "Alert", "Copy", "Move"};

// Commands that act on the records their Items name: without an Item they
// have nothing to do, which is not success.
constexpr const char* kItemCommands[] = {"Get", "Replace", "Copy", "Move"};

template <size_t N>
bool NameIsOneOf(const ElementEvent& event, const char* const (&names)[N]) {
  for (const char* name : names)
    if (NameIs(event, name)) return true;
  return false;
}

bool IsCommand(const ElementEvent& event) { return NameIsOneOf(event, kCommandNames); }

void ReplaceText(char** field, char* value) {
  MemFree(*field);
  *field = value;
}

void EmitStatus(SyncSession* session) {
  XmlNode* status = ComposeStatus(session, session->itemSeen != 0);
  XmlAddNumber("Data", session->cmdStatus, nullptr, status);
  // A command outside any server header has no reply to answer in.
  if (session->statusList == nullptr || session->responseBody == nullptr) {
    XmlFreeTree(status);
  } else if (session->statusList->firstChild == nullptr) {
    XmlAppendChild(session->statusList, status);
    XmlSetContentFile(session->responseBody, kStatusMapFile);
  } else {
    LocalAppendTree(kStatusMapFile, status);
    XmlFreeTree(status);
  }
}

// The element that encloses the LocURI just closed: the parser's innermost
// open element.
const char* EnclosingName(const SyncSession* session) {
  const XmlOpenElement* top = session->reader.openElements;
  return top != nullptr ? top->name : nullptr;
}

void TrackElementEnd(const ElementEvent& event) {
  SyncSession* session = event.session;
  if (NameIs(event, "CmdID")) {
    session->commandRef = TextToInt(event.text);
  } else if (NameIs(event, "LocURI")) {
    const char* enclosing = EnclosingName(session);
    if (enclosing == nullptr) return;
    if (TextCompareNoCase(enclosing, "Target") == 0)
      ReplaceText(&session->targetUri, TextJoin(session->syncPrefix, event.text));
    else if (TextCompareNoCase(enclosing, "Source") == 0)
      ReplaceText(&session->sourceUriCmd, TextJoin(session->syncPrefix, event.text));
  } else if (NameIs(event, "Item")) {
    session->itemSeen = 1;
  }
}

}  // namespace

void TrackCommand(const ElementEvent& event) {
  SyncSession* session = event.session;
  if (!IsCommand(event)) {
    if (!event.start) TrackElementEnd(event);
    else if (NameIs(event, "Item")) BeginItemAnswer(session);
    return;
  }
  if (event.start) {
    ReplaceText(&session->statusCmd, TextDuplicate(event.name));
    BeginCommandAnswer(session);
    return;
  }
  if (session->itemSeen == 0 && NameIsOneOf(event, kItemCommands)) session->cmdStatus = kStatusBadItem;
  if (session->cmdStatus != 0) EmitStatus(session);
  session->itemSeen = 0;
  ReplaceText(&session->statusCmd, nullptr);
}
