#include "conduit/conduit_help.h"

#include <string>

#include "conduit/conduit_module.h"
#include "platform/ui/system.h"

void OpenConduitHelp(platform::ui::Window owner) {
  const std::string folder = ConduitModuleFolder();
  if (folder.empty()) return;
  const std::string file = folder + kConduitHelpFile;
  if (platform::ui::WinHelp(owner, file, platform::ui::HELP_CONTEXT, kConduitHelpTopic)) return;
  // There is no help viewer for HotSync's help here: say what would open.
  platform::ui::MessageBox(owner,
                           "Help would open " + file + " at topic " + std::to_string(kConduitHelpTopic) + ".",
                           "Help", platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
}
