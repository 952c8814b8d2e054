// Sync Manager: the library through which conduits and the desktop host work on
// the handheld during a HotSync. The `palm hotsync` program attaches it to the
// user's handheld folder before it runs any conduit; every call answers
// SYNC_ERR_NOT_ATTACHED until then.
//
// All calls return 0 on success or one of the SYNC_ERR_ codes; nothing throws.
// Texts are single-byte and zero-terminated. Times are seconds since
// 1904-01-01, as the handheld keeps them.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- result codes -------------------------------------------------------
#define SYNC_ERR_NONE 0
#define SYNC_ERR_UNKNOWN 0x4001
#define SYNC_ERR_NOT_ATTACHED 0x4002     // no handheld attached
#define SYNC_ERR_BAD_ARGUMENT 0x4003     // null block, bad name, bad card
#define SYNC_ERR_NOT_FOUND 0x4004        // database/record not found, search ended
#define SYNC_ERR_ALREADY_EXISTS 0x4005   // create: a database of that name exists
#define SYNC_ERR_TOO_MANY_OPEN 0x4006    // every database handle is in use
#define SYNC_ERR_BAD_HANDLE 0x4007       // handle not open
#define SYNC_ERR_READ_ONLY 0x4008        // write on a database opened without write mode
#define SYNC_ERR_BUFFER_TOO_SMALL 0x4009 // record larger than the block's buffer
#define SYNC_ERR_DAMAGED 0x400A          // the database file is damaged
#define SYNC_ERR_STORAGE 0x400B          // the database file could not be written
#define SYNC_ERR_HANDHELD_FULL 0x400C    // not enough free memory on the handheld
#define SYNC_ERR_WRONG_KIND 0x400D       // record call on a resource database or vice versa
#define SYNC_ERR_BUSY 0x400E             // opened exclusively elsewhere / opened twice exclusively
#define SYNC_ERR_TOO_LARGE 0x400F        // record or database over the format's limits

// ---- open modes (combine) ----------------------------------------------
#define SYNC_MODE_READ 0x80
#define SYNC_MODE_WRITE 0x40
#define SYNC_MODE_EXCLUSIVE 0x20
#define SYNC_MODE_SECRET 0x10  // also show records marked secret

// ---- database search ----------------------------------------------------
// optionFlags: which memory to search; both (0xC0) is the usual choice.
#define SYNC_SEARCH_OPT_RAM 0x80
#define SYNC_SEARCH_OPT_ROM 0x40  // the simulated handheld has no ROM databases
// searchFlags: set on the first call of a search, clear on the following ones.
#define SYNC_SEARCH_NEW 0x80

// ---- database attributes (SyncDbInfo.flags, SyncCreateDbBlock.flags) ----
#define SYNC_DB_RESOURCE 0x0001
#define SYNC_DB_READ_ONLY 0x0002
#define SYNC_DB_APPINFO_DIRTY 0x0004
#define SYNC_DB_BACKUP 0x0008
#define SYNC_DB_OK_TO_INSTALL_NEWER 0x0010
#define SYNC_DB_RESET_AFTER_INSTALL 0x0020
#define SYNC_DB_COPY_PREVENTION 0x0040
#define SYNC_DB_STREAM 0x0080
#define SYNC_DB_HIDDEN 0x0100
#define SYNC_DB_LAUNCHABLE 0x0200
#define SYNC_DB_RECYCLABLE 0x0400
#define SYNC_DB_BUNDLE 0x0800
#define SYNC_DB_OPEN 0x8000

// ---- record attributes (SyncRecordInfo.attributes) ----------------------
#define SYNC_REC_DELETED 0x80
#define SYNC_REC_DIRTY 0x40
#define SYNC_REC_BUSY 0x20
#define SYNC_REC_SECRET 0x10

#define SYNC_DB_NAME_SIZE 32  // name field, terminator included (31 characters)

typedef uint8_t SyncDbHandle;

// What a search or SyncFindDbByName reports about one database.
typedef struct SyncDbInfo {
  char name[SYNC_DB_NAME_SIZE];  // zero-terminated
  uint32_t creator;              // four-character code, first character highest
  uint32_t type;
  uint16_t flags;    // SYNC_DB_ attributes
  uint16_t version;
  uint16_t cardNo;
  uint16_t recordCount;  // records or resources
  uint32_t modNumber;
  uint32_t createDate;   // seconds since 1904
  uint32_t modifyDate;
  uint32_t backupDate;
  uint32_t totalBytes;   // size of the database on the handheld
} SyncDbInfo;

// Search state for SyncFindDbByTypeCreator. The caller fills the first five
// fields; `position` is the library's own cursor (left alone by callers).
typedef struct SyncDbSearch {
  uint8_t optionFlags;  // SYNC_SEARCH_OPT_
  uint8_t searchFlags;  // SYNC_SEARCH_NEW on the first call
  uint16_t cardNo;
  uint32_t creator;  // 0 = any creator
  uint32_t type;     // 0 = any type
  uint32_t position;
} SyncDbSearch;

// Create block. On success the database is created and open (read, write);
// its handle is put into dbHandle.
typedef struct SyncCreateDbBlock {
  uint32_t creator;
  uint16_t flags;  // SYNC_DB_ attributes; SYNC_DB_RESOURCE makes a resource database
  uint16_t cardNo;
  char name[SYNC_DB_NAME_SIZE];  // zero-terminated, at most 31 characters
  uint32_t type;
  uint16_t version;
  SyncDbHandle dbHandle;  // out
} SyncCreateDbBlock;

// Record-information block of the record calls.
//  read:  fill dbHandle, recordIndex (by index) or recordId (by id), buffer and
//         bufferSize. The call fills recordId, recordIndex, attributes,
//         category and recordSize, and copies the record into buffer.
//         A null buffer only asks for the size. A record larger than bufferSize
//         gives SYNC_ERR_BUFFER_TOO_SMALL with recordSize set and nothing copied.
//         bufferSize is never changed, so the block can be written back as is.
//  write: recordId 0 adds a new record (its new unique ID is put into recordId);
//         any other recordId replaces that record in place. bufferSize bytes of
//         buffer are written, with attributes and category.
typedef struct SyncRecordInfo {
  SyncDbHandle dbHandle;
  uint8_t attributes;  // SYNC_REC_ bits
  uint16_t category;   // 0..15
  uint32_t recordId;   // 24-bit unique ID
  uint32_t recordIndex;
  uint32_t bufferSize;
  uint32_t recordSize;
  uint8_t* buffer;
} SyncRecordInfo;

// Resource-information block: the same rules as SyncRecordInfo, a resource
// being named by type and id instead of a unique ID.
typedef struct SyncResourceInfo {
  SyncDbHandle dbHandle;
  uint32_t resourceType;
  uint16_t resourceId;
  uint32_t resourceIndex;
  uint32_t bufferSize;
  uint32_t resourceSize;
  uint8_t* buffer;
} SyncResourceInfo;

// The handheld's device profile (device.ini); texts zero-terminated.
typedef struct SyncDeviceInfo {
  char osName[32];
  char softwareVersion[16];
  int16_t screenWidth;
  int16_t screenHeight;
  int32_t screenDepth;
  char deviceId[64];
  char language[4];  // e.g. "en" (at most 3 characters)
  char charset[32];
  char timeZone[32];
  char endianness[8];
  char syncChannel[32];
  uint32_t memorySize;  // bytes of storage memory
  uint32_t freeMemory;  // memorySize minus what the databases take
} SyncDeviceInfo;

// ---- attaching (used by the HotSync program) ----------------------------
// Attaches the handheld kept in `folder`; detaches the one attached before.
int32_t SyncAttachHandheld(const char* folder);
// Closes every open database, writes every database changed since the
// attach back to its file, and detaches. SYNC_ERR_STORAGE or
// SYNC_ERR_HANDHELD_FULL when a database could not be written (its file
// stays as it was before the HotSync); detached either way.
int32_t SyncDetachHandheld(void);

// ---- databases -----------------------------------------------------------
int32_t SyncFindDbByTypeCreator(SyncDbSearch* search, SyncDbInfo* info);
int32_t SyncFindDbByName(uint16_t cardNo, const char* name, SyncDbInfo* info);
int32_t SyncOpenDB(const char* name, uint16_t cardNo, SyncDbHandle* handle, uint8_t openMode);
int32_t SyncCreateDB(SyncCreateDbBlock* block);
int32_t SyncCloseDB(SyncDbHandle handle);
int32_t SyncDeleteDB(const char* name, uint16_t cardNo);  // not while open
int32_t SyncGetDBRecordCount(SyncDbHandle handle, uint16_t* count);
int32_t SyncReadOpenDbInfo(SyncDbHandle handle, SyncDbInfo* info);

// ---- records ----------------------------------------------------------------
int32_t SyncReadRecordByIndex(SyncRecordInfo* record);
int32_t SyncReadRecordById(SyncRecordInfo* record);
int32_t SyncWriteRecord(SyncRecordInfo* record);
int32_t SyncDeleteRecord(SyncRecordInfo* record);  // by dbHandle and recordId

// ---- resources ------------------------------------------------------------
int32_t SyncReadResourceByIndex(SyncResourceInfo* resource);
int32_t SyncReadResourceByType(SyncResourceInfo* resource);  // by type and id
int32_t SyncWriteResource(SyncResourceInfo* resource);       // adds or replaces type+id

// ---- handheld ---------------------------------------------------------------
// Installs a PDB or PRC file; the database name inside the file decides which
// database it becomes (an existing one of that name is replaced).
int32_t SyncInstallDatabaseFile(const char* path);
int32_t SyncReadDeviceInfo(SyncDeviceInfo* info);
int32_t SyncGetFreeMemory(uint32_t* bytes);

// ---- byte order: the handheld is big-endian --------------------------------
uint16_t SyncHHToHostWord(uint16_t value);
uint16_t SyncHostToHHWord(uint16_t value);
uint32_t SyncHHToHostDWord(uint32_t value);
uint32_t SyncHostToHHDWord(uint32_t value);

#ifdef __cplusplus
}
#endif
