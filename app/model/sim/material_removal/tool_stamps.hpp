#pragma once
// A cutting move, or the part of one between two fractions of its length,
// prepared for sweeping into the stock grid: the cutter's shape and its
// effective radius at the depths reached, the clamped geometry, the cells it
// may touch and the part that runs below the cut level.

#include <cstdint>
#include <optional>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim_state/sim_records.hpp"

namespace app::sim::material_removal {

enum class CutterKind : std::uint8_t { Flat, Vee, Ball, TaperedBall };

struct CutterShape {
  CutterKind kind = CutterKind::Flat;
  float r = 0.0f;      // Flat: radius
  float rt = 0.0f;     // Vee: tip radius
  float s = 0.0f;      // Vee, TaperedBall: slope tan(angle / 2)
  float rm = 0.0f;     // Vee, TaperedBall: largest radius
  float big_r = 0.0f;  // Ball: radius
  float rb = 0.0f;     // TaperedBall: ball radius
  float c = 0.0f;      // TaperedBall: radius where the ball meets the cone
  float hb = 0.0f;     // TaperedBall: height of that circle above the tip
  // The tool as given, for the cone's radius at a depth.
  float tip = 0.0f;
  float angle = 0.0f;

  static CutterShape of(const ToolpathSegment& segment);
  // The height of the cutter's bottom at distance `d` from its axis with the
  // tip at `zt`.
  float profile(float d, float zt) const;
  // Ball R, Vee and TaperedBall their largest radius; Flat its radius.
  float outer_radius() const;
};

// The part of a move's xy path below a level.
struct Edge {
  float x = 0.0f;
  float y = 0.0f;
  float dx = 0.0f;
  float dy = 0.0f;
  float len2 = 0.0f;

  static std::optional<Edge> of_cut_part(float sx, float sy, float z0, float dx, float dy, float dz, float level);
};

struct Stamp {
  std::optional<Edge> edge;
  bool feeds_step = false;
  bool feeds_ball = false;
  CutterShape shape;
  std::uint64_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;  // inclusive
  float start[2] = {0.0f, 0.0f};
  float z0 = 0.0f;
  float delta[2] = {0.0f, 0.0f};
  float dz = 0.0f;
  float len2 = 0.0f;
  float radius = 0.0f;
  float reach = 0.0f;
  float zmin = 0.0f;
};

// The stamp of `segment` from fraction t0 to t1 on the simulator's grid;
// nothing for a rapid, a part above the stock top, a cutter of no size or a
// part wholly off the grid.
std::optional<Stamp> stamp_for(const MaterialRemovalSimulator& sim, const ToolpathSegment& segment, float t0,
                               float t1);

// The swept cutter's height at offset p from the stamp's start for the
// parameter t, clamped to [lo, hi] first.
float swept_height(const Stamp& stamp, float px, float py, float t, float lo, float hi);

}  // namespace app::sim::material_removal
