// On-line passes: the tool centre follows the drawn outline, each corner at
// its own radius r.
//
// Per corner (P the drawn corner, a and b the arriving and leaving
// directions of a clockwise walk):
// - sharp (r ≤ 0 or not a number): a line to P;
// - rounded: a quarter arc of radius r about the point r inside both edges;
// - internal: a concave quarter arc of radius r about P;
// - dog-bone: the circle of radius r centred r from P on the inward
//   diagonal, entered and left where it crosses the edges (√2·r from P), the
//   path passing over P;
// - T-bone: a half circle of radius r on the entry (or exit) edge, between P
//   and the edge point 2r away.
// Rounded corners, lobes and dog-bones turn with the walking direction,
// internal arcs against it.

#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/profile/rectangle/pass_moves.hpp"
#include "core/gcode/profile/rectangle/rect_cut.hpp"

namespace core::gcode::profile::rectangle {
namespace {

using fillet::FilletType;

void append_corner(std::vector<PassMove>& moves, const CornerFrame& f, float r, FilletType type,
                   std::uint8_t internal, bool anticlockwise, bool first) {
  const Vec2 p = f.p, a = f.a, b = f.b;
  const bool main_cw = !anticlockwise;  // the word of the walking direction
  if (!(r > 0.0f)) {
    moves.push_back(line_to(p, first));
    return;
  }
  const float u = r * kHalfSqrt2;
  const float v = u * u <= r * r ? u + std::sqrt(r * r - u * u) : u;
  switch (type) {
    case FilletType::TBoneEntry:
      if (!anticlockwise) {
        moves.push_back(line_to(p - 2.0f * r * a, first));
        moves.push_back(arc_to(main_cw, p, r * a));
      } else {
        moves.push_back(line_to(p, first));
        moves.push_back(arc_to(main_cw, p - 2.0f * r * a, -r * a));
      }
      return;
    case FilletType::TBoneExit:
      if (!anticlockwise) {
        moves.push_back(line_to(p, first));
        moves.push_back(arc_to(main_cw, p + 2.0f * r * b, r * b));
      } else {
        moves.push_back(line_to(p + 2.0f * r * b, first));
        moves.push_back(arc_to(main_cw, p, -r * b));
      }
      return;
    case FilletType::DogBone:
      if (!anticlockwise) {
        moves.push_back(line_to(p - v * a, true));
        moves.push_back(arc_to(main_cw, p, u * b + (v - u) * a));
        moves.push_back(arc_to(main_cw, p + v * b, u * (b - a)));
      } else {
        moves.push_back(line_to(p + v * b, true));
        moves.push_back(arc_to(main_cw, p, (u - v) * b - u * a));
        moves.push_back(arc_to(main_cw, p - v * a, u * (b - a)));
      }
      return;
    case FilletType::Regular:
      break;
  }
  if (!anticlockwise) {
    moves.push_back(line_to(p - r * a, true));
    if (internal & 1u)
      moves.push_back(arc_to(!main_cw, p + r * b, r * a));
    else
      moves.push_back(arc_to(main_cw, p + r * b, r * b));
  } else {
    moves.push_back(line_to(p + r * b, true));
    if (internal & 1u)
      moves.push_back(arc_to(!main_cw, p - r * a, -r * b));
    else
      moves.push_back(arc_to(main_cw, p - r * a, -r * a));
  }
}

}  // namespace

std::string online_cut(bool anticlockwise, const RectCutParams& q, const gcode::GCodeConfig& config) {
  const int s = start_corner(config);
  std::vector<PassMove> moves;
  moves.reserve(16);
  for (int k = 0; k < 4; ++k) {
    const int corner = visited_corner(s, k, anticlockwise);
    append_corner(moves, corner_frame(corner, q.left, q.right, q.bottom, q.top), q.corner_radius[corner],
                  q.fillet_type[corner], q.internal_corners[corner], anticlockwise, k == 0);
  }
  turn_moves(moves, q.centre_x, q.centre_y, q.rotation);
  std::string out;
  append_moves(out, moves, config);
  return out;
}

}  // namespace core::gcode::profile::rectangle
