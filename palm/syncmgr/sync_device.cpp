// Installing database files, the device profile, free memory and byte order.
#include <cstring>

#include "palm/handheld/pdb_file.h"
#include "palm/syncmgr/sync_state.h"
#include "platform/files.h"

using namespace palm;
using namespace palm::syncmgr;

namespace {

// Values above 4 GiB become UINT32_MAX instead of losing their high bits.
uint32_t Clamp32(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value); }

}  // namespace

extern "C" {

int32_t SyncInstallDatabaseFile(const char* path) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!path) return SYNC_ERR_BAD_ARGUMENT;
  // An open database must not change under its user: its name is checked first.
  std::string bytes;
  // The whole file is read and parsed only to learn the database's name before anything changes.
  if (!platform::ReadWholeFile(path, bytes)) return SYNC_ERR_NOT_FOUND;
  PalmDatabase db;
  std::string error;
  // A file that does not parse is refused before any held database is touched.
  if (!ParseDatabase(bytes, db, error)) return SYNC_ERR_DAMAGED;
  if (FindOpen(state, db.name)) return SYNC_ERR_BUSY;
  std::string name;
  // Changes made to the database this HotSync reach its file first, so that
  // an install that fails leaves them in place.
  if (const auto held = state.held.find(db.name); held != state.held.end()) WriteBack(state, *held->second);
  // The held copy is forgotten before Install puts the new file in place under that name.
  Forget(state, db.name);
  const int32_t result = ToSyncError(state.handheld->Install(path, name, error));
  MeasureMemory(state);
  return result;
}

int32_t SyncReadDeviceInfo(SyncDeviceInfo* info) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!info) return SYNC_ERR_BAD_ARGUMENT;
  DeviceProfile profile;
  std::string error;
  const HandheldError result = state.handheld->ReadProfile(profile, error);
  if (result != HandheldError::None) return ToSyncError(result);
  std::memset(info, 0, sizeof *info);
  CopyText(info->osName, sizeof info->osName, profile.osName);
  CopyText(info->softwareVersion, sizeof info->softwareVersion, profile.softwareVersion);
  // The profile's screen size is narrowed to the 16-bit fields of the block.
  info->screenWidth = static_cast<int16_t>(profile.screenWidth);
  info->screenHeight = static_cast<int16_t>(profile.screenHeight);
  info->screenDepth = profile.screenDepth;
  CopyText(info->deviceId, sizeof info->deviceId, profile.deviceId);
  CopyText(info->language, sizeof info->language, profile.language);
  CopyText(info->charset, sizeof info->charset, profile.charset);
  CopyText(info->timeZone, sizeof info->timeZone, profile.timeZone);
  CopyText(info->endianness, sizeof info->endianness, profile.endianness);
  CopyText(info->syncChannel, sizeof info->syncChannel, profile.syncChannel);
  info->memorySize = profile.memorySize;
  // Free memory is measured again before it is reported; a figure above 4 GiB becomes UINT32_MAX.
  MeasureMemory(state);
  info->freeMemory = Clamp32(FreeBytes(state));
  return SYNC_ERR_NONE;
}

int32_t SyncGetFreeMemory(uint32_t* bytes) {
  SyncState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.handheld) return SYNC_ERR_NOT_ATTACHED;
  if (!bytes) return SYNC_ERR_BAD_ARGUMENT;
  *bytes = Clamp32(FreeBytes(state));
  return SYNC_ERR_NONE;
}

uint16_t SyncHHToHostWord(uint16_t value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  // The first byte in memory is taken as the high one, so bytes 12 34 give 0x1234 on a host of
  // either byte order.
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint16_t SyncHostToHHWord(uint16_t value) {
  uint16_t out;
  auto* p = reinterpret_cast<unsigned char*>(&out);
  // The high byte is stored first, the reverse of SyncHHToHostWord.
  p[0] = static_cast<unsigned char>(value >> 8);
  p[1] = static_cast<unsigned char>(value);
  return out;
}

uint32_t SyncHHToHostDWord(uint32_t value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  // Example: bytes 12 34 56 78 in memory give 0x12345678.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t SyncHostToHHDWord(uint32_t value) {
  uint32_t out;
  auto* p = reinterpret_cast<unsigned char*>(&out);
  // Step i stores bits 24 - 8i and up, so i = 0 takes bits 24 to 31 into the first byte.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
  return out;
}

}  // extern "C"
