// One HotSync's synchronization: the preferences read from the handheld, one
// session run through the feature's own operations, and on success the
// preferences written back and the Next anchor moved into Last.
#include <cstring>

#include "platform/random.h"
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "plugin/sync_target.h"
#include "session/sync_session.h"

namespace {

// Offsets in the preferences record.
constexpr int kNumber1Offset = 2;
constexpr int kServerPortOffset = 4;
constexpr int kReservedOffset = 6;
constexpr int kUserNameOffset = 160;
constexpr int kPasswordOffset = 235;
constexpr int kServerAddressOffset = 320;
constexpr int kTextFieldSize = 75;
constexpr int16_t kNumber1Preset = 225;

// A text field is terminated by a zero byte or by the end of the field.
struct FieldText {
  char text[kTextFieldSize + 1];
  FieldText(const uint8_t* record, int offset) {
    std::memcpy(text, record + offset, kTextFieldSize);
    text[kTextFieldSize] = '\0';
  }
};

int16_t ReadNative16(const uint8_t* record, int offset) {
  int16_t value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// Puts the saved host reference back on every way out.
class HostSwap {
 public:
  HostSwap(SyncFeature* feature, HostServices* host) : feature_(feature), saved_(feature->host()) {
    feature_->SetHost(host);
  }
  ~HostSwap() { feature_->SetHost(saved_); }

 private:
  SyncFeature* feature_;
  HostServices* saved_;
};

}  // namespace

bool SyncFeature::Synchronize(HostServices* host, SyncTarget* first) {
  if (host == nullptr || first == nullptr) return false;
  HostSwap swap(this, host);
  const int32_t number = platform::RandomNext();
  uint8_t record[kPrefsRecordSize] = {};
  const int16_t preset = kNumber1Preset;
  std::memcpy(record + kNumber1Offset, &preset, sizeof preset);
  const bool read = host->ReadPreferences(record);
  first->nextAnchor = static_cast<int32_t>(SessionTimeStamp());
  if (!read) return false;

  OpenSession(number);
  const FieldText userName(record, kUserNameOffset);
  const FieldText password(record, kPasswordOffset);
  const FieldText serverAddress(record, kServerAddressOffset);
  ConfigureSession(number, serverAddress.text, ReadNative16(record, kServerPortOffset), userName.text,
                   password.text, 0, first);
  int32_t outcome = -1;
  RunSession(number, &outcome, 0);
  const bool succeeded = outcome == 0 && first->completed != 0;
  CloseSession(number, record + kReservedOffset, &outcome);
  int32_t flags = 1;
  ResetSession(number, &flags);
  if (succeeded) {
    host->WritePreferences(record);
    first->lastAnchor = first->nextAnchor;
  }
  return succeeded;
}
