// The entry points HotSync looks up by name in CVRegistration.dll.
#include <climits>
#include <cstring>

#include "conduit/action_dialog.h"
#include "conduit/registration_import.h"
#include "palm/hotsync/conduit_api.h"
#include "platform/ui/resources.h"
#include "resources/cvregistration_resources.h"

namespace {

// Returned by GetConduitVersion; the other two words are reported through GetConduitInfo.
constexpr uint32_t kConduitVersion = 0x0102;
constexpr uint32_t kRuntimeVersion = 0x10000000;
constexpr uint32_t kDefaultAction = 0;
constexpr uint32_t kConduitNameSize = 256;

// The conduit's name into a buffer of `capacity` bytes; false when nothing fit.
bool LoadConduitName(char* buffer, uint32_t capacity) {
  // LoadString takes an int, so the capacity is capped at INT_MAX. The call succeeds only if at
  // least one byte was loaded.
  const int limited = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  return platform::ui::LoadString(kCVRegistrationModule, kConduitNameString, buffer, limited) > 0;
}

// The size must be exactly four bytes; a larger buffer is refused, not partly filled.
int32_t WriteInfoWord(void* output, uint32_t outputSize, uint32_t value) {
  if (outputSize != sizeof value) return CONDUIT_ERR_BAD_OUTPUT_SIZE;
  std::memcpy(output, &value, sizeof value);
  return CONDUIT_OK;
}

}  // namespace

extern "C" {

int32_t OpenConduit(ConduitProgressCallback progress, ConduitSyncProperties* properties) {
  // Returns -1 without a progress callback, 1 for missing properties or an unusable path, and 0
  // when the import succeeds.
  if (progress == nullptr) return -1;
  if (properties == nullptr) return 1;
  // HotSync's path field need not be terminated; a path that fills it is
  // no folder this conduit can list.
  const size_t length = strnlen(properties->localPath, sizeof properties->localPath);
  if (length == sizeof properties->localPath) return 1;
  return ImportRegistrationFolder(properties->localPath) ? 0 : 1;
}

int32_t GetConduitName(char* buffer, uint16_t size) {
  if (buffer == nullptr) return -1;
  return LoadConduitName(buffer, size) ? 0 : -1;
}

uint32_t GetConduitVersion(void) { return kConduitVersion; }

// The output checks come before the type, so an unknown type with a null output reports the
// missing buffer.
int32_t GetConduitInfo(int32_t infoType, void* input, void* output, uint32_t* outputSize) {
  if (output == nullptr) return CONDUIT_ERR_NO_OUTPUT_BUFFER;
  if (outputSize == nullptr) return CONDUIT_ERR_NO_OUTPUT_SIZE;
  switch (infoType) {
    case CONDUIT_INFO_NAME: {
      if (input == nullptr) return CONDUIT_ERR_NO_INPUT_BLOCK;
      const auto* request = static_cast<const ConduitRequestBlock*>(input);
      // Both the version and the size must match exactly.
      if (request->version != CONDUIT_REQUEST_BLOCK_VERSION || request->size != sizeof(ConduitRequestBlock)) {
        return CONDUIT_ERR_BAD_INPUT_BLOCK;
      }
      // *outputSize is used only as the capacity and is not updated.
      return LoadConduitName(static_cast<char*>(output), *outputSize) ? CONDUIT_OK : CONDUIT_ERR_NAME_NOT_FOUND;
    }
    case CONDUIT_INFO_RUNTIME_VERSION:
      return WriteInfoWord(output, *outputSize, kRuntimeVersion);
    case CONDUIT_INFO_DEFAULT_ACTION:
      return WriteInfoWord(output, *outputSize, kDefaultAction);
    default:
      return CONDUIT_ERR_UNKNOWN_INFO_TYPE;
  }
}

int32_t CfgConduit(int32_t cfgType, void* block, uint32_t* blockSize) {
  if (block == nullptr) return CONDUIT_ERR_NO_INPUT_BLOCK;
  if (blockSize == nullptr) return CONDUIT_ERR_NO_SIZE;
  // The block is checked in this order: presence, size, configuration type, then version.
  if (*blockSize != sizeof(ConduitCfgBlock)) return CONDUIT_ERR_BAD_BLOCK_SIZE;
  if (cfgType != CONDUIT_CFG_SYNC_ACTION) return CONDUIT_ERR_UNKNOWN_CFG_TYPE;
  auto* config = static_cast<ConduitCfgBlock*>(block);
  if (config->version != CONDUIT_CFG_BLOCK_VERSION) return CONDUIT_ERR_BAD_BLOCK_VERSION;

  // A request is built from the block so the name is known to load before the dialog opens. The
  // loaded name itself is then discarded.
  ConduitRequestBlock request{};
  request.version = CONDUIT_REQUEST_BLOCK_VERSION;
  request.size = sizeof request;
  request.creator = config->creator;
  request.userId = config->userId;
  std::memcpy(request.userName, config->userName, sizeof request.userName);
  char name[kConduitNameSize];
  uint32_t nameSize = sizeof name;
  const int32_t info = GetConduitInfo(CONDUIT_INFO_NAME, &request, name, &nameSize);
  if (info != CONDUIT_OK) return info;

  // OK and Cancel are both a completed configuration; only a dialog that
  // could not be shown is reported.
  return ShowActionDialog(kActionDialogFull, config) < 0 ? -1 : CONDUIT_OK;
}

// config{} leaves creator at 0, so the dialog fills in only the radio buttons. All three actions
// start at the current sync type, and the preference kind starts as temporary.
int32_t ConfigureConduit(ConduitSyncPreference* preference) {
  if (preference == nullptr) return -1;
  ConduitCfgBlock config{};
  config.version = CONDUIT_CFG_BLOCK_VERSION;
  config.size = sizeof config;
  config.permanentAction = preference->syncType;
  config.temporaryAction = preference->syncType;
  config.newAction = preference->syncType;
  config.preferenceKind = CONDUIT_PREF_TEMPORARY;
  // Any result other than OK, whether Cancel (1) or failure (-1), leaves the preference untouched
  // and returns -1.
  if (ShowActionDialog(kActionDialogShort, &config) != 0) return -1;
  preference->syncType = config.newAction;
  preference->preferenceKind = config.preferenceKind;
  return 0;
}

}  // extern "C"
