#pragma once
// The one way the shape writers reach the pocket code: every pocket of a
// shape is asked for here with its source, and the answer is the body text
// of the pocket. The writer puts its own comment line before it.
//
// Polygon pockets run through the per-thread pocket entry; polylines, joined
// paths, circles, rectangles and regular polygons through the depth passes
// of their cutter, level by level, the last three under the precision of the
// configuration's unit. The other sources still answer with the comment
// line "(Not cut: no pocket writer yet)" and no motion.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::output::pocket_entry {

using core::drawing::CornerMap;
using core::drawing::FilletType;
using core::geometry::PointF32;

// The pocket of one polygon with holes, made under the precision of the
// configuration's unit (ellipses, region components).
struct PolygonPocket {
  core::geometry::PolygonF64 polygon;
};

// A circle cut at the cutter's contact.
struct CircleAtContact {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
};

// Sources of the shaped-cutter pocket passes (flat cutters included).
struct ShapedCircle {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
};
struct RectangleSource {
  float center_x = 0.0f;
  float center_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float rotation = 0.0f;
  std::array<float, 4> corner_radius{};
  std::array<FilletType, 4> fillet_type{};
  std::array<bool, 4> internal_corners{};  // coves
};
struct RegularPolygonSource {
  std::uint64_t sides = 0;
  float center_x = 0.0f;
  float center_y = 0.0f;
  float radius = 0.0f;
  float rotation = 0.0f;
  CornerMap<float> corner_fillets;
  CornerMap<FilletType> fillet_type;
};
struct PolylineSource {
  std::vector<PointF32> points;  // world points, closed
  CornerMap<float> corner_fillets;
  CornerMap<FilletType> fillet_type;
};
struct JoinedPathSource {
  std::vector<PointF32> points;  // sampled, closed
};

using PocketRequest = std::variant<PolygonPocket, CircleAtContact, ShapedCircle, RectangleSource,
                                   RegularPolygonSource, PolylineSource, JoinedPathSource>;

// The comment line a pocket of an open line leaves in place of its body:
// an arc, or a joined path not marked closed, encloses nothing to clear.
inline constexpr std::string_view kArcNotClosedLine = "(Arc not closed, cannot generate pocket)\n";
inline constexpr std::string_view kJoinedPathNotClosedLine = "(Joined path not closed, cannot generate pocket)\n";

// The comment line of a pocket of the shape when it is an open line (an
// open polyline, an arc or an open joined path); none for any other shape.
std::optional<std::string_view> open_line_pocket_comment(const core::drawing::Shape& shape);

// The body text of the pocket. A pocket of any source but a circle whose
// zigzag rows would number more than kMaxPocketRows, or whose offset rings
// more than kMaxPocketRings (counted inward from half the narrower side of
// the outline's box), gives the refusal line alone
// (core/gcode/text/work_limits.hpp); circles count their rings themselves.
std::string pocket_body(const gcode::GCodeConfig& config, const PocketRequest& request);

}  // namespace core::gcode::output::pocket_entry
