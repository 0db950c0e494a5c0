#pragma once
// Glyph outlines: the curves of a glyph as the font parser gives them, in font
// units with y up, and their conversion into closed Path2D contours placed on
// a baseline.

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "core_types/path.hpp"

namespace core::fonts {

struct OutlinePoint {
  float x = 0;
  float y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

struct OutlineLine {
  OutlinePoint start, end;
  bool operator==(const OutlineLine&) const = default;
};
struct OutlineQuad {
  OutlinePoint start, control, end;
  bool operator==(const OutlineQuad&) const = default;
};
struct OutlineCubic {
  OutlinePoint start, control1, control2, end;
  bool operator==(const OutlineCubic&) const = default;
};

// One curve of a glyph's outline. Contours follow each other in the list; a
// new contour is recognised by its start not meeting the previous end.
using OutlineCurve = std::variant<OutlineLine, OutlineQuad, OutlineCubic>;

// The glyph's contours with every point p mapped to (x + s·p.x, y + s·p.y),
// s = font_size / units_per_em. A curve whose mapped start is more than 0.001
// away from the previous curve's mapped end (in x or in y) closes the current
// contour and begins a new one; every contour ends with `close`.
std::vector<core_types::path::Path2D> outline_to_paths(std::span<const OutlineCurve> curves, float font_size,
                                                       float units_per_em, float x, float y);

}  // namespace core::fonts
