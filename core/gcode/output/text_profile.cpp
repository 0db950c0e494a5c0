/*
 * Turns a text shape into G-code for pocket, on-line, inside and outside cuts. A pocket hands the
 * filled areas to the supplied pocket writer. The other cuts flatten each glyph to contours, work
 * out how deeply the contours nest, and then choose per letter between following contours,
 * offsetting them level by level, or cutting a merged region. The parity of the nesting level
 * decides both the side of an offset and the direction of a ring. Offsets depend on the thread's
 * clipping grid, so they run inside the fine-grid scope, and every step appends to one output
 * string in cutting order.
 */
#include "core/gcode/output/text_profile.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <variant>

#include "core/gcode/text/comment_text.hpp"
#include "core/gcode/motion/multi_depth_functions.hpp"
#include "core/gcode/pocket/depth_passes.hpp"
#include "core/gcode/profile/text_support.hpp"
#include "core/gcode/motion/ring_moves.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shape_geometry/shape_fill.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::text_profile {

namespace {

using core::geometry::ClipperPath;
using core::geometry::ClipperPolygon;
using core::geometry::IntPoint;
using core::geometry::PointF64;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

constexpr float kInch = 0.03937008f;
constexpr std::size_t kShownTextLength = 20;

// One millimetre in the project unit, read from the thread's multiplier.
double millimetre_in_unit() { return 100.0 / core::geometry::clipper_unit_multiplier(); }

std::string integer(std::size_t v) { return std::to_string(v); }

// The ring turned clockwise or counter-clockwise; a ring without area stays.
RingF64 turned(const RingF64& ring, bool clockwise) {
  // A positive signed area means counter-clockwise. Zero area meets neither condition, so a
  // degenerate ring comes back in its given order.
  const double area = core::geometry::ring_shoelace_signed_area(ring);
  if ((clockwise && area > 0) || (!clockwise && area < 0)) return reverse_closed_linestring(ring);
  return ring;
}

// Works on a copy because the depth passes still need the caller's climb setting. Only the ring
// writer is given the inverted one.
GCodeConfig with_climb_inverted(const GCodeConfig& config) {
  GCodeConfig copy = config;
  copy.climb = !config.climb;
  return copy;
}

// The ring's cutting moves as passes at every depth, then a retract. Nothing
// after the caller's comment when the ring gives no move.
void emit_ring(const RingF64& ring, const GCodeConfig& ring_config, const GCodeConfig& config, std::string& out) {
  // The two configs have separate jobs: ring_config shapes the ring's moves, config drives the
  // depths, feeds and retract around them.
  const core::geometry::RingMoves moves =
      core::geometry::polygon_to_gcode_impl(ring, ring_config, ring_config.start_point_index, true);
  if (moves.text.empty()) return;
  out += multi_depth_functions::generate_multi_depth_gcode_for_open_path(config, moves.text, moves.start.x,
                                                                         moves.start.y);
  // The retract lifts the cutter before the next ring is approached, so travel between rings does
  // not cross the material at depth.
  config.write_g0_z(out, config.safe_z);
}

// Rings at even levels bound material on their inside and run clockwise
// before the cut-side rule of the ring writer turns them; odd levels the
// other way.
bool clockwise_at_level(std::size_t level) { return level % 2 == 0; }

// delta alone moves the contour, outwards when positive. r only sets how finely the round joins
// are approximated: 0.0003 for r = 3.
ClipperPolygons offset_contour(const PolygonF64& polygon, double delta, double r) {
  return core::geometry::clipper_inflate(core::geometry::polygon_to_clipper_polygons(polygon),
                                         core::geometry::JoinType::Round, core::geometry::EndType::Polygon, delta,
                                         2.0, r / 10000.0);
}

ClipperPolygons one_path_each(const std::vector<core::geometry::IntPath>& paths) {
  ClipperPolygons out;
  out.reserve(paths.size());
  for (const auto& p : paths) out.push_back(ClipperPolygon{ClipperPath{p, true}});
  return out;
}

// The region of a contour: its exterior counter-clockwise minus its own holes.
ClipperPolygons contour_region(const PolygonF64& polygon) {
  // Each ring is turned counter-clockwise first, the holes too, because they are subtracted as
  // solid areas rather than marked as holes by their direction.
  const ClipperPolygons outline = one_path_each({ccw_clipper_path(polygon.exterior)});
  if (polygon.holes.empty()) return outline;
  std::vector<core::geometry::IntPath> holes;
  for (const RingF64& h : polygon.holes) holes.push_back(ccw_clipper_path(h));
  return core::geometry::clipper_difference(outline, one_path_each(holes));
}

// The offset as polygons with holes, the largest first (the one the cut is
// named after), the others in the order the clipping gave them.
std::vector<PolygonF64> offset_pieces(const ClipperPolygons& offset) {
  std::vector<PolygonF64> pieces = core::geometry::boolean::clipper_boolean_result_to_geo(offset);
  // A closed ring repeats its first point, so even a triangle has four. Anything shorter encloses
  // no area.
  std::erase_if(pieces, [](const PolygonF64& p) { return p.exterior.size() < 4; });
  if (pieces.size() > 1) {
    std::size_t largest = 0;
    for (std::size_t k = 1; k < pieces.size(); ++k) {
      if (polygon_exterior_ring_area(pieces[k]) > polygon_exterior_ring_area(pieces[largest])) largest = k;
    }
    // Rotating instead of swapping keeps the others in order: with the largest last, a, b, c
    // becomes c, a, b.
    std::rotate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(largest),
                pieces.begin() + static_cast<std::ptrdiff_t>(largest) + 1);
  }
  return pieces;
}

std::vector<Segment> letter_edges(std::span<const TextContour> contours) {
  std::vector<Segment> edges;
  auto add = [&edges](const RingF64& ring) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      edges.push_back({ring[i].x, ring[i].y, ring[i + 1].x, ring[i + 1].y});
    }
    // The closing edge is added only for a ring that does not repeat its first point. Otherwise it
    // would have zero length.
    if (ring.size() > 2 && !(ring.front() == ring.back())) {
      edges.push_back({ring.back().x, ring.back().y, ring.front().x, ring.front().y});
    }
  };
  for (const TextContour& c : contours) {
    add(c.polygon.exterior);
    for (const RingF64& h : c.polygon.holes) add(h);
  }
  return edges;
}

std::string offset_comment(std::string_view head, std::size_t contour, std::size_t level, double offset,
                           const GCodeConfig& config) {
  return "(" + std::string(head) + " - Contour " + integer(contour) + " - Level " + integer(level) + " - Offset " +
         config.fmt(static_cast<float>(offset)) + ")\n";
}

std::string character_head(std::size_t glyph, std::size_t contour, std::size_t level) {
  return "(Character " + integer(glyph) + " - Contour " + integer(contour) + " - Level " + integer(level);
}

struct IntBox {
  std::int64_t min_x, min_y, max_x, max_y;
};

// A set without points gives no box, which callers must check before comparing. The clustering
// skips such letters.
std::optional<IntBox> box_of(const ClipperPolygons& set) {
  std::optional<IntBox> box;
  for (const ClipperPolygon& polygon : set) {
    for (const ClipperPath& path : polygon) {
      for (const IntPoint& p : path.points) {
        if (!box) {
          box = IntBox{p.x, p.y, p.x, p.y};
          continue;
        }
        box->min_x = std::min(box->min_x, p.x);
        box->min_y = std::min(box->min_y, p.y);
        box->max_x = std::max(box->max_x, p.x);
        box->max_y = std::max(box->max_y, p.y);
      }
    }
  }
  return box;
}

// Boxes that merely touch are not disjoint and go on to the exact intersection test.
bool disjoint(const IntBox& a, const IntBox& b) {
  return a.max_x < b.min_x || b.max_x < a.min_x || a.max_y < b.min_y || b.max_y < a.min_y;
}

// Holes add to the sum instead of reducing it, so this is not the net area. It serves as a measure
// of whether a result is more than a sliver.
double absolute_ring_area_sum(const ClipperPolygons& set) {
  double sum = 0;
  for (const RingF64& ring : clipper_rings(set)) sum += std::fabs(core::geometry::ring_shoelace_signed_area(ring));
  return sum;
}

std::size_t path_count(const ClipperPolygons& set) {
  std::size_t n = 0;
  for (const ClipperPolygon& polygon : set) {
    for (const ClipperPath& path : polygon) n += path.points.size() >= 3 ? 1 : 0;
  }
  return n;
}

// Outer boundaries of a clipping result: the paths of positive area.
std::size_t outer_path_count(const ClipperPolygons& set) {
  std::size_t n = 0;
  for (const ClipperPolygon& polygon : set) {
    for (const ClipperPath& path : polygon) {
      n += path.points.size() >= 3 && core::geometry::clipper::path_area(path.points) > 0 ? 1 : 0;
    }
  }
  return n;
}

// The contours are followed without any offset, and only their exteriors are emitted. A contour
// with no nesting entry counts as level 0.
void write_on_line_letter(const TextGlyphRecord& record, const GCodeConfig& config, std::string& out) {
  GCodeConfig ring_config = with_climb_inverted(config);
  ring_config.profile_type = ProfileType::OnLine;
  for (std::size_t i = 0; i < record.contours.size(); ++i) {
    const TextContour& contour = record.contours[i];
    out += "(Character " + integer(record.glyph_index) + " - Contour " + integer(contour.path_index) +
           " - OnLine)\n";
    const std::size_t depth = i < record.nesting.size() ? record.nesting[i].depth : 0;
    emit_ring(turned(contour.polygon.exterior, clockwise_at_level(depth)), ring_config, config, out);
  }
}

}  // namespace

std::string default_text_pocket(double multiplier, const GCodeConfig& config, const PolygonF64& polygon) {
  return pocket::generate_pocket_gcode_at_precision(multiplier, config, polygon);
}

std::string text_first_comment(std::string_view shape_name, std::string_view text) {
  std::string shown = gcode::clean_comment_text(text);
  std::size_t code_points = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // In UTF-8 a continuation byte has the form 10xxxxxx. Skipping those counts characters instead
    // of bytes, and the cut below falls on a lead byte, so no character is split. A text of 20
    // characters stays whole; with 21, the first 20 are followed by dots.
    if ((static_cast<unsigned char>(shown[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (code_points == kShownTextLength) {
      shown.resize(i);
      shown += "...";
      break;
    }
    ++code_points;
  }
  return "(Text: '" + gcode::clean_comment_text(shape_name) + "' - \"" + shown + "\")\n";
}

// Finds letters whose outside cuts would run into each other. Every letter is grown by the cutter
// radius, overlapping pairs are joined into groups, and each group's grown areas are united into
// one region. Letters in no returned cluster are left to the level-by-level cut. A radius that is
// zero, negative or not a number gives no clusters.
std::vector<MergedOutsideCluster> merged_outside_clusters(double r, std::span<const TextGlyphRecord> records) {
  if (!(r > 0) || records.empty()) return {};
  const double tolerance = r / 10000.0;
  const std::size_t n = records.size();
  std::vector<ClipperPolygons> grown(n);
  std::vector<std::optional<IntBox>> boxes(n);
  for (std::size_t i = 0; i < n; ++i) {
    grown[i] = grow_by_edge_band(character_solid(records[i].contours, records[i].nesting), r, tolerance);
    boxes[i] = box_of(grown[i]);
  }

  // Each letter starts as its own group. A root is its own parent, and the lookup shortens the
  // chains it walks.
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto root = [&parent](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  // Contact at a point or along a hairline does not join letters. For r = 3 the shared area must
  // exceed 0.003 squared, or 0.000009 square units.
  const double least_overlap = (0.001 * r) * (0.001 * r);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      // The cheap box comparison spares most distant pairs the costly intersection.
      if (!boxes[i] || !boxes[j] || disjoint(*boxes[i], *boxes[j])) continue;
      if (!(absolute_ring_area_sum(core::geometry::clipper_intersect(grown[i], grown[j])) > least_overlap)) continue;
      const std::size_t a = root(i), b = root(j);
      // The smaller index becomes the root, so a group is stored under its first letter.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  }

  std::vector<std::vector<std::size_t>> groups(n);
  // Letters are added in rising order, so front and back of a group are its first and last letter.
  // The merged label and the choice of when to cut the group rely on this.
  for (std::size_t i = 0; i < n; ++i) groups[root(i)].push_back(i);
  std::vector<MergedOutsideCluster> clusters;
  for (std::vector<std::size_t>& members : groups) {
    if (members.empty()) continue;
    if (members.size() == 1) {
      // A single letter is cut as a region only when growing joined parts
      // that the level-by-level cut would offset one by one, each offset
      // running into the other part: an island and the stroke around its
      // counter, or two outlines of the letter itself (the dot and stem of
      // an "i", the ring laid over the "A" of an "Å").
      const TextGlyphRecord& record = records[members[0]];
      const bool has_island = std::any_of(record.nesting.begin(), record.nesting.end(),
                                          [](const ContourNesting& c) { return c.depth >= 2; });
      // While nothing joins or closes up, growing leaves one path per contour: outline, counter
      // and island give three. Another count means that the parts have run together or a counter
      // has filled.
      const bool island_joined = has_island && path_count(grown[members[0]]) != record.contours.size();
      const auto outlines = static_cast<std::size_t>(std::count_if(
          record.nesting.begin(), record.nesting.end(), [](const ContourNesting& c) { return c.depth == 0; }));
      // For an "i" with two outlines, one outer path after growing means that the dot and stem
      // have met.
      const bool outlines_joined = outlines > 1 && outer_path_count(grown[members[0]]) < outlines;
      if (!island_joined && !outlines_joined) continue;
    }
    ClipperPolygons all;
    for (std::size_t m : members) {
      for (const ClipperPolygon& polygon : grown[m]) {
        for (const ClipperPath& path : polygon) all.push_back(ClipperPolygon{ClipperPath{path.points, true}});
      }
    }
    clusters.push_back({std::move(members), core::geometry::clipper_union(all)});
  }
  std::sort(clusters.begin(), clusters.end(),
            [](const MergedOutsideCluster& a, const MergedOutsideCluster& b) { return a.members[0] < b.members[0]; });
  return clusters;
}

// The set already describes the cutter centre's paths. No offsetting happens here, and offset
// appears just in the comments, with its sign flipped for rings at odd levels.
void write_text_cutter_rings(const ClipperPolygons& set, std::string_view label, const GCodeConfig& config,
                             std::string& out, double offset) {
  const std::vector<RingF64> rings = clipper_rings(set);
  std::vector<std::size_t> level(rings.size(), 0);
  for (std::size_t i = 0; i < rings.size(); ++i) {
    // A ring's level is the number of other rings around its first point. One point is enough
    // because rings of a clipping result do not cross each other.
    for (std::size_t j = 0; j < rings.size(); ++j) {
      if (i != j && core::geometry::point_position_in_ring(rings[i].front(), rings[j]) ==
                        core::geometry::RingPosition::Inside) {
        ++level[i];
      }
    }
  }
  std::vector<std::size_t> order(rings.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Deeper rings come first, so whatever lies within an outline is cut before the outline itself.
  // Rings of equal level keep the order the clipping gave them.
  std::stable_sort(order.begin(), order.end(), [&level](std::size_t a, std::size_t b) { return level[a] > level[b]; });

  const GCodeConfig ring_config = with_climb_inverted(config);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const bool even = level[i] % 2 == 0;
    out += offset_comment(label, k, level[i], even ? offset : -offset, config);
    const core::geometry::RingMoves moves =
        core::geometry::polygon_to_gcode_impl(turned(rings[i], even), ring_config, ring_config.start_point_index, true);
    if (moves.text.empty()) continue;
    out += multi_depth_functions::generate_multi_depth_gcode_for_open_path_with_lead_in(config, moves.text, false,
                                                                                        moves.start.x, moves.start.y);
    config.write_g0_z(out, config.safe_z);
  }
}

// Cuts one letter contour by contour, from the outline inwards. An inside cut is first tested as a
// whole. If any contour's offset vanishes or comes too near an edge, the letter is cut as one
// region, or skipped when nothing is left of it. Entries beyond the shorter of the two spans are
// ignored.
void generate_nested_text_gcode(double r, std::span<const TextContour> contours,
                                std::span<const ContourNesting> nesting, const GCodeConfig& config,
                                std::size_t glyph_index, std::string& out) {
  const std::size_t n = std::min(contours.size(), nesting.size());
  if (n == 0) return;
  const bool inside = config.profile_type == ProfileType::Inside;
  const double mm = millimetre_in_unit();

  // Inside: the tool must fit every contour with room to spare, or the
  // letter is cut as one region.
  std::vector<std::optional<ClipperPolygons>> kept(n);
  if (inside) {
    bool fits = true;
    for (std::size_t i = 0; i < n && fits; ++i) {
      // An inside cut stays in the stroke: outlines shrink and counters grow. With r = 3 the
      // outline moves by -3 and its counter by +3. The results are kept for the level loop, which
      // would otherwise compute them again.
      kept[i] = offset_contour(contours[i].polygon, nesting[i].depth % 2 == 0 ? -r : r, r);
      if (clipper_rings(*kept[i]).empty()) fits = false;
    }
    // Each offset is correct for its own contour but may come too close to another. In a stroke 5
    // mm wide, the outline moved in by 3 lies 2 mm from the counter, under the threshold of 2.97,
    // so the letter does not fit. The 0.03 mm of slack absorbs rounding and flattened arcs; for a
    // radius below it the check is skipped.
    const double threshold = r - 0.03 * mm;
    if (fits && threshold > 0) {
      const std::vector<Segment> edges = letter_edges(contours.first(n));
      for (std::size_t i = 0; i < n && fits; ++i) {
        for (const RingF64& ring : clipper_rings(*kept[i])) {
          for (const PointF64& p : ring) {
            if (point_near_segments(p.x, p.y, edges, threshold)) {
              fits = false;
              break;
            }
          }
          if (!fits) break;
        }
      }
    }
    if (!fits) {
      const ClipperPolygons solid = character_solid(contours.first(n), nesting.first(n));
      // Removing a band of width r along every edge leaves the places where the cutter centre can
      // stand without crossing an outline.
      const ClipperPolygons rest = core::geometry::clipper_difference(solid, edge_band(solid, r, r / 10000.0));
      ClipperPolygons usable;
      const double least_area = 0.001 * mm * mm;
      for (const ClipperPolygon& polygon : rest) {
        // Remnants under 0.001 square millimetres are dropped, so that a speck does not count as a
        // fit.
        if (!(absolute_ring_area_sum({polygon}) < least_area)) usable.push_back(polygon);
      }
      if (usable.empty()) {
        out += "(Character " + integer(glyph_index) + " - Skipped: tool too large to fit inside)\n";
        return;
      }
      write_text_cutter_rings(usable, "Character " + integer(glyph_index) + " - Inside as one region", config, out,
                              -r);
      return;
    }
  }

  std::size_t deepest = 0;
  for (std::size_t i = 0; i < n; ++i) deepest = std::max(deepest, nesting[i].depth);

  std::vector<PolygonF64> usable_regions;
  if (inside) {
    for (std::size_t i = 0; i < n; ++i) {
      // The outline offsets are collected before the level loop, since deeper contours are checked
      // against them.
      if (nesting[i].depth != 0) continue;
      for (PolygonF64& p : offset_pieces(*kept[i])) usable_regions.push_back(std::move(p));
    }
  }

  // Every level inverts the climb flag for the ring writer: with the ring's
  // turn set by its level, this keeps the chosen milling direction at every
  // level, islands in counters included.
  const GCodeConfig ring_config = with_climb_inverted(config);
  for (std::size_t level = 0; level <= deepest; ++level) {
    // Outside cuts use +r at level 0 and -r at level 1, while inside cuts use the opposite signs.
    // An island at level 2 is treated like an outline again.
    const double sign = level % 2 == 0 ? 1.0 : -1.0;
    const double d = (inside ? -r : r) * sign;
    const bool clockwise = clockwise_at_level(level);
    for (std::size_t i = 0; i < n; ++i) {
      if (nesting[i].depth != level) continue;
      const TextContour& contour = contours[i];
      // With almost no cutter radius there is nothing to offset, so the contour itself is traced.
      if (std::fabs(d) < 0.001) {
        out += character_head(glyph_index, contour.path_index, level) + " - OnLine)\n";
        emit_ring(turned(contour.polygon.exterior, clockwise), ring_config, config, out);
        continue;
      }
      // Only inside cuts have a kept offset. For outside cuts it is computed here.
      const ClipperPolygons offset = kept[i] ? *kept[i] : offset_contour(contour.polygon, d, r);
      std::vector<PolygonF64> pieces;
      if (!inside && level % 2 == 1 && clipper_rings(offset).empty()) {
        // The tool does not fit the counter as an offset: what is left of
        // the counter's region away from its edges.
        const ClipperPolygons region = contour_region(contour.polygon);
        pieces = offset_pieces(core::geometry::clipper_difference(region, edge_band(region, r, r / 10000.0)));
      } else {
        pieces = offset_pieces(offset);
      }
      if (pieces.empty()) continue;

      // Inside cuts below the outline: a ring is cut only where it lies
      // within the tool's reach of one outline.
      const auto placed = [&](const PolygonF64& piece) {
        // Four points spread along the ring, for 100 points those at 0, 25, 50 and 75, must all
        // lie in the same outline region. Outside cuts, level 0 and letters without such regions
        // skip the check.
        if (!inside || level == 0 || usable_regions.empty()) return true;
        const RingF64& ext = piece.exterior;
        const std::size_t m = ext.size();
        return m > 0 && std::any_of(usable_regions.begin(), usable_regions.end(), [&](const PolygonF64& region) {
                 for (std::size_t k : {std::size_t{0}, m / 4, m / 2, 3 * m / 4}) {
                   if (!core::geometry::point_in_filled_area(ext[k], region)) return false;
                 }
                 return true;
               });
      };
      if (!placed(pieces[0])) {
        out += character_head(glyph_index, contour.path_index, level) + " - Skipped: Too small or overlapping)\n";
        continue;
      }

      out += offset_comment("Character " + integer(glyph_index), contour.path_index, level, d, config);
      emit_ring(turned(pieces[0].exterior, clockwise), ring_config, config, out);
      std::size_t segment = 0;
      // The counter runs on through holes and further pieces, so segment numbers do not repeat
      // within a contour. Holes get the opposite direction to the exterior around them.
      const auto split_segment = [&](const RingF64& ring, bool ring_clockwise) {
        out += character_head(glyph_index, contour.path_index, level) + " - Split segment " + integer(segment++) +
               ")\n";
        emit_ring(turned(ring, ring_clockwise), ring_config, config, out);
      };
      for (const RingF64& hole : pieces[0].holes) split_segment(hole, !clockwise);
      // Where the offset fell apart (a stroke narrower than the tool in
      // places), every further piece is cut too.
      for (std::size_t k = 1; k < pieces.size(); ++k) {
        if (!placed(pieces[k])) continue;
        split_segment(pieces[k].exterior, clockwise);
        for (const RingF64& hole : pieces[k].holes) split_segment(hole, !clockwise);
      }
    }
  }
}

namespace {

// Every letter's cut, outside cuts of letters close together merged.
void write_letter_cuts(const std::vector<TextGlyphRecord>& records, double r, const GCodeConfig& config,
                       std::string& out) {
  std::vector<MergedOutsideCluster> clusters;
  if (config.profile_type == ProfileType::Outside) clusters = merged_outside_clusters(r, records);
  // The pointers refer to elements of clusters, which must not be resized or reordered from here
  // on.
  std::vector<const MergedOutsideCluster*> cluster_of(records.size(), nullptr);
  for (const MergedOutsideCluster& c : clusters) {
    for (std::size_t m : c.members) cluster_of[m] = &c;
  }

  for (std::size_t i = 0; i < records.size(); ++i) {
    const TextGlyphRecord& record = records[i];
    if (const MergedOutsideCluster* c = cluster_of[i]) {
      // A merged region is written once, at its first letter, and the other members are passed
      // over.
      if (c->members.front() != i) continue;
      // The label names the first and last members only. A single letter cut as a region gives the
      // same number twice, such as "Characters 4-4 merged".
      const std::string label = "Characters " + integer(records[c->members.front()].glyph_index) + "-" +
                                integer(records[c->members.back()].glyph_index) + " merged";
      write_text_cutter_rings(c->polygons, label, config, out, r);
    } else if (config.profile_type == ProfileType::OnLine) {
      write_on_line_letter(record, config, out);
    } else {
      generate_nested_text_gcode(r, record.contours, record.nesting, config, record.glyph_index, out);
    }
  }
}

}  // namespace

void write_glyph_cuts(std::vector<std::vector<TextContour>> glyphs, const GCodeConfig& config, std::string& out) {
  std::vector<TextGlyphRecord> records;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    // A cut on the line follows every contour as drawn; the others cut the
    // letter the font fills.
    if (config.profile_type != ProfileType::OnLine && fill_crossing_glyph(glyphs[g])) {
      out += "(Character " + integer(g) + " - Outline crosses itself: cut as the area it encloses)\n";
    }
    // Empty glyphs get no record, but the others keep their place in the list as glyph index, so
    // the numbers in comments can have gaps.
    if (glyphs[g].empty()) continue;
    TextGlyphRecord record{g, std::move(glyphs[g]), {}};
    // Nesting is computed from the record because the glyph's contours have just been moved into
    // it.
    record.nesting = compute_text_contour_nesting(record.contours);
    records.push_back(std::move(record));
  }

  const double r = static_cast<double>(config.cutter_diameter) / 2.0;
  // The offsets put the cutter centre along the letters: the fine grid keeps
  // truncation from moving it toward them.
  core::geometry::with_fine_clipper_grid([&] { write_letter_cuts(records, r, config, out); });
}

// Returns an empty string when the shape is not text or has no layout. Empty text, or text without
// paths, still returns the heading and a comment saying so.
std::string generate_text_gcode_in_clipper_units(const core::drawing::Shape& shape, const GCodeConfig& config,
                                                 const TextPocketWriter& pocket) {
  const auto* text = std::get_if<core::drawing::Text>(&shape.geometry);
  const auto params = core::fonts::text_layout::TextLayoutParams::from_text_geometry(shape.geometry);
  if (text == nullptr || !params) return {};

  std::string out = text_first_comment(shape.name, text->text);
  if (params->layout_text().empty()) {
    out += "(Empty text - no toolpath)\n";
    return out;
  }
  const bool inch = config.is_inch();

  if (config.profile_type == ProfileType::Pocket) {
    const std::vector<PolygonF64> fills = core::shape_fill::shape_fill_polygons_for_boolean(
        shape, inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter);
    if (fills.empty()) {
      out += "(Text produced no paths)\n";
      return out;
    }
    // Changes for text pockets go into a copy. The finishing allowance is 0.05 mm, the same length
    // in inches for inch programs, or none for a zigzag pocket, and clearing of inner regions is
    // turned off.
    GCodeConfig pocket_config = config;
    pocket_config.pocket_finishing_allowance = config.zigzag ? 0.0f : (inch ? 0.0019685039f : 0.05f);
    pocket_config.pocket_inner_clearing = false;
    const double multiplier =
        inch ? core::geometry::kInchClipperMultiplier : core::geometry::kMillimeterClipperMultiplier;
    for (std::size_t i = 0; i < fills.size(); ++i) {
      out += "(Text fill " + integer(i) + " - Pocket)\n";
      out += pocket(multiplier, pocket_config, fills[i]);
    }
    return out;
  }

  // u converts the millimetre limits below. A 6 mm cutter would give 6 / 60 = 0.1 and is held at
  // 0.002, one of 0.09 mm gives 0.0015, and a zero diameter still gets 0.001, so the flattening
  // tolerance never reaches zero.
  const float u = inch ? kInch : 1.0f;
  // The cut follows the chords of the flattened curves, so they stay within
  // 0.002 mm of the letters.
  const float tolerance = std::min(std::max(config.cutter_diameter / 60.0f, 0.001f * u), 0.002f * u);
  std::vector<std::vector<TextContour>> glyphs = text_world_glyph_contours(shape, tolerance, ContourFilter::Fill);
  if (glyphs.empty()) {
    out += "(Text produced no paths)\n";
    return out;
  }
  write_glyph_cuts(std::move(glyphs), config, out);
  return out;
}

}  // namespace core::gcode::profile::text_profile
