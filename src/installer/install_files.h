// What the installer puts in place.
#pragma once
#include <array>

// Copied from the source folder into the Palm Desktop folder, in this order.
constexpr std::array<const char*, 4> kDesktopLibraries = {
    "HttpLink.dll", "CVDesktop.dll", "CVRegistration.dll", "SyncAgent.dll"};

// Queued for installation on each chosen user's handheld, in this order.
constexpr std::array<const char*, 6> kHandheldFiles = {
    "CorvaneHR.prc",     "CVane-AdsStorage.prc", "CVReader.prc",
    "CVaneSync.prc",     "CVane-AdsInfo.pdb",    "CVane-AppsInfo.pdb"};

constexpr const char* kInstallAideLibrary = "Instaide.dll";
constexpr const char* kConduitManagerLibrary = "CondMgr.dll";
