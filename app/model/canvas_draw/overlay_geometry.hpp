#pragma once
// Canvas geometry for the overlay, editing and picking handlers, applied to
// whole lists: world points mapped to the screen, joined-path segments
// turned about a pivot, and the screen-space corner records of a regular
// polygon with corner fillets, from which the hit test builds its outline.
// Nothing keeps state: every function builds a new list.

#include <cstdint>
#include <span>
#include <vector>

#include "app/model/canvas_draw/filleted_outlines.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::canvas_draw {

using core::geometry::PointF64;

// What the world-to-screen mapping reads of the canvas transform: the
// material's rectangle on screen at the current zoom (before the pan), the
// material size in project units, the pan and the reference point.
struct ScreenMapping {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float material_width = 1.0f;
  float material_height = 1.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;

  // Screen pixels (y down) of a world point (y up), in 32-bit arithmetic.
  PointF32 world_to_screen(float x, float y) const;
  // Pixels per project unit across and down.
  float scale_x() const { return (right - left) / material_width; }
  float scale_y() const { return (bottom - top) / material_height; }
};

// Every point mapped, in order: no point dropped, merged or added, a ring
// neither closed nor opened. 64-bit points are narrowed to 32 bits first.
std::vector<PointF32> world_to_screen_points(const ScreenMapping& mapping, std::span<const PointF32> points);
std::vector<PointF32> world_to_screen_points(const ScreenMapping& mapping, std::span<const PointF64> points);

// ---- Turning joined paths ---------------------------------------------------------

// A stored rotation after a turn: 0 for a value that is not finite; else
// the remainder of a / 360 with a's sign, and 0 when its size is below
// 0.0001 or at least 359.9999.
float wrap_rotation(float degrees);

// One segment turned about (pivot_x, pivot_y) by an angle with the given
// cosine and sine (`degrees` is added to an arc's rotation): a line's ends
// turn; an arc's centre turns and its angles, radius and direction stay.
core::drawing::JoinedPathSegment rotate_joined_path_segment(const core::drawing::JoinedPathSegment& segment,
                                                            float pivot_x, float pivot_y, float cosine, float sine,
                                                            float degrees);

// Every segment turned by `degrees` (counter-clockwise in the world), the
// cosine and sine taken once.
std::vector<core::drawing::JoinedPathSegment> rotate_joined_path_segments(
    std::span<const core::drawing::JoinedPathSegment> segments, float pivot_x, float pivot_y, float degrees);

// ---- Picking filleted polygons ------------------------------------------------------

// One record per screen vertex of a regular polygon (at least 3; indices
// wrap). Radii are in project units and become pixels at `pixels_per_unit`;
// a missing type is Regular. Rounds come from the round-fillet maths,
// dog-bones as in dogbone_corner, and T-bones are plain half circles on the
// edge towards the previous vertex (entry) or the next one (exit).
std::vector<CornerRecord> polygon_screen_corner_records(std::span<const PointF32> vertices,
                                                        const CornerMap<float>& radii,
                                                        const CornerMap<FilletType>& types, float pixels_per_unit);

// The outline the hit test measures against: record 0's end, then for each
// record after it and record 0 again its start and its arc (16 segments for
// rounds, 32 for dog-bones and T-bones; T-bones always turn the same way).
std::vector<PointF32> polygon_screen_outline(std::span<const CornerRecord> records);

}  // namespace app::canvas_draw
