// Inside passes: the tool centre runs on the tool-centre rectangle (the
// drawn edges moved inwards by the cutter radius R).
//
// Per corner, with P the tool-centre corner, a and b the arriving and
// leaving directions of a clockwise walk, r the drawn radius and c the
// tool-centre radius:
// - sharp (r ≤ 0 or not a number): a line to P;
// - dog-bone (r ≥ R): the tool reaches into the corner along its diagonal
//   until it touches the drawn corner, on a half circle of radius
//   ρ = max(0, r − R) entered and left by 45° arcs of radius R that pivot
//   on the drawn edges; the material taken beyond the corner is a disc of
//   radius r that passes through the drawn corner;
// - T-bone (r ≥ R): a half disc of radius r centred on the drawn entry (or
//   exit) edge at r from the corner, cut by a quarter arc of radius R that
//   pivots on the edge and a half circle of radius c;
// - internal corner: a concave arc of radius r about P;
// - rounded corner: the tool-centre arc of radius c, written when r > R.
// The anticlockwise walk cuts the same shapes backwards.

#include <algorithm>
#include <string>
#include <vector>

#include "core/gcode/profile/rectangle/pass_moves.hpp"
#include "core/gcode/profile/rectangle/rect_cut.hpp"

namespace core::gcode::profile::rectangle {
namespace {

using fillet::FilletType;

enum class Treatment { Sharp, Fillet, Internal, DogBone, TBoneEntry, TBoneExit };

Treatment inside_treatment(float r, float big_r, FilletType type, std::uint8_t internal) {
  if (!(r > 0.0f)) return Treatment::Sharp;
  if (big_r <= r) {
    if (type == FilletType::DogBone) return Treatment::DogBone;
    if (type == FilletType::TBoneEntry) return Treatment::TBoneEntry;
    if (type == FilletType::TBoneExit) return Treatment::TBoneExit;
  }
  if (internal & 1u) return Treatment::Internal;
  return Treatment::Fillet;
}

// Whether the first line of a corner's moves carries the feed word when the
// corner is not the first one of the pass.
bool later_line_has_feed(Treatment t, bool anticlockwise) {
  switch (t) {
    case Treatment::Sharp:
    case Treatment::TBoneEntry:
    case Treatment::TBoneExit:
      return false;
    case Treatment::DogBone:
      return true;
    case Treatment::Fillet:
    case Treatment::Internal:
      return !anticlockwise;
  }
  return false;
}

void append_corner(std::vector<PassMove>& moves, const CornerFrame& f, Treatment t, float r, float c, float big_r,
                   bool anticlockwise, bool first) {
  const Vec2 p = f.p, a = f.a, b = f.b;
  const bool feed = first || later_line_has_feed(t, anticlockwise);
  const float s = kHalfSqrt2;
  const float rho = std::max(0.0f, r - big_r);
  const float h = 0.29289323f * big_r;
  const float d = 0.41421354f * big_r + 2.0f * s * rho;
  const float sr = s * rho;
  const Vec2 tip = p + h * a - h * b;
  constexpr bool kCw = true, kCcw = false;
  if (!anticlockwise) {
    switch (t) {
      case Treatment::Sharp:
        moves.push_back(line_to(p, feed));
        return;
      case Treatment::Fillet:
        moves.push_back(line_to(p - c * a, feed));
        if (big_r < r) moves.push_back(arc_to(kCw, p + c * b, c * b));
        return;
      case Treatment::Internal:
        moves.push_back(line_to(p - r * a, feed));
        moves.push_back(arc_to(kCcw, p + r * b, r * a));
        return;
      case Treatment::DogBone:
        moves.push_back(line_to(p - d * a, feed));
        if (rho > 0.001f) {
          moves.push_back(arc_to(kCcw, p + (h - 2.0f * sr) * a - h * b, -big_r * b));
          moves.push_back(arc_to(kCw, tip, sr * (a + b)));
          moves.push_back(arc_to(kCw, p + h * a + (2.0f * sr - h) * b, sr * (b - a)));
        } else {
          moves.push_back(arc_to(kCcw, tip, -big_r * b));
        }
        moves.push_back(arc_to(kCcw, p + d * b, (s * big_r) * (a + b)));
        return;
      case Treatment::TBoneEntry:
        moves.push_back(line_to(p - (c + r) * a, feed));
        moves.push_back(arc_to(kCcw, p - 2.0f * c * a - big_r * b, -big_r * b));
        moves.push_back(arc_to(kCw, p - c * a - (big_r + c) * b, c * a));
        moves.push_back(arc_to(kCw, p - big_r * b, c * b));
        return;
      case Treatment::TBoneExit:
        moves.push_back(line_to(p + big_r * a, feed));
        moves.push_back(arc_to(kCw, p + (big_r + c) * a + c * b, c * b));
        moves.push_back(arc_to(kCw, p + big_r * a + 2.0f * c * b, -c * a));
        moves.push_back(arc_to(kCcw, p + (big_r + 2.0f * c) * b, big_r * b));
        return;
    }
    return;
  }
  switch (t) {
    case Treatment::Sharp:
      moves.push_back(line_to(p, feed));
      return;
    case Treatment::Fillet:
      moves.push_back(line_to(p + c * b, feed));
      if (big_r < r) {
        moves.push_back(arc_to(kCcw, p - c * a, -c * a));
        moves.back().feed = true;
      }
      return;
    case Treatment::Internal:
      moves.push_back(line_to(p + r * b, feed));
      moves.push_back(arc_to(kCw, p - r * a, -r * b));
      return;
    case Treatment::DogBone:
      moves.push_back(line_to(p + d * b, feed));
      if (rho > 0.001f) {
        moves.push_back(arc_to(kCw, p + h * a + (2.0f * sr - h) * b, big_r * a));
        moves.push_back(arc_to(kCcw, tip, -sr * (a + b)));
        moves.push_back(arc_to(kCcw, p + (h - 2.0f * sr) * a - h * b, sr * (b - a)));
      } else {
        moves.push_back(arc_to(kCw, tip, big_r * a));
      }
      moves.push_back(arc_to(kCw, p - d * a, -(s * big_r) * (a + b)));
      return;
    case Treatment::TBoneEntry:
      moves.push_back(line_to(p - big_r * b, feed));
      moves.push_back(arc_to(kCcw, p - c * a - (big_r + c) * b, -c * a));
      moves.push_back(arc_to(kCcw, p - 2.0f * c * a - big_r * b, c * b));
      moves.push_back(arc_to(kCw, p - (big_r + 2.0f * c) * a, -big_r * a));
      return;
    case Treatment::TBoneExit:
      moves.push_back(line_to(p + (big_r + 2.0f * c) * b, feed));
      moves.push_back(arc_to(kCw, p + big_r * a + 2.0f * c * b, big_r * a));
      moves.push_back(arc_to(kCcw, p + (big_r + c) * a + c * b, -c * b));
      moves.push_back(arc_to(kCcw, p + big_r * a, -c * a));
      return;
  }
}

std::string inside_cut(bool anticlockwise, const RectCutParams& q, const gcode::GCodeConfig& config) {
  if (q.tool_radius == 0.0f) return online_cut(anticlockwise, q, config);
  // Also refuses edges that are not numbers.
  if (!(q.left <= q.right) || !(q.bottom <= q.top)) return std::string(kToolTooLargeComment);
  const float big_r = cutter_radius(config);
  const int s = start_corner(config);
  std::vector<PassMove> moves;
  moves.reserve(24);
  for (int k = 0; k < 4; ++k) {
    const int corner = visited_corner(s, k, anticlockwise);
    const float r = q.corner_radius[corner];
    const Treatment t = inside_treatment(r, big_r, q.fillet_type[corner], q.internal_corners[corner]);
    append_corner(moves, corner_frame(corner, q.left, q.right, q.bottom, q.top), t, r, q.tool_centre_radius[corner],
                  big_r, anticlockwise, k == 0);
  }
  turn_moves(moves, q.centre_x, q.centre_y, q.rotation);
  std::string out;
  append_moves(out, moves, config);
  return out;
}

}  // namespace

std::string clockwise_inside_cut(const RectCutParams& params, const gcode::GCodeConfig& config) {
  return inside_cut(false, params, config);
}

std::string anti_clockwise_inside_cut(const RectCutParams& params, const gcode::GCodeConfig& config) {
  return inside_cut(true, params, config);
}

}  // namespace core::gcode::profile::rectangle
