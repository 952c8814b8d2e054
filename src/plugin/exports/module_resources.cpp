// The module's resources are registered for as long as it is loaded.
#include "platform/ui/resources.h"
#include "resources/syncagent_resources.h"

namespace {

const platform::ui::ResourceRegistration kResources(SyncAgentResources());

}  // namespace
