#pragma once
// The canvas's overview of every sheet: the other sheets as ghosts beside
// the active one at their place in the sheet layout, their outlines, the
// dragging of a sheet by its name label (with Shift, lined up with the other
// sheets) and the label menu's entries.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/slots/sheets_slots.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets {

struct GhostSheet {
  std::string name;
  std::size_t sheet_index = 0;
  canvas::Rect screen;  // the sheet's material on screen
  std::pair<float, float> display_offset;
};

// Empty unless "All" is on and there are at least two sheets.
std::vector<GhostSheet> ghost_sheets(const core::project_store::Project& project,
                                     const canvas::CoordinateTransformer& view);

// The ghost under a screen point; none on the active sheet's own material.
std::optional<std::size_t> ghost_under(const std::vector<GhostSheet>& ghosts, const canvas::Rect& active_screen,
                                       canvas::Point point);

// One outline of a ghost's shape in the sheet's own world coordinates.
struct GhostPath {
  std::vector<canvas::Point> points;
  std::uint64_t layer = 0;
  bool closed = false;
};
// The outlines of every shape of sheet `index`, hidden layers included: a
// picture or 3D model as its box, any other shape as its flattened paths.
std::vector<GhostPath> ghost_paths(const core::project_store::Project& project, std::size_t index);
// Whether the path's layer is shown (a layer beyond the list is).
bool ghost_path_shown(const core::project_store::Project& project, const GhostPath& path);
// Whether a path with these screen points is drawn on the canvas: it has at
// least 2 points and its box is not wholly outside the canvas (a box that
// touches an edge counts as on it).
bool ghost_path_on_canvas(const std::vector<canvas::Point>& screen_points, const canvas::Rect& canvas);

// A sheet's outlines with what they were built from: the store's view
// generation, the drawing's geometry revision counter and shape count.
struct GhostCacheEntry {
  std::shared_ptr<const std::vector<GhostPath>> paths;
  std::uint64_t view_generation = 0;
  std::uint64_t geometry_revision = 0;
  std::size_t shape_count = 0;
};

// The outlines of sheet `index` (the active drawing for the active index)
// from "sheets_view_ghost_cache" while its entry matches all three values;
// otherwise they are built and the entry replaced. Entries are never
// removed. None for an index past the sheets.
std::shared_ptr<const std::vector<GhostPath>> cached_ghost_paths(ui_memory::UiMemory& memory,
                                                                 const core::project_store::Project& project,
                                                                 std::size_t index, std::uint64_t view_generation);

// A snapping guide in layout coordinates: a vertical line at x = `at` from
// `from` to `to` in y, or a horizontal one.
struct Guide {
  bool vertical = true;
  float at = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
};

// `sheet_snap::snap` with its guides in the form the sheets view draws.
std::pair<std::pair<float, float>, std::vector<Guide>> snap(const core::project_store::SheetRect& moving,
                                                            const std::vector<core::project_store::SheetRect>& others,
                                                            float threshold);

// One frame of a label drag: the unsnapped position follows the pointer
// (`delta` in pixels, y down) at `pixels_per_unit`; with Shift the sheet
// lines up within 8 pixels. The sheet's layout position is written.
void drag_sheet_label(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index,
                      canvas::Point delta, float pixels_per_unit, bool shift);
// The drag ended: the project is marked changed and the drag's state goes.
void end_sheet_label_drag(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t index);

std::vector<Guide> snap_guides(const ui_memory::UiMemory& memory);

// Where the sheet layout sits on screen: the layout origin's offset from
// the canvas centre (pixels) and the pixels per project unit.
struct SheetsViewCamera {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float scale = 0.0f;
};

// Every frame: the camera of the active sheet's view (its pan and pixels
// per unit), kept for the frame of a sheet change.
void record_camera(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                   const canvas::ZoomState& zoom, float pixels_per_unit);
// Sets zoom and pan so that the layout stays where the camera saw it, now
// with `active` as the sheet the view centres on. Nothing without positive
// scales.
bool apply_camera(canvas::ZoomState& zoom, const SheetsViewCamera& camera,
                  const core::project_store::SheetRect& active, float base_scale);
// When the active sheet is not wholly inside the canvas: pan back to the
// middle, and zoom 1 when it is larger than the canvas. True when it changed.
bool bring_active_sheet_into_view(canvas::ZoomState& zoom, const canvas::Rect& canvas_rect, float base_scale,
                                  float width, float height);
// After a sheet change asked to keep the view: with the sheets view on and a
// recorded camera, the layout stays on screen and the new sheet is brought
// into view. False when there was nothing to keep.
bool keep_sheet_layout(const ui_memory::UiMemory& memory, const core::project_store::Project& project,
                       canvas::ZoomState& zoom, const canvas::Rect& canvas_rect, float base_scale);

// The pointer over ghost `index`: a double-click asks to switch to it
// unless a switch is refused now; otherwise the ghost's hint, or the reason,
// is returned for its tooltip (none after a switch was asked for).
std::optional<std::string> ghost_pointer(const core::project_store::Project& project, ui_memory::UiMemory& memory,
                                         std::size_t index, bool double_clicked, bool toolpath_panel_open);

// "Back in the row" needs a hand-placed sheet.
bool back_in_row_enabled(const core::project_store::Project& project, std::size_t index);

}  // namespace app::sheets
