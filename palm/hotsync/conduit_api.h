// The HotSync side of the conduit interface: the blocks HotSync hands to a
// conduit library, the progress callback, and the result codes the entry
// points answer. A conduit exports its entry points by name with C linkage;
// HotSync finds them with dlsym and calls OpenConduit once per HotSync.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CONDUIT_PATH_SIZE 256
#define CONDUIT_USER_NAME_SIZE 64

// ---- sync types (what the user chose for the conduit) -------------------
#define CONDUIT_SYNC_FAST 0
#define CONDUIT_SYNC_SLOW 1
#define CONDUIT_SYNC_HH_TO_PC 2  // handheld overwrites desktop
#define CONDUIT_SYNC_PC_TO_HH 3  // desktop overwrites handheld
#define CONDUIT_SYNC_INSTALL 4
#define CONDUIT_SYNC_BACKUP 5
#define CONDUIT_SYNC_DO_NOTHING 6

// ---- result codes -------------------------------------------------------
#define CONDUIT_OK 0
#define CONDUIT_ERR_UNKNOWN_INFO_TYPE 4208    // 0x1070
#define CONDUIT_ERR_NO_OUTPUT_BUFFER 4209     // 0x1071
#define CONDUIT_ERR_NO_MEMORY 4210            // 0x1072
#define CONDUIT_ERR_BAD_OUTPUT_SIZE 4211      // 0x1073
#define CONDUIT_ERR_NO_INPUT_BLOCK 4212       // 0x1074
#define CONDUIT_ERR_BAD_INPUT_BLOCK 4213      // 0x1075
#define CONDUIT_ERR_NAME_NOT_FOUND 4214       // 0x1076
#define CONDUIT_ERR_NO_OUTPUT_SIZE 4215       // 0x1077
#define CONDUIT_ERR_NO_SIZE 4216              // 0x1078
#define CONDUIT_ERR_UNKNOWN_CFG_TYPE 4217     // 0x1079
#define CONDUIT_ERR_BAD_BLOCK_SIZE 4218       // 0x107A
#define CONDUIT_ERR_BAD_BLOCK_VERSION 4219    // 0x107B

// ---- GetConduitInfo information types ----------------------------------
#define CONDUIT_INFO_NAME 0            // input: ConduitRequestBlock; output: name text
#define CONDUIT_INFO_RUNTIME_VERSION 1 // output: 32-bit value
#define CONDUIT_INFO_DEFAULT_ACTION 2  // output: 32-bit sync type

// ---- CfgConduit configuration types ------------------------------------
#define CONDUIT_CFG_SYNC_ACTION 0

// ---- preference kinds ---------------------------------------------------
#define CONDUIT_PREF_PERMANENT 1  // becomes the default action
#define CONDUIT_PREF_TEMPORARY 2  // for the next HotSync only

// Progress callback: HotSync shows the text in its log. Answers 0.
typedef int32_t (*ConduitProgressCallback)(const char* message);

// Handed to OpenConduit.
typedef struct ConduitSyncProperties {
  int32_t syncType;                  // CONDUIT_SYNC_
  char localPath[CONDUIT_PATH_SIZE]; // the user's folder for this conduit, ending in '/'
  char userName[CONDUIT_USER_NAME_SIZE];
  char handheldPath[CONDUIT_PATH_SIZE];  // the user's handheld folder, ending in '/'
  char fileName[CONDUIT_PATH_SIZE];      // the conduit's registered file name
  uint32_t creator;                      // the conduit's registered creator
  uint32_t userId;
  uint16_t cardNo;
} ConduitSyncProperties;

// Handed to ConfigureConduit.
typedef struct ConduitSyncPreference {
  char path[CONDUIT_PATH_SIZE];
  char registryPath[CONDUIT_PATH_SIZE];
  void* registryKey;
  int32_t preferenceKind;  // CONDUIT_PREF_
  int32_t syncType;        // CONDUIT_SYNC_
} ConduitSyncPreference;

// Handed to CfgConduit; 352 bytes.
typedef struct ConduitCfgBlock {
  uint32_t version;  // 1
  uint32_t size;     // sizeof(ConduitCfgBlock)
  uint32_t creator;
  uint32_t userId;
  char userName[CONDUIT_USER_NAME_SIZE];
  char path[CONDUIT_PATH_SIZE];
  int32_t permanentAction;
  int32_t temporaryAction;
  int32_t newAction;
  int32_t preferenceKind;
} ConduitCfgBlock;

// Input of GetConduitInfo for the conduit's name; 80 bytes.
typedef struct ConduitRequestBlock {
  uint32_t version;  // 1
  uint32_t size;     // sizeof(ConduitRequestBlock)
  uint32_t creator;
  uint32_t userId;
  char userName[CONDUIT_USER_NAME_SIZE];
} ConduitRequestBlock;

#define CONDUIT_CFG_BLOCK_VERSION 1
#define CONDUIT_REQUEST_BLOCK_VERSION 1

// ---- entry points a conduit exports ------------------------------------
typedef int32_t (*OpenConduitFn)(ConduitProgressCallback progress, ConduitSyncProperties* properties);
typedef int32_t (*GetConduitNameFn)(char* buffer, uint16_t size);
typedef uint32_t (*GetConduitVersionFn)(void);
typedef int32_t (*GetConduitInfoFn)(int32_t infoType, void* input, void* output, uint32_t* outputSize);
typedef int32_t (*ConfigureConduitFn)(ConduitSyncPreference* preference);
typedef int32_t (*CfgConduitFn)(int32_t cfgType, void* block, uint32_t* blockSize);

int32_t OpenConduit(ConduitProgressCallback progress, ConduitSyncProperties* properties);
int32_t GetConduitName(char* buffer, uint16_t size);
uint32_t GetConduitVersion(void);
int32_t GetConduitInfo(int32_t infoType, void* input, void* output, uint32_t* outputSize);
int32_t ConfigureConduit(ConduitSyncPreference* preference);
int32_t CfgConduit(int32_t cfgType, void* block, uint32_t* blockSize);

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(ConduitCfgBlock) == 352, "configuration block is 352 bytes");
static_assert(sizeof(ConduitRequestBlock) == 80, "request block is 80 bytes");
#endif
