#pragma once
// What a trim click leaves of the paths it affects. The picked stretch (and
// the stretches of paths through the same point) goes; what remains of each
// path becomes an open piece, or a closed outline when the remainder of a
// closed path can be capped along the geometry that cut it. Texts and
// regions are trimmed by area: a ring whose removed stretch lies inside
// another closed shape loses every part inside that shape, and so do the
// rings it encloses. Pieces meeting at the two cut points can be joined.
//
// Run inside `with_trim_unit`: every tolerance follows the thread's trim
// tolerance scale.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/shape_geometry/trim/trim_span.hpp"

namespace core::geometry::trim {

struct TrimPieces {
  std::vector<std::pair<std::size_t, TrimPath>> pieces;  // (shape index, piece), in order
  std::vector<bool> touched;                             // per shape
  std::vector<std::size_t> path_counts;                  // per shape: how many paths it had
};

// The pieces after a click at `click`; none when no path lies within the
// pick tolerance.
std::optional<TrimPieces> trim_pieces(std::span<const core::drawing::Shape> shapes, bool join_at_cuts,
                                      PointF32 click, float pick_tolerance);

// Closes an open piece along the cutter that bridges its ends most shortly,
// never across the deleted-side point `removed`. Closed cutters serve, and a
// straight chord may close the piece, only with `area_capping`. A piece
// nothing closes comes back as it was.
TrimPath try_cap_open_with_cutter(const TrimPath& piece, std::span<const TrimPath> cutters, bool area_capping,
                                  PointF32 removed);

// Whether some closed cutter holds both q and p.
bool on_deleted_side_of_closed_cutters(std::span<const TrimPath> cutters, PointF32 p, PointF32 q);

}  // namespace core::geometry::trim
