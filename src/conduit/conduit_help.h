// Help for the conduit's dialogs: HotSync's own help file beside the library.
#pragma once
#include "platform/ui/types.h"

constexpr const char* kConduitHelpFile = "hotsync.hlp";
constexpr unsigned kConduitHelpTopic = 131471;  // 0x2018F, the same for both dialogs

// Opens "hotsync.hlp" from this library's folder at the conduit's topic;
// nothing opens when the library's folder cannot be had.
void OpenConduitHelp(platform::ui::Window owner);
