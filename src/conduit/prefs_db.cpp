/*
 * Finds or creates the handheld's registration database through the Sync Manager. FindDb walks the
 * creator's databases by name, OpenPrefsDb opens a match exclusively, and only when none matches
 * does it create one on card 0.
 */
#include "conduit/prefs_db.h"

#include <cstring>

#include "conduit/prefs_record.h"

namespace {

constexpr uint8_t kSearchBothMemories = SYNC_SEARCH_OPT_RAM | SYNC_SEARCH_OPT_ROM;
constexpr uint8_t kOpenReadWriteExclusive = SYNC_MODE_READ | SYNC_MODE_WRITE | SYNC_MODE_EXCLUSIVE;

// Walks the creator's databases until one is called exactly `name` and gives
// its card; false when the search ends (or fails) first.
bool FindDb(const char* name, uint32_t creator, uint16_t* cardNo) {
  SyncDbSearch search{};
  search.optionFlags = kSearchBothMemories;
  search.searchFlags = SYNC_SEARCH_NEW;
  search.creator = creator;
  search.type = 0;
  for (;;) {
    SyncDbInfo info{};
    if (SyncFindDbByTypeCreator(&search, &info) != SYNC_ERR_NONE) return false;
    // The first search call carries SYNC_SEARCH_NEW to start the walk; clearing it makes each
    // later call continue from the last match.
    search.searchFlags = 0;
    // The comparison is bounded by the name field, so a name that fills the field with no
    // terminator still compares.
    if (std::strncmp(info.name, name, sizeof info.name) == 0) {
      *cardNo = info.cardNo;
      return true;
    }
  }
}

}  // namespace

int32_t OpenPrefsDb(const char* name, uint32_t creator, SyncDbHandle* handle) {
  if (name == nullptr || handle == nullptr) return SYNC_ERR_BAD_ARGUMENT;
  SyncCreateDbBlock create{};
  // A name as long as the field or longer is refused, so the strcpy below always has room for its
  // terminator.
  if (std::strlen(name) >= sizeof create.name) return SYNC_ERR_BAD_ARGUMENT;

  uint16_t cardNo = 0;
  if (FindDb(name, creator, &cardNo)) {
    return SyncOpenDB(name, cardNo, handle, kOpenReadWriteExclusive);
  }

  create.creator = creator;
  create.flags = 0;
  create.cardNo = 0;
  std::strcpy(create.name, name);
  create.type = kPrefsDbType;
  create.version = kPrefsDbVersion;
  const int32_t result = SyncCreateDB(&create);
  if (result == SYNC_ERR_NONE) *handle = create.dbHandle;
  return result;
}
