#include "conduit/conduit_help.h"

#include <string>

#include "conduit/conduit_module.h"
#include "platform/ui/system.h"

void OpenConduitHelp(platform::ui::Window owner) {
  const std::string folder = ConduitModuleFolder();
  if (folder.empty()) return;
  platform::ui::WinHelp(owner, folder + kConduitHelpFile, platform::ui::HELP_CONTEXT, kConduitHelpTopic);
}
