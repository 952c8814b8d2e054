// Builders for the elements of the server's messages.
#pragma once

#include "xml_element.h"

#include <string>

namespace cvserver {

inline constexpr char kMetInf[] = "syncml:metinf";
inline constexpr char kRecordType[] = "application/text";
inline constexpr char kFileType[] = "application/vnd.omads-file";

// <name><LocURI>uri</LocURI></name>
Element& AddLocation(Element& parent, const std::string& name, const std::string& uri);

// Status answering command cmdRef (0 for the header) of client message msgRef.
Element& AddStatus(Element& body, int cmdId, const std::string& msgRef, const std::string& cmdRef,
                   const std::string& cmd, int code);

// Item with Target, optional Source, Meta (Type, optional Format) and Data.
Element& AddItem(Element& command, const std::string& target, const std::string& source,
                 const std::string& type, const std::string& format, const std::string& data);

// A command element with its CmdID.
Element& AddCommand(Element& parent, const std::string& name, int cmdId);

}  // namespace cvserver
