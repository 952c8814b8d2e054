// The session engine's internal operations, shared by its files.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

struct SyncSession;

// Returns the state (0 configured, 5 cancelled, 7 no connection).
uint8_t StartSession(SyncSession* session);
void FinishSession(SyncSession* session);
void CloseStatusWindow(SyncSession* session);
// Clears the reply workspace between packages.
void ResetReplyState(SyncSession* session);
void PruneTargets(SyncSession* session);
// Releases everything a previous session may still hold, before zeroing.
void ReleaseSessionLeftovers(SyncSession* session);

// Deletes the status-map file and temporary item files left in the work
// folder by an earlier session.
void RemoveLeftoverFiles();
// Frees a message with the content files it still refers to (those not
// sent: a sent content file is deleted as it goes out).
void DiscardMessage(XmlNode** message);

int RunExchange(SyncSession* session);
XmlNode* ReceiveReply(SyncSession* session);
// 5 when the user cancelled, else 0.
int SendTree(XmlNode* node, SyncSession* session);
int32_t SendFileContent(const char* contentFile, SyncSession* session);

// Shows the session's progress; 5 when the user has cancelled (the session
// state is then 5 as well), else 0.
int UpdateStatus(SyncSession* session);
// The Cancel button's flag, cleared when a session starts.
void ClearCancelFlag();
