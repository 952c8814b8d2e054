/*
 * Runs the modal dialog in which the user picks this conduit's HotSync action. ShowActionDialog
 * passes the configuration block as the dialog's init parameter. WM_INITDIALOG keeps the block in
 * currentBlock, checks the radio button for its temporary action, and fills in texts and pictures.
 * OK writes the checked radio's action and the preference kind back into the block. The pointer is
 * valid only during the modal call and is cleared when that call returns.
 */
#include "conduit/action_dialog.h"

#include <cstring>
#include <string>

#include "conduit/conduit_help.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/resources.h"
#include "platform/ui/system.h"
#include "resources/cvregistration_resources.h"

namespace {

using namespace platform::ui;

// The colour that CreateMappedBitmap replaces with the button-face colour.
constexpr std::uint32_t kPictureBackground = 0xC0C0C0;  // light grey in the artwork

// The block of the dialog on screen; HotSync shows one dialog at a time.
ConduitCfgBlock* currentBlock = nullptr;

std::string ModuleString(int id) {
  char text[256];
  LoadString(kCVRegistrationModule, id, text, sizeof text);
  return text;
}

// Fast and slow sync both show Synchronize, and ActionForRadio maps that back to
// CONDUIT_SYNC_FAST, so a slow sync confirmed with OK becomes fast. An unknown action shows Do
// Nothing.
int RadioForAction(int32_t action) {
  switch (action) {
    case CONDUIT_SYNC_FAST:
    case CONDUIT_SYNC_SLOW: return kSynchronizeRadio;
    case CONDUIT_SYNC_PC_TO_HH: return kDesktopOverwritesRadio;
    case CONDUIT_SYNC_HH_TO_PC: return kHandheldOverwritesRadio;
    default: return kDoNothingRadio;
  }
}

int32_t ActionForRadio(int radio) {
  switch (radio) {
    case kSynchronizeRadio: return CONDUIT_SYNC_FAST;
    case kDesktopOverwritesRadio: return CONDUIT_SYNC_PC_TO_HH;
    case kHandheldOverwritesRadio: return CONDUIT_SYNC_HH_TO_PC;
    default: return CONDUIT_SYNC_DO_NOTHING;
  }
}

// The action texts 8005-8008 follow the radio buttons' order.
std::string ActionText(int radio) { return ModuleString(kSynchronizeString + (radio - kSynchronizeRadio)); }

// Relies on the radio ids being consecutive with Do Nothing last. When no earlier radio is
// checked, the result is Do Nothing.
int CheckedRadio(Window dialog) {
  for (int radio = kSynchronizeRadio; radio < kDoNothingRadio; ++radio) {
    if (IsDlgButtonChecked(dialog, radio) == BST_CHECKED) return radio;
  }
  return kDoNothingRadio;
}

// Bitmaps 103-106 into pictures 1000-1003, the artwork's light grey shown
// in the current button-face colour.
void LoadActionPictures(Window dialog) {
  // A picture control that the template lacks is skipped.
  for (int i = 0; i < kActionCount; ++i) {
    const Window picture = GetDlgItem(dialog, kFirstActionPicture + i);
    if (picture == kNoWindow) continue;
    SetControlImage(picture, CreateMappedBitmap(kCVRegistrationModule, kFirstActionBitmap + i, 0,
                                                kPictureBackground, GetSysColor(COLOR_BTNFACE)));
  }
}

// "<user>'s Current Settings:"; the user name field may fill its 64 bytes.
std::string CurrentSettingsTitle(const ConduitCfgBlock& block) {
  std::string title = ModuleString(kCurrentSettingsString);
  // strnlen stops at the end of the field, so a name that fills all of its bytes without a
  // terminator is still read in full.
  const std::string user(block.userName, strnlen(block.userName, sizeof block.userName));
  const size_t slot = title.find("%s");
  // Only the first "%s" is replaced. A text without one is used as it stands.
  if (slot != std::string::npos) title.replace(slot, 2, user);
  return title;
}

void InitialiseDialog(Window dialog, ConduitCfgBlock* block) {
  currentBlock = block;
  SetDlgItemText(dialog, kActionGroupBox, ModuleString(kActionGroupString));
  SetWindowText(dialog, ModuleString(kConduitNameString));
  LoadActionPictures(dialog);
  const int radio = RadioForAction(block->temporaryAction);
  CheckRadioButton(dialog, kSynchronizeRadio, kDoNothingRadio, radio);
  // A block with creator 0, like the zero-initialised one from ConfigureConduit, leaves the
  // summary fields as the template has them.
  if (block->creator != 0) {
    SetDlgItemText(dialog, kNextActionField, ActionText(radio));
    SetDlgItemText(dialog, kDefaultActionField, ActionText(RadioForAction(block->permanentAction)));
    SetDlgItemText(dialog, kCurrentSettingsGroup, CurrentSettingsTitle(*block));
  }
  // Set-as-default starts unchecked each time, so OK records a temporary preference unless the
  // user checks it.
  CheckDlgButton(dialog, kSetAsDefaultBox, BST_UNCHECKED);
}

LResult HandleCommand(Window dialog, WParam command) {
  switch (command) {
    case kSynchronizeRadio:
    case kDesktopOverwritesRadio:
    case kHandheldOverwritesRadio:
    case kDoNothingRadio:
      // CheckRadioButton also unchecks the other radios in the range.
      CheckRadioButton(dialog, kSynchronizeRadio, kDoNothingRadio, static_cast<int>(command));
      return 1;
    case IDOK:
      currentBlock->newAction = ActionForRadio(CheckedRadio(dialog));
      currentBlock->preferenceKind = IsDlgButtonChecked(dialog, kSetAsDefaultBox) == BST_CHECKED
                                         ? CONDUIT_PREF_PERMANENT
                                         : CONDUIT_PREF_TEMPORARY;
      // 0 after OK and 1 after Cancel are the values that ShowActionDialog returns.
      EndDialog(dialog, 0);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, 1);
      return 1;
    case kHelpButton:
      OpenConduitHelp(dialog);
      return 1;
    default:
      return 0;
  }
}

LResult ActionDialogProc(Window dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitialiseDialog(dialog, reinterpret_cast<ConduitCfgBlock*>(lParam));
      return 1;
    case WM_COMMAND:
      return HandleCommand(dialog, wParam);
    case WM_HELP:
      OpenConduitHelp(dialog);
      return 1;
    // The pictures are remapped so the grey follows the new button-face colour.
    case WM_SYSCOLORCHANGE:
      LoadActionPictures(dialog);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

LResult ShowActionDialog(int templateId, ConduitCfgBlock* block) {
  const LResult result = DialogBoxParam(kCVRegistrationModule, templateId, GetForegroundWindow(),
                                        ActionDialogProc, reinterpret_cast<LParam>(block));
  // Cleared once the modal loop has ended, so no later message can reach a block that is gone.
  currentBlock = nullptr;
  return result;
}
