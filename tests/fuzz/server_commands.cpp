// Fuzz target for the server's commands: the input is one server message,
// parsed into a session whose host answers every handheld operation, then
// answered with the next client package. Handlers, Maps, Results, new
// targets and the composer must never crash or leak, whatever the bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "plugin/sync_target.h"
#include "session/engine.h"
#include "session/sync_session.h"
#include "syncml/address.h"
#include "syncml/composer.h"
#include "syncml/dispatcher.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"

namespace {

// Every operation succeeds with a small record; new records are numbered.
class FuzzHost : public HostServices {
 public:
  // mkdtemp fills in the XXXXXX part and creates the folder, and the trailing slash lets callers
  // append file names directly.
  FuzzHost() {
    char pattern[] = "/tmp/corvane-fuzz-commands-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  // The host outlives each input, so clearing and recreating the folder keeps files written while
  // handling one message from being seen by the next.
  void Wipe() {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  int32_t ReadItem(const char*, void** data, int32_t* length) override { return HandOut(data, length); }
  // Zeroing first leaves every address text empty and terminated, and the record number equals the
  // index asked for.
  int32_t ReadItemAt(const char*, int32_t index, void** data, int32_t* length, ItemAddress* address) override {
    std::memset(address, 0, sizeof *address);
    address->recordNumber = index;
    return HandOut(data, length);
  }
  void ReleaseBuffer(void* buffer) override { std::free(buffer); }
  int32_t CountItems(const char*) override { return 2; }
  // lastId_ is never reset, not even by Wipe, so new ids start at 1 and keep rising across inputs.
  int32_t AddItem(const char*, const void*, int32_t, int32_t* newRecordId) override {
    *newRecordId = ++lastId_;
    return 200;
  }
  int32_t DeleteItem(const char*, int32_t) override { return 200; }
  int32_t ReplaceItem(const char*, const void*, int32_t) override { return 200; }
  int32_t ShowMessage(const char*) override { return 0; }
  int16_t GetDatabaseTimes(const char*, uint32_t* created, uint32_t* modified) override {
    *created = *modified = 0;
    return 0;
  }
  char* GetWorkFolder() override { return folder_.data(); }
  bool ReadPreferences(uint8_t*) override { return false; }
  int32_t WritePreferences(const uint8_t*) override { return 0; }
  DeviceInfo* GetDeviceInfo() override { return &device_; }
  void ReleaseDeviceInfo(DeviceInfo*) override {}
  uint32_t GetFreeMemory() override { return 1000000; }
  int32_t InstallFile(const char*) override { return 0; }
  void SyncFinished() override {}

 private:
  // The buffer is four bytes, "rec" plus its terminator, and the reported length counts the
  // terminator; it comes from malloc so ReleaseBuffer's free matches it.
  static int32_t HandOut(void** data, int32_t* length) {
    *data = std::malloc(4);
    std::memcpy(*data, "rec", 4);
    *length = 4;
    return 200;
  }
  std::string folder_;
  DeviceInfo device_{};
  int32_t lastId_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Host and feature persist between inputs, but the host is set again and its folder wiped on
  // every call.
  static FuzzHost host;
  static SyncFeature feature;
  feature.SetHost(&host);
  host.Wipe();

  // The session points at this stack target, so the session may only use it during this call.
  SyncTarget target;
  std::memset(&target, 0, sizeof target);
  target.databaseName = const_cast<char*>("Notes");
  target.syncMode = 200;

  SyncSession* session = SessionSlot();
  // The session slot is reused, so it is zeroed before the connection, auth type, mode and target
  // are filled in, and no state carries over from an earlier input.
  std::memset(static_cast<void*>(session), 0, sizeof *session);
  session->connection.url = TextDuplicate("http://127.0.0.1/");
  session->authType = TextDuplicate("auth-clear");
  session->syncMode = 200;
  session->targets = &target;
  // Routing parser events to the dispatcher makes the parse drive the command handlers.
  session->reader.deliver = DispatchElementEvent;

  // The whole input is one chunk and the parse result is ignored, so malformed messages still
  // reach the composer below.
  XmlParseChunk(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), &session->reader, session);
  XmlNode* reply = ComposeReplyPackage(session);
  // Measuring the encoded length walks the whole reply tree through the serializer.
  if (reply != nullptr) XmlEncodedLength(reply);
  ResetReplyState(session);
  XmlFreeTree(reply);
  // The reply is cleaned up first, then targets and leftover session memory, so nothing allocated
  // for this input outlives the call.
  PruneTargets(session);
  ReleaseSessionLeftovers(session);
  return 0;
}
