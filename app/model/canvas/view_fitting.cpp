/*
 * Moves a ZoomState to a new view and uses two UiMemory flags to decide when. A changed view
 * generation either keeps the sheet layout through a callback or leaves a reset request, which
 * serve_reset_view later consumes by calling fit_drawing, so the notice step must run first for a
 * request to be served in the same frame. fit_whole_material works apart from the flags. Both fits
 * set the zoom floor from the frame first, then lower it when their target lies below it, so that
 * clamping does not cut the fit short.
 */
#include "app/model/canvas/view_fitting.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sheets_slots.hpp"

namespace app::canvas {

using core_types::bounds::BoundingBox2D;
using ui_memory::Id;

namespace {

bool finite_box(const BoundingBox2D& b) {
  return std::isfinite(b.min_x) && std::isfinite(b.min_y) && std::isfinite(b.max_x) && std::isfinite(b.max_y);
}

// The result stays empty until a first finite box arrives, so the union is never stretched to a
// made-up zero box. A box with one bad edge is dropped whole, since an infinite edge would
// otherwise stay in the union for good.
void unite(std::optional<BoundingBox2D>& out, const BoundingBox2D& b) {
  if (!finite_box(b)) return;
  if (!out) {
    out = b;
    return;
  }
  out->min_x = std::min(out->min_x, b.min_x);
  out->min_y = std::min(out->min_y, b.min_y);
  out->max_x = std::max(out->max_x, b.max_x);
  out->max_y = std::max(out->max_y, b.max_y);
}

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

void notice_view_generation(ui_memory::UiMemory& memory, std::uint64_t generation, ZoomState& zoom,
                            const KeepSheetLayout& keep_layout) {
  const std::optional<std::uint64_t> last = memory.get<std::uint64_t>(slots::last_view_generation);
  // Taken before the generation is compared, so a flag set without a sheet change cannot linger
  // and suppress a later reset.
  const bool keep = memory.take<bool>(slots::sheet_tabs_keep_view).value_or(false);
  memory.remove(slots::sheet_tabs_keep_view);  // a value of another type goes too
  if (last && *last == generation) return;
  // Evaluated left to right: the callback runs only when the flag was set and a callback exists,
  // and it may change the zoom state itself.
  const bool kept = keep && keep_layout && keep_layout(zoom);
  if (!kept && last) memory.set(slots::reset_canvas_view_requested, true);
  memory.set(slots::last_view_generation, generation);
}

bool whole_material_requested(const input::InputSnapshot& input, bool text_field_focused) {
  if (text_field_focused) return false;
  for (const input::KeyEvent& event : input.keys) {
    // Control is the one modifier that blocks the key; Shift+F still counts.
    if (event.key == input::Key::f && event.pressed && !event.repeat && !event.modifiers.ctrl) return true;
  }
  return false;
}

void fit_whole_material(ZoomState& zoom, const FitFrame& frame, const SheetsLayout& sheets) {
  zoom.min_zoom = minimum_zoom(frame.available_width, frame.fitted_width);
  if (sheets.shown && !sheets.rects.empty()) {
    // Starting at zero puts the origin into the extent. A layout lying wholly at negative
    // coordinates leaves a maximum at zero and gets the plain material view below.
    float x_max = 0.0f;
    float y_max = 0.0f;
    for (const core::project_store::SheetRect& r : sheets.rects) {
      x_max = std::max(x_max, r.x + r.width);
      y_max = std::max(y_max, r.y + r.height);
    }
    if (x_max > 0.0f && y_max > 0.0f && sheets.active < sheets.rects.size()) {
      const float b = frame.base_scale;
      // Written as a negated comparison so that NaN is caught as well as zero; zoom and pan then
      // stay as they were.
      if (!(b > 0.0f)) return;
      // Pixels per layout unit for the tighter axis. On a 1000 × 1000 canvas a 420 × 100 layout
      // gives 1000 / 420 × 0.95, about 2.26.
      const float t = std::min(frame.canvas.width() / x_max, frame.canvas.height() / y_max) * kFitShare;
      if (!(t > 0.0f)) return;
      const float target = t / b;
      zoom.min_zoom = std::max(kLowestMinimumZoom, std::min(zoom.min_zoom, target));
      zoom.zoom = zoom.clamped(target);
      const float s = b * zoom.zoom;
      const core::project_store::SheetRect& a = sheets.rects[sheets.active];
      // With no pan the active sheet's centre sits at the canvas centre, so the pan is the scaled
      // distance from the layout's centre to it. With the 420 wide layout and an active centre at
      // x 320, that is 2.26 × (320 − 210), about 249 pixels right. The y terms have the opposite
      // sign because layout y points up.
      zoom.pan_offset = {s * (a.x + a.width / 2.0f) - t * x_max / 2.0f, t * y_max / 2.0f - s * (a.y + a.height / 2.0f)};
      zoom.reset_pan_state();
      return;
    }
  }
  zoom.zoom = zoom.clamped(1.0f);
  zoom.pan_offset = {};
  zoom.reset_pan_state();
}

std::optional<BoundingBox2D> drawing_bounds(const core::project_store::Project& project,
                                            const toolpath_model::ToolpathMap& toolpaths) {
  std::optional<BoundingBox2D> out;
  for (const auto& shape : project.drawing().shapes()) unite(out, shape.bounding_box());
  for (const auto& [name, toolpath] : toolpaths) {
    if (!toolpath.laser_raster_world_bounds) continue;
    const auto& b = *toolpath.laser_raster_world_bounds;
    unite(out, BoundingBox2D{b[0], b[1], b[2], b[3]});
  }
  return out;
}

void fit_drawing(ZoomState& zoom, const FitFrame& frame, const std::optional<BoundingBox2D>& bounds) {
  zoom.min_zoom = minimum_zoom(frame.available_width, frame.fitted_width);
  zoom.reset_pan_state();
  if (!bounds) {
    zoom.zoom = zoom.clamped(1.0f);
    zoom.pan_offset = {};
    return;
  }
  const float mw = frame.material_width;
  const float mh = frame.material_height;
  // The lower limit keeps a single point or a straight line from dividing by zero; the huge target
  // it causes is cut by the clamp.
  const float bw = std::max(std::abs(bounds->width()), 0.001f);
  const float bh = std::max(std::abs(bounds->height()), 0.001f);
  const float target = std::min(0.92f * mw / bw, 0.92f * mh / bh);
  // A width that overflowed to infinity makes the target 0, which is refused here and gives zoom
  // 1.
  if (positive_finite(target)) {
    zoom.min_zoom = std::max(kLowestMinimumZoom, std::min(zoom.min_zoom, target));
    zoom.zoom = zoom.clamped(target);
  } else {
    zoom.zoom = zoom.clamped(1.0f);
  }
  // Centre the bounds: the material at the new zoom, centred, no pan.
  const float fitted_height = frame.fitted_width * mh / mw;
  const Rect fit{0.0f, 0.0f, frame.fitted_width, fitted_height};
  const Rect material = zoomed_material_rect(frame.canvas, fit, zoom.zoom);
  const Point origin = reference_origin(material, frame.reference_point);
  const float sx = material.width() / mw;
  const float sy = material.height() / mh;
  // The edges are projected with no pan applied, so the distance from their middle to the canvas
  // centre is exactly the pan needed. World y points up, hence max_y gives the top edge.
  const float left = origin.x + bounds->min_x * sx;
  const float right = origin.x + bounds->max_x * sx;
  const float top = origin.y - bounds->max_y * sy;
  const float bottom = origin.y - bounds->min_y * sy;
  const Point c = frame.canvas.center();
  zoom.pan_offset = {c.x - (left + right) * 0.5f, c.y - (top + bottom) * 0.5f};
  // Bounds near the largest float overflow on screen; the view then stays
  // centred on the material rather than taking a pan that is not a number.
  if (!std::isfinite(zoom.pan_offset.x) || !std::isfinite(zoom.pan_offset.y)) zoom.pan_offset = {};
}

bool serve_reset_view(ui_memory::UiMemory& memory, ZoomState& zoom, const FitFrame& frame,
                      const std::function<std::optional<BoundingBox2D>()>& bounds) {
  if (!memory.get_or<bool>(slots::reset_canvas_view_requested, false)) return false;
  // Removed before fitting, so one request causes one fit.
  memory.remove(slots::reset_canvas_view_requested);
  fit_drawing(zoom, frame, bounds ? bounds() : std::nullopt);
  return true;
}

}  // namespace app::canvas
