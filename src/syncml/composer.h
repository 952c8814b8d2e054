// Builds the client's SyncAgent messages as trees: the header, credentials,
// alerts and device information, the first package and every later one.
// Every node returned belongs to the caller.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

struct SyncSession;

XmlNode* ComposeHeader(SyncSession* session);
// Null when the session has no authentication type.
XmlNode* ComposeCredentials(SyncSession* session);
// Anchors are stored values; they are sent as seconds since 1970.
XmlNode* ComposeAlert(SyncSession* session, int16_t code, const char* source, const char* target,
                      int32_t lastAnchor, int32_t nextAnchor);
// A holder node with one Alert per target of the session.
XmlNode* ComposeTargetAlerts(SyncSession* session);
XmlNode* ComposeDeviceInfo();
XmlNode* ComposeExtension(const char* name, const char* value);
XmlNode* ComposeInitialPackage(SyncSession* session);
// Null when there is nothing to send.
XmlNode* ComposeReplyPackage(SyncSession* session);
