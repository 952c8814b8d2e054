// The plug-in's exported functions: descriptions of the library and its one
// feature, and creation and destruction of the feature object.
#include <cstring>
#include <new>

#include "plugin/feature.h"
#include "plugin/plugin_exports.h"
#include "plugin/text_out.h"

namespace {

// One row for each feature the library offers. CreateFeatureObject must match both names and both
// version numbers to a row, and `kind` then picks what CreateOfKind builds.
struct FeatureRow {
  const char* featureName;
  const char* className;
  int32_t versionFirst;
  int32_t versionSecond;
  int32_t kind;  // 0 creates a SyncFeature
};

constexpr FeatureRow kFeatureTable[] = {
    {"SyncAgent Feature", "SyncAgent Feature class", 0, 1, 0},
};
// Derived from the table, so every index check follows it; with one row, only index 0 is valid.
constexpr uint32_t kFeatureCount = sizeof(kFeatureTable) / sizeof(kFeatureTable[0]);

// Writes nothing and returns false unless both pointers are non-null.
bool WritePair(int32_t* first, int32_t* second, int32_t a, int32_t b) {
  if (first == nullptr || second == nullptr) return false;
  *first = a;
  *second = b;
  return true;
}

// Only `a` may be null, and a null name never matches; `b` always comes from the table.
bool SameName(const char* a, const char* b) { return a != nullptr && std::strcmp(a, b) == 0; }

// Kind 0 is the only known kind; any other gives null, which CreateFeatureObject reports as false.
// A failed nothrow allocation also gives null.
FeatureInterface* CreateOfKind(int32_t kind) {
  if (kind != 0) return nullptr;
  return new (std::nothrow) SyncFeature();
}

}  // namespace

bool GetPluginSystemVersion(int32_t* first, int32_t* second) {
  // The result is true even when a null pointer leaves both values unwritten.
  WritePair(first, second, 0, 2);
  return true;
}

// These four go through CopyTextOut with truncation allowed, so a null buffer returns the size
// needed.
int32_t GetPluginType(char* buffer, int32_t length) { return CopyTextOut("", buffer, length, true); }
int32_t GetPluginName(char* buffer, int32_t length) { return CopyTextOut("", buffer, length, true); }
int32_t GetPluginCopyright(char* buffer, int32_t length) { return CopyTextOut("", buffer, length, true); }
int32_t GetPluginDescription(char* buffer, int32_t length) { return CopyTextOut("", buffer, length, true); }

bool GetPluginVersion(int32_t* first, int32_t* second) {
  WritePair(first, second, 0, 1);
  return true;
}

bool GetNumberOfSupportedFeatures(int32_t* count) {
  if (count != nullptr) *count = static_cast<int32_t>(kFeatureCount);
  return true;
}

// An index out of range returns 0 and leaves the buffer untouched.
int32_t GetSupportedFeatureName(uint32_t index, char* buffer, int32_t length) {
  if (index >= kFeatureCount) return 0;
  return CopyTextOut(kFeatureTable[index].featureName, buffer, length, true);
}

int32_t GetSupportedFeatureClassName(uint32_t index, char* buffer, int32_t length) {
  if (index >= kFeatureCount) return 0;
  return CopyTextOut(kFeatureTable[index].className, buffer, length, true);
}

bool GetSupportedFeatureClassVersion(uint32_t index, int32_t* first, int32_t* second) {
  if (index >= kFeatureCount) return false;
  // A null pointer also gives false, through WritePair.
  return WritePair(first, second, kFeatureTable[index].versionFirst, kFeatureTable[index].versionSecond);
}

// Example: class "SyncAgent Feature class", version 0.1 and feature "SyncAgent Feature" build a
// SyncFeature. Any other combination returns false and leaves `*object` as it was.
bool CreateFeatureObject(FeatureInterface** object, const char* className, int32_t versionFirst,
                         int32_t versionSecond, const char* featureName, uint32_t /*reserved*/) {
  if (object == nullptr) return false;
  for (const FeatureRow& row : kFeatureTable) {
    if (row.versionFirst != versionFirst || row.versionSecond != versionSecond) continue;
    if (!SameName(className, row.className) || !SameName(featureName, row.featureName)) continue;
    FeatureInterface* created = CreateOfKind(row.kind);
    if (created == nullptr) return false;
    *object = created;
    return true;
  }
  return false;
}

bool DestroyFeatureObject(FeatureInterface* object) {
  // FeatureRoot's destructor is virtual, so SyncFeature's destructor runs and clears
  // CurrentFeature when it points at this object. A null object is a no-op that still returns
  // true.
  delete object;
  return true;
}
