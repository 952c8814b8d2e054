/*
 * Reads and writes the handheld's device.ini text as a DeviceProfile. Parsing walks the lines,
 * trims them, and skips comments and section headers. Each remaining line is split at its first
 * '=' and Assign stores the value in the matching field. Formatting writes every field back under
 * a single [device] header.
 */
#include "palm/handheld/device_profile.h"

#include <charconv>
#include <sstream>

namespace palm {
namespace {

// The whole text must be a number: from_chars accepts no leading spaces or '+', and any trailing
// rest fails the ptr == end test. So "320px" and "" are rejected, as are "-1" for the unsigned
// memory size and any value out of the type's range.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::string Trim(const std::string& s) {
  // Only spaces, tabs and carriage returns are trimmed; trimming the carriage return lets CRLF
  // files parse too.
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool Assign(DeviceProfile& p, const std::string& key, const std::string& value) {
  if (key == "OSName") return p.osName = value, true;
  if (key == "SwV") return p.softwareVersion = value, true;
  if (key == "ScreenWidth") return ParseNumber(value, p.screenWidth);
  if (key == "ScreenHeight") return ParseNumber(value, p.screenHeight);
  if (key == "ScreenDepth") return ParseNumber(value, p.screenDepth);
  if (key == "DevId") return p.deviceId = value, true;
  if (key == "Language") return p.language = value, true;
  if (key == "Charset") return p.charset = value, true;
  if (key == "TimeZone") return p.timeZone = value, true;
  if (key == "Endianness") return p.endianness = value, true;
  if (key == "SyncChannel") return p.syncChannel = value, true;
  if (key == "MemorySize") return ParseNumber(value, p.memorySize);
  // Unknown keys succeed without effect; only a numeric key with a bad number fails, and a
  // repeated key keeps its last value.
  return true;
}

}  // namespace

bool ParseDeviceProfile(const std::string& text, DeviceProfile& profile, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  // number counts every line, skipped ones included, so error messages point at the line as it
  // stands in the file.
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    // Only the first '=' splits the line, so a value may itself contain '='.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      error = "device.ini line " + std::to_string(number) + ": expected Key=Value";
      return false;
    }
    const std::string key = Trim(line.substr(0, equals));
    if (!Assign(profile, key, Trim(line.substr(equals + 1)))) {
      error = "device.ini line " + std::to_string(number) + ": " + key + " needs a number";
      return false;
    }
  }
  return true;
}

std::string FormatDeviceProfile(const DeviceProfile& p) {
  std::ostringstream out;
  out << "[device]\n"
      << "OSName=" << p.osName << "\nSwV=" << p.softwareVersion << "\nScreenWidth=" << p.screenWidth
      << "\nScreenHeight=" << p.screenHeight << "\nScreenDepth=" << p.screenDepth << "\nDevId=" << p.deviceId
      << "\nLanguage=" << p.language << "\nCharset=" << p.charset << "\nTimeZone=" << p.timeZone
      << "\nEndianness=" << p.endianness << "\nSyncChannel=" << p.syncChannel << "\nMemorySize=" << p.memorySize
      << "\n";
  return out.str();
}

}  // namespace palm
