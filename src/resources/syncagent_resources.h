// SyncAgent's resources: the status dialog and its 55 animation bitmaps.
#pragma once
#include "platform/ui/resources.h"

constexpr const char* kSyncAgentModule = "SyncAgent.dll";

constexpr int kStatusDialog = 101;
constexpr int kAnimationControl = 1000;
constexpr int kStatusTextControl = 1001;
constexpr int kProgressControl = 1002;
constexpr int kItemNameControl = 1003;
constexpr int kCancelButton = 2;

// Animation bitmaps, 40 x 40 pixels each.
constexpr int kFirstAnimationBitmap = 102;
constexpr int kLastAnimationBitmap = 156;
constexpr int kAnimationSize = 40;

platform::ui::ResourceTable SyncAgentResources();
