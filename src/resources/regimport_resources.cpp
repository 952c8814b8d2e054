/*
 * Builds RegImport's resource table, which holds a single dialog: an instruction line, a sorted
 * user list that allows several selections and scrolls vertically, and Import and Close buttons,
 * with Import as the default.
 */
#include "resources/regimport_resources.h"

#include "platform/ui/make_control.h"

namespace {

using platform::ui::ControlKind;
using platform::ui::MakeControl;

platform::ui::DialogTemplate ImportDialog() {
  platform::ui::DialogTemplate dialog;
  dialog.id = kImportDialog;
  dialog.caption = "Import registration information.";
  dialog.cx = 256;
  dialog.cy = 140;
  dialog.style = platform::ui::kModalFrame | platform::ui::kPopup | platform::ui::kCaption |
                 platform::ui::kSystemMenu;
  dialog.controls = {
      MakeControl(0, ControlKind::StaticText,
                  "Please, select the HotSync users that you want to import the registration information for.",
                  8, 6, 240, 16),
      MakeControl(kUserList, ControlKind::ListBox, "", 8, 26, 240, 80,
                  platform::ui::kSorted | platform::ui::kExtendedSelection | platform::ui::kVerticalScroll |
                      platform::ui::kBorder),
      MakeControl(kImportButton, ControlKind::PushButton, "Import", 72, 114, 48, 14, platform::ui::kDefaultButton),
      MakeControl(kCloseButton, ControlKind::PushButton, "Close", 136, 114, 48, 14),
  };
  return dialog;
}

}  // namespace

platform::ui::ResourceTable RegImportResources() {
  platform::ui::ResourceTable table;
  table.module = kRegImportModule;
  table.dialogs = {ImportDialog()};
  return table;
}
