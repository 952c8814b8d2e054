// Server messages for the scripted peer, and readers of what the plug-in sent.
#pragma once
#include <string>
#include <vector>

// Wraps body in a fixed header with the given MsgID and a Status 212 answering the client's
// header. It appends <Final/> unless final is false, which makes the client answer and wait for
// more.
inline std::string ServerMessage(int msgId, const std::string& body, bool final = true) {
  return "<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>" +
         std::to_string(msgId) +
         "</MsgID><Target><LocURI>client</LocURI></Target><Source><LocURI>server</LocURI></Source></SyncHdr>"
         "<SyncBody><Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
         "<Data>212</Data></Status>" +
         body + (final ? "<Final/>" : "") + "</SyncBody></SyncAgent>";
}

// A server command with its CmdID and the given content.
inline std::string Command(const char* name, int cmdId, const std::string& content) {
  return std::string("<") + name + "><CmdID>" + std::to_string(cmdId) + "</CmdID>" + content + "</" + name + ">";
}

// An empty target or source leaves that element out entirely.
inline std::string Item(const std::string& target, const std::string& source, const std::string& data) {
  std::string item = "<Item>";
  if (!target.empty()) item += "<Target><LocURI>" + target + "</LocURI></Target>";
  if (!source.empty()) item += "<Source><LocURI>" + source + "</LocURI></Source>";
  return item + data + "</Item>";
}

// Returns the text between the first `open` at or after `from` and the next `close`, for example
// "x" from "<a>x</a>". Gives "" when either is missing, so an absent element and an empty one read
// the same.
inline std::string Between(const std::string& text, const std::string& open, const std::string& close,
                           size_t from = 0) {
  const size_t start = text.find(open, from);
  if (start == std::string::npos) return "";
  const size_t end = text.find(close, start + open.size());
  return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

// "Cmd Data" of every Status in a client message, in order.
inline std::vector<std::string> Statuses(const std::string& body) {
  std::vector<std::string> found;
  // Searching again from at + 1 steps past each "<Status>"; each entry reads like "SyncHdr 212",
  // with an empty side when a part is missing.
  for (size_t at = body.find("<Status>"); at != std::string::npos; at = body.find("<Status>", at + 1)) {
    const std::string status = Between(body, "<Status>", "</Status>", at);
    found.push_back(Between(status, "<Cmd>", "</Cmd>") + " " + Between(status, "<Data>", "</Data>"));
  }
  return found;
}
