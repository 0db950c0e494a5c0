/*
 * Paints six small line drawings for the sidebar out of a few shared pieces. Each entry point
 * first reserves a square with take_square, then skips the painting if that square is not visible,
 * and returns the square's response either way, so the layout is the same whether or not anything
 * was drawn. The square also carries the side, centre and outline colour that the drawing pieces
 * scale and place themselves by.
 */
#include "app/ui/drawing_ops/sidebar_icons.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

constexpr Color32 kAccent{0, 255, 0, 255};
constexpr Color32 kCentreMark{255, 0, 0, 255};
constexpr float kPi = std::numbers::pi_v<float>;

// What the drawing pieces need to know about the reserved square, so that none of them has to ask
// the region again.
struct Canvas {
  Response response;
  float side = 0.0f;
  Vec2 centre;
  Color32 outline;
};

Canvas take_square(Region& ui) {
  // The outer max guards against a negative available height: -5 gives a side of 0, 60 gives 60
  // and 400 gives 100.
  const float side = std::max(0.0f, std::min(ui.available_height(), 100.0f));
  Canvas c;
  c.response = ui.allocate({side, side}, Sense::hover);
  c.side = side;
  c.centre = c.response.rect.center();
  // Taken from the current style, so the outlines change with the theme while the accent and
  // centre mark stay fixed.
  c.outline = ui.style().visuals.noninteractive.fg_stroke.color;
  return c;
}

// Screen angle: 0 points right, growing clockwise (towards +y on screen).
Vec2 at_angle(Vec2 centre, float radius, float radians) {
  return {centre.x + radius * std::cos(radians), centre.y + radius * std::sin(radians)};
}

void arrowhead(Painter& painter, Vec2 tip, Vec2 direction, float length, float width, Color32 color) {
  const float norm = std::hypot(direction.x, direction.y);
  // A zero direction has no angle to draw at and would divide by zero below; written this way the
  // test also turns away NaN.
  if (!(norm > 0.0f)) return;
  const Vec2 d{direction.x / norm, direction.y / norm};
  for (float side : {1.0f, -1.0f}) {
    const float a = 0.5f * side;  // about 29° either side of the shaft
    // The unit direction is turned by a and then reversed, so both strokes run back from the tip.
    // For d = (1, 0) they go to about (-0.88, -0.48) and (-0.88, 0.48) times the length.
    const Vec2 back{-(d.x * std::cos(a) - d.y * std::sin(a)), -(d.x * std::sin(a) + d.y * std::cos(a))};
    painter.line(tip, tip + back * length, color, width);
  }
}

void arrow(Painter& painter, Vec2 from, Vec2 to, Color32 color) {
  painter.line(from, to, color, 2.0f);
  arrowhead(painter, to, to - from, 3.0f, 2.0f, color);
}

// Eight copies sit 45° apart on a ring of 0.3 times the side, 30 points at full size. The copies,
// the centre dot and the line widths do not scale with the square.
void pitch_circle(Painter& painter, const Canvas& c, bool turned) {
  const float radius = 0.3f * c.side;
  painter.circle_stroke(c.centre, radius, c.outline, 2.0f);
  painter.circle_filled(c.centre, 2.0f, kCentreMark);
  for (int i = 0; i < 8; ++i) {
    const float angle = static_cast<float>(i) * kPi / 4.0f;
    const Vec2 at = at_angle(c.centre, radius, angle);
    if (!turned) {
      painter.rect_stroke(Rect::from_center_size(at, {6.0f, 12.0f}), c.outline, Rounding{}, 1.0f);
      continue;
    }
    // The 12-point side along the radius.
    const Vec2 along{std::cos(angle) * 6.0f, std::sin(angle) * 6.0f};
    const Vec2 across{-std::sin(angle) * 3.0f, std::cos(angle) * 3.0f};
    // The corners go round the outline, so joining each to the next gives four sides and no
    // diagonal. At angle 0 the box is 12 wide and 6 high, the upright one turned by 90°.
    const std::array<Vec2, 4> corners{at + along + across, at + along - across, at - along - across,
                                      at - along + across};
    for (std::size_t k = 0; k < 4; ++k) painter.line(corners[k], corners[(k + 1) % 4], c.outline, 1.0f);
  }
}

// Draws the arc as straight chords from angle 0, with sweep in radians. The last chord's end
// becomes the tip of the arrowhead.
void arc_arrow(Painter& painter, Vec2 centre, float radius, float sweep, int segments, float head) {
  Vec2 previous = at_angle(centre, radius, 0.0f);
  for (int i = 1; i <= segments; ++i) {
    const Vec2 next = at_angle(centre, radius, sweep * static_cast<float>(i) / static_cast<float>(segments));
    painter.line(previous, next, kAccent, 1.0f);
    previous = next;
  }
  // The tangent at the end, in the direction of travel (clockwise on screen).
  const Vec2 tangent{-std::sin(sweep), std::cos(sweep)};
  arrowhead(painter, previous, tangent, head, 2.0f, kAccent);
}

struct GridSquares {
  float q = 0.0f;
  std::array<Rect, 4> squares;  // top left, top right, bottom left, bottom right
};

// Strokes the four squares and also returns them, so the arrows can be placed from the same
// rectangles. At full size the first centre lies 13.5 points left of and above the middle.
GridSquares grid_squares(Painter& painter, const Canvas& c) {
  GridSquares g;
  g.q = 0.15f * c.side;
  const float pitch = 1.8f * g.q;
  const Vec2 first{c.centre.x - pitch / 2.0f, c.centre.y - pitch / 2.0f};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      const Vec2 at{first.x + pitch * static_cast<float>(col), first.y + pitch * static_cast<float>(row)};
      g.squares[static_cast<std::size_t>(row * 2 + col)] = Rect::from_center_size(at, {g.q, g.q});
    }
  for (const Rect& r : g.squares) painter.rect_stroke(r, c.outline, Rounding{}, 1.0f);
  return g;
}

}  // namespace

Response rotated_pcd(Region& ui) {
  const Canvas c = take_square(ui);
  if (ui.is_visible(c.response.rect)) pitch_circle(ui.painter(), c, true);
  return c.response;
}

Response unrotated_pcd(Region& ui) {
  const Canvas c = take_square(ui);
  if (ui.is_visible(c.response.rect)) pitch_circle(ui.painter(), c, false);
  return c.response;
}

Response total_angle_pcd(Region& ui) {
  const Canvas c = take_square(ui);
  if (!ui.is_visible(c.response.rect)) return c.response;
  pitch_circle(ui.painter(), c, true);
  // Stopping 0.1 radian short of a full turn leaves a gap of about 6° between the arrowhead and
  // the start of the arc.
  arc_arrow(ui.painter(), c.centre, 0.45f * c.side, 2.0f * kPi - 0.1f, 32, 4.0f);
  return c.response;
}

Response incremental_angle_pcd(Region& ui) {
  const Canvas c = take_square(ui);
  if (!ui.is_visible(c.response.rect)) return c.response;
  pitch_circle(ui.painter(), c, true);
  // The sweep equals the step between two neighbouring copies. The fixed 15 points keep the arc
  // outside the turned copies, which reach 6 points beyond the ring.
  arc_arrow(ui.painter(), c.centre, 0.3f * c.side + 15.0f, kPi / 4.0f, 16, 3.0f);
  return c.response;
}

Response between_centers_grid_icon(Region& ui) {
  const Canvas c = take_square(ui);
  if (!ui.is_visible(c.response.rect)) return c.response;
  Painter& painter = ui.painter();
  const GridSquares g = grid_squares(painter, c);
  arrow(painter, g.squares[0].center(), g.squares[1].center(), kAccent);
  arrow(painter, g.squares[0].center(), g.squares[2].center(), kAccent);
  return c.response;
}

Response between_vectors_grid_icon(Region& ui) {
  const Canvas c = take_square(ui);
  if (!ui.is_visible(c.response.rect)) return c.response;
  Painter& painter = ui.painter();
  const GridSquares g = grid_squares(painter, c);
  const Rect& tl = g.squares[0];
  // Both arrows run from an edge of the top left square to the facing edge of its neighbour, so
  // their length is the gap, pitch minus side.
  arrow(painter, {tl.max.x, tl.center().y}, {g.squares[1].min.x, tl.center().y}, kAccent);
  arrow(painter, {tl.center().x, tl.max.y}, {tl.center().x, g.squares[2].min.y}, kAccent);
  return c.response;
}

}  // namespace app::drawing_ops
