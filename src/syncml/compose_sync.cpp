// The client's Sync: for each target whose mode asks for it, an Add or
// Replace carrying the database's records. Records are read, encoded and
// parked in a temporary item file one at a time, so a database of any size
// is sent without holding its records in memory.
#include <cstdio>

#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "plugin/sync_target.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "syncml/address.h"
#include "syncml/compose_data.h"
#include "text/text.h"
#include "xml/memory.h"

namespace {

// Numbers the temporary item files for the life of the loaded library.
int tempFileCounter = 0;
constexpr size_t kTempNameSize = 255;

// One record as an Item appended to the command's file; false when the host
// could not deliver it.
bool ParkRecord(HostServices* host, SyncTarget* target, int32_t index, ItemAddress* address,
                const char* fileName) {
  void* data = nullptr;
  int32_t length = 0;
  host->ReadItemAt(target->databaseName, index, &data, &length, address);
  if (data == nullptr || length < 0) return false;
  char* encoded = nullptr;
  int32_t encodedLength = 0;
  bool parked = false;
  if (Base64Encode(static_cast<const unsigned char*>(data), length, &encoded, &encodedLength) == 0) {
    const char* applicationId = target->applicationId;
    if (applicationId != nullptr) {
      std::snprintf(address->applicationId, sizeof address->applicationId, "%s", applicationId);
    }
    char* uri = FormatItemAddress(address);
    XmlNode* item = ComposeItem(uri, uri, encoded);
    parked = item != nullptr && uri != nullptr;
    if (parked) LocalAppendTree(fileName, item);
    XmlFreeTree(item);
    MemFree(uri);
    MemFree(encoded);
  }
  host->ReleaseBuffer(data);
  return parked;
}

}  // namespace

SendPlan PlanForSyncMode(uint8_t syncMode) {
  switch (syncMode) {
    case 200:
    case 202:
    case 206:
    case 207:
      return SendPlan::Changes;
    case 201:
    case 203:
    case 208:
      return SendPlan::Everything;
    default:
      return SendPlan::Nothing;
  }
}

const char* CommandForChanges(uint32_t created, uint32_t modified, uint32_t lastAnchor) {
  if (modified < lastAnchor) return nullptr;
  return created < lastAnchor ? "Replace" : "Add";
}

XmlNode* ComposeRecordsCommand(SyncSession* session, SyncTarget* target, const char* name) {
  HostServices* host = CurrentHost();
  const int tempNumber = ++tempFileCounter;
  if (host == nullptr) return nullptr;
  const int32_t count = host->CountItems(target->databaseName);
  if (count <= 0) return nullptr;
  XmlNode* command = ComposeCommand(session, name, "application/text", "b64");
  if (command == nullptr) return nullptr;
  ItemAddress address;
  ParseAddress(target->databaseName, &address);
  char fileName[kTempNameSize];
  std::snprintf(fileName, sizeof fileName, "TMP%d%s", tempNumber, address.databaseName);
  // A file of that name left by an earlier run must not join this message.
  LocalDelete(fileName);
  XmlSetContentFile(command, fileName);
  int32_t parked = 0;
  for (int32_t index = 0; index < count; ++index) {
    if (ParkRecord(host, target, index, &address, fileName)) ++parked;
  }
  if (parked < count) {
    // A record the host could not deliver is not lost: the target does not
    // complete, keeps its Last anchor and is sent again next time.
    target->completed = 0;
  }
  if (parked == 0) {
    LocalDelete(fileName);
    XmlFreeTree(command);
    return nullptr;
  }
  return command;
}

XmlNode* ComposeSync(SyncSession* session) {
  HostServices* host = CurrentHost();
  if (host == nullptr) return nullptr;
  XmlNode* sync = XmlNewElement("Sync", nullptr, nullptr);
  if (sync == nullptr) return nullptr;
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next) {
    const char* database = target->databaseName;
    if (database == nullptr || *database == '\0') continue;
    uint32_t created = 0;
    uint32_t modified = 0;
    if (host->GetDatabaseTimes(database, &created, &modified) != 0) continue;
    const char* command = nullptr;
    switch (PlanForSyncMode(target->syncMode)) {
      case SendPlan::Everything:
        command = "Add";
        break;
      case SendPlan::Changes:
        command = CommandForChanges(created, modified, static_cast<uint32_t>(target->lastAnchor));
        break;
      case SendPlan::Nothing:
        break;
    }
    if (command != nullptr) XmlAppendChild(sync, ComposeRecordsCommand(session, target, command));
  }
  if (sync->firstChild == nullptr) {
    XmlFreeTree(sync);
    return nullptr;
  }
  return sync;
}

void MarkTargetsAlerted(SyncSession* session) {
  for (SyncTarget* target = session->targets; target != nullptr; target = target->next) {
    const uint8_t mode = target->syncMode;
    if (mode >= 200 && mode <= 210) target->syncMode = static_cast<uint8_t>(mode - 100);
  }
}
