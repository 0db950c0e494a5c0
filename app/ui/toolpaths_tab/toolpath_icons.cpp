/*
 * Paints the icons of the toolpaths tab from plain strokes and fills. Apart from the V-carve
 * picture and the list glyph, an icon takes a centre and a half-size from frame_of and places its
 * points as fractions of that half-size, with y growing downwards. Shapes therefore scale with the
 * rectangle while stroke widths stay fixed. draw_kind_icon chooses the picture for a kind of
 * toolpath; the action icons have functions of their own. Nothing is kept between calls.
 */
#include "app/ui/toolpaths_tab/toolpath_icons.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/model/tool_library/illustrations.hpp"
#include "app/ui/tool_library/tool_illustration.hpp"

namespace app::toolpaths_tab_view {

using widgets::Rounding;
using widgets::Vec2;

namespace {

constexpr float kPi = 3.14159265358979323846f;

struct Frame {
  Vec2 c;
  float r = 0.0f;
};

// The centre and r = factor × the smaller side.
Frame frame_of(const Rect& rect, float factor) {
  // A rectangle with negative width or height counts as size 0, so r is never negative. A 24 by 16
  // rectangle with factor 0.38 gives r = 6.08.
  const float m = std::max(0.0f, std::min(rect.width(), rect.height()));
  return {rect.center(), factor * m};
}

Rect square_around(Vec2 c, float half) { return {{c.x - half, c.y - half}, {c.x + half, c.y + half}}; }

void stroke_path(Painter& painter, std::vector<Vec2> points, Color color, float width, bool closed) {
  painter.polyline(points, color, width, closed);
}

void stroke_line(Painter& painter, Vec2 a, Vec2 b, Color color, float width) { painter.line(a, b, color, width); }

}  // namespace

// Uses the tool library's own colour scaling, the one that also tints the V-bit picture, so faded
// parts look alike in both.
Color fainter(Color color, float k) {
  const tool_library::Rgba out = tool_library::multiply_linear({color.r, color.g, color.b, color.a}, k);
  return {out.r, out.g, out.b, out.a};
}

// A small solid square stands for the part, the dashed square around it for the path, and the
// circle on the right edge for the cutter.
void draw_profile_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.38f);
  painter.rect_stroke(square_around(c, 0.45f * r), color, Rounding::same(1.0f), 1.5f);
  // The dashed outline, edge by edge clockwise from the top-left corner.
  const Vec2 corners[] = {{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}};
  const float step = 0.5f * r;
  // An empty rectangle makes `step` 0; the test ends the loop before the division by `step` below.
  for (int e = 0; e < 4 && step > 0.0f; ++e) {
    const Vec2 p = corners[e];
    const Vec2 q = corners[(e + 1) % 4];
    const float length = std::hypot(q.x - p.x, q.y - p.y);
    if (!(length > 0.0f)) continue;
    const Vec2 u{(q.x - p.x) / length, (q.y - p.y) / length};
    // An edge is 2r long and a dash starts every 0.5r, which gives four dashes of 0.3r with gaps
    // of 0.2r. With r = 10 they run 0–3, 5–8, 10–13 and 15–18 of 20.
    const int dashes = static_cast<int>(std::ceil(length / step));
    for (int k = 0; k < dashes; ++k) {
      const float from = step * static_cast<float>(k);
      const float to = std::min(from + 0.3f * r, length);
      // Rounding in the division can yield one dash too many, starting at the end of the edge; it
      // has no length and is skipped. Written as a negation, the test also drops NaN.
      if (!(to > from)) continue;
      stroke_line(painter, p + u * from, p + u * to, color, 1.5f);
    }
  }
  painter.circle_stroke({c.x + r, c.y - 0.1f * r}, 0.15f * r, color, 1.5f);
}

void draw_pocket_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.38f);
  painter.rect_stroke(square_around(c, r), color, Rounding::same(1.0f), 1.5f);
  const Color line = fainter(color, 0.7f);
  for (int k = 1; k <= 4; ++k) {
    // The four lines fall at -0.48, -0.16, 0.16 and 0.48 r from the centre, evenly spaced and
    // symmetric inside the square.
    const float y = c.y - 0.8f * r + static_cast<float>(k) * 0.32f * r;
    stroke_line(painter, {c.x - 0.8f * r, y}, {c.x + 0.8f * r, y}, line, 1.0f);
  }
}

// Borrows the V-bit drawing of the tool library, shrunk by 2 on each side. A tip diameter of 0
// gives a sharp point, and the depth marking is switched off.
void draw_vcarve_icon(Painter& painter, const Rect& rect, Color color) {
  const Rect inner = rect.shrink(2.0f);
  const tool_library::Rgba outline{color.r, color.g, color.b, color.a};
  tool_library::VbitPicture picture;
  picture.outline = outline;
  picture.fill = tool_library::multiply_linear(outline, 0.1f);
  picture.accent = outline;
  picture.depth = false;
  picture.included_angle_deg = 90.0;
  picture.tip_diameter = 0.0;
  const auto steps = tool_library::vbit_cutter({inner.min.x, inner.min.y, inner.max.x, inner.max.y}, picture);
  tool_library_ui::paint_steps(painter, steps);
}

void draw_drill_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.38f);
  painter.rect_stroke(square_around(c, r), color, Rounding::same(2.0f), 1.5f);
  // The sign pairs put one hole in each quadrant. With r = 10 the centres lie 2.56 from the middle
  // on both axes, with a radius of 0.9.
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      painter.circle_stroke({c.x + sx * 0.256f * r, c.y + sy * 0.256f * r}, 0.09f * r, color, 1.2f);
    }
  }
}

void draw_fluting_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.38f);
  painter.rect_stroke(square_around(c, r), color, Rounding::same(2.0f), 1.5f);
  // Three upright flutes, at the middle and 0.55r to either side, each 1.4r long and centred
  // vertically.
  for (float t : {-0.55f, 0.0f, 0.55f}) {
    const float x0 = c.x + t * r;
    const float top = c.y - 0.7f * r;
    std::vector<Vec2> lens;
    // Goes down the right side of the lens. The sine is 0 at both ends and 1 at j = 6, so the
    // shape is pointed at the tips and 0.2r from its axis halfway down.
    for (int j = 0; j <= 12; ++j) {
      const float f = static_cast<float>(j) / 12.0f;
      lens.push_back({x0 + 0.2f * r * std::sin(kPi * f), top + 1.4f * r * f});
    }
    // Comes back up the left side, so the points run once round the lens and the closed stroke
    // does not cross itself.
    for (int j = 12; j >= 0; --j) {
      const float f = static_cast<float>(j) / 12.0f;
      lens.push_back({x0 - 0.2f * r * std::sin(kPi * f), top + 1.4f * r * f});
    }
    stroke_path(painter, std::move(lens), color, 1.2f, true);
  }
}

namespace {

// The work surface with a pocket below, and the plug above it.
void draw_inlay(Painter& painter, const Rect& rect, Color color, float pocket_bottom_half, float plug_top_half,
                float plug_bottom_half, float pocket_top_half) {
  // The four widths are half-widths in units of r, and their order mixes pocket and plug, so check
  // it at the calls. The surface lies 0.25r below the centre and the plug ends 0.25r above it,
  // which leaves a visible gap of 0.5r.
  const auto [c, r] = frame_of(rect, 0.38f);
  stroke_path(painter,
              {{c.x - r, c.y + 0.25f * r},
               {c.x - pocket_top_half * r, c.y + 0.25f * r},
               {c.x - pocket_bottom_half * r, c.y + 0.9f * r},
               {c.x + pocket_bottom_half * r, c.y + 0.9f * r},
               {c.x + pocket_top_half * r, c.y + 0.25f * r},
               {c.x + r, c.y + 0.25f * r}},
              color, 1.5f, false);
  const std::vector<Vec2> plug = {{c.x - plug_top_half * r, c.y - 0.9f * r},
                                  {c.x + plug_top_half * r, c.y - 0.9f * r},
                                  {c.x + plug_bottom_half * r, c.y - 0.25f * r},
                                  {c.x - plug_bottom_half * r, c.y - 0.25f * r}};
  // This fill expects a convex outline; the plug is one as long as both of its half-widths are
  // positive.
  painter.convex_filled(plug, fainter(color, 0.1f));
  painter.polyline(plug, color, 1.5f, true);
}

}  // namespace

// Pocket and plug both narrow from 0.6r to 0.3r, so the sloping walls of the two match.
void draw_inlay_icon(Painter& painter, const Rect& rect, Color color) {
  draw_inlay(painter, rect, color, 0.3f, 0.6f, 0.3f, 0.6f);
}

// Equal top and bottom widths make the walls vertical. The plug at 0.4r is 0.1r narrower than the
// pocket on each side.
void draw_end_mill_inlay_icon(Painter& painter, const Rect& rect, Color color) {
  draw_inlay(painter, rect, color, 0.5f, 0.4f, 0.4f, 0.5f);
}

// The three laser icons share the factor 0.43, so their squares are the same size and a little
// larger than those of the milling kinds.
void draw_laser_outline_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.43f);
  painter.rect_stroke(square_around(c, r), color, Rounding::same(1.0f), 1.5f);
}

void draw_laser_fill_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.43f);
  // Filled before the outline is stroked, so the edge keeps its full colour on top of the tint.
  painter.rect_filled(square_around(c, r), fainter(color, 0.35f), Rounding::same(1.0f));
  painter.rect_stroke(square_around(c, r), color, Rounding::same(1.0f), 1.5f);
}

// A house: the walls, a roof that overhangs them by 0.2r on each side, and a door standing on the
// floor line.
void draw_home_position_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.38f);
  painter.rect_stroke({{c.x - 0.65f * r, c.y - 0.15f * r}, {c.x + 0.65f * r, c.y + r}}, color, Rounding::same(1.0f),
                      1.5f);
  stroke_line(painter, {c.x - 0.85f * r, c.y - 0.15f * r}, {c.x, c.y - r}, color, 1.5f);
  stroke_line(painter, {c.x, c.y - r}, {c.x + 0.85f * r, c.y - 0.15f * r}, color, 1.5f);
  painter.rect_stroke({{c.x - 0.25f * r, c.y + 0.55f * r}, {c.x + 0.25f * r, c.y + r}}, color, Rounding{}, 1.5f);
}

// The switch has no default, which lets a compiler warn when an enumerator has no case. A value
// outside the listed ones reaches the last line and gets the profile icon.
void draw_kind_icon(toolpath_model::KindIcon icon, Painter& painter, const Rect& rect, Color color) {
  using I = toolpath_model::KindIcon;
  switch (icon) {
    case I::profile: draw_profile_icon(painter, rect, color); return;
    case I::pocket: draw_pocket_icon(painter, rect, color); return;
    case I::vcarve: draw_vcarve_icon(painter, rect, color); return;
    case I::drill: draw_drill_icon(painter, rect, color); return;
    case I::fluting: draw_fluting_icon(painter, rect, color); return;
    case I::vbit_inlay: draw_inlay_icon(painter, rect, color); return;
    case I::end_mill_inlay: draw_end_mill_inlay_icon(painter, rect, color); return;
    case I::laser_line: draw_laser_outline_icon(painter, rect, color); return;
    case I::laser_fill: draw_laser_fill_icon(painter, rect, color); return;
    case I::laser_image: draw_laser_image_icon(painter, rect, color); return;
  }
  draw_profile_icon(painter, rect, color);
}

// A framed picture, with a zigzag skyline from edge to edge and a filled disc above it on the
// right.
void draw_laser_image_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, r] = frame_of(rect, 0.43f);
  painter.rect_stroke(square_around(c, r), color, Rounding::same(1.0f), 1.5f);
  painter.polyline(std::vector<Vec2>{{c.x - r, c.y + 0.6f * r}, {c.x - 0.3f * r, c.y - 0.1f * r},
                                     {c.x + 0.2f * r, c.y + 0.4f * r}, {c.x + r, c.y - 0.3f * r}},
                   color, 1.2f, false);
  painter.circle_filled({c.x + 0.45f * r, c.y - 0.5f * r}, 0.15f * r, color);
}

// --- action icons ----------------------------------------------------------------

void draw_save_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, h] = frame_of(rect, 0.38f);
  painter.rect_stroke(square_around(c, h), color, Rounding::same(2.0f), 1.5f);
  // The wide block on the lower edge and the narrow one on the upper edge turn the square into a
  // floppy disk.
  painter.rect_filled({{c.x - 0.65f * h, c.y + 0.2f * h}, {c.x + 0.65f * h, c.y + h}}, color, Rounding::same(1.0f));
  painter.rect_filled({{c.x - 0.35f * h, c.y - h}, {c.x + 0.35f * h, c.y - 0.35f * h}}, color, Rounding::same(1.0f));
}

void draw_summary_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, a] = frame_of(rect, 0.42f);
  // The page is 2a wide and 2.3a high. With a = 0.42 of the smaller side the height comes to 0.966
  // of it, so the page just fits.
  const float b = 1.15f * a;
  const float page_height = 2.0f * b;
  painter.rect_stroke({{c.x - a, c.y - b}, {c.x + a, c.y + b}}, color, Rounding::same(2.0f), 1.4f);
  // Binder holes down the left margin, at the middles of four equal parts of a strip covering 85 %
  // of the page height.
  for (float k : {0.125f, 0.375f, 0.625f, 0.875f}) {
    painter.circle_stroke({c.x - 0.88f * a, c.y - b + 0.08f * page_height + 0.85f * page_height * k}, 0.06f * a, color,
                          1.4f);
  }
  for (int i = 0; i < 12; ++i) {
    const float y = c.y - 0.78f * b + 0.14f * b * static_cast<float>(i);
    // The twelfth line lies at -0.78 + 11 × 0.14 = 0.76 b, within the limit of 0.88 b, so a page
    // of visible size gets all twelve. For an empty rectangle b is 0 and the loop stops at once.
    if (!(y < c.y + 0.88f * b)) break;
    stroke_line(painter, {c.x - 0.72f * a, y}, {c.x + 0.88f * a, y}, color, 1.4f);
  }
}

// Two cutters side by side, 0.55h left and right of the centre. They share the shank and differ
// from the shoulders down.
void draw_tool_database_icon(Painter& painter, const Rect& rect, Color color) {
  // Plain names rather than bindings: the lambdas below capture them.
  const Frame frame = frame_of(rect, 0.38f);
  const Vec2 c = frame.c;
  const float h = frame.r;
  const Color tint = fainter(color, 0.6f);
  // The shank is left open at the bottom, where the shoulder strokes of either tool continue from
  // its two ends.
  auto shank = [&](float x) {
    stroke_path(painter,
                {{x - 0.15f * h, c.y - 0.1f * h}, {x - 0.15f * h, c.y - h}, {x + 0.15f * h, c.y - h},
                 {x + 0.15f * h, c.y - 0.1f * h}},
                color, 1.5f, false);
  };
  // The end mill.
  const float xe = c.x - 0.55f * h;
  shank(xe);
  stroke_line(painter, {xe - 0.15f * h, c.y - 0.1f * h}, {xe - 0.3f * h, c.y + 0.02f * h}, color, 1.5f);
  stroke_line(painter, {xe + 0.15f * h, c.y - 0.1f * h}, {xe + 0.3f * h, c.y + 0.02f * h}, color, 1.5f);
  stroke_path(painter,
              {{xe - 0.3f * h, c.y + 0.02f * h}, {xe - 0.3f * h, c.y + h}, {xe + 0.3f * h, c.y + h},
               {xe + 0.3f * h, c.y + 0.02f * h}},
              color, 1.5f, false);
  const float y0 = c.y + 0.15f * h;
  const float length = 0.85f * h;
  // Two slanted cutting marks, at a quarter and three quarters of the 0.85h long body. Their ends
  // stop 1 point inside the walls so they do not run into the outline.
  for (float y : {y0 + length / 4.0f, y0 + 3.0f * length / 4.0f}) {
    stroke_line(painter, {xe - 0.3f * h + 1.0f, y - 0.08f * h}, {xe + 0.3f * h - 1.0f, y + 0.08f * h}, tint, 1.0f);
  }
  // The V-bit.
  const float xv = c.x + 0.55f * h;
  shank(xv);
  stroke_line(painter, {xv - 0.15f * h, c.y - 0.1f * h}, {xv - 0.35f * h, c.y + 0.02f * h}, color, 1.5f);
  stroke_line(painter, {xv + 0.15f * h, c.y - 0.1f * h}, {xv + 0.35f * h, c.y + 0.02f * h}, color, 1.5f);
  // Both edges end at the same point on the axis, which forms the tip of the V.
  stroke_line(painter, {xv - 0.35f * h, c.y + 0.02f * h}, {xv, c.y + h}, color, 1.5f);
  stroke_line(painter, {xv + 0.35f * h, c.y + 0.02f * h}, {xv, c.y + h}, color, 1.5f);
}

namespace {

// Two strokes of an open arrowhead at `tip`, pointing along `dir` (a unit
// vector), each 0.15 h back and 0.15 h to the side.
void arrowhead(Painter& painter, Vec2 tip, Vec2 dir, float h, Color color) {
  const Vec2 back = tip - dir * (0.15f * h);
  // `dir` turned by a quarter: for (1, 0) this is (0, 0.15h), so the two strokes end equally far
  // on either side of the line.
  const Vec2 side{-dir.y * 0.15f * h, dir.x * 0.15f * h};
  stroke_line(painter, tip, back + side, color, 1.0f);
  stroke_line(painter, tip, back - side, color, 1.0f);
}

}  // namespace

// A sheet 1.8h by 1.3h with a fainter dimension line below it and another to its right. The lines
// repeat the sheet's width and height exactly, so they have to change along with the rectangle.
void draw_material_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, h] = frame_of(rect, 0.38f);
  const Color tint = fainter(color, 0.6f);
  painter.rect_stroke({{c.x - 0.9f * h, c.y - 0.65f * h}, {c.x + 0.9f * h, c.y + 0.65f * h}}, color,
                      Rounding::same(1.0f), 1.5f);
  const Vec2 left{c.x - 0.9f * h, c.y + h};
  const Vec2 right{c.x + 0.9f * h, c.y + h};
  stroke_line(painter, left, right, tint, 1.0f);
  arrowhead(painter, left, {-1.0f, 0.0f}, h, tint);
  arrowhead(painter, right, {1.0f, 0.0f}, h, tint);
  const Vec2 top{c.x + 1.25f * h, c.y - 0.65f * h};
  const Vec2 bottom{c.x + 1.25f * h, c.y + 0.65f * h};
  stroke_line(painter, top, bottom, tint, 1.0f);
  arrowhead(painter, top, {0.0f, -1.0f}, h, tint);
  arrowhead(painter, bottom, {0.0f, 1.0f}, h, tint);
}

// Faint cross-hairs with a ring and a dot. The dot is painted last so that it covers the crossing
// of the lines.
void draw_reference_icon(Painter& painter, const Rect& rect, Color color) {
  const auto [c, h] = frame_of(rect, 0.38f);
  const Color tint = fainter(color, 0.6f);
  stroke_line(painter, {c.x - h, c.y}, {c.x + h, c.y}, tint, 1.0f);
  stroke_line(painter, {c.x, c.y - h}, {c.x, c.y + h}, tint, 1.0f);
  painter.circle_stroke(c, 0.35f * h, color, 1.5f);
  painter.circle_filled(c, 0.12f * h, color);
}

// Uses fixed offsets and takes just the centre from `rect`, so it does not scale. The glyph
// reaches 10.8 to the left, 10 to the right and 8.8 up and down, and the tile must have room for
// that.
void paint_list_glyph(Painter& painter, const Rect& rect, Color color) {
  const Vec2 c = rect.center();
  for (float dy : {-7.0f, 0.0f, 7.0f}) {
    painter.circle_filled({c.x - 9.0f, c.y + dy}, 1.8f, color);
    stroke_line(painter, {c.x - 4.0f, c.y + dy}, {c.x + 10.0f, c.y + dy}, color, 1.4f);
  }
}

}  // namespace app::toolpaths_tab_view
