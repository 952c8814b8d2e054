// The status window on its own thread, as the session thread sees it: opened
// before the session connects, fed texts and percentages, closed at the end.
#pragma once
#include <cstdint>

#include "platform/ui/types.h"
#include "session/sync_session.h"

// Name of the auto-reset event the status thread signals when its window
// exists and again when its loop has ended.
constexpr const char* kCloseThreadEvent = "eventclosethread";

// Starts the status thread and waits until it has made its window.
void OpenStatusWindow(SyncSession* session);
// Hands the text and percentage over synchronously, unless they and the item
// name are what the window was last told.
void ShowStatus(StatusWindowHandle window, const char* text, uint32_t percent);
// Asks the window to close (message 1025); no window is fine.
void RequestStatusWindowClose(StatusWindowHandle window);
// Waits up to 2 s for the thread's closing signal and up to 2 s for the
// thread itself, then lets the thread go.
void AwaitStatusThreadEnd();

// The dialog's message handler: animation timer, Cancel, texts, close.
platform::ui::LResult StatusDialogProc(platform::ui::Window dialog, uint32_t message, platform::ui::WParam wParam,
                                       platform::ui::LParam lParam);

// Shared with the dialog: the last item name shown and whether it changed.
constexpr int kItemNameSize = 75;
extern char LastItemName[kItemNameSize];
extern volatile uint8_t ItemNameChanged;
// Set by the dialog's Cancel button.
extern volatile uint8_t CancelFlag;
