// SyncAgent.dll as the host uses it: loaded from the host's own folder, every
// one of its twelve exports checked, and its feature object created by the
// name, class and version the module itself describes.
#pragma once
#include <string>

#include "src/plugin/feature.h"

class AgentModule {
 public:
  AgentModule() = default;
  ~AgentModule();
  AgentModule(const AgentModule&) = delete;
  AgentModule& operator=(const AgentModule&) = delete;

  // False with a reason when the module, an export or the object is missing.
  bool Load(const std::string& path, std::string& error);
  FeatureInterface* feature() const { return feature_; }

 private:
  void* handle_ = nullptr;
  FeatureInterface* feature_ = nullptr;
  bool (*destroy_)(FeatureInterface*) = nullptr;
};

// The folder this library was loaded from, ending in "/".
std::string OwnFolder();
