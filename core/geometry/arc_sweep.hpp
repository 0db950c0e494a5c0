#pragma once
// The sweep of an arc from its start angle to its end angle, the one rule
// every arc sampler and measure uses. Two things differ between callers and
// are named at each call: the way the arc travels, and whether a start equal
// to the end is a point or a full circle. Angles are 32-bit radians, 2π is
// the float 6.2831855.

namespace core::geometry {

inline constexpr float kArcFullTurn = 6.2831855f;

// Which way the angle runs from start to end: `Increasing` (counter-clockwise
// with y up) gives a sweep of 0 or more, `Decreasing` a sweep of 0 or less.
enum class ArcTravel : bool { Decreasing, Increasing };

// What a start angle equal to the end angle means.
enum class ZeroSweep : bool {
  Point,     // the arc has no extent
  FullTurn,  // the arc goes once around
};

// The whole turns, -1, 0 or +1, to add to the difference end − start (or to
// the end angle itself) so that the arc runs the way it travels: +1 when an
// increasing arc's difference is negative, -1 when a decreasing arc's is
// positive; a difference of zero takes a turn only under `FullTurn`. A
// difference that is not a number takes none. Differences beyond one turn
// are not reduced here; callers that want that take the remainder first.
constexpr int arc_sweep_turns(float difference, ArcTravel travel, ZeroSweep zero) {
  const bool full = zero == ZeroSweep::FullTurn;
  if (travel == ArcTravel::Increasing) return difference < 0.0f || (full && difference == 0.0f) ? 1 : 0;
  return difference > 0.0f || (full && difference == 0.0f) ? -1 : 0;
}

// The signed sweep: the difference with the turns of `arc_sweep_turns` added.
constexpr float arc_sweep(float difference, ArcTravel travel, ZeroSweep zero) {
  switch (arc_sweep_turns(difference, travel, zero)) {
    case 1: return difference + kArcFullTurn;
    case -1: return difference - kArcFullTurn;
    default: return difference;
  }
}

}  // namespace core::geometry
