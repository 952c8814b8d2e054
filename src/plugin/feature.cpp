// SyncFeature: keeps the host reference and forwards the session operations
// to the session engine, which works on the one process-wide session.
#include "plugin/feature.h"

#include "plugin/host_services.h"
#include "session/session_api.h"
#include "store/work_folder.h"

SyncFeature* CurrentFeature = nullptr;

HostServices* CurrentHost() { return CurrentFeature != nullptr ? CurrentFeature->host() : nullptr; }

namespace {

// Local files live in the host's work folder; the text stays the host's.
const char* HostWorkFolder() {
  HostServices* host = CurrentHost();
  return host != nullptr ? host->GetWorkFolder() : nullptr;
}

}  // namespace

SyncFeature::SyncFeature() {
  CurrentFeature = this;
  SetWorkFolderSource(HostWorkFolder);
}

SyncFeature::~SyncFeature() {
  if (CurrentFeature == this) CurrentFeature = nullptr;
}

void SyncFeature::SetHost(HostServices* host) { host_ = host; }

int16_t SyncFeature::OpenSession(int32_t number) { return ::OpenSession(number); }

int32_t SyncFeature::ResetSession(int32_t number, int32_t* flags) { return ::ResetSession(number, flags); }

int32_t SyncFeature::ReservedOperationA(int32_t) { return 0; }

int32_t SyncFeature::ReservedOperationB(int32_t value) { return ReservedOperationA(value); }

void SyncFeature::ConfigureSession(int32_t number, const char* serverAddress, int16_t serverPort,
                                   const char* userName, const char* password, uint32_t /*reserved*/,
                                   SyncTarget* first) {
  ::ConfigureSession(number, serverAddress, serverPort, userName, password, first);
}

void SyncFeature::RunSession(int32_t number, int32_t* outcome, uint32_t reserved) {
  ::RunSession(number, outcome, reserved);
}

void SyncFeature::CloseSession(int32_t number, void* reserved, int32_t* outcome) {
  ::CloseSession(number, reserved, outcome);
}
