// The "Change HotSync Action" dialog: one procedure for the full form (101,
// from HotSync) and the short form (399, from ConfigureConduit).
#pragma once
#include "palm/hotsync/conduit_api.h"
#include "platform/ui/types.h"

// Shows dialog `templateId` modally over the foreground window. OK writes
// the chosen action and preference kind into the block. Returns 0 after OK,
// 1 after Cancel, -1 when the dialog could not be shown.
platform::ui::LResult ShowActionDialog(int templateId, ConduitCfgBlock* block);
