/*
 * Draws two small line pictures with painter calls: a cutter path sinking into a framed square,
 * and a cutter circle moving along the square's bottom edge. The two diagram functions reserve a
 * square area, take colours from the theme and pass the area's centre to the paint functions,
 * which place everything relative to that point. Nothing is kept between calls, so the names
 * passed in decide the shape of the picture. Screen y grows downward, so the frame's smaller y is
 * its top edge.
 */
#include "app/ui/toolpath_panel/sidebar_icons.hpp"

#include <array>
#include <cmath>
#include <numbers>


namespace app::toolpath_panel_view {

using widgets::Color32;
using widgets::Painter;
using widgets::Rect;
using widgets::Vec2;

namespace {

constexpr float kHalfFrame = 23.4f;
constexpr float kFrameStroke = 1.5f;
constexpr float kPathStroke = 1.8f;
constexpr Color32 kGreen{60, 180, 80, 255};
constexpr float kToolRadius = 5.8968f;
// Less than the circle's diameter of 11.8, so neighbouring circles overlap.
constexpr float kToolStep = 7.665839f;

Rect frame_square(Vec2 c) { return {{c.x - kHalfFrame, c.y - kHalfFrame}, {c.x + kHalfFrame, c.y + kHalfFrame}}; }

// Two strokes of 5 from `tip`, 0.6 radians to either side of the way back.
void arrowhead(Painter& painter, Vec2 tip, Vec2 d) {
  // The cosine and sine of 0.6, written out. `d` must have length 1, or the strokes are no longer
  // 5 long.
  constexpr float cos_a = 0.8253356f;
  constexpr float sin_a = 0.5646425f;
  const Vec2 back{-d.x, -d.y};
  const Vec2 left{back.x * cos_a - back.y * sin_a, back.x * sin_a + back.y * cos_a};
  const Vec2 right{back.x * cos_a + back.y * sin_a, -back.x * sin_a + back.y * cos_a};
  painter.line(tip, {tip.x + 5.0f * left.x, tip.y + 5.0f * left.y}, kGreen, kPathStroke);
  painter.line(tip, {tip.x + 5.0f * right.x, tip.y + 5.0f * right.y}, kGreen, kPathStroke);
}

Vec2 unit(Vec2 from, Vec2 to) {
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float len = std::hypot(dx, dy);
  // Two equal points have no direction; straight down is returned instead of dividing by zero.
  return len > 0.0f ? Vec2{dx / len, dy / len} : Vec2{0.0f, 1.0f};
}

Color32 faded(Color32 k, std::uint8_t alpha) {
  // The colour channels shrink together with the alpha: 200 at alpha 89 becomes 200 * 89 / 255 =
  // 69, rounded down. The alpha of `k` itself is ignored.
  const auto scale = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v * alpha / 255); };
  return {scale(k.r), scale(k.g), scale(k.b), alpha};
}

}  // namespace

DiagramColors diagram_colors(const widgets::Region& ui) {
  return {ui.style().visuals.noninteractive.fg_stroke.color,
          ui.dark() ? Color32{96, 165, 250, 255} : Color32{51, 176, 255, 255}};
}

void paint_ramp_entry(Painter& painter, Vec2 c, std::string_view mode, const DiagramColors& colors) {
  const Rect frame = frame_square(c);
  painter.rect_stroke(frame, colors.k, {}, kFrameStroke);
  painter.line(frame.min, {frame.max.x, frame.min.y}, colors.k, kPathStroke);
  const float l = frame.min.x + 8.0f;
  const float r = frame.max.x - 8.0f;
  const float t = frame.min.y + 8.0f;
  const float b = frame.max.y - 8.0f;
  if (mode == "None") {
    // The plunge starts 6 above the top of the other paths, which leaves 2 between it and the
    // frame's top edge.
    painter.line({c.x, t - 6.0f}, {c.x, b}, kGreen, kPathStroke);
    arrowhead(painter, {c.x, b}, {0.0f, 1.0f});
  } else if (mode == "Smooth") {
    painter.line({l, t}, {r, b}, kGreen, kPathStroke);
    arrowhead(painter, {r, b}, unit({l, t}, {r, b}));
  } else if (mode == "Spiral") {
    constexpr int kSegments = 64;
    std::array<Vec2, kSegments + 1> points;
    for (int i = 0; i <= kSegments; ++i) {
      const float f = static_cast<float>(i) / kSegments;
      // After 2.75 turns the sine is -1, so the path ends at x = l, y = b. A count of 2.5 would
      // end it at the centre instead.
      points[i] = {c.x + (r - l) / 2.0f * std::sin(2.0f * std::numbers::pi_v<float> * 2.75f * f), t + (b - t) * f};
    }
    painter.polyline(points, kGreen, kPathStroke, false);
    // The last segment's direction turned 0.4 radians from x toward y.
    const Vec2 d = unit(points[kSegments - 1], points[kSegments]);
    constexpr float cos_t = 0.921061f;
    constexpr float sin_t = 0.38941833f;
    const Vec2 turned{d.x * cos_t - d.y * sin_t, d.x * sin_t + d.y * cos_t};
    arrowhead(painter, points[kSegments], unit({0.0f, 0.0f}, turned));
  } else {
    const Vec2 mid{r, (t + b) / 2.0f};
    const std::array<Vec2, 3> points{Vec2{l, t}, mid, Vec2{l, b}};
    painter.polyline(points, kGreen, kPathStroke, false);
    arrowhead(painter, {l, b}, unit(mid, {l, b}));
  }
}

int direction_sign(std::string_view side, std::string_view direction) {
  if (direction == "Conventional" && (side == "Inside" || side == "On-line")) return 1;
  if (direction == "Climb" && side == "Outside") return 1;
  // Unknown names also end here, beside Inside or On-line with Climb and Outside with
  // Conventional.
  return -1;
}

void paint_toolpath_direction(Painter& painter, Vec2 c, std::string_view side, std::string_view direction,
                              const DiagramColors& colors) {
  const Rect frame = frame_square(c);
  painter.rect_stroke(frame, colors.k, {}, kFrameStroke);
  float y = frame.max.y;
  // Moving by one radius makes the circle touch the bottom edge from inside or outside; with
  // another side name it stays centred on the edge.
  if (side == "Inside") y -= kToolRadius;
  if (side == "Outside") y += kToolRadius;
  const float s = static_cast<float>(direction_sign(side, direction));
  painter.circle_stroke({c.x + s * kToolStep, y}, kToolRadius, faded(colors.k, 89), 1.0f);
  painter.circle_stroke({c.x + 2.0f * s * kToolStep, y}, kToolRadius, faded(colors.k, 51), 1.0f);
  // The tool comes after the faded circles so that its outline lies over them where they overlap.
  painter.circle_stroke({c.x, y}, kToolRadius, colors.k, 2.0f);
  painter.circle_filled({c.x, y}, 2.0f, colors.dot);
  // The arrow points away from the faded circles, the way the tool moves.
  const float from = c.x - s * 8.0f;
  const float tip = c.x - s * 20.0f;
  const float barb = c.x - s * 15.0f;
  painter.line({from, y}, {tip, y}, kGreen, kPathStroke);
  painter.line({tip, y}, {barb, y - 5.0f}, kGreen, kPathStroke);
  painter.line({tip, y}, {barb, y + 5.0f}, kGreen, kPathStroke);
}

widgets::Response ramp_entry_diagram(widgets::Region& ui, std::string_view mode) {
  const widgets::Response r = ui.allocate({kDiagramSide, kDiagramSide}, widgets::Sense::none);
  paint_ramp_entry(widgets::frame_context().painter(), r.rect.center(), mode, diagram_colors(ui));
  return r;
}

widgets::Response toolpath_direction_diagram(widgets::Region& ui, std::string_view side, std::string_view direction) {
  const widgets::Response r = ui.allocate({kDiagramSide, kDiagramSide}, widgets::Sense::none);
  paint_toolpath_direction(widgets::frame_context().painter(), r.rect.center(), side, direction,
                           diagram_colors(ui));
  return r;
}

}  // namespace app::toolpath_panel_view
