/*
 * Reflects shapes across one side of their common box, in place or as copies, and carries out the
 * panel that asks for it. A selection is first reduced to sorted, existing indices; one line is
 * taken from the joint bounds, and each shape's geometry goes through mirror_geometry, which holds
 * the rules per kind. In-place results are written back as a single undo step, while the panel
 * sends raster copies by a route of their own. The panel's list lives both in UiMemory and in its
 * pick set, so sync_mirror_list runs before the list is used and close_mirror_panel clears both.
 */
#include "app/model/drawing_ops/mirror_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <type_traits>
#include <variant>

#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/shapes/ring_winding.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::drawing_ops {

using core::drawing::Point;
using core::drawing::Shape;
using ui_memory::Id;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Old entry at each new position.
constexpr std::array<std::size_t, 4> kAcross{1, 0, 3, 2};
// Each table is its own inverse, so mirroring twice puts the corners back. Entry 0 goes to
// position 1 across x and to position 3 across y.
constexpr std::array<std::size_t, 4> kUpDown{3, 2, 1, 0};

template <class T>
std::array<T, 4> reordered(const std::array<T, 4>& values, const std::array<std::size_t, 4>& order) {
  return {values[order[0]], values[order[1]], values[order[2]], values[order[3]]};
}

// A regular polygon's vertex i lands where the mirror's vertex (n − i) mod n
// lies.
template <class V>
core::drawing::CornerMap<V> polygon_corners_mirrored(const core::drawing::CornerMap<V>& map, std::uint64_t sides) {
  if (sides == 0) return map;
  core::drawing::CornerMap<V> out;
  // Vertex 0 stays put, because the outer remainder turns n back into 0; with six sides 1 becomes
  // 5 and 5 becomes 1. An index past the sides keeps its key.
  for (const auto& [index, value] : map) out[index < sides ? (sides - index) % sides : index] = value;
  return out;
}

struct Reflection {
  bool across_x = true;  // reflect x (left, right), else y
  float line = 0.0f;
  float x(float v) const { return across_x ? 2.0f * line - v : v; }
  float y(float v) const { return across_x ? v : 2.0f * line - v; }
  Point point(Point p) const { return {x(p.x), y(p.y)}; }
};

// The angles of an arc whose points and rotation are reflected; the
// rotation (degrees) is negated so that the sheet angles reflect exactly.
template <class A>
void mirror_arc(A& a, const Reflection& r) {
  a.center_x = r.x(a.center_x);
  a.center_y = r.y(a.center_y);
  // Both angles are read first, since start_angle is overwritten before end_angle is worked out.
  // The ends swap because a reflection reverses the sense of turning, so the direction flag can
  // stay. Across x, 0 to π/2 becomes π/2 to π.
  const float start = a.start_angle;
  const float end = a.end_angle;
  if (r.across_x) {
    a.start_angle = kPi - end;
    a.end_angle = kPi - start;
  } else {
    a.start_angle = -end;
    a.end_angle = -start;
  }
  a.rotation = -a.rotation;
}

// An arc of a joined path keeps its travel order so that it stays joined to
// its neighbours: its start and end angles are reflected in place and its
// direction turns over.
void mirror_path_arc(core::drawing::ArcSegment& a, const Reflection& r) {
  a.center_x = r.x(a.center_x);
  a.center_y = r.y(a.center_y);
  // No swap here, unlike mirror_arc. Across x, −π/2 becomes 3π/2 and π/2 stays; the angles are not
  // wrapped, so the flag has to tell which way the arc turns.
  a.start_angle = r.across_x ? kPi - a.start_angle : -a.start_angle;
  a.end_angle = r.across_x ? kPi - a.end_angle : -a.end_angle;
  a.clockwise = !a.clockwise;
  a.rotation = -a.rotation;
}

// Rewrites the geometry in place. A kind without a branch passes through unchanged and still
// compiles, so a new kind needs its own branch here.
void mirror_geometry(core::drawing::ShapeGeometry& geometry, const Reflection& r) {
  std::visit(
      [&](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, core::drawing::Square>) {
          g.center_x = r.x(g.center_x);
          g.center_y = r.y(g.center_y);
          g.rotation = -g.rotation;
          const auto& order = r.across_x ? kAcross : kUpDown;
          // The three arrays must share one order, or a radius would part from its fillet type.
          g.corner_radius = reordered(g.corner_radius, order);
          g.internal_corners = reordered(g.internal_corners, order);
          g.fillet_type = reordered(g.fillet_type, order);
        } else if constexpr (std::is_same_v<G, core::drawing::Circle>) {
          g.center_x = r.x(g.center_x);
          g.center_y = r.y(g.center_y);
        } else if constexpr (std::is_same_v<G, core::drawing::Ellipse>) {
          g.center_x = r.x(g.center_x);
          g.center_y = r.y(g.center_y);
          // An ellipse repeats after half a turn, so either form gives the right outline: 30
          // becomes 150 across x and −30 across y.
          g.rotation = r.across_x ? 180.0f - g.rotation : -g.rotation;
        } else if constexpr (std::is_same_v<G, core::drawing::Polygon>) {
          g.center_x = r.x(g.center_x);
          g.center_y = r.y(g.center_y);
          // With an odd number of sides half a turn does matter: a triangle pointing up must point
          // down after a reflection of y, hence the 180.
          g.rotation = r.across_x ? -g.rotation : 180.0f - g.rotation;
          g.corner_fillets = polygon_corners_mirrored(g.corner_fillets, g.sides);
          g.fillet_type = polygon_corners_mirrored(g.fillet_type, g.sides);
        } else if constexpr (std::is_same_v<G, core::drawing::Polyline>) {
          // The turn is worked into the points before they are reflected, so rotation must become
          // 0 below or the outline would turn twice.
          std::vector<Point> sheet = core::drawing::polyline_world_points(g.points, g.rotation);
          for (Point& p : sheet) p = r.point(p);
          g.points = std::move(sheet);
          // The reflection turns the winding over; the profile writer takes
          // the cutting side from it. A closed outline takes it from its
          // points again, an open one keeps its side of the path.
          const bool closed = g.points.size() >= 3 && g.points.front() == g.points.back();
          // Equal end points reflect to equal end points, so the exact comparison above still
          // recognises a closed outline.
          g.clockwise = closed ? core::drawing::ring_runs_clockwise(g.points) : !g.clockwise;
          g.corner_fillets.clear();
          g.rotation = 0.0f;
          g.start_point_index.reset();
          g.start_point_mid_edge = false;
        } else if constexpr (std::is_same_v<G, core::drawing::Arc>) {
          mirror_arc(g, r);
        } else if constexpr (std::is_same_v<G, core::drawing::JoinedPath>) {
          for (core::drawing::JoinedPathSegment& segment : g.segments) {
            if (auto* line = std::get_if<core::drawing::LineSegment>(&segment)) {
              line->start = r.point(line->start);
              line->end = r.point(line->end);
            } else {
              mirror_path_arc(std::get<core::drawing::ArcSegment>(segment), r);
            }
          }
          // Travel order is kept, so the reflected path runs the other way round.
          g.clockwise = !g.clockwise;
        } else if constexpr (std::is_same_v<G, core::drawing::Text>) {
          g.center_x = r.x(g.center_x);
          g.center_y = r.y(g.center_y);
        } else if constexpr (std::is_same_v<G, core::drawing::RasterImage>) {
          const float cx = r.x(g.min_x + g.width / 2.0f);
          const float cy = r.y(g.min_y + g.height / 2.0f);
          g.min_x = cx - g.width / 2.0f;
          g.min_y = cy - g.height / 2.0f;
          g.mirrored = !g.mirrored;
          const int q = g.quarter_turns % 4;
          // One flag serves both axes: reflecting y equals reflecting x plus half a turn, hence 6
          // instead of 4. Across y, 0 becomes 2 while 1 and 3 stay. Reducing q first keeps the
          // differences positive.
          g.quarter_turns = static_cast<std::uint8_t>(r.across_x ? (4 - q) % 4 : (6 - q) % 4);
          g.rotation = -g.rotation;
          core::drawing::normalize_raster_rotation(g);
        } else if constexpr (std::is_same_v<G, core::drawing::Model3d>) {
          if (r.across_x) {
            g.model->center[0] = r.x(g.model->center[0]);
            g.model->mirror_x = !g.model->mirror_x;
          } else {
            g.model->center[1] = r.y(g.model->center[1]);
            g.model->mirror_y = !g.model->mirror_y;
          }
          g.model->rotation = -g.model->rotation;
        } else if constexpr (std::is_same_v<G, core::drawing::Region>) {
          for (core::drawing::RegionComponent& component : g.components) {
            for (Point& p : component.exterior) p = r.point(p);
            for (core::drawing::Ring& hole : component.holes) {
              for (Point& p : hole) p = r.point(p);
            }
          }
        }
      },
      geometry);
}

std::vector<std::size_t> indices_within(std::span<const std::size_t> selected, std::size_t count) {
  // The set sorts and drops repeats; indices past the end are ignored, so {5, 0, 0} in a drawing
  // of one shape gives {0}.
  std::set<std::size_t> unique;
  for (const std::size_t index : selected) {
    if (index < count) unique.insert(index);
  }
  return {unique.begin(), unique.end()};
}

// The common box's line for the direction: (line x, line y).
std::pair<float, float> mirror_line(std::span<const Shape> shapes, const std::vector<std::size_t>& indices,
                                    MirrorDirection direction) {
  // The bounds start inverted so that the first box replaces them. Callers must pass at least one
  // index, or the line would lie at infinity.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = min_x;
  float max_x = -min_x;
  float max_y = -min_x;
  for (const std::size_t index : indices) {
    const ShapeBounds box = get_shape_bounds(shapes[index]);
    min_x = std::min(min_x, box.min_x);
    min_y = std::min(min_y, box.min_y);
    max_x = std::max(max_x, box.max_x);
    max_y = std::max(max_y, box.max_y);
  }
  switch (direction) {
    case MirrorDirection::left: return {min_x, 0.0f};
    case MirrorDirection::right: return {max_x, 0.0f};
    case MirrorDirection::up: return {0.0f, max_y};
    case MirrorDirection::down: return {0.0f, min_y};
  }
  return {max_x, 0.0f};
}

void append_as_one_step(core::drawing::Drawing& drawing, std::vector<Shape> shapes,
                        core::undo_manager::UndoManager& undo) {
  if (shapes.empty()) return;
  drawing.add_shapes_as_one_step(std::move(shapes), undo);
}

}  // namespace

MirrorDirection mirror_direction_from_byte(std::uint8_t value) {
  return value <= 3 ? static_cast<MirrorDirection>(value) : MirrorDirection::left;
}

Shape create_mirrored_shape(const Shape& shape, MirrorDirection direction, bool copy, float line_x, float line_y) {
  const bool across_x = direction == MirrorDirection::left || direction == MirrorDirection::right;
  // Only name, layer and the reflected geometry reach the new shape; a caller that needs another
  // field must set it afterwards, as mirror_shapes does with the group.
  core::drawing::ShapeGeometry geometry = shape.geometry;
  mirror_geometry(geometry, Reflection{across_x, across_x ? line_x : line_y});
  return Shape(copy ? shape.name + "_mirrored" : shape.name, shape.layer_index, std::move(geometry));
}

std::vector<std::pair<std::size_t, Shape>> mirrored_copies(std::span<const Shape> shapes,
                                                           std::span<const std::size_t> selected,
                                                           MirrorDirection direction) {
  const std::vector<std::size_t> indices = indices_within(selected, shapes.size());
  std::vector<std::pair<std::size_t, Shape>> out;
  if (indices.empty()) return out;
  const auto [line_x, line_y] = mirror_line(shapes, indices, direction);
  for (const std::size_t index : indices) {
    out.emplace_back(index, create_mirrored_shape(shapes[index], direction, true, line_x, line_y));
  }
  return out;
}

bool mirror_shapes(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, MirrorDirection direction,
                   bool copy, core::undo_manager::UndoManager& undo) {
  const std::vector<std::size_t> indices = indices_within(selected, drawing.shapes().size());
  if (indices.empty()) return false;
  if (copy) {
    std::vector<Shape> shapes;
    for (auto& [source, shape] : mirrored_copies(drawing.shapes(), indices, direction)) shapes.push_back(std::move(shape));
    append_as_one_step(drawing, std::move(shapes), undo);
    return true;
  }
  // The line is fixed before the loop, because each replaced shape would shift the common box for
  // those after it.
  const auto [line_x, line_y] = mirror_line(drawing.shapes(), indices, direction);
  // The whole mirror is one undo step, with the records of the QR codes
  // that follow their shapes.
  core::undo_manager::UndoManager steps = core::undo_manager::UndoManager::collecting();
  for (const std::size_t index : indices) {
    // This refers into the drawing, so all that is needed from it is taken before modify_shape
    // replaces the shape.
    const Shape& source = drawing.shapes()[index];
    Shape mirrored = create_mirrored_shape(source, direction, false, line_x, line_y);
    // In place the shape stays a member of its group (an imported group, a
    // QR code and its record).
    mirrored.vector_group_id = source.vector_group_id;
    drawing.modify_shape(index, std::move(mirrored), steps);
  }
  if (steps.undo_stack.empty()) return false;
  // The group sync writes to the same collected steps, so it has to come before they are handed to
  // the caller's undo stack.
  sync_qr_code_groups_after_shape_drag(drawing, indices, steps);
  undo.add_batch_action(std::move(steps.undo_stack));
  return true;
}

std::string unique_duplicate_shape_name(std::span<const Shape> shapes, std::string_view name) {
  const std::string base = name.empty() ? std::string("Vector") : std::string(name);
  auto taken = [&](const std::string& candidate) {
    return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.name == candidate; });
  };
  std::string candidate = base + " copy";
  // Ends because the shapes are finite in number. With "photo copy" taken, "photo" gives "photo
  // copy 2".
  for (std::uint64_t k = 2; taken(candidate); ++k) candidate = base + " copy " + std::to_string(k);
  return candidate;
}

std::optional<MirrorDirection> mirror_picker_direction(float dx, float dy) {
  // The negated comparison puts a sum of exactly 25 inside the diamond, so (12, −13) chooses
  // nothing.
  if (!std::isfinite(dx) || !std::isfinite(dy) || !(std::fabs(dx) + std::fabs(dy) > 25.0f)) return std::nullopt;
  // A tie falls through to the vertical choice: (20, 20) gives down.
  if (std::fabs(dx) > std::fabs(dy)) return dx < 0.0f ? MirrorDirection::left : MirrorDirection::right;
  return dy < 0.0f ? MirrorDirection::up : MirrorDirection::down;
}

std::vector<std::size_t> sync_mirror_list(ui_memory::UiMemory& memory, state::MirrorPanel& panel) {
  // A list already in memory wins over the pick set, which fills in only when the slot is absent.
  if (!memory.contains(slots::mirror_selected_indices)) {
    std::vector<std::size_t> from_set;
    if (panel.picks) from_set.assign(panel.picks->begin(), panel.picks->end());
    memory.set<std::vector<std::size_t>>(slots::mirror_selected_indices, std::move(from_set));
  }
  std::vector<std::size_t> list = sorted_list_in_memory(memory, slots::mirror_selected_indices);
  panel.picks.emplace(list.begin(), list.end());
  return list;
}

bool apply_mirror_panel(ui_memory::UiMemory& memory, state::MirrorPanel& panel, core::drawing::Drawing& drawing,
                        core::undo_manager::UndoManager& undo, const RasterCopyAdder& add_raster_copy) {
  const std::vector<std::size_t> listed = sync_mirror_list(memory, panel);
  const MirrorDirection direction = mirror_direction_from_byte(panel.direction);
  bool changed = false;
  if (panel.copy) {
    std::vector<Shape> plain;
    std::vector<std::pair<std::size_t, Shape>> rasters;
    for (auto& [source, shape] : mirrored_copies(drawing.shapes(), listed, direction)) {
      if (std::holds_alternative<core::drawing::RasterImage>(shape.geometry)) {
        rasters.emplace_back(source, std::move(shape));
      } else {
        plain.push_back(std::move(shape));
      }
    }
    // Read before plain is moved from in the next call.
    changed = !plain.empty() || !rasters.empty();
    append_as_one_step(drawing, std::move(plain), undo);
    for (auto& [source, shape] : rasters) {
      // Source indices still hold here because copies are appended after the existing shapes. The
      // name is a copy of its own, as adding a shape may move the stored ones, and it is looked up
      // anew each time so that earlier additions count as taken.
      const std::string source_name = drawing.shapes()[source].name;
      shape.set_name(unique_duplicate_shape_name(drawing.shapes(), source_name));
      if (add_raster_copy) {
        add_raster_copy(source_name, std::move(shape));
      } else {
        drawing.add_shape_as_built(std::move(shape), undo);
      }
    }
  } else {
    changed = mirror_shapes(drawing, listed, direction, false, undo);
  }
  close_mirror_panel(memory, panel);
  return changed;
}

void close_mirror_panel(ui_memory::UiMemory& memory, state::MirrorPanel& panel) {
  // Both must go: a list left in memory would win at the next sync, and a pick set left behind
  // would fill it again.
  memory.remove(slots::mirror_selected_indices);
  panel.picks.reset();
}

}  // namespace app::drawing_ops
