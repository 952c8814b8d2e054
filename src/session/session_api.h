// The session operations that SyncFeature forwards. Every one works on the
// one session in the process-wide slot; the session number is ignored.
#pragma once
#include <cstdint>

struct SyncTarget;

int16_t OpenSession(int32_t number);
void ConfigureSession(int32_t number, const char* serverAddress, int16_t serverPort, const char* userName,
                      const char* password, SyncTarget* first);
void RunSession(int32_t number, int32_t* outcome, uint32_t reserved);
void CloseSession(int32_t number, void* reserved, int32_t* outcome);
int32_t ResetSession(int32_t number, int32_t* flags);
