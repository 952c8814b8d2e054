/*
 * Builds three dialog templates, two generated bitmaps and two strings in code, and registers them
 * as the resources of kModule. RegisterTestResources must run before any dialog is created from
 * kModule; the probe calls it before DialogBoxParam. ActionProc receives an ActionChoice pointer
 * with WM_INITDIALOG, keeps it in g_choice, and writes the outcome into it when OK is pressed.
 * Because that pointer is shared state, only one action dialog can use it at a time.
 */
#include "test_dialogs.h"

#include <mutex>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/make_control.h"
#include "platform/ui/system.h"

using namespace platform::ui;

namespace uitest {
namespace {

DialogTemplate StatusDialog() {
  DialogTemplate dialog;
  dialog.id = kStatusDialog;
  dialog.caption = "Synchronization";
  dialog.cx = 232;
  dialog.cy = 92;
  dialog.style = kPopup | kCaption | kSystemMenu | kCentred | kVisible;
  // The bitmap control's image is a resource id. kFrameBitmap is registered in the same table by
  // RegisterTestResources, so the image can be found when the dialog is created.
  ControlTemplate frame = MakeControl(1000, ControlKind::StaticBitmap, "", 8, 15, 27, 25);
  frame.image = kFrameBitmap;
  dialog.controls = {frame,
                     MakeControl(1001, ControlKind::StaticText, "", 41, 7, 184, 16, kCentre | kCentreVertical),
                     MakeControl(1002, ControlKind::ProgressBar, "", 7, 48, 218, 9, kBorder),
                     MakeControl(1003, ControlKind::StaticText, "", 7, 73, 83, 8),
                     MakeControl(2, ControlKind::PushButton, "Cancel", 91, 71, 50, 14)};
  return dialog;
}

// Unlike the status and action dialogs, this style has no kCentred. The list box sorts its entries
// and allows several to be selected; Import (id 1) is the default button.
DialogTemplate ListDialog() {
  DialogTemplate dialog;
  dialog.id = kListDialog;
  dialog.caption = "Import registration information.";
  dialog.cx = 200;
  dialog.cy = 96;
  dialog.style = kModalFrame | kPopup | kCaption | kSystemMenu;
  dialog.controls = {
      MakeControl(-1, ControlKind::StaticText,
                  "Please, select the HotSync users that you want to import the registration information for.", 8,
                  0, 184, 16),
      MakeControl(1000, ControlKind::ListBox, "", 8, 24, 120, 32,
                  kSorted | kExtendedSelection | kVerticalScroll | kBorder),
      MakeControl(1, ControlKind::PushButton, "Import", 140, 24, 52, 8, kDefaultButton),
      MakeControl(2, ControlKind::PushButton, "Close", 140, 40, 52, 8)};
  return dialog;
}

// The control ids here are the ones ActionProc handles: radio buttons 404 to 407 inside group box
// 403, check box 411, and buttons 1, 2 and 9.
DialogTemplate ActionDialog() {
  DialogTemplate dialog;
  dialog.id = kActionDialog;
  dialog.caption = "Change HotSync Action";
  dialog.cx = 240;
  dialog.cy = 96;
  dialog.style = kModalFrame | kPopup | kCaption | kSystemMenu | kCentred;
  ControlTemplate picture = MakeControl(1000, ControlKind::Picture, "", 8, 16, 16, 8);
  picture.image = kGreyBitmap;
  dialog.controls = {MakeControl(403, ControlKind::GroupBox, "Action", 4, 0, 160, 56),
                     picture,
                     MakeControl(404, ControlKind::RadioButton, "&Synchronize the files", 28, 8, 132, 8),
                     MakeControl(405, ControlKind::RadioButton, "&Desktop overwrites handheld", 28, 16, 132, 8),
                     MakeControl(406, ControlKind::RadioButton, "&Handheld overwrites Desktop", 28, 24, 132, 8),
                     MakeControl(407, ControlKind::RadioButton, "Do &nothing", 28, 32, 132, 8),
                     MakeControl(411, ControlKind::CheckBox, "Set &as default", 8, 64, 100, 8),
                     MakeControl(1, ControlKind::PushButton, "OK", 176, 8, 56, 8, kDefaultButton),
                     MakeControl(2, ControlKind::PushButton, "Cancel", 176, 24, 56, 8),
                     MakeControl(9, ControlKind::PushButton, "Help", 176, 40, 56, 8)};
  return dialog;
}

// Fills pixels row by row. Rows with y < height / 2 get colour a and the rest get b. For example,
// height 4 gives rows 0 and 1 in a and rows 2 and 3 in b; an odd height 5 gives 2 rows of a (5 / 2
// = 2) and 3 rows of b.
Bitmap Pattern(int width, int height, std::uint32_t a, std::uint32_t b) {
  auto image = std::make_shared<Image>();
  image->width = width;
  image->height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image->pixels.push_back(y < height / 2 ? a : b);
  }
  return image;
}

ActionChoice* g_choice = nullptr;  // one action dialog at a time

// The buttons are tested in the order 404, 405, 406, and the first checked one decides the result.
// The value 6 is returned both for 407 and for no checked button at all.
int SelectedAction(Window dialog) {
  if (IsDlgButtonChecked(dialog, 404)) return 0;
  if (IsDlgButtonChecked(dialog, 405)) return 3;
  if (IsDlgButtonChecked(dialog, 406)) return 2;
  return 6;
}

}  // namespace

void RegisterTestResources() {
  // call_once makes repeated or concurrent calls register the table only once.
  static std::once_flag once;
  std::call_once(once, [] {
    ResourceTable table;
    table.module = kModule;
    table.dialogs = {StatusDialog(), ListDialog(), ActionDialog()};
    table.strings = {{1, "Corvane Test"}, {8004, "%s's Current Settings:"}};
    table.bitmaps = {{kFrameBitmap, Pattern(40, 40, Rgb(255, 0, 0), Rgb(0, 0, 255))},
                     {kGreyBitmap, Pattern(4, 4, 0xC0C0C0, Rgb(0, 128, 0))}};
    RegisterResources(std::move(table));
  });
}

LResult ActionProc(Window dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // lParam must point to an ActionChoice that outlives the dialog. It is dereferenced at once
      // on the next line and again on OK.
      g_choice = reinterpret_cast<ActionChoice*>(lParam);
      // initialRadio is expected to lie in 404 to 407, the range given to CheckRadioButton.
      CheckRadioButton(dialog, 404, 407, g_choice->initialRadio);
      return 1;
    case WM_HELP:
      WinHelp(dialog, "/nonexistent/hotsync.hlp", HELP_CONTEXT, 131471);
      return 1;
    case WM_COMMAND:
      switch (wParam) {  // the full command value, as the conduit compares it
        case 404:
        case 405:
        case 406:
        case 407:
          // Checking one id in the 404 to 407 range clears the other three, so exactly one radio
          // button stays checked.
          CheckRadioButton(dialog, 404, 407, static_cast<int>(wParam));
          return 1;
        case IDOK:
          g_choice->action = SelectedAction(dialog);
          // kind becomes 1 when check box 411 is ticked and 2 otherwise.
          g_choice->kind = IsDlgButtonChecked(dialog, 411) ? 1 : 2;
          // The probe shows its message box only when DialogBoxParam returns this 0.
          EndDialog(dialog, 0);
          return 1;
        case IDCANCEL:
          // On Cancel, action and kind keep their defaults of -1.
          EndDialog(dialog, 1);
          return 1;
        case 9:
          WinHelp(dialog, "/nonexistent/hotsync.hlp", HELP_CONTEXT, 131471);
          return 1;
      }
      // Commands not listed here, including any wParam with extra bits set, are reported as
      // unhandled.
      return 0;
  }
  return 0;
}

}  // namespace uitest
