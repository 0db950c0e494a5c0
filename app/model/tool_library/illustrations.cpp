#include "app/model/tool_library/illustrations.hpp"

#include <algorithm>
#include <cmath>

namespace app::tool_library {

namespace {

float to_linear(std::uint8_t v) {
  const float s = static_cast<float>(v) / 255.0f;
  return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t from_linear(float l) {
  l = std::clamp(l, 0.0f, 1.0f);
  const float s = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(s * 255.0f));
}

Step rect(Step::Kind kind, float x0, float y0, float x1, float y1, Rgba c, float width = 0.0f, float rounding = 0.0f) {
  return Step{kind, c, width, rounding, {{x0, y0}, {x1, y1}}};
}

Step line(Point a, Point b, Rgba c, float width) { return Step{Step::Kind::line, c, width, 0.0f, {a, b}}; }

}  // namespace

Rgba multiply_linear(Rgba c, float k) {
  const float a = std::clamp(static_cast<float>(c.a) / 255.0f * k, 0.0f, 1.0f);
  return {from_linear(to_linear(c.r) * k), from_linear(to_linear(c.g) * k), from_linear(to_linear(c.b) * k),
          static_cast<std::uint8_t>(std::lround(a * 255.0f))};
}

std::vector<Step> cutter_glyph(float cx, float cy, Rgba c) {
  const auto scaled = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 170.0 / 255.0)); };
  const Rgba flute{scaled(c.r), scaled(c.g), scaled(c.b), 170};
  return {
      rect(Step::Kind::stroked_rect, cx - 3.0f, cy - 12.0f, cx + 3.0f, cy - 2.0f, c, 1.4f, 1.0f),
      rect(Step::Kind::stroked_rect, cx - 4.5f, cy - 2.0f, cx + 4.5f, cy + 11.0f, c, 1.4f, 1.0f),
      line({cx - 4.5f, cy + 1.5f}, {cx + 4.5f, cy + 4.5f}, flute, 1.2f),
      line({cx - 4.5f, cy + 5.5f}, {cx + 4.5f, cy + 8.5f}, flute, 1.2f),
  };
}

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
  if (!p.depth) {
    top = box.y0 + 0.08f * m;
    tip = box.y1 - 0.08f * m;
    ct = top + 0.36f * (tip - top);
    ch = tip - ct;
    hw = std::min(ch * tan_t, 0.38f * m);
  } else {
    const float H = 0.42f * h;
    const float depth = std::max(std::max(p.depth_fraction, 0.15f) * H, 4.0f);
    ys = box.y1 - depth;
    out.push_back(rect(Step::Kind::filled_rect, box.x0, ys, box.x1, box.y1, multiply_linear(p.outline, 0.06f)));
    out.push_back(rect(Step::Kind::stroked_rect, box.x0, ys, box.x1, box.y1, multiply_linear(p.outline, 0.65f),
                       std::max(0.7f * sw, 1.0f)));
    out.push_back(line({box.x0, ys}, {box.x1, ys}, p.outline, sw + 0.2f));
    hw = 0.0605f * w;
    const float ch0 = std::clamp(hw / tan_t, 0.45f * H, 0.85f * H);
    top = box.y0 + 4.0f;
    ct = ys - 0.42f * ch0;
    tip = std::min(ct + ch0, box.y1 - std::clamp(0.035f * m, 2.0f, 6.0f));
    ch = tip - ct;
  }
  const float r = std::min(ch * tan_t, hw);
  const float ft = p.tip_diameter <= 0.001 ? 0.0f : std::max(std::min(0.18f * r, 0.35f * r), 1.2f);

  out.push_back(rect(Step::Kind::filled_rect, cx - hw, top, cx + hw, ct, p.fill));
  std::vector<Point> tips = ft > 0.5f ? std::vector<Point>{{cx + ft, tip}, {cx - ft, tip}} : std::vector<Point>{{cx, tip}};
  Step cone{Step::Kind::filled_path, p.fill, 0.0f, 0.0f, {{cx - r, ct}, {cx + r, ct}}};
  cone.points.insert(cone.points.end(), tips.begin(), tips.end());
  out.push_back(cone);
  std::vector<Point> outline{{cx - hw, top}, {cx + hw, top}, {cx + hw, ct}};
  outline.insert(outline.end(), tips.begin(), tips.end());
  outline.push_back({cx - hw, ct});
  for (std::size_t i = 0; i < outline.size(); ++i) {
    out.push_back(line(outline[i], outline[(i + 1) % outline.size()], p.outline, sw));
  }
  if (p.depth) {
    const float k = std::clamp((ys - ct) / std::max(ch, 1.0f), 0.0f, 1.0f);
    const float ws = r + k * (ft - r);
    out.push_back(line({cx - ws, ys}, {cx - ft, tip}, p.accent, sw + 0.2f));
    out.push_back(line({cx + ws, ys}, {cx + ft, tip}, p.accent, sw + 0.2f));
    out.push_back(Step{Step::Kind::dot, p.accent, std::clamp(0.013f * m, 1.4f, 2.2f), 0.0f, {{cx, tip}}});
  }
  return out;
}

}  // namespace app::tool_library
