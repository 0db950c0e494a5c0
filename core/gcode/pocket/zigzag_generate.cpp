// Sections: pass writer · rows and the axis-aligned pocket · scan angle ·
// region components.

#include "core/gcode/pocket/zigzag_generate.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/offset_components.hpp"
#include "core/gcode/pocket/region_ops.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/motion/ramp_entry.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/number_text.hpp"

namespace core::gcode::pocket::zigzag {

using core::gcode::gcode::GCodeConfig;
using core::gcode::tool_compensation::ProfileType;

namespace {

// Turns a tool-centre region into back-and-forth cuts at each depth level. The region is split
// into components, each is turned so that its rows lie horizontal, and the finished text is turned
// back afterwards. In the turned frame, scan rows become ordered segments, loops around the
// islands are appended, and a callback lets the multi-depth generator ask for each level forwards
// or reversed. The pass writer joins consecutive segments with a feed link where one is found and
// accepted, and lifts to safe Z otherwise. Its context only points at the caller's rows, region
// and union, so these must outlive the writing of the levels.
double len32(PointF32 a, PointF32 b) { return std::hypot(b.x - a.x, b.y - a.y); }
PointF64 widen(PointF32 p) { return {p.x, p.y}; }

// The sum ends at the last waypoint, so the leg from there to the destination is not counted, and
// an empty list gives 0.
double polyline_len_from(PointF32 from, const std::vector<PointF32>& points) {
  double total = 0.0;
  PointF64 c = widen(from);
  for (const PointF32& p : points) {
    const PointF64 q = widen(p);
    total += std::hypot(q.x - c.x, q.y - c.y);
    c = q;
  }
  return total;
}

// Lengths in the program's own unit. Gaps up to min_gap need no link, points within eps count as
// one, and validation_floor is the finest step at which a link is checked.
struct PassUnits {
  float min_gap;
  float eps;
  double chain_tolerance;
  double validation_floor;
};

PassUnits pass_units(const GCodeConfig& config) {
  // The gap and chain values are 0.1 mm and 0.15 mm converted to inches; the other two are round
  // inch values near their metric counterparts, such as 0.0005 in, which is 0.0127 mm.
  if (config.is_inch()) return {0.003937007859349251f, 0.0001f, 0.005905511789023876, 0.0005};
  return {0.1f, 0.001f, 0.15, 0.012};
}

// Whether a, b, x lie on one line within eps; axis-parallel runs are judged
// per axis.
bool collinear(PointF32 a, PointF32 b, PointF32 x, float eps) {
  auto cross_test = [&] {
    // The cross product is the distance of x from the line a-b times the length of a-b. Dividing
    // by the longer of the two steps makes eps act roughly as a distance; the floor of eps keeps
    // very short steps from shrinking the tolerance to zero.
    const float cr = (x.x - a.x) * (b.y - a.y) - (x.y - a.y) * (b.x - a.x);
    const float scale = std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(x.x - b.x, x.y - b.y), eps});
    return std::fabs(cr) <= eps * scale;
  };
  if (std::fabs(a.x - b.x) > eps) {
    if (std::fabs(a.y - b.y) <= eps && std::fabs(b.y - x.y) <= eps) return true;
    return cross_test();
  }
  if (std::fabs(a.y - b.y) > eps) {
    if (std::fabs(b.x - x.x) <= eps) return true;
    return cross_test();
  }
  // Here a and b coincide within eps, so b gives no direction. A further step along one axis is
  // accepted at once, while a diagonal one still goes through the cross product.
  if (std::fabs(b.x - x.x) > eps && std::fabs(b.y - x.y) > eps) return cross_test();
  return true;
}

}  // namespace

// Uses the output as a stack: each new point first removes the points before it that lie on its
// line, so (0,0), (5,0), (10,0) becomes (0,0), (10,0). The first and last points always survive,
// and the pass writer relies on the first when it strips the start off the path. Direction is not
// judged, so a detour out and back along one line is shortened too.
std::vector<PointF32> zigzag_drop_collinear_waypoints(const std::vector<PointF32>& points, float eps) {
  std::vector<PointF32> q;
  q.reserve(points.size());
  for (const PointF32& x : points) {
    while (q.size() >= 2 && collinear(q[q.size() - 2], q.back(), x, eps)) q.pop_back();
    q.push_back(x);
  }
  return q;
}

namespace {

// True as soon as one step, including the last one to the destination, moves more than eps on both
// axes.
bool is_diagonal(PointF32 from, const std::vector<PointF32>& points, PointF32 to, float eps) {
  PointF32 c = from;
  auto diagonal_step = [&](PointF32 n) { return std::fabs(n.x - c.x) > eps && std::fabs(n.y - c.y) > eps; };
  for (const PointF32& p : points) {
    if (diagonal_step(p)) return true;
    c = p;
  }
  return diagonal_step(to);
}

}  // namespace

bool zigzag_prefer_in_plane_link(PointF32 from, const std::vector<PointF32>& in_plane,
                                 const std::vector<PointF32>& chain, PointF32 to, float eps, double margin) {
  const double l_in = polyline_len_from(from, in_plane);
  const double l_ch = polyline_len_from(from, chain);
  // The in-plane route must be shorter by more than the margin in every case, so ties go to the
  // chain. It must also be much shorter or contain a diagonal step: at length 10 it beats a chain
  // of 20, since 20 exceeds 17.5, but it beats a chain of 15 only with a diagonal step.
  return (l_ch > 1.75 * l_in || is_diagonal(from, in_plane, to, eps)) && l_in + margin < l_ch;
}

// Reversing the order and swapping the ends runs the rows backwards, which would also flip the
// cutting direction along the island walls. The loops are therefore copied back in their original
// order and direction.
std::vector<ZigzagSegment> zigzag_reversed_segments(const std::vector<ZigzagSegment>& segments,
                                                    const std::vector<IslandLoopRange>& loops) {
  const std::size_t n = segments.size();
  std::vector<ZigzagSegment> reversed;
  reversed.reserve(n);
  for (std::size_t i = n; i-- > 0;) reversed.push_back({segments[i].end, segments[i].start});
  for (const IslandLoopRange& range : loops) {
    // A range that does not fit the list is skipped, as copying it would run outside the vectors.
    if (range.begin > range.end || range.end > n) continue;
    // The block lands at its mirrored position: with 10 segments, the loop at 6 to 9 (end
    // excluded) goes to 1 to 4, because 10 - 9 = 1.
    std::copy(segments.begin() + static_cast<std::ptrdiff_t>(range.begin),
              segments.begin() + static_cast<std::ptrdiff_t>(range.end),
              reversed.begin() + static_cast<std::ptrdiff_t>(n - range.end));
  }
  return reversed;
}

// --- pass writer -----------------------------------------------------------------

std::string generate_zigzag_gcode_passes(const std::vector<ZigzagSegment>& segments, const GCodeConfig& config,
                                         const ZigzagPassContext& context, float z) {
  // The first segment gets its cutting move and no approach, so the tool must already stand at its
  // start at depth z when this text runs.
  std::string body;
  body.reserve(segments.size() * 40);
  const PassUnits units = pass_units(config);
  const float eps = units.eps;
  // The region is required and read without a check. The union, ordinates and abscissae may be
  // null, and shared empty values then take their place.
  const PolygonF64& region = *context.region;
  static const UnionSet kNoUnion;
  const UnionSet& union_set = context.union_set ? *context.union_set : kNoUnion;
  static const std::vector<double> kNone;
  const std::vector<double>& ordinates = context.ordinates ? *context.ordinates : kNone;
  const std::vector<double>& abscissae = context.abscissae ? *context.abscissae : kNone;
  // Without a limit, the boundary chain may bulge by any amount.
  const double bulge = context.bulge_limit.value_or(std::numeric_limits<double>::infinity());
  const double margin = std::max(mm_length() * 1e-4, 1e-4);
  const bool strict = config.pocket_cross_region_links;

  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ZigzagSegment& seg = segments[i];
    // Where the cutter stands when the segment's own cut begins; it decides below whether that cut
    // still needs a move.
    PointF32 q = seg.start;
    if (i > 0) {
      const PointF32 p = segments[i - 1].end;
      const PointF32 d{seg.start.x - p.x, seg.start.y - p.y};
      const float gap = std::hypot(d.x, d.y);
      // In millimetres, a gap of 0.05 gets a plain feed move, one of 0.0005 gets none, and one of
      // 0.3 goes on to the link search.
      if (gap <= units.min_gap) {
        // Too short to need a link, but cutting from p straight to the end
        // would shave the corner between the two cuts (up to the gap) off a
        // wall; the short move keeps the cutter on its path.
        if (gap > eps) config.write_g1_xy_f(body, seg.start.x, seg.start.y, config.feed_rate);
      } else {
        const PointF64 a = widen(p);
        const PointF64 b = widen(seg.start);
        const auto in_plane =
            zigzag_in_plane_link_waypoints(region, union_set, ordinates, abscissae, a, b, context.link_step);
        const auto chain = zigzag_boundary_chain_waypoints(region, union_set, a, b, context.link_step,
                                                           units.chain_tolerance, bulge);
        // Candidates rank as follows: the better of the in-plane and chain routes, then whichever
        // of them exists, then a chord through the interior. The chord is searched for only when
        // both others fail, and a lift is what remains.
        std::optional<std::vector<PointF32>> w;
        if (in_plane && chain) {
          w = zigzag_prefer_in_plane_link(p, *in_plane, *chain, seg.start, eps, margin) ? in_plane : chain;
        } else if (in_plane) {
          w = in_plane;
        } else if (chain) {
          w = chain;
        } else if (auto chord =
                       zigzag_chord_interior_waypoints(region, union_set, 0, a, b, context.link_step)) {
          std::vector<PointF32> pts;
          pts.reserve(chord->size());
          for (const PointF64& c : *chord) pts.push_back({static_cast<float>(c.x), static_cast<float>(c.y)});
          w = std::move(pts);
        }

        bool lift = !w.has_value();
        std::vector<PointF32> link;
        if (!lift) {
          // The path starts with p so that the first waypoint can be judged against the true
          // start; p is removed again below, as the tool already stands there.
          std::vector<PointF32> path{p};
          path.insert(path.end(), w->begin(), w->end());
          // With strict checking and a union present, the waypoints stay as found, so the
          // validation below sees the full route.
          if (!(w->size() < 2 || (strict && union_set.has_value()))) path = zigzag_drop_collinear_waypoints(path, eps);
          if (path.size() < 2) {
            // No waypoints means that the straight move to the next start is itself the link.
            if (len32(p, seg.start) > eps) link.push_back(seg.start);
          } else {
            link.assign(path.begin() + 1, path.end());
          }
          if (strict) {
            // Checks five times finer than the link step, down to the floor: a link step of 0.42
            // mm is checked every 0.084 mm, one of 0.02 mm every 0.012 mm.
            const double validation_step = std::max(0.2 * context.link_step, units.validation_floor);
            if (!zigzag_strict_validate_feed_link(region, union_set, link, p, seg.start, eps, validation_step)) {
              // When a union is present, a link that is just one slanted move straight to the next
              // start is refused even though it passed validation.
              lift = true;
            } else if (union_set.has_value() && std::fabs(d.x) > eps && std::fabs(d.y) > eps && link.size() == 1 &&
                       len32(link.front(), seg.start) <= eps) {
              lift = true;
            }
          }
        }
        if (lift) {
          // The order matters: the tool must be clear of the stock before it travels in XY. The
          // plunge is given the segment's end as well, so that it can descend along the coming
          // cut.
          config.write_g0_z(body, config.safe_z);
          config.write_g0_xy(body, seg.start.x, seg.start.y);
          core::gcode::ramp::plunge_from_safe_z_along_segment(body, config, seg.start.x, seg.start.y, seg.end.x,
                                                              seg.end.y, z);
          q = seg.start;
        } else {
          q = p;
          for (const PointF32& wp : link) {
            // Compared with the last point written, not the last waypoint, so a run of tiny steps
            // adds up to a move instead of being lost.
            if (len32(q, wp) > eps) {
              config.write_g1_xy_f(body, wp.x, wp.y, config.feed_rate);
              q = wp;
            }
          }
        }
      }
    }
    if (len32(q, seg.end) > eps) config.write_g1_xy_f(body, seg.end.x, seg.end.y, config.feed_rate);
  }
  return body;
}

// --- rows and the axis-aligned pocket --------------------------------------------------

double zigzag_row_spacing(const GCodeConfig& config) {
  // The step-over has two meanings. For a shaped cutter it is the row distance itself, at most the
  // diameter; for other cutters it is the overlap, taken off the diameter. With a 6 mm cutter and
  // 1.2, the shaped spacing is 1.2, while the flat one is 4.8 held down to about 4.24.
  const double d = std::max(static_cast<double>(config.cutter_diameter), 1e-6);
  const double v = config.step_over;
  if (config.shaped_cutter) return v <= 1e-9 ? d : std::min(v, d);
  return std::clamp(d - v, 0.1 * d, 0.7071067811865476 * d);
}

double zigzag_link_step(const GCodeConfig& config, double spacing) {
  // Follows the row spacing, so 1.2 mm rows give 0.42 mm; the floor is 0.02 mm in either unit.
  return std::max(0.35 * spacing, config.is_inch() ? 0.0007874015718698502 : 0.02);
}

// Places rows every s from half a spacing above the bottom, then adds rows at both edges and, in
// low regions, one through the middle. The spacing must be above zero or the loop would not end;
// zigzag_row_spacing sees to that.
std::vector<ZigzagScanRow> zigzag_rows(const PolygonF64& region, double s) {
  std::vector<ZigzagScanRow> rows;
  const std::optional<Bounds> box = ring_box(region.exterior);
  if (!box) return rows;
  const double x_min = box->min_x, x_max = box->max_x, y_min = box->min_y, y_max = box->max_y;
  auto row_at = [&](double y) { return zigzag_scan_row_at(region, y, x_min, x_max); };
  auto near_row = [&](double y) {
    return std::any_of(rows.begin(), rows.end(), [&](const ZigzagScanRow& r) { return std::fabs(r.y - y) < 1e-6; });
  };

  const double first = y_min + s / 2.0;
  for (std::size_t k = 0;; ++k) {
    // Multiplying from the first row keeps rounding errors from building up over many rows.
    const double y = first + static_cast<double>(k) * s;
    if (!(y <= y_max + s / 2.0 + 1e-9)) break;
    if (auto r = row_at(y)) rows.push_back(std::move(*r));
  }

  // A scan exactly on an edge may find no interval. The row then moves inside by a ten-thousandth
  // of the spacing, 0.00012 for a spacing of 1.2, and near_row keeps the same height from being
  // cut twice.
  const double e = std::max(s * 1e-4, 1e-7);
  auto edge_row = [&](double at, double inside) {
    if (auto r = row_at(at)) {
      if (!near_row(at)) rows.push_back(std::move(*r));
    } else if (!near_row(inside)) {
      if (auto ri = row_at(inside)) rows.push_back(std::move(*ri));
    }
  };
  edge_row(y_min, y_min + e);
  edge_row(y_max, y_max - e);

  auto by_y = [](const ZigzagScanRow& a, const ZigzagScanRow& b) { return a.y < b.y; };
  // The edge rows were appended last, so the list is put back in rising order before the segments
  // are built from it.
  std::stable_sort(rows.begin(), rows.end(), by_y);

  const double c = (y_min + y_max) / 2.0;
  const double h = std::max(y_max - y_min, 0.0);
  double dmin = std::numeric_limits<double>::infinity();
  for (const ZigzagScanRow& r : rows) dmin = std::min(dmin, std::fabs(r.y - c));
  // Covers regions too low for the regular rows to reach the middle. With s = 4 and a height of 7,
  // rows fall at 2 and 6, both 1.5 from the centre at 3.5; that is more than s / 4 = 1, so a
  // centre row is added.
  if (rows.empty() || (h < 2.0 * s && dmin > s / 4.0)) {
    if (auto r = row_at(c)) {
      std::erase_if(rows, [&](const ZigzagScanRow& x) { return std::fabs(x.y - c) <= 1e-6; });
      rows.push_back(std::move(*r));
      std::stable_sort(rows.begin(), rows.end(), by_y);
    }
  }
  return rows;
}

namespace {

// Sorting has to come first: duplicates are found by comparing with the last kept value only, and
// the thinning step expects sorted input.
std::vector<double> candidate_list(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<double> kept;
  kept.reserve(values.size());
  for (double v : values) {
    if (kept.empty() || !(std::fabs(v - kept.back()) < 1e-6)) kept.push_back(v);
  }
  return zigzag_subsample_sorted_f64(kept, 128);
}

}  // namespace

// Expects the rows to run along X; other angles are turned into this frame by the caller. When
// nothing can be cut, the result is a comment line without a last position.
ZigzagPocketOutput generate_zigzag_pocket_inner_axis_aligned(const PolygonF64& region, const GCodeConfig& config,
                                                             const UnionSet& union_set, double bulge_limit) {
  const double s = zigzag_row_spacing(config);
  if (region.exterior.empty()) return {"(Could not calculate bounding box)\n", std::nullopt};
  const std::vector<ZigzagScanRow> rows = zigzag_rows(region, s);
  std::vector<ZigzagSegment> segments = zigzag_segments_cell_order(rows);

  const bool outside_or_online =
      config.profile_type == ProfileType::Outside || config.profile_type == ProfileType::OnLine;
  // In a pocket, climb cutting sends the loops clockwise round the islands and conventional
  // cutting counter-clockwise; for outside and on-line profiles it is the other way round.
  const bool counter_clockwise = config.climb == outside_or_online;
  // The loops join the same list after the rows, so this must run before the count, the reversed
  // copy and the end point are taken.
  const std::vector<IslandLoopRange> loops = zigzag_append_island_wall_loops(segments, region, counter_clockwise);
  if (segments.empty()) return {"(No zigzag segments generated)\n", std::nullopt};

  std::string header = "(Zigzag clearing - " + std::to_string(segments.size()) + " lines)\n";

  // The row heights and the interval ends serve as candidate lines for the in-plane links.
  std::vector<double> ys;
  std::vector<double> xs;
  for (const ZigzagScanRow& r : rows) {
    ys.push_back(r.y);
    for (const ScanInterval& iv : r.intervals) {
      xs.push_back(iv.x0);
      xs.push_back(iv.x1);
    }
  }
  const std::vector<double> ordinates = candidate_list(std::move(ys));
  const std::vector<double> abscissae = candidate_list(std::move(xs));

  const std::vector<ZigzagSegment> reversed = zigzag_reversed_segments(segments, loops);

  ZigzagPassContext context;
  context.region = &region;
  context.union_set = &union_set;
  context.ordinates = &ordinates;
  context.abscissae = &abscissae;
  context.link_step = zigzag_link_step(config, s);
  context.bulge_limit = bulge_limit;

  // Both orders are prepared once, and the multi-depth generator picks one per level. It also
  // receives the first start and the last end, between which the levels alternate.
  const auto level = [&](float z, bool is_reversed) {
    return generate_zigzag_gcode_passes(is_reversed ? reversed : segments, config, context, z);
  };
  const std::string levels = core::gcode::multi_depth_functions::generate_multi_depth_gcode_for_open_path_alternating(
      config, level, segments.front().start, segments.back().end);

  ZigzagPocketOutput out;
  // Read back from the text, so it reflects the last motion written; it stays empty when no
  // position is found.
  out.last_xy = extract_last_motion_xy(levels);
  out.body = std::move(header);
  out.body += levels;
  return out;
}

// --- scan angle ------------------------------------------------------------------

double zigzag_scan_angle(const GCodeConfig& config) {
  // Rows have no direction, so angles fold into 0 to 180: 100 plus the vertical flag gives 190,
  // which becomes 10, and -30 becomes 150. Values within 0.001 of 0, 90 or 180 snap to exactly 0
  // or 90, which lets the caller compare with ==.
  const double sum = static_cast<double>(config.pocket_zigzag_angle) + (config.pocket_zigzag_vertical ? 90.0 : 0.0);
  double a = std::fmod(sum, 180.0);
  if (a < 0.0) a += 180.0;
  if (std::fabs(a) < 0.001) return 0.0;
  if (std::fabs(a - 90.0) < 0.001) return 90.0;
  if (std::fabs(a - 180.0) < 0.001) return 0.0;
  return a;
}

namespace {

// The maps passed here are pure rotations, so rings keep their winding and the loop direction
// chosen for climb cutting still holds after turning back.
template <class Map>
PolygonF64 map_polygon(const PolygonF64& polygon, const Map& map) {
  PolygonF64 out;
  out.exterior.reserve(polygon.exterior.size());
  for (const PointF64& p : polygon.exterior) out.exterior.push_back(map(p));
  out.holes.reserve(polygon.holes.size());
  for (const RingF64& hole : polygon.holes) {
    RingF64 ring;
    ring.reserve(hole.size());
    for (const PointF64& p : hole) ring.push_back(map(p));
    out.holes.push_back(std::move(ring));
  }
  return out;
}

template <class Map>
UnionSet map_union(const UnionSet& union_set, const Map& map) {
  // An absent union must stay absent and not become an empty list, because the pass writer tests
  // for its presence.
  if (!union_set) return std::nullopt;
  Polygons out;
  out.reserve(union_set->size());
  for (const PolygonF64& p : *union_set) out.push_back(map_polygon(p, map));
  return out;
}

// Motion lines (G0–G3) with an X or Y word get both turned back with the
// modal pair; other lines pass unchanged. Every line ends with a line feed.
template <class Back>
std::string rewrite_body(std::string_view body, const GCodeConfig& config, const Back& back) {
  std::string out;
  out.reserve(body.size() + body.size() / 8);
  // Each turned coordinate depends on both original ones, so the last X and Y read are carried
  // from line to line.
  double mx = 0.0;
  double my = 0.0;
  namespace reader = core::gcode::program_reader;
  // The views point into the current line, so the pieces are valid only until the next one. The
  // glued flag preserves the spacing: in "G1X10 Y5" the X follows directly and the Y after a
  // blank.
  struct Piece {
    std::string_view text;
    char letter;  // 0 for a piece that is no word
    bool glued;   // no blank before it
  };
  std::vector<Piece> pieces;
  reader::for_each_line(body, [&](std::string_view line) {
    pieces.clear();
    bool readable = false;
    if (reader::motion_of(line)) {
      const char* last_end = nullptr;
      reader::for_each_token(line, [&](const reader::Token& t) {
        const bool word = t.kind == reader::TokenKind::Word;
        pieces.push_back(Piece{t.written, word ? t.word.letter : '\0', last_end == t.written.data()});
        last_end = t.written.data() + t.written.size();
        if (!word || (t.word.letter != 'X' && t.word.letter != 'Y')) return;
        if (auto v = t.word.read_float()) {
          (t.word.letter == 'X' ? mx : my) = *v;
          readable = true;
        }
      });
    }
    if (!readable) {
      out.append(line);
      out += '\n';
      return;
    }
    // Turned only after the whole line has been read, since X and Y must both be current.
    const PointF64 p = back(mx, my);
    const std::string fx = config.fmt(static_cast<float>(p.x));
    const std::string fy = config.fmt(static_cast<float>(p.y));
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0 && !pieces[k].glued) out += ' ';
      if (pieces[k].letter == 'X') {
        out += 'X';
        out += fx;
      } else if (pieces[k].letter == 'Y') {
        out += 'Y';
        out += fy;
      } else {
        out.append(pieces[k].text);
      }
    }
    out += '\n';
  });
  return out;
}

// For a comment: a value that is not finite leaves the number out.
std::string angle_text(double a) {
  std::string text;
  (void)core_types::number_text::append_fixed(text, a, 1);
  return text;
}

}  // namespace

ZigzagPocketOutput generate_zigzag_pocket_inner(const PolygonF64& region, const GCodeConfig& config,
                                                const UnionSet& union_set, double bulge_limit) {
  const double a = zigzag_scan_angle(config);
  if (a == 0.0) return generate_zigzag_pocket_inner_axis_aligned(region, config, union_set, bulge_limit);
  const std::optional<Bounds> box = ring_box(region.exterior);
  // Without a bounding box there is no centre to turn about; the axis-aligned generator then
  // answers with its own message.
  if (!box) return generate_zigzag_pocket_inner_axis_aligned(region, config, union_set, bulge_limit);
  const double cx = (box->min_x + box->max_x) / 2.0;
  const double cy = (box->min_y + box->max_y) / 2.0;

  if (a == 90.0) {
    // Swapping the axes avoids the rounding of sine and cosine. About the centre (10, 5), the
    // point (10, 9) becomes (4, 0), and back gives (10 - 0, 5 + 4), the same point.
    const auto into = [&](const PointF64& p) { return PointF64{p.y - cy, cx - p.x}; };
    const auto back = [&](double x, double y) { return PointF64{cx - y, cy + x}; };
    ZigzagPocketOutput inner = generate_zigzag_pocket_inner_axis_aligned(
        map_polygon(region, into), config, map_union(union_set, into), bulge_limit);
    std::string body = inner.body;
    if (!body.starts_with("(Vertical zigzag")) body.insert(0, "(Vertical zigzag \xe2\x80\x94 90\xc2\xb0)\n");
    ZigzagPocketOutput out;
    out.body = rewrite_body(body, config, back);
    // The position was read in the turned frame and has to be turned back as well, because the
    // driver starts the finishing pass from it.
    if (inner.last_xy) {
      const PointF64 p = back(inner.last_xy->x, inner.last_xy->y);
      out.last_xy = PointF32{static_cast<float>(p.x), static_cast<float>(p.y)};
    }
    return out;
  }

  const double theta = a * 0.017453292519943295;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  // Turns by minus theta about the box centre, which becomes the origin; back turns by plus theta
  // and restores the centre. At 45 degrees, an offset of (1, 1) becomes about (1.414, 0), so a
  // slanted row lies flat.
  const auto into = [&](const PointF64& p) {
    const double dx = p.x - cx;
    const double dy = p.y - cy;
    return PointF64{dx * c + dy * s, -dx * s + dy * c};
  };
  const auto back = [&](double x, double y) { return PointF64{cx + x * c - y * s, cy + x * s + y * c}; };
  ZigzagPocketOutput inner =
      generate_zigzag_pocket_inner_axis_aligned(map_polygon(region, into), config, map_union(union_set, into),
                                                bulge_limit);
  ZigzagPocketOutput out;
  out.body = rewrite_body(inner.body, config, back);
  if (!out.body.empty()) out.body.insert(0, "(Zigzag at " + angle_text(a) + " degrees)\n");
  if (inner.last_xy) {
    const PointF64 p = back(inner.last_xy->x, inner.last_xy->y);
    out.last_xy = PointF32{static_cast<float>(p.x), static_cast<float>(p.y)};
  }
  return out;
}

// --- region components -------------------------------------------------------------

ZigzagPocketOutput generate_zigzag_pocket_walled(const PolygonF64& region, const GCodeConfig& config,
                                                 const UnionSet& union_set, double bulge_limit) {
  // On the fine grid: the region's walls are where the cutter centre runs
  // along the pocket's walls.
  Polygons components = core::geometry::with_fine_clipper_grid([&] {
    const core::geometry::ClipperPolygons integer = core::geometry::polygon_to_clipper_polygons(region);
    // Every ring on its own, so that the components are found by containment.
    core::geometry::ClipperPolygons rings;
    for (const core::geometry::ClipperPolygon& polygon : integer) {
      for (const core::geometry::ClipperPath& path : polygon) rings.push_back({path});
    }
    Polygons found = pocket_clipper_polys_to_geo_components(rings);
    // If sorting the rings by containment yields nothing, the integer polygons are converted
    // directly before the region is given up.
    if (found.empty()) {
      if (auto polygon = core::geometry::boolean::clipper_polygons_to_polygon(integer)) {
        found.push_back(std::move(*polygon));
      }
    }
    return found;
  });
  sort_components_by_centroid(components);
  if (components.empty()) return {"(Polygon too small for zigzag clearing)\n", std::nullopt};
  // A single component returns as it is, without the segment line that numbers several.
  if (components.size() == 1) return generate_zigzag_pocket_inner(components.front(), config, union_set, bulge_limit);

  ZigzagPocketOutput out;
  const std::size_t n = components.size();
  for (std::size_t i = 0; i < n; ++i) {
    out.body += "(Zigzag pocket segment " + std::to_string(i + 1) + " of " + std::to_string(n) + ")\n";
    ZigzagPocketOutput part = generate_zigzag_pocket_inner(components[i], config, union_set, bulge_limit);
    out.body += part.body;
    // A component that wrote no motion leaves the earlier position in place, so the result is
    // where the tool really stands.
    if (part.last_xy) out.last_xy = part.last_xy;
  }
  return out;
}

}  // namespace core::gcode::pocket::zigzag
