/*
 * Turns the pieces that a trim or join leaves over into edits of the drawing, its undo history and
 * the toolpaths. trim_pieces computes the pieces, rebuild sorts them by source shape, and
 * rebuilt_shapes makes one or more new shapes from each group. Removals come last, from the
 * highest index down, because earlier ones would shift indices still in use. apply_trim_to_project
 * then replays the removed indices in that same order on the toolpath lists.
 */
#include "core/document/edits/trim_apply.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <variant>

#include "core/geometry/boolean.hpp"
#include "core/shape_geometry/trim/trim_remainders.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::geometry::trim {

namespace {

using core::drawing::Drawing;
using core::drawing::Shape;
using core::undo_manager::UndoManager;

// Shoelace sum over the ring, with j starting at the last point so that the closing edge is
// included. (0, 0), (10, 0), (10, 10) gives +50, and the reverse order gives -50. Fewer than three
// points have no area.
float signed_area(const std::vector<PointF32>& points) {
  if (points.size() < 3) return 0.0f;
  float sum = 0.0f;
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    sum += points[j].x * points[i].y - points[i].x * points[j].y;
  }
  return sum / 2.0f;
}

// New shapes for one touched shape from its pieces, in order.
std::vector<Shape> rebuilt_shapes(const Shape& shape, const std::vector<TrimPath>& pieces) {
  const float tol = trim_join_tolerance();
  std::vector<TrimPath> closed;
  std::vector<TrimPath> open;
  for (const TrimPath& piece : pieces) {
    const auto& p = piece.points;
    // A piece not marked closed still counts as closed when its ends lie within the tolerance. It
    // needs three points, or a very short two-point line would be taken for a ring. Squares are
    // compared, which saves the root.
    const bool ends_meet = p.size() >= 3 && [&] {
      const float dx = p.front().x - p.back().x;
      const float dy = p.front().y - p.back().y;
      return dx * dx + dy * dy <= tol * tol;
    }();
    if (piece.closed || ends_meet) {
      TrimPath copy = piece;
      // Closed pieces are held without a repeated first point. The functions that turn them into a
      // polyline or polygon add it again.
      drop_duplicate_closing_point(copy.points);
      copy.closed = true;
      closed.push_back(std::move(copy));
    } else {
      open.push_back(piece);
    }
  }

  // Counts the polygons left after each ring is united with itself, as a ring that crosses itself
  // can fall into several. A single closed piece that gives fewer than two stays a polyline;
  // otherwise the closed pieces are gathered into one region.
  std::size_t count = 0;
  for (const TrimPath& piece : closed) {
    if (auto polygon = trim_path_to_polygon(piece.points)) count += boolean::boolean_union_geo({*polygon}).size();
  }

  std::vector<Shape> out;
  if (count < 2 && closed.size() == 1) {
    out.push_back(replace_shape_with_path(shape, closed[0]));
  } else if (!closed.empty()) {
    std::vector<PolygonF64> collected;
    for (const TrimPath& piece : closed) {
      const std::optional<PolygonF64> polygon = trim_path_to_polygon(piece.points);
      if (!polygon) continue;
      std::vector<PolygonF64> united = boolean::boolean_union_geo({*polygon});
      // If the union comes back empty, the polygon goes in as it is, so the piece is not lost.
      if (united.empty()) {
        collected.push_back(*polygon);
      } else {
        collected.insert(collected.end(), united.begin(), united.end());
      }
    }
    core::drawing::Region region;
    for (const PolygonF64& polygon : boolean::merge_nested_rings_by_containment(collected)) {
      // An exterior that gives no ring drops its whole component, holes included, whereas a hole
      // that gives none is left out alone.
      std::optional<core::drawing::Ring> exterior = core::drawing::linestring_to_closed_ring(polygon.exterior);
      if (!exterior) continue;
      core::drawing::RegionComponent component;
      component.exterior = std::move(*exterior);
      for (const RingF64& hole : polygon.holes) {
        if (auto ring = core::drawing::linestring_to_closed_ring(hole)) component.holes.push_back(std::move(*ring));
      }
      region.components.push_back(std::move(component));
    }
    if (!region.components.empty()) {
      Shape copy = shape;
      copy.geometry = std::move(region);
      copy.node_edit_smooth.reset();
      out.push_back(std::move(copy));
    } else {
      // No component could be built, so each closed piece becomes a polyline of its own.
      for (const TrimPath& piece : closed) out.push_back(replace_shape_with_path(shape, piece));
    }
  }
  // Open pieces follow the closed result. The order matters to rebuild, which puts the first shape
  // in the place of the original and appends the rest.
  for (const TrimPath& piece : open) out.push_back(replace_shape_with_path(shape, piece));
  return out;
}

TrimOutcome rebuild(Drawing& drawing, UndoManager& undo, const TrimPieces& result, bool join_at_cuts) {
  const std::size_t shape_count = drawing.shapes().size();
  // Sized by the count before any edit. New shapes are appended and removals wait until after the
  // loop, so index u keeps meaning the same shape throughout.
  std::vector<std::vector<TrimPath>> by_shape(shape_count);
  for (const auto& [index, piece] : result.pieces) {
    if (index < shape_count) by_shape[index].push_back(piece);
  }

  std::vector<std::size_t> removals;
  std::vector<std::size_t> selection;
  for (std::size_t u = 0; u < shape_count; ++u) {
    const bool touched = u < result.touched.size() && result.touched[u];
    if (!touched) {
      const std::size_t paths = u < result.path_counts.size() ? result.path_counts[u] : 0;
      // When joining, a shape that had paths but has no piece under its index is removed even
      // though it is not marked as touched. A plain trim leaves such a shape alone.
      if (join_at_cuts && paths > 0 && by_shape[u].empty()) removals.push_back(u);
      continue;
    }
    if (by_shape[u].empty()) {
      removals.push_back(u);
      continue;
    }
    // Has to be a copy: modify_shape replaces this entry, and adding shapes may move the whole
    // list, while the name is still needed below.
    const Shape original = drawing.shapes()[u];
    std::vector<Shape> made = rebuilt_shapes(original, by_shape[u]);
    if (made.empty()) {
      removals.push_back(u);
      continue;
    }
    // Several shapes from one original share a new group. If the original was already in a group,
    // its copies carry that id and no new one is taken.
    if (made.size() >= 2 && !original.vector_group_id) {
      const std::uint32_t group = drawing.take_vector_group_id();
      for (Shape& s : made) s.vector_group_id = group;
    }
    // The first shape takes over index u. The others go to the end, so an original named "c" is
    // followed by "c (2)" and "c (3)".
    drawing.modify_shape(u, std::move(made[0]), undo);
    selection.push_back(u);
    for (std::size_t k = 1; k < made.size(); ++k) {
      made[k].name = original.name + " (" + std::to_string(k + 1) + ")";
      // Taken before the add, when the size of the list is the index that the new shape will get.
      selection.push_back(drawing.shapes().size());
      drawing.add_shape_as_built(std::move(made[k]), undo);
    }
  }

  std::sort(removals.begin(), removals.end());
  removals.erase(std::unique(removals.begin(), removals.end()), removals.end());
  TrimOutcome outcome;
  // Going from the highest index down keeps the remaining removals valid. The selection is shifted
  // along: removing 2 turns a selection {1, 4} into {1, 3}.
  for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
    const std::size_t index = *it;
    if (index >= drawing.shapes().size()) continue;
    drawing.remove_shape_with_laser_companion(index, undo, std::nullopt);
    outcome.removed.push_back(index);
    std::erase(selection, index);
    for (std::size_t& s : selection) {
      if (s > index) --s;
    }
  }
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  outcome.selected = std::move(selection);
  outcome.changed = true;
  return outcome;
}

}  // namespace

// Keeps everything else of the shape, such as its name, and replaces the geometry with a polyline.
// A closed path of at least three points ends with its first point repeated.
Shape replace_shape_with_path(const Shape& shape, const TrimPath& path) {
  Shape out = shape;
  std::vector<PointF32> points = path.points;
  drop_duplicate_closing_point(points);
  const bool clockwise = signed_area(points) < 0.0f;
  if (path.closed && points.size() >= 3) points.push_back(points.front());
  core::drawing::Polyline polyline;
  polyline.points = std::move(points);
  polyline.clockwise = clockwise;
  out.geometry = std::move(polyline);
  out.node_edit_smooth.reset();
  return out;
}

std::optional<PolygonF64> trim_path_to_polygon(std::span<const PointF32> points) {
  if (points.size() < 3) return std::nullopt;
  RingF64 ring;
  ring.reserve(points.size() + 1);
  for (PointF32 p : points) ring.push_back({p.x, p.y});
  // Adds the first point at the end unless the ends already agree within 1e-8. Three points whose
  // ends agree, such as (0, 0), (5, 0), (0, 0), have only two corners and give no polygon.
  const bool ends_differ =
      std::fabs(ring.front().x - ring.back().x) > 1e-8 || std::fabs(ring.front().y - ring.back().y) > 1e-8;
  if (ends_differ) {
    ring.push_back(ring.front());
  } else if (ring.size() == 3) {
    return std::nullopt;
  }
  return PolygonF64{std::move(ring), {}};
}

TrimOutcome apply_trim_for_unit(Drawing& drawing, bool join_at_cuts, UndoManager& undo,
                                core_types::units::Unit unit, float x, float y, float pick_tolerance) {
  // Both finding the pieces and rebuilding the shapes run inside the callback, so the same unit
  // applies to both.
  return with_trim_unit(unit, [&]() -> TrimOutcome {
    const std::optional<TrimPieces> pieces = trim_pieces(drawing.shapes(), join_at_cuts, {x, y}, pick_tolerance);
    if (!pieces) return {};
    return rebuild(drawing, undo, *pieces, join_at_cuts);
  });
}

TrimOutcome apply_trim_to_project(core::project_store::Project& project, bool join_at_cuts, float x, float y,
                                  float pick_tolerance) {
  TrimOutcome outcome = apply_trim_for_unit(project.drawing(), join_at_cuts, project.undo_manager(), project.unit, x,
                                            y, pick_tolerance);
  if (!outcome.changed) return outcome;
  project.has_unsaved_changes = true;
  // New shapes go to the end, so without a removal no index shifts and the lists stay right.
  if (outcome.removed.empty()) return outcome;
  std::size_t position = 0;
  for (auto it = project.toolpaths().begin(); it != project.toolpaths().end(); ++it, ++position) {
    const core::project_store::Toolpath& old = it->second;
    std::vector<std::uint64_t> indices = old.shape_indices;
    bool lost = false;
    // Each removed index counts in the list as the earlier removals left it. With 5 and then 4
    // removed, {1, 4, 6} becomes {1, 4, 5} and then {1, 4}, where the last 4 is the former 6.
    for (std::size_t removed : outcome.removed) {  // highest first, as the drawing removed them
      std::vector<std::uint64_t> kept;
      kept.reserve(indices.size());
      for (std::uint64_t i : indices) {
        if (i == removed) {
          lost = true;
          continue;
        }
        kept.push_back(i > removed ? i - 1 : i);
      }
      indices = std::move(kept);
    }
    if (indices == old.shape_indices) continue;
    core::project_store::Toolpath updated = old;
    updated.shape_indices = std::move(indices);
    // A list that was only renumbered still names the same shapes and keeps its body; one that
    // lost a shape does not.
    if (lost) updated.gcode.clear();
    const bool visible = project.toolpath_shown(it->first);
    const bool tool_is_imperial = project.toolpath_tool_in_inches(it->first);
    // `old` refers to the entry in the map, so the step has to be recorded before the entry is
    // overwritten.
    project.undo_manager().add_toolpath_updated_action(it->first, it->first, old, updated, visible, visible,
                                                     tool_is_imperial, tool_is_imperial, position);
    it.value() = std::move(updated);
  }
  return outcome;
}

}  // namespace core::geometry::trim
