/*
 * Keeps one flag per entry of kFontSizes. A pick that finds its size not held records a miss,
 * which stays until hold_all sets every flag and clears it.
 */
#include "app/model/theme/font_sizes.hpp"

#include <algorithm>
#include <cmath>

namespace app::theme {

FontSizes FontSizes::all() {
  FontSizes sizes;
  sizes.held_.fill(true);
  return sizes;
}

FontSizes FontSizes::first_screens() {
  FontSizes sizes;
  // Body text (13) and labels (11, 9) on both, the welcome screen's
  // headings (18, 24).
  for (const float size : {9.0f, 11.0f, 13.0f, 18.0f, 24.0f}) sizes.held_[font_size_index(size)] = true;
  return sizes;
}

bool FontSizes::complete() const { return std::all_of(held_.begin(), held_.end(), [](bool held) { return held; }); }

std::size_t FontSizes::pick(float size) {
  const std::size_t wanted = font_size_index(size);
  if (held_[wanted]) return wanted;
  missed_ = true;
  // `best` starts on the size that is not held, so the first held one replaces it at any distance;
  // later ones must be strictly nearer. For 16, held 13 is 3 away and 18 is 2 away, so 18 wins.
  std::size_t best = wanted;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (!held_[i]) continue;
    if (!held_[best] || std::fabs(kFontSizes[i] - kFontSizes[wanted]) < std::fabs(kFontSizes[best] - kFontSizes[wanted])) {
      best = i;
    }
  }
  return best;
}

void FontSizes::hold_all() {
  held_.fill(true);
  missed_ = false;
}

}  // namespace app::theme
