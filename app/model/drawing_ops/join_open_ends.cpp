// Sections: helpers; bridge line (mode 0); snap and deform (modes 1 and 2);
// merge; open ends and pairs; moving ends; the quick joins.

#include "app/model/drawing_ops/join_open_ends.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/document/undo/one_step.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::drawing_ops {

using core::drawing::Arc;
using core::drawing::ArcSegment;
using core::drawing::JoinedPath;
using core::drawing::JoinedPathSegment;
using core::drawing::LineSegment;
using core::drawing::Polyline;

namespace {

// Shape rotations are stored in degrees while arc angles are in radians, so both directions of
// conversion are needed here.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr double kRadiansToDegrees = 57.29578;
// Reach on each axis, in drawing units, within which a point counts as lying on an end of a bridge
// line.
constexpr float kBridgeTouch = 0.01f;

// The coordinates are widened before the subtraction, so small gaps between large coordinates are
// not rounded to float first.
double distance(Point a, Point b) {
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

// Tests a square, not a circle, with its edge included: with a reach of 0.01, points 0.01 apart on
// both axes match although they are about 0.014 apart.
bool within_box(Point a, Point b, float reach) {
  return std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach;
}

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

// Ascending order without repeats is what the binary searches in renumber_toolpaths and the
// back-to-front removal in the merge rely on.
std::vector<std::size_t> sorted_unique(std::span<const std::size_t> indices) {
  std::vector<std::size_t> out(indices.begin(), indices.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A template because Arc and ArcSegment are separate types that share the field names used here.
template <class A>
Point arc_end_of(const A& arc, bool end) {
  return arc_start_point(arc.center_x, arc.center_y, arc.radius, end ? arc.end_angle : arc.start_angle,
                         arc.rotation);
}

Point segment_start(const JoinedPathSegment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) return line->start;
  return arc_end_of(std::get<ArcSegment>(segment), false);
}

Point segment_end(const JoinedPathSegment& segment) {
  if (const auto* line = std::get_if<LineSegment>(&segment)) return line->end;
  return arc_end_of(std::get<ArcSegment>(segment), true);
}

// Turns the direction of travel round without changing the curve. For an arc the clockwise flag
// must flip together with the angles, or the sweep would cover the other part of the circle.
void reverse_segment(JoinedPathSegment& segment) {
  if (auto* line = std::get_if<LineSegment>(&segment)) {
    std::swap(line->start, line->end);
  } else {
    auto& arc = std::get<ArcSegment>(segment);
    std::swap(arc.start_angle, arc.end_angle);
    arc.clockwise = !arc.clockwise;
  }
}

// Whether a bridge line has one of its points within reach of p.
bool bridge_line_touches(std::span<const Shape> shapes, Point p) {
  for (const Shape& shape : shapes) {
    if (!is_bridge_line(shape)) continue;
    // Indexing points 0 and 1 is in range because is_bridge_line accepts polylines of exactly two
    // points.
    const auto& points = std::get<Polyline>(shape.geometry).points;
    if (within_box(points[0], p, kBridgeTouch) || within_box(points[1], p, kBridgeTouch)) return true;
  }
  return false;
}

// One bridge line at either end is enough to block, so running the command again does not stack a
// second bridge on an end already served.
bool bridge_blocked(std::span<const Shape> shapes, Point a, Point b) {
  return bridge_line_touches(shapes, a) || bridge_line_touches(shapes, b) || bridge_line_exists(shapes, a, b);
}

// --- bridge line (mode 0) ----------------------------------------------------------

JoinCounts add_bridge_line(Drawing& drawing, std::span<const std::size_t> selected, UndoManager& undo,
                           const std::vector<EndpointRef>& ends, const ClosestPairs& closest) {
  const std::vector<Shape>& shapes = drawing.shapes();
  std::vector<std::size_t> picked = sorted_unique(selected);
  // Indices past the end go first, so the single-shape case below can index the drawing directly.
  std::erase_if(picked, [&](std::size_t i) { return i >= shapes.size(); });

  std::optional<std::pair<Point, Point>> line;
  std::uint64_t layer = 0;
  bool between_two = false;
  // A single shape is closed on itself by a line between its own two ends. Closed shapes yield no
  // ends, so nothing is drawn for them.
  if (picked.size() == 1) {
    const std::vector<EndpointRef> own = collect_endpoints(shapes, picked);
    if (own.size() != 2 || bridge_blocked(shapes, own[0].point, own[1].point)) return {};
    line = std::pair{own[0].point, own[1].point};
    layer = shapes[picked[0]].layer_index;
  } else {
    // Pairs come nearest first, and the first one that is not blocked is taken. One call therefore
    // adds at most one bridge, and a further call can go on to the next pair.
    for (const auto& [first, second] : closest.pairs) {
      const Point a = ends[first].point;
      const Point b = ends[second].point;
      if (bridge_blocked(shapes, a, b)) continue;
      line = std::pair{a, b};
      const std::size_t owner = ends[first].shape_index;
      layer = owner < shapes.size() ? shapes[owner].layer_index : 0;
      between_two = true;
      break;
    }
  }
  if (!line) return {};

  Polyline polyline;
  polyline.points = {line->first, line->second};
  // The prefix matters beyond display, since is_bridge_line recognises a bridge by it. The number
  // is the shape count before the add plus one, so in a drawing of three shapes it is 4.
  Shape bridge(std::string(kBridgeLinePrefix) + std::to_string(shapes.size() + 1), layer, std::move(polyline));
  drawing.add_shape_as_built(std::move(bridge), undo);
  // The second value tells apply_quick_join that the bridge connects two shapes and should be
  // merged with them; it stays false for a shape bridged to itself.
  return {1, between_two};
}

// --- snap and deform (modes 1 and 2) ------------------------------------------------

// The targeted ends of one shape, in endpoint order.
std::vector<std::size_t> targeted_ends_of(std::size_t shape, const std::vector<EndpointRef>& ends,
                                          const ClosestPairs& closest) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    if (ends[k].shape_index == shape && closest.targets.contains(k)) out.push_back(k);
  }
  return out;
}

// Mode 2 before its passes: the larger arc of an arc pair bends to the
// smaller radius about its first targeted end.
void match_arc_radii(std::vector<Shape>& copy, std::pair<std::size_t, std::size_t> arcs,
                     const std::vector<EndpointRef>& ends, const ClosestPairs& closest) {
  // Both indices must name arcs, as std::get throws otherwise; apply_join_selected_shapes builds
  // the pair from arcs only.
  Arc& a = std::get<Arc>(copy[arcs.first].geometry);
  Arc& b = std::get<Arc>(copy[arcs.second].geometry);
  const float r = std::min(a.radius, b.radius);
  for (std::size_t index : {arcs.first, arcs.second}) {
    Arc& arc = std::get<Arc>(copy[index].geometry);
    // Skips the smaller arc and radii that are equal within rounding. Written as a negation, the
    // test also skips a radius that is not a number.
    if (!(arc.radius > r + 1e-5f)) continue;
    const std::vector<std::size_t> targeted = targeted_ends_of(index, ends, closest);
    if (targeted.empty()) continue;
    const Point p = ends[targeted.front()].point;
    const double d = distance({arc.center_x, arc.center_y}, p);
    if (!(d > 1e-5)) continue;
    // The centre slides along the line to the fixed end until it is r away, so the stored angles
    // still point at that end. With centre (0,0), end (10,0) and r = 4, the centre becomes (6,0)
    // and the end stays at (10,0).
    arc.center_x = static_cast<float>(p.x - (p.x - static_cast<double>(arc.center_x)) / d * r);
    arc.center_y = static_cast<float>(p.y - (p.y - static_cast<double>(arc.center_y)) / d * r);
    arc.radius = r;
  }
}

// Moves whole shapes without bending them, and uses just the nearest pair, so the caller must pass
// at least one. Both ends go to their midpoint: ends at (0,0) and (4,0) shift their shapes by
// (2,0) and (-2,0).
bool snap_pass_mode1(std::vector<Shape>& copy, const std::vector<EndpointRef>& ends, const ClosestPairs& closest) {
  const auto [first, second] = closest.pairs.front();
  const Point target = closest.targets.at(first);
  std::map<std::size_t, std::pair<double, Point>> shortest;  // shape → (length, shift)
  for (std::size_t k : {first, second}) {
    const Point shift{target.x - ends[k].point.x, target.y - ends[k].point.y};
    const double length = std::hypot(static_cast<double>(shift.x), static_cast<double>(shift.y));
    auto [it, fresh] = shortest.try_emplace(ends[k].shape_index, length, shift);
    if (!fresh && length < it->second.first) it->second = {length, shift};
  }
  bool changed = false;
  for (const auto& [index, entry] : shortest) {
    // Ends that already meet within 1e-5 are left alone, so rounding noise does not become a
    // recorded change.
    if (!(entry.first > 1e-5)) continue;
    Shape moved = copy[index].offset(entry.second.x, entry.second.y);
    // A shift too small to alter the float coordinates must not count as progress.
    if (moved == copy[index]) continue;
    copy[index] = std::move(moved);
    changed = true;
  }
  return changed;
}

bool snap_pass_mode2(std::vector<Shape>& copy, const std::vector<EndpointRef>& ends, const ClosestPairs& closest,
                     std::optional<std::pair<std::size_t, std::size_t>> arc_pair) {
  // Edits collect here and reach the copy at the end of the pass, because the ends and targets
  // were measured on the shapes as they stood at its start.
  std::map<std::size_t, Shape> working;
  std::set<std::size_t> moved_whole;
  if (arc_pair && std::holds_alternative<Arc>(copy[arc_pair->first].geometry) &&
      std::holds_alternative<Arc>(copy[arc_pair->second].geometry)) {
    const float ra = std::get<Arc>(copy[arc_pair->first].geometry).radius;
    const float rb = std::get<Arc>(copy[arc_pair->second].geometry).radius;
    // The larger arc is the one moved whole; with equal radii, the usual state after
    // match_arc_radii, it is the first of the pair.
    const std::size_t chosen = rb > ra ? arc_pair->second : arc_pair->first;
    const std::vector<std::size_t> targeted = targeted_ends_of(chosen, ends, closest);
    // A rigid move needs both ends targeted, as the two targets together set the new direction of
    // the chord.
    if (targeted.size() == 2) {
      Shape shape = copy[chosen];
      const EndpointRef& e0 = ends[targeted[0]];
      const EndpointRef& e1 = ends[targeted[1]];
      if (move_arc_rigidly(std::get<Arc>(shape.geometry), e0.point, closest.targets.at(targeted[0]), e1.point,
                           closest.targets.at(targeted[1]))) {
        working.insert_or_assign(chosen, std::move(shape));
        // Keeps the loop below from adding the same end shifts to this arc a second time.
        moved_whole.insert(chosen);
      }
    }
  }
  ArcShiftSums arc_shifts;
  for (const auto& [k, target] : closest.targets) {
    const EndpointRef& end = ends[k];
    if (moved_whole.contains(end.shape_index)) continue;
    // When the shape's other end was handled earlier, this finds the edited version, so both edits
    // build on each other instead of the second starting from the original.
    auto it = working.try_emplace(end.shape_index, copy[end.shape_index]).first;
    apply_endpoint_target(it->second.geometry, end, arc_shifts, target);
  }
  // An arc cannot take two end targets separately without changing form, so its centre moves by
  // the mean of the shifts. Shifts of (2,0) and (0,4) move it by (1,2).
  for (const auto& [index, shift] : arc_shifts) {
    if (shift.count == 0) continue;
    auto it = working.try_emplace(index, copy[index]).first;
    if (auto* arc = std::get_if<Arc>(&it->second.geometry)) {
      arc->center_x = static_cast<float>(arc->center_x + shift.sum_x / static_cast<double>(shift.count));
      arc->center_y = static_cast<float>(arc->center_y + shift.sum_y / static_cast<double>(shift.count));
    }
  }
  bool changed = false;
  for (auto& [index, shape] : working) {
    if (shape == copy[index]) continue;
    copy[index] = std::move(shape);
    changed = true;
  }
  return changed;
}

JoinCounts snap_and_deform(Drawing& drawing, std::span<const std::size_t> selected, UndoManager& undo, int mode,
                           std::optional<std::pair<std::size_t, std::size_t>> arc_pair,
                           const std::vector<EndpointRef>& first_ends, const ClosestPairs& first_pairs) {
  // The passes run on a copy, so the undo manager sees at most the final form of a shape and none
  // of the steps between passes.
  std::vector<Shape> copy = drawing.shapes();
  // The first ends still fit the copy here because nothing has moved yet. Bending an arc moves its
  // other end, which is why the loop measures the ends anew.
  if (mode == 2 && arc_pair && !first_pairs.targets.empty()) match_arc_radii(copy, *arc_pair, first_ends, first_pairs);

  // In mode 2 an averaged arc shift can leave ends short of their targets, so passes repeat until
  // nothing changes, eight at most. Mode 1 settles its one pair in a single pass.
  const int passes = mode == 1 ? 1 : 8;
  for (int pass = 0; pass < passes; ++pass) {
    const std::vector<EndpointRef> ends = collect_endpoints(copy, selected);
    if (ends.size() < 2) break;
    const ClosestPairs closest = build_closest_pairs(ends);
    bool changed = false;
    if (mode == 1) {
      if (closest.pairs.empty()) break;
      changed = snap_pass_mode1(copy, ends, closest);
    } else {
      if (closest.targets.empty()) break;
      changed = snap_pass_mode2(copy, ends, closest, arc_pair);
    }
    if (!changed) break;
  }

  JoinCounts counts;
  // Shapes that ended where they began are skipped, so they leave no undo entry and do not count
  // as changed.
  for (std::size_t index : selected) {
    if (index >= drawing.shapes().size() || index >= copy.size()) continue;
    if (copy[index] == drawing.shapes()[index]) continue;
    if (drawing.modify_shape(index, copy[index], undo)) ++counts.changed;
  }
  return counts;
}

// --- merge ----------------------------------------------------------------------

std::vector<JoinedPathSegment> gather_segments(std::span<const Shape> shapes, std::span<const std::size_t> indices) {
  // Flattens the shapes into segments in index order. Polylines, arcs and joined paths contribute;
  // other shapes add nothing.
  std::vector<JoinedPathSegment> out;
  for (std::size_t index : indices) {
    if (index >= shapes.size()) continue;
    const auto& geometry = shapes[index].geometry;
    if (const auto* polyline = std::get_if<Polyline>(&geometry)) {
      // A line segment has no rotation of its own, so the polyline's turn is worked into its
      // points here; an arc segment carries its rotation along.
      const std::vector<Point> points = core::drawing::polyline_world_points(polyline->points, polyline->rotation);
      for (std::size_t k = 1; k < points.size(); ++k) {
        const Point a = points[k - 1];
        const Point b = points[k];
        // Repeated points would give segments without length, and these would count as segments
        // when the merge checks that it has at least two.
        if (std::fabs(b.x - a.x) <= 1e-6f && std::fabs(b.y - a.y) <= 1e-6f) continue;
        out.emplace_back(LineSegment{a, b});
      }
    } else if (const auto* arc = std::get_if<Arc>(&geometry)) {
      out.emplace_back(ArcSegment{arc->center_x, arc->center_y, arc->radius, arc->start_angle, arc->end_angle,
                                  arc->clockwise, arc->rotation});
    } else if (const auto* path = std::get_if<JoinedPath>(&geometry)) {
      out.insert(out.end(), path->segments.begin(), path->segments.end());
    }
  }
  return out;
}

// The segments in one chain, or none when some segment is further than
// `limit` from both ends of the chain built so far.
std::optional<std::vector<JoinedPathSegment>> chain_segments(std::vector<JoinedPathSegment> rest, double limit) {
  // Starts from the first segment and grows at both ends, taking the nearest fitting segment each
  // round. The list must not be empty. Points are not moved, so gaps within the limit remain
  // between neighbours in the result.
  std::vector<JoinedPathSegment> chain{rest.front()};
  rest.erase(rest.begin());
  enum Place { append, append_reversed, prepend, prepend_reversed };
  while (!rest.empty()) {
    const Point a = segment_start(chain.front());
    const Point b = segment_end(chain.back());
    std::optional<std::pair<std::size_t, Place>> best;
    double best_gap = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < rest.size(); ++k) {
      const Point s = segment_start(rest[k]);
      const Point e = segment_end(rest[k]);
      // The four ways a segment can join: its start or end at the chain's tail b, or its end or
      // start at the chain's head a. The reversed places are those where the direction of travel
      // would clash.
      const std::pair<double, Place> candidates[] = {
          {distance(b, s), append}, {distance(b, e), append_reversed}, {distance(a, e), prepend},
          {distance(a, s), prepend_reversed}};
      for (const auto& [gap, place] : candidates) {
        // The strict comparison keeps the earliest candidate on a tie, so equal gaps resolve by
        // list position and then by the order of the places above.
        if (gap <= limit && gap < best_gap) {
          best_gap = gap;
          best = std::pair{k, place};
        }
      }
    }
    // One segment out of reach fails the whole chain, so the merge never joins just a part of the
    // selection.
    if (!best) return std::nullopt;
    JoinedPathSegment segment = rest[best->first];
    // Fills the hole with the last segment instead of shifting the rest; the search looks at the
    // whole list, so its order matters for ties alone.
    rest[best->first] = rest.back();
    rest.pop_back();
    // Reversal comes before insertion. If the chain ends at (10,0) and the segment runs from
    // (20,0) to (10,0), it must start at (10,0) once appended.
    if (best->second == append_reversed || best->second == prepend_reversed) reverse_segment(segment);
    if (best->second == append || best->second == append_reversed) {
      chain.push_back(std::move(segment));
    } else {
      chain.insert(chain.begin(), std::move(segment));
    }
  }
  return chain;
}

// substr stops at the end of a shorter text, which then compares unequal, so no length check is
// needed.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kJoinedVectorsPrefix = "Joined Vectors ";
constexpr std::string_view kJoinedOpenEndsPrefix = "Joined Open Ends ";

bool has_joined_name(const Shape& shape) {
  return starts_with(shape.name, kJoinedVectorsPrefix) || starts_with(shape.name, kJoinedOpenEndsPrefix);
}

// A selection that already holds a named joined path passes that name on, the lowest such index
// winning. Otherwise the number is one more than the count of shapes on the sheet with either
// prefix: one of each gives 3.
std::string joined_path_name(std::span<const Shape> shapes, std::span<const std::size_t> indices) {
  for (std::size_t index : indices) {
    if (index < shapes.size() && std::holds_alternative<JoinedPath>(shapes[index].geometry) &&
        has_joined_name(shapes[index])) {
      return shapes[index].name;
    }
  }
  const auto named = std::count_if(shapes.begin(), shapes.end(), has_joined_name);
  return std::string(kJoinedVectorsPrefix) + std::to_string(named + 1);
}

// The toolpaths of the sheet follow the merge: shapes after a removed one
// move down, merged shapes become the joined path, whose toolpaths lose
// their body. One updated step per changed toolpath.
void renumber_toolpaths(core::project_store::Project& project, const std::vector<std::size_t>& removed,
                        std::size_t joined, UndoManager& steps) {
  // With shapes 1 and 3 removed from five, the joined path lands at 3. Old index 2 has one removed
  // shape below it and becomes 1, 4 becomes 2, and 1 and 3 both become 3. The removed list must be
  // sorted for these searches.
  auto renumber = [&](std::size_t old_index) {
    if (std::binary_search(removed.begin(), removed.end(), old_index)) return joined;
    const auto below = std::lower_bound(removed.begin(), removed.end(), old_index) - removed.begin();
    return old_index - static_cast<std::size_t>(below);
  };
  std::size_t position = 0;
  for (auto it = project.toolpaths().begin(); it != project.toolpaths().end(); ++it, ++position) {
    const core::project_store::Toolpath& old = it->second;
    std::vector<std::uint64_t> renumbered;
    bool touched = false;
    for (std::uint64_t old_index : old.shape_indices) {
      const std::size_t i = static_cast<std::size_t>(old_index);
      touched = touched || std::binary_search(removed.begin(), removed.end(), i);
      const std::uint64_t now = renumber(i);
      // Several merged shapes map to the same joined path, so a toolpath that used two of them
      // lists it once.
      if (std::find(renumbered.begin(), renumbered.end(), now) == renumbered.end()) renumbered.push_back(now);
    }
    // Toolpaths whose shapes all lie before the first removed one need no change and get no undo
    // step.
    if (!touched && renumbered == old.shape_indices) continue;
    core::project_store::Toolpath updated = old;
    updated.shape_indices = std::move(renumbered);
    // A toolpath that was merely renumbered keeps its G-code, as the shapes it uses are the same
    // ones at new positions.
    if (touched) updated.gcode.clear();
    const bool visible = project.toolpath_shown(it->first);
    const bool tool_is_imperial = project.toolpath_tool_in_inches(it->first);
    // The step has to be recorded before the assignment below, because old refers to the entry
    // that is about to be overwritten.
    steps.add_toolpath_updated_action(it->first, it->first, old, updated, visible, visible, tool_is_imperial,
                                      tool_is_imperial, position);
    it.value() = std::move(updated);
  }
}

}  // namespace

// --- open ends and pairs -------------------------------------------------------------

bool is_bridge_line(const Shape& shape) {
  // Recognition rests on the name prefix and the point count alone, so a bridge line that is
  // renamed or gains a point counts as an ordinary polyline.
  const auto* polyline = std::get_if<Polyline>(&shape.geometry);
  return polyline != nullptr && polyline->points.size() == 2 && starts_with(shape.name, kBridgeLinePrefix);
}

// The angle is in radians and the rotation in degrees. With centre (0,0), radius 5, angle 0 and
// rotation 90, the point is about (0,5). Passing the end angle gives the arc's end.
Point arc_start_point(float center_x, float center_y, float radius, float angle, float rotation) {
  const float theta = angle + rotation * kDegreesToRadians;
  return {center_x + radius * std::cos(theta), center_y + radius * std::sin(theta)};
}

// Lists open ends in the order of the selection, start before end for each shape, in sheet
// coordinates. Other functions refer to ends by their position in this list, so a list must be
// used together with the pairs built from it.
std::vector<EndpointRef> collect_endpoints(std::span<const Shape> shapes, std::span<const std::size_t> selected) {
  std::vector<EndpointRef> out;
  for (std::size_t index : selected) {
    if (index >= shapes.size()) continue;
    const Shape& shape = shapes[index];
    // Bridge lines offer no ends, so joins attach to the shapes themselves and not to the lines
    // drawn between them.
    if (is_bridge_line(shape)) continue;
    if (const auto* polyline = std::get_if<Polyline>(&shape.geometry)) {
      const std::vector<Point> points = core::drawing::polyline_world_points(polyline->points, polyline->rotation);
      // A polyline whose first and last points coincide is closed and has no open ends.
      if (points.size() < 2 || !(distance(points.front(), points.back()) > 1e-6)) continue;
      out.push_back({index, points.front(), EndKind::path_start});
      out.push_back({index, points.back(), EndKind::path_end});
    } else if (const auto* arc = std::get_if<Arc>(&shape.geometry)) {
      out.push_back({index, arc_end_of(*arc, false), EndKind::arc_start});
      out.push_back({index, arc_end_of(*arc, true), EndKind::arc_end});
    } else if (const auto* path = std::get_if<JoinedPath>(&shape.geometry)) {
      if (path->closed || path->segments.empty()) continue;
      out.push_back({index, segment_start(path->segments.front()), EndKind::path_start});
      out.push_back({index, segment_end(path->segments.back()), EndKind::path_end});
    }
  }
  return out;
}

// Repeatedly takes the two nearest remaining ends of different shapes, so pairs come out nearest
// first and an end belongs to at most one. For lines from x 0 to 10 and from 11 to 20, ends 10 and
// 11 pair first with target 10.5, then the far ends 0 and 20 with target 10.
ClosestPairs build_closest_pairs(std::span<const EndpointRef> ends) {
  ClosestPairs out;
  std::vector<std::size_t> candidates(ends.size());
  for (std::size_t k = 0; k < ends.size(); ++k) candidates[k] = k;
  for (;;) {
    std::optional<std::pair<std::size_t, std::size_t>> best;
    double best_gap = std::numeric_limits<double>::infinity();
    for (std::size_t l = 0; l < candidates.size(); ++l) {
      for (std::size_t m = l + 1; m < candidates.size(); ++m) {
        const EndpointRef& a = ends[candidates[l]];
        const EndpointRef& b = ends[candidates[m]];
        // A shape's own two ends are not paired, so a lone shape gives no pairs and the loop stops
        // when just one shape's ends are left.
        if (a.shape_index == b.shape_index) continue;
        const double gap = distance(a.point, b.point);
        if (!best || gap < best_gap) {
          best_gap = gap;
          best = std::pair{l, m};
        }
      }
    }
    if (!best) break;
    const auto [l, m] = *best;
    // Pairs hold positions in ends, not in candidates, whose order changes with the removals
    // below.
    out.pairs.emplace_back(candidates[l], candidates[m]);
    // The later position goes first. With four candidates, l = 1 and m = 3, removing l first would
    // move m's entry into slot 1 and leave position 3 past the end.
    candidates[m] = candidates.back();
    candidates.pop_back();
    candidates[l] = candidates.back();
    candidates.pop_back();
  }
  for (const auto& [a, b] : out.pairs) {
    // Both ends share the midpoint, so neither shape is treated as the fixed one.
    const Point mid = midpoint(ends[a].point, ends[b].point);
    out.targets[a] = mid;
    out.targets[b] = mid;
  }
  return out;
}

// The line matches in either direction, since the order in which its two points were stored
// depends on which end came first in the pair.
bool bridge_line_exists(std::span<const Shape> shapes, Point a, Point b) {
  for (const Shape& shape : shapes) {
    if (!is_bridge_line(shape)) continue;
    const auto& points = std::get<Polyline>(shape.geometry).points;
    if ((within_box(points[0], a, kBridgeTouch) && within_box(points[1], b, kBridgeTouch)) ||
        (within_box(points[0], b, kBridgeTouch) && within_box(points[1], a, kBridgeTouch))) {
      return true;
    }
  }
  return false;
}

// --- moving ends ------------------------------------------------------------------

void apply_endpoint_target(ShapeGeometry& geometry, const EndpointRef& end, ArcShiftSums& arc_shifts,
                           Point target) {
  if (auto* polyline = std::get_if<Polyline>(&geometry)) {
    if (polyline->points.empty()) return;
    // An end kind that does not suit the geometry changes nothing; the branches below keep the
    // same rule.
    if (end.kind != EndKind::path_start && end.kind != EndKind::path_end) return;
    // The target is a sheet point: the end moves on the sheet and the stored
    // points are worked out back from there, about the pivot of the new
    // points, so that a turned polyline keeps its other points in place.
    std::vector<Point> sheet = core::drawing::polyline_world_points(polyline->points, polyline->rotation);
    (end.kind == EndKind::path_start ? sheet.front() : sheet.back()) = target;
    const Point pivot = core::drawing::polyline_centroid(sheet);
    polyline->points = core::drawing::polyline_world_points_about(sheet, -polyline->rotation, pivot.x, pivot.y);
  } else if (std::holds_alternative<Arc>(geometry)) {
    if (end.kind != EndKind::arc_start && end.kind != EndKind::arc_end) return;
    // The arc itself is not changed here. The shift is added up, and snap_pass_mode2 moves the
    // centre by the mean once the targets have been handled.
    ArcShift& shift = arc_shifts[end.shape_index];
    shift.sum_x += static_cast<double>(target.x) - end.point.x;
    shift.sum_y += static_cast<double>(target.y) - end.point.y;
    ++shift.count;
  } else if (auto* path = std::get_if<JoinedPath>(&geometry)) {
    if (path->closed || path->segments.empty()) return;
    auto& segments = path->segments;
    if (end.kind == EndKind::path_end) {
      JoinedPathSegment& last = segments.back();
      if (auto* line = std::get_if<LineSegment>(&last)) {
        // Just this point moves, so the line changes length and direction while its joint with the
        // rest of the path stays put.
        line->end = target;
        return;
      }
      auto& arc = std::get<ArcSegment>(last);
      const Point old_end = arc_end_of(arc, true);
      // An arc keeps its radius and angles and moves as a whole, which carries its inner end along
      // too.
      arc.center_x += target.x - old_end.x;
      arc.center_y += target.y - old_end.y;
      if (segments.size() >= 2) {
        // The line before the arc is stretched to the arc's new start; without this the path would
        // come apart at that joint.
        if (auto* before = std::get_if<LineSegment>(&segments[segments.size() - 2])) before->end = arc_end_of(arc, false);
      }
    } else if (end.kind == EndKind::path_start) {
      JoinedPathSegment& first = segments.front();
      if (auto* line = std::get_if<LineSegment>(&first)) {
        line->start = target;
        return;
      }
      auto& arc = std::get<ArcSegment>(first);
      // Mirrors the case above: the arc's start goes to the target, and a following line is drawn
      // from the arc's new end.
      const Point old_start = arc_end_of(arc, false);
      arc.center_x += target.x - old_start.x;
      arc.center_y += target.y - old_start.y;
      if (segments.size() >= 2) {
        if (auto* after = std::get_if<LineSegment>(&segments[1])) after->start = arc_end_of(arc, true);
      }
    }
  }
}

// Turns the arc about p0 so that the chord p0 to p1 points the way t0 to t1 does, then places p0
// on t0. The radius and sweep stay the same, so p1 lands exactly on t1 only when both chords have
// equal length. Gives false, with the arc unchanged, when a chord is too short.
bool move_arc_rigidly(Arc& arc, Point p0, Point t0, Point p1, Point t1) {
  const double px = static_cast<double>(p1.x) - p0.x;
  const double py = static_cast<double>(p1.y) - p0.y;
  const double tx = static_cast<double>(t1.x) - t0.x;
  const double ty = static_cast<double>(t1.y) - t0.y;
  // Points closer than this have no usable direction, and the angle between the chords would be
  // arbitrary.
  if (!(std::hypot(px, py) > 1e-6) || !(std::hypot(tx, ty) > 1e-6)) return false;
  const double delta = std::atan2(ty, tx) - std::atan2(py, px);
  const double vx = static_cast<double>(arc.center_x) - p0.x;
  const double vy = static_cast<double>(arc.center_y) - p0.y;
  const double c = std::cos(delta);
  const double s = std::sin(delta);
  // The centre's offset from p0 is turned by delta and set off from t0. For a quarter turn, an
  // offset of (0.5, 0) becomes (0, 0.5).
  arc.center_x = static_cast<float>(t0.x + c * vx - s * vy);
  arc.center_y = static_cast<float>(t0.y + s * vx + c * vy);
  double rotation = static_cast<double>(arc.rotation) + delta * kRadiansToDegrees;
  if (!std::isfinite(rotation)) {
    rotation = 0.0;
  } else {
    // Keeps the rotation within one turn, with its sign, so 450 becomes 90. Values next to zero or
    // a full turn become exactly 0, so rounding does not leave a trace of rotation.
    rotation = std::fmod(rotation, 360.0);
    if (std::fabs(rotation) >= 359.9999 || std::fabs(rotation) < 0.0001) rotation = 0.0;
  }
  arc.rotation = static_cast<float>(rotation);
  return true;
}

// --- the quick joins ----------------------------------------------------------------

JoinCounts apply_join_selected_shapes(Drawing& drawing, std::span<const std::size_t> selected, UndoManager& undo,
                                      int mode) {
  if (mode < 0 || mode > 2) return {};
  const std::vector<Shape>& shapes = drawing.shapes();
  std::vector<std::size_t> arcs = sorted_unique(selected);
  std::erase_if(arcs, [&](std::size_t i) { return i >= shapes.size() || !std::holds_alternative<Arc>(shapes[i].geometry); });
  std::optional<std::pair<std::size_t, std::size_t>> arc_pair;
  // The pair is set only when the selection holds exactly two arcs, whatever other shapes are
  // selected with them.
  if (arcs.size() == 2) arc_pair = std::pair{arcs[0], arcs[1]};

  const std::vector<EndpointRef> ends = collect_endpoints(shapes, selected);
  // One open shape passes this check with its own two ends. Mode 0 can then close it with a line,
  // while modes 1 and 2 stop at the missing targets below.
  if (ends.size() < 2) return {};
  const ClosestPairs closest = build_closest_pairs(ends);
  if (mode == 0) return add_bridge_line(drawing, selected, undo, ends, closest);
  if (closest.targets.empty()) return {};
  return snap_and_deform(drawing, selected, undo, mode, arc_pair, ends, closest);
}

// Replaces the selected shapes with one joined path at the end of the drawing and gives its index.
// The checks come first, so a refused merge has changed nothing. After them the order matters:
// save the toolpaths, remove, add, renumber, record, and sync back.
std::optional<std::size_t> merge_selection_into_joined_path(core::project_store::ProjectStore& store,
                                                            toolpath_sync::ToolpathStore& toolpaths,
                                                            std::span<const std::size_t> selected, float tolerance) {
  if (selected.size() < 2) return std::nullopt;
  core::project_store::Project& project = store.project;
  Drawing& drawing = project.drawing();
  const std::vector<std::size_t> picked = sorted_unique(selected);
  const std::vector<Shape>& shapes = drawing.shapes();

  std::vector<JoinedPathSegment> segments = gather_segments(shapes, picked);
  if (segments.size() < 2) return std::nullopt;
  // Tolerances below 0.001, and ones that are not a number, count as 0.001. The chain accepts gaps
  // of twice the value, so 0.05 allows gaps up to 0.1.
  const double t = (std::isnan(tolerance) || tolerance < 0.001f) ? 0.001 : static_cast<double>(tolerance);
  std::optional<std::vector<JoinedPathSegment>> chain = chain_segments(std::move(segments), 2.0 * t);
  if (!chain) return std::nullopt;

  std::vector<Point> vertices;
  // The start of each segment plus the end of the last give one vertex more than there are
  // segments.
  for (const JoinedPathSegment& segment : *chain) vertices.push_back(segment_start(segment));
  vertices.push_back(segment_end(chain->back()));
  JoinedPath path;
  const Point first = vertices.front();
  const Point last = vertices.back();
  path.closed = (std::fabs(static_cast<double>(first.x) - last.x) <= t &&
                 std::fabs(static_cast<double>(first.y) - last.y) <= t) ||
                distance(first, last) <= 2.0 * t;
  if (vertices.size() >= 3) {
    // Twice the signed area by the shoelace sum, with arcs counted as their chords. For (0,0),
    // (0,1), (1,0) the sum is -1, so the area is -0.5 and the path is clockwise with y pointing
    // up.
    double twice_area = 0.0;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      const Point a = vertices[k];
      const Point b = vertices[(k + 1) % vertices.size()];
      twice_area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    path.clockwise = twice_area / 2.0 < 0.0;
  }
  path.segments = std::move(*chain);

  // The name and layer have to be read before the removal, because shapes refers to the drawing's
  // live list. The layer is that of the lowest selected index.
  std::string name = joined_path_name(shapes, picked);
  const std::uint64_t layer = picked.front() < shapes.size() ? shapes[picked.front()].layer_index : 0;
  std::vector<std::size_t> removed = picked;
  std::erase_if(removed, [&](std::size_t i) { return i >= shapes.size(); });

  // The renumbering below works on the project's toolpaths and the store is
  // rebuilt from them: they must first hold what the interface holds.
  toolpath_sync::save_toolpaths_to_project(store, toolpaths);
  UndoManager steps = UndoManager::collecting();
  // Removal runs from the highest index down, so the indices still to come stay valid. For 1 and
  // 3, removing 1 first would make 3 name the shape that was at 4.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    drawing.remove_shape_with_laser_companion(*it, steps, std::nullopt);
  }
  drawing.add_shape_as_built(Shape(std::move(name), layer, std::move(path)), steps);
  const std::size_t joined = drawing.shapes().size() - 1;
  renumber_toolpaths(project, removed, joined, steps);
  // The collected removals, the added path and the toolpath updates go in as one batch, so a
  // single undo restores the shapes and the toolpaths together.
  project.undo_manager().add_batch_action(std::move(steps.undo_stack));
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  return joined;
}

// Joins one or two shapes and then tries to merge them. An empty result means nothing was joined;
// a result without a joined index means the join was made but no merged path came of it.
std::optional<QuickJoinResult> apply_quick_join(core::project_store::ProjectStore& store,
                                                toolpath_sync::ToolpathStore& toolpaths,
                                                std::span<const std::size_t> selected, int mode, float tolerance) {
  if (selected.size() >= 3) return std::nullopt;
  core::project_store::Project& project = store.project;
  // The join and the merge into one path are one undo step.
  std::optional<QuickJoinResult> result;
  core::undo_manager::record_as_one_step(project.undo_manager(), [&] {
    const JoinCounts counts = apply_join_selected_shapes(project.drawing(), selected, project.undo_manager(), mode);
    // Leaving here keeps the result empty, which tells the caller that nothing changed.
    if (counts.changed == 0 && !counts.bridged_two) return;

    std::vector<std::size_t> to_merge(selected.begin(), selected.end());
    if (mode == 0 && counts.bridged_two && !project.drawing().shapes().empty()) {
      // The bridge was just appended, so it is the last shape. Merging it with the two it connects
      // closes the gap between them, which could be wider than the tolerance.
      to_merge.push_back(project.drawing().shapes().size() - 1);
      to_merge = sorted_unique(to_merge);
    }
    // Set before the merge, so a join still counts as done when the merge is skipped or refused.
    result.emplace();
    // A single shape bridged to itself stops here, and its bridge line remains a separate shape.
    if (to_merge.size() < 2) return;
    result->joined = merge_selection_into_joined_path(store, toolpaths, to_merge, std::max(tolerance, 0.0001f));
  });
  return result;
}

}  // namespace app::drawing_ops
