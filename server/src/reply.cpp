/*
 * Builds message elements by appending a child to the given parent and returning a reference to
 * the new element, so callers can keep filling it. AddStatus and AddItem are built from AddCommand
 * and AddLocation, and every command starts with its CmdID child.
 */
#include "reply.h"

namespace cvserver {

Element& AddLocation(Element& parent, const std::string& name, const std::string& uri) {
  Element& e = parent.Add(name);
  e.Add("LocURI", uri);
  return e;
}

Element& AddStatus(Element& body, int cmdId, const std::string& msgRef, const std::string& cmdRef,
                   const std::string& cmd, int code) {
  Element& s = AddCommand(body, "Status", cmdId);
  s.Add("MsgRef", msgRef);
  s.Add("CmdRef", cmdRef);
  s.Add("Cmd", cmd);
  s.Add("Data", std::to_string(code));
  return s;
}

Element& AddItem(Element& command, const std::string& target, const std::string& source,
                 const std::string& type, const std::string& format, const std::string& data) {
  Element& item = command.Add("Item");
  AddLocation(item, "Target", target);
  // An empty source leaves the Source element out entirely. The Target element is always written.
  if (!source.empty()) AddLocation(item, "Source", source);
  Element& meta = item.Add("Meta");
  meta.Add("Type", type, kMetInf);
  if (!format.empty()) meta.Add("Format", format, kMetInf);
  item.Add("Data", data);
  return item;
}

Element& AddCommand(Element& parent, const std::string& name, int cmdId) {
  Element& c = parent.Add(name);
  // CmdID is added before anything else, so it is always the command's first child. Code that
  // reads a command's CmdID from its first child depends on this order.
  c.Add("CmdID", std::to_string(cmdId));
  return c;
}

}  // namespace cvserver
