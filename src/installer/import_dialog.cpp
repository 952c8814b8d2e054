#include "installer/import_dialog.h"

#include <vector>

#include "installer/conduit_registration.h"
#include "installer/install_files.h"
#include "installer/install_paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/system.h"
#include "resources/regimport_resources.h"

namespace {

using namespace platform::ui;

constexpr int kUserNameSize = 1000;
constexpr int kTextSlack = 5;  // bytes beyond an item's length when reading it

// The context of the dialog on screen; the program shows it once at a time.
const ImportContext* current = nullptr;

// Adds every user whose name the install aide can give; false (after the
// message) when the users cannot be counted.
bool FillUserList(Window list) {
  const int32_t count = current->aide->getUserCount();
  if (count < 0) {
    MessageBox(GetActiveWindow(), "Failed to retrieve the Hotsync users!", "", MB_OK);
    return false;
  }
  for (int32_t index = 0; index < count; ++index) {
    char name[kUserNameSize];
    int32_t size = sizeof name;
    if (current->aide->getUser(static_cast<uint32_t>(index), name, &size) < 0) continue;
    name[sizeof name - 1] = '\0';  // whatever the library did with the buffer
    ListBoxAddString(list, name);
  }
  return true;
}

// Centres the dialog on the area of a maximised window.
void CentreDialog(Window dialog) {
  Rect rect;
  if (!GetWindowRect(dialog, &rect)) return;
  const int x = (GetSystemMetrics(SM_CXMAXIMIZED) + rect.left - rect.right) / 2;
  const int y = (GetSystemMetrics(SM_CYMAXIMIZED) + rect.top - rect.bottom) / 2;
  SetWindowPos(dialog, kNoWindow, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void QueueHandheldFiles(const char* user) {
  for (const char* file : kHandheldFiles) {
    char path[kInstallPathSize];
    if (ComposeInstallPath(path, current->sourceFolder, file)) current->aide->installFile(user, path);
  }
}

// Each selected user is deselected, gets the handheld files queued and the
// desktop conduit registered; one message tells the operator when any user
// was handled.
void ImportSelectedUsers(Window dialog) {
  const Window list = GetDlgItem(dialog, kUserList);
  const int count = ListBoxGetCount(list);
  if (count == LB_ERR || count == 0) return;
  int users = 0;
  for (int index = 0; index < count; ++index) {
    if (ListBoxGetSel(list, index) <= 0) continue;
    ListBoxSetSel(list, false, index);
    const int length = ListBoxGetTextLength(list, index);
    if (length != LB_ERR) {
      std::vector<char> name(static_cast<size_t>(length) + kTextSlack);
      if (ListBoxGetText(list, index, name.data(), static_cast<int>(name.size())) != LB_ERR) {
        QueueHandheldFiles(name.data());
        ++users;
      }
    }
    RegisterDesktopConduit();
  }
  if (users > 0) {
    MessageBox(dialog,
               "Your registration information will be transferred\n"
               "to your Palm device during your next Hotsync\n"
               "synchronization session.",
               "Corvane registration:", MB_OK | MB_ICONINFORMATION);
  }
}

LResult ImportDialogProc(Window dialog, std::uint32_t message, WParam wParam, LParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const Window list = GetDlgItem(dialog, kUserList);
      if (!FillUserList(list)) {
        EndDialog(dialog, -1);
        return 1;
      }
      SetFocus(list);
      CentreDialog(dialog);
      return 0;  // the focus is set
    }
    case WM_COMMAND:
      if (CommandId(wParam) == kImportButton) {
        ImportSelectedUsers(dialog);
        return 1;
      }
      if (CommandId(wParam) == kCloseButton) {
        EndDialog(dialog, kCloseButton);
        return 1;
      }
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != SC_CLOSE) return 0;
      EndDialog(dialog, kCloseButton);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

LResult ShowImportDialog(const ImportContext* context) {
  current = context;
  const LResult result = DialogBoxParam(kRegImportModule, kImportDialog, kNoWindow, ImportDialogProc, 0);
  current = nullptr;
  return result;
}
