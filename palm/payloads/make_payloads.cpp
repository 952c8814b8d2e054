// Writes the six handheld files that the installer queues for every user:
// four applications (resource databases) and two record databases. They are
// our own small but valid Palm database files; their contents only need to be
// recognisable on the handheld, not to run.
//
//   make_payloads OUTPUT_FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "palm/handheld/four_cc.h"
#include "palm/handheld/palm_database.h"
#include "palm/handheld/palm_time.h"
#include "palm/handheld/pdb_file.h"
#include "platform/files.h"

namespace {

using palm::PalmDatabase;

constexpr uint16_t kBackup = 0x0008;
// A fixed time (2026-01-01 00:00:00) keeps the build's output the same from run to run.
constexpr uint32_t kBuildTime = 1767225600u + palm::kPalmEpochOffset;

uint32_t Code(const char* text) {
  uint32_t code = 0;
  palm::ParseFourCC(text, code);
  return code;
}

PalmDatabase Header(const std::string& name, const char* type, const char* creator, uint16_t attributes) {
  PalmDatabase db;
  db.name = name;
  db.attributes = attributes;
  db.version = 1;
  db.created = db.modified = kBuildTime;
  db.type = Code(type);
  db.creator = Code(creator);
  return db;
}

PalmDatabase Application(const std::string& name, const char* creator, const std::string& title) {
  PalmDatabase db = Header(name, "appl", creator, palm::kDbResource | kBackup);
  db.resources.push_back({Code("tAIN"), 1000, title + std::string(1, '\0')});
  db.resources.push_back({Code("tver"), 1000, std::string("1.0") + std::string(1, '\0')});
  db.resources.push_back({Code("code"), 1, "Corvane " + title + " placeholder code resource"});
  return db;
}

PalmDatabase Records(const std::string& name, const std::vector<std::string>& records) {
  PalmDatabase db = Header(name, "data", "CVan", kBackup);
  db.appInfo = std::string("CVan") + std::string(4, '\0');  // our app-info: creator and a zero version
  db.uniqueIdSeed = 1;
  for (const std::string& text : records) {
    palm::PalmRecord record;
    record.data = text + std::string(1, '\0');
    palm::AddRecord(db, record);
  }
  db.modified = kBuildTime;  // AddRecord stamps the clock
  db.modNumber = 0;
  return db;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_payloads OUTPUT_FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  const std::pair<const char*, PalmDatabase> files[] = {
      {"CorvaneHR.prc", Application("CorvaneHR", "CVan", "Corvane")},
      {"CVane-AdsStorage.prc", Application("CVane-AdsStorage", "CVas", "Corvane Ads Storage")},
      {"CVReader.prc", Application("CVReader", "CVrd", "Corvane Reader")},
      {"CVaneSync.prc", Application("CVaneSync", "CVsy", "Corvane Sync")},
      {"CVane-AdsInfo.pdb", Records("CVane-AdsInfo", {"ads:none"})},
      {"CVane-AppsInfo.pdb", Records("CVane-AppsInfo", {"app:CorvaneHR 1.0", "app:CVReader 1.0"})},
  };
  for (const auto& [file, db] : files) {
    std::string bytes, error;
    if (!palm::SerializeDatabase(db, bytes, error) || !platform::WriteFileAtomically(folder + file, bytes)) {
      std::fprintf(stderr, "make_payloads: cannot write %s%s %s\n", folder.c_str(), file, error.c_str());
      return 1;
    }
  }
  return 0;
}
