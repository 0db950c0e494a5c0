/*
 * Paints each tool's icon from lines, outlines and filled shapes. paint_tool_glyph is the entry:
 * it picks the colour for an on or off button, works out the centre and inset, and calls the
 * drawing function for that tool, none of which keeps state. Angles run clockwise because y grows
 * down: 0 is right, 90 is down. Some glyphs scale with the button, while others use kGlyphHalf or
 * fixed points about the centre. Paint order counts, since later shapes cover earlier ones and the
 * tests find details by their place in the list.
 */
#include "app/ui/toolbar/toolbar_glyphs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/ui/vector_library/heart_glyph.hpp"

namespace app::toolbar_ui {

using toolbar::kGlyphHalf;
using toolbar::kGlyphSize;
using toolbar::kIconInsetShare;
using widgets::Color32;
using widgets::Rounding;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180.0f;

Vec2 polar(Vec2 c, float radius, float angle) { return {c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)}; }

// A closed outline of `segments` points on an ellipse.
void ellipse_outline(Painter& p, Color32 color, Vec2 c, float rx, float ry, int segments, float width) {
  // The start point is not repeated at the end; the closing flag joins the last point to it.
  std::vector<Vec2> points;
  points.reserve(static_cast<std::size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  p.polyline(points, color, width, true);
}

// Dashes of `dash` points every `period` points from a to b; the last one
// cut at b, empty ones skipped.
void dashed_line(Painter& p, Vec2 a, Vec2 b, float dash, float period, Color32 color, float width) {
  const Vec2 d = b - a;
  const float length = std::hypot(d.x, d.y);
  // A zero length would divide by zero below, and the negated test stops NaN as well.
  if (!(length > 0.0f)) return;
  const Vec2 unit = d * (1.0f / length);
  // The period must be above zero, or the loop would not end. Over 10 points, a dash of 4 and a
  // period of 7 give 0 to 4 and 7 to 10.
  for (float t = 0.0f; t < length; t += period) {
    const float end = std::min(t + dash, length);
    if (end > t) p.line(a + unit * t, a + unit * end, color, width);
  }
}

void filled_square(Painter& p, Vec2 c, float side, Color32 color) {
  p.rect_filled(Rect::from_center_size(c, {side, side}), color, Rounding{});
}

// Six sides put corners at -90, -30, 30, 90, 150 and 210 degrees, a hexagon standing on its tip.
void regular_polygon(Painter& p, Color32 color, Vec2 c, float radius, int sides, float width) {
  std::vector<Vec2> points;
  for (int i = 0; i < sides; ++i) {
    // The first vertex straight up, then clockwise on screen.
    const float a = -kPi / 2.0f + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
    points.push_back(polar(c, radius, a));
  }
  p.polyline(points, color, width, true);
}

void paint_polyline_tool(Painter& p, const Rect& inset, Color32 color) {
  // Dot radius: 8 percent of the width, held within 1.4 to 2.2. A width of 17.82 gives 1.43, one
  // of 30 is cut to 2.2.
  const float d = std::clamp(0.08f * inset.width(), 1.4f, 2.2f);
  const Rect r = inset.shrink(0.55f * d);
  const Vec2 c = r.center();
  // R is half the side of a square tilted by 30 degrees whose corners are the four points below.
  // Joined in this order they form a Z, with the middle line as the square's diagonal. The
  // outermost points lie 1.366 R from the centre, so on a 30-point button the dots reach a little
  // past the inset but stay inside the button.
  const float R = (r.width() / 2.0f) / std::sqrt(2.0f) * 1.04f;
  const std::array<Vec2, 4> pts{Vec2{c.x - 0.366f * R, c.y - 1.366f * R}, Vec2{c.x + 1.366f * R, c.y - 0.366f * R},
                                Vec2{c.x - 1.366f * R, c.y + 0.366f * R}, Vec2{c.x + 0.366f * R, c.y + 1.366f * R}};
  p.line(pts[0], pts[1], color, 1.85f);
  p.line(pts[1], pts[2], color, 1.85f);
  p.line(pts[2], pts[3], color, 1.85f);
  for (const Vec2& pt : pts) p.circle_filled(pt, d, color);
}

void paint_arc_tool(Painter& p, const Rect& inset, Color32 color) {
  const Vec2 c = inset.center();
  const float r = inset.width() / 2.0f;
  std::vector<Vec2> points;
  // The angle falls from 300 to 120 degrees in 24 steps of 7.5: from the upper right over the
  // upper left to the lower left, a half circle of 25 points.
  for (int k = 0; k <= 24; ++k) {
    const float phi = 180.0f - 7.5f * static_cast<float>(k);
    points.push_back(polar(c, r, (phi + 120.0f) * kDegree));
  }
  p.polyline(points, color, 1.85f, false);
}

void paint_qr_tool(Painter& p, Color32 centre_color, Color32 cell_color, Vec2 c, float size) {
  // Three cells and two gaps add up to the size. At 17.82 the gap is 1.43, a cell 4.99 and the
  // step 6.42, so the last cell ends at 12.83 + 4.99 = 17.82.
  const float gap = 0.08f * size;
  const float side = (size - 2.0f * gap) / 3.0f;
  const float step = gap + side;
  const Vec2 origin{c.x - size / 2.0f, c.y - size / 2.0f};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const Vec2 min{origin.x + step * static_cast<float>(col), origin.y + step * static_cast<float>(row)};
      const bool middle = row == 1 && col == 1;
      p.rect_filled(Rect::from_min_size(min, {side, side}), middle ? centre_color : cell_color, Rounding{});
    }
  }
}

void paint_text_tool(Painter& p, const Rect& inset, Color32 color) {
  const float w = inset.width();
  const float h = inset.height();
  const float bar_y = inset.min.y + 0.04f * h;
  p.line({inset.min.x + 0.04f * w, bar_y}, {inset.min.x + 0.96f * w, bar_y}, color, 1.85f);
  const float mid = inset.min.x + 0.5f * w;
  p.line({mid, bar_y}, {mid, inset.max.y - 0.04f * h}, color, 1.85f);
}

void paint_fillet(Painter& p, const Rect& button, const ToolbarColors& colors) {
  const Rect first = button.shrink(0.203f * button.width());
  const float c = 0.06f * first.width();
  const Rect inner = first.shrink(c);
  const float a = inner.min.x, b = inner.max.x, t = inner.min.y, u = inner.max.y;
  const float W = b - a;
  const float r = 0.34f * W;
  const float b2 = b - 0.08f * W;
  const float u2 = u - 0.08f * (u - t);
  // Both lines stop r short of the corner at (b2, u2), where the arc begins and ends. For a
  // 30-point button W is 15.68 and r 5.33. Changing r moves lines and arc together.
  p.line({a, u2}, {b2 - r, u2}, colors.icon, 1.85f);
  p.line({b2, t}, {b2, u2 - r}, colors.icon, 1.85f);
  const Vec2 centre{b2 - r, u2 - r};
  std::vector<Vec2> arc;
  for (int k = 0; k <= 12; ++k) {
    // From the bottom point (90°) to the right point (0°).
    const float angle = (90.0f - 90.0f * static_cast<float>(k) / 12.0f) * kDegree;
    arc.push_back(polar(centre, r, angle));
  }
  p.polyline(arc, colors.accent, 2.05f, false);
}

// The vector library: its heart.
void paint_vector_library(Painter& p, const Rect& button, Color32 color) {
  vector_library_view::paint_vector_library_toolbar_icon(p, button, color);
}

void paint_import_artwork(Painter& p, const Rect& button, Color32 color) {
  const Rect frame = button.shrink(0.203f * std::min(button.width(), button.height()));
  const float x0 = frame.min.x, y0 = frame.min.y, W = frame.width(), H = frame.height(), y1 = frame.max.y;
  p.rect_stroke(frame, color, Rounding::same(1.0f), 1.5f);
  const Color32 soft = widgets::scale_color(color, 0.85f);
  p.circle_stroke({x0 + 0.72f * W, y0 + 0.3f * H}, 0.1f * std::min(W, H), soft, 1.0f);
  const std::array<Vec2, 5> hills{Vec2{x0 + 0.18f * W, y1 - 0.22f * H}, Vec2{x0 + 0.4f * W, y1 - 0.46f * H},
                                  Vec2{x0 + 0.56f * W, y1 - 0.3f * H}, Vec2{x0 + 0.7f * W, y1 - 0.52f * H},
                                  Vec2{x0 + 0.86f * W, y1 - 0.22f * H}};
  p.polyline(hills, soft, 1.0f, false);
}

void paint_repeat_grid(Painter& p, Vec2 c, const ToolbarColors& colors) {
  const float g = kGlyphSize;
  const float gap = 0.08f * g;
  // Two squares and the gap fill the glyph: at 17.82 the gap is 1.43, the side 8.20 and the
  // centres lie d = 4.81 off the middle, so the outer edges land on 4.81 + 4.10 = 8.91.
  const float side = (g - gap) / 2.0f;
  const float d = (gap + side) / 2.0f;
  draw_square(p, colors.icon, {c.x - d, c.y - d}, side, side);
  draw_square(p, colors.icon, {c.x + d, c.y - d}, side, side);
  draw_square(p, colors.icon, {c.x - d, c.y + d}, side, side);
  draw_square(p, colors.muted, {c.x + d, c.y + d}, side, side);
}

void paint_repeat_circular(Painter& p, Vec2 c, const ToolbarColors& colors) {
  const float d = 0.7f * kGlyphHalf;
  p.circle_filled({c.x + d, c.y}, 3.0f, colors.accent);
  p.circle_filled({c.x, c.y + d}, 3.0f, colors.icon);
  p.circle_filled({c.x - d, c.y}, 3.0f, colors.icon);
  p.circle_filled({c.x, c.y - d}, 3.0f, colors.icon);
}

void paint_mirror(Painter& p, const Rect& button, const ToolbarColors& colors) {
  const Rect inset = icon_inset(button);
  const Vec2 c = inset.center();
  const float r = inset.width() / 2.0f;
  const float half = 0.78f * r;
  // Both triangles keep 0.25 r clear of the centre, which leaves the axis free, and the axis is 12
  // percent taller so that it shows beyond them.
  const std::array<Vec2, 3> left{Vec2{c.x - 0.25f * r, c.y - half}, Vec2{c.x - 0.25f * r, c.y + half},
                                 Vec2{c.x - r, c.y}};
  p.convex_filled(left, colors.icon);
  const std::array<Vec2, 3> right{Vec2{c.x + 0.25f * r, c.y - half}, Vec2{c.x + r, c.y},
                                  Vec2{c.x + 0.25f * r, c.y + half}};
  p.polyline(right, colors.icon, 1.5f, true);
  const float axis = 1.12f * half;
  dashed_line(p, {c.x, c.y - axis}, {c.x, c.y + axis}, 3.0f, 5.0f, colors.muted, 1.5f);
}

void paint_offset(Painter& p, Vec2 c, Color32 glyph, Color32 accent) {
  const float inner = 0.55f * kGlyphHalf;
  p.rect_stroke(Rect::from_center_size(c, {2.0f * inner, 2.0f * inner}), glyph, Rounding{}, 1.5f);
  const float h = kGlyphHalf;
  const std::array<Vec2, 4> corners{Vec2{c.x - h, c.y - h}, Vec2{c.x + h, c.y - h}, Vec2{c.x + h, c.y + h},
                                    Vec2{c.x - h, c.y + h}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 a = corners[i];
    const Vec2 b = corners[(i + 1) % 4];
    const auto at = [&](float t) { return a + (b - a) * t; };
    // Each side is broken at its middle and its corners: on a side of 17.82 the dashes run from
    // 1.43 to 7.13 and from 10.69 to 16.39.
    p.line(at(0.08f), at(0.40f), accent, 1.3f);
    p.line(at(0.60f), at(0.92f), accent, 1.3f);
  }
}

void paint_nest(Painter& p, const Rect& button, Color32 glyph) {
  const Rect inset = icon_inset(button);
  const Rect sheet = inset.shrink(0.04f * inset.width());
  p.rect_stroke(sheet, glyph, Rounding::same(1.0f), 1.5f);
  const Rect inside = sheet.shrink(2.5f);
  const float w = inside.width();
  const float h = inside.height();
  // The lower blocks begin at 55 percent of the height and the upper one ends at 45, so the gap of
  // a tenth matches the one across. The upper right stays empty.
  const float low_top = inside.min.y + 0.55f * h;
  p.rect_filled(Rect{{inside.min.x, low_top}, {inside.min.x + 0.45f * w, inside.max.y}}, glyph, Rounding{});
  p.rect_filled(Rect{{inside.min.x + 0.55f * w, low_top}, {inside.max.x, inside.max.y}}, glyph, Rounding{});
  p.rect_filled(Rect{{inside.min.x, inside.min.y}, {inside.min.x + 0.45f * w, low_top - 0.1f * h}}, glyph,
                Rounding{});
}

void paint_transform(Painter& p, const Rect& button, Color32 glyph) {
  // Shrunk by half the 3.5-point handles, so their outer edges line up with the inset.
  const Rect box = icon_inset(button).shrink(1.75f);
  p.rect_stroke(box, glyph, Rounding{}, 1.5f);
  const Vec2 c = box.center();
  for (const float x : {box.min.x, c.x, box.max.x}) {
    for (const float y : {box.min.y, c.y, box.max.y}) {
      // An exact compare works here because the loops reuse c.x and c.y themselves. Nine places
      // less the centre leave eight handles.
      if (x == c.x && y == c.y) continue;
      filled_square(p, {x, y}, 3.5f, glyph);
    }
  }
}

void paint_node_edit(Painter& p, const Rect& button, Color32 glyph, Color32 accent, bool on) {
  const Rect inset = icon_inset(button);
  const Vec2 c = inset.center();
  const float r = inset.width() / 2.0f;
  const Vec2 a{c.x - 0.96f * r, c.y + 0.76f * r};
  const Vec2 peak{c.x, c.y - 0.76f * r};
  const Vec2 b{c.x + 0.96f * r, c.y + 0.76f * r};
  p.line(a, peak, glyph, 1.5f);
  p.line(peak, b, glyph, 1.5f);
  filled_square(p, a, 4.4f, glyph);
  // While on, `glyph` is already the active colour, so the three squares match; while off, the
  // peak stands out in the accent.
  filled_square(p, peak, 4.4f, on ? glyph : accent);
  filled_square(p, b, 4.4f, glyph);
}

// The trim tool's face: a blade crossing a line, the cut part dashed.
void paint_trim(Painter& p, const Rect& rect, Color32 color) {
  const Vec2 c = rect.center();
  const float r = rect.width() / 2.0f;
  p.line({c.x - r, c.y + 0.35f * r}, {c.x - 0.1f * r, c.y + 0.35f * r}, color, 1.5f);
  dashed_line(p, {c.x + 0.15f * r, c.y + 0.35f * r}, {c.x + r, c.y + 0.35f * r}, 2.0f, 3.5f, color, 1.5f);
  // The two strokes cross on the centre line, 0.1 r below the middle, and pass the cut's height at
  // 0.125 r to each side. The gap in the line, from -0.1 r to 0.15 r, therefore lies roughly
  // between them.
  p.line({c.x - 0.55f * r, c.y - r}, {c.x + 0.45f * r, c.y + r}, color, 1.5f);
  p.line({c.x + 0.55f * r, c.y - r}, {c.x - 0.45f * r, c.y + r}, color, 1.5f);
}

void paint_boolean(Painter& p, Vec2 c, Color32 icon) {
  const float s = kGlyphHalf;
  const float offset = 0.65f * 0.7f * s;
  p.circle_stroke({c.x - offset, c.y}, 0.7f * s, icon, 1.5f);
  p.circle_stroke({c.x + offset, c.y}, 0.7f * s, icon, 1.5f);
}

void paint_measure(Painter& p, Vec2 c, Color32 m, Color32 accent) {
  const float s = kGlyphHalf;
  p.line({c.x - s, c.y}, {c.x + s, c.y}, m, 1.5f);
  for (const float side : {-1.0f, 1.0f}) {
    const Vec2 end{c.x + side * s, c.y};
    p.line(end, {c.x + side * 0.7f * s, c.y - 0.18f * s}, m, 1.5f);
    p.line(end, {c.x + side * 0.7f * s, c.y + 0.18f * s}, m, 1.5f);
    p.line({end.x, c.y - 0.88f * s}, {end.x, c.y + 0.88f * s}, m, 1.5f);
  }
  p.line({c.x, c.y - 0.22f * s}, {c.x, c.y + 0.22f * s}, accent, 1.35f);
}

void paint_guideline(Painter& p, Vec2 c, Color32 glyph) {
  const float s = kGlyphHalf;
  dashed_line(p, {c.x, c.y - s}, {c.x, c.y + s}, 4.0f, 7.0f, glyph, 1.5f);
}

// Sizes here are plain points about the centre and do not scale with the button. A tool that is no
// join paints nothing.
void paint_join(Painter& p, Tool tool, Vec2 c, const ToolbarColors& colors) {
  switch (tool) {
    case Tool::join_open_ends: {
      p.line({c.x, c.y - 7}, {c.x - 8, c.y + 5}, colors.icon, 1.7f);
      p.line({c.x, c.y - 7}, {c.x + 8, c.y + 5}, colors.icon, 1.7f);
      p.line({c.x - 8, c.y + 5}, {c.x, c.y + 2}, colors.accent, 2.0f);
      p.line({c.x + 8, c.y + 5}, {c.x, c.y + 2}, colors.muted, 2.0f);
      p.circle_filled({c.x - 8, c.y + 5}, 2.0f, colors.icon);
      p.circle_filled({c.x + 8, c.y + 5}, 2.0f, colors.icon);
      // The bytes are added as int, so the sum cannot overflow: 255 and 59 make 314, halved to
      // 157.
      const auto half = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a + b) / 2); };
      const Color32 mid{half(colors.accent.r, colors.muted.r), half(colors.accent.g, colors.muted.g),
                        half(colors.accent.b, colors.muted.b), 255};
      p.circle_filled({c.x, c.y + 2}, 1.8f, mid);
      break;
    }
    case Tool::join_line:
      p.polyline(join_icon_vertical_semicircle_points(true, 14, {c.x - 5, c.y}, 6.0f), colors.icon, 1.65f, false);
      p.polyline(join_icon_vertical_semicircle_points(false, 14, {c.x + 5, c.y}, 6.0f), colors.icon, 1.65f, false);
      // Drawn 6 points above and below the centre, the radius of the semicircles, so the bars meet
      // their open ends.
      p.line({c.x - 5, c.y - 6}, {c.x + 5, c.y - 6}, colors.accent, 2.0f);
      p.line({c.x - 5, c.y + 6}, {c.x + 5, c.y + 6}, colors.muted, 2.0f);
      break;
    case Tool::join_snap:
      p.polyline(join_icon_vertical_semicircle_points(true, 12, {c.x - 4.5f, c.y}, 4.5f), colors.icon, 1.5f, false);
      p.polyline(join_icon_vertical_semicircle_points(false, 12, {c.x + 4.5f, c.y}, 4.5f), colors.icon, 1.5f,
                 false);
      p.line({c.x - 3, c.y}, {c.x + 3, c.y}, colors.accent, 2.2f);
      break;
    case Tool::join_deform: {
      const Vec2 a{c.x - 9, c.y + 4};
      const Vec2 ctrl{c.x + 2, c.y - 7};
      const Vec2 b{c.x + 9, c.y + 4};
      p.circle_filled(a, 2.1f, colors.icon);
      p.circle_filled(b, 2.1f, colors.icon);
      std::vector<Vec2> curve;
      for (int k = 0; k <= 16; ++k) {
        const float t = static_cast<float>(k) / 16.0f;
        const float u = 1.0f - t;
        // A quadratic curve whose weights add up to 1. It starts at a and ends at b but only bends
        // towards ctrl: at t 0.5 it is 1 right of and 1.5 above the centre.
        curve.push_back(a * (u * u) + ctrl * (2.0f * u * t) + b * (t * t));
      }
      p.polyline(curve, colors.accent, 1.9f, false);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// The width sets the margin on all four sides, so the result is square only for a square button.
Rect icon_inset(const Rect& button) { return button.shrink(kIconInsetShare * button.width()); }

void draw_square(Painter& p, Color32 color, Vec2 c, float width, float height) {
  const Vec2 h{width / 2.0f, height / 2.0f};
  const std::array<Vec2, 4> corners{Vec2{c.x - h.x, c.y - h.y}, Vec2{c.x + h.x, c.y - h.y},
                                    Vec2{c.x + h.x, c.y + h.y}, Vec2{c.x - h.x, c.y + h.y}};
  for (std::size_t i = 0; i < 4; ++i) p.line(corners[i], corners[(i + 1) % 4], color, 2.0f);
}

std::vector<Vec2> star_vertices(Vec2 c, float outer_radius, float inner_ratio, int points) {
  // The drawing's star corners about the origin, put on the screen (y down).
  const auto n = static_cast<std::uint32_t>(std::max(points, 0));
  std::vector<Vec2> out;
  for (const auto& v : drawing_ops::star_world_vertices(n, 0.0f, 0.0f, outer_radius, inner_ratio, 0.0f)) {
    // Subtracting y turns the drawing's upward axis into the screen's: a tip at (0, 10) about the
    // centre (20, 30) lands on (20, 20).
    out.push_back({c.x + v.x, c.y - v.y});
  }
  return out;
}

std::vector<Vec2> join_icon_vertical_semicircle_points(bool left, int segments, Vec2 c, float radius) {
  // At least one segment, which keeps the division below from becoming 0 / 0.
  const int n = std::max(segments, 1);
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(n + 1));
  for (int k = 0; k <= n; ++k) {
    const float share = static_cast<float>(k) / static_cast<float>(n) * 180.0f;
    // The left arc covers 90 to 270 degrees and bulges left, the right one -90 to 90, so the two
    // run in opposite vertical directions.
    const float angle = (left ? share + 90.0f : share - 90.0f) * kDegree;
    out.push_back(polar(c, radius, angle));
  }
  return out;
}

void paint_tool_glyph(Painter& p, Tool tool, const Rect& button, const ToolbarColors& colors, bool on) {
  // `on` changes only the glyphs that are handed this colour and the node-edit peak; the others
  // get colors.icon and look the same either way.
  const Color32 glyph = on ? colors.active : colors.icon;
  const Rect inset = icon_inset(button);
  const Vec2 c = button.center();
  const float r = inset.width() / 2.0f;
  // There is no default case, so a compiler that checks enum switches can point out a tool added
  // without a glyph.
  switch (tool) {
    case Tool::square:
      draw_square(p, colors.icon, c, inset.width(), inset.height());
      break;
    case Tool::circle:
      ellipse_outline(p, colors.icon, c, r, r, 64, 2.0f);
      break;
    case Tool::ellipse:
      // The vertical radius takes 0.38 of the full height, the horizontal one half the width: at
      // 17.82 that is 6.77 against 8.91.
      ellipse_outline(p, colors.icon, c, r, 0.38f * inset.height(), 48, 2.0f);
      break;
    case Tool::polygon:
      regular_polygon(p, colors.icon, c, r, 6, 2.0f);
      break;
    case Tool::star:
      p.polyline(star_vertices(c, r, 0.4f, 5), colors.icon, 1.85f, true);
      break;
    case Tool::polyline:
      paint_polyline_tool(p, inset, colors.icon);
      break;
    case Tool::arc:
      paint_arc_tool(p, inset, colors.icon);
      break;
    case Tool::text:
      paint_text_tool(p, inset, colors.icon);
      break;
    case Tool::qr_code:
      // Icon colour in the middle cell, accent in the eight around it.
      paint_qr_tool(p, colors.icon, colors.accent, inset.center(), inset.width());
      break;
    case Tool::fillet:
      paint_fillet(p, button, colors);
      break;
    case Tool::vector_library:
      paint_vector_library(p, button, colors.icon);
      break;
    case Tool::import_artwork:
      paint_import_artwork(p, button, colors.icon);
      break;
    case Tool::repeat_grid:
      paint_repeat_grid(p, c, colors);
      break;
    case Tool::repeat_circular:
      paint_repeat_circular(p, c, colors);
      break;
    case Tool::mirror:
      paint_mirror(p, button, colors);
      break;
    case Tool::offset:
      paint_offset(p, c, glyph, colors.accent);
      break;
    case Tool::nest:
      paint_nest(p, button, glyph);
      break;
    case Tool::transform:
      paint_transform(p, button, glyph);
      break;
    case Tool::node_edit:
      paint_node_edit(p, button, glyph, colors.accent, on);
      break;
    case Tool::boolean_op:
      paint_boolean(p, c, colors.icon);
      break;
    case Tool::trim:
      paint_trim(p, inset, glyph);
      break;
    case Tool::measure:
      paint_measure(p, c, glyph, colors.accent);
      break;
    case Tool::guideline:
      paint_guideline(p, c, glyph);
      break;
    case Tool::join_open_ends:
    case Tool::join_line:
    case Tool::join_snap:
    case Tool::join_deform:
      paint_join(p, tool, c, colors);
      break;
  }
}

}  // namespace app::toolbar_ui
