#pragma once
// Cutter pictures as lists of painting steps: the cutter glyph of the tool
// database's header badge and the V-bit drawing (a plain icon, or a depth
// diagram with the cutter sunk into a block of material). They only
// describe; a painter adapter in the interface paints them.

#include <cstdint>
#include <vector>

#include "app/model/tool_library/library_tool.hpp"

namespace app::tool_library {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;  // premultiplied alpha
  bool operator==(const Rgba&) const = default;
};

// The colour multiplied by k in linear space, all four channels.
Rgba multiply_linear(Rgba c, float k);

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Point&) const = default;
};

struct Box {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  bool operator==(const Box&) const = default;
};

struct Step {
  enum class Kind : std::uint8_t { filled_rect, stroked_rect, line, filled_path, dot };
  Kind kind = Kind::line;
  Rgba color;
  float width = 0.0f;     // stroke width, or a dot's diameter
  float rounding = 0.0f;  // corner radius of rectangles
  std::vector<Point> points;  // rectangle corners (2), line ends (2), path, dot centre (1)
};

// The glyph centred at (cx, cy): 9 x 23 points whatever the space around.
std::vector<Step> cutter_glyph(float cx, float cy, Rgba color);

// The included angle a V-bit is drawn with: A above 1 else 90, within
// [20, 150] degrees.
double drawn_angle(double included_angle_deg);

struct VbitPicture {
  Rgba outline{}, fill{}, accent{};
  bool depth = false;          // a depth diagram rather than a plain icon
  float depth_fraction = 0.5f;
  double included_angle_deg = 90.0;
  double tip_diameter = 0.0;  // only above 0.001 or not matters
};

std::vector<Step> vbit_cutter(const Box& box, const VbitPicture& picture);

// Helical flutes seen from the side, across a cutter of half-width `hw`
// centred on `cx`: `curves` curves in the band from `ya` down to `yb`,
// starting `start` of the way down, one pitch being the flute length over
// `divisor`. Each curve is 14 line segments of `width` in `color`.
struct FluteBand {
  float cx = 0.0f, hw = 0.0f, ya = 0.0f, yb = 0.0f;
  float start = 0.0f, divisor = 1.0f;
  int curves = 0;
};
float flute_length(const FluteBand& band);
void append_flutes(std::vector<Step>& out, const FluteBand& band, Rgba color, float width);

// The picture of a cutter kind in `box`: the kind's cutter in a block of
// material, drawn in `base` with its cutting parts in `accent`. Angle and
// tip only shape a V-bit.
std::vector<Step> kind_illustration(const Box& box, ToolType type, Rgba base, Rgba accent, double included_angle_deg,
                                    double tip_diameter);

}  // namespace app::tool_library
