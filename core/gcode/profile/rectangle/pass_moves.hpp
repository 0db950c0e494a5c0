#pragma once
// What the rectangle passes share: the corner frame, the moves of a pass
// before and after the turn, and the text of a move.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/profile/rectangle/rect_cut.hpp"
#include "core/gcode/motion/rotation_transform.hpp"

namespace core::gcode::profile::rectangle {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};
inline Vec2 operator+(Vec2 p, Vec2 q) { return {p.x + q.x, p.y + q.y}; }
inline Vec2 operator-(Vec2 p, Vec2 q) { return {p.x - q.x, p.y - q.y}; }
inline Vec2 operator-(Vec2 p) { return {-p.x, -p.y}; }
inline Vec2 operator*(float k, Vec2 p) { return {k * p.x, k * p.y}; }

inline constexpr float kHalfSqrt2 = 0.70710677f;  // 1/√2

// Corner k of a rectangle with the given edges: its point and the unit
// directions of the edge that arrives at it (a) and leaves it (b) on a
// clockwise walk.
struct CornerFrame {
  Vec2 p;
  Vec2 a;
  Vec2 b;
};
inline CornerFrame corner_frame(int k, float left, float right, float bottom, float top) {
  switch (k & 3) {
    case 0:
      return {{left, top}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    case 1:
      return {{right, top}, {1.0f, 0.0f}, {0.0f, -1.0f}};
    case 2:
      return {{right, bottom}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    default:
      return {{left, bottom}, {-1.0f, 0.0f}, {0.0f, 1.0f}};
  }
}

// The start corner: the configured index modulo 4.
inline int start_corner(const gcode::GCodeConfig& config) { return static_cast<int>(config.start_point_index & 3u); }

// The corner visited at position k (0 to 3) of a walk from start corner s:
// the corners after s in the walking direction, s itself last.
inline int visited_corner(int s, int k, bool anticlockwise) {
  return anticlockwise ? ((s - 1 - k) & 3) : ((s + 1 + k) & 3);
}

// One move of a pass. Lines carry an end point; arcs also the centre
// relative to their start.
struct PassMove {
  enum class Word : std::uint8_t { G1, G2, G3 };
  Word word = Word::G1;
  rotation_transform::MoveTarget target;
  bool feed = false;  // the line carries the feed word
};

inline PassMove line_to(Vec2 end, bool feed) { return {PassMove::Word::G1, {end.x, end.y, {}, {}}, feed}; }
// A zero offset component is written as 0, never -0, whatever sign the
// arithmetic left it with.
inline PassMove arc_to(bool clockwise, Vec2 end, Vec2 offset) {
  return {clockwise ? PassMove::Word::G2 : PassMove::Word::G3, {end.x, end.y, offset.x + 0.0f, offset.y + 0.0f},
          false};
}

// Every move turned counter-clockwise by `degrees` about the centre.
void turn_moves(std::vector<PassMove>& moves, float centre_x, float centre_y, float degrees);

// Appends the moves as body text: "G1 X Y[ F]", "G2|G3 X Y I J[ F]"; an
// absent number is written as 0.
void append_moves(std::string& out, const std::vector<PassMove>& moves, const gcode::GCodeConfig& config);

// The cutter radius the passes work with.
inline float cutter_radius(const gcode::GCodeConfig& config) { return config.cutter_diameter * 0.5f; }

}  // namespace core::gcode::profile::rectangle
