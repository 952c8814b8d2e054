// Dialog 101: the operator picks HotSync users; Import queues the handheld
// files for each and registers the desktop conduit.
#pragma once
#include "installer/palm_libraries.h"
#include "platform/ui/types.h"

struct ImportContext {
  const char* sourceFolder;  // ends with a separator
  const InstallAide* aide;
};

// Shows the dialog modally with no owner and returns its result: 2 when
// closed, -1 when the users could not be listed.
platform::ui::LResult ShowImportDialog(const ImportContext* context);
