/*
 * Turns tool kinds into lists of drawing steps (rectangles, lines, filled paths and dots) and
 * draws nothing itself. y grows downwards, so a box's y1 is its bottom edge. kind_illustration
 * lays out a block of stock with a cutter sunk into it and hands V-bits to vbit_cutter, which can
 * also draw the cutter alone. Fills are added before the lines that belong on top of them, so the
 * order of the steps has to be kept when they are drawn. Shades are derived from the base colour
 * by multiply_linear.
 */
#include "app/model/tool_library/illustrations.hpp"

#include <algorithm>
#include <cmath>

namespace app::tool_library {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sRGB decoding curve: channel values up to 10 fall on its straight part, the rest on the
// power curve. For example, 128 becomes about 0.216.
float to_linear(std::uint8_t v) {
  const float s = static_cast<float>(v) / 255.0f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

// The inverse of to_linear. Clamping first makes a brightened channel stop at 255 instead of
// wrapping in the cast.
std::uint8_t from_linear(float l) {
  l = std::clamp(l, 0.0f, 1.0f);
  const float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(s * 255.0f));
}

// The two points are opposite corners. Filled rectangles leave the stroke width at 0.
Step rect(Step::Kind kind, float x0, float y0, float x1, float y1, Rgba c, float width = 0.0f, float rounding = 0.0f) {
  return Step{kind, c, width, rounding, {{x0, y0}, {x1, y1}}};
}

Step line(Point a, Point b, Rgba c, float width) { return Step{Step::Kind::line, c, width, 0.0f, {a, b}}; }

}  // namespace

// Scales colour and alpha by the same factor, the channels in linear light and alpha directly, as
// it has no curve. Opaque white times 0.1 gives 89 in each channel and an alpha of 26.
Rgba multiply_linear(Rgba c, float k) {
  const float a = std::clamp(static_cast<float>(c.a) / 255.0f * k, 0.0f, 1.0f);
  return {from_linear(to_linear(c.r) * k), from_linear(to_linear(c.g) * k), from_linear(to_linear(c.b) * k),
          static_cast<std::uint8_t>(std::lround(a * 255.0f))};
}

// A fixed-size icon, 9 wide and 23 high before stroke width, reaching from 12 above cy to 11 below
// it. The flute lines have an alpha of 170 whatever the alpha of c.
std::vector<Step> cutter_glyph(float cx, float cy, Rgba c) {
  // Scales the stored channel value itself, without the linear conversion of multiply_linear: 255
  // becomes 170 and 128 becomes 85.
  const auto scaled = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 170.0 / 255.0)); };
  const Rgba flute{scaled(c.r), scaled(c.g), scaled(c.b), 170};
  return {
      rect(Step::Kind::stroked_rect, cx - 3.0f, cy - 12.0f, cx + 3.0f, cy - 2.0f, c, 1.4f, 1.0f),
      rect(Step::Kind::stroked_rect, cx - 4.5f, cy - 2.0f, cx + 4.5f, cy + 11.0f, c, 1.4f, 1.0f),
      line({cx - 4.5f, cy + 1.5f}, {cx + 4.5f, cy + 4.5f}, flute, 1.2f),
      line({cx - 4.5f, cy + 5.5f}, {cx + 4.5f, cy + 8.5f}, flute, 1.2f),
  };
}

// Angles up to 1 count as not given and are drawn as 90 degrees; the rest are held to 20 to 150,
// so 10 becomes 20 and 170 becomes 150. The limits keep the tangent of the half angle well away
// from zero and infinity, which vbit_cutter needs because it divides by it.
double drawn_angle(double a) { return std::clamp(a > 1.0 ? a : 90.0, 20.0, 150.0); }

std::vector<Step> vbit_cutter(const Box& box, const VbitPicture& p) {
  std::vector<Step> out;
  const float w = box.width();
  const float h = box.height();
  const float m = std::min(w, h);
  const float cx = (box.x0 + box.x1) / 2.0f;
  const float sw = std::clamp(0.012f * m, 1.2f, 1.8f);
  const double theta = drawn_angle(p.included_angle_deg) / 2.0 * 0.017453292;
  const float tan_t = static_cast<float>(std::tan(theta));

  float top = 0.0f, ct = 0.0f, tip = 0.0f, ch = 0.0f, hw = 0.0f, ys = 0.0f;
  // The cutter alone, filling the box. In a 100 by 100 box top is 8, tip 92 and ct 38.24, so the
  // cone is 53.76 high. At 90 degrees its half width would be the same, but is capped at 38:
  // fitting the box wins over the exact angle.
  if (!p.depth) {
    top = box.y0 + 0.08f * m;
    tip = box.y1 - 0.08f * m;
    ct = top + 0.36f * (tip - top);
    ch = tip - ct;
    hw = std::min(ch * tan_t, 0.38f * m);
  } else {
    const float H = 0.42f * h;
    // Even a depth fraction of 0 shows a cut, of 15% of the full depth and at least 4 units, so
    // the surface line stays clear of the bottom edge.
    const float depth = std::max(std::max(p.depth_fraction, 0.15f) * H, 4.0f);
    ys = box.y1 - depth;
    out.push_back(rect(Step::Kind::filled_rect, box.x0, ys, box.x1, box.y1, multiply_linear(p.outline, 0.06f)));
    out.push_back(rect(Step::Kind::stroked_rect, box.x0, ys, box.x1, box.y1, multiply_linear(p.outline, 0.65f),
                       std::max(0.7f * sw, 1.0f)));
    out.push_back(line({box.x0, ys}, {box.x1, ys}, p.outline, sw + 0.2f));
    hw = 0.0605f * w;
    // The height that gives the wanted angle at this half width, held within a range so that the
    // cone stays readable. In a 100 by 100 box at 90 degrees it would be 6.05 and is raised to
    // 18.9, so the angle drawn is steeper than the real one.
    const float ch0 = std::clamp(hw / tan_t, 0.45f * H, 0.85f * H);
    top = box.y0 + 4.0f;
    // Leaves 42% of the cone's planned height above the surface; the next line keeps the tip off
    // the bottom of the box.
    ct = ys - 0.42f * ch0;
    tip = std::min(ct + ch0, box.y1 - std::clamp(0.035f * m, 2.0f, 6.0f));
    ch = tip - ct;
  }
  const float r = std::min(ch * tan_t, hw);
  // The tip diameter only decides between a point and a flat; it is not drawn to scale. The flat's
  // half width is 18% of the cone's radius and at least 1.2, so that it can be seen.
  const float ft = p.tip_diameter <= 0.001 ? 0.0f : std::max(std::min(0.18f * r, 0.35f * r), 1.2f);

  out.push_back(rect(Step::Kind::filled_rect, cx - hw, top, cx + hw, ct, p.fill));
  // The right end comes first, so both the cone and the outline run on from the right shoulder
  // without crossing themselves.
  std::vector<Point> tips = ft > 0.5f ? std::vector<Point>{{cx + ft, tip}, {cx - ft, tip}} : std::vector<Point>{{cx, tip}};
  Step cone{Step::Kind::filled_path, p.fill, 0.0f, 0.0f, {{cx - r, ct}, {cx + r, ct}}};
  cone.points.insert(cone.points.end(), tips.begin(), tips.end());
  out.push_back(cone);
  std::vector<Point> outline{{cx - hw, top}, {cx + hw, top}, {cx + hw, ct}};
  outline.insert(outline.end(), tips.begin(), tips.end());
  outline.push_back({cx - hw, ct});
  // The modulo joins the last point to the first and closes the outline.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    out.push_back(line(outline[i], outline[(i + 1) % outline.size()], p.outline, sw));
  }
  if (p.depth) {
    // Finds how far down the cone the surface lies, to start the accent lines on its flanks there.
    // With 42% of the cone above the surface, a radius of 6.05 and a sharp tip, the half width
    // there is about 3.51. The floor of 1 avoids dividing by zero.
    const float k = std::clamp((ys - ct) / std::max(ch, 1.0f), 0.0f, 1.0f);
    const float ws = r + k * (ft - r);
    out.push_back(line({cx - ws, ys}, {cx - ft, tip}, p.accent, sw + 0.2f));
    out.push_back(line({cx + ws, ys}, {cx + ft, tip}, p.accent, sw + 0.2f));
    out.push_back(Step{Step::Kind::dot, p.accent, std::clamp(0.013f * m, 1.4f, 2.2f), 0.0f, {{cx, tip}}});
  }
  return out;
}

// The floor of 1 keeps the flute pitch positive in a box too small for the band.
float flute_length(const FluteBand& band) {
  const float yf = band.ya + band.start * (band.yb - band.ya);
  return std::max(band.yb - yf, 1.0f);
}

void append_flutes(std::vector<Step>& out, const FluteBand& band, Rgba color, float width) {
  constexpr int kSegments = 14;
  const float xl = band.cx - band.hw + 1.0f;
  const float xr = band.cx + band.hw - 1.0f;
  const float yf = band.ya + band.start * (band.yb - band.ya);
  // Each curve rises 1.15 pitches, so the curves fit if the divisor is at least their number plus
  // 0.15: four need 4.15 and are given 4.2. A change to one of the two numbers needs a look at the
  // other.
  const float pitch = flute_length(band) / band.divisor;
  const float rise = 1.15f * pitch;
  for (int k = 0; k < band.curves; ++k) {
    const float yk = yf + static_cast<float>(k) * pitch;
    const float ye = std::min(yk + rise, band.yb);
    Point previous{xl, yk};
    for (int i = 1; i <= kSegments; ++i) {
      // Moving across on a cosine while going down evenly gives the S shape of a helix seen from
      // the side, steepest at the edges.
      const float ease = static_cast<float>((1.0 - std::cos(kPi * i / kSegments)) / 2.0);
      const Point next{xl + (xr - xl) * ease, yk + (ye - yk) * static_cast<float>(i) / kSegments};
      out.push_back(line(previous, next, color, width));
      previous = next;
    }
  }
}

std::vector<Step> kind_illustration(const Box& box, ToolType type, Rgba base, Rgba accent, double included_angle_deg,
                                    double tip_diameter) {
  const Rgba fill = multiply_linear(base, 0.1f);
  // V-bits leave here before anything is added, so their case in the switch only completes it. The
  // angle and the tip diameter matter to no other kind.
  if (type == ToolType::v_bit) {
    return vbit_cutter(box, {base, fill, accent, true, 1.0f, included_angle_deg, tip_diameter});
  }
  const Rgba dim = multiply_linear(base, 0.65f);
  const float w = box.width();
  const float h = box.height();
  const float cx = (box.x0 + box.x1) / 2.0f;

  std::vector<Step> out;
  // The same proportions as in vbit_cutter at full depth, so the surface and the shank stay in
  // place from one kind to the next.
  const float hm = 0.42f * h;
  const float ys = box.y1 - hm;
  out.push_back(rect(Step::Kind::filled_rect, box.x0, ys, box.x1, box.y1, multiply_linear(base, 0.06f)));
  out.push_back(rect(Step::Kind::stroked_rect, box.x0, ys, box.x1, box.y1, dim, 1.1f));
  out.push_back(line({box.x0, ys}, {box.x1, ys}, base, 1.8f));
  const float hw = 0.0605f * w;
  const float top = box.y0 + 4.0f;

  constexpr float kOutline = 1.6f;
  constexpr float kFlute = 1.1f;
  const auto outline = [&](const std::vector<Point>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      out.push_back(line(points[i], points[(i + 1) % points.size()], base, kOutline));
    }
  };
  const auto path = [](Rgba c, std::vector<Point> points) {
    return Step{Step::Kind::filled_path, c, 0.0f, 0.0f, std::move(points)};
  };
  const auto dot = [&](Point at) { out.push_back(Step{Step::Kind::dot, accent, 2.2f, 0.0f, {at}}); };

  switch (type) {
    case ToolType::end_mill: {
      const float b = ys + 0.42f * hm;
      out.push_back(rect(Step::Kind::filled_rect, cx - hw, top, cx + hw, b, fill));
      outline({{cx - hw, top}, {cx + hw, top}, {cx + hw, b}, {cx - hw, b}});
      append_flutes(out, {cx, hw, top, b, 0.22f, 4.2f, 4}, dim, kFlute);
      out.push_back(line({cx - hw, b}, {cx + hw, b}, accent, 2.0f));
      break;
    }
    case ToolType::ball_nose: {
      const float b = ys + 0.18f * hm;
      out.push_back(rect(Step::Kind::filled_rect, cx - hw, top, cx + hw, b, fill));
      std::vector<Point> ball;
      // From 0 to pi with y downwards, the points run from the right side through the lowest point
      // to the left.
      for (int i = 0; i <= 14; ++i) {
        const double a = kPi * i / 14.0;
        ball.push_back({cx + hw * static_cast<float>(std::cos(a)), b + hw * static_cast<float>(std::sin(a))});
      }
      out.push_back(path(fill, ball));
      std::vector<Point> edge{{cx - hw, top}, {cx + hw, top}, {cx + hw, b}};
      // Skips the first point of the ball, which is the corner already at the end of edge, so no
      // line of zero length is drawn.
      edge.insert(edge.end(), ball.begin() + 1, ball.end());
      outline(edge);
      const FluteBand band{cx, hw, top, b, 0.22f, 3.2f, 3};
      append_flutes(out, band, dim, kFlute);
      // The flute that wraps round onto the ball, ending at its lowest point.
      const float xl = cx - hw + 1.0f;
      const Point from{xl, b - 0.08f * flute_length(band)};
      const Point to{cx, b + hw};
      Point previous = from;
      for (int i = 1; i <= 14; ++i) {
        const float ease = static_cast<float>((1.0 - std::cos(kPi * i / 14.0)) / 2.0);
        const Point next{xl + (to.x - xl) * ease, from.y + (to.y - from.y) * static_cast<float>(i) / 14.0f};
        out.push_back(line(previous, next, dim, kFlute));
        previous = next;
      }
      dot(to);
      break;
    }
    case ToolType::tapered_ball_nose: {
      // The taper starts well above the surface and narrows to 30% of the shank's half width at
      // yb, the centre of the small ball.
      const float sb = ys - 0.75f * hm;
      const float rb = 0.3f * hw;
      const float yb = ys + 0.55f * hm;
      out.push_back(rect(Step::Kind::filled_rect, cx - hw, top, cx + hw, sb, fill));
      std::vector<Point> edge{{cx - hw, top}, {cx + hw, top}, {cx + hw, sb}, {cx + rb, yb}};
      // Leaves out 0 and 180 degrees, because those two points are added by name before and after
      // the loop.
      for (int deg = 15; deg <= 165; deg += 15) {
        const double a = deg * kPi / 180.0;
        edge.push_back({cx + rb * static_cast<float>(std::cos(a)), yb + rb * static_cast<float>(std::sin(a))});
      }
      edge.push_back({cx - rb, yb});
      edge.push_back({cx - hw, sb});
      // Drops the two top corners, since the rectangle has filled the shank already and a second
      // layer of this translucent fill would show.
      out.push_back(path(fill, std::vector<Point>(edge.begin() + 2, edge.end())));
      outline(edge);
      append_flutes(out, {cx, hw, top, sb, 0.4f, 2.2f, 2}, dim, kFlute);
      dot({cx, yb + rb});
      break;
    }
    case ToolType::drill: {
      // A 118 degree point; in a very small box the upper bound wins.
      const float pt = std::max(std::min(hw / 1.6642795f, 0.45f * hm), std::min(10.0f, 0.45f * hm));
      const float b = ys + 0.22f * hm;
      // Keeps the point at least 4 units off the bottom of the box. In a 100 by 100 box the shank
      // ends at 67.24 and the point, 10 long, at 77.24, so the limit of 96 has no effect.
      const float t = std::min(b + pt, box.y1 - 4.0f);
      out.push_back(rect(Step::Kind::filled_rect, cx - hw, top, cx + hw, b, fill));
      out.push_back(path(fill, {{cx - hw, b}, {cx + hw, b}, {cx, t}}));
      outline({{cx - hw, top}, {cx + hw, top}, {cx + hw, b}, {cx, t}, {cx - hw, b}});
      append_flutes(out, {cx, hw, top, b, 0.22f, 4.2f, 4}, dim, kFlute);
      out.push_back(line({cx, b}, {cx, t}, accent, 1.5f));
      dot({cx, t});
      break;
    }
    case ToolType::v_bit:
      break;
  }
  return out;
}

}  // namespace app::tool_library
