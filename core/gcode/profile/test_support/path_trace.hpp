#pragma once
// Test support: reads the moves of a body text back as lines and arcs so
// that tests can sample the path the tool centre follows.

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::profile::test_support {

struct Vec {
  double x = 0.0;
  double y = 0.0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
inline double norm(Vec a) { return std::hypot(a.x, a.y); }
inline double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }

constexpr double kPi = 3.14159265358979323846;

struct Move {
  int g = 1;  // 1 line, 2 clockwise arc, 3 counter-clockwise arc
  Vec from;
  Vec to;
  Vec centre;  // arcs only
  bool has_feed = false;

  bool is_arc() const { return g == 2 || g == 3; }
  double radius() const { return norm(from - centre); }
  // The turn from start to end in the arc's direction, in (0, 2π]: an arc
  // that ends where it starts is a full circle, as controllers read it.
  double sweep() const {
    const Vec a = from - centre, b = to - centre;
    double s = std::atan2(cross(a, b), a.x * b.x + a.y * b.y);
    if (g == 2) s = -s;
    if (s <= 0.0) s += 2.0 * kPi;
    return s;
  }
  Vec at(double f) const {
    if (!is_arc()) return from + (to - from) * f;
    const Vec a = from - centre;
    const double start = std::atan2(a.y, a.x);
    const double angle = start + (g == 3 ? 1.0 : -1.0) * sweep() * f;
    return centre + Vec{std::cos(angle), std::sin(angle)} * radius();
  }
};

// The moves of `text` cut from `start`. Lines that are not G1, G2 or G3
// moves are skipped.
inline std::vector<Move> trace(const std::string& text, Vec start) {
  std::vector<Move> moves;
  Vec at = start;
  core::gcode::program_reader::for_each_line(text, [&](std::string_view line) {
    Move m;
    m.from = at;
    m.to = at;
    double i = 0.0, j = 0.0;
    bool motion = false;
    core::gcode::program_reader::for_each_word(line, [&](const core::gcode::program_reader::WordView& w) {
      const double v = w.read().value_or(0.0);
      switch (w.letter) {
        case 'G':
          m.g = static_cast<int>(v);
          motion = m.g >= 1 && m.g <= 3;
          break;
        case 'X': m.to.x = v; break;
        case 'Y': m.to.y = v; break;
        case 'I': i = v; break;
        case 'J': j = v; break;
        case 'F': m.has_feed = true; break;
        default: break;
      }
    });
    if (!motion) return;
    m.centre = at + Vec{i, j};
    moves.push_back(m);
    at = m.to;
  });
  return moves;
}

// Points along the moves, `per_move` + 1 on each.
inline std::vector<Vec> sample(const std::vector<Move>& moves, int per_move) {
  std::vector<Vec> points;
  for (const Move& m : moves)
    for (int k = 0; k <= per_move; ++k) points.push_back(m.at(static_cast<double>(k) / per_move));
  return points;
}

}  // namespace core::gcode::profile::test_support
