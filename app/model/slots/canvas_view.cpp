/*
 * Turns a canvas area and a material size into a view, and maps points through it. The layout fits
 * the material at zoom 1, the zoom scales that rectangle about the canvas centre, and the
 * transformer converts between screen and world through the scaled rectangle. The pan stays out of
 * these rectangles and enters only as the transformer's offset, so it must not be added to them as
 * well. The mapping functions divide without checking, so `has_view` has to hold before they are
 * used.
 */
#include "app/model/slots/canvas_view.hpp"

#include <algorithm>
#include <cmath>

namespace app::canvas {

using core_types::units::ReferencePoint;

bool usable_material_size(float width, float height) {
  return std::isfinite(width) && std::isfinite(height) && width > 0.0f && height > 0.0f;
}

std::optional<CanvasLayout> layout_canvas(Point origin, float width, float height, bool rulers, float material_width,
                                          float material_height) {
  if (!usable_material_size(material_width, material_height)) return std::nullopt;
  CanvasLayout out;
  out.tab_area = {origin.x, origin.y, origin.x + width, origin.y + height};
  const float band = rulers ? kRulerBand : 0.0f;
  out.canvas = {origin.x + band, origin.y + band, origin.x + width, origin.y + height};
  const float w = out.canvas.width();
  const float h = out.canvas.height();
  // Written as a negated test so that NaN is refused too. The ruler band can use up a small area:
  // 20 pixels wide with rulers leaves -5.
  if (!(w > 0.0f && h > 0.0f && std::isfinite(w) && std::isfinite(h))) return std::nullopt;

  const float aspect = material_width / material_height;
  float fitted_width = 0.0f;
  float fitted_height = 0.0f;
  // The material's proportions decide which axis is tighter. A 200 × 100 material in an 800 × 600
  // canvas has aspect 2 against 1.33, so the width leads: 760 × 380 pixels, at a base scale of
  // 3.8.
  if (aspect > w / h) {
    fitted_width = kFitShare * w;
    fitted_height = fitted_width / aspect;
  } else {
    fitted_height = kFitShare * h;
    fitted_width = aspect * fitted_height;
  }
  // A material thousands of times longer than wide can still round one
  // side to nothing; that view cannot be mapped either.
  if (!(fitted_width > 0.0f && fitted_height > 0.0f && std::isfinite(fitted_width) && std::isfinite(fitted_height))) {
    return std::nullopt;
  }
  const Point c = out.canvas.center();
  out.fit = {c.x - fitted_width * 0.5f, c.y - fitted_height * 0.5f, c.x + fitted_width * 0.5f,
             c.y + fitted_height * 0.5f};
  out.base_scale = fitted_width / material_width;
  return out;
}

// Takes only the size of `fit`; the position comes from the canvas centre.
Rect zoomed_material_rect(const Rect& canvas, const Rect& fit, float zoom) {
  const Point c = canvas.center();
  const float half_w = fit.width() * zoom * 0.5f;
  const float half_h = fit.height() * zoom * 0.5f;
  return {c.x - half_w, c.y - half_h, c.x + half_w, c.y + half_h};
}

float minimum_zoom(float available_width, float fitted_width) {
  const float rule = available_width / 3.0f / std::max(fitted_width, 1.0f);
  if (!(rule >= kLowestMinimumZoom)) return kLowestMinimumZoom;  // NaN included
  // For ordinary sizes this cap decides: 900 available and 760 fitted give about 0.39, cut to
  // 1e-6.
  return std::min(rule, 1e-6f);
}

float ZoomState::clamped(float value) const {
  // The limits are set only by this program (minimum at most 1e-6, maximum
  // 10); were they ever crossed, the maximum wins rather than the order of
  // the comparisons deciding.
  return std::min(std::max(value, min_zoom), max_zoom);
}

void ZoomState::apply_zoom_at_cursor(std::optional<Point> pointer, const Rect& rect, float factor) {
  const float old_zoom = zoom;
  const float new_zoom = clamped(zoom * factor);
  if (pointer && rect.contains(*pointer)) {
    const Point c = rect.center();
    const float px = pointer->x - c.x;
    const float py = pointer->y - c.y;
    // Uses the clamped zoom, so at a limit the ratio is 1 and the pan does not drift. With the
    // pointer 100 from the centre, a pan of 20 and a zoom from 1 to 2, the pan becomes 100 - 80 *
    // 2 = -60.
    const float ratio = new_zoom / old_zoom;
    pan_offset = {px - (px - pan_offset.x) * ratio, py - (py - pan_offset.y) * ratio};
  }
  zoom = new_zoom;
}

bool ZoomState::update_pan_state(bool dragging, bool pointer_over_canvas, std::optional<Point> pointer) {
  if (!dragging) {
    reset_pan_state();
    return false;
  }
  // Keeps the last recorded point, so when the pointer returns in the same drag, the whole
  // distance since then is applied at once.
  if (!pointer_over_canvas || !pointer) return false;
  bool moved = false;
  if (last_pan_pointer) {
    pan_offset.x += (pointer->x - last_pan_pointer->x) * pan_factor;
    pan_offset.y += (pointer->y - last_pan_pointer->y) * pan_factor;
    moved = true;
  }
  last_pan_pointer = pointer;
  is_panning = true;
  return moved;
}

void ZoomState::reset_pan_state() {
  last_pan_pointer.reset();
  is_panning = false;
}

Point reference_origin(const Rect& r, ReferencePoint reference) {
  switch (reference) {
    case ReferencePoint::TopLeft: return {r.left, r.top};
    case ReferencePoint::TopRight: return {r.right, r.top};
    case ReferencePoint::BottomLeft: return {r.left, r.bottom};
    case ReferencePoint::BottomRight: return {r.right, r.bottom};
    case ReferencePoint::Center: break;
  }
  return r.center();
}

// The mapping works in double precision and rounds once at the end, so
// that a point mapped there and back lands within a fraction of a pixel.
float CoordinateTransformer::inverse_transform_x(float screen_x) const {
  const double sx = (double(material_rect.right) - material_rect.left) / material_width;
  const Point origin = reference_origin(material_rect, reference_point);
  return static_cast<float>((double(screen_x) - offset.x - origin.x) / sx);
}

float CoordinateTransformer::inverse_transform_y(float screen_y) const {
  const double sy = (double(material_rect.bottom) - material_rect.top) / material_height;
  const Point origin = reference_origin(material_rect, reference_point);
  // Negated because screen y grows downwards while world y grows upwards.
  return static_cast<float>(-(double(screen_y) - offset.y - origin.y) / sy);
}

// The exact inverse of the two functions above, before rounding: at 3.8 pixels per unit, with the
// origin at 400 and no pan, world x 50 gives 590, and 590 gives 50 again.
Point CoordinateTransformer::to_screen(Point world) const {
  const double sx = (double(material_rect.right) - material_rect.left) / material_width;
  const double sy = (double(material_rect.bottom) - material_rect.top) / material_height;
  const Point origin = reference_origin(material_rect, reference_point);
  return {static_cast<float>(double(origin.x) + offset.x + world.x * sx),
          static_cast<float>(double(origin.y) + offset.y - world.y * sy)};
}

Point CoordinateTransformer::transform_point(Point world) const {
  const Point screen = to_screen(world);
  return {screen.x - canvas_rect.left, screen.y - canvas_rect.top};
}

bool CoordinateTransformer::has_view() const {
  if (!usable_material_size(material_width, material_height)) return false;
  const float w = material_rect.width();
  const float h = material_rect.height();
  // Left and width both finite imply a finite right edge, and likewise for the bottom.
  return std::isfinite(w) && std::isfinite(h) && w != 0.0f && h != 0.0f && std::isfinite(material_rect.left) &&
         std::isfinite(material_rect.top) && std::isfinite(offset.x) && std::isfinite(offset.y);
}

}  // namespace app::canvas
