/*
 * Helpers that append number, CmdID and location elements to message trees, and that hand one
 * node's children over to another.
 */
#include "syncml/compose_util.h"

#include <charconv>

#include "session/sync_session.h"

XmlNode* XmlAddNumber(const char* name, int64_t value, const char* namespace_, XmlNode* parent) {
  char text[24];  // 20 digits and a sign at most
  *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
  return XmlAddElement(name, text, namespace_, parent);
}

XmlNode* AddNextCmdId(SyncSession* session, XmlNode* parent) {
  // Incremented before use, so the first command after cmdId is reset to 0 gets CmdID 1.
  ++session->cmdId;
  return XmlAddNumber("CmdID", session->cmdId, nullptr, parent);
}

XmlNode* AddLocation(const char* wrapper, const char* uri, XmlNode* parent) {
  XmlNode* node = XmlAddElement(wrapper, nullptr, nullptr, parent);
  XmlAddElement("LocURI", uri, nullptr, node);
  return node;
}

void MoveChildren(XmlNode* holder, XmlNode* parent) {
  if (holder == nullptr) return;
  XmlAppendList(parent, holder->firstChild);
  // Cleared so that the holder no longer lists the nodes that now hang under parent.
  holder->firstChild = nullptr;
}
