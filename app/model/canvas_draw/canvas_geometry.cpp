/*
 * Turns one stored shape geometry into an outline mesh by visiting its kind and calling the
 * matching tessellator function. Acute T-bones are replaced before the visit, so every branch sees
 * the geometry that is really drawn. Fillets send squares, polygons and polylines to separate
 * functions, and joined paths are first flattened to points. The cache key function stands apart:
 * it packs what identifies a text preview into bytes and hashes them.
 */
#include "app/model/canvas_draw/canvas_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

#include "app/model/canvas_draw/filleted_outlines.hpp"
#include "core/geometry/sip_hash.hpp"
#include "core/shape_geometry/acute_tbone.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas_draw {
namespace {

namespace d = core::drawing;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// One step for every 7.5 degrees of sweep; the minimum below takes over for arcs shorter than 120
// degrees.
constexpr float kArcStep = std::numbers::pi_v<float> / 24.0f;
constexpr std::size_t kMinimumArcSteps = 16;
// A corner radius at or below this is no fillet.
constexpr float kFilletThreshold = 0.001f;
// Compared on x and y separately, in the units of the points.
constexpr float kClosingTolerance = 1e-6f;

// Start and end angles are in radians but the segment's rotation is in degrees, so only the
// rotation is converted.
void append_arc_points(std::vector<PointF32>& out, const d::ArcSegment& arc, bool first_segment) {
  const float r = arc.rotation * kDegreesToRadians;
  const float a = arc.start_angle + r;
  const float b = arc.end_angle + r;
  float sweep = b - a;
  // The sign of the sweep must match the direction flag, or the arc would run the other way round.
  // From 3π/2 to π/2 the difference is −π: with clockwise set it becomes +π, otherwise it stays.
  if (arc.clockwise && sweep < 0.0f) sweep += kTwoPi;
  if (!arc.clockwise && sweep > 0.0f) sweep -= kTwoPi;
  // A quarter turn asks for about 12 steps and is raised to 16. The finite check has to come
  // before the cast, because converting NaN or infinity to an integer is undefined.
  const float raw_steps = std::ceil(std::fabs(sweep) / kArcStep);
  // A sweep that is not finite would ask for no end of points; it gets the
  // fewest.
  const std::size_t n = std::isfinite(raw_steps) ? std::max(static_cast<std::size_t>(raw_steps), kMinimumArcSteps)
                                                  : kMinimumArcSteps;
  // Runs up to and including n, so the arc's end point is always added. Later segments start at 1,
  // since the previous segment has already added the shared point.
  for (std::size_t k = first_segment ? 0 : 1; k <= n; ++k) {
    const float theta = a + sweep * static_cast<float>(k) / static_cast<float>(n);
    out.push_back({arc.center_x + arc.radius * std::cos(theta), arc.center_y + arc.radius * std::sin(theta)});
  }
}

// The size check also keeps front and back from being called on an empty list. Two coinciding
// points count as open, and so does a NaN coordinate, because its comparison is false.
bool closes_on_itself(const std::vector<d::Point>& points) {
  if (points.size() <= 2) return false;
  return std::fabs(points.back().x - points.front().x) <= kClosingTolerance &&
         std::fabs(points.back().y - points.front().y) <= kClosingTolerance;
}

}  // namespace

// Segments are taken to meet end to end: the start of a later one is neither added nor compared,
// so a gap would be bridged by a straight edge.
std::vector<PointF32> joined_path_points(const d::JoinedPath& path) {
  std::vector<PointF32> out;
  for (std::size_t i = 0; i < path.segments.size(); ++i) {
    const bool first = i == 0;
    if (const auto* line = std::get_if<d::LineSegment>(&path.segments[i])) {
      if (first) out.push_back(line->start);
      out.push_back(line->end);
    } else {
      append_arc_points(out, std::get<d::ArcSegment>(path.segments[i]), first);
    }
  }
  return out;
}

TessellatedMesh tessellate_shape_geometry_for_canvas(const ShapeTessellator& t, const GfxCoordinateTransformer&,
                                                     const d::ShapeGeometry& stored, Rgba color, bool dashed) {
  // Holds a replacement only when there is one to draw. It must outlive the visit, because the
  // reference below may point into it.
  const std::optional<d::ShapeGeometry> dogboned =
      core::geometry::acute_tbone::geometry_with_acute_tbones_as_dogbones(stored);
  const d::ShapeGeometry& geometry = dogboned ? *dogboned : stored;

  return std::visit(
      [&](const auto& g) -> TessellatedMesh {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) {
          // One radius above the threshold is enough to take the fillet path, which then receives
          // all the radii. A NaN radius fails the comparison and does not count.
          const bool filleted = std::any_of(g.corner_radius.begin(), g.corner_radius.end(),
                                            [](float r) { return r > kFilletThreshold; });
          if (filleted) {
            const SquareFillets fillets{g.corner_radius, g.fillet_type, g.internal_corners};
            return tessellate_square_with_fillets(t, fillets, g.center_x, g.center_y, g.width, g.height, g.rotation,
                                                  color, dashed);
          }
          return t.tessellate_square(g.center_x, g.center_y, g.width, g.height, g.rotation, color, dashed);
        } else if constexpr (std::is_same_v<G, d::Circle>) {
          return t.tessellate_circle(g.center_x, g.center_y, g.radius, color, dashed);
        } else if constexpr (std::is_same_v<G, d::Ellipse>) {
          return t.tessellate_ellipse(g.center_x, g.center_y, g.radius_x, g.radius_y, g.rotation, color, dashed);
        } else if constexpr (std::is_same_v<G, d::Polygon>) {
          if (g.corner_fillets.empty()) {
            return t.tessellate_polygon(g.sides, g.center_x, g.center_y, g.radius, g.rotation, color, dashed);
          }
          const PolygonNumbers numbers{g.sides, g.center_x, g.center_y, g.radius, g.rotation};
          // The fillet type is passed on only to the function that handles all types; the other
          // one gets just the corner fillets.
          if (needs_all_fillet_types(g.fillet_type)) {
            return tessellate_polygon_with_all_fillets(t, numbers, g.corner_fillets, g.fillet_type, color, dashed);
          }
          return tessellate_polygon_with_fillets(t, numbers, g.corner_fillets, color, dashed);
        } else if constexpr (std::is_same_v<G, d::Polyline>) {
          // The rotation is worked into the points here, so none of the calls below takes an
          // angle.
          const std::vector<d::Point> points = d::polyline_world_points(g.points, g.rotation);
          if (!g.corner_fillets.empty()) {
            return tessellate_polyline_with_fillets(t, points, g.corner_fillets, g.fillet_type, color, dashed);
          }
          // Reached only without fillets. A polyline stores no closed flag that is read here; it
          // counts as closed when its last point returns to its first.
          if (closes_on_itself(points)) return t.tessellate_closed_polyline(points, color, dashed);
          return t.tessellate_polyline(points, color, dashed);
        } else if constexpr (std::is_same_v<G, d::Arc>) {
          // Adding the same rotation to both angles turns the arc without changing its sweep.
          const float r = g.rotation * kDegreesToRadians;
          return t.tessellate_arc(g.clockwise, g.center_x, g.center_y, g.radius, g.start_angle + r, g.end_angle + r,
                                  color, dashed);
        } else if constexpr (std::is_same_v<G, d::JoinedPath>) {
          const std::vector<PointF32> points = joined_path_points(g);
          // Here the path's own flag decides, whether or not the end points coincide.
          if (g.closed) return t.tessellate_closed_polyline(points, color, dashed);
          return t.tessellate_polyline(points, color, dashed);
        } else if constexpr (std::is_same_v<G, d::Text>) {
          // Built from the whole geometry variant, not from the visited text. Text that yields no
          // layout parameters draws an empty mesh.
          const std::optional<core::fonts::text_layout::TextLayoutParams> params =
              core::fonts::text_layout::TextLayoutParams::from_text_geometry(geometry);
          return params ? t.tessellate_text(*params, color, dashed) : TessellatedMesh{};
        } else if constexpr (std::is_same_v<G, d::RasterImage>) {
          Rgba faded = color;
          // NaN opacity counts as none.
          const float opacity = g.opacity >= 0.0f ? std::min(g.opacity, 1.0f) : 0.0f;
          // Scales the alpha already in the colour: 0.8 with an opacity of 0.5 gives 0.4, and an
          // opacity of 3 counts as 1.
          faded[3] *= opacity;
          // The image is stored by its minimum corner while the square is placed by its centre:
          // min_x 10 with width 40 gives 30.
          return t.tessellate_square(g.min_x + g.width / 2.0f, g.min_y + g.height / 2.0f, g.width, g.height,
                                     g.rotation, faded, dashed);
        } else if constexpr (std::is_same_v<G, d::Model3d>) {
          if (!dashed) return {};
          const auto& m = *g.model;
          return t.tessellate_square(m.center[0], m.center[1], m.size[0], m.size[1], m.rotation, color, dashed);
        } else {
          // A geometry kind added to the variant without a branch of its own stops the build here
          // instead of being drawn as a region.
          static_assert(std::is_same_v<G, d::Region>);
          return t.tessellate_region(g.components, color, dashed);
        }
      },
      geometry);
}

std::uint64_t font_preview_cache_key(std::uint64_t shape_index, std::uint64_t geometry_revision,
                                     const core::fonts::FontType& font, std::uint64_t style_key,
                                     std::uint32_t zoom_bucket) {
  std::vector<std::byte> bytes;
  // Copies the value's memory as it lies, so keys depend on the machine's byte order and suit a
  // cache within one program run.
  const auto put = [&bytes](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::byte*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  const auto put_text = [&](std::string_view text) {
    put(text.data(), text.size());
    // The byte 0xFF cannot occur in valid UTF-8, so it marks where a text ends. Without it, family
    // "ab" with a following "c" could give the same bytes as "a" with "bc".
    const std::uint8_t end = 0xFF;
    put(&end, 1);
  };
  put(&shape_index, sizeof shape_index);
  put(&geometry_revision, sizeof geometry_revision);
  // Written for every font, so that kinds which add nothing more still get different keys. The
  // fixed 64-bit width keeps the field the same size everywhere.
  const std::uint64_t kind = font.index();
  put(&kind, sizeof kind);
  if (const auto* system = std::get_if<core::fonts::SystemFont>(&font)) {
    put_text(system->family);
    // Tells a font without a path from one whose path is empty.
    const std::uint8_t has_path = system->path ? 1 : 0;
    put(&has_path, 1);
    if (system->path) put_text(system->path->generic_string());
    const auto face = static_cast<std::uint8_t>(system->face);
    put(&face, 1);
  }
  // These last two fields have a fixed size and need no end mark. A change in either gives a new
  // key, so a mesh kept for another style or zoom bucket is not reused.
  put(&style_key, sizeof style_key);
  put(&zoom_bucket, sizeof zoom_bucket);
  return core::geometry::sip_hash_1_3(bytes);
}

}  // namespace app::canvas_draw
