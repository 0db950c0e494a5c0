#pragma once
// Test and benchmark support: glyph-like outlines of capital letters and
// figures, made by sweeping a round pen along stroke skeletons, so that they
// have what text has: round ends, arcs, holes (A, B, D, O, R, 8), reflex
// corners where strokes meet, and a few hundred boundary segments each.

#include <cmath>
#include <string_view>
#include <vector>

#include "core/geometry/boolean.hpp"
#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve::testing {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using Stroke = std::vector<PointF64>;

// An elliptic arc around (cx, cy) from angle a0 to a1 (degrees).
inline Stroke arc(double cx, double cy, double rx, double ry, double a0, double a1, int pieces = 24) {
  Stroke s;
  for (int i = 0; i <= pieces; ++i) {
    const double a = (a0 + (a1 - a0) * i / pieces) * M_PI / 180.0;
    s.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return s;
}

// Skeletons in an em box 0.6 wide and 1 high.
inline std::vector<Stroke> glyph_strokes(char c) {
  switch (c) {
    case 'A':
      return {{{0.0, 0.0}, {0.3, 1.0}, {0.6, 0.0}}, {{0.1, 0.33}, {0.5, 0.33}}};
    case 'B':
      return {{{0.05, 0.0}, {0.05, 1.0}},
              [] { Stroke s{{0.05, 1.0}, {0.3, 1.0}}; for (auto p : arc(0.3, 0.76, 0.24, 0.24, 90, -90)) s.push_back(p);
                   s.push_back({0.05, 0.52}); return s; }(),
              [] { Stroke s{{0.05, 0.52}, {0.32, 0.52}}; for (auto p : arc(0.32, 0.26, 0.26, 0.26, 90, -90)) s.push_back(p);
                   s.push_back({0.05, 0.0}); return s; }()};
    case 'C':
      return {arc(0.32, 0.5, 0.3, 0.5, 50, 310)};
    case 'D':
      return {{{0.05, 0.0}, {0.05, 1.0}},
              [] { Stroke s{{0.05, 1.0}, {0.2, 1.0}}; for (auto p : arc(0.2, 0.5, 0.38, 0.5, 90, -90)) s.push_back(p);
                   s.push_back({0.05, 0.0}); return s; }()};
    case 'E':
      return {{{0.55, 1.0}, {0.05, 1.0}, {0.05, 0.0}, {0.55, 0.0}}, {{0.05, 0.5}, {0.45, 0.5}}};
    case 'O':
      return {arc(0.3, 0.5, 0.3, 0.5, 0, 360, 32)};
    case 'R':
      return {{{0.05, 0.0}, {0.05, 1.0}},
              [] { Stroke s{{0.05, 1.0}, {0.3, 1.0}}; for (auto p : arc(0.3, 0.74, 0.26, 0.26, 90, -90)) s.push_back(p);
                   s.push_back({0.05, 0.48}); return s; }(),
              {{0.3, 0.48}, {0.58, 0.0}}};
    case 'S':
      return {[] {
        Stroke s = arc(0.3, 0.75, 0.25, 0.25, 20, 270);
        for (auto p : arc(0.3, 0.25, 0.27, 0.25, 90, -160)) s.push_back(p);
        return s;
      }()};
    case '8':
      return {arc(0.3, 0.75, 0.22, 0.24, 0, 360, 28), arc(0.3, 0.26, 0.27, 0.26, 0, 360, 32)};
    default:
      return {};
  }
}

inline constexpr std::string_view kGlyphAlphabet = "ABCDEORS8";

// The outline of one glyph of height `size` with its lower left at (x, y);
// the stroke is 0.14 of the height wide.
inline std::vector<PolygonF64> glyph_outline(char c, double x, double y, double size) {
  std::vector<Stroke> strokes = glyph_strokes(c);
  for (Stroke& s : strokes) {
    for (PointF64& p : s) p = {x + p.x * size, y + p.y * size};
  }
  return core::geometry::boolean::inflate_open_polylines(strokes, 0.07 * size);
}

// Lines of text cycling through the alphabet until the outlines hold at
// least `segments` boundary segments.
inline std::vector<PolygonF64> text_outlines(std::size_t segments, double size) {
  std::vector<PolygonF64> out;
  std::size_t count = 0;
  for (std::size_t i = 0; count < segments; ++i) {
    const double x = static_cast<double>(i % 40) * 0.85 * size;
    const double y = -static_cast<double>(i / 40) * 1.4 * size;
    for (PolygonF64& p : glyph_outline(kGlyphAlphabet[i % kGlyphAlphabet.size()], x, y, size)) {
      count += p.exterior.size() - 1;  // rings are closed
      for (const auto& h : p.holes) count += h.size() - 1;
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace core::gcode::vcarve::testing
