// Builders for the client's own data and its answers to server commands:
// the Sync with one Add or Replace per changed database, the items that
// carry records, Map and MapItem for records the handheld numbered, Results
// for server reads. Every node returned belongs to the caller.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

struct SyncSession;
struct SyncTarget;

// What the client sends for a target in a given sync mode.
enum class SendPlan { Nothing, Changes, Everything };
SendPlan PlanForSyncMode(uint8_t syncMode);

// "Add", "Replace" or null (nothing to send) for a database of a two-way
// target, from its times and the target's Last anchor (unsigned compares; a
// time equal to the anchor counts as not earlier).
const char* CommandForChanges(uint32_t created, uint32_t modified, uint32_t lastAnchor);

// Null when no database is to be sent.
XmlNode* ComposeSync(SyncSession* session);
// The command with its records parked one by one in a temporary item file;
// null when the database has no record that could be read.
XmlNode* ComposeRecordsCommand(SyncSession* session, SyncTarget* target, const char* name);
XmlNode* ComposeCommand(SyncSession* session, const char* name, const char* type, const char* format);
XmlNode* ComposeItem(const char* target, const char* source, const char* data);
XmlNode* ComposeMap(SyncSession* session, const char* target, const char* source);
XmlNode* ComposeMapItem(int32_t target, int32_t source);
XmlNode* ComposeResults(SyncSession* session);

// Once a package has carried the targets' alerts, their modes move to the
// "alerted" range (100-110) until a server Alert sets them again.
void MarkTargetsAlerted(SyncSession* session);
