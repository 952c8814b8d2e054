// CVRegistration's resources: the conduit's name and action texts, the two
// "Change HotSync Action" dialogs and the four action pictures.
#pragma once
#include "platform/ui/resources.h"

constexpr const char* kCVRegistrationModule = "CVRegistration.dll";

// String ids.
constexpr int kConduitNameString = 1;
constexpr int kCurrentSettingsString = 8004;  // "%s's Current Settings:"
constexpr int kSynchronizeString = 8005;
constexpr int kDesktopOverwritesString = 8006;
constexpr int kHandheldOverwritesString = 8007;
constexpr int kDoNothingString = 8008;
constexpr int kActionGroupString = 8009;

// Dialogs: the full form shown from HotSync, the short form for ConfigureConduit.
constexpr int kActionDialogFull = 101;
constexpr int kActionDialogShort = 399;

// Controls of both dialogs.
constexpr int kActionGroupBox = 403;
constexpr int kSynchronizeRadio = 404;
constexpr int kDesktopOverwritesRadio = 405;
constexpr int kHandheldOverwritesRadio = 406;
constexpr int kDoNothingRadio = 407;
constexpr int kSetAsDefaultBox = 411;
constexpr int kHelpButton = 9;
constexpr int kFirstActionPicture = 1000;  // 1000-1003 show bitmaps 103-106
constexpr int kFirstActionBitmap = 103;
constexpr int kActionCount = 4;
// Only in the full form.
constexpr int kDefaultActionField = 1004;
constexpr int kNextActionField = 1005;
constexpr int kCurrentSettingsGroup = 1006;

// Everything above, for registration under kCVRegistrationModule.
platform::ui::ResourceTable CVRegistrationResources();
