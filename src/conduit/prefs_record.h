// The registration record of the handheld database "cvane-prefs": the server
// address, port and credentials that SyncAgent reads at every synchronization.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char* kPrefsDbName = "cvane-prefs";
constexpr uint32_t kPrefsCreator = 0x4356616E;  // 'CVan'
constexpr uint32_t kPrefsDbType = 0x64617461;   // 'data'
constexpr uint16_t kPrefsDbVersion = 1;

constexpr size_t kPrefsTextWidth = 75;
constexpr size_t kPrefsShortTextWidth = 10;

// Numbers are stored in handheld byte order (big-endian). Texts are zero
// padded and carry no terminator when they fill their field.
struct PrefsRecord {
  uint16_t marker;  // 0 marks the registration record
  uint16_t number1;
  uint16_t serverPort;
  uint8_t reserved1[4];  // kept as they were when a record is replaced
  char text1[kPrefsTextWidth];
  char text2[kPrefsTextWidth];
  char userName[kPrefsTextWidth];
  char password[kPrefsTextWidth];
  char text5[kPrefsShortTextWidth];
  char serverAddress[kPrefsTextWidth];
  uint8_t reserved2[3];  // kept like reserved1
};

static_assert(sizeof(PrefsRecord) == 398);
static_assert(offsetof(PrefsRecord, number1) == 2);
static_assert(offsetof(PrefsRecord, serverPort) == 4);
static_assert(offsetof(PrefsRecord, reserved1) == 6);
static_assert(offsetof(PrefsRecord, text1) == 10);
static_assert(offsetof(PrefsRecord, text2) == 85);
static_assert(offsetof(PrefsRecord, userName) == 160);
static_assert(offsetof(PrefsRecord, password) == 235);
static_assert(offsetof(PrefsRecord, text5) == 310);
static_assert(offsetof(PrefsRecord, serverAddress) == 320);
static_assert(offsetof(PrefsRecord, reserved2) == 395);
