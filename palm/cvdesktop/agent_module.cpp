/*
 * Opens a shared library, checks that every expected export is there before calling any of them,
 * and asks the library for its feature's name, class name and version. It then has the library
 * create the feature object from exactly those answers. The object and the library handle stay
 * with the AgentModule until its destructor ends them: first the object, then the library.
 */
#include "palm/cvdesktop/agent_module.h"

#include <dlfcn.h>

#include <vector>

namespace {

// Twelve names, all required: a library missing any of them is rejected before any of its code
// runs.
const char* const kExports[] = {
    "GetPluginSystemVersion",       "GetPluginType",
    "GetPluginName",                "GetPluginCopyright",
    "GetPluginDescription",         "GetPluginVersion",
    "GetNumberOfSupportedFeatures", "GetSupportedFeatureName",
    "GetSupportedFeatureClassName", "GetSupportedFeatureClassVersion",
    "CreateFeatureObject",          "DestroyFeatureObject",
};

using TextQuery = int32_t (*)(uint32_t, char*, int32_t);
using VersionQuery = bool (*)(uint32_t, int32_t*, int32_t*);
using Create = bool (*)(FeatureInterface**, const char*, int32_t, int32_t, const char*, uint32_t);

// A feature text sized by asking with a null buffer first.
std::string FeatureText(TextQuery query) {
  // The first call, with a null buffer, returns the length needed. A length that is zero, negative
  // or over 4096 gives "".
  const int32_t needed = query(0, nullptr, 0);
  if (needed <= 0 || needed > 4096) return "";
  // The extra zeroed byte terminates the text even when the query fills all of the needed bytes
  // without a terminator.
  std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
  query(0, buffer.data(), needed);
  return std::string(buffer.data());
}

}  // namespace

AgentModule::~AgentModule() {
  // The object is destroyed before dlclose, because destroy_ points into the library that dlclose
  // may unmap.
  if (feature_ != nullptr && destroy_ != nullptr) destroy_(feature_);
  if (handle_ != nullptr) dlclose(handle_);
}

bool AgentModule::Load(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every symbol at load time, so a library with an unresolvable dependency
  // fails here, with dlerror's reason, and not during a synchronization.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + path + ": " + (reason ? reason : "unknown reason");
    return false;
  }
  for (const char* name : kExports) {
    // Checking all exports first means none of the dlsym results cast below can be null.
    if (dlsym(handle_, name) == nullptr) {
      error = path + " does not export " + name;
      return false;
    }
  }
  int32_t first = 0, second = 0;
  auto version = reinterpret_cast<VersionQuery>(dlsym(handle_, "GetSupportedFeatureClassVersion"));
  const std::string name = FeatureText(reinterpret_cast<TextQuery>(dlsym(handle_, "GetSupportedFeatureName")));
  const std::string className =
      FeatureText(reinterpret_cast<TextQuery>(dlsym(handle_, "GetSupportedFeatureClassName")));
  auto create = reinterpret_cast<Create>(dlsym(handle_, "CreateFeatureObject"));
  destroy_ = reinterpret_cast<bool (*)(FeatureInterface*)>(dlsym(handle_, "DestroyFeatureObject"));
  if (!version(0, &first, &second) || !create(&feature_, className.c_str(), first, second, name.c_str(), 0)) {
    // Clearing feature_ keeps the destructor from destroying an object that was never created. The
    // handle stays open until the destructor closes it.
    feature_ = nullptr;
    error = path + " would not create its feature object";
    return false;
  }
  return true;
}

std::string OwnFolder() {
  Dl_info info{};
  // dladdr on a function of this library yields the path of the file it was loaded from. A path
  // with no "/" is taken to be in the working folder.
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) return "";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}
