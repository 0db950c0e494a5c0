// A geometric check of what a program cuts, kept apart from the code that
// makes programs: it reads the G0-G3 lines itself, samples the cutter disc
// along every feed move below the surface, and measures against the part
// outline by its own sampling. Two properties over a table of pockets and
// profiles:
//  - no point of the cutter centre path comes closer to the part than the
//    cutter radius less 0.01 mm, for pockets, profiles of polylines and
//    shapes whose curves the program flattens alike (chords of round joins
//    and of flattened curves keep within 0.0025 mm, ring moves drop points
//    within 0.003 mm of a chord, and the offsets along walls run on a
//    0.001 mm grid);
//  - of the area a disc of the cutter radius can reach on the cut side, less
//    than 0.2 % is left uncut at any depth the program cuts at, once the
//    deeper layers have passed too.
// Every program read here must also leave the stock before any rapid that
// moves sideways (no G0 across X or Y below Z 0).
// The grid is coarse (0.15 mm) so the whole table stays quick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/output/testing/cut_samples.hpp"
#include "core/gcode/output/testing/plane_segments.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/text/testing/machine_problems.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/text_letters.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {
namespace cut_region_checker_tests {

using core::drawing::Shape;
using core::geometry::PointF32;
using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

constexpr double kPi = 3.14159265358979323846;
constexpr double kPolylineProfileSlack = 0.01;
constexpr double kSlack = 0.01;

using testing::cut_samples;
using testing::distance_to_segment;
using testing::Pt;
using testing::Seg;

// The part as closed rings (outer and holes alike); inside is even-odd.
// Edges are kept in square buckets so that a distance asked only up to a
// cap, and a ray along a row, look at the nearby edges alone.
struct Part {
  static constexpr double kBucket = 1.0;
  std::vector<Seg> edges;
  double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
  int bx = 0, by = 0;
  std::vector<std::vector<std::size_t>> buckets;  // by * bx squares
  std::vector<std::vector<std::size_t>> strips;   // by rows

  void add_ring(const std::vector<Pt>& ring) {
    for (std::size_t k = 0; k + 1 < ring.size(); ++k) edges.push_back({ring[k], ring[k + 1]});
    if (!ring.empty() && (ring.front().x != ring.back().x || ring.front().y != ring.back().y))
      edges.push_back({ring.back(), ring.front()});
    for (const Pt& p : ring) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    }
  }
  int col(double x) const { return std::clamp(static_cast<int>(std::floor((x - min_x) / kBucket)), 0, bx - 1); }
  int row(double y) const { return std::clamp(static_cast<int>(std::floor((y - min_y) / kBucket)), 0, by - 1); }
  // Call once all rings are in.
  void index() {
    bx = static_cast<int>((max_x - min_x) / kBucket) + 1;
    by = static_cast<int>((max_y - min_y) / kBucket) + 1;
    buckets.assign(static_cast<std::size_t>(bx) * by, {});
    strips.assign(by, {});
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const Seg& e = edges[k];
      const int r0 = row(std::min(e.a.y, e.b.y)), r1 = row(std::max(e.a.y, e.b.y));
      const int c0 = col(std::min(e.a.x, e.b.x)), c1 = col(std::max(e.a.x, e.b.x));
      for (int r = r0; r <= r1; ++r) {
        strips[r].push_back(k);
        for (int c = c0; c <= c1; ++c) buckets[r * bx + c].push_back(k);
      }
    }
  }
  // The distance to the nearest edge, or `cap` when none is nearer.
  double distance(Pt p, double cap) const {
    double d = cap;
    const int c0 = col(p.x - cap), c1 = col(p.x + cap), r0 = row(p.y - cap), r1 = row(p.y + cap);
    if (p.x + cap < min_x || p.x - cap > max_x || p.y + cap < min_y || p.y - cap > max_y) return cap;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        for (const std::size_t k : buckets[r * bx + c]) d = std::min(d, distance_to_segment(p, edges[k]));
    return d;
  }
  bool inside(Pt p) const {
    if (p.y < min_y || p.y > max_y) return false;
    bool in = false;
    for (const std::size_t k : strips[row(p.y)]) {
      const Seg& e = edges[k];
      if ((e.a.y > p.y) != (e.b.y > p.y) && p.x < e.a.x + (p.y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y)) in = !in;
    }
    return in;
  }
};

// A square grid over the part's box grown by the cutter and a margin.
struct Grid {
  double x0 = 0.0, y0 = 0.0, h = 0.0;
  int nx = 0, ny = 0;
  Pt at(int ix, int iy) const { return {x0 + ix * h, y0 + iy * h}; }
  // Marks every cell within `radius` of p.
  void mark_disc(std::vector<char>& cells, Pt p, double radius) const {
    const int ix0 = std::max(0, static_cast<int>(std::floor((p.x - radius - x0) / h)));
    const int ix1 = std::min(nx - 1, static_cast<int>(std::ceil((p.x + radius - x0) / h)));
    const int iy0 = std::max(0, static_cast<int>(std::floor((p.y - radius - y0) / h)));
    const int iy1 = std::min(ny - 1, static_cast<int>(std::ceil((p.y + radius - y0) / h)));
    for (int iy = iy0; iy <= iy1; ++iy)
      for (int ix = ix0; ix <= ix1; ++ix) {
        const Pt q = at(ix, iy);
        if (std::hypot(q.x - p.x, q.y - p.y) <= radius) cells[iy * nx + ix] = 1;
      }
  }
};

struct Verdict {
  double closest = 1e300;  // of the centre path to the part, negative on the wrong side
  Pt where;
  double uncut_share = 0.0;  // worst over the depths
  double reachable_area = 0.0;
  std::size_t depths = 0;
  std::vector<std::string> sideways_rapids;  // rapids across X/Y below Z 0
};

// `cut_inside`: the cutter works inside the part's rings (pocket, inside
// profile) or outside them (outside profile). `band`: when positive, only
// reachable cells within that distance of the outline count (a profile
// clears a band along the wall, not the whole region).
Verdict check(const std::string& program, const Part& part, double r, bool cut_inside, double band) {
  Verdict v;
  v.sideways_rapids = core::gcode::testing::sideways_rapids_below_stock(program);
  // Distances beyond this tell nothing more than "clear of the part".
  const double cap = r + 1.0;
  const auto by_depth = cut_samples(program, 0.05);
  v.depths = by_depth.size();
  for (const auto& [depth, samples] : by_depth) {
    for (const Pt& p : samples) {
      double d = part.distance(p, cap);
      if (part.inside(p) != cut_inside) d = -d;
      if (d < v.closest) v.closest = d, v.where = p;
    }
  }
  Grid g;
  g.h = 0.15;
  const double margin = 2.0 * r + 1.0;
  g.x0 = part.min_x - margin, g.y0 = part.min_y - margin;
  g.nx = static_cast<int>((part.max_x - part.min_x + 2 * margin) / g.h) + 1;
  g.ny = static_cast<int>((part.max_y - part.min_y + 2 * margin) / g.h) + 1;
  const std::size_t n = static_cast<std::size_t>(g.nx) * g.ny;
  std::vector<double> clearance(n);
  for (int iy = 0; iy < g.ny; ++iy)
    for (int ix = 0; ix < g.nx; ++ix) {
      const Pt p = g.at(ix, iy);
      const double d = part.distance(p, cap);
      clearance[iy * g.nx + ix] = part.inside(p) == cut_inside ? d : -d;
    }
  // Reachable: within r of a centre with at least r clearance. A cell
  // within r of such a centre is either one itself or within r of one on
  // the edge of that set, so only those edge centres draw discs.
  std::vector<char> reachable(n, 0);
  auto centre = [&](int ix, int iy) {
    return ix >= 0 && iy >= 0 && ix < g.nx && iy < g.ny && clearance[iy * g.nx + ix] >= r;
  };
  for (int iy = 0; iy < g.ny; ++iy)
    for (int ix = 0; ix < g.nx; ++ix) {
      if (!centre(ix, iy)) continue;
      reachable[iy * g.nx + ix] = 1;
      if (!centre(ix - 1, iy) || !centre(ix + 1, iy) || !centre(ix, iy - 1) || !centre(ix, iy + 1))
        g.mark_disc(reachable, g.at(ix, iy), r);
    }
  std::size_t counted = 0;
  std::vector<char> counts(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    counts[k] = reachable[k] && clearance[k] > 0.0 && (band <= 0.0 || clearance[k] <= band);
    counted += counts[k];
  }
  v.reachable_area = static_cast<double>(counted) * g.h * g.h;
  // The cutter's side cuts everything above its tip, so what a layer ends
  // up with is what that layer and every deeper one took away. The map
  // runs from the deepest layer up.
  std::vector<char> cut(n, 0);
  for (const auto& [depth, samples] : by_depth) {
    // Discs 0.1 mm apart leave slivers far thinner than the slack.
    Pt last{1e300, 1e300};
    for (const Pt& p : samples) {
      if (std::hypot(p.x - last.x, p.y - last.y) < 0.1) continue;
      g.mark_disc(cut, p, r + 0.5 * g.h);
      last = p;
    }
    std::size_t left = 0;
    for (std::size_t k = 0; k < n; ++k) left += counts[k] && !cut[k];
    if (counted > 0) v.uncut_share = std::max(v.uncut_share, static_cast<double>(left) / counted);
  }
  return v;
}

std::vector<Pt> to_pts(const RingF64& ring) {
  std::vector<Pt> out;
  for (const PointF64& p : ring) out.push_back({p.x, p.y});
  return out;
}

Part part_of(const PolygonF64& polygon) {
  Part part;
  part.add_ring(to_pts(polygon.exterior));
  for (const RingF64& h : polygon.holes) part.add_ring(to_pts(h));
  part.index();
  return part;
}

RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

RingF64 circle(double cx, double cy, double r, int n, bool cw) {
  RingF64 ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * kPi * (cw ? -i : i) / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

RingF64 star(int points, double outer, double inner) {
  RingF64 ring;
  for (int k = 0; k < 2 * points; ++k) {
    const double a = kPi * k / points + 0.1;
    const double radius = k % 2 == 0 ? outer : inner;
    ring.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  ring.push_back(ring.front());
  return ring;
}

// `text` in the embedded sans font.
Shape text_shape(const char* text, float size) {
  core::drawing::Text t;
  t.text = text;
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = size;
  t.line_height = 1.2f;
  return Shape("T", 0, t);
}

// The first letter of `text` in the embedded sans font as a pocket: its
// outer contour with the counters as holes.
PolygonF64 letter(const char* text, float size) {
  const Shape shape = text_shape(text, size);
  namespace tp = core::gcode::profile::text_profile;
  const auto glyphs = tp::text_world_glyph_contours(shape, 0.02f, tp::ContourFilter::Regions);
  if (glyphs.empty() || glyphs[0].empty()) return {};
  const auto nesting = tp::compute_text_contour_nesting(glyphs[0]);
  for (std::size_t k = 0; k < nesting.size(); ++k)
    if (nesting[k].depth == 0) return tp::build_text_pocket_polygon_for_outer(glyphs[0], nesting, k);
  return {};
}

GCodeConfig base_config(double cutter) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 4;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.finish_depth = 2;
  c.step_down = 1;
  c.cutter_diameter = static_cast<float>(cutter);
  c.tool_diameter = c.cutter_diameter;
  return c;
}

struct PocketCase {
  const char* name;
  PolygonF64 polygon;
  double cutter;
  bool zigzag;
  bool finishing;  // a last contour along the walls and islands
  // Rows alone leave scallops where they meet a curved wall; without a
  // finishing contour the roughing perimeter is what clears them.
  bool perimeter = false;
};

TEST(CutRegionChecker, PocketsStayOffTheWallsAndClearWhatTheCutterReaches) {
  const PocketCase cases[] = {
      {"offset, disc with islands", {circle(0, 0, 25, 96, false), {circle(-9, 0, 4, 32, true), rect(6, -5, 14, 5)}},
       3.0, false, false},
      {"zigzag and finishing, disc with islands",
       {circle(0, 0, 25, 96, false), {circle(-9, 0, 4, 32, true), rect(6, -5, 14, 5)}}, 3.0, true, true},
      {"disc with two islands, zigzag without finishing",
       {circle(0, 0, 25, 96, false), {circle(-9, 0, 4, 32, true), rect(6, -5, 14, 5)}}, 3.0, true, false, true},
      {"offset, 100-point star", {star(100, 45, 36), {}}, 3.0, false, false},
      {"offset, letter B at 30 mm", letter("B", 30), 3.0, false, false},
      {"zigzag and finishing, letter B at 30 mm", letter("B", 30), 1.0, true, true},
      {"offset, letter e at 30 mm", letter("e", 30), 2.0, false, false},
      {"offset, letter A at 10 mm", letter("A", 10), 1.0, false, false},
      {"offset, letter g at 10 mm", letter("g", 10), 0.8, false, false},
      {"offset and finishing, letter g at 10 mm", letter("g", 10), 0.8, false, true},
      {"zigzag and finishing, letter g at 10 mm", letter("g", 10), 0.4, true, true},
      {"zigzag and finishing, narrow strokes of letter g at 10 mm", letter("g", 10), 0.8, true, true},
      {"zigzag and finishing, narrow strokes of letter B at 30 mm", letter("B", 30), 3.0, true, true},
      {"zigzag without finishing, letter g at 10 mm", letter("g", 10), 0.4, true, false, true},
      {"offset, 30 x 20 rectangle with a round island", {rect(0, 0, 30, 20), {circle(15, 10, 4, 16, true)}}, 6.0,
       false, false},
      {"zigzag without finishing, 30 x 20 rectangle with a round island",
       {rect(0, 0, 30, 20), {circle(15, 10, 4, 16, true)}}, 6.0, true, false, true},
  };
  for (const PocketCase& pc : cases) {
    ASSERT_GE(pc.polygon.exterior.size(), 4u) << pc.name;
    GCodeConfig c = base_config(pc.cutter);
    c.step_over = static_cast<float>(0.4 * pc.cutter);
    c.profile_type = ProfileType::Pocket;
    c.is_pocket = true;
    c.pocket_area_clear = true;
    c.pocket_inner_clearing = true;
    c.zigzag = pc.zigzag;
    c.pocket_finishing_pass = pc.finishing;
    c.pocket_emit_finishing_contour = pc.finishing;
    c.pocket_emit_roughing_perimeter = pc.perimeter;
    c.pocket_finishing_allowance = 0.2f;
    const std::string program = core::geometry::with_clipper_unit_precision(
        c.unit, [&] { return pocket::generate_pocket_gcode_uncached(pocket::ensure_ccw_outer(pc.polygon), c); });
    const double r = pc.cutter / 2.0;
    const Verdict v = check(program, part_of(pc.polygon), r, true, 0.0);
    ASSERT_GT(v.depths, 0u) << pc.name;
    ASSERT_GT(v.reachable_area, 0.0) << pc.name;
    EXPECT_GE(v.closest, r - kSlack) << pc.name << ": near " << v.where.x << ", " << v.where.y;
    EXPECT_LT(v.uncut_share, 0.002) << pc.name;
    EXPECT_TRUE(v.sideways_rapids.empty()) << pc.name << ": " << v.sideways_rapids.front();
  }
}

struct ProfileCase {
  const char* name;
  RingF64 ring;
  double cutter;
};

TEST(CutRegionChecker, ProfilesStayOffThePartAndCutAlongTheReachableWall) {
  const ProfileCase cases[] = {
      {"100-point star", star(100, 45, 36), 6.0},
      {"letter S at 30 mm", letter("S", 30).exterior, 3.0},
      {"letter M at 10 mm", letter("M", 10).exterior, 1.0},
  };
  for (const ProfileCase& pc : cases) {
    ASSERT_GE(pc.ring.size(), 4u) << pc.name;
    for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
      const char* side_name = side == ProfileType::Inside ? "inside" : "outside";
      core::drawing::Polyline polyline;
      for (const PointF64& p : pc.ring) polyline.points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
      polyline.clockwise = false;
      GCodeConfig c = base_config(pc.cutter);
      c.profile_type = side;
      const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("P", 0, polyline), c).text;
      // The part as the program saw it: the float outline.
      std::vector<Pt> pts;
      for (const PointF32& p : polyline.points) pts.push_back({p.x, p.y});
      Part part;
      part.add_ring(pts);
      part.index();
      const double r = pc.cutter / 2.0;
      const Verdict v = check(program, part, r, side == ProfileType::Inside, r);
      ASSERT_GT(v.depths, 0u) << pc.name << ", " << side_name;
      ASSERT_GT(v.reachable_area, 0.0) << pc.name << ", " << side_name;
      EXPECT_GE(v.closest, r - kPolylineProfileSlack) << pc.name << ", " << side_name << ": near " << v.where.x << ", " << v.where.y;
      EXPECT_LT(v.uncut_share, 0.002) << pc.name << ", " << side_name;
      EXPECT_TRUE(v.sideways_rapids.empty()) << pc.name << ", " << side_name << ": " << v.sideways_rapids.front();
    }
  }
}

// One region shape of separate parts, one of them with a hole: each part is
// profiled on its own, and the tool leaves the stock between them.
TEST(CutRegionChecker, RegionPartsAreEachProfiledAndLeftAtTheSafeHeight) {
  auto ring_of = [](const RingF64& ring) {
    core::drawing::Ring out;
    for (const PointF64& p : ring) out.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    return out;
  };
  RingF64 hole = rect(4, 4, 8, 8);
  std::reverse(hole.begin(), hole.end());
  const std::vector<PolygonF64> parts = {{rect(0, 0, 12, 12), {hole}}, {rect(16, 2, 24, 10), {}},
                                         {rect(30, 0, 40, 14), {}}};
  core::drawing::Region region;
  Part part;
  for (const PolygonF64& p : parts) {
    core::drawing::RegionComponent component;
    component.exterior = ring_of(p.exterior);
    part.add_ring(to_pts(p.exterior));
    for (const RingF64& h : p.holes) {
      component.holes.push_back(ring_of(h));
      part.add_ring(to_pts(h));
    }
    region.components.push_back(std::move(component));
  }
  part.index();
  for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
    const char* side_name = side == ProfileType::Inside ? "inside" : "outside";
    GCodeConfig c = base_config(2.0);
    c.profile_type = side;
    const std::string program = cnc_output::generate_cnc_output_for_shape(Shape("parts", 0, region), c).text;
    const double r = 1.0;
    const Verdict v = check(program, part, r, side == ProfileType::Inside, r);
    ASSERT_GT(v.depths, 0u) << side_name;
    EXPECT_GE(v.closest, r - kSlack) << side_name << ": near " << v.where.x << ", " << v.where.y;
    EXPECT_LT(v.uncut_share, 0.002) << side_name;
    EXPECT_TRUE(v.sideways_rapids.empty()) << side_name << ": " << v.sideways_rapids.size() << " rapids, the first "
                                           << v.sideways_rapids.front();
  }
}

// Shapes whose outline the program flattens itself, measured against the
// drawn curve: the ellipse exactly, a letter's outline as the font's curves
// flattened far finer than any program does.
struct ShapeProfileCase {
  const char* name;
  Shape shape;
  Part part;
  double cutter;
};

Shape ellipse_shape(float rx, float ry) {
  core::drawing::Ellipse e;
  e.center_x = 0, e.center_y = 0, e.radius_x = rx, e.radius_y = ry;
  return Shape("E", 0, e);
}

Part ellipse_part(double rx, double ry) {
  std::vector<Pt> ring;
  for (int k = 0; k < 8000; ++k) {
    const double a = 2 * kPi * k / 8000;
    ring.push_back({rx * std::cos(a), ry * std::sin(a)});
  }
  Part part;
  part.add_ring(ring);
  part.index();
  return part;
}

Part glyph_part(const Shape& shape) {
  namespace tp = core::gcode::profile::text_profile;
  Part part;
  for (const auto& glyph : tp::text_world_glyph_contours(shape, 0.0005f, tp::ContourFilter::Regions))
    for (const auto& contour : glyph) part.add_ring(to_pts(contour.polygon.exterior));
  part.index();
  return part;
}

TEST(CutRegionChecker, ShapeProfilesStayOffTheDrawnCurve) {
  const Shape o = text_shape("O", 30), s = text_shape("S", 30);
  const ShapeProfileCase cases[] = {
      {"ellipse 40 x 20", ellipse_shape(20, 10), ellipse_part(20, 10), 6.0},
      {"letter O at 30 mm", o, glyph_part(o), 3.0},
      {"letter S at 30 mm", s, glyph_part(s), 3.0},
  };
  for (const ShapeProfileCase& pc : cases) {
    ASSERT_FALSE(pc.part.edges.empty()) << pc.name;
    for (const ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
      const char* side_name = side == ProfileType::Inside ? "inside" : "outside";
      GCodeConfig c = base_config(pc.cutter);
      c.profile_type = side;
      const std::string program = cnc_output::generate_cnc_output_for_shape(pc.shape, c).text;
      const double r = pc.cutter / 2.0;
      const Verdict v = check(program, pc.part, r, side == ProfileType::Inside, r);
      ASSERT_GT(v.depths, 0u) << pc.name << ", " << side_name;
      EXPECT_GE(v.closest, r - kSlack) << pc.name << ", " << side_name << ": near " << v.where.x << ", " << v.where.y;
      EXPECT_LT(v.uncut_share, 0.002) << pc.name << ", " << side_name;
      EXPECT_TRUE(v.sideways_rapids.empty()) << pc.name << ", " << side_name << ": " << v.sideways_rapids.front();
    }
  }
}

// Outlines whose lobes cross, or meet at a corner both pass through: the
// lobes wind opposite ways, and each cut must keep to the area the drawing
// fills (both lobes, inside by the even-odd rule of the part here).
struct CrossingCase {
  const char* name;
  Shape shape;
  std::vector<Pt> drawn;  // the outline as drawn, finely sampled where curved
  double cutter;
};

Shape polyline_shape(const std::vector<Pt>& pts) {
  core::drawing::Polyline polyline;
  for (const Pt& p : pts) polyline.points.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  polyline.points.push_back(polyline.points.front());
  return Shape("P", 0, polyline);
}

// Bernoulli's lemniscate of half width a, its crossing between two corners.
std::vector<Pt> lemniscate(double a, int n) {
  std::vector<Pt> pts;
  for (int k = 0; k < n; ++k) {
    const double t = 2.0 * kPi * (k + 0.5) / n, d = 1.0 + std::sin(t) * std::sin(t);
    pts.push_back({a * std::cos(t) / d, a * std::sin(t) * std::cos(t) / d});
  }
  return pts;
}

// Two diagonals crossing at the origin, closed by half circles of radius 10
// round (10, 0) and (-10, 0).
Shape figure_eight_path() {
  core::drawing::JoinedPath p;
  p.closed = true;
  const float h = static_cast<float>(kPi / 2.0);
  p.segments.push_back(core::drawing::LineSegment{{-10, -10}, {10, 10}});
  p.segments.push_back(core::drawing::ArcSegment{10, 0, 10, h, -h, false, 0});
  p.segments.push_back(core::drawing::LineSegment{{10, -10}, {-10, 10}});
  p.segments.push_back(core::drawing::ArcSegment{-10, 0, 10, h, 3 * h, true, 0});
  return Shape("J", 0, p);
}

std::vector<Pt> figure_eight_drawn() {
  std::vector<Pt> pts{{-10, -10}};
  for (int k = 0; k <= 2000; ++k) {
    const double a = kPi / 2.0 - kPi * k / 2000;
    pts.push_back({10 + 10 * std::cos(a), 10 * std::sin(a)});
  }
  for (int k = 0; k <= 2000; ++k) {
    const double a = kPi / 2.0 + kPi * k / 2000;
    pts.push_back({-10 + 10 * std::cos(a), 10 * std::sin(a)});
  }
  return pts;
}

TEST(CutRegionChecker, OutlinesThatCrossThemselvesAreCutAsTheAreaTheyEnclose) {
  const std::vector<Pt> bowtie{{0, 0}, {40, 30}, {40, 0}, {0, 30}};
  const std::vector<Pt> bowtie_cornered{{0, 0}, {20, 15}, {40, 30}, {40, 0}, {20, 15}, {0, 30}};
  const std::vector<Pt> lemniscate_pts = lemniscate(30, 96);
  const CrossingCase cases[] = {
      {"bowtie", polyline_shape(bowtie), bowtie, 6.0},
      {"bowtie with its crossing drawn as a corner twice", polyline_shape(bowtie_cornered), bowtie_cornered, 6.0},
      {"lemniscate", polyline_shape(lemniscate_pts), lemniscate_pts, 2.0},
      {"joined figure eight", figure_eight_path(), figure_eight_drawn(), 4.0},
  };
  struct Cut {
    const char* name;
    ProfileType side;
    bool zigzag;
  };
  const Cut cuts[] = {{"inside", ProfileType::Inside, false},
                      {"outside", ProfileType::Outside, false},
                      {"zigzag pocket", ProfileType::Pocket, true},
                      {"offset pocket", ProfileType::Pocket, false}};
  for (const CrossingCase& cc : cases) {
    Part part;
    part.add_ring(cc.drawn);
    part.index();
    for (const Cut& cut : cuts) {
      GCodeConfig c = base_config(cc.cutter);
      c.profile_type = cut.side;
      const bool pocket = cut.side == ProfileType::Pocket;
      if (pocket) {
        c.step_over = static_cast<float>(0.4 * cc.cutter);
        c.is_pocket = true;
        c.pocket_area_clear = true;
        c.pocket_inner_clearing = true;
        c.zigzag = cut.zigzag;
        c.pocket_finishing_pass = cut.zigzag;
        c.pocket_emit_finishing_contour = cut.zigzag;
        c.pocket_finishing_allowance = 0.2f;
      }
      const std::string program = cnc_output::generate_cnc_output_for_shape(cc.shape, c).text;
      const double r = cc.cutter / 2.0;
      const Verdict v = check(program, part, r, cut.side != ProfileType::Outside, pocket ? 0.0 : r);
      ASSERT_GT(v.depths, 0u) << cc.name << ", " << cut.name;
      ASSERT_GT(v.reachable_area, 0.0) << cc.name << ", " << cut.name;
      EXPECT_GE(v.closest, r - kSlack) << cc.name << ", " << cut.name << ": near " << v.where.x << ", " << v.where.y;
      EXPECT_LT(v.uncut_share, 0.002) << cc.name << ", " << cut.name;
      EXPECT_TRUE(v.sideways_rapids.empty()) << cc.name << ", " << cut.name << ": " << v.sideways_rapids.front();
    }
  }
}

}  // namespace cut_region_checker_tests
}  // namespace core::gcode::output
