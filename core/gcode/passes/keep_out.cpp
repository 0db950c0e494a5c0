/*
 * Replays a G-code body as straight tool moves and tests them in plan view against zones made from
 * the project's keep-out shapes. toolpath_warning calls check_toolpath, which builds the zone
 * sources, takes the radius and clearance, and passes the moves from moves_from_gcode to
 * find_crossings; describe then words the result. Zones have no height: Z serves only to cut moves
 * at the clearance height and to report the lowest point. Fills and offsets both run inside the
 * clipping precision that check_toolpath sets.
 */
#include "core/gcode/passes/keep_out.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/document/project/project.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/geometry/boolean.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/shape_fill.hpp"

namespace core::keep_out {

using core::geometry::PointF64;
using core::geometry::RingF64;
using core::geometry::RingPosition;
namespace program_reader = core::gcode::program_reader;

// --- replaying a body ------------------------------------------------------------

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesPerRadian = 57.29578f;

// Carries the modal state of one program from line to line, so lines must be fed in program order.
// It starts in G0, absolute, with the spindle counted as on: a body that has no M3 still yields
// cutting moves.
class Replay {
 public:
  // Gathers all the words of a line before making the move, so their order does not matter: in "X5
  // G91" the X is already relative. When a letter repeats, its last number holds.
  void read_line(std::string_view line) {
    std::array<std::optional<float>, 3> axes;
    float i_word = 0.0f;
    float j_word = 0.0f;
    program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
      const std::optional<float> value = word.read_float();
      // Only the word that fails to read is dropped; the rest of the line still counts, so "G1
      // Xabc Y1" moves in Y alone.
      if (!value) return;
      switch (word.letter) {
        case 'G': {
          const float g = std::round(*value);
          if (g == 0.0f || g == 1.0f || g == 2.0f || g == 3.0f) {
            mode_ = static_cast<int>(g);
          } else if (g == 90.0f) {
            relative_ = false;
          } else if (g == 91.0f) {
            relative_ = true;
          }
          break;
        }
        case 'M': {
          const float m = std::round(*value);
          if (m == 3.0f || m == 4.0f) {
            spindle_on_ = true;
          } else if (m == 5.0f) {
            spindle_on_ = false;
          }
          break;
        }
        // Kept apart from the M state: after S0, an M3 alone does not make moves cut again, a
        // nonzero S is needed.
        case 'S': s_zero_ = *value == 0.0f; break;
        case 'X': axes[0] = *value; break;
        case 'Y': axes[1] = *value; break;
        case 'Z': axes[2] = *value; break;
        case 'I': i_word = *value; break;
        case 'J': j_word = *value; break;
        default: break;
      }
    });
    // Modes set on a line without axis words still hold for the lines after it.
    if (!axes[0] && !axes[1] && !axes[2]) return;

    std::array<float, 3> target = position_;
    for (int axis = 0; axis < 3; ++axis) {
      if (axes[axis]) target[axis] = relative_ ? position_[axis] + *axes[axis] : *axes[axis];
    }
    // Read before the flags change, because the line that completes X and Y has no known start. It
    // only sets the position, and the next move starts from there.
    const bool known = x_known_ && y_known_;
    // A relative word adds to a start that may itself be unknown, so it cannot make an axis known.
    if (!relative_) {
      if (axes[0]) x_known_ = true;
      if (axes[1]) y_known_ = true;
    }
    if (known) {
      const bool idle = !spindle_on_ || s_zero_;
      const bool arc = (mode_ == 2 || mode_ == 3) && (i_word != 0.0f || j_word != 0.0f);
      // An arc is recorded even when it ends where it starts, since that is a full circle; a
      // straight move without length is dropped.
      if (arc) {
        add_arc(target, i_word, j_word, idle);
      } else if (target != position_) {
        moves_.push_back({position_, target, idle || mode_ == 0});
      }
    }
    position_ = target;
  }

  // Hands the list over rather than copying it, so call this once, after the last line.
  std::vector<KeepOutMove> take() { return std::move(moves_); }

 private:
  void add_arc(const std::array<float, 3>& target, float i, float j, bool rapid) {
    const float cx = position_[0] + i;
    const float cy = position_[1] + j;
    const float radius = std::hypot(position_[0] - cx, position_[1] - cy);
    const float a0 = std::atan2(position_[1] - cy, position_[0] - cx);
    const float a1 = std::atan2(target[1] - cy, target[0] - cx);
    float sweep = a1 - a0;
    // The difference of two atan2 angles may run the wrong way round, so a full turn is added or
    // taken off. From (10, 0) to (0, 10) about the origin the difference is +90 degrees: G3 keeps
    // it, G2 turns it into -270. A difference of zero becomes a whole circle.
    if (mode_ == 2 && sweep >= 0.0f) sweep -= kTwoPi;
    if (mode_ == 3 && sweep <= 0.0f) sweep += kTwoPi;
    // Rounding up keeps pieces at 5 degrees or less: a sweep of 7 degrees gives 1.4, so two pieces
    // of 3.5.
    const float pieces = std::max(std::ceil(std::abs(sweep) * kDegreesPerRadian / 5.0f), 1.0f);
    const int n = static_cast<int>(pieces);
    std::array<float, 3> from = position_;
    for (int k = 1; k <= n; ++k) {
      // The last piece ends on the target itself and not on a computed angle, so the next move
      // starts exactly where the arc stopped.
      std::array<float, 3> to = target;
      if (k < n) {
        const float kf = static_cast<float>(k);
        const float nf = static_cast<float>(n);
        const float a = a0 + sweep * kf / nf;
        to = {cx + radius * std::cos(a), cy + radius * std::sin(a),
              position_[2] + (target[2] - position_[2]) * kf / nf};
      }
      moves_.push_back({from, to, rapid});
      from = to;
    }
  }

  std::array<float, 3> position_{};
  bool x_known_ = false;
  bool y_known_ = false;
  int mode_ = 0;
  bool relative_ = false;
  bool spindle_on_ = true;
  bool s_zero_ = false;
  std::vector<KeepOutMove> moves_;
};

}  // namespace

std::vector<KeepOutMove> moves_from_gcode(std::string_view body) {
  Replay replay;
  program_reader::for_each_line(body, [&](std::string_view line) { replay.read_line(line); });
  return replay.take();
}

// --- zones and crossings --------------------------------------------------------------

namespace {

// Twice the signed area of the triangle: positive when c is left of the line from a to b, zero
// when the three are collinear. For (0, 0), (10, 0), (3, 2) it is 20.
double orient(const PointF64& a, const PointF64& b, const PointF64& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// c lies within the box of a and b (used once the three are known collinear).
bool within_box(const PointF64& a, const PointF64& b, const PointF64& c) {
  return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
         c.y <= std::max(a.y, b.y);
}

// The segments cross or touch.
bool segments_meet(const PointF64& a, const PointF64& b, const PointF64& c, const PointF64& d) {
  const double d1 = orient(c, d, a);
  const double d2 = orient(c, d, b);
  const double d3 = orient(a, b, c);
  const double d4 = orient(a, b, d);
  // A true crossing: each segment has its ends strictly on opposite sides of the other's line.
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  // What remains is touching or overlapping, where an end lies on the other segment. When c equals
  // d, d1 and d2 are zero, and the d3 test tells whether that point lies on a-b.
  return (d1 == 0 && within_box(c, d, a)) || (d2 == 0 && within_box(c, d, b)) || (d3 == 0 && within_box(a, b, c)) ||
         (d4 == 0 && within_box(a, b, d));
}

// Tests the edges only. A segment wholly inside the ring gives false, which segment_meets_polygon
// makes up for with a point test.
bool segment_meets_ring(const PointF64& a, const PointF64& b, const RingF64& ring) {
  const std::size_t n = ring.size();
  if (n == 0) return false;
  if (n == 1) return segments_meet(a, b, ring[0], ring[0]);
  for (std::size_t k = 0; k < n; ++k) {
    // Rings may or may not repeat their first point; the closing edge is
    // tested either way (it has no length when the point is repeated).
    const PointF64& c = ring[k];
    const PointF64& d = ring[(k + 1) % n];
    if (segments_meet(a, b, c, d)) return true;
  }
  return false;
}

// Inside or on the outer boundary, and not strictly inside a hole.
bool point_in_polygon_closed(const PointF64& p, const PolygonF64& polygon) {
  if (core::geometry::point_position_in_ring(p, polygon.exterior) == RingPosition::Outside) return false;
  for (const RingF64& hole : polygon.holes) {
    if (core::geometry::point_position_in_ring(p, hole) == RingPosition::Inside) return false;
  }
  return true;
}

bool segment_meets_polygon(const PointF64& a, const PointF64& b, const PolygonF64& polygon) {
  // A straight plunge or retract is a single point in plan view.
  if (a == b) return point_in_polygon_closed(a, polygon);
  if (segment_meets_ring(a, b, polygon.exterior)) return true;
  for (const RingF64& hole : polygon.holes) {
    if (segment_meets_ring(a, b, hole)) return true;
  }
  // No edge was met, so the segment lies wholly inside or wholly outside the area, and its start
  // answers for all of it.
  return core::geometry::point_in_filled_area(a, polygon);
}

bool point_in_zone(const PointF64& p, const Zone& zone) {
  return std::any_of(zone.polygons.begin(), zone.polygons.end(),
                     [&](const PolygonF64& polygon) { return point_in_polygon_closed(p, polygon); });
}

// The first of 32 evenly spaced points from the start that lies in the
// zone, else the end when it does, else the midpoint.
PointF64 crossing_point(const PointF64& a, const PointF64& b, const Zone& zone) {
  // The point is as fine as the move is short: on a 40 mm move the samples are 1.25 mm apart, so
  // the result may lie that far past the zone's edge.
  for (int k = 0; k < 32; ++k) {
    const double f = k / 32.0;
    const PointF64 p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
    if (point_in_zone(p, zone)) return p;
  }
  if (point_in_zone(b, zone)) return b;
  // Reached when the move slips through the zone between two samples, as at a clipped corner.
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

// Sources left without outer points are dropped, so a zone's place in the result may differ from
// its source's; shape_index keeps the link to the drawing.
std::vector<Zone> make_zones(const std::vector<ZoneSource>& sources, double tool_radius) {
  std::vector<Zone> zones;
  for (const ZoneSource& source : sources) {
    Zone zone;
    zone.shape_index = source.shape_index;
    // With no radius to speak of, the source polygons are used as they are, without going through
    // the clipper.
    zone.polygons = tool_radius > 1e-9 ? core::geometry::boolean::clipper_offset_geo(source.polygons, false, tool_radius)
                                       : source.polygons;
    bool any = false;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (const PolygonF64& polygon : zone.polygons) {
      for (const PointF64& p : polygon.exterior) {
        // The first point seeds the box. Starting from the zeros would stretch a zone at x 50 to
        // 60 back to the origin.
        if (!any) {
          min_x = max_x = p.x;
          min_y = max_y = p.y;
          any = true;
        }
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
      }
    }
    if (!any) continue;
    zone.bounds = {min_x, min_y, max_x, max_y};
    zones.push_back(std::move(zone));
  }
  return zones;
}

// The point at height `c` on the move (linear in x and y).
std::array<float, 3> at_height(const std::array<float, 3>& from, const std::array<float, 3>& to, float c) {
  const float t = (c - from[2]) / (to[2] - from[2]);
  return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, c};
}

}  // namespace

std::vector<ZoneCrossing> find_crossings(const std::vector<KeepOutMove>& moves, const std::vector<ZoneSource>& sources,
                                         bool clearance_set, bool laser, double tool_radius, float clearance_height) {
  const std::vector<Zone> zones = make_zones(sources, tool_radius);
  // One record for each zone, under the same index. Those without moves are left out at the end,
  // which keeps the result in zone order.
  std::vector<ZoneCrossing> records(zones.size());
  for (const KeepOutMove& move : moves) {
    // Rapid includes G1 moves made after M5 or at S0, so a laser's unpowered moves are passed over
    // too.
    if (laser && move.rapid) continue;
    std::array<float, 3> from = move.from;
    std::array<float, 3> to = move.to;
    if (clearance_set) {
      const float c = clearance_height;
      const bool from_above = from[2] >= c;
      const bool to_above = to[2] >= c;
      if (from_above && to_above) continue;
      // Past the check above, at most one end is at or over the height, so the two ends differ in
      // Z as at_height needs, and only one of these two lines acts.
      if (from_above) from = at_height(from, to, c);
      if (to_above) to = at_height(from, to, c);
    }
    const PointF64 a{from[0], from[1]};
    const PointF64 b{to[0], to[1]};
    const double box_min_x = std::min(a.x, b.x);
    const double box_max_x = std::max(a.x, b.x);
    const double box_min_y = std::min(a.y, b.y);
    const double box_max_y = std::max(a.y, b.y);
    for (std::size_t z = 0; z < zones.size(); ++z) {
      const Zone& zone = zones[z];
      // A cheap test before the exact one. The comparisons are strict because touching a zone
      // counts as meeting it.
      if (box_max_x < zone.bounds[0] || box_min_x > zone.bounds[2] || box_max_y < zone.bounds[1] ||
          box_min_y > zone.bounds[3]) {
        continue;
      }
      const bool meets = std::any_of(zone.polygons.begin(), zone.polygons.end(),
                                     [&](const PolygonF64& polygon) { return segment_meets_polygon(a, b, polygon); });
      if (!meets) continue;
      ZoneCrossing& r = records[z];
      // The lower end of the move as clipped, even if that end lies outside the zone: a ramp that
      // reaches its depth beyond the zone reports that depth.
      const float low = std::min(from[2], to[2]);
      // The first move sets the height outright; taking the minimum with the default 0 would
      // report 0 for moves that stay at Z 5.
      if (r.moves == 0) {
        const PointF64 p = crossing_point(a, b, zone);
        r.shape_index = zone.shape_index;
        r.first_point = {static_cast<float>(p.x), static_cast<float>(p.y)};
        r.lowest_z = low;
      } else {
        r.lowest_z = std::min(r.lowest_z, low);
      }
      ++r.moves;
      if (move.rapid) ++r.rapid_moves;
    }
  }
  std::vector<ZoneCrossing> out;
  for (ZoneCrossing& r : records) {
    if (r.moves > 0) out.push_back(r);
  }
  return out;
}

// --- checking a toolpath ----------------------------------------------------------------

std::vector<ZoneCrossing> check_toolpath(const core::project_store::Project& project,
                                         const core::project_store::Toolpath& toolpath, std::string_view body) {
  if (!project.keep_out_active()) return {};
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  // Making the fills and growing the zones both happen inside this call, so they share the
  // precision of the project's unit.
  return core::geometry::with_clipper_unit_precision(project.unit, [&]() -> std::vector<ZoneCrossing> {
    std::vector<ZoneSource> sources;
    for (std::size_t index : project.keep_out_shape_indices()) {
      if (index >= shapes.size()) continue;
      ZoneSource source{index, core::shape_fill::shape_fill_polygons_for_boolean(shapes[index], project.unit)};
      // A shape that fills no area, such as an open line, is stood for by its bounding box.
      if (source.polygons.empty()) {
        const core_types::bounds::BoundingBox2D box = shapes[index].bounding_box();
        if (!std::isfinite(box.min_x) || !std::isfinite(box.min_y) || !std::isfinite(box.max_x) ||
            !std::isfinite(box.max_y)) {
          continue;
        }
        source.polygons.push_back({{{box.min_x, box.min_y},
                                    {box.max_x, box.min_y},
                                    {box.max_x, box.max_y},
                                    {box.min_x, box.max_y},
                                    {box.min_x, box.min_y}},
                                   {}});
      }
      sources.push_back(std::move(source));
    }
    if (sources.empty()) return {};

    const bool laser = std::holds_alternative<core::project_store::LaserParams>(toolpath.params);
    double radius = 0.0;
    std::optional<float> clearance;
    if (!laser) {
      const core::project_store::ToolInfo* tool = core::project_store::tool_of(toolpath.params);
      // A missing tool, a NaN diameter or a negative one all come to radius 0, which tests the
      // zones at their own size.
      const float diameter = tool != nullptr && !std::isnan(tool->diameter) ? tool->diameter : 0.0f;
      radius = std::max(diameter, 0.0f) / 2.0;
      clearance = project.keep_out_clearance;
    }
    // The 0 given when no clearance is set is never compared, as find_crossings reads the height
    // only when the flag is true.
    return find_crossings(moves_from_gcode(body), sources, clearance.has_value(), laser, radius,
                          clearance.value_or(0.0f));
  });
}

namespace {
// std::to_chars writes no terminator, so the end comes from r.ptr. A 64-bit count has at most 20
// digits and fits the buffer.
void append_count(std::string& out, std::size_t n) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, r.ptr);
}
}  // namespace

// Expects at least one crossing, or the text would stop after "through"; toolpath_warning returns
// before that. The rapids named are part of the move count, not added to it.
std::string describe(const core::project_store::Project& project, std::string_view toolpath_name,
                     const std::vector<ZoneCrossing>& crossings) {
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  std::string out(toolpath_name);
  out += " passes through ";
  for (std::size_t k = 0; k < crossings.size(); ++k) {
    const ZoneCrossing& c = crossings[k];
    if (k > 0) out += ", ";
    out += c.shape_index < shapes.size() ? std::string_view(shapes[c.shape_index].name) : std::string_view("a zone");
    out += " (";
    append_count(out, c.moves);
    out += c.moves == 1 ? " move" : " moves";
    if (c.rapid_moves == 1) {
      out += ", 1 rapid";
    } else if (c.rapid_moves > 1) {
      out += ", ";
      append_count(out, c.rapid_moves);
      out += " rapids";
    }
    out += ')';
  }
  return out;
}

std::optional<std::string> toolpath_warning(const core::project_store::Project& project,
                                            const core::project_store::Toolpath& toolpath) {
  const std::vector<ZoneCrossing> crossings = check_toolpath(project, toolpath, toolpath.gcode.view());
  if (crossings.empty()) return std::nullopt;
  return describe(project, toolpath.name, crossings);
}

}  // namespace core::keep_out
