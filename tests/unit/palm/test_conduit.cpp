// A conduit for the HotSync tests. Each OpenConduit call appends a line to
// calls.log in the user's folder (so the order of conduits shows), reports
// progress, adds a record to the database "TestConduitLog" through the Sync
// Manager, and returns the number found in the file "result" in its own
// folder (0 when there is none). While a file "hold" is in its folder it
// waits (up to a minute), after writing "holding", so that a test can look
// at a HotSync in progress.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "palm/hotsync/conduit_api.h"
#include "palm/syncmgr/syncmgr.h"

namespace {

std::string ReadText(const std::string& path) {
  std::string text;
  if (FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    std::fclose(in);
  }
  return text;
}

// Adds a record naming the conduit's folder; the database is made on first use.
int32_t RecordOnHandheld(const std::string& text) {
  SyncDbHandle handle = 0;
  int32_t result = SyncOpenDB("TestConduitLog", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE);
  if (result == SYNC_ERR_NOT_FOUND) {
    SyncCreateDbBlock create{};
    create.creator = 0x54657374;  // 'Test'
    create.type = 0x64617461;     // 'data'
    create.version = 1;
    std::strcpy(create.name, "TestConduitLog");
    result = SyncCreateDB(&create);
    handle = create.dbHandle;
  }
  if (result != SYNC_ERR_NONE) return result;
  SyncRecordInfo record{};
  record.dbHandle = handle;
  record.buffer = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
  record.bufferSize = static_cast<uint32_t>(text.size());
  result = SyncWriteRecord(&record);
  SyncCloseDB(handle);
  return result;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WhileHeld(const std::string& folder) {
  if (!Exists(folder + "hold")) return;
  if (FILE* marker = std::fopen((folder + "holding").c_str(), "wb")) std::fclose(marker);
  for (int i = 0; i < 6000 && Exists(folder + "hold"); ++i) usleep(10000);
}

}  // namespace

extern "C" int32_t OpenConduit(ConduitProgressCallback progress, ConduitSyncProperties* properties) {
  if (!progress || !properties) return -1;
  const std::string folder = properties->localPath;
  const std::string user = std::string(properties->handheldPath) + "../";
  char line[700];
  std::snprintf(line, sizeof line, "creator=%08x type=%d user=%s folder=%s file=%s\n",
                static_cast<unsigned>(properties->creator), static_cast<int>(properties->syncType),
                properties->userName, properties->localPath, properties->fileName);
  if (FILE* log = std::fopen((user + "calls.log").c_str(), "ab")) {
    std::fputs(line, log);
    std::fclose(log);
  }
  progress(("test conduit working in " + folder).c_str());
  WhileHeld(folder);
  if (RecordOnHandheld(folder) != SYNC_ERR_NONE) return 2;
  const std::string result = ReadText(folder + "result");
  return result.empty() ? 0 : std::atoi(result.c_str());
}
