/*
 * Builds CVRegistration's resource table: the two "Change HotSync Action" dialogs, the strings and
 * the action bitmaps. ActionControls lays out the controls both dialogs share below a given top: a
 * group of four picture-and-radio rows, a default check box and three buttons. FullActionDialog
 * puts a current-settings group above them and starts them at 48, while ShortActionDialog starts
 * them at 0. ActionDialog supplies the caption and style both forms share. Index i links picture
 * control 1000+i, radio kSynchronizeRadio+i and bitmap 103+i.
 */
#include <string>
#include <vector>

#include "platform/ui/make_control.h"
#include "resources/cvregistration_bitmaps.h"
#include "resources/cvregistration_resources.h"

namespace {

using platform::ui::ControlKind;
using platform::ui::MakeControl;
using platform::ui::ControlTemplate;
using platform::ui::DialogTemplate;

// A 16-unit row matches the picture height, so the pictures stack without gaps.
constexpr int kActionRowHeight = 16;  // two terminal rows; one dialog unit row is 8 high

// The controls both forms share, the action group's top at `top`.
std::vector<ControlTemplate> ActionControls(int top) {
  const char* const radioTexts[kActionCount] = {
      "&Synchronize the files", "&Desktop overwrites handheld", "&Handheld overwrites Desktop",
      "Do &nothing"};
  std::vector<ControlTemplate> controls;
  // The group is 80 high: the last row starts at top+60, and its picture ends at top+76, inside
  // the box.
  controls.push_back(MakeControl(kActionGroupBox, ControlKind::GroupBox, "", 7, top, 176, 80));
  for (int i = 0; i < kActionCount; ++i) {
    // Example: with top 48, row 2 is at 48+12+32 = 92, and its 8-high radio text at 96 sits
    // centred on the 16-high picture.
    const int y = top + 12 + i * kActionRowHeight;
    ControlTemplate picture = MakeControl(kFirstActionPicture + i, ControlKind::Picture, "", 14, y, 20, 16);
    picture.image = kFirstActionBitmap + i;
    controls.push_back(picture);
    controls.push_back(MakeControl(kSynchronizeRadio + i, ControlKind::RadioButton, radioTexts[i], 40, y + 4, 136, 8));
  }
  // Placed at top+88, below the group box's bottom edge at top+80.
  controls.push_back(MakeControl(kSetAsDefaultBox, ControlKind::CheckBox, "Set &as default", 7, top + 88, 100, 8));
  controls.push_back(MakeControl(1, ControlKind::PushButton, "OK", 192, top + 8, 48, 14, platform::ui::kDefaultButton));
  controls.push_back(MakeControl(2, ControlKind::PushButton, "Cancel", 192, top + 24, 48, 14));
  controls.push_back(MakeControl(kHelpButton, ControlKind::PushButton, "Help", 192, top + 40, 48, 14));
  return controls;
}

DialogTemplate ActionDialog(int id, int width, int height) {
  DialogTemplate dialog;
  dialog.id = id;
  dialog.caption = "Change HotSync Action";
  dialog.cx = width;
  dialog.cy = height;
  dialog.style = platform::ui::kModalFrame | platform::ui::kPopup | platform::ui::kCaption |
                 platform::ui::kSystemMenu | platform::ui::kCentred;
  return dialog;
}

DialogTemplate FullActionDialog() {
  // The full form's lowest control is the check box, at 48+88; it ends at 144, leaving 8 units to
  // the height of 152.
  DialogTemplate dialog = ActionDialog(kActionDialogFull, 290, 152);
  dialog.controls = {
      MakeControl(kCurrentSettingsGroup, ControlKind::GroupBox, "", 7, 0, 276, 40),
      MakeControl(0, ControlKind::StaticText, "Default HotSync Action:", 14, 8, 96, 8),
      MakeControl(kDefaultActionField, ControlKind::StaticText, "", 112, 8, 168, 8),
      MakeControl(0, ControlKind::StaticText, "Next HotSync Action:", 14, 24, 96, 8),
      MakeControl(kNextActionField, ControlKind::StaticText, "", 112, 24, 168, 8),
  };
  for (ControlTemplate& control : ActionControls(48)) dialog.controls.push_back(control);
  return dialog;
}

DialogTemplate ShortActionDialog() {
  DialogTemplate dialog = ActionDialog(kActionDialogShort, 248, 112);
  // In the short form the check box ends at 96 and the buttons end at x=240, inside 248 by 112.
  dialog.controls = ActionControls(0);
  return dialog;
}

}  // namespace

platform::ui::ResourceTable CVRegistrationResources() {
  platform::ui::ResourceTable table;
  table.module = kCVRegistrationModule;
  table.dialogs = {FullActionDialog(), ShortActionDialog()};
  table.strings = {
      {kConduitNameString, "Corvane Registration"},
      {kCurrentSettingsString, "%s's Current Settings:"},
      {kSynchronizeString, "Synchronize the files."},
      {kDesktopOverwritesString, "Desktop overwrites Palm organizer."},
      {kHandheldOverwritesString, "Palm organizer overwrites Desktop."},
      {kDoNothingString, "Do Nothing."},
      {kActionGroupString, "TODO - Put conduit action string here"},
  };
  // Bitmaps are built fresh on every call, so each table owns its own images.
  table.bitmaps = CVRegistrationBitmaps();
  return table;
}
