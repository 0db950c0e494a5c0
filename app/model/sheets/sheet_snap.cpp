/*
 * Looks for the smallest shift that lines a dragged rectangle up with another one. The same search
 * runs once per axis on the unmoved rectangle, so the two results are independent and may come
 * from different sheets. Both shifts are applied before a guide is built, because a guide has to
 * span the sheet where it ends up.
 */
#include "app/model/sheets/sheet_snap.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

namespace app::sheets::sheet_snap {
namespace {

using core::project_store::SheetRect;

struct Candidate {
  float shift = 0.0f;
  float target = 0.0f;
  std::size_t sheet = 0;
};

// One axis: `low` and `size` of the dragged sheet, and each other sheet's.
template <class LowOf, class SizeOf>
std::optional<Candidate> snap_axis(float low, float size, const std::vector<SheetRect>& others, float threshold,
                                   LowOf low_of, SizeOf size_of) {
  const float high = low + size;
  const float centre = low + size / 2.0f;
  std::optional<Candidate> kept;
  float kept_distance = 0.0f;
  for (std::size_t i = 0; i < others.size(); ++i) {
    const float o_low = low_of(others[i]);
    const float o_high = o_low + size_of(others[i]);
    const float o_centre = o_low + size_of(others[i]) / 2.0f;
    const float pairs[5][2] = {{o_low, low}, {o_low, high}, {o_high, low}, {o_high, high}, {o_centre, centre}};
    for (const auto& [target, source] : pairs) {
      const float distance = std::fabs(target - source);
      // Written as a negation so that a NaN distance or threshold is skipped rather than kept.
      if (!(distance <= threshold)) continue;
      if (kept && !(distance < kept_distance)) continue;
      // The shift is signed: a left edge at 103 against a right edge at 100 gives 100 - 103 = -3,
      // which moves the sheet back.
      kept = Candidate{target - source, target, i};
      kept_distance = distance;
    }
  }
  return kept;
}

}  // namespace

SnapResult snap(const SheetRect& dragged, const std::vector<SheetRect>& others, float threshold) {
  SnapResult out{dragged.x, dragged.y, {}};
  if (others.empty()) return out;
  const std::optional<Candidate> across = snap_axis(
      dragged.x, dragged.width, others, threshold, [](const SheetRect& r) { return r.x; },
      [](const SheetRect& r) { return r.width; });
  const std::optional<Candidate> down = snap_axis(
      dragged.y, dragged.height, others, threshold, [](const SheetRect& r) { return r.y; },
      [](const SheetRect& r) { return r.height; });
  if (across) out.x += across->shift;
  if (down) out.y += down->shift;
  // Uses the already shifted y: another sheet from 0 to 50 and a 20 high one snapped to 50 give a
  // guide from 0 to 70.
  if (across) {
    const SheetRect& o = others[across->sheet];
    out.guides.push_back(
        {0, across->target, std::min(o.y, out.y), std::max(o.y + o.height, out.y + dragged.height)});
  }
  if (down) {
    const SheetRect& o = others[down->sheet];
    out.guides.push_back({1, down->target, std::min(o.x, out.x), std::max(o.x + o.width, out.x + dragged.width)});
  }
  return out;
}

}  // namespace app::sheets::sheet_snap
