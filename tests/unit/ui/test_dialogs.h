// Dialogs of a small test module, shaped like the system's status window,
// user list and action dialog.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

namespace uitest {

inline const std::string kModule = "uitest.dll";
constexpr int kStatusDialog = 101;
constexpr int kListDialog = 200;
constexpr int kActionDialog = 300;
constexpr int kFrameBitmap = 102;
constexpr int kGreyBitmap = 103;

// Registers the module's resources (once).
void RegisterTestResources();

// The action dialog's outcome, filled by ActionProc on OK.
struct ActionChoice {
  int initialRadio = 404;
  int action = -1;
  int kind = -1;
};
// Radio buttons 404-407 chosen by the dialog itself, check box 411, OK (1)
// ends with 0, Cancel (2) with 1, Help (9) and F1 open help. lParam of
// WM_INITDIALOG is an ActionChoice*.
platform::ui::LResult ActionProc(platform::ui::Window dialog, std::uint32_t message, platform::ui::WParam wParam,
                                 platform::ui::LParam lParam);

}  // namespace uitest
