// One HotSync's synchronization: the preferences read from the handheld, one
// session run through the feature's own operations, and on success the
// preferences written back and every completed target's Next anchor moved
// into Last. A session that did not complete leaves every target's mode and
// anchors as they were, so the next HotSync sends the same changes again.
#include <cstring>
#include <vector>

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

// What a session may change in the host's targets, taken before it runs.
struct TargetSnapshot {
  SyncTarget* target;
  int32_t nextAnchor;
  int32_t lastAnchor;
  uint8_t syncMode;
};

std::vector<TargetSnapshot> TakeSnapshot(SyncTarget* first) {
  std::vector<TargetSnapshot> saved;
  for (SyncTarget* target = first; target != nullptr; target = target->next)
    saved.push_back({target, target->nextAnchor, target->lastAnchor, target->syncMode});
  return saved;
}

void RestoreSnapshot(const std::vector<TargetSnapshot>& saved) {
  for (const TargetSnapshot& entry : saved) {
    entry.target->nextAnchor = entry.nextAnchor;
    entry.target->lastAnchor = entry.lastAnchor;
    entry.target->syncMode = entry.syncMode;
  }
}

void StampNextAnchors(SyncTarget* first, int32_t stamp) {
  for (SyncTarget* target = first; target != nullptr; target = target->next) target->nextAnchor = stamp;
}

// A target whose records could not all be read did not complete: it keeps
// its Last anchor, so its database is sent again.
void AdvanceCompletedAnchors(SyncTarget* first) {
  for (SyncTarget* target = first; target != nullptr; target = target->next)
    if (target->completed != 0) target->lastAnchor = target->nextAnchor;
}

}  // namespace

bool SyncFeature::Synchronize(HostServices* host, SyncTarget* first) {
  if (host == nullptr || first == nullptr) return false;
  HostSwap swap(this, host);
  const int32_t number = platform::RandomNext();
  uint8_t record[kPrefsRecordSize] = {};
  const int16_t preset = kNumber1Preset;
  std::memcpy(record + kNumber1Offset, &preset, sizeof preset);
  if (!host->ReadPreferences(record)) return false;
  const std::vector<TargetSnapshot> saved = TakeSnapshot(first);
  StampNextAnchors(first, static_cast<int32_t>(SessionTimeStamp()));

  OpenSession(number);
  const FieldText userName(record, kUserNameOffset);
  const FieldText password(record, kPasswordOffset);
  const FieldText serverAddress(record, kServerAddressOffset);
  ConfigureSession(number, serverAddress.text, ReadNative16(record, kServerPortOffset), userName.text,
                   password.text, 0, first);
  int32_t outcome = -1;
  RunSession(number, &outcome, 0);
  const bool succeeded = outcome == 0;
  CloseSession(number, record + kReservedOffset, &outcome);
  int32_t flags = 1;
  ResetSession(number, &flags);
  if (succeeded) {
    host->WritePreferences(record);
    AdvanceCompletedAnchors(first);
  } else {
    RestoreSnapshot(saved);
  }
  return succeeded;
}
