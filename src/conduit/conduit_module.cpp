#include "conduit/conduit_module.h"

#include "palm/hotsync/conduit_api.h"
#include "platform/modules.h"
#include "resources/cvregistration_resources.h"

namespace {

// The library's resources are there from the moment it is loaded until it is
// unloaded, as a Windows module's are.
const platform::ui::ResourceRegistration kResources(CVRegistrationResources());

}  // namespace

std::string ConduitModuleFolder() {
  std::string path = platform::ModulePathOf(reinterpret_cast<const void*>(&OpenConduit));
  const size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return "";
  path.resize(separator + 1);
  return path;
}
