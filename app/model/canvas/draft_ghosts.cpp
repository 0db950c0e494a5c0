/*
 * Turns the canvas state of one frame into a list of marks in screen coordinates, keeping nothing
 * between calls. The planner lays down letterbox and sheet first, then the previews of the drafts
 * present, then the grid, and list order is stacking order because marks are painted as listed.
 * The pointer is taken to world units, snapped there and then brought back to the screen, since
 * snapping and arc geometry work in world units. Snapping and Shift handling mirror the click
 * handlers in drafting.cpp, so a change on one side needs the same change on the other.
 */
#include "app/model/canvas/draft_ghosts.hpp"

#include <cmath>
#include <numbers>

#include "app/model/canvas/drafting.hpp"
#include "app/model/canvas/rulers.hpp"
#include "app/model/canvas/snapping.hpp"
#include "app/model/drawing_ops/text_draft.hpp"
#include "app/model/settings/state_manager.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::ghosts {

namespace {

using Kind = GhostMark::Kind;
using core_types::units::ReferencePoint;

constexpr Color32 kOrange{255, 165, 0, 200};
constexpr Color32 kCyan{0, 255, 255, 200};
constexpr Color32 kCyanFaint{0, 255, 255, 128};
constexpr Color32 kChord{255, 255, 255, 128};
constexpr Color32 kDashGrey{160, 160, 160, 255};
constexpr Color32 kYellow{255, 255, 0, 255};
constexpr float kRing = 4.0f;
constexpr int kArcSamples = 64;

// The zero defaults serve kinds that need no width or radius, such as filled rectangles.
GhostMark mark(Kind kind, std::vector<Point> points, Color32 color, float width = 0.0f, float radius = 0.0f) {
  return {kind, std::move(points), color, width, radius};
}

Point world_point(const core::geometry::PointF32& p) { return {p.x, p.y}; }

// The arc from `start` round `centre` to `end` in world units, sampled and
// brought to the screen; clockwise runs towards increasing angles.
std::vector<Point> arc_polyline(const CanvasFrameContext& ctx, Point centre, float radius, float start_angle,
                                float end_angle, bool clockwise) {
  constexpr double tau = 2.0 * std::numbers::pi;
  double sweep = double(end_angle) - start_angle;
  // The raw difference of two angles may have the wrong sign for the wanted direction, so whole
  // turns are added or taken off until it fits. From 3.0 to -3.0 clockwise, -6.0 becomes about
  // 0.283. Equal angles leave a sweep of zero, and every sample then falls on one point.
  if (clockwise) {
    while (sweep < 0.0) sweep += tau;
  } else {
    while (sweep > 0.0) sweep -= tau;
  }
  std::vector<Point> out;
  out.reserve(kArcSamples + 1);
  // Both ends are sampled, so 64 segments need 65 points.
  for (int i = 0; i <= kArcSamples; ++i) {
    const double a = start_angle + sweep * i / kArcSamples;
    // Each sample is computed in world units and transformed by itself, so no screen radius or
    // screen angle is needed.
    out.push_back(ctx.transformer.to_screen(
        {static_cast<float>(centre.x + radius * std::cos(a)), static_cast<float>(centre.y + radius * std::sin(a))}));
  }
  return out;
}

struct Extent {
  float min_x, max_x, min_y, max_y;
};
// The sheet's range in world units with the reference point as origin; y grows upwards, so a top
// corner puts the sheet at negative y. A sheet 100 wide and 60 high with TopRight spans x from
// -100 to 0 and y from -60 to 0.
Extent material_extent(ReferencePoint reference, float w, float h) {
  switch (reference) {
    case ReferencePoint::TopLeft: return {0, w, -h, 0};
    case ReferencePoint::TopRight: return {-w, 0, -h, 0};
    case ReferencePoint::BottomLeft: return {0, w, 0, h};
    case ReferencePoint::BottomRight: return {-w, 0, 0, h};
    case ReferencePoint::Center: break;
  }
  // Center arrives here through its break, as would a value without a case, so every path returns
  // an extent.
  return {-w / 2, w / 2, -h / 2, h / 2};
}

// Multiples of `step` within [low, high], ends included.
std::vector<float> multiples(float step, float low, float high) {
  std::vector<float> out;
  // Written as a negated comparison so that NaN is refused along with zero and negative steps; the
  // loop below relies on a positive step to end.
  if (!(step > 0.0f)) return out;
  // The small tolerance keeps a multiple that rounding has put just inside `low`. With step 10 and
  // the range -25 to 25, `first` is -2 and the result is -20, -10, 0, 10, 20.
  const double first = std::ceil(double(low) / step - 1e-6);
  // Each value is computed as k times the step instead of by repeated addition, so rounding errors
  // do not build up across a long range.
  for (double k = first;; k += 1.0) {
    const double v = k * step;
    if (v > high + step * 1e-6) break;
    out.push_back(static_cast<float>(v));
  }
  return out;
}

// Marks what is fixed so far and, given a snapped pointer, what the next click would produce. Each
// stage returns early while its point is still absent, in the same order in which
// handle_arc_draft_clicks fills the points.
void arc_ghosts(std::vector<GhostMark>& out, const CanvasFrameContext& ctx, const state::ArcDraftState& draft, std::optional<Point> snapped) {
  const auto screen = [&](const core::geometry::PointF32& p) { return ctx.transformer.to_screen(world_point(p)); };
  if (draft.mode == state::ArcDraftState::Mode::StartEndBulge) {
    if (!draft.start) return;
    out.push_back(mark(Kind::ring, {screen(*draft.start)}, kOrange, 2.0f, kRing));
    if (!draft.end) {
      if (snapped) out.push_back(mark(Kind::dashed_line, {screen(*draft.start), ctx.transformer.to_screen(*snapped)}, kDashGrey, 2.0f));
      return;
    }
    out.push_back(mark(Kind::ring, {screen(*draft.end)}, kCyan, 2.0f, kRing));
    out.push_back(mark(Kind::line, {screen(*draft.start), screen(*draft.end)}, kChord, 2.0f));
    if (!snapped) return;
    // The click that finishes the arc uses this same function, so preview and result agree. When
    // it yields nothing, as with the pointer too close to the chord, the rings and the chord stay
    // and the curve is left out.
    if (const auto arc = drafting::calculate_arc_from_fixed_endpoints(world_point(*draft.start), world_point(*draft.end),
                                                                      *snapped)) {
      out.push_back(mark(Kind::polyline,
                         arc_polyline(ctx, {arc->center_x, arc->center_y}, arc->radius, arc->start_angle,
                                      arc->end_angle, arc->clockwise),
                         kCyanFaint, 2.0f));
    }
    return;
  }
  if (!draft.center) return;
  const Point c = screen(*draft.center);
  // The cross is built from screen offsets, so it stays 10 pixels across at any zoom.
  out.push_back(mark(Kind::line, {{c.x - 5, c.y}, {c.x + 5, c.y}}, kOrange, 2.0f));
  out.push_back(mark(Kind::line, {{c.x, c.y - 5}, {c.x, c.y + 5}}, kOrange, 2.0f));
  if (!draft.start) {
    if (snapped) out.push_back(mark(Kind::line, {c, ctx.transformer.to_screen(*snapped)}, kChord, 2.0f));
    return;
  }
  const Point s = screen(*draft.start);
  out.push_back(mark(Kind::ring, {s}, kCyan, 2.0f, kRing));
  out.push_back(mark(Kind::line, {c, s}, {255, 255, 255, 120}, 1.0f));
  if (!snapped) return;
  const Point cw = world_point(*draft.center);
  const float dx = snapped->x - cw.x, dy = snapped->y - cw.y;
  const float d = std::hypot(dx, dy);
  // A pointer on the centre gives no direction, and the division by `d` below needs a non-zero
  // distance.
  if (!(d > 0.001f)) return;
  const float r = std::hypot(draft.start->x - cw.x, draft.start->y - cw.y);
  // The start fixes the radius and the pointer gives just the direction, so the end is the pointer
  // moved onto the circle. With centre (0, 0), start (5, 0) and pointer (0, 8), r is 5, d is 8 and
  // the end is (0, 5).
  const Point e{cw.x + r * dx / d, cw.y + r * dy / d};
  const float a0 = std::atan2(draft.start->y - cw.y, draft.start->x - cw.x);
  const float a1 = std::atan2(e.y - cw.y, e.x - cw.x);
  // The direction must match finish_arc, which leaves `clockwise` false in this mode. Angles
  // therefore decrease: from 0 to a quarter turn the curve takes the long way, three quarters of
  // the circle.
  out.push_back(mark(Kind::polyline, arc_polyline(ctx, cw, r, a0, a1, false), kCyanFaint, 2.0f));
  out.push_back(mark(Kind::line, {c, ctx.transformer.to_screen(e)}, {255, 255, 255, 80}, 1.0f));
}

}  // namespace

std::vector<GhostMark> grid_marks(const CanvasFrameContext& ctx, const core::project_store::Project& project, bool dark) {
  const float scale = ctx.pixels_per_unit;
  // Tested before the ruler intervals are worked out, because they are derived from this scale.
  if (!(std::isfinite(scale) && scale > 0.0f)) return {};
  return grid_marks(ctx, compute_ruler_intervals(project.unit, scale), dark);
}

std::vector<GhostMark> grid_marks(const CanvasFrameContext& ctx, RulerInterval row, bool dark) {
  std::vector<GhostMark> out;
  const float scale = ctx.pixels_per_unit;
  if (!(std::isfinite(scale) && scale > 0.0f)) return out;
  const std::uint32_t n = row.subdivisions;
  // Line positions come from this world extent, while line ends come from the sheet's screen
  // rectangle below, shifted by the pan.
  const Extent e = material_extent(ctx.reference_point, ctx.material_width, ctx.material_height);
  const Rect& m = ctx.transformer.material_rect;
  const float top = m.top + ctx.transformer.offset.y, bottom = m.bottom + ctx.transformer.offset.y;
  const float left = m.left + ctx.transformer.offset.x, right = m.right + ctx.transformer.offset.x;
  const Color32 major = dark ? Color32{70, 72, 82, 255} : Color32{220, 223, 230, 255};
  const Color32 minor = dark ? Color32{48, 50, 58, 255} : Color32{235, 237, 242, 255};
  for (const float x : multiples(row.step, e.min_x, e.max_x)) {
    // Just the x of the result is used; the zero y is a filler, which relies on screen x not
    // depending on world y.
    const float sx = ctx.transformer.to_screen({x, 0}).x;
    out.push_back(mark(Kind::line, {{sx, top}, {sx, bottom}}, major, 0.5f));
  }
  for (const float y : multiples(row.step, e.min_y, e.max_y)) {
    const float sy = ctx.transformer.to_screen({0, y}).y;
    out.push_back(mark(Kind::line, {{left, sy}, {right, sy}}, major, 0.5f));
  }
  // Minor lines closer than this would crowd together: step 10 in 5 parts is 2 pixels at scale 1
  // and gets none, but 4 pixels at scale 2 and gets them. The division is in floating point, so
  // zero subdivisions do no harm before the `n < 2` test returns.
  if (!(row.step * scale / static_cast<float>(n) > 3.0f) || n < 2) return out;
  const auto between = [&](float low, float high) {
    std::vector<float> values;
    // Starts one step below `low` to catch subdivisions in a partial step at the edge. With step
    // 10, two parts and a range from -25 to 25, the base -30 supplies the line at -25.
    for (const float base : multiples(row.step, low - row.step, high)) {
      // Running from 1 to n - 1 skips the multiples themselves, which already have major lines.
      for (std::uint32_t k = 1; k < n; ++k) {
        const float v = base + row.step * static_cast<float>(k) / static_cast<float>(n);
        if (v >= low && v <= high) values.push_back(v);
      }
    }
    return values;
  };
  for (const float x : between(e.min_x, e.max_x)) {
    const float sx = ctx.transformer.to_screen({x, 0}).x;
    out.push_back(mark(Kind::line, {{sx, top}, {sx, bottom}}, minor, 0.3f));
  }
  for (const float y : between(e.min_y, e.max_y)) {
    const float sy = ctx.transformer.to_screen({0, y}).y;
    out.push_back(mark(Kind::line, {{left, sy}, {right, sy}}, minor, 0.3f));
  }
  return out;
}

std::vector<GhostMark> plan_letterbox_and_draft_ghosts(const CanvasFrameContext& ctx, const input::InputSnapshot& input,
                                                       const core::project_store::Project& project,
                                                       const state::UiState& ui, bool dark) {
  std::vector<GhostMark> out;
  const Rect& c = ctx.layout.canvas;
  out.push_back(mark(Kind::fill_rect, {{c.left, c.top}, {c.right, c.bottom}}, dark ? kLetterboxDark : kLetterboxLight));
  const Rect& m = ctx.transformer.material_rect;
  const Point pan = ctx.transformer.offset;
  // `material_rect` does not include the pan, so the offset is added to both corners.
  const std::vector<Point> sheet = {{m.left + pan.x, m.top + pan.y}, {m.right + pan.x, m.bottom + pan.y}};
  out.push_back(mark(Kind::fill_rect, sheet, dark ? Color32{22, 22, 26, 255} : Color32{255, 255, 255, 255}));
  out.push_back(mark(Kind::frame_rect, sheet, {}, 1.0f));

  std::optional<Point> world;
  // Outside the canvas `world` stays empty, which switches off the pointer-driven parts below.
  if (ctx.hover && ctx.hover->x >= c.left && ctx.hover->x <= c.right && ctx.hover->y >= c.top &&
      ctx.hover->y <= c.bottom)
    world = ctx.transformer.to_world(*ctx.hover);
  const float scale = ctx.pixels_per_unit;

  if (ui.polyline_points && !ui.polyline_points->empty() && world) {
    const auto& points = *ui.polyline_points;
    // The draft's own vertices are not shapes of the drawing yet, so they are passed separately as
    // snap targets, which lets the line close on its first vertex.
    std::vector<Point> own;
    for (const auto& p : points) own.push_back(world_point(p));
    Point w = *world;
    SnapResult snap;
    if (project.snap_to_points) snap = snap_to_shape_points(project.drawing().shapes(), std::span<const Point>(own), w, scale);
    w = snap.found ? Point{snap.x, snap.y} : snap_point_to_grid(project.snap_to_grid, project.unit, w, scale);
    const Point last = own.back();
    // Applied after snapping, so alignment with the last vertex wins over the snap. The larger
    // move picks the axis and a tie goes horizontal: from (0, 0), a pointer at (8, 3) gives (8,
    // 0).
    if (input.held.shift) {
      if (std::fabs(w.y - last.y) <= std::fabs(w.x - last.x))
        w.y = last.y;
      else
        w.x = last.x;
    }
    out.push_back(mark(Kind::dashed_line, {ctx.transformer.to_screen(last), ctx.transformer.to_screen(w)}, kDashGrey, 2.0f));
  }

  if (ui.arc_draft) {
    std::optional<Point> snapped;
    if (world) {
      SnapResult snap;
      if (project.snap_to_points)
        snap = snap_to_shape_points_and_lines(project.drawing().shapes(), std::nullopt, *world, scale);
      snapped = snap.found ? Point{snap.x, snap.y} : snap_point_to_grid(project.snap_to_grid, project.unit, *world, scale);
    }
    arc_ghosts(out, ctx, *ui.arc_draft, snapped);
  }

  if (ui.measure.mode == 1) {
    const Point first = ctx.transformer.to_screen(world_point(ui.measure.first));
    // A fixed second point takes precedence over the live one; with neither, even the first point
    // gets no mark.
    if (ui.measure.second) {
      const Point second = ctx.transformer.to_screen(world_point(*ui.measure.second));
      out.push_back(mark(Kind::line, {first, second}, kYellow, 3.0f));
      out.push_back(mark(Kind::disc, {first}, kYellow, 0.0f, 5.0f));
      out.push_back(mark(Kind::disc, {second}, kYellow, 0.0f, 5.0f));
    } else if (ui.measure.live) {
      out.push_back(mark(Kind::line, {first, ctx.transformer.to_screen(world_point(*ui.measure.live))},
                         {255, 255, 0, 180}, 2.0f));
      out.push_back(mark(Kind::disc, {first}, kYellow, 0.0f, 4.0f));
    }
  }

  // Before it is anchored, a text draft has no place on the canvas and so no caret to show.
  if (ui.text_draft && ui.text_draft->anchored) {
    const auto [a, b] = drawing_ops::caret_world_line_endpoints(*ui.text_draft);
    out.push_back(mark(Kind::line, {ctx.transformer.to_screen(world_point(a)), ctx.transformer.to_screen(world_point(b))},
                       dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255}, 1.5f));
  }

  // Added last, so the grid is painted over the sheet and the previews.
  if (project.show_grid) {
    std::vector<GhostMark> grid = grid_marks(ctx, project, dark);
    out.insert(out.end(), std::make_move_iterator(grid.begin()), std::make_move_iterator(grid.end()));
  }
  return out;
}

}  // namespace app::canvas::ghosts
