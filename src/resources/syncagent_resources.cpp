// The status dialog as a template, and the animation drawn in code: a ring of
// twelve dots with a bright head that travels once round every twelve frames
// while the ring's hue drifts, so each of the 55 frames differs.
#include "resources/syncagent_resources.h"

#include <cmath>

#include "platform/ui/make_control.h"

namespace {

using platform::ui::ControlKind;
using platform::ui::MakeControl;

// The status window: an animation bitmap starting at the first frame, centred status text, a
// progress bar, an item name and a Cancel button.
platform::ui::DialogTemplate StatusDialogTemplate() {
  platform::ui::DialogTemplate dialog;
  dialog.id = kStatusDialog;
  dialog.caption = "Synchronization";
  dialog.cx = 232;
  dialog.cy = 92;
  dialog.font = "MS Sans Serif";
  dialog.fontSize = 8;
  dialog.style = platform::ui::kPopup | platform::ui::kCaption | platform::ui::kSystemMenu |
                 platform::ui::kCentred | platform::ui::kVisible;
  platform::ui::ControlTemplate animation =
      MakeControl(kAnimationControl, ControlKind::StaticBitmap, "", 8, 15, 27, 25);
  animation.image = kFirstAnimationBitmap;
  dialog.controls.push_back(animation);
  dialog.controls.push_back(MakeControl(kStatusTextControl, ControlKind::StaticText, "", 41, 7, 184, 16,
                                        platform::ui::kCentre | platform::ui::kCentreVertical));
  platform::ui::ControlTemplate progress =
      MakeControl(kProgressControl, ControlKind::ProgressBar, "", 7, 48, 218, 9, platform::ui::kBorder);
  progress.rangeMin = 0;
  // The bar's range is 0 to 100, so positions given to it are on that scale.
  progress.rangeMax = 100;
  dialog.controls.push_back(progress);
  dialog.controls.push_back(MakeControl(kItemNameControl, ControlKind::StaticText, "", 7, 73, 83, 8));
  dialog.controls.push_back(MakeControl(kCancelButton, ControlKind::PushButton, "Cancel", 91, 71, 50, 14));
  return dialog;
}

// Each channel is 150+100·sin(hue+phase), with phases about a third of a turn apart, scaled by
// `level`. For example, frame 0 at level 1 gives (150, 236, 63). The hue advances 0.11 radians
// each frame.
uint32_t Shade(double level, int frame) {
  const double hue = frame * 0.11;
  auto channel = [&](double phase) {
    return static_cast<uint8_t>(std::lround(level * (150.0 + 100.0 * std::sin(hue + phase))));
  };
  return platform::ui::Rgb(channel(0.0), channel(2.1), channel(4.2));
}

platform::ui::Bitmap AnimationFrame(int frame) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr int kDots = 12;
  auto image = std::make_shared<platform::ui::Image>();
  image->width = kAnimationSize;
  image->height = kAnimationSize;
  image->pixels.assign(kAnimationSize * kAnimationSize, platform::ui::Rgb(255, 255, 255));
  // The head is the bright dot and moves one dot each frame.
  const int head = frame % kDots;
  for (int dot = 0; dot < kDots; ++dot) {
    const double angle = 2 * kPi * dot / kDots;
    // Dots sit on a circle of radius 14 around (20, 20), so with a radius of 3 they reach pixel
    // 37.
    const double cx = 20 + 14 * std::cos(angle), cy = 20 + 14 * std::sin(angle);
    // Counts how many dots the head has passed. Adding kDots keeps the operand non-negative: for
    // head 0 and dot 11, the result is 1.
    const int behind = (head - dot + kDots) % kDots;
    // Levels fall from 1.0 through 0.75 and 0.5 down to about 0.295 for the dot 11 places behind.
    const double level = behind == 0 ? 1.0 : 0.25 + 0.5 / behind;
    for (int y = 0; y < kAnimationSize; ++y)
      for (int x = 0; x < kAnimationSize; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 9.0)
          image->pixels[y * kAnimationSize + x] = Shade(level, frame);
  }
  return image;
}

}  // namespace

platform::ui::ResourceTable SyncAgentResources() {
  platform::ui::ResourceTable table;
  table.module = kSyncAgentModule;
  table.dialogs.push_back(StatusDialogTemplate());
  // Bitmap id n gets frame n-kFirstAnimationBitmap, so the first bitmap is frame 0.
  for (int id = kFirstAnimationBitmap; id <= kLastAnimationBitmap; ++id)
    table.bitmaps.push_back({id, AnimationFrame(id - kFirstAnimationBitmap)});
  return table;
}
