#pragma once
// Corners of regular polygons and stars, and the recognition of a star in a
// polyline. Polygons are a shape kind of their own; a star is stored as a
// closed polyline of alternating tips and inner corners, and is read back
// from its points so that the star editor, the canvas and the draft can
// treat it as a star again.
//
// Both follow one rule: vertex 0 straight above the centre, the others
// clockwise, the whole then turned counter-clockwise by the rotation
// (degrees) about the centre.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/settings/ui_drafts.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

using core::drawing::Point;

struct StarParams {
  std::uint32_t points = 0;  // tips
  float center_x = 0.0f;
  float center_y = 0.0f;
  float outer_radius = 0.0f;  // centre to tips
  float inner_ratio = 0.0f;   // inner radius ÷ outer radius
  float rotation = 0.0f;      // degrees, counter-clockwise; 0 puts the first tip on top
};

// The 2n corners of a star of n = max(points, 2) tips: even corners at the
// outer radius, odd ones at the inner radius (the ratio clamped to [0, 1]),
// corner i at the angle π/2 − i·π/n before the turn.
std::vector<Point> star_world_vertices(std::uint32_t points, float center_x, float center_y, float outer_radius,
                                       float inner_ratio, float rotation);

// The corners of a regular polygon of max(sides, 3) corners.
using core::geometry::outline::regular_polygon_world_vertices;

// The star's corners followed by its first corner again: the closed outline
// a star polyline stores.
std::vector<Point> star_polyline_points_from_params(const StarParams& star);

// The star that the points draw, in their own frame (a closing point that
// repeats the first within 0.001 is left out): an even number of at least 4
// corners that a star rebuilt from their mean centre, the mean distances of
// the even and odd corners and the first corner's angle matches within 0.05
// at every corner. None for anything else, a regular polygon included.
std::optional<StarParams> parse_star_polyline(const std::vector<Point>& points);

// The star of a polyline shape, its own rotation added to the one its points
// show; none for other kinds and for polylines that are no star.
std::optional<StarParams> star_params_of_shape(const core::drawing::Shape& shape);

// `star_params_of_shape`; a filled draft slot takes those values too (an
// empty slot stays empty).
std::optional<StarParams> sync_star_draft_from_shape(std::optional<app::state::StarDraft>& draft,
                                                     const core::drawing::Shape& shape);

// Whether the shape is a star polyline that the parameters describe: centre
// and outer radius within 0.05, the same number of tips, ratios within 0.005
// and rotations within 0.5 degree of each other across the full turn.
bool star_draft_matches_shape(const StarParams& star, const core::drawing::Shape& shape);

}  // namespace app::drawing_ops
