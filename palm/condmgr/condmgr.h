// Conduit Manager (CondMgr.dll): registers conduits in the Palm Desktop
// folder's `conduits` file, which `palm hotsync` reads. The Palm Desktop
// folder is $PALM_DESKTOP, else ~/.palm-desktop. Creators are four-character
// texts ("CVan"). Every call answers CM_ERR_NONE or a negative CM_ERR_ code.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CM_ERR_NONE 0
#define CM_ERR_BAD_ARGUMENT -1001     // null, empty, or a text the registry cannot hold
#define CM_ERR_NOT_REGISTERED -1002   // no conduit of that creator
#define CM_ERR_ALREADY_REGISTERED -1003
#define CM_ERR_STORAGE -1004          // the registry file cannot be read or written
#define CM_ERR_NO_DESKTOP -1005       // no Palm Desktop folder

#define CM_CONDUIT_TYPE_APPLICATION 1

#define CM_TEXT_SIZE 256

// A whole registration, as CmInstallConduit takes it.
typedef struct CmConduitInfo {
  char creator[5];  // four characters and a terminator
  int32_t conduitType;
  char library[CM_TEXT_SIZE];  // file name of the conduit library in the Palm Desktop folder
  char folder[CM_TEXT_SIZE];   // the conduit's folder inside each user's folder
  char file[CM_TEXT_SIZE];     // the conduit's own file name in that folder
  int32_t priority;            // lower runs first
} CmConduitInfo;

// Registers (or re-registers) a whole conduit.
int32_t CmInstallConduit(const CmConduitInfo* info);
// Registers the creator as a conduit of the given type; an existing
// registration of the creator keeps its other values.
int32_t CmInstallCreator(const char* creator, int32_t conduitType);
int32_t CmSetCreatorName(const char* creator, const char* library);
int32_t CmSetCreatorDirectory(const char* creator, const char* folder);
int32_t CmSetCreatorFile(const char* creator, const char* file);
int32_t CmSetCreatorPriority(const char* creator, int32_t priority);
int32_t CmRemoveConduitByCreator(const char* creator);
int32_t CmGetConduitCount(void);

#ifdef __cplusplus
}
#endif
