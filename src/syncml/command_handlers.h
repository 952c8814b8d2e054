// Handlers of the server's commands. Each receives the events of its command
// and of everything inside it (syncml/dispatcher.h), acts on the handheld
// through the host, sets the code its Status carries, and leaves behind what
// the client owes the server: Maps, Results, download Statuses, new sync
// modes and anchors.
#pragma once
#include <cstdint>

#include "syncml/dispatcher.h"

constexpr uint16_t kStatusOk = 200;
constexpr uint16_t kStatusBadItem = 400;

// Type, format and data of the item being read (Base64 decoded when the
// format says "b64"). itemData always has a zero byte after its length. Data
// that cannot be decoded fails the item (400) and leaves itemData empty.
void ReadItemData(const ElementEvent& event);
void DiscardItemData(SyncSession* session);
// The item's own Meta Type / Format, else the command's.
const char* ItemType(const SyncSession* session);
const char* ItemFormat(const SyncSession* session);

// Every command starts with code 200, no addresses, no Meta and no data; every
// Item starts with no addresses, no Meta of its own and no data. A command
// thus never acts on, or answers with, what an earlier one left behind.
void BeginCommandAnswer(SyncSession* session);
void BeginItemAnswer(SyncSession* session);
// One item's outcome: the command's Status carries the first code other than
// 200, or 200 when every item succeeded.
void RecordItemResult(SyncSession* session, uint16_t code);
// The code of a host read that delivered no data: the host's own, but never
// success.
uint16_t NothingReadCode(int32_t hostCode);

void HandleAlert(const ElementEvent& event);
void HandleSync(const ElementEvent& event);
void HandleAdd(const ElementEvent& event);
void HandleReplace(const ElementEvent& event);
void HandleDelete(const ElementEvent& event);
void HandleCopy(const ElementEvent& event);
void HandleMove(const ElementEvent& event);
void HandleGet(const ElementEvent& event);
void HandleExec(const ElementEvent& event);
