// Resources as data: dialog templates, string tables and bitmaps, kept per
// module ("SyncAgent.dll", ...) and looked up by module and id.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

// Colours are 0xRRGGBB.
constexpr std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

// A picture: width x height pixels, row by row from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
// Bitmaps are shared and immutable; a bitmap is released with its last holder.
using Bitmap = std::shared_ptr<const Image>;

enum class ControlKind {
  StaticText,
  StaticBitmap,
  ProgressBar,
  ListBox,
  RadioButton,
  CheckBox,
  PushButton,
  GroupBox,
  Picture,
};

// Control style flags.
enum ControlStyle : std::uint32_t {
  kDefaultButton = 1u << 0,   // push button pressed by Enter
  kCentre = 1u << 1,          // static text centred horizontally
  kCentreVertical = 1u << 2,  // static text centred vertically
  kSorted = 1u << 3,          // list box keeps its strings sorted
  kExtendedSelection = 1u << 4,
  kVerticalScroll = 1u << 5,
  kBorder = 1u << 6,
  kAutoRadio = 1u << 7,       // radio button that checks itself when clicked
};

// Dialog style flags.
enum DialogStyle : std::uint32_t {
  kModalFrame = 1u << 0,
  kPopup = 1u << 1,
  kCaption = 1u << 2,
  kSystemMenu = 1u << 3,
  kCentred = 1u << 4,
  kVisible = 1u << 5,  // a modeless dialog shown at creation
};

// Positions and sizes are in dialog units.
struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::StaticText;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
  int rangeMin = 0, rangeMax = 100;  // progress bar
  int image = 0;                     // static bitmap / picture: first bitmap id, 0 none
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int cx = 0, cy = 0;
  std::string font = "MS Sans Serif";
  int fontSize = 8;
  std::uint32_t style = 0;
  std::vector<ControlTemplate> controls;
};

struct StringResource {
  int id = 0;
  std::string text;
};

struct BitmapResource {
  int id = 0;
  Bitmap bitmap;
};

// Everything one module brings.
struct ResourceTable {
  std::string module;
  std::vector<DialogTemplate> dialogs;
  std::vector<StringResource> strings;
  std::vector<BitmapResource> bitmaps;
};

// Adds (or replaces) a module's resources; usually done by a static
// ResourceRegistration in the module itself.
void RegisterResources(ResourceTable table);
void UnregisterResources(const std::string& module);

// Registers a module's resources for as long as it lives (load to unload).
class ResourceRegistration {
 public:
  explicit ResourceRegistration(ResourceTable table);
  ~ResourceRegistration();
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;

 private:
  std::string module_;
};

// A copy of the template, or false when the module has none with that id.
bool FindDialogTemplate(const std::string& module, int id, DialogTemplate* out);

// Copies string `id` into buffer (at most capacity - 1 bytes, always
// terminated when capacity > 0). Returns the bytes copied, 0 when there is
// no such string or no room.
int LoadString(const std::string& module, int id, char* buffer, int capacity);

// The bitmap, or null.
Bitmap LoadBitmap(const std::string& module, int id);

// A copy of bitmap `id` in which every pixel of colour `from` is `to`; null
// when there is no such bitmap. flags is kept for the classic signature (0).
Bitmap CreateMappedBitmap(const std::string& module, int id, std::uint32_t flags,
                          std::uint32_t from, std::uint32_t to);

}  // namespace platform::ui
