// The plug-in's feature object. The host creates it through
// CreateFeatureObject and calls its operations through the virtual table, so
// the order of the operations below is part of the binary contract.
#pragma once
#include <cstdint>

class HostServices;
struct SyncTarget;

class FeatureRoot {
 public:
  virtual ~FeatureRoot() = default;
};

class FeatureInterface : public FeatureRoot {
 public:
  virtual bool Synchronize(HostServices* host, SyncTarget* first) = 0;
  virtual void SetHost(HostServices* host) = 0;
  virtual int16_t OpenSession(int32_t number) = 0;
  virtual int32_t ResetSession(int32_t number, int32_t* flags) = 0;
  virtual int32_t ReservedOperationA(int32_t value) = 0;
  virtual int32_t ReservedOperationB(int32_t value) = 0;
  virtual void ConfigureSession(int32_t number, const char* serverAddress, int16_t serverPort,
                                const char* userName, const char* password, uint32_t reserved,
                                SyncTarget* first) = 0;
  virtual void RunSession(int32_t number, int32_t* outcome, uint32_t reserved) = 0;
  virtual void CloseSession(int32_t number, void* reserved, int32_t* outcome) = 0;
};

class SyncFeature : public FeatureInterface {
 public:
  SyncFeature();
  ~SyncFeature() override;

  bool Synchronize(HostServices* host, SyncTarget* first) override;
  void SetHost(HostServices* host) override;
  int16_t OpenSession(int32_t number) override;
  int32_t ResetSession(int32_t number, int32_t* flags) override;
  int32_t ReservedOperationA(int32_t value) override;
  int32_t ReservedOperationB(int32_t value) override;
  void ConfigureSession(int32_t number, const char* serverAddress, int16_t serverPort,
                        const char* userName, const char* password, uint32_t reserved,
                        SyncTarget* first) override;
  void RunSession(int32_t number, int32_t* outcome, uint32_t reserved) override;
  void CloseSession(int32_t number, void* reserved, int32_t* outcome) override;

  HostServices* host() const { return host_; }

 private:
  HostServices* host_ = nullptr;  // not owned
};

// The live feature object; session code reaches the host only through it.
extern SyncFeature* CurrentFeature;

// The host of CurrentFeature, or null when there is none.
HostServices* CurrentHost();
