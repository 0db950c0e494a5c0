/*
 * Turns a list of path points into G-code, giving each corner a straight cut, a round, a dog-bone
 * or a T-bone. The writer bundles its inputs into a Run, gathers each corner's neighbours into a
 * CornerPoints and hands both to write_corner, which picks the treatment from the radius and type
 * maps. A treatment appends its text and returns the point where it leaves the tool. When a relief
 * cannot be built, fallback chooses between a round at the cutter radius and a sharp corner.
 */
#include "core/gcode/profile/polyline_corners.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gcode/motion/fillet_arc.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/shared/arc_lines.hpp"
#include "core/gcode/profile/shared/fillet_math.hpp"
#include "core/gcode/profile/shared/intersections.hpp"
#include "core/gcode/profile/shared/offset_helpers.hpp"

namespace core::gcode::profile::polyline_profile {

namespace fm = shared::fillet_math;
using fillet::FilletArc;
using fillet::FilletType;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

namespace {

// One millimetre and a tenth of a millimetre in inches (1 / 25.4 = 0.03937), so both unit systems
// apply the same physical limits as the defaults in Run.
constexpr float kInchTolerance = 0.03937008f;
constexpr float kInchSmallestRounding = 0.003937008f;

// Values fixed for one run of the writer.
struct Run {
  const std::vector<PointF32>& path;
  const GCodeConfig& config;
  const CornerRadii& radii;
  const CornerTypes& types;
  const CornerPathSettings& settings;
  float cutter_radius = 0.0f;
  // Set only when the offset exceeds 1e-6 and drawn points are supplied; drawn_at dereferences the
  // optional on the strength of this flag.
  bool has_offset = false;
  bool relief_orientation = false;  // o′
  float tolerance = 1.0f;           // relief tolerance T
  float smallest_rounding = 0.1f;   // ε
};

Run make_run(const std::vector<PointF32>& path, const GCodeConfig& config, const CornerRadii& radii,
             const CornerTypes& types, const CornerPathSettings& settings) {
  Run run{path, config, radii, types, settings};
  run.cutter_radius = config.cutter_diameter / 2.0f;
  run.has_offset = std::fabs(settings.offset) > 1e-6f && settings.drawn.has_value();
  const ProfileType side = config.profile_type;
  const bool compensated = side == ProfileType::Inside || side == ProfileType::Outside;
  // Open paths flip the orientation when the run is clockwise and the cut is inside or outside;
  // closed paths take it unchanged. Orientation true, clockwise true and an outside cut give false
  // on an open path.
  run.relief_orientation =
      settings.closed ? settings.orientation : settings.orientation != (settings.clockwise && compensated);
  if (config.is_inch()) {
    run.tolerance = kInchTolerance;
    run.smallest_rounding = kInchSmallestRounding;
  }
  return run;
}

// One corner: path points, drawn points (meaningful with an offset), and at
// the first corner of a mid-edge start the true previous points beside the
// start point that stands in for them.
struct CornerPoints {
  std::uint64_t index = 0;
  PointF32 prev;
  PointF32 corner;
  PointF32 next;
  PointF32 true_prev;
  PointF32 drawn_prev;
  PointF32 drawn_corner;
  PointF32 drawn_next;
  PointF32 true_drawn_prev;
};

// True where the path a → c → b turns against its sense `clockwise`: a right
// turn on a counter-clockwise path, a left turn or straight run on a
// clockwise one.
bool reflex(PointF32 a, PointF32 c, PointF32 b, bool clockwise) {
  // Cross product of the vectors from the corner to its neighbours. For a = (0, 0), c = (1, 0), b
  // = (1, −1) it compares 1 with 0: a right turn, so reflex on a counter-clockwise path and not on
  // a clockwise one.
  const bool right_turn = (a.x - c.x) * (b.y - c.y) > (a.y - c.y) * (b.x - c.x);
  return clockwise != right_turn;
}

PointF32 cut(std::string& out, PointF32 to, const GCodeConfig& config) {
  config.write_g1_xy_f(out, to.x, to.y, config.feed_rate);
  return to;
}

PointF32 write_rounding(std::string& out, const FilletArc& arc, const GCodeConfig& config) {
  // The line to the arc's start must come first, since G2 and G3 begin wherever the tool stands.
  cut(out, arc.start, config);
  fillet::generate_fillet_arc_gcode(out, arc, config);
  return arc.end;
}

// The rounding of radius `radius` made on the path corner, reduced to what
// its edges allow; none when less than a tenth of the radius or than the
// smallest rounding is left.
std::optional<FilletArc> plain_rounding(PointF32 prev, PointF32 corner, PointF32 next, float radius,
                                        float smallest) {
  // With radius 3 and an edge limit of 0.5 the round is cut at 0.5; with a limit of 0.25 it falls
  // below 0.3, a tenth of the request, and the corner stays sharp.
  const float reduced = std::min(radius, shared::offset_helpers::fillet_radius_limit(prev, corner, next));
  if (reduced < 0.1f * radius || reduced < smallest) return std::nullopt;
  return fillet::calculate_fillet_arc(prev, corner, next, reduced);
}

// Last resort when a relief cannot be built. Reflex corners of outside cuts, and all corners under
// the sharp-corners flag, go straight to the path corner, as does a round that does not fit.
PointF32 fallback(std::string& out, const Run& run, bool reflex_corner, PointF32 prev, PointF32 corner,
                  PointF32 next) {
  const GCodeConfig& config = run.config;
  const ProfileType side = config.profile_type;
  if (!(reflex_corner && side == ProfileType::Outside) && !config.sharp_corners) {
    const bool closed = run.settings.closed;
    const bool o = run.relief_orientation;
    // A closed path rounds only on outside cuts. On an open path the orientation decides: inside
    // rounds when it is true, outside when it is false.
    const bool rounds = closed ? side == ProfileType::Outside
                               : (side == ProfileType::Inside && o) || (side == ProfileType::Outside && !o);
    if (rounds) {
      if (const auto arc = plain_rounding(prev, corner, next, run.cutter_radius, run.smallest_rounding))
        return write_rounding(out, *arc, config);
    }
  }
  return cut(out, corner, config);
}

PointF32 regular_corner(std::string& out, const Run& run, const CornerPoints& k, float radius, bool explicit_radius,
                        bool first_of_mid_edge) {
  const GCodeConfig& config = run.config;
  const bool outside = config.profile_type == ProfileType::Outside;
  // A reflex drawn corner without a nonzero radius of its own stays sharp on an outside offset
  // path. This test uses the orientation from the settings, which can differ from the relief
  // orientation on open paths.
  if (outside && run.has_offset && !explicit_radius &&
      reflex(k.drawn_prev, k.drawn_corner, k.drawn_next, run.settings.orientation))
    return cut(out, k.corner, config);

  const auto entry = run.radii.find(k.index);
  // Marks the cutter's own roll round an outside corner: automatic rounding is on and the radius
  // is absent or within 1e-6 of the cutter radius. Such a round is made on the path itself; with
  // an offset, other radii are worked out from the drawn corner.
  const bool natural_outside = outside && run.settings.auto_rounding &&
                               (entry == run.radii.end() || std::fabs(entry->second - run.cutter_radius) <= 1e-6f);
  std::optional<FilletArc> arc;
  if (!run.has_offset || natural_outside) {
    // The first corner of a mid-edge start has the start point as its previous point, only half an
    // edge away. The automatic outside round is measured against the full edge instead, so it is
    // limited as at the other corners.
    const PointF32 prev = first_of_mid_edge && natural_outside ? k.true_prev : k.prev;
    arc = plain_rounding(prev, k.corner, k.next, radius, run.smallest_rounding);
  } else {
    arc = shared::offset_helpers::calculate_offset_regular_fillet(k.true_drawn_prev, k.drawn_corner, k.drawn_next,
                                                                  k.true_prev, k.corner, k.next, radius,
                                                                  run.tolerance);
  }
  return arc ? write_rounding(out, *arc, config) : cut(out, k.corner, config);
}

PointF32 dogbone_corner(std::string& out, const Run& run, const CornerPoints& k, float radius) {
  const GCodeConfig& config = run.config;
  const ProfileType side = config.profile_type;
  const bool o = run.relief_orientation;
  const float r = run.cutter_radius;
  if (!run.has_offset) {
    if (const auto relief = fm::calculate_dogbone_fillet(k.prev, k.corner, k.next, radius, run.tolerance)) {
      fm::generate_dogbone_fillet_gcode(out, *relief, config);
      return relief->end;
    }
    // Reflex matters to fallback only on outside cuts, and here an open clockwise path does not
    // count it either.
    const bool counts = side == ProfileType::Outside && (run.settings.closed || !run.settings.clockwise);
    return fallback(out, run, counts && reflex(k.prev, k.corner, k.next, o), k.prev, k.corner, k.next);
  }
  if (side == ProfileType::Inside) {
    if (reflex(k.drawn_prev, k.drawn_corner, k.drawn_next, o)) {
      // The tool rolls round a circle of radius ρ + r whose centre lies ρ
      // along the drawn corner's bisector.
      const auto f = shared::intersections::calculate_inside_concave_fillet(
          k.drawn_prev, k.drawn_corner, k.drawn_next, k.prev, k.corner, k.next, radius, r);
      if (!f) return fallback(out, run, false, k.prev, k.corner, k.next);
      return write_rounding(out, FilletArc{f->centre, f->first, f->second, f->radius, f->turn}, config);
    }
    const auto path = fm::calculate_smoothed_inside_dogbone(k.drawn_prev, k.drawn_corner, k.drawn_next, radius, r);
    if (!path) return fallback(out, run, false, k.prev, k.corner, k.next);
    fm::generate_smoothed_dogbone_fillet_gcode(out, *path, config);
    return path->end;
  }
  // Outside with an offset.
  const bool counts = run.settings.closed || !run.settings.clockwise;
  const bool reflex_corner = counts && reflex(k.drawn_prev, k.drawn_corner, k.drawn_next, o);
  // A relief smaller than the cutter radius is dropped at a reflex corner: radius 2 with cutter
  // radius 3 gives a straight cut. Equal radii go on to the relief.
  if (radius < r && reflex_corner) return cut(out, k.corner, config);
  const auto relief = fm::calculate_smoothed_outside_polyline_dogbone(
      o, k.drawn_prev, k.drawn_corner, k.drawn_next, k.corner, radius, run.settings.offset, run.tolerance);
  if (!relief) return fallback(out, run, reflex_corner, k.prev, k.corner, k.next);
  if (const auto* smoothed = std::get_if<fm::SmoothedDogbone>(&*relief)) {
    fm::generate_smoothed_dogbone_fillet_gcode(out, *smoothed, config);
    return smoothed->end;
  }
  // With the smoothed shape ruled out, std::get assumes the plain one and throws if the variant
  // holds anything else, so a new alternative needs its own branch before this line.
  const auto& plain = std::get<fm::DogboneFillet>(*relief);
  fm::generate_dogbone_fillet_gcode(out, plain, config);
  return plain.end;
}

PointF32 write_tbone(std::string& out, const fm::TboneFillet& relief, const GCodeConfig& config) {
  fm::generate_tbone_fillet_gcode(out, relief, config);
  return relief.end;
}

PointF32 tbone_corner(std::string& out, const Run& run, const CornerPoints& k, float radius, bool exit) {
  const GCodeConfig& config = run.config;
  const ProfileType side = config.profile_type;
  const bool outside = side == ProfileType::Outside;
  const bool o = run.relief_orientation;
  const float r = run.cutter_radius;
  if (!run.has_offset) {
    if (const auto relief = fm::calculate_tbone_fillet(exit, o, k.prev, k.corner, k.next, radius, run.tolerance))
      return write_tbone(out, *relief, config);
    return fallback(out, run, outside && reflex(k.prev, k.corner, k.next, o), k.prev, k.corner, k.next);
  }
  std::optional<fm::TboneFillet> g = fm::calculate_tbone_fillet_with_offset(
      exit, o, k.drawn_prev, k.drawn_corner, k.drawn_next, radius, run.settings.offset);
  // The relief from the drawn points is preferred, one built on the path is second choice. One of
  // them must exist before the cutter-specific forms below are tried, because g is what gets
  // written when they fail.
  if (!g) g = fm::calculate_tbone_fillet(exit, o, k.prev, k.corner, k.next, radius, run.tolerance);
  const bool reflex_corner = reflex(k.drawn_prev, k.drawn_corner, k.drawn_next, o);
  if (!g) return fallback(out, run, outside && reflex_corner, k.prev, k.corner, k.next);

  if (side == ProfileType::Inside) {
    // A radius up to and including the cutter radius takes the simple form; a larger one is
    // smoothed, but only where the corner is not reflex. A larger radius at a reflex corner goes
    // straight to g.
    if (radius <= r) {
      if (const auto p = fm::calculate_simple_inside_tbone_corner(exit, o, k.drawn_prev, k.drawn_corner,
                                                                  k.drawn_next, radius, r)) {
        fm::generate_simple_inside_tbone_corner_gcode(out, *p, config);
        return p->second;
      }
    } else if (!reflex_corner) {
      if (const auto p = fm::calculate_smoothed_inside_tbone(exit, o, k.drawn_prev, k.drawn_corner, k.drawn_next,
                                                             radius, r, run.tolerance)) {
        fm::generate_smoothed_inside_tbone_gcode(out, *p, config);
        return p->end;
      }
    }
    return write_tbone(out, *g, config);
  }
  if (!outside || !reflex_corner) return write_tbone(out, *g, config);
  // Only reflex corners of outside cuts get this far. If the form chosen by size fails, a smoothed
  // outside form is derived from g, and if that fails too, g is written as it is.
  if (radius <= r) {
    if (const auto p = fm::calculate_simple_outside_tbone_corner(exit, o, k.drawn_prev, k.drawn_corner,
                                                                 k.drawn_next, radius, r)) {
      fm::generate_simple_inside_tbone_corner_gcode(out, *p, config);
      return p->second;
    }
  } else if (const auto p = fm::calculate_smoothed_outside_inward_tbone(exit, o, k.drawn_prev, k.drawn_corner,
                                                                        k.drawn_next, radius, r, run.tolerance)) {
    fm::generate_smoothed_inside_tbone_gcode(out, *p, config);
    return p->end;
  }
  if (const auto p = fm::calculate_smoothed_outside_tbone(*g, k.prev, k.corner, k.next, r, run.tolerance)) {
    fm::generate_smoothed_outside_tbone_gcode(out, *p, config);
    return p->end;
  }
  return write_tbone(out, *g, config);
}

// Writes one corner and returns where its treatment leaves it.
PointF32 write_corner(std::string& out, const Run& run, const CornerPoints& k, bool first_of_mid_edge) {
  const GCodeConfig& config = run.config;
  const auto entry = run.radii.find(k.index);
  // With neither a radius nor automatic rounding the corner is sharp, and a type entry alone has
  // no effect. The closed case spells out its line with a space before the newline, so routing it
  // through cut could change the program text.
  if (entry == run.radii.end() && !run.settings.auto_rounding) {
    if (!run.settings.closed) return cut(out, k.corner, config);
    out += "G1 X";
    gcode::append_length(out, k.corner.x, config.decimals);
    out += " Y";
    gcode::append_length(out, k.corner.y, config.decimals);
    out += " F";
    gcode::append_feed(out, config.feed_rate);
    out += " \n";
    return k.corner;
  }
  const bool has_entry = entry != run.radii.end();
  const float radius = has_entry ? entry->second : run.cutter_radius;
  // An entry of 0 keeps radius 0 but does not count as explicit, so regular_corner may still cut a
  // reflex outside corner sharp before any rounding is tried.
  const bool explicit_radius = has_entry && std::fabs(entry->second) > 1e-6f;
  const auto type_entry = run.types.find(k.index);
  const FilletType type = type_entry == run.types.end() ? FilletType::Regular : type_entry->second;
  switch (type) {
    case FilletType::DogBone: return dogbone_corner(out, run, k, radius);
    case FilletType::TBoneEntry: return tbone_corner(out, run, k, radius, false);
    case FilletType::TBoneExit: return tbone_corner(out, run, k, radius, true);
    case FilletType::Regular: break;
  }
  return regular_corner(out, run, k, radius, explicit_radius, first_of_mid_edge);
}

PointF32 drawn_at(const Run& run, std::uint64_t i) {
  const auto& drawn = *run.settings.drawn;
  // Drawn points are matched to path points by index; an index beyond a shorter drawn list gives
  // (0, 0) instead of an out-of-range read.
  return i < drawn.size() ? drawn[i] : PointF32{};
}

// Corner c with previous corner p and next corner x.
CornerPoints corner_points(const Run& run, std::uint64_t p, std::uint64_t c, std::uint64_t x) {
  CornerPoints k;
  k.index = c;
  k.prev = k.true_prev = run.path[p];
  k.corner = run.path[c];
  k.next = run.path[x];
  if (run.has_offset) {
    k.drawn_prev = k.true_drawn_prev = drawn_at(run, p);
    k.drawn_corner = drawn_at(run, c);
    k.drawn_next = drawn_at(run, x);
  }
  return k;
}

}  // namespace

void generate_polyline_with_fillets_selective(std::string& out, const std::vector<PointF32>& path,
                                              const GCodeConfig& config, const CornerRadii& radii,
                                              const CornerTypes& types, const CornerPathSettings& settings) {
  const std::uint64_t n = path.size();
  // The first point is not written for open or two-point paths, so the tool must already stand
  // there. An empty or single-point path writes nothing.
  if (n < 2) return;
  if (n == 2) {
    cut(out, path[1], config);
    return;
  }
  const Run run = make_run(path, config, radii, types, settings);
  if (!settings.closed) {
    for (std::uint64_t c = 1; c + 1 < n; ++c) write_corner(out, run, corner_points(run, c - 1, c, c + 1), false);
    cut(out, path[n - 1], config);
    return;
  }
  // A closed path repeats its first point at the end, so 5 points make 4 corners, visited below as
  // 1, 2, 3, 0 unless the start is mid-edge. Corner 0 comes last, and its exit is where the pass
  // ends.
  const std::uint64_t m = n - 1;
  if (!settings.mid_edge) {
    for (std::uint64_t k = 0; k < m; ++k)
      write_corner(out, run, corner_points(run, k, (k + 1) % m, (k + 2) % m), false);
    return;
  }
  // From half-way along the edge after corner s: forwards s + 1, …, s + m,
  // or backwards s, s − 1, …, s + 1, all modulo m.
  const std::uint64_t s = std::min(settings.mid_edge_index, m - 1);
  const bool backward = settings.reverse;
  // Adding m before subtracting keeps the unsigned value from wrapping. With m = 4 and s = 1 the
  // steps give 2, 3, 0, 1 forwards and 1, 0, 3, 2 backwards.
  auto corner_at = [&](std::uint64_t step) {
    return backward ? (s + m - step % m) % m : (s + 1 + step % m) % m;
  };
  for (std::uint64_t step = 0; step < m; ++step) {
    const std::uint64_t c = corner_at(step);
    const std::uint64_t p = corner_at(step + m - 1);
    const std::uint64_t x = corner_at(step + 1);
    CornerPoints k = corner_points(run, p, c, x);
    if (step == 0) {
      k.prev = settings.start.point;
      if (run.has_offset) {
        // The drawn counterpart of the start is the middle of the same edge: drawn corners (0, 0)
        // and (10, 0) give (5, 0). The true previous points keep the real corner.
        const PointF32 a = drawn_at(run, s), b = drawn_at(run, (s + 1) % m);
        k.drawn_prev = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
      }
    }
    write_corner(out, run, k, step == 0);
  }
  // The last corner visited is one end of the starting edge; this line covers the rest of the way
  // back to the start.
  if (settings.start.mid_edge) cut(out, settings.start.point, config);
}

// Runs the ordinary corner writer into a scratch string and keeps only the exit, so the two cannot
// disagree. For corner 0 of a closed path not started mid-edge, this is also where the whole pass
// ends. With fewer than three points it returns the point at the clamped index, or the origin for
// an empty path.
PointF32 closed_corner_exit(const std::vector<PointF32>& path, const GCodeConfig& config, const CornerRadii& radii,
                            const CornerTypes& types, const CornerPathSettings& settings, std::uint64_t corner) {
  const std::uint64_t n = path.size();
  if (n < 3) return n == 0 ? PointF32{} : path[std::min(corner, n - 1)];
  const std::uint64_t m = n - 1;
  // Wraps round, unlike the mid-edge index, which is clamped: index 4 on four corners means corner
  // 0.
  const std::uint64_t c = corner % m;
  const Run run = make_run(path, config, radii, types, settings);
  std::string scratch;
  return write_corner(scratch, run, corner_points(run, (c + m - 1) % m, c, (c + 1) % m), false);
}

void write_corner_fallback(std::string& out, const GCodeConfig& config, bool reflex_corner, bool closed,
                           bool orientation, PointF32 previous, PointF32 corner, PointF32 next) {
  const std::vector<PointF32> none;
  const CornerRadii radii;
  const CornerTypes types;
  CornerPathSettings settings;
  settings.closed = closed;
  // The empty path and maps are enough because fallback does not read them, but they must be named
  // locals that outlive the Run, which holds references. The orientation is set afterwards, since
  // make_run derives it from the default settings.
  Run run = make_run(none, config, radii, types, settings);
  run.relief_orientation = orientation;
  fallback(out, run, reflex_corner, previous, corner, next);
}

}  // namespace core::gcode::profile::polyline_profile
