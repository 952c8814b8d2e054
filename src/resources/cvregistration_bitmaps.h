// The four action pictures of the "Change HotSync Action" dialogs.
#pragma once
#include <vector>

#include "platform/ui/resources.h"

// Bitmaps 103-106: synchronize, desktop overwrites handheld, handheld
// overwrites desktop, do nothing. Their background is light grey (0xC0C0C0),
// which the dialog maps to the button-face colour.
std::vector<platform::ui::BitmapResource> CVRegistrationBitmaps();
