#pragma once
// Lining a dragged sheet up with the others in the sheets view: its left
// and right edges and its centre line are pulled onto another sheet's
// edges and centre line when they come within a threshold, and likewise on
// the other axis. Pure: rectangles in, position and guide lines out.

#include <cstdint>
#include <vector>

#include "core/document/project/project.hpp"

namespace app::sheets::sheet_snap {

// A guide line: axis 0 is a vertical line at x = `position` running from
// `start` to `end` in y; axis 1 a horizontal line at y = `position` from
// `start` to `end` in x.
struct Guide {
  std::uint32_t axis = 0;
  float position = 0.0f;
  float start = 0.0f;
  float end = 0.0f;
  bool operator==(const Guide&) const = default;
};

struct SnapResult {
  float x = 0.0f;
  float y = 0.0f;
  std::vector<Guide> guides;  // a vertical one first when both exist
  bool operator==(const SnapResult&) const = default;
};

// For each other sheet in order, the pairs (other left, left), (other left,
// right), (other right, left), (other right, right) and (other centre,
// centre) are tried, and those on the other axis alike; a pair counts within
// `threshold` (inclusive) and a later one replaces the kept one only when
// strictly nearer.
SnapResult snap(const core::project_store::SheetRect& dragged,
                const std::vector<core::project_store::SheetRect>& others, float threshold);

}  // namespace app::sheets::sheet_snap
