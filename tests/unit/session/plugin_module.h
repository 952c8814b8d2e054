// SyncAgent.dll loaded as the host loads it, and one feature object from it.
#pragma once
#include <dlfcn.h>

#include <string>

#include "plugin/feature.h"

// Loads the library with RTLD_NOW, so any unresolved symbol makes the load fail at once, and
// RTLD_LOCAL, so its symbols stay out of the global namespace. It then asks the library for one
// feature object, which the tests reach through feature().
class PluginModule {
 public:
  PluginModule() {
    handle_ = dlopen((std::string(CORVANE_BIN) + "/SyncAgent.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    using Create = bool (*)(FeatureInterface**, const char*, int32_t, int32_t, const char*, uint32_t);
    auto create = reinterpret_cast<Create>(dlsym(handle_, "CreateFeatureObject"));
    destroy_ = reinterpret_cast<Destroy>(dlsym(handle_, "DestroyFeatureObject"));
    // The create call's result is not checked, so feature_ stays null if no object was produced.
    if (create != nullptr) create(&feature_, "SyncAgent Feature class", 0, 1, "SyncAgent Feature", 0);
  }
  ~PluginModule() {
    // DestroyFeatureObject is called only for a feature that was actually created.
    if (feature_ != nullptr && destroy_ != nullptr) destroy_(feature_);
  }
  FeatureInterface* feature() const { return feature_; }
  // feature() is null either because the load failed, which dlerror() explains, or because no
  // object was created.
  const char* error() const { return handle_ == nullptr ? dlerror() : "no feature object"; }

 private:
  using Destroy = bool (*)(FeatureInterface*);
  void* handle_ = nullptr;
  Destroy destroy_ = nullptr;
  FeatureInterface* feature_ = nullptr;
};
