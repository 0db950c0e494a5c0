/*
 * Turns star parameters into corner points and recovers the parameters from a stored polyline.
 * Recognition estimates the centre, radii and rotation from the points, rebuilds the star with the
 * same function that draws it, and accepts the estimate only if every corner agrees. Drawing and
 * recognition therefore have to keep the same corner order and starting angle. The functions that
 * take a shape all go through `star_params_of_shape`, which adds the polyline's own rotation to
 * the one found in its points.
 */
#include "app/model/shape_geometry/polygon_vertices.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

namespace app::drawing_ops {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Rotations this small leave the corners where they are.
constexpr float kSmallestTurn = 1.1920929e-7f;

// Rotations as the drawing stores them: the remainder of a division by 360
// with its sign, none when not finite or within 0.0001 of a whole turn.
float reduce_rotation(float degrees) { return core::drawing::wrap_stored_rotation(degrees); }

// Averages every second point from `first`, so 0 measures the tips and 1 the inner corners. There
// must be a point at `first`, or the division is 0 by 0; the caller makes sure of at least four.
float mean_distance(const std::vector<Point>& points, std::size_t first, float cx, float cy) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = first; i < points.size(); i += 2) {
    sum += std::hypot(points[i].x - cx, points[i].y - cy);
    ++count;
  }
  return static_cast<float>(sum / static_cast<double>(count));
}

}  // namespace

std::vector<Point> star_world_vertices(std::uint32_t points, float center_x, float center_y, float outer_radius,
                                       float inner_ratio, float rotation) {
  // Counts of 0, 1 and 2 all give two tips, that is four corners.
  const std::uint32_t n = points < 3 ? 2 : points;
  const float ratio = std::clamp(inner_ratio, 0.0f, 1.0f);
  const float inner_radius = outer_radius * ratio;
  std::vector<Point> out;
  out.reserve(2 * static_cast<std::size_t>(n));
  for (std::uint32_t i = 0; i < 2 * n; ++i) {
    // The angle falls as i grows, which makes the order clockwise. With 5 tips the step is 36
    // degrees: the first tip is at 90, the next inner corner at 54, the next tip at 18.
    const float a = kPi / 2.0f - static_cast<float>(i) * kPi / static_cast<float>(n);
    const float r = i % 2 == 0 ? outer_radius : inner_radius;
    out.push_back({center_x + r * std::cos(a), center_y + r * std::sin(a)});
  }
  if (std::fabs(rotation) > kSmallestTurn) {
    const float theta = rotation * kDegreesToRadians;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    for (Point& p : out) {
      const float dx = p.x - center_x;
      const float dy = p.y - center_y;
      p = {center_x + c * dx - s * dy, center_y + s * dx + c * dy};
    }
  }
  return out;
}

std::vector<Point> star_polyline_points_from_params(const StarParams& star) {
  std::vector<Point> out = star_world_vertices(star.points, star.center_x, star.center_y, star.outer_radius,
                                               star.inner_ratio, star.rotation);
  if (!out.empty()) out.push_back(out.front());
  return out;
}

std::optional<StarParams> parse_star_polyline(const std::vector<Point>& input) {
  if (input.size() < 2) return std::nullopt;
  std::vector<Point> points = input;
  // Left in, the repeated point would make the count odd and pull the mean centre towards the
  // first tip.
  if (std::fabs(points.back().x - points.front().x) < 0.001f &&
      std::fabs(points.back().y - points.front().y) < 0.001f) {
    points.pop_back();
  }
  const std::size_t m = points.size();
  if (m < 4 || m % 2 != 0) return std::nullopt;

  double sum_x = 0.0;
  double sum_y = 0.0;
  for (const Point& p : points) {
    sum_x += p.x;
    sum_y += p.y;
  }
  // Tips and inner corners are each spaced evenly around the centre, so the mean of a true star's
  // corners is its centre.
  const float cx = static_cast<float>(sum_x / static_cast<double>(m));
  const float cy = static_cast<float>(sum_y / static_cast<double>(m));
  const float outer = mean_distance(points, 0, cx, cy);
  const float inner = mean_distance(points, 1, cx, cy);
  // Written as negations so that NaN is refused too. The first corner must be a tip: a list that
  // starts at an inner corner has the larger mean in `inner` and fails. So does a star drawn with
  // a ratio of 0 or 1.
  if (!(inner < outer) || !(inner > 0.0001f) || !(outer > 0.0001f)) return std::nullopt;

  // An unturned first tip is at 90 degrees, so a first corner straight left of the centre, at 180,
  // means a rotation of 90.
  const float angle = std::atan2(points[0].y - cy, points[0].x - cx);
  const float rotation = reduce_rotation((angle - kPi / 2.0f) * kRadiansToDegrees);
  const auto tips = static_cast<std::uint32_t>(m / 2);
  const float ratio = inner / outer;
  const std::vector<Point> rebuilt = star_world_vertices(tips, cx, cy, outer, ratio, rotation);
  if (rebuilt.size() != m) return std::nullopt;
  for (std::size_t i = 0; i < m; ++i) {
    // Corners are compared by index, so the same outline listed counter-clockwise is refused too,
    // unless it is tiny.
    if (!(std::hypot(rebuilt[i].x - points[i].x, rebuilt[i].y - points[i].y) <= 0.05f)) return std::nullopt;
  }
  return StarParams{tips, cx, cy, outer, ratio, rotation};
}

std::optional<StarParams> star_params_of_shape(const core::drawing::Shape& shape) {
  const auto* line = std::get_if<core::drawing::Polyline>(&shape.geometry);
  if (line == nullptr) return std::nullopt;
  std::optional<StarParams> star = parse_star_polyline(line->points);
  if (!star) return std::nullopt;
  if (std::fabs(line->rotation) > 0.000001f) star->rotation = reduce_rotation(star->rotation + line->rotation);
  return star;
}

// The result doesn't depend on the draft. When the shape is no star, a filled draft keeps its old
// values.
std::optional<StarParams> sync_star_draft_from_shape(std::optional<app::state::StarDraft>& draft,
                                                     const core::drawing::Shape& shape) {
  std::optional<StarParams> star = star_params_of_shape(shape);
  if (star && draft) {
    draft->points = star->points;
    draft->center_x = star->center_x;
    draft->center_y = star->center_y;
    draft->outer_radius = star->outer_radius;
    draft->inner_radius = star->inner_ratio;  // a share of the outer radius, as the toolbar starts it
    draft->rotation = star->rotation;
  }
  return star;
}

bool star_draft_matches_shape(const StarParams& star, const core::drawing::Shape& shape) {
  const std::optional<StarParams> own = star_params_of_shape(shape);
  if (!own) return false;
  // Brings the difference into 0 to 360, where near-equal rotations lie at either end. For 359.8
  // against 0.1 it is 359.7, and the other way round 0.3; both match. Turning a five-tip star by
  // 72 degrees looks the same but does not match.
  float turn = std::fmod(own->rotation - star.rotation, 360.0f);
  if (turn < 0.0f) turn += 360.0f;
  return std::fabs(own->center_x - star.center_x) < 0.05f && std::fabs(own->center_y - star.center_y) < 0.05f &&
         std::fabs(own->outer_radius - star.outer_radius) < 0.05f && own->points == star.points &&
         std::fabs(own->inner_ratio - star.inner_ratio) < 0.005f && (turn < 0.5f || turn > 359.5f);
}

}  // namespace app::drawing_ops
