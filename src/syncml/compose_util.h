// Small building blocks shared by the message composers.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

struct SyncSession;

constexpr const char* kNamespaceMetInf = "syncml:metinf";
constexpr const char* kNamespaceDevInf = "syncml:devinf";

// A child element whose value is the decimal text of value.
XmlNode* XmlAddNumber(const char* name, int64_t value, const char* namespace_, XmlNode* parent);
// The next command number of the session as a "CmdID" child of parent.
XmlNode* AddNextCmdId(SyncSession* session, XmlNode* parent);
// "<wrapper><LocURI>uri</LocURI></wrapper>" under parent.
XmlNode* AddLocation(const char* wrapper, const char* uri, XmlNode* parent);
// Moves the children of a holder node to the end of parent; the holder stays
// empty and is still the caller's.
void MoveChildren(XmlNode* holder, XmlNode* parent);
