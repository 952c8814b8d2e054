// Every test of this binary runs on the headless display.
#include "platform/ui/system.h"

namespace {
const bool kHeadless = platform::ui::SelectDisplay(platform::ui::DisplayKind::Headless);
}
