#pragma once
// Rectangle packing: every copy packed as its bounding box by the
// maximal-rectangles free-space method with a bottom-left choice of
// position. Five orders of the copies are tried and the best packing kept.
// Holes of parts are ignored and the cancel flag is never polled.

#include <span>
#include <vector>

#include "core/geometry/nesting/nesting.hpp"

namespace core::nesting::rect_pack {

// In the packing frame: relative to the start corner of the usable
// rectangle, x and y growing away from it.
struct FreeRect {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
};

// Takes the placed rectangle out of the free list: every free rectangle it
// overlaps (by more than 1e-7 on both axes) is replaced by its up to four
// maximal pieces outside it (left, right, below, above), then rectangles
// that lie inside another (within 1e-7) are removed, the earlier of two
// equal ones staying. Survivors keep their order.
void split_free(std::vector<FreeRect>& free, const FreeRect& placed);

NestResult pack_rectangles(std::span<const NestPart> parts, const NestSettings& settings);

}  // namespace core::nesting::rect_pack
