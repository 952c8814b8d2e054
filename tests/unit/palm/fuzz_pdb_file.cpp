// Database files and device profiles under arbitrary bytes: the readers never
// crash, and whatever they accept writes back to a file that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "palm/handheld/device_profile.h"
#include "palm/handheld/pdb_file.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  palm::PalmDatabase db;
  std::string error;
  if (palm::ParseDatabase(bytes, db, error)) {
    std::string written;
    Check(palm::SerializeDatabase(db, written, error));
    Check(written.size() == palm::DatabaseFileSize(db));
    palm::PalmDatabase back;
    Check(palm::ParseDatabase(written, back, error));
    Check(back.name == db.name && back.appInfo == db.appInfo && back.sortInfo == db.sortInfo &&
          back.EntryCount() == db.EntryCount());
    std::string again;
    Check(palm::SerializeDatabase(back, again, error) && again == written);
  } else {
    Check(!error.empty());
  }
  palm::DeviceProfile profile;
  palm::ParseDeviceProfile(bytes, profile, error);
  return 0;
}
