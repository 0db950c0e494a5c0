/*
 * Works out what the canvas shows and does when several sheets are visible: ghost rectangles and
 * outlines, label drags, and a view that stays put across a change of sheet. Layout coordinates
 * have y up and the screen has y down, which is why y terms carry the opposite sign to x terms.
 * State that must outlive a frame sits in UiMemory slots: the outline cache, the unsnapped drag
 * position, the guides and the camera. A drag runs through drag_sheet_label each frame and then
 * end_sheet_label_drag, while keep_sheet_layout relies on a camera stored earlier by
 * record_camera.
 */
#include "app/model/sheets/sheets_view.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/sheets/sheet_snap.hpp"
#include "core/shape_geometry/trim/trim_path.hpp"

namespace app::sheets {

using core::project_store::Project;
using core::project_store::SheetRect;
using ui_memory::Id;

namespace {

// The world corner below-left of the reference point of a w x h sheet.
std::pair<float, float> lower_left_from_reference(core_types::units::ReferencePoint reference, float w, float h) {
  using core_types::units::ReferencePoint;
  // With y up, a reference point on the top edge puts the lower corner a full height below it:
  // TopLeft of a 100 x 50 sheet gives (0, -50).
  switch (reference) {
    case ReferencePoint::TopLeft: return {0.0f, -h};
    case ReferencePoint::TopRight: return {-w, -h};
    case ReferencePoint::Center: return {-w / 2.0f, -h / 2.0f};
    case ReferencePoint::BottomLeft: return {0.0f, 0.0f};
    case ReferencePoint::BottomRight: return {-w, 0.0f};
  }
  return {0.0f, 0.0f};
}

// Accepts two opposite corners in either order, so the result has left <= right and top <= bottom
// even when the transform flips an axis.
canvas::Rect normalised(canvas::Point a, canvas::Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

std::vector<GhostSheet> ghost_sheets(const Project& project, const canvas::CoordinateTransformer& view) {
  std::vector<GhostSheet> ghosts;
  if (!project.show_all_sheets || project.sheet_count() < 2) return ghosts;
  const std::vector<SheetRect> layout = project.sheet_layout();
  for (std::size_t i = 0; i < project.sheet_count() && i < layout.size(); ++i) {
    if (i == project.active_index()) continue;
    const std::optional<std::pair<float, float>> offset = project.sheet_display_offset(i);
    // Skipped sheets make a ghost's place in the list differ from its sheet number, so each ghost
    // carries its own sheet_index.
    if (!offset) continue;
    const float w = layout[i].width;
    const float h = layout[i].height;
    const auto [cx, cy] = lower_left_from_reference(project.reference_point, w, h);
    const canvas::Point a = view.to_screen({offset->first + cx, offset->second + cy});
    const canvas::Point b = view.to_screen({offset->first + cx + w, offset->second + cy + h});
    ghosts.push_back({project.sheet_name(i).value_or(std::string()), i, normalised(a, b), *offset});
  }
  return ghosts;
}

std::optional<std::size_t> ghost_under(const std::vector<GhostSheet>& ghosts, const canvas::Rect& active_screen,
                                       canvas::Point point) {
  // The active sheet wins where a ghost overlaps it; among overlapping ghosts the first in the
  // list wins.
  if (active_screen.contains(point)) return std::nullopt;
  for (const GhostSheet& ghost : ghosts) {
    if (ghost.screen.contains(point)) return ghost.sheet_index;
  }
  return std::nullopt;
}

namespace {

// The active sheet's drawing is taken from the project itself, the others from their entries in
// sheets(). Callers must check the index against sheets().size() first, as there is no check here.
const core::drawing::Drawing& sheet_drawing(const Project& project, std::size_t index) {
  return index == project.active_index() ? project.drawing() : project.sheets()[index].drawing;
}

}  // namespace

std::vector<GhostPath> ghost_paths(const Project& project, std::size_t index) {
  std::vector<GhostPath> paths;
  if (index >= project.sheets().size()) return paths;
  for (const core::drawing::Shape& shape : sheet_drawing(project, index).shapes()) {
    if (std::holds_alternative<core::drawing::RasterImage>(shape.geometry) ||
        std::holds_alternative<core::drawing::Model3d>(shape.geometry)) {
      const auto box = shape.bounding_box();
      paths.push_back({{{box.min_x, box.min_y}, {box.max_x, box.min_y}, {box.max_x, box.max_y}, {box.min_x, box.max_y}},
                       shape.layer_index,
                       true});
      continue;
    }
    for (const core::geometry::trim::TrimPath& path : core::geometry::trim::flatten_shape(shape)) {
      GhostPath ghost{{}, shape.layer_index, path.closed};
      ghost.points.reserve(path.points.size());
      for (const auto& p : path.points) ghost.points.push_back({p.x, p.y});
      paths.push_back(std::move(ghost));
    }
  }
  return paths;
}

// Visibility is looked up by layer number and is not part of GhostPath, so the same cached
// outlines serve whether a layer is shown or hidden.
bool ghost_path_shown(const Project& project, const GhostPath& path) {
  return path.layer >= project.layer_visibility.size() || project.layer_visibility[path.layer];
}

bool ghost_path_on_canvas(const std::vector<canvas::Point>& screen_points, const canvas::Rect& canvas) {
  if (screen_points.size() < 2) return false;
  // Starts from the first point, since an all-zero box would stretch every path's box to the
  // origin.
  canvas::Rect box{screen_points.front().x, screen_points.front().y, screen_points.front().x,
                   screen_points.front().y};
  for (const canvas::Point p : screen_points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  // Only the boxes are compared, so a diagonal line passing just outside a corner of the canvas
  // can still count as on it.
  return box.left <= canvas.right && canvas.left <= box.right && box.top <= canvas.bottom && canvas.top <= box.bottom;
}

std::shared_ptr<const std::vector<GhostPath>> cached_ghost_paths(ui_memory::UiMemory& memory, const Project& project,
                                                                 std::size_t index, std::uint64_t view_generation) {
  if (index >= project.sheets().size()) return nullptr;
  const core::drawing::Drawing& drawing = sheet_drawing(project, index);
  const std::uint64_t revision = drawing.next_shape_geometry_revision();
  const std::size_t count = drawing.shapes().size();
  // This is a local copy. A hit returns without writing anything back, while a miss stores the
  // whole cache again with the one entry replaced.
  GhostCache cache = memory.get_or(slots::sheets_view_ghost_cache, {});
  GhostCacheEntry& entry = cache[index];
  if (entry.paths && entry.view_generation == view_generation && entry.geometry_revision == revision &&
      entry.shape_count == count) {
    return entry.paths;
  }
  entry = {std::make_shared<const std::vector<GhostPath>>(ghost_paths(project, index)), view_generation, revision,
           count};
  // Taken before the cache is moved away, because entry refers into it. Ownership is shared, so
  // outlines a caller still holds survive a later replacement of the entry.
  std::shared_ptr<const std::vector<GhostPath>> built = entry.paths;
  memory.set(slots::sheets_view_ghost_cache, std::move(cache));
  return built;
}

std::pair<std::pair<float, float>, std::vector<Guide>> snap(const SheetRect& moving,
                                                            const std::vector<SheetRect>& others, float threshold) {
  const sheet_snap::SnapResult snapped = sheet_snap::snap(moving, others, threshold);
  std::vector<Guide> guides;
  for (const sheet_snap::Guide& g : snapped.guides) guides.push_back({g.axis == 0, g.position, g.start, g.end});
  return {{snapped.x, snapped.y}, guides};
}

void drag_sheet_label(Project& project, ui_memory::UiMemory& memory, std::size_t index, canvas::Point delta,
                      float pixels_per_unit, bool shift) {
  if (!(pixels_per_unit > 0.0f)) return;
  const std::vector<SheetRect> layout = project.sheet_layout();
  if (index >= layout.size()) return;
  // The first frame starts from the layout position, later ones from the stored unsnapped
  // position. Adding the movement to the snapped position instead would let small steps be pulled
  // back each frame, and the sheet could not be dragged off a guide slowly.
  std::pair<float, float> raw =
      memory.get_or(slots::sheets_view_drag_raw.at(index), {layout[index].x, layout[index].y});
  raw.first += delta.x / pixels_per_unit;
  // The pointer's y grows downward and the layout's upward: at 2 pixels per unit a delta of (10,
  // 4) moves the sheet by +5 in x and -2 in y.
  raw.second -= delta.y / pixels_per_unit;
  memory.set(slots::sheets_view_drag_raw.at(index), raw);
  std::pair<float, float> position = raw;
  std::vector<Guide> guides;
  if (shift) {
    std::vector<SheetRect> others;
    for (std::size_t i = 0; i < layout.size(); ++i) {
      // The moving sheet is left out, or it would snap to its own previous position.
      if (i != index) others.push_back(layout[i]);
    }
    const SheetRect moving{raw.first, raw.second, layout[index].width, layout[index].height};
    // Dividing by the scale keeps the pull at the same distance on screen: 8 pixels at 2 pixels
    // per unit are 4 layout units.
    auto snapped = snap(moving, others, 8.0f / pixels_per_unit);
    position = snapped.first;
    guides = std::move(snapped.second);
  }
  project.set_sheet_layout_position(index, position);
  // Written even when empty, so letting go of Shift in mid-drag clears the guides of the frame
  // before.
  memory.set(slots::sheets_view_snap_guides, guides);
}

void end_sheet_label_drag(Project& project, ui_memory::UiMemory& memory, std::size_t index) {
  project_screen::finish_edit(project, memory, project_screen::Changed::project);
  // Without this the next drag of the same sheet would start from the old unsnapped position
  // instead of its place in the layout.
  memory.remove(slots::sheets_view_drag_raw.at(index));
  memory.remove(slots::sheets_view_snap_guides);
}

std::vector<Guide> snap_guides(const ui_memory::UiMemory& memory) {
  return memory.get_or<std::vector<Guide>>(slots::sheets_view_snap_guides, {});
}

void record_camera(ui_memory::UiMemory& memory, const Project& project, const canvas::ZoomState& zoom,
                   float pixels_per_unit) {
  const std::vector<SheetRect> layout = project.sheet_layout();
  // On an early return the camera stored before stays in place.
  if (project.active_index() >= layout.size() || !std::isfinite(pixels_per_unit)) return;
  const SheetRect& r = layout[project.active_index()];
  const float s = pixels_per_unit;
  // The active sheet's centre sits at the pan offset, so stepping back by that centre gives the
  // layout origin. With x 100, width 50, scale 2 and pan 10 the offset is 10 - 125 * 2 = -240.
  memory.set(slots::sheets_view_layout_camera,
             SheetsViewCamera{zoom.pan_offset.x - (r.x + r.width / 2.0f) * s,
                              zoom.pan_offset.y + (r.y + r.height / 2.0f) * s, s});
}

bool apply_camera(canvas::ZoomState& zoom, const SheetsViewCamera& camera, const SheetRect& active,
                  float base_scale) {
  if (!(base_scale > 0.0f) || !(camera.scale > 0.0f)) return false;
  const float target = camera.scale / base_scale;
  // The lower zoom limit gives way to the wanted zoom, or clamping would enlarge a layout seen
  // from far out. It stays lowered afterwards.
  zoom.min_zoom = std::max(1e-7f, std::min(zoom.min_zoom, target));
  zoom.zoom = zoom.clamped(target);
  // Recomputed from the clamped zoom rather than taken from the camera, so that the pan fits the
  // zoom really in force.
  const float s = base_scale * zoom.zoom;
  // The reverse of record_camera, now for the new sheet: an offset of -240 with a sheet at x 0,
  // width 50 and scale 2 gives a pan of -240 + 25 * 2 = -190.
  zoom.pan_offset = {camera.offset_x + (active.x + active.width / 2.0f) * s,
                     camera.offset_y - (active.y + active.height / 2.0f) * s};
  // Ends a pan in progress, whose last pointer position belongs to the old offset.
  zoom.last_pan_pointer.reset();
  zoom.is_panning = false;
  return true;
}

bool bring_active_sheet_into_view(canvas::ZoomState& zoom, const canvas::Rect& canvas_rect, float base_scale,
                                  float width, float height) {
  const float s = base_scale * zoom.zoom;
  const canvas::Point centre = canvas_rect.center();
  const float half_w = width * s / 2.0f;
  const float half_h = height * s / 2.0f;
  const canvas::Rect sheet{centre.x + zoom.pan_offset.x - half_w, centre.y + zoom.pan_offset.y - half_h,
                           centre.x + zoom.pan_offset.x + half_w, centre.y + zoom.pan_offset.y + half_h};
  if (sheet.left >= canvas_rect.left && sheet.right <= canvas_rect.right && sheet.top >= canvas_rect.top &&
      sheet.bottom <= canvas_rect.bottom) {
    return false;
  }
  zoom.pan_offset = {0.0f, 0.0f};
  // The size was measured at the old zoom and does not depend on the pan. A sheet that fits but
  // lies partly outside is only centred and keeps its zoom.
  if (sheet.width() > canvas_rect.width() || sheet.height() > canvas_rect.height()) zoom.zoom = zoom.clamped(1.0f);
  return true;
}

// Has to run before record_camera sees the new active sheet. Otherwise the origin would be worked
// out from the new sheet with the old pan, and the layout would jump.
bool keep_sheet_layout(const ui_memory::UiMemory& memory, const Project& project, canvas::ZoomState& zoom,
                       const canvas::Rect& canvas_rect, float base_scale) {
  if (!project.show_all_sheets || project.sheet_count() < 2) return false;
  const std::optional<SheetsViewCamera> camera = memory.get<SheetsViewCamera>(slots::sheets_view_layout_camera);
  const std::vector<SheetRect> layout = project.sheet_layout();
  if (!camera || project.active_index() >= layout.size()) return false;
  if (!apply_camera(zoom, *camera, layout[project.active_index()], base_scale)) return false;
  // The result is ignored because apply_camera has already set the view, so the answer is true
  // either way.
  bring_active_sheet_into_view(zoom, canvas_rect, base_scale, project.width(), project.height());
  return true;
}

std::optional<std::string> ghost_pointer(const Project& project, ui_memory::UiMemory& memory, std::size_t index,
                                         bool double_clicked, bool toolpath_panel_open) {
  const std::optional<std::string_view> reason = sheet_switch_blocked_reason(memory, toolpath_panel_open);
  if (double_clicked && !reason) {
    // The project is const here, so the change itself is left to whoever handles the request.
    issue(memory, request::Switch{index});
    return std::nullopt;
  }
  if (reason) return std::string(*reason);
  return "Double-click to edit " + project.sheet_name(index).value_or(std::string());
}

bool back_in_row_enabled(const Project& project, std::size_t index) {
  // The range check comes before the indexing, so an index past the end simply gives false.
  return project.sheets_stored() && index < project.sheets().size() &&
         project.sheets()[index].layout_position.has_value();
}

}  // namespace app::sheets
