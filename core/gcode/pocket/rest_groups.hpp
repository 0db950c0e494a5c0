#pragma once
// Rest machining for one cutter: after a pocket has been roughed by offset
// rings or raster rows, find the material no pass came close enough to and
// return extra rings that clear it, as groups the generators append to their
// own chains.

#include <functional>
#include <vector>

#include "core/gcode/pocket/region_ops.hpp"
#include "core/geometry/clipper_binding.hpp"
#include "core_types/result.hpp"

namespace core::gcode::pocket {

struct OffsetRing {
  double offset = 0.0;
  PolygonF64 ring;  // one ring, no holes
  bool operator==(const OffsetRing&) const = default;
};

// Rings cut one after another, in order.
using OffsetRingGroup = std::vector<OffsetRing>;

// The band swept by a disc of radius w along every ring of the polygons,
// with the given join; the geometry kernel's by default.
using SweptBand =
    std::function<core_types::Result<Polygons>(const Polygons& rings, core::geometry::JoinType join, double w)>;

core_types::Result<Polygons> kernel_swept_band(const Polygons& rings, core::geometry::JoinType join, double w);

// Prior rings that are the offset pocket's levels, each level the one before
// it inset by at most `widest_step`: the outermost level's rings and the
// innermost's, each a polygon without holes.
struct NestedInsets {
  Polygons outermost;
  Polygons innermost;
  double widest_step = 0.0;
};

// The rest groups of the region for a cutter of radius r after the prior
// passes. `prior` holds the planned tool-centre rings (region_mode off: the
// offset pocket) or the regions the rows clear (region_mode on: the zigzag
// pocket); `allowance` shrinks the region first, `step` is the step-over and
// `unit_scale` one millimetre in project units. Every group holds one ring
// at offset 0.0, innermost rings of a piece first.
//
// When `nested` describes prior rings of 3,000 points or more, no step of
// its levels comes within a margin of r and the innermost level has no room
// for the cutter, the rings between leave nothing: a point within r of the
// outermost level is within r of some level's ring, and a round cap at a
// ring's sharp turn lies inside the next larger ring's bevelled band. The
// areas swept are then the outermost level grown by r with round and with
// bevelled joins, and the bands of the rings added later.
//
// With region_mode off, the bevel-joined band is computed on one worker
// thread while the calling thread computes the round band; a failure there
// fails the call with a message beginning "pocket rest bevel band". The
// pieces left over are then checked and given their rings on the worker pool
// when there are several; the round bands of their rings are swept on the
// calling thread.
core_types::Result<std::vector<OffsetRingGroup>> pocket_rest_machining_groups_impl(
    const PolygonF64& region, Polygons prior, bool region_mode, double r, double allowance, double step,
    float unit_scale, const SweptBand& band = kernel_swept_band, const NestedInsets* nested = nullptr);

// The groups without those that are empty or whose rings' centroids all lie
// strictly inside the filled centres grown by max(r, 0.2 mm).
std::vector<OffsetRingGroup> pocket_rest_groups_outside_filled_centres(std::vector<OffsetRingGroup> groups,
                                                                       const Polygons& filled, double r);

}  // namespace core::gcode::pocket
