// The small elements of the client's data: commands, items, Maps, Results.
#include "session/sync_session.h"
#include "syncml/compose_data.h"
#include "syncml/compose_util.h"

// Returns null when the element cannot be created; otherwise the command takes the next CmdID.
XmlNode* ComposeCommand(SyncSession* session, const char* name, const char* type, const char* format) {
  XmlNode* command = XmlNewElement(name, nullptr, nullptr);
  if (command == nullptr) return nullptr;
  AddNextCmdId(session, command);
  // Meta is added only when a type or format is given; Type is in the MetInf namespace, Format is
  // not.
  if (type != nullptr || format != nullptr) {
    XmlNode* meta = XmlAddElement("Meta", nullptr, nullptr, command);
    if (type != nullptr) XmlAddElement("Type", type, kNamespaceMetInf, meta);
    if (format != nullptr) XmlAddElement("Format", format, nullptr, meta);
  }
  return command;
}

// An Item takes no CmdID; each of Target, Source and Data is added only when it is given, in that
// order.
XmlNode* ComposeItem(const char* target, const char* source, const char* data) {
  XmlNode* item = XmlNewElement("Item", nullptr, nullptr);
  if (target != nullptr) AddLocation("Target", target, item);
  if (source != nullptr) AddLocation("Source", source, item);
  if (data != nullptr) XmlAddElement("Data", data, nullptr, item);
  return item;
}

// Unlike an item, a Map takes its own CmdID, and either location may be left out.
XmlNode* ComposeMap(SyncSession* session, const char* target, const char* source) {
  XmlNode* map = XmlNewElement("Map", nullptr, nullptr);
  if (map == nullptr) return nullptr;
  AddNextCmdId(session, map);
  if (target != nullptr) AddLocation("Target", target, map);
  if (source != nullptr) AddLocation("Source", source, map);
  return map;
}

// Both record numbers are written as LocURI texts, target first; the MapItem takes no CmdID.
XmlNode* ComposeMapItem(int32_t target, int32_t source) {
  XmlNode* mapItem = XmlNewElement("MapItem", nullptr, nullptr);
  XmlNode* targetNode = XmlAddElement("Target", nullptr, nullptr, mapItem);
  XmlAddNumber("LocURI", target, nullptr, targetNode);
  XmlNode* sourceNode = XmlAddElement("Source", nullptr, nullptr, mapItem);
  XmlAddNumber("LocURI", source, nullptr, sourceNode);
  return mapItem;
}

XmlNode* ComposeResults(SyncSession* session) {
  XmlNode* results = XmlNewElement("Results", nullptr, nullptr);
  if (results == nullptr) return nullptr;
  AddNextCmdId(session, results);
  // MsgRef points back to the server message being answered, taken from serverMsgId.
  XmlAddNumber("MsgRef", session->serverMsgId, nullptr, results);
  return results;
}
