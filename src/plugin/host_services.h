// The host's operations on the handheld, as the plug-in calls them. The host
// (CVDesktop) implements this class; the plug-in only ever holds a reference.
// Slot order is a binary contract with the host, so the class has no virtual
// destructor and the slots the plug-in never calls stay as reserved entries.
#pragma once
#include <cstdint>

struct ItemAddress;

// The device record of GetDeviceInfo, owned by the host until
// ReleaseDeviceInfo hands it back.
struct DeviceInfo {
  int32_t freeMem;
  const char* osName;
  const char* swVersion;
  int16_t screenWidth;
  int16_t screenHeight;
  int32_t screenDepth;
  const char* devId;
  char language[4];  // at most three characters, terminated inline
  const char* charset;
  const char* timeZone;
  const char* endianness;
  const char* syncChannel;
};

class HostServices {
 public:
  // 0-6: handheld items named by address texts. Status results are SyncAgent
  // status codes reported to the server unchanged.
  virtual int32_t ReadItem(const char* uri, void** data, int32_t* length) = 0;
  virtual int32_t ReadItemAt(const char* databaseUri, int32_t index, void** data, int32_t* length,
                             ItemAddress* address) = 0;
  virtual void ReleaseBuffer(void* buffer) = 0;
  virtual int32_t CountItems(const char* databaseUri) = 0;
  virtual int32_t AddItem(const char* uri, const void* data, int32_t length, int32_t* newRecordId) = 0;
  virtual int32_t DeleteItem(const char* uri, int32_t reserved) = 0;
  virtual int32_t ReplaceItem(const char* uri, const void* data, int32_t length) = 0;
  virtual int32_t ReservedSlot7() { return 0; }
  virtual int32_t ReservedSlot8() { return 0; }
  virtual int32_t ShowMessage(const char* text) = 0;
  virtual int32_t ReservedSlot10() { return 0; }
  virtual int32_t ReservedSlot11() { return 0; }
  // 0 when the database was found.
  virtual int16_t GetDatabaseTimes(const char* databaseName, uint32_t* created, uint32_t* modified) = 0;
  // Prefix of local file names (ends with its separator); null counts as empty.
  virtual char* GetWorkFolder() = 0;
  virtual int32_t ReservedSlot14() { return 0; }
  // The 398-byte preferences record.
  virtual bool ReadPreferences(uint8_t* record) = 0;
  virtual int32_t WritePreferences(const uint8_t* record) = 0;
  virtual int32_t ReservedSlot17() { return 0; }
  virtual DeviceInfo* GetDeviceInfo() = 0;
  virtual void ReleaseDeviceInfo(DeviceInfo* info) = 0;
  virtual int32_t ReservedSlot20() { return 0; }
  virtual uint32_t GetFreeMemory() = 0;
  // 0 when the file is queued for the handheld.
  virtual int32_t InstallFile(const char* fullPath) = 0;
  virtual void SyncFinished() = 0;

 protected:
  ~HostServices() = default;
};

// Size of the preferences record that ReadPreferences fills.
constexpr int kPrefsRecordSize = 398;
