// The handheld's device profile, kept in its folder as device.ini: one
// "Key=Value" a line; blank lines and lines starting with '#' or '[' are skipped.
#pragma once
#include <cstdint>
#include <string>

namespace palm {

struct DeviceProfile {
  std::string osName = "Palm OS";
  std::string softwareVersion = "5.4.9";
  int screenWidth = 320;
  int screenHeight = 320;
  int screenDepth = 16;
  std::string deviceId = "CORVANE-SIM";
  std::string language = "en";
  std::string charset = "windows-1252";
  std::string timeZone = "UTC";
  std::string endianness = "big";
  std::string syncChannel = "cradle";
  uint32_t memorySize = 16u * 1024 * 1024;
};

// Unknown keys are ignored; a missing key keeps its default. False with the
// reason for a malformed line or number.
bool ParseDeviceProfile(const std::string& text, DeviceProfile& profile, std::string& error);
std::string FormatDeviceProfile(const DeviceProfile& profile);

}  // namespace palm
