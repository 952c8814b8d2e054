// RegImport's resources: the user-selection dialog.
#pragma once
#include "platform/ui/resources.h"

// The module name the table is registered under; unlike CVRegistration's, it has no extension.
constexpr const char* kRegImportModule = "RegImport";

constexpr int kImportDialog = 101;
constexpr int kUserList = 1000;
constexpr int kImportButton = 1;
constexpr int kCloseButton = 2;

platform::ui::ResourceTable RegImportResources();
