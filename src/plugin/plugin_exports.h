// The twelve functions the host looks up in SyncAgent.dll. C linkage keeps the
// names undecorated; the version script keeps every other symbol hidden.
#pragma once
#include <cstdint>

// A declaration is enough, because the exports pass only pointers to it.
class FeatureInterface;

// C linkage keeps the names unmangled, and default visibility exports these symbols even when the
// rest are built hidden.
#define SYNCAGENT_EXPORT extern "C" __attribute__((visibility("default")))

SYNCAGENT_EXPORT bool GetPluginSystemVersion(int32_t* first, int32_t* second);
// Each text export follows CopyTextOut: a null buffer returns the length plus one, and 0 means
// nothing was copied.
SYNCAGENT_EXPORT int32_t GetPluginType(char* buffer, int32_t length);
SYNCAGENT_EXPORT int32_t GetPluginName(char* buffer, int32_t length);
SYNCAGENT_EXPORT int32_t GetPluginCopyright(char* buffer, int32_t length);
SYNCAGENT_EXPORT int32_t GetPluginDescription(char* buffer, int32_t length);
SYNCAGENT_EXPORT bool GetPluginVersion(int32_t* first, int32_t* second);
SYNCAGENT_EXPORT bool GetNumberOfSupportedFeatures(int32_t* count);
SYNCAGENT_EXPORT int32_t GetSupportedFeatureName(uint32_t index, char* buffer, int32_t length);
SYNCAGENT_EXPORT int32_t GetSupportedFeatureClassName(uint32_t index, char* buffer, int32_t length);
SYNCAGENT_EXPORT bool GetSupportedFeatureClassVersion(uint32_t index, int32_t* first, int32_t* second);
// The object is allocated inside the library and is deleted by DestroyFeatureObject.
SYNCAGENT_EXPORT bool CreateFeatureObject(FeatureInterface** object, const char* className,
                                          int32_t versionFirst, int32_t versionSecond,
                                          const char* featureName, uint32_t reserved);
SYNCAGENT_EXPORT bool DestroyFeatureObject(FeatureInterface* object);
