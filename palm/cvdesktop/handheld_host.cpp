// The host's preferences, device, memory, time and install services.
#include <cstdio>
#include <cstring>
#include <string>

#include "palm/cvdesktop/address_text.h"
#include "palm/cvdesktop/handheld_host.h"
#include "palm/cvdesktop/open_database.h"
#include "platform/files.h"

namespace {

constexpr const char* kPrefsDatabase = "cvane-prefs";
// marker, number1 and serverPort: 16-bit numbers in the handheld's order.
constexpr int kPrefsWordOffsets[] = {0, 2, 4};
// Seconds from 1904-01-01 to 1970-01-01.
constexpr uint32_t kPalmToUnix = 2082844800u;

// Converts the byte order of the three 16-bit preference fields in place: SyncHHToHostWord when
// reading, SyncHostToHHWord when writing. memcpy moves each word, so the record bytes need no
// alignment.
template <uint16_t (*Convert)(uint16_t)>
void ConvertWords(uint8_t* record) {
  for (int offset : kPrefsWordOffsets) {
    uint16_t word;
    std::memcpy(&word, record + offset, sizeof word);
    word = Convert(word);
    std::memcpy(record + offset, &word, sizeof word);
  }
}

// The database name a Palm database file carries in its first 32 bytes: what
// the handheld calls the file once installed, whatever the file was named.
std::string DatabaseNameOf(const std::string& path) {
  // 33 zeroed bytes keep the 32 bytes read terminated; the name ends at its first NUL. On a failed
  // open or an empty read, the name is the part after the last "/", or the whole path when there
  // is none.
  char name[33] = {};
  const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::Read);
  if (file == platform::kNoFile) return path.substr(path.find_last_of('/') + 1);
  const int64_t read = platform::FileRead(file, name, 32);
  platform::FileClose(file);
  return read > 0 ? std::string(name) : path.substr(path.find_last_of('/') + 1);
}

// Reads the two bytes high byte first: {0x01, 0x02} gives 0x0102. The zero test in FindPrefsRecord
// holds in either byte order.
uint16_t FirstWord(const uint8_t* bytes) { return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]); }

// The registration record: the first record whose first word is 0.
bool FindPrefsRecord(OpenDatabase& db, SyncRecordInfo& found, std::vector<uint8_t>& bytes) {
  uint16_t count = 0;
  if (SyncGetDBRecordCount(db.handle(), &count) != SYNC_ERR_NONE) return false;
  // Records that cannot be read, and records shorter than two bytes, are skipped without failing.
  // On success, bytes holds the found record's contents.
  for (uint16_t index = 0; index < count; ++index) {
    SyncRecordInfo info{};
    if (!db.ReadByIndex(index, info, bytes)) continue;
    if (bytes.size() >= 2 && FirstWord(bytes.data()) == 0) {
      found = info;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t HandheldHost::ShowMessage(const char* text) {
  if (text == nullptr) return 0;
  // Each message is kept in messages_, then goes to the log callback, or to stdout when there is
  // none. A null text is ignored, and every call returns 0.
  messages_.emplace_back(text);
  const std::string line = std::string("CVDesktop: ") + text;
  if (log_ != nullptr) {
    log_(line.c_str());
  } else {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  return 0;
}

bool HandheldHost::ReadPreferences(uint8_t* record) {
  OpenDatabase db(kPrefsDatabase, SYNC_MODE_READ);
  SyncRecordInfo info{};
  std::vector<uint8_t> bytes;
  if (!db.ok() || !FindPrefsRecord(db, info, bytes)) return false;
  // record must hold kPrefsRecordSize bytes. A shorter stored record is padded with zeros and a
  // longer one is cut, before the words are converted to host order.
  std::memset(record, 0, kPrefsRecordSize);
  std::memcpy(record, bytes.data(), std::min<size_t>(bytes.size(), kPrefsRecordSize));
  ConvertWords<SyncHHToHostWord>(record);
  return true;
}

int32_t HandheldHost::WritePreferences(const uint8_t* record) {
  OpenDatabase db(kPrefsDatabase, SYNC_MODE_READ | SYNC_MODE_WRITE);
  SyncRecordInfo info{};
  std::vector<uint8_t> bytes;
  // Only an existing registration record is rewritten; with no database or no such record the call
  // fails with -1 and creates nothing.
  if (!db.ok() || !FindPrefsRecord(db, info, bytes)) return -1;
  std::vector<uint8_t> out(record, record + kPrefsRecordSize);
  ConvertWords<SyncHostToHHWord>(out.data());
  // Bytes past the record the plug-in knows stay as they were.
  if (bytes.size() > out.size()) out.insert(out.end(), bytes.begin() + kPrefsRecordSize, bytes.end());
  return db.Write(info, out) ? 0 : -1;
}

DeviceInfo* HandheldHost::GetDeviceInfo() {
  // device_ and deviceRecord_ are members, so the returned pointer stays valid for the host's
  // lifetime and is refilled on each call; this is why ReleaseDeviceInfo has nothing to free.
  if (SyncReadDeviceInfo(&device_) != SYNC_ERR_NONE) return nullptr;
  deviceRecord_.freeMem = static_cast<int32_t>(device_.freeMemory);
  deviceRecord_.osName = device_.osName;
  deviceRecord_.swVersion = device_.softwareVersion;
  deviceRecord_.screenWidth = device_.screenWidth;
  deviceRecord_.screenHeight = device_.screenHeight;
  deviceRecord_.screenDepth = device_.screenDepth;
  deviceRecord_.devId = device_.deviceId;
  std::memcpy(deviceRecord_.language, device_.language, sizeof deviceRecord_.language);
  deviceRecord_.charset = device_.charset;
  deviceRecord_.timeZone = device_.timeZone;
  deviceRecord_.endianness = device_.endianness;
  deviceRecord_.syncChannel = device_.syncChannel;
  return &deviceRecord_;
}

void HandheldHost::ReleaseDeviceInfo(DeviceInfo*) {}

uint32_t HandheldHost::GetFreeMemory() {
  uint32_t bytes = 0;
  // A failed query also answers 0, the same as no free memory.
  return SyncGetFreeMemory(&bytes) == SYNC_ERR_NONE ? bytes : 0;
}

// Answers 1 when the name is null or no database has it, and 0 otherwise. Null output pointers are
// skipped.
int16_t HandheldHost::GetDatabaseTimes(const char* databaseName, uint32_t* created, uint32_t* modified) {
  SyncDbInfo info{};
  // Named as the plug-in's addresses name it: "Ideas.pdb" is the database Ideas.
  if (databaseName == nullptr || SyncFindDbByName(0, AddressDatabase(databaseName).c_str(), &info) != SYNC_ERR_NONE)
    return 1;
  // The handheld counts from 1904; the session's anchors from 1970.
  if (created != nullptr) *created = info.createDate - kPalmToUnix;
  // Subtracting kPalmToUnix moves the count's start: a handheld date of 2082844800 + 60 becomes
  // 60.
  if (modified != nullptr) *modified = info.modifyDate - kPalmToUnix;
  return 0;
}

int32_t HandheldHost::InstallFile(const char* fullPath) {
  if (fullPath == nullptr || SyncInstallDatabaseFile(fullPath) != SYNC_ERR_NONE) return -1;
  // The log lists the name the handheld will give the database, taken from the file's header, not
  // the file name.
  installed_.push_back(DatabaseNameOf(fullPath));
  return 0;
}
