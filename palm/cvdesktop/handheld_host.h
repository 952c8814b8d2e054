// HostServices over the handheld through the Sync Manager: the preferences
// record, device information, free memory, database times, installs and
// the work folder. Record operations name databases and records by address
// texts; record numbers are the records' unique IDs.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "palm/syncmgr/syncmgr.h"
#include "src/plugin/host_services.h"

// What the host changed in one handheld database, for the HotSync log.
struct DatabaseChanges {
  int added = 0;
  int replaced = 0;
  int deleted = 0;
};

class HandheldHost : public HostServices {
 public:
  // Messages for the user go to `log` (the HotSync log) when given, else to stdout.
  using LogLine = int32_t (*)(const char* line);
  explicit HandheldHost(std::string workFolder, LogLine log = nullptr)
      : workFolder_(std::move(workFolder)), log_(log) {}

  int32_t ReadItem(const char* uri, void** data, int32_t* length) override;
  int32_t ReadItemAt(const char* databaseUri, int32_t index, void** data, int32_t* length,
                     ItemAddress* address) override;
  void ReleaseBuffer(void* buffer) override;
  int32_t CountItems(const char* databaseUri) override;
  int32_t AddItem(const char* uri, const void* data, int32_t length, int32_t* newRecordId) override;
  int32_t DeleteItem(const char* uri, int32_t reserved) override;
  int32_t ReplaceItem(const char* uri, const void* data, int32_t length) override;
  int32_t ShowMessage(const char* text) override;
  int16_t GetDatabaseTimes(const char* databaseName, uint32_t* created, uint32_t* modified) override;
  char* GetWorkFolder() override { return workFolder_.data(); }
  bool ReadPreferences(uint8_t* record) override;
  int32_t WritePreferences(const uint8_t* record) override;
  DeviceInfo* GetDeviceInfo() override;
  void ReleaseDeviceInfo(DeviceInfo* info) override;
  uint32_t GetFreeMemory() override;
  int32_t InstallFile(const char* fullPath) override;
  void SyncFinished() override { finished_ = true; }

  bool finished() const { return finished_; }
  const std::vector<std::string>& messages() const { return messages_; }
  // Records changed per database (by name) and the files installed, in order.
  const std::map<std::string, DatabaseChanges>& changes() const { return changes_; }
  const std::vector<std::string>& installed() const { return installed_; }

 private:
  std::string workFolder_;
  SyncDeviceInfo device_{};
  DeviceInfo deviceRecord_{};
  LogLine log_;
  std::vector<std::string> messages_;
  std::map<std::string, DatabaseChanges> changes_;
  std::vector<std::string> installed_;
  bool finished_ = false;
};
