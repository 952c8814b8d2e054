// The client's Status for a server command (its Data is added by the caller).
#pragma once
#include "xml/xml_tree.h"

struct SyncSession;

// TargetRef and SourceRef are given only when the command carried no Item.
XmlNode* ComposeStatus(SyncSession* session, bool itemSeen);
