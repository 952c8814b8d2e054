// Internal: calling a window's procedure with the system's default handling,
// and running work on the thread that owns a window.
#pragma once
#include <functional>

#include "platform/ui/state.h"
#include "platform/ui/types.h"

namespace platform::ui::detail {

// A private message: lParam points to a std::function<LResult()> to run.
constexpr std::uint32_t kRunOnThread = 0x03F0;

// Calls the dialog procedure and applies the default handling of what it
// left unhandled. Must run on the window's thread, with the mutex released.
LResult CallWindow(Window window, std::uint32_t message, WParam wParam, LParam lParam);

// SendMessage without the public filter on the private message.
LResult SendToWindow(Window window, std::uint32_t message, WParam wParam, LParam lParam);

// Runs action on the thread that owns the window (through SendMessage).
LResult RunOnWindowThread(Window window, const std::function<LResult()>& action);

// With the mutex held: releases senders still waiting on messages for the
// window and drops its queued messages and timers.
void ForgetWindowMessages(System& sys, const WindowObject& window);

}  // namespace platform::ui::detail
