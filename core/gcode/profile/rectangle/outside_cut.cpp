// Outside passes: the tool centre runs on the tool-centre rectangle (the
// drawn edges moved outwards by the cutter radius R); nothing cuts into the
// drawn shape.
//
// Per corner (P the tool-centre corner, K = P − R·a + R·b the drawn corner,
// a and b the arriving and leaving directions of a clockwise walk, r the
// drawn radius, c the tool-centre radius, t the tool-radius argument):
// - sharp (r ≤ 0): a line to P;
// - rounded: the tool-centre arc of radius c;
// - internal (a concave quarter circle of radius r about K, between the two
//   convex points K − r·a and K + r·b): a tool wider than the notch (R > r)
//   rolls around the first convex point to Q, where it touches both, then
//   around the second; otherwise it rolls around the first, follows the
//   notch at r − R about K and rolls around the second;
// - dog-bone: the lobe is the disc of radius r centred r from K on the
//   inward diagonal; the tool goes around it at r + t, over the apex where
//   it touches K;
// - T-bone: the lobe is the disc of radius r centred on the entry (or exit)
//   edge, r from K; the tool goes around it at r + t.
// Dog-bone and T-bone lobes are kept with the part.

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/gcode/profile/rectangle/pass_moves.hpp"
#include "core/gcode/profile/rectangle/rect_cut.hpp"

namespace core::gcode::profile::rectangle {
namespace {

using fillet::FilletType;

// Where a corner's lobe lies for the lobe routine: along which edge and on
// which side of the corner, for a lobe on the entry and on the exit edge.
struct LobeSide {
  bool along_x;
  bool positive;
};
constexpr std::array<LobeSide, 4> kEntryLobe{{{false, false}, {true, false}, {false, true}, {true, true}}};
constexpr std::array<LobeSide, 4> kExitLobe{{{true, true}, {false, false}, {true, false}, {false, true}}};

PassMove arc_of(const rotation_transform::MoveTarget& target, bool clockwise) {
  return {clockwise ? PassMove::Word::G2 : PassMove::Word::G3, target, false};
}

struct Corner {
  int index;
  CornerFrame f;
  float r;  // drawn radius
  float c;  // tool-centre radius
  FilletType type;
  bool internal;
};

// The corner's moves. The start corner, which ends the pass, always gets its
// treatment's first line and its arcs only when its radius is positive.
void append_corner(std::vector<PassMove>& moves, const Corner& k, float big_r, float t, bool anticlockwise,
                   bool is_start) {
  const Vec2 p = k.f.p, a = k.f.a, b = k.f.b;
  const float r = k.r, c = k.c;
  const bool main_cw = !anticlockwise;
  const bool rounded = r > 0.0f;
  if (!rounded && !is_start) {
    moves.push_back(line_to(p, true));
    return;
  }
  switch (k.type) {
    case FilletType::TBoneEntry:
    case FilletType::TBoneExit: {
      // A lobe without a radius has no moves; the corner is then sharp.
      if (!rounded) {
        moves.push_back(line_to(p, true));
        return;
      }
      const bool entry = k.type == FilletType::TBoneEntry;
      const LobeSide side = (entry ? kEntryLobe : kExitLobe)[static_cast<std::size_t>(k.index)];
      const Vec2 corner = p - t * a + t * b;
      const Vec2 out = a - b;
      // Clockwise the entry lobe is met on its own edge's tool line, the
      // exit lobe on the other one; anticlockwise the other way round.
      const bool start_on_lobe_edge = entry != anticlockwise;
      const LobeArcs lobe = tbone_corner_arc_points_outside(side.along_x, side.positive, start_on_lobe_edge, main_cw,
                                                            r, t, corner.x, corner.y, out.x, out.y);
      moves.push_back({PassMove::Word::G1, lobe.start, true});
      moves.push_back(arc_of(lobe.middle, main_cw));
      moves.push_back(arc_of(lobe.end, main_cw));
      return;
    }
    case FilletType::DogBone: {
      const float u = rounded ? t + r * kHalfSqrt2 : 0.0f;
      const float v = !rounded ? 0.0f : (u * u <= c * c ? u + std::sqrt(c * c - u * u) : u);
      const float e = rounded ? t * 0.29289323f : 0.0f;
      const Vec2 apex = p + e * (b - a);
      if (!anticlockwise) {
        moves.push_back(line_to(p - v * a, true));
        if (!rounded) return;
        moves.push_back(arc_to(main_cw, apex, u * b + (v - u) * a));
        moves.push_back(arc_to(main_cw, p + v * b, (u - e) * (b - a)));
      } else {
        moves.push_back(line_to(p + v * b, true));
        if (!rounded) return;
        moves.push_back(arc_to(main_cw, apex, (u - v) * b - u * a));
        moves.push_back(arc_to(main_cw, p - v * a, (u - e) * (b - a)));
      }
      return;
    }
    case FilletType::Regular:
      break;
  }
  moves.push_back(line_to(anticlockwise ? p + c * b : p - c * a, true));
  if (!rounded) return;
  if (!k.internal) {
    if (!anticlockwise)
      moves.push_back(arc_to(main_cw, p + c * b, c * b));
    else
      moves.push_back(arc_to(main_cw, p - c * a, -c * a));
    return;
  }
  const Vec2 kd = p - big_r * a + big_r * b;  // the drawn corner
  if (big_r > r) {
    const float half = r * 1.4142135f * 0.5f;
    const float n = std::sqrt(big_r * big_r - half * half) / 1.4142135f - r * 0.5f;
    const Vec2 q = kd + n * (a - b);
    if (!anticlockwise) {
      moves.push_back(arc_to(main_cw, q, big_r * b));
      moves.push_back(arc_to(main_cw, p + c * b, (r + n) * b - n * a));
    } else {
      moves.push_back(arc_to(main_cw, q, -big_r * a));
      moves.push_back(arc_to(main_cw, p - c * a, n * b - (r + n) * a));
    }
    return;
  }
  const float w = r - big_r;
  if (!anticlockwise) {
    moves.push_back(arc_to(main_cw, kd - w * a, big_r * b));
    moves.back().feed = is_start;
    if (big_r < r) moves.push_back(arc_to(!main_cw, kd + w * b, w * a));
    moves.push_back(arc_to(main_cw, p + c * b, big_r * b));
  } else {
    moves.push_back(arc_to(main_cw, kd + w * b, -big_r * a));
    moves.back().feed = is_start;
    if (big_r < r) moves.push_back(arc_to(!main_cw, kd - w * a, -w * b));
    moves.push_back(arc_to(main_cw, p - c * a, -big_r * a));
  }
}

std::string outside_cut(bool anticlockwise, const RectCutParams& q, const gcode::GCodeConfig& config) {
  const float big_r = cutter_radius(config);
  const int s = start_corner(config);
  const auto corner = [&](int index) {
    Corner k{index,
             corner_frame(index, q.left, q.right, q.bottom, q.top),
             q.corner_radius[static_cast<std::size_t>(index)],
             q.tool_centre_radius[static_cast<std::size_t>(index)],
             q.fillet_type[static_cast<std::size_t>(index)],
             (q.internal_corners[static_cast<std::size_t>(index)] & 1u) != 0};
    // A corner drawn without a radius is rounded by the tool unless sharp
    // corners are asked for; its tool-centre radius already says so.
    if (!config.sharp_corners && k.r == 0.0f) {
      k.r = big_r;
      k.type = FilletType::Regular;
      k.internal = false;
    }
    return k;
  };
  std::vector<PassMove> moves;
  moves.reserve(24);
  const Corner first = corner(s);
  if (config.sharp_corners && !(first.r > 0.0f)) moves.push_back(line_to(first.f.p, true));
  for (int k = 0; k < 4; ++k) {
    const int index = visited_corner(s, k, anticlockwise);
    append_corner(moves, corner(index), big_r, q.tool_radius, anticlockwise, k == 3);
  }
  turn_moves(moves, q.centre_x, q.centre_y, q.rotation);
  std::string out;
  append_moves(out, moves, config);
  return out;
}

}  // namespace

std::string outside_cut_clockwise(const RectCutParams& params, const gcode::GCodeConfig& config) {
  return outside_cut(false, params, config);
}

std::string outside_cut_anticlockwise(const RectCutParams& params, const gcode::GCodeConfig& config) {
  return outside_cut(true, params, config);
}

LobeArcs tbone_corner_arc_points_outside(bool along_x, bool positive, bool start_on_lobe_edge, bool clockwise,
                                         float lobe_radius, float offset, float corner_x, float corner_y, float out_x,
                                         float out_y) {
  const float e = lobe_radius, f = offset, g = corner_x, h = corner_y;
  if (!(e > 0.0f)) return {};
  const float rho = e + f;
  const float sigma = positive ? 1.0f : -1.0f;
  Vec2 centre, side, across;
  if (along_x) {
    centre = {g + sigma * e, h};
    const float fm = f * out_y;
    const float w = rho * rho - fm * fm;
    side = w >= 0.0f ? Vec2{g + sigma * (e + std::sqrt(w)), h + fm} : Vec2{g, h + fm};
    across = {g + f * out_x, h};
  } else {
    centre = {g, h + sigma * e};
    const float fl = f * out_x;
    const float w = rho * rho - fl * fl;
    side = w >= 0.0f ? Vec2{g + fl, h + sigma * (e + std::sqrt(w))} : Vec2{g + fl, h};
    across = {g, h + f * out_y};
  }
  const Vec2 start = start_on_lobe_edge ? side : across;
  const Vec2 end = start_on_lobe_edge ? across : side;
  const float ts = std::atan2(start.y - centre.y, start.x - centre.x);
  const float te = std::atan2(end.y - centre.y, end.x - centre.x);
  float tm;
  if (clockwise) {
    float d = ts - te;
    if (d < 0.0f) d += 6.2831855f;
    tm = ts - 0.5f * d;
  } else {
    float d = te - ts;
    if (d < 0.0f) d += 6.2831855f;
    tm = ts + 0.5f * d;
  }
  const Vec2 middle{centre.x + rho * std::cos(tm), centre.y + rho * std::sin(tm)};
  const Vec2 to_centre_from_start = centre - start;
  const Vec2 to_centre_from_middle = centre - middle;
  return {{start.x, start.y, {}, {}},
          {middle.x, middle.y, to_centre_from_start.x, to_centre_from_start.y},
          {end.x, end.y, to_centre_from_middle.x, to_centre_from_middle.y}};
}

}  // namespace core::gcode::profile::rectangle
