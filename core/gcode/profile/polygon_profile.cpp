/*
 * Builds the tool-centre pass round a regular polygon as G-code, with each corner left sharp,
 * rounded, or given a dog-bone or T-bone relief. The corner ring is laid out in cutting direction,
 * turned to begin at the start corner and offset by the cutter radius; `write_corner` then picks
 * the treatment of each corner from the values gathered in `Pass`. Radii and types are keyed by
 * ring position, so every reversal or shift of the points has to be applied to both maps as well.
 * A second entry point gives a pocket's drawn outline as a closed ring without any offset.
 */
#include "core/gcode/profile/polygon_profile.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/motion/fillet_arc.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/polyline_profile.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/gcode/profile/shared/offset_helpers.hpp"

namespace core::gcode::profile::polygon_profile {

namespace fm = shared::fillet_math;
using fillet::FilletType;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Rotates p about (cx, cy) by `rotation` degrees, counter-clockwise for positive values with y up:
// (1, 0) turned by 90 about the origin becomes (0, 1).
PointF32 turned(PointF32 p, float cx, float cy, float rotation) {
  const float angle = rotation * kPi / 180.0f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = p.x - cx, dy = p.y - cy;
  return {cx + c * dx - s * dy, cy + s * dx + c * dy};
}

// (n − k) mod n; keys past the corners are dropped.
template <typename Map>
Map mirrored_keys(const Map& map, std::uint64_t n) {
  Map out;
  for (const auto& [k, v] : map) {
    // For n = 6 key 1 becomes 5 and key 0 stays 0 through the final modulo. Without the guard k =
    // n would land on 0 and a larger k would wrap the unsigned subtraction.
    if (k < n) out[(n - k) % n] = v;
  }
  return out;
}

// Values fixed for one pass.
struct Pass {
  explicit Pass(const GCodeConfig& c) : config(c) {}
  // Held by reference, so the configuration has to outlive the pass.
  const GCodeConfig& config;
  ProfileType side = ProfileType::OnLine;
  bool clockwise = false;    // direction of the cut ring
  float half = 0.0f;         // cutter radius d/2
  float unit_scale = 1.0f;   // relief tolerance
  float smallest = 0.1f;     // smallest rounding radius
  bool auto_rounding = false;
  FilletType relief_side = FilletType::TBoneExit;
  std::vector<PointF32> ring;                     // tool-centre ring
  // Has the same order and length as `ring`, so one index addresses a drawn corner and its tool
  // position. When empty, the corner functions work on `ring` alone.
  std::optional<std::vector<PointF32>> nominal;  // drawn ring, when offset
  CornerRadii radii;
  CornerTypes types;
};

// Returns the target so that a caller can write a sharp corner and report its exit point in one
// statement.
PointF32 cut(std::string& out, PointF32 to, const GCodeConfig& config) {
  config.write_g1_xy_f(out, to.x, to.y, config.feed_rate);
  return to;
}

// A radius from the map belongs to the drawn corner, while the arc is cut on the offset ring. With
// radius 3 and half 1 the tool's arc is 4 for Outside and 2 otherwise. An automatic radius is
// already meant for the tool path and stays as it is.
PointF32 regular_fillet(std::string& out, const Pass& pass, PointF32 prev, PointF32 corner, PointF32 next, float r,
                        bool from_map) {
  float r_eff = r;
  if (from_map && pass.nominal) {
    if (pass.side == ProfileType::Outside)
      r_eff = r + pass.half;
    else
      r_eff = std::max(r - pass.half, 0.01f);
  }
  const float r_use = std::min(r_eff, shared::offset_helpers::fillet_radius_limit(prev, corner, next));
  // Rounding is dropped when the edges leave room for less than a tenth of the wanted radius, or
  // the result is below the smallest size. With 4 wanted and a limit of 0.3, 0.3 < 0.4 gives a
  // sharp corner.
  if (r_use < 0.1f * r_eff || r_use < pass.smallest) return cut(out, corner, pass.config);
  const auto arc = fillet::calculate_fillet_arc(prev, corner, next, r_use);
  if (!arc) return cut(out, corner, pass.config);
  // The arc move begins wherever the tool stands, so the tool must first be brought to the arc's
  // start.
  cut(out, arc->start, pass.config);
  fillet::generate_fillet_arc_gcode(out, *arc, pass.config);
  return arc->end;
}

// i, c and x are the previous, current and next positions, valid in both rings. Each calculation
// that yields nothing ends in a plain move to the tool-centre corner, so the ring stays connected.
PointF32 dogbone(std::string& out, const Pass& pass, std::uint64_t i, std::uint64_t c, std::uint64_t x, float r) {
  const GCodeConfig& config = pass.config;
  const PointF32 corner = pass.ring[c];
  if (!pass.nominal) {
    if (const auto f = fm::calculate_dogbone_fillet(pass.ring[i], corner, pass.ring[x], r, pass.unit_scale)) {
      fm::generate_dogbone_fillet_gcode(out, *f, config);
      return f->end;
    }
    return cut(out, corner, config);
  }
  const std::vector<PointF32>& nom = *pass.nominal;
  const PointF32 np = nom[i], nc = nom[c], nn = nom[x];
  if (pass.side == ProfileType::Outside) {
    const auto relief =
        fm::calculate_smoothed_outside_polyline_dogbone(pass.clockwise, np, nc, nn, corner, r, pass.half,
                                                        pass.unit_scale);
    if (!relief) return cut(out, corner, config);
    // The outside calculation yields one of two shapes; once the smoothed one is ruled out,
    // std::get can take the plain one without throwing.
    if (const auto* smoothed = std::get_if<fm::SmoothedDogbone>(&*relief)) {
      fm::generate_smoothed_dogbone_fillet_gcode(out, *smoothed, config);
      return smoothed->end;
    }
    const auto& plain = std::get<fm::DogboneFillet>(*relief);
    fm::generate_dogbone_fillet_gcode(out, plain, config);
    return plain.end;
  }
  if (const auto path = fm::calculate_smoothed_inside_dogbone(np, nc, nn, r, pass.half)) {
    fm::generate_smoothed_dogbone_fillet_gcode(out, *path, config);
    return path->end;
  }
  // Reached when no smoothed path exists. The radius must be at least the cutter radius, less
  // 0.001 for rounding: with half 3, 2.9995 is accepted and 2.9 gives the plain corner.
  if (r > 0.0f && r + 0.001f >= pass.half) {
    if (const auto path = fm::calculate_simple_rounded_corner(pass.clockwise, np, nc, nn, r, pass.half)) {
      fm::generate_simple_rounded_corner_gcode(out, *path, config);
      return path->end;
    }
  }
  return cut(out, corner, config);
}

// `exit` tells the calculations which side of the corner takes the relief; the caller has already
// worked it out from the type and the cutting direction.
PointF32 tbone(std::string& out, const Pass& pass, std::uint64_t i, std::uint64_t c, std::uint64_t x, float r,
               bool exit) {
  const GCodeConfig& config = pass.config;
  const PointF32 corner = pass.ring[c];
  auto write_relief = [&](const std::optional<fm::TboneFillet>& f) {
    if (!f) return cut(out, corner, config);
    fm::generate_tbone_fillet_gcode(out, *f, config);
    return f->end;
  };
  if (!pass.nominal)
    return write_relief(
        fm::calculate_tbone_fillet(exit, pass.clockwise, pass.ring[i], corner, pass.ring[x], r, pass.unit_scale));
  const std::vector<PointF32>& nom = *pass.nominal;
  if (pass.side == ProfileType::Outside)
    return write_relief(fm::calculate_tbone_fillet_with_offset(exit, pass.clockwise, nom[i], nom[c], nom[x], r,
                                                               pass.half));
  // Inside corners split on the radius: one above the cutter radius gets the smoothed relief,
  // while an equal or smaller one gets the simple form below. If the smoothed calculation fails,
  // the corner is cut sharp without trying the simple one.
  if (r > pass.half) {
    if (const auto p = fm::calculate_smoothed_inside_tbone(exit, pass.clockwise, nom[i], nom[c], nom[x], r,
                                                           pass.half, pass.unit_scale)) {
      fm::generate_smoothed_inside_tbone_gcode(out, *p, config);
      return p->end;
    }
    return cut(out, corner, config);
  }
  if (const auto p =
          fm::calculate_simple_inside_tbone_corner(exit, pass.clockwise, nom[i], nom[c], nom[x], r, pass.half)) {
    fm::generate_simple_inside_tbone_corner_gcode(out, *p, config);
    return p->second;
  }
  return cut(out, corner, config);
}

// Writes ring corner c (previous ring[i], next ring[x]) and returns where its
// treatment leaves it.
PointF32 write_corner(std::string& out, const Pass& pass, std::uint64_t i, std::uint64_t c, std::uint64_t x) {
  const auto entry = pass.radii.find(c);
  // A fillet type alone has no effect: without a radius in the map or automatic rounding the
  // corner stays sharp. Automatic rounding uses the cutter radius, and a type set for that corner
  // still applies.
  if (entry == pass.radii.end() && !pass.auto_rounding) return cut(out, pass.ring[c], pass.config);
  const float r = entry != pass.radii.end() ? entry->second : pass.half;
  FilletType type = FilletType::Regular;
  if (!pass.types.empty()) {
    const auto t = pass.types.find(c);
    if (t != pass.types.end()) type = t->second;
  }
  switch (type) {
    case FilletType::DogBone: return dogbone(out, pass, i, c, x, r);
    case FilletType::TBoneEntry:
    // Entry and exit are not fixed sides: the relief goes to the exit side when the type equals
    // `relief_side`, which depends on the cut side and on climb.
    case FilletType::TBoneExit: return tbone(out, pass, i, c, x, r, type == pass.relief_side);
    case FilletType::Regular: break;
  }
  // The last argument keeps an automatic radius from being enlarged again: with half 1 it stays 1
  // rather than becoming 2 on an outside cut.
  return regular_fillet(out, pass, pass.ring[i], pass.ring[c], pass.ring[x], r, entry != pass.radii.end());
}

// True when the inset ring has passed through the centre: the tool is wider
// than the polygon (also for values that are not numbers).
bool inset_turned_inside_out(const std::vector<PointF32>& tool, const std::vector<PointF32>& corners, float cx,
                             float cy) {
  // All corners of a regular polygon move alike, so the first one decides. The dot product of its
  // tool and drawn positions, both from the centre, turns negative once they lie on opposite
  // sides: (0, 5) and (0, -0.66) give -3.3. The negated comparison also makes NaN return true.
  const float tx = tool[0].x - cx, ty = tool[0].y - cy;
  const float px = corners[0].x - cx, py = corners[0].y - cy;
  return !(tx * px + ty * py >= 0.0f);
}

}  // namespace

PolygonPass generate_polygon_with_rounded_corners_and_start_position(
    float center_x, float center_y, std::uint64_t sides, const GCodeConfig& config, bool clockwise,
    const CornerRadii& corner_fillets, const CornerTypes& fillet_type, float radius, float rotation) {
  // Fewer than three sides make no polygon; the caller gets a comment as the body and the centre
  // as the start.
  if (sides < 3) return {std::string(kTooFewSidesComment), {center_x, center_y}};
  const std::uint64_t n = sides;
  Pass pass(config);
  pass.side = config.profile_type;
  const bool pocket = pass.side == ProfileType::Pocket;
  pass.half = config.cutter_diameter / 2.0f;
  if (config.is_inch()) {
    // The millimetre values 1 and 0.1 divided by 25.4, so that the limits are the same physical
    // size in inch programs.
    pass.unit_scale = 0.03937008f;
    pass.smallest = 0.003937008f;
  }
  pass.auto_rounding = pass.side == ProfileType::Outside && !config.sharp_corners;
  const bool entry_side = pass.side == ProfileType::Outside ? !config.climb : config.climb;
  pass.relief_side = entry_side ? FilletType::TBoneEntry : FilletType::TBoneExit;

  // The corner ring, clockwise (ring position i is shape corner i) or
  // counter-clockwise (position i is shape corner (n − i) mod n).
  const bool clockwise_ring = pocket || clockwise;
  std::vector<PointF32> corners(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // Corner 0 is at the top and the others follow in ring order. With four sides and radius 10,
    // corner 1 is at (10, 0) on a clockwise ring and (-10, 0) on a counter-clockwise one, before
    // rotation.
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
    const float theta = clockwise_ring ? kHalfPi - a : kHalfPi + a;
    corners[i] = {center_x + radius * std::cos(theta), center_y + radius * std::sin(theta)};
    if (rotation != 0.0f) corners[i] = turned(corners[i], center_x, center_y, rotation);
  }
  // A start past the last corner starts at the last corner.
  std::uint64_t s = std::min(config.start_point_index, n - 1);
  CornerRadii radii = corner_fillets;
  CornerTypes types = fillet_type;
  // The maps and the start index count shape corners, so they are mirrored to match the
  // counter-clockwise ring: with six sides, start corner 1 becomes ring position 5.
  if (!clockwise_ring) {
    radii = mirrored_keys(corner_fillets, n);
    types = mirrored_keys(fillet_type, n);
    s = (n - s) % n;
  }

  float h = 0.0f;
  if (!pocket) {
    const float h0 = pass.side == ProfileType::Inside    ? -pass.half
                     : pass.side == ProfileType::Outside ? pass.half
                                                         : 0.0f;
    // The offset's sign is relative to the direction of travel, so the same outward shift needs
    // opposite signs: for Outside with cutter diameter 2, h is 1 counter-clockwise and -1
    // clockwise.
    h = clockwise ? -h0 : h0;
    auto [tool, tool_radii] =
        reorder_polygon_points_by_index(calculate_parallel_offset_for_closed_polygon(corners, h), radii, s);
    pass.ring = std::move(tool);
    pass.radii = std::move(tool_radii);
    pass.types = reorder_fillet_types_by_index(types, s, n);
    if (std::fabs(h0) > 1e-6f) pass.nominal = reorder_polygon_points_by_index(corners, {}, s).first;
  } else {
    auto [ring, ring_radii] = reorder_polygon_points_by_index(corners, radii, s);
    CornerTypes ring_types = reorder_fillet_types_by_index(types, s, n);
    // The pocket ring was built clockwise; climb cutting runs it the other way while keeping the
    // start corner first.
    if (config.climb) {
      Ring reversed = pocket_cw_ring_to_ccw_entry_order(ring, ring_radii, ring_types);
      ring = std::move(reversed.points);
      ring_radii = std::move(reversed.radii);
      ring_types = std::move(reversed.types);
    }
    // Shifts inwards as long as `clockwise` agrees with the ring's direction: set without climb,
    // clear with it.
    h = clockwise ? pass.half : -pass.half;
    pass.ring = calculate_parallel_offset_for_closed_polygon(ring, h);
    pass.radii = std::move(ring_radii);
    pass.types = std::move(ring_types);
    // The ring is handed over only after the offset has been calculated from it, since the move
    // leaves it empty.
    if (pass.half > 1e-6f) pass.nominal = std::move(ring);
  }
  pass.clockwise = clockwise;

  // Only inset passes can collapse, so Outside and on-line cuts skip the test. Without it the
  // crossed-over ring would be cut as if it were a valid path.
  if (pass.nominal && (pocket || pass.side == ProfileType::Inside) &&
      inset_turned_inside_out(pass.ring, *pass.nominal, center_x, center_y))
    return {std::string(kToolTooLargeComment), {center_x, center_y}};

  PolygonPass result;
  // The pass begins where it ends: where the treatment of corner 0 leaves it.
  std::string scratch;
  // Corner 0 is written into a throwaway string just to learn its exit point. The loop below takes
  // the corners as 1, 2, ..., n - 1, 0, so the body ends at that same point and the pass closes.
  result.start = write_corner(scratch, pass, n - 1, 0, 1);
  for (std::uint64_t i = 0; i < n; ++i) write_corner(result.body, pass, i, (i + 1) % n, (i + 2) % n);
  return result;
}

std::optional<Ring> regular_polygon_pocket_outline_closed(std::uint64_t sides, std::uint64_t start_index, bool climb,
                                                          const CornerRadii& corner_fillets,
                                                          const CornerTypes& fillet_type, float center_x,
                                                          float center_y, float radius, float rotation) {
  if (sides <= 2) return std::nullopt;
  const std::uint64_t n = sides;
  std::vector<PointF32> corners(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float theta = static_cast<float>(i) * -kTwoPi / static_cast<float>(n) + kHalfPi;
    corners[i] = {center_x + radius * std::cos(theta), center_y + radius * std::sin(theta)};
    if (std::fabs(rotation) > 1e-6f) corners[i] = turned(corners[i], center_x, center_y, rotation);
  }
  // An index past the last corner wraps here: with six sides, 7 means corner 1, whereas the pass
  // generator above takes the last corner.
  const std::uint64_t s = start_index % n;
  auto [ring, radii] = reorder_polygon_points_by_index(corners, corner_fillets, s);
  Ring out{std::move(ring), std::move(radii), reorder_fillet_types_by_index(fillet_type, s, n)};
  if (climb) out = pocket_cw_ring_to_ccw_entry_order(out.points, out.radii, out.types);
  // Repeats the first point to close the outline, giving n + 1 points while the map keys still
  // refer to positions 0 to n - 1.
  out.points.push_back(out.points.front());
  return out;
}

// Shifts each corner using its two neighbours, with indices wrapping at the ends; adding n before
// subtracting 1 keeps the unsigned index from going below zero. Results go to a separate vector so
// that neighbours are read unshifted. Two points or fewer come back unchanged.
std::vector<PointF32> calculate_parallel_offset_for_closed_polygon(const std::vector<PointF32>& points,
                                                                   float offset) {
  const std::uint64_t n = points.size();
  if (n <= 2) return points;
  std::vector<PointF32> out(n);
  for (std::uint64_t i = 0; i < n; ++i)
    out[i] = polyline_profile::calculate_offset_point_middle(points[(i + n - 1) % n], points[i],
                                                             points[(i + 1) % n], offset);
  return out;
}

namespace {

template <typename Map>
Map rekeyed_from(const Map& map, std::uint64_t m, std::uint64_t n) {
  Map out;
  // Position m becomes 0 and keys before it wrap to the end: with n = 5 and m = 2, key 2 becomes
  // 0, 4 becomes 2 and 0 becomes 3.
  for (const auto& [k, v] : map) out[k >= m ? k - m : k + n - m] = v;
  return out;
}

}  // namespace

// Rotates the ring so that `start` comes first, and the radii with it. A start past the end is
// limited to the last corner, and a ring of two points or fewer is returned as given.
std::pair<std::vector<PointF32>, CornerRadii> reorder_polygon_points_by_index(const std::vector<PointF32>& points,
                                                                             const CornerRadii& corner_fillets,
                                                                             std::uint64_t start) {
  const std::uint64_t n = points.size();
  if (n <= 2 || start == 0) return {points, corner_fillets};
  const std::uint64_t m = std::min(n - 1, start);
  std::vector<PointF32> out(n);
  for (std::uint64_t i = 0; i < n; ++i) out[i] = points[(m + i) % n];
  return {std::move(out), rekeyed_from(corner_fillets, m, n)};
}

// Needs the corner count because the map holds only corners with a type set. It limits `start`
// just as the point version does, so types stay with their corners when both get the same values.
CornerTypes reorder_fillet_types_by_index(const CornerTypes& fillet_type, std::uint64_t start, std::uint64_t count) {
  if (start == 0 || count < 3) return fillet_type;
  return rekeyed_from(fillet_type, std::min(count - 1, start), count);
}

// Reverses the direction but keeps the first point: 0, 1, 2, 3 becomes 0, 3, 2, 1. A corner at
// position 1 moves to 3, which is the same (n - k) mod n mapping applied to both maps.
Ring pocket_cw_ring_to_ccw_entry_order(const std::vector<PointF32>& points, const CornerRadii& corner_fillets,
                                       const CornerTypes& fillet_type) {
  const std::uint64_t n = points.size();
  if (n <= 2) return {points, corner_fillets, fillet_type};
  Ring out;
  out.points.reserve(n);
  out.points.push_back(points[0]);
  // Stops at 1 because point 0 is already placed, and an unsigned index could not end a loop that
  // tested for >= 0.
  for (std::uint64_t i = n - 1; i >= 1; --i) out.points.push_back(points[i]);
  out.radii = mirrored_keys(corner_fillets, n);
  out.types = mirrored_keys(fillet_type, n);
  return out;
}

}  // namespace core::gcode::profile::polygon_profile
