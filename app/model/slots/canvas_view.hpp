#pragma once
// The 2D canvas's view: where the material sits in the canvas at zoom 1,
// the zoom and pan kept between frames, and the mapping between screen
// points and world points (project units, y up, origin at the material's
// reference point).
//
// Screen coordinates are the interface toolkit's pixels, y growing
// downwards. Nothing here draws.

#include <optional>

#include "core_types/units.hpp"

namespace app::canvas {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Point&) const = default;
};

struct Rect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;

  float width() const { return right - left; }
  float height() const { return bottom - top; }
  Point center() const { return {(left + right) * 0.5f, (top + bottom) * 0.5f}; }
  // Edges count as inside.
  bool contains(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  bool operator==(const Rect&) const = default;
};

// The band the rulers take on the left and at the top, in pixels.
inline constexpr float kRulerBand = 25.0f;
// At zoom 1 the material fills this share of the canvas on its tighter axis.
inline constexpr float kFitShare = 0.95f;

// A material size the view can be fitted to: both sides finite and above 0.
bool usable_material_size(float width, float height);

// The canvas of one frame at zoom 1.
struct CanvasLayout {
  Rect tab_area;   // the whole area handed to the canvas
  Rect canvas;     // the tab area less the ruler band when the rulers show
  Rect fit;        // the material's rectangle at zoom 1, centred in `canvas`
  float base_scale = 0.0f;  // pixels per project unit at zoom 1
};

// The layout for a tab area at `origin` of `width` × `height` pixels and a
// material of `material_width` × `material_height` project units. None when
// the material size is not usable or the canvas has no area: then there is
// nothing to fit, map or measure, and the frame shows the empty canvas.
std::optional<CanvasLayout> layout_canvas(Point origin, float width, float height, bool rulers, float material_width,
                                          float material_height);

// The material's rectangle at `zoom` about the canvas centre, before the pan.
Rect zoomed_material_rect(const Rect& canvas, const Rect& fit, float zoom);

// The lowest zoom a fit or a wheel step may reach: the available width / 3
// / max(fitted width, 1), kept within [1e-7, 1e-6].
float minimum_zoom(float available_width, float fitted_width);

inline constexpr float kLowestMinimumZoom = 1e-7f;
inline constexpr float kMaximumZoom = 10.0f;

// Zoom and pan of the canvas, kept between frames.
struct ZoomState {
  std::optional<Point> last_pan_pointer;  // pointer at the previous frame of a middle drag
  float zoom = 1.0f;                      // relative to the fit at zoom 1
  float min_zoom = 1e-6f;
  float max_zoom = kMaximumZoom;
  Point pan_offset;         // the material's screen centre from the canvas centre, pixels
  float pan_factor = 0.5f;  // share of pointer or sideways wheel movement added to the pan
  bool is_panning = false;  // a middle drag moved the view this frame

  // `zoom` kept within [min_zoom, max_zoom].
  float clamped(float zoom) const;

  // Multiplies the zoom by `factor` (clamped). With the pointer inside
  // `rect` (edges inside), whose centre is the canvas centre, the world
  // point under the pointer stays where it is; otherwise the pan stays, so
  // the zoom is about the material's screen centre.
  void apply_zoom_at_cursor(std::optional<Point> pointer, const Rect& rect, float factor);

  // One frame of middle-button panning. `dragging` is the canvas being
  // dragged with the middle button held; the pointer moves the view by
  // pan_factor of its movement from the previous frame; the first frame of
  // a drag only records it. Returns whether the view moved.
  bool update_pan_state(bool dragging, bool pointer_over_canvas, std::optional<Point> pointer);

  // What every fit does after setting zoom and pan.
  void reset_pan_state();

  bool operator==(const ZoomState&) const = default;
};

// The screen position of the world origin on a material rectangle, before
// the pan: the rectangle's corner or centre named by the reference point.
Point reference_origin(const Rect& material_rect, core_types::units::ReferencePoint reference);

// Screen to world and back for one frame. The GPU canvas uses the same
// type under the name GfxCoordinateTransformer.
struct CoordinateTransformer {
  Rect canvas_rect;    // the canvas widget on screen
  Rect fit_rect;       // the material at zoom 1
  Rect material_rect;  // the material at the current zoom, centred in the canvas, before the pan
  float material_width = 1.0f;
  float material_height = 1.0f;
  float zoom = 1.0f;  // 1 in the copies the overlays get; not used by the mapping
  Point offset;       // the pan, pixels
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;

  float inverse_transform_x(float screen_x) const;
  float inverse_transform_y(float screen_y) const;
  Point to_world(Point screen) const { return {inverse_transform_x(screen.x), inverse_transform_y(screen.y)}; }
  Point to_screen(Point world) const;
  // World to canvas-local pixels: `to_screen` less the canvas rectangle's
  // top-left corner. The inverses above take window pixels.
  Point transform_point(Point world) const;

  // Whether the transformer maps anything: the material size finite and
  // above 0 and the material rectangle finite with some extent on both
  // axes. Without a view the frame builds no scene and runs no pointer
  // tools, since every mapping would divide by nothing.
  bool has_view() const;
};

using GfxCoordinateTransformer = CoordinateTransformer;

}  // namespace app::canvas
