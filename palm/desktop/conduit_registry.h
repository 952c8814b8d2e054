// The conduit registry: the Palm Desktop folder's `conduits` file, one
// conduit a line, fields separated by commas:
//   creator,type,library,folder,file,priority      e.g. CVan,1,CVDesktop.dll,CVDesktop,Corvane.dat,2
// The library is a file name in the Palm Desktop folder or an absolute path.
#pragma once
#include <string>
#include <vector>

namespace palm {

struct ConduitEntry {
  std::string creator;  // four characters
  int type = 1;
  std::string library;
  std::string folder;
  std::string file;
  int priority = 2;
};

// A text a registry field can hold: no comma, no line break, no NUL.
bool IsValidRegistryText(const std::string& text);

bool ReadConduits(const std::string& desktop, std::vector<ConduitEntry>& conduits, std::string& error);
bool WriteConduits(const std::string& desktop, const std::vector<ConduitEntry>& conduits, std::string& error);
// The entry of that creator, or null.
ConduitEntry* FindConduit(std::vector<ConduitEntry>& conduits, const std::string& creator);
// The conduits in the order HotSync runs them: by priority, then as registered.
std::vector<ConduitEntry> ConduitsInRunOrder(std::vector<ConduitEntry> conduits);

}  // namespace palm
