// Conduit Manager over the Palm Desktop folder's conduit registry. Each call
// reads the registry, changes one conduit and writes it back atomically.
#include "palm/condmgr/condmgr.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "palm/desktop/conduit_registry.h"
#include "palm/desktop/desktop_folder.h"

namespace {

// A creator is valid only when it is non-null, exactly four bytes by strlen, and passes the
// registry's text check.
bool ValidCreator(const char* creator) {
  return creator && std::strlen(creator) == 4 && palm::IsValidRegistryText(creator);
}

bool ValidText(const char* text) {
  // Strictly shorter than CM_TEXT_SIZE, so a valid text (at most 255 bytes) fits in a
  // CmConduitInfo field with its terminator.
  return text && *text && std::strlen(text) < CM_TEXT_SIZE && palm::IsValidRegistryText(text);
}

// Finds the Palm Desktop folder in use and reads its registry.
int32_t Load(std::string& desktop, std::vector<palm::ConduitEntry>& conduits) {
  desktop = palm::DesktopFolder();
  // A missing or unrecognized folder answers CM_ERR_NO_DESKTOP. A read failure answers
  // CM_ERR_STORAGE, and ReadConduits' error text is dropped.
  if (desktop.empty() || !palm::IsDesktop(desktop)) return CM_ERR_NO_DESKTOP;
  std::string error;
  return palm::ReadConduits(desktop, conduits, error) ? CM_ERR_NONE : CM_ERR_STORAGE;
}

// Loads the registry, lets `change` edit it, and stores it.
int32_t Update(const std::function<int32_t(std::vector<palm::ConduitEntry>&)>& change) {
  std::string desktop;
  std::vector<palm::ConduitEntry> conduits;
  int32_t result = Load(desktop, conduits);
  // change runs only on a registry that loaded. Any non-zero result, from the load or the change,
  // returns before WriteConduits, so a refused edit leaves the file as it was.
  if (result == CM_ERR_NONE) result = change(conduits);
  if (result != CM_ERR_NONE) return result;
  std::string error;
  return palm::WriteConduits(desktop, conduits, error) ? CM_ERR_NONE : CM_ERR_STORAGE;
}

// Sets one field of a registered creator.
int32_t SetField(const char* creator, const std::function<void(palm::ConduitEntry&)>& set) {
  // The creator is checked before the registry is read; an unregistered creator answers
  // CM_ERR_NOT_REGISTERED, and nothing is written.
  if (!ValidCreator(creator)) return CM_ERR_BAD_ARGUMENT;
  return Update([&](std::vector<palm::ConduitEntry>& conduits) {
    palm::ConduitEntry* entry = palm::FindConduit(conduits, creator);
    if (!entry) return CM_ERR_NOT_REGISTERED;
    set(*entry);
    return CM_ERR_NONE;
  });
}

}  // namespace

extern "C" {

int32_t CmInstallConduit(const CmConduitInfo* info) {
  // memchr finds a terminator inside the five bytes before strlen runs, so an unterminated creator
  // array is refused without reading past it.
  if (!info || !memchr(info->creator, '\0', sizeof info->creator) || !ValidCreator(info->creator)) {
    return CM_ERR_BAD_ARGUMENT;
  }
  for (const char* text : {info->library, info->folder, info->file}) {
    // The same bound applies to each text field: a terminator must lie within its CM_TEXT_SIZE
    // bytes.
    if (!memchr(text, '\0', CM_TEXT_SIZE) || !ValidText(text)) return CM_ERR_BAD_ARGUMENT;
  }
  return Update([&](std::vector<palm::ConduitEntry>& conduits) {
    // The braced values must follow ConduitEntry's member order.
    palm::ConduitEntry entry{info->creator, info->conduitType, info->library, info->folder, info->file,
                             info->priority};
    // A creator already registered has its entry replaced whole, so installing twice leaves one
    // entry and never answers CM_ERR_ALREADY_REGISTERED.
    if (palm::ConduitEntry* existing = palm::FindConduit(conduits, info->creator)) {
      *existing = entry;
    } else {
      conduits.push_back(entry);
    }
    return CM_ERR_NONE;
  });
}

int32_t CmInstallCreator(const char* creator, int32_t conduitType) {
  if (!ValidCreator(creator)) return CM_ERR_BAD_ARGUMENT;
  return Update([&](std::vector<palm::ConduitEntry>& conduits) {
    if (palm::ConduitEntry* existing = palm::FindConduit(conduits, creator)) {
      existing->type = conduitType;
    } else {
      // A new entry holds only creator and type; its other fields keep ConduitEntry's defaults.
      palm::ConduitEntry entry;
      entry.creator = creator;
      entry.type = conduitType;
      conduits.push_back(entry);
    }
    return CM_ERR_NONE;
  });
}

int32_t CmSetCreatorName(const char* creator, const char* library) {
  // The text is checked before the creator, and either failure answers CM_ERR_BAD_ARGUMENT.
  if (!ValidText(library)) return CM_ERR_BAD_ARGUMENT;
  return SetField(creator, [&](palm::ConduitEntry& e) { e.library = library; });
}

int32_t CmSetCreatorDirectory(const char* creator, const char* folder) {
  if (!ValidText(folder)) return CM_ERR_BAD_ARGUMENT;
  return SetField(creator, [&](palm::ConduitEntry& e) { e.folder = folder; });
}

int32_t CmSetCreatorFile(const char* creator, const char* file) {
  if (!ValidText(file)) return CM_ERR_BAD_ARGUMENT;
  return SetField(creator, [&](palm::ConduitEntry& e) { e.file = file; });
}

int32_t CmSetCreatorPriority(const char* creator, int32_t priority) {
  // Any int32_t priority is accepted; there is no range check.
  return SetField(creator, [&](palm::ConduitEntry& e) { e.priority = priority; });
}

int32_t CmRemoveConduitByCreator(const char* creator) {
  if (!ValidCreator(creator)) return CM_ERR_BAD_ARGUMENT;
  return Update([&](std::vector<palm::ConduitEntry>& conduits) {
    // Only the first entry with this creator is removed. Returning right after erase keeps the
    // loop from using the erased iterator.
    for (auto it = conduits.begin(); it != conduits.end(); ++it) {
      if (it->creator == creator) {
        conduits.erase(it);
        return CM_ERR_NONE;
      }
    }
    return CM_ERR_NOT_REGISTERED;
  });
}

int32_t CmGetConduitCount(void) {
  std::string desktop;
  std::vector<palm::ConduitEntry> conduits;
  const int32_t result = Load(desktop, conduits);
  // A count is zero or more and an error is negative, so the sign tells the two apart. Nothing is
  // written.
  return result == CM_ERR_NONE ? static_cast<int32_t>(conduits.size()) : result;
}

}  // extern "C"
