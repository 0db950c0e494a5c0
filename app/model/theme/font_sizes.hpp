#pragma once
// Which sizes of the interface font the toolkit's atlas holds. Every size
// costs atlas building and texture upload before the first frame, and the
// first screens draw with only a few of them; so the program starts with
// those (first_screens) and adds the rest once the first frame is on the
// screen. A frame that asks for a size the atlas does not hold yet is drawn
// with the nearest held one and must not be shown: the rest is built and the
// frame drawn again.

#include <array>
#include <cstddef>

#include "app/model/theme/theme_style.hpp"

namespace app::theme {

class FontSizes {
 public:
  // Every size of kFontSizes.
  static FontSizes all();
  // The sizes the welcome screen and the project screen draw their first
  // frame with.
  static FontSizes first_screens();

  bool holds(std::size_t index) const { return held_[index]; }
  bool complete() const;

  // The index into kFontSizes of the held size to draw `size` with: the
  // nearest size (font_size_index) when it is held, else the held size
  // nearest to that, and the frame is marked as not to be shown.
  std::size_t pick(float size);

  // The atlas now holds every size; frames may be shown again.
  void hold_all();

  // False once the current frame asked for a size not held.
  bool frame_may_be_shown() const { return !missed_; }
  // A frame was put on the screen.
  void frame_shown() { shown_ = true; }
  // Whether the rest of the sizes are to be built before the next frame:
  // once a frame was shown, or at once when one asked for a size not held.
  bool rest_due() const { return !complete() && (shown_ || missed_); }

 private:
  std::array<bool, kFontSizes.size()> held_{};
  bool missed_ = false;
  bool shown_ = false;
};

}  // namespace app::theme
