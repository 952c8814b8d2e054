// A HostServices for tests: preferences, device record and free memory set
// by the test, local files in a real temporary folder, and a record of what
// the plug-in asked of it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plugin/host_services.h"

class TestHost : public HostServices {
 public:
  TestHost() {
    char pattern[] = "/tmp/corvane-agent-XXXXXX";
    // The folder name is unique per host, and the trailing slash lets the plug-in append file
    // names.
    folder_ = std::string(mkdtemp(pattern)) + "/";
    device.freeMem = 123456;
    device.osName = "PalmOS";
    device.swVersion = "4.1";
    device.screenWidth = 160;
    device.screenHeight = 160;
    device.screenDepth = 8;
    device.devId = "DEV-1";
    // Four bytes copy "enu" with its terminator.
    std::memcpy(device.language, "enu", 4);
    device.charset = "ISO-8859-1";
    device.timeZone = "+0100";
    device.endianness = "big";
    device.syncChannel = "cradle";
  }
  // Deletes the work folder and everything the plug-in wrote there.
  ~TestHost() { std::filesystem::remove_all(folder_); }

  const std::string& folder() const { return folder_; }

  // What the test sets.
  uint32_t freeMemory = 1000000;
  DeviceInfo device{};
  // When false, ReadPreferences reports failure and leaves the caller's record untouched.
  bool preferencesReadable = true;
  uint8_t preferences[kPrefsRecordSize] = {};

  // What the plug-in did.
  std::vector<std::string> messages;
  int syncFinishedCalls = 0;
  int deviceInfoReleases = 0;
  int preferenceWrites = 0;
  int otherCalls = 0;  // any call besides ReadPreferences
  // The first four bytes the plug-in had in the record before ReadPreferences overwrote it.
  uint8_t presetSeen[4] = {};
  // The last record passed to WritePreferences.
  uint8_t written[kPrefsRecordSize] = {};

  // Item operations fail with 400 and CountItems reports none. Each counts in otherCalls through
  // Other.
  int32_t ReadItem(const char*, void**, int32_t*) override { return Other(400); }
  int32_t ReadItemAt(const char*, int32_t, void**, int32_t*, ItemAddress*) override { return Other(400); }
  void ReleaseBuffer(void*) override { ++otherCalls; }
  int32_t CountItems(const char*) override { return Other(0); }
  int32_t AddItem(const char*, const void*, int32_t, int32_t*) override { return Other(400); }
  int32_t DeleteItem(const char*, int32_t) override { return Other(400); }
  int32_t ReplaceItem(const char*, const void*, int32_t) override { return Other(400); }
  int32_t ShowMessage(const char* text) override {
    messages.emplace_back(text);
    return Other(0);
  }
  // Returns 1 without writing either time.
  int16_t GetDatabaseTimes(const char*, uint32_t*, uint32_t*) override { return static_cast<int16_t>(Other(1)); }
  char* GetWorkFolder() override {
    ++otherCalls;
    return folder_.data();
  }
  bool ReadPreferences(uint8_t* record) override {
    std::memcpy(presetSeen, record, 4);
    // Only a readable host copies the whole record over the caller's.
    if (preferencesReadable) std::memcpy(record, preferences, kPrefsRecordSize);
    return preferencesReadable;
  }
  int32_t WritePreferences(const uint8_t* record) override {
    ++preferenceWrites;
    // A write counts both in preferenceWrites and in otherCalls.
    std::memcpy(written, record, kPrefsRecordSize);
    return Other(0);
  }
  DeviceInfo* GetDeviceInfo() override {
    ++otherCalls;
    return &device;
  }
  void ReleaseDeviceInfo(DeviceInfo*) override {
    ++otherCalls;
    ++deviceInfoReleases;
  }
  uint32_t GetFreeMemory() override {
    ++otherCalls;
    return freeMemory;
  }
  int32_t InstallFile(const char*) override { return Other(-1); }
  void SyncFinished() override {
    ++otherCalls;
    ++syncFinishedCalls;
  }

  // Preferences record fields.
  void SetPreferences(int16_t port, const char* user, const char* password, const char* server) {
    // The record is zeroed first. The port's two bytes go at offset 4 in host byte order. User,
    // password and server sit at 160, 235 and 320, 75 bytes each, so user ends where password
    // starts and ten bytes lie between password and server.
    std::memset(preferences, 0, sizeof preferences);
    std::memcpy(preferences + 4, &port, 2);
    PutText(160, user);
    PutText(235, password);
    PutText(320, server);
  }
  // A text that fills its 75-byte field has no terminator.
  void PutText(int offset, const char* text) {
    // At most 75 bytes are copied after the field is cleared. A 10-character text keeps a zero
    // after it, while an 80-character one fills all 75 bytes and is cut.
    std::memset(preferences + offset, 0, 75);
    std::memcpy(preferences + offset, text, std::min<size_t>(std::strlen(text), 75));
  }

 private:
  // Counts the call and passes the canned result through.
  int32_t Other(int32_t result) {
    ++otherCalls;
    return result;
  }
  std::string folder_;
};
