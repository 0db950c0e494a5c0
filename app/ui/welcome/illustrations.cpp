/*
 * Paints two machine drawings from fixed coordinates around the middle of the given rectangle. A
 * Frame, built anew for a call, holds the centre, scale and theme colours, and turns those
 * coordinates into screen positions. Both drawings paint the shared stock block first and then the
 * tool over it, so the order of the painter calls decides what covers what. Nothing is kept
 * between calls.
 */
#include "app/ui/welcome/illustrations.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/model/welcome/splash_layout.hpp"

namespace app::welcome_screen {
namespace {

using theme::Color32;
using widgets::Rect;
using widgets::Rounding;
using widgets::Vec2;

// A colour given premultiplied, as straight alpha.
Color32 premultiplied(int r, int g, int b, int a) {
  // Zero alpha returns early because the division below needs a nonzero a. For (42, 92, 174, 180)
  // the red is 42 * 255 / 180 = 59.5, rounded to 60, and the result is {60, 130, 247, 180}. The
  // cap at 255 covers a channel larger than its alpha.
  if (a == 0) return {0, 0, 0, 0};
  const auto un = [a](int c) { return static_cast<std::uint8_t>(std::min(255L, std::lround(c * 255.0 / a))); };
  return {un(r), un(g), un(b), static_cast<std::uint8_t>(a)};
}

Rounding radius(float r) { return Rounding::same(std::min(std::round(r), 255.0f)); }

// Holds the painter by reference, so a Frame must not outlive the painter it was made from.
struct Frame {
  widgets::Painter& painter;
  float cx, cy, s;
  Color32 text;  // the weak text colour is the text colour at alpha 153
  Color32 weak;
  Color32 faint;

  // Offsets are in drawing units with y growing downwards: with centre (100, 80) and scale 2,
  // at(-42, 18) is (16, 116).
  Vec2 at(float x, float y) const { return {cx + x * s, cy + y * s}; }
  Rect box(float x0, float y0, float x1, float y1) const { return {at(x0, y0), at(x1, y1)}; }
  Color32 w(std::uint8_t alpha) const { return {text.r, text.g, text.b, alpha}; }
};

Frame frame_for(widgets::Painter& painter, const theme::Style& style, const Rect& rect) {
  const theme::Visuals& v = style.visuals;
  return Frame{painter,
               rect.center().x,
               rect.center().y,
               illustration_scale(rect.width(), rect.height()),
               v.text,
               theme::weak_text_color(v.dark_mode),
               v.faint_bg};
}

// The top edge at y = 8 is the level the tools are drawn against: the cutter reaches down to 10
// and the laser beam ends at 8.
void stock(const Frame& f) {
  const Rect r = f.box(-60, 8, 60, 36);
  f.painter.rect_filled(r, f.faint, radius(3 * f.s));
  f.painter.rect_stroke(r, f.weak, radius(3 * f.s), 1.2f);
}

}  // namespace

void draw_cnc_illustration(widgets::Painter& p, const theme::Style& style, const Rect& rect, bool highlight) {
  const Frame f = frame_for(p, style, rect);
  // The accent as stored (premultiplied) and the same bytes with other alphas.
  const Color32 stored = highlight ? Color32{59, 130, 246, 255} : Color32{42, 92, 174, 180};
  // The highlighted accent is opaque, so it needs no conversion; at rest the cutter gets the
  // straight-alpha form.
  const Color32 full = highlight ? stored : premultiplied(42, 92, 174, 180);
  const auto a = [&](std::uint8_t alpha) { return Color32{stored.r, stored.g, stored.b, alpha}; };
  const float s = f.s;

  stock(f);
  // The extra 1 is not scaled, which keeps this line one unit of screen space below the stock's
  // top edge at whatever size the drawing has.
  p.line({f.cx - 56 * s, f.cy + 8 * s + 1}, {f.cx + 56 * s, f.cy + 8 * s + 1}, f.w(60), 1.0f);
  p.line(f.at(-42, 18), f.at(42, 18), a(100), 2 * s);
  p.line(f.at(-28, 26), f.at(28, 26), a(100), 2 * s);
  // Spindle body and collet.
  p.rect_filled(f.box(-9, -43, 9, -17), f.w(50), radius(3 * s));
  p.rect_stroke(f.box(-9, -43, 9, -17), f.weak, radius(3 * s), 1.2f);
  p.rect_filled(f.box(-5, -17, 5, -9), f.w(65), radius(s));
  p.rect_stroke(f.box(-5, -17, 5, -9), f.weak, radius(s), 1.0f);
  // Cutter.
  const std::array<Vec2, 4> cutter{f.at(-3.5f, -9), f.at(3.5f, -9), f.at(3.5f, 10), f.at(-3.5f, 10)};
  // Painted after the stock, so the tip from y = 8 to 10 shows over the block and looks sunk into
  // it.
  p.convex_filled(cutter, full);
  // Chips.
  p.circle_filled(f.at(-8, 4), 1.5f * s, a(120));
  p.circle_filled(f.at(-12, 8), 1.2f * s, a(120));
  p.circle_filled(f.at(8, 5), 1.3f * s, a(120));
  p.circle_filled(f.at(11, 9), s, a(120));
}

// The last parameter is unnamed because the laser drawing looks the same with or without
// highlight.
void draw_laser_illustration(widgets::Painter& p, const theme::Style& style, const Rect& rect, bool) {
  const Frame f = frame_for(p, style, rect);
  const auto a = [](std::uint8_t alpha) { return Color32{255, 120, 40, alpha}; };
  const float s = f.s;

  stock(f);
  p.line(f.at(-45, 22), f.at(45, 22), premultiplied(140, 66, 22, 140), 1.5f * s);
  // Head and nozzle.
  p.rect_filled(f.box(-15, -43, 15, -25), f.w(55), radius(3 * s));
  p.rect_stroke(f.box(-15, -43, 15, -25), f.weak, radius(3 * s), 1.2f);
  p.circle_filled(f.at(0, -23), 4 * s, f.w(80));
  p.circle_stroke(f.at(0, -23), 4 * s, f.weak, 1.0f);
  // Beam.
  p.line(f.at(-12, -21), f.at(0, 8), a(160), 1.5f * s);
  p.line(f.at(12, -21), f.at(0, 8), a(160), 1.5f * s);
  p.line(f.at(0, -21), f.at(0, 8), a(200), 2 * s);
  const std::array<Vec2, 3> cone{f.at(-12, -21), f.at(12, -21), f.at(0, 8)};
  p.convex_filled(cone, premultiplied(30, 14, 5, 30));
  // Glow and sparks.
  p.circle_filled(f.at(0, 8), 10 * s, premultiplied(25, 18, 6, 25));
  p.circle_filled(f.at(0, 8), 6 * s, premultiplied(50, 35, 12, 50));
  p.circle_filled(f.at(0, 8), 3.5f * s, premultiplied(100, 71, 24, 100));
  p.circle_filled(f.at(0, 8), 2 * s, premultiplied(255, 240, 200, 255));
  for (const Vec2 spark : {f.at(-10, 3), f.at(11, 4), f.at(-7, 12), f.at(9, 14), f.at(-14, 9), f.at(13, 8)}) {
    p.circle_filled(spark, 1.2f * s, premultiplied(140, 99, 33, 140));
  }
  // Five dashes 8 long start at x = -30, -15, 0, 15 and 30; the last ends at 38, inside the
  // stock's right edge at 60.
  for (int i = 0; i < 5; ++i) {
    const float x = -30.0f + 15.0f * static_cast<float>(i);
    p.line(f.at(x, 28), f.at(x + 8, 28), premultiplied(70, 33, 11, 70), 1.0f);
  }
}

}  // namespace app::welcome_screen
