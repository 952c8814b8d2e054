/*
 * Keeps each module's resource table in one process-wide map keyed by module name and guarded by a
 * mutex. A ResourceRegistration adds the table when it is constructed and removes it when
 * destroyed. Lookups hold the lock while they search a table by id and return copies or shared
 * bitmap handles.
 */
#include "platform/ui/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace platform::ui {
namespace {

struct ResourceStore {
  std::mutex mutex;
  std::map<std::string, ResourceTable> modules;
};

ResourceStore& Store() {
  // A module's registration calls this from its constructor, so the store is
  // complete first and destroyed after the registration has unregistered.
  // Held by value, it goes away with a module that is unloaded.
  static ResourceStore store;
  return store;
}

// The caller must hold store.mutex; the returned pointer is valid only while that lock is held.
const ResourceTable* FindModule(const ResourceStore& store, const std::string& module) {
  auto it = store.modules.find(module);
  return it == store.modules.end() ? nullptr : &it->second;
}

}  // namespace

void RegisterResources(ResourceTable table) {
  ResourceStore& store = Store();
  std::lock_guard lock(store.mutex);
  // The name is copied before `table` is moved into the map.
  std::string name = table.module;
  store.modules[name] = std::move(table);
}

void UnregisterResources(const std::string& module) {
  ResourceStore& store = Store();
  std::lock_guard lock(store.mutex);
  store.modules.erase(module);
}

// module_ is copied in the initialiser list, before the body moves the table away.
ResourceRegistration::ResourceRegistration(ResourceTable table) : module_(table.module) {
  RegisterResources(std::move(table));
}

ResourceRegistration::~ResourceRegistration() { UnregisterResources(module_); }

// Returns the first template with a matching id; a null `out` is treated as not found.
bool FindDialogTemplate(const std::string& module, int id, DialogTemplate* out) {
  ResourceStore& store = Store();
  std::lock_guard lock(store.mutex);
  const ResourceTable* table = FindModule(store, module);
  if (!table || !out) return false;
  for (const DialogTemplate& dialog : table->dialogs) {
    if (dialog.id == id) {
      *out = dialog;
      return true;
    }
  }
  return false;
}

int LoadString(const std::string& module, int id, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = '\0';
  ResourceStore& store = Store();
  std::lock_guard lock(store.mutex);
  const ResourceTable* table = FindModule(store, module);
  if (!table) return 0;
  for (const StringResource& string : table->strings) {
    if (string.id == id) {
      // E.g. "Hello" with capacity 4 copies "Hel" and returns 3; capacity 1 gives an empty string
      // and 0.
      size_t count = std::min(string.text.size(), static_cast<size_t>(capacity - 1));
      std::memcpy(buffer, string.text.data(), count);
      buffer[count] = '\0';
      return static_cast<int>(count);
    }
  }
  return 0;
}

Bitmap LoadBitmap(const std::string& module, int id) {
  ResourceStore& store = Store();
  std::lock_guard lock(store.mutex);
  const ResourceTable* table = FindModule(store, module);
  if (!table) return nullptr;
  for (const BitmapResource& bitmap : table->bitmaps) {
    // Hands out another reference to the registered image rather than a copy.
    if (bitmap.id == id) return bitmap.bitmap;
  }
  return nullptr;
}

Bitmap CreateMappedBitmap(const std::string& module, int id, std::uint32_t /*flags*/,
                          std::uint32_t from, std::uint32_t to) {
  // The copy is made after LoadBitmap has released the lock. The shared pointer keeps the source
  // alive even if the module is unregistered meanwhile.
  Bitmap source = LoadBitmap(module, id);
  if (!source) return nullptr;
  auto mapped = std::make_shared<Image>(*source);
  // Pixels are compared as exact 32-bit values.
  std::replace(mapped->pixels.begin(), mapped->pixels.end(), from, to);
  return mapped;
}

}  // namespace platform::ui
