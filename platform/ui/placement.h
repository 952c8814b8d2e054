// Internal: where the terminal display shows a dialog. A dialog the screen is
// too small for at its position is shown moved into view, and a dialog that
// was centred stays centred when the terminal is resized.
#pragma once
#include "platform/ui/display_host.h"
#include "platform/ui/types.h"

namespace platform::ui::detail {

// The rectangle moved left and up as far as needed to end inside the
// screen, but never past its top-left corner: on a screen smaller than the
// dialog its caption and first controls stay in view.
Rect IntoView(Rect rect, ScreenSize screen);
// True when the rectangle's centre is within half a cell of the screen's.
bool IsCentred(const Rect& rect, ScreenSize screen);
// The rectangle moved to the centre of the screen (its size kept).
Rect Centred(const Rect& rect, ScreenSize screen);

}  // namespace platform::ui::detail
