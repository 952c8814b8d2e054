// Maps of records the handheld added for the server and has not yet seen
// answered. Each one is kept in a journal in the work folder from the moment
// the record is added until a reply to the message that carried it arrives,
// so a HotSync that breaks in between sends it again, renumbered, in the next
// session's first package and the server pairs the record instead of sending
// it a second time.
#pragma once
#include <cstdint>

#include "xml/xml_tree.h"

struct SyncSession;

constexpr const char* kPendingMapsFile = "MSyncPendMaps";

// Records one Map (the server's target and source addresses, its record
// number and the handheld's). A journal that cannot be written fails the
// session: the Map could be lost with it.
void NotePendingMap(SyncSession* session, const char* targetUri, const char* sourceUri, int32_t serverNumber,
                    int32_t handheldNumber);
// Appends a Map, with fresh command numbers, for every journal entry.
void AppendPendingMaps(SyncSession* session, XmlNode* body);
// Called as a message is composed: every journal entry so far travels in it.
void NoteMapsInFlight(SyncSession* session);
// Called once the server answered that message: its entries are delivered.
void ForgetDeliveredMaps(SyncSession* session);
