#pragma once
// Small routines of the text toolpaths: laid-out glyph outlines placed in the
// world one outline per glyph, and the test whether a point lies near any of
// a list of segments.
//
// The text generator runs at the project unit's clipping precision through
// core::geometry::with_clipper_unit_precision.

#include <span>
#include <vector>

#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core_types/path.hpp"

namespace core::gcode::profile::text_profile {

// The placement of laid-out glyphs in the world: scale about the pivot (a
// factor of magnitude at most 1e-18 counts as 1), turn by the rotation given
// as its cosine and sine, then move by the offset.
struct GlyphPlacement {
  float pivot_x = 0, pivot_y = 0;
  float offset_x = 0, offset_y = 0;
  float scale_x = 1, scale_y = 1;
  float cos = 1, sin = 0;
};

// Appends one outline per glyph, in glyph order: all of the glyph's contours
// in one path, command by command. A glyph without contours appends an empty
// path.
void append_world_glyph_outlines(std::span<const core::fonts::text_layout::GlyphLayout> glyphs,
                                 const GlyphPlacement& placement, std::vector<core_types::path::Path2D>& out);

// A segment (x1, y1) to (x2, y2).
struct Segment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Whether the point lies closer than `tol` to any segment, looking only at
// segments whose box widened by `tol` holds the point. A point exactly `tol`
// away is not near.
bool point_near_segments(double px, double py, std::span<const Segment> segments, double tol);

}  // namespace core::gcode::profile::text_profile
