// Handlers of the server's commands. Each receives the events of its command
// and of everything inside it (syncml/dispatcher.h), acts on the handheld
// through the host, sets the code its Status carries, and leaves behind what
// the client owes the server: Maps, Results, download Statuses, new sync
// modes and anchors.
#pragma once
#include <cstdint>

#include "syncml/dispatcher.h"

// Type, format and data of the item being read (Base64 decoded when the
// format says "b64"). itemData always has a zero byte after its length.
void ReadItemData(const ElementEvent& event);
void DiscardItemData(SyncSession* session);
// On the start of the command or of one of its items: the answer is 400
// until the item's Data has been carried out, so an item without Data is not
// reported as done. An item after one whose Status is withheld (0) keeps it so.
void StartItemAnswer(const ElementEvent& event, const char* command);

constexpr uint16_t kStatusOk = 200;
constexpr uint16_t kStatusBadItem = 400;

void HandleAlert(const ElementEvent& event);
void HandleSync(const ElementEvent& event);
void HandleAdd(const ElementEvent& event);
void HandleReplace(const ElementEvent& event);
void HandleDelete(const ElementEvent& event);
void HandleCopy(const ElementEvent& event);
void HandleMove(const ElementEvent& event);
void HandleGet(const ElementEvent& event);
void HandleExec(const ElementEvent& event);
