/*
 * Works out the previews and overlays of one canvas frame from interface memory, the shapes and
 * the canvas transformer, and keeps no state of its own between calls. Index lists read from
 * memory pass through one filter that drops indices beyond the shapes, so later code can subscript
 * without asking again. Previews come back as copied geometry and the selection box in world
 * units, while the line and marker overlays are converted to window pixels here. The one write to
 * interface memory is the removal of the drag guides when the primary button is up; everything
 * else takes the memory as const.
 */
#include "app/model/canvas/frame_overlays.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/model/canvas/rulers.hpp"
#include "app/model/canvas_draw/canvas_state_keys.hpp"
#include "app/model/drawing_ops/outline_lines.hpp"
#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_model/profile_start_anchors.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "core/shape_geometry/boolean_shapes.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas {
namespace {

namespace drawing = core::drawing;
using ui_memory::Id;

// An upper bound on the loop and the vector in dashed_line_pieces. A line that needs more pieces
// gets none at all rather than a cut-off run: with dash 5 and gap 5 the limit is reached at a
// length of 1,000,000.
constexpr double kMostDashes = 100000.0;

// The list in `slot`, ascending without repeats, indices beyond the
// shapes left out.
std::vector<std::size_t> existing_indices(const ui_memory::UiMemory& memory,
                                          const ui_memory::TypedId<std::vector<std::size_t>>& slot,
                                          std::size_t shape_count) {
  // Order and uniqueness come from shape_index_set; the erase below keeps the order of what
  // remains. With three shapes, a stored {0, 2, 8} becomes {0, 2}.
  std::vector<std::size_t> out = canvas_draw::shape_index_set(memory, slot);
  out.erase(std::remove_if(out.begin(), out.end(), [shape_count](std::size_t i) { return i >= shape_count; }),
            out.end());
  return out;
}

// Puts the components of each region result one after another, without uniting overlaps. Results
// of another kind are dropped, and with no component left the answer is nullopt, which lets
// operation_preview go on to the outline panel.
std::optional<drawing::ShapeGeometry> joined_regions(const std::vector<drawing::ShapeGeometry>& results) {
  drawing::Region joined;
  for (const drawing::ShapeGeometry& g : results) {
    if (const auto* region = std::get_if<drawing::Region>(&g)) {
      joined.components.insert(joined.components.end(), region->components.begin(), region->components.end());
    }
  }
  if (joined.components.empty()) return std::nullopt;
  return joined;
}

// Takes the geometry by value, so the caller's shape stays as it is and only the returned copy
// carries the fillet. Kinds other than the three handled here come back unchanged.
drawing::ShapeGeometry with_fillet(drawing::ShapeGeometry geometry, std::size_t corner, float radius,
                                   FilletType type) {
  if (auto* square = std::get_if<drawing::Square>(&geometry)) {
    // A square has corners 0 to 3; a higher index leaves it without a new fillet instead of
    // writing past its arrays.
    if (corner < 4) {
      square->corner_radius[corner] = radius;
      // Cleared together with the new radius and type, so a corner that was marked internal is
      // previewed without that mark.
      square->internal_corners[corner] = false;
      square->fillet_type[corner] = type;
    }
  } else if (auto* polygon = std::get_if<drawing::Polygon>(&geometry)) {
    polygon->corner_fillets[corner] = radius;
    polygon->fillet_type[corner] = type;
  } else if (auto* polyline = std::get_if<drawing::Polyline>(&geometry)) {
    polyline->corner_fillets[corner] = radius;
    polyline->fillet_type[corner] = type;
  }
  return geometry;
}

// Only the canvas rectangle sets the ends, so the line spans the whole canvas even where the
// material is smaller. The x is not clipped: a position beyond the left or right edge is returned
// as given.
Segment vertical_across(const CoordinateTransformer& t, float screen_x) {
  return {{screen_x, t.canvas_rect.top}, {screen_x, t.canvas_rect.bottom}};
}
Segment horizontal_across(const CoordinateTransformer& t, float screen_y) {
  return {{t.canvas_rect.left, screen_y}, {t.canvas_rect.right, screen_y}};
}

}  // namespace

// Walks the line by arc length: a unit direction turns each distance into a point. For length 12,
// dash 5 and gap 5 the period is 10 and the count is ceil(1.2) = 2, giving the pieces 0 to 5 and
// 10 to 12.
std::vector<Segment> dashed_line_pieces(Point start, Point end, float dash, float gap) {
  std::vector<Segment> out;
  // Widened to double before subtracting, so that distances along a long line lose little
  // precision; only the finished points are narrowed to float.
  const double dx = static_cast<double>(end.x) - start.x;
  const double dy = static_cast<double>(end.y) - start.y;
  const double length = std::hypot(dx, dy);
  const double period = static_cast<double>(dash) + gap;
  // The comparisons are negated so that NaN fails them as well. A zero length would make the unit
  // direction below divide by zero, and a zero period would do the same to the count.
  if (!(length > 0.0) || !std::isfinite(length) || !(period > 0.0) || !std::isfinite(period)) return out;
  // A period that has only begun still counts, since its dash may be visible: length 3 with period
  // 10 gives one piece, and length 10 gives exactly one too.
  const double count = std::ceil(length / period);
  if (count > kMostDashes) return out;
  const double ux = dx / length;
  const double uy = dy / length;
  const auto at = [&](double s) {
    return Point{static_cast<float>(start.x + ux * s), static_cast<float>(start.y + uy * s)};
  };
  // The counter is a double holding whole numbers, exact up to the limit above. Each start is
  // computed as a product rather than by repeated adding, so rounding errors do not build up along
  // the line.
  for (double i = 0; i < count; ++i) {
    const double from = i * period;
    const double to = std::min(from + dash, length);
    // Skips pieces without length, as when the dash is zero and only the gap makes the period
    // positive.
    if (!(to > from)) continue;
    out.push_back({at(from), at(to)});
  }
  return out;
}

// The panels are tried in a fixed order, boolean, offset, outline, and a panel that is open but
// yields no geometry lets the next one try. Only the boolean branch fills the hidden set; the
// other two previews are drawn along with their source shapes.
OperationPreview operation_preview(const ui_memory::UiMemory& memory, std::span<const drawing::Shape> shapes,
                                   core_types::units::Unit unit) {
  OperationPreview preview;
  if (canvas_draw::canvas_flag(memory, slots::boolean_panel_open)) {
    const std::vector<std::size_t> picked = existing_indices(memory, slots::boolean_selected_indices, shapes.size());
    // An operation that was never stored reads as the "none" value, so an open panel shows no
    // preview until one is chosen.
    const std::uint8_t op = memory.get_or<std::uint8_t>(slots::boolean_preview_op, kNoBooleanOperation);
    // The count is taken after filtering: with three shapes, a stored {1, 0, 1} counts as two and
    // {0, 9} as one.
    if (op != kNoBooleanOperation && picked.size() == 2) {
      // Filled before the result is known, so the two operands are hidden even if the operation
      // returns nothing.
      preview.hidden.insert(picked.begin(), picked.end());
      preview.geometry = core::geometry::boolean::boolean_operation_on_drawing_shapes(shapes, picked, op, unit);
    }
  }
  // Without a boolean result the later panels still get their turn, and the hidden set keeps
  // whatever was put in it above.
  if (preview.geometry) return preview;
  if (canvas_draw::canvas_flag(memory, slots::offset_panel_open)) {
    const std::vector<std::size_t> picked = existing_indices(memory, slots::offset_selected_indices, shapes.size());
    const double amount = canvas_draw::offset_preview_amount(memory);
    // The amount is a magnitude, because the direction is stored separately; zero, negative and
    // NaN amounts all fail this test and give no offset preview.
    if (amount > 0.0 && !picked.empty()) {
      const std::uint8_t direction = memory.get_or<std::uint8_t>(slots::offset_preview_direction, 0);
      const bool sharp = canvas_draw::canvas_flag(memory, slots::offset_preview_sharp);
      preview.geometry = joined_regions(
          core::geometry::boolean::offset_operation_on_drawing_shapes(shapes, picked, direction, sharp, unit, amount));
      if (preview.geometry) return preview;
    }
  }
  if (memory.get_or(slots::outline_lines_panel_open, false)) {
    // This panel has no list of its own and works on the general canvas selection, which is then
    // narrowed to the open lines in it.
    const std::vector<std::size_t> selection = existing_indices(memory, slots::canvas_selected_indices, shapes.size());
    const std::vector<std::size_t> lines = core::geometry::line_outline::open_line_indices(shapes, selection);
    const drawing_ops::OutlineWidth width = drawing_ops::outline_width(memory, unit);
    // An invalid width or a selection without open lines leaves the geometry empty, and the
    // preview is returned that way.
    if (width.valid && !lines.empty()) {
      preview.geometry = core::geometry::boolean::shape_geometry_region_from_polygons(
          core::geometry::line_outline::outline_open_lines_polygons(shapes, lines, unit,
                                                                    static_cast<float>(width.width)));
    }
  }
  return preview;
}

std::optional<FilletPreview> fillet_preview(const ui_memory::UiMemory& memory,
                                            std::span<const drawing::Shape> shapes) {
  if (!canvas_draw::canvas_flag(memory, slots::fillet_mode_active)) return std::nullopt;
  const float radius = canvas_draw::fillet_radius_value(memory);
  // Written as a negated comparison so that NaN is refused along with zero and negative radii.
  if (!(radius > 0.0f)) return std::nullopt;
  FilletType type = memory.get_or<FilletType>(slots::current_fillet_type, FilletType::Regular);
  std::size_t shape_index = 0;
  std::size_t corner_index = 0;
  // The hover is kept in two slots, one for corners and one for edge sides, and the chosen type
  // decides which is read. A value left in the other slot has no effect.
  if (type == FilletType::Regular || type == FilletType::DogBone) {
    const std::optional<HoveredFilletCorner> hovered =
        memory.get<HoveredFilletCorner>(slots::fillet_hovered_corner_info);
    if (!hovered) return std::nullopt;
    shape_index = hovered->shape_index;
    corner_index = hovered->corner_index;
  } else {
    const std::optional<HoveredTBoneSide> hovered = memory.get<HoveredTBoneSide>(slots::fillet_hovered_edge_side_info);
    if (!hovered) return std::nullopt;
    shape_index = hovered->shape_index;
    corner_index = hovered->corner_index;
    // The hovered side overrides the stored type: with TBoneExit chosen and the entry side
    // hovered, the preview is a TBoneEntry.
    type = hovered->side == TBoneSide::Exit ? FilletType::TBoneExit : FilletType::TBoneEntry;
  }
  // The hovered index comes from memory and may lie beyond the current shapes, so it is checked
  // before it is used as a subscript below.
  if (shape_index >= shapes.size()) return std::nullopt;
  return FilletPreview{shape_index, corner_index, radius, type,
                       with_fillet(shapes[shape_index].geometry, corner_index, radius, type)};
}

std::optional<std::size_t> shape_replaced_by_star_draft(std::optional<std::size_t> primary,
                                                        const std::optional<state::StarDraft>& draft,
                                                        std::span<const core::drawing::Shape> shapes) {
  // Must come first, since both optionals are dereferenced and the shape is subscripted below.
  if (!primary || !draft || *primary >= shapes.size()) return std::nullopt;
  // The values are matched by position, so this order has to follow the member order of
  // StarParams.
  const drawing_ops::StarParams star{draft->points,       draft->center_x,     draft->center_y,
                                     draft->outer_radius, draft->inner_radius, draft->rotation};
  // A draft equal to the shape would draw the same star, so the shape stays. A primary shape that
  // is no star does not match either and is replaced by the draft.
  if (drawing_ops::star_draft_matches_shape(star, shapes[*primary])) return std::nullopt;
  return primary;
}

std::optional<WorldBox> mirror_or_repeat_bounds(const ui_memory::UiMemory& memory,
                                                std::span<const drawing::Shape> shapes) {
  std::vector<std::size_t> picked;
  // An open mirror panel wins even when its list is empty: the repeat lists are then not looked
  // at.
  if (canvas_draw::canvas_flag(memory, slots::mirror_panel_open)) {
    picked = existing_indices(memory, slots::mirror_selected_indices, shapes.size());
  } else if (canvas_draw::canvas_flag(memory, slots::repeat_panel_open)) {
    picked = existing_indices(memory, slots::repeat_selected_indices, shapes.size());
    // The linear and circular repeat lists are merged without repeats. The order of the result
    // does not matter, as it only feeds minima and maxima.
    for (std::size_t i : existing_indices(memory, slots::circular_repeat_selected_indices, shapes.size())) {
      if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
    }
  }
  if (picked.empty() || canvas_draw::canvas_flag(memory, slots::boolean_panel_open)) return std::nullopt;
  std::optional<WorldBox> box;
  for (std::size_t i : picked) {
    const drawing_ops::ShapeBounds b = drawing_ops::get_shape_bounds(shapes[i]);
    // The first shape seeds the box. Growing a default box instead would pull in the origin, since
    // its members start at zero: a lone shape from 35 to 45 would be boxed from 0 to 45.
    if (!box) {
      box = WorldBox{b.min_x, b.min_y, b.max_x, b.max_y};
      continue;
    }
    box = WorldBox{std::min(box->min_x, b.min_x), std::min(box->min_y, b.min_y), std::max(box->max_x, b.max_x),
                   std::max(box->max_y, b.max_y)};
  }
  return box;
}

std::vector<Segment> alignment_guide_lines(ui_memory::UiMemory& memory, bool primary_down,
                                           const CoordinateTransformer& transformer) {
  std::vector<Segment> out;
  // Comes before the view check, so that a release clears the stored guides even in a frame
  // without a view.
  if (!primary_down) {
    canvas_draw::remove_drag_alignment_guides(memory);
    return out;
  }
  const std::optional<DragAlignmentGuides> guides =
      memory.get<DragAlignmentGuides>(slots::shape_drag_alignment_guides);
  if (!guides || !transformer.has_view()) return out;
  // Only the x of the converted point is used, so the 0 given for y is arbitrary; the horizontal
  // guide below does the reverse. When both are set the vertical line comes first.
  if (guides->vertical_x) out.push_back(vertical_across(transformer, transformer.to_screen({*guides->vertical_x, 0}).x));
  if (guides->horizontal_y) {
    out.push_back(horizontal_across(transformer, transformer.to_screen({0, *guides->horizontal_y}).y));
  }
  return out;
}

std::vector<Point> drill_marker_positions(const toolpath_model::ToolpathMap& toolpaths,
                                          const std::map<std::string, bool>& toolpath_visibility,
                                          std::span<const drawing::Shape> shapes,
                                          const std::vector<bool>& layer_visibility,
                                          const CoordinateTransformer& transformer) {
  std::vector<Point> out;
  if (!transformer.has_view()) return out;
  for (const auto& [name, toolpath] : toolpaths) {
    if (!toolpath.is_drill()) continue;
    const auto shown = toolpath_visibility.find(name);
    // A toolpath without an entry in the visibility map counts as shown; only an explicit false
    // hides it.
    if (shown != toolpath_visibility.end() && !shown->second) continue;
    for (const std::uint64_t index : toolpath.shape_indices) {
      if (index >= shapes.size()) continue;
      const drawing::Shape& shape = shapes[index];
      if (shape.layer_index < layer_visibility.size() && !layer_visibility[shape.layer_index]) continue;
      const std::optional<drawing::Point> drill = drawing::shape_drill_xy(shape);
      if (!drill) continue;
      const Point at = transformer.to_screen({drill->x, drill->y});
      // The test is made on the converted point, in window pixels. A shape listed by two shown
      // drill toolpaths yields its marker twice.
      if (transformer.canvas_rect.contains(at)) out.push_back(at);
    }
  }
  return out;
}

namespace {

// The closing point must be stored, repeating the first one within 1e-6 on each axis, so a
// triangle normally has four points. The size test comes first because front and back need a point
// to exist.
bool closed_polyline(const drawing::Polyline& p) {
  return p.points.size() >= 3 && std::fabs(p.points.back().x - p.points.front().x) <= 1e-6f &&
         std::fabs(p.points.back().y - p.points.front().y) <= 1e-6f;
}

// The shape's start choice (index, mid-edge), or none for a kind without a
// start marker.
std::optional<std::pair<std::uint64_t, bool>> own_start(const drawing::Shape& shape,
                                                        const toolpath_model::Toolpath& toolpath) {
  if (const auto* g = std::get_if<drawing::Square>(&shape.geometry)) return std::pair{g->start_point_index, g->start_point_mid_edge};
  if (const auto* g = std::get_if<drawing::Polygon>(&shape.geometry)) {
    return std::pair{g->start_point_index, g->start_point_mid_edge};
  }
  // Circles and ellipses have no edges to halve, so their mid-edge flag is fixed at false.
  if (const auto* g = std::get_if<drawing::Circle>(&shape.geometry)) return std::pair{g->start_point_index, false};
  if (const auto* g = std::get_if<drawing::Ellipse>(&shape.geometry)) return std::pair{g->start_point_index, false};
  // The start index of a polyline is optional. Without one, both the index and the mid-edge flag
  // come from the toolpath, never a mixture of the two sources.
  if (const auto* g = std::get_if<drawing::Polyline>(&shape.geometry); g && closed_polyline(*g)) {
    if (g->start_point_index) return std::pair{*g->start_point_index, g->start_point_mid_edge};
    return std::pair{toolpath.start_point_index, toolpath.start_point_mid_edge};
  }
  return std::nullopt;
}

}  // namespace

// Has the signature of StartPointOf, so it can be handed to start_marker_positions directly;
// beyond the call it only converts the point type.
std::optional<Point> profile_start_point(const drawing::Shape& shape, const core::gcode::gcode::GCodeConfig& config,
                                         std::uint64_t start_index, bool mid_edge) {
  const std::optional<core::geometry::PointF32> at =
      toolpath_model::profile_start_world_xy(shape, config, start_index, mid_edge);
  if (!at) return std::nullopt;
  return Point{at->x, at->y};
}

std::vector<Point> start_marker_positions(const core::project_store::Project& project,
                                          const toolpath_model::ToolpathMap& toolpaths,
                                          const ui_memory::UiMemory& memory,
                                          const CoordinateTransformer& transformer, const StartPointOf& start_point) {
  std::vector<Point> out;
  // An empty std::function throws when called, so it is refused here, before any toolpath is
  // looked at.
  if (!start_point || !project.show_toolpath_start_positions || !transformer.has_view()) return out;
  const std::vector<drawing::Shape>& shapes = project.drawing().shapes();
  const auto& visibility = project.toolpath_visibility();
  for (const auto& [name, toolpath] : toolpaths) {
    const auto shown = visibility.find(name);
    if (shown != visibility.end() && !shown->second) continue;
    if (!toolpath_model::takes_start_point(toolpath)) continue;
    // Built at most once for each toolpath, on the first shape that gets as far as needing it, and
    // then shared by the toolpath's remaining shapes.
    std::optional<core::gcode::gcode::GCodeConfig> config;
    for (const std::uint64_t index : toolpath.shape_indices) {
      if (index >= shapes.size()) continue;
      const drawing::Shape& shape = shapes[index];
      if (shape.layer_index < project.layer_visibility.size() && !project.layer_visibility[shape.layer_index]) continue;
      std::optional<std::pair<std::uint64_t, bool>> choice = own_start(shape, toolpath);
      // Stands before the canvas pick is read, so a pick cannot give a marker to a kind that has
      // none, such as an open polyline.
      if (!choice) continue;
      // The pick replaces the whole choice. If it has no stored mid-edge flag, false is used
      // rather than the shape's own: a square with (2, mid-edge) and a picked 7 becomes (7,
      // false).
      if (const std::optional<std::uint64_t> picked = canvas_draw::start_point_index(memory, index)) {
        choice = std::pair{*picked, canvas_draw::start_point_mid_edge(memory, index).value_or(false)};
      }
      if (!config) config = generation_settings::gcode_config_for_toolpath(toolpath, project);
      const std::optional<Point> at = start_point(shape, *config, choice->first, choice->second);
      if (!at) continue;
      const Point screen = transformer.to_screen(*at);
      if (transformer.canvas_rect.contains(screen)) out.push_back(screen);
    }
  }
  return out;
}

Segment guideline_on_screen(const core::project_store::Guideline& g, const CoordinateTransformer& transformer) {
  // The vertical test comes first, so a guideline whose ends coincide is drawn vertical. Both
  // straight cases take their position from the start point alone.
  if (std::fabs(g.start_x - g.end_x) < 0.001f) {
    return vertical_across(transformer, transformer.to_screen({g.start_x, g.start_y}).x);
  }
  if (std::fabs(g.start_y - g.end_y) < 0.001f) {
    return horizontal_across(transformer, transformer.to_screen({g.start_x, g.start_y}).y);
  }
  return {transformer.to_screen({g.start_x, g.start_y}), transformer.to_screen({g.end_x, g.end_y})};
}

std::optional<Segment> placing_guideline(bool placing, std::optional<Point> pointer, bool snap_to_grid,
                                         core_types::units::Unit unit, bool shift,
                                         const CoordinateTransformer& transformer) {
  // The order matters: the pointer must be known to exist before it is dereferenced for the canvas
  // test.
  if (!placing || !pointer || !transformer.has_view() || !transformer.canvas_rect.contains(*pointer)) {
    return std::nullopt;
  }
  Point world = transformer.to_world(*pointer);
  if (snap_to_grid) {
    // Window pixels for one world unit, taken from the width of the material on screen; a 200 unit
    // material drawn 200 pixels wide gives 1.
    const float scale = transformer.material_rect.width() / transformer.material_width;
    world = snap_point_to_grid(true, unit, world, scale);
  }
  // Converted back after snapping, so the line sits on the grid and not under the pointer. At one
  // pixel a unit with the origin at screen y 50, pointer y 35.1 is world 14.9, snaps to 10 on a 10
  // mm grid and returns as screen y 40.
  const Point at = transformer.to_screen(world);
  return shift ? horizontal_across(transformer, at.y) : vertical_across(transformer, at.x);
}

}  // namespace app::canvas
