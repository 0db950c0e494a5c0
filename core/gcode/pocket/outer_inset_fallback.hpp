#pragma once
// The outermost tool-centre layer of a region that the wanted inset leaves
// empty: the largest inset, no larger than the wanted one and no smaller
// than a floor, that still leaves something.

#include <optional>
#include <utility>

#include "core/gcode/pocket/robust_offset.hpp"

namespace core::gcode::pocket {

struct InsetLayer {
  double offset = 0.0;  // as applied, negative for an inset
  Polygons polygons;    // never empty
};

// The region inset by d (negative) when that leaves polygons; otherwise the
// largest inset x in [f, |d|] that does, with f = max(minimum − 0.01·e,
// max(1e-6·e, 1e-9)), found by bisection to within max(e, 1) × 1e-9. The
// collection parameters (bounds, reference area, e) go to the offset
// collection unchanged. Nothing for a zero d, a floor above |d|, or a region
// narrower than the floor.
std::optional<InsetLayer> outer_inset_layer_fallback(const PolygonF64& region, const Bounds& bounds, double d,
                                                     double minimum, double reference_area, float unit_scale,
                                                     double miter_limit, double arc_tolerance,
                                                     const Inflater& inflate = round_inflate);

}  // namespace core::gcode::pocket
