#pragma once
// The cutting tool drawn at the playhead: a radial profile for the tool of
// the current move, turned about the tool's axis into a shaded triangle
// list.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim_state/sim_records.hpp"

namespace app::sim::material_removal {

// Colour r, g, b, a then position x, y, z; every three make a triangle.
struct CutterVertex {
  std::array<float, 4> color{};
  std::array<float, 3> position{};
};
using CutterMesh = std::shared_ptr<const std::vector<CutterVertex>>;

inline constexpr int kLatheSectors = 28;
inline constexpr std::size_t kCutterMeshRoom = 400;

// (r, z) points from the tip upwards.
using LatheProfile = std::vector<std::array<float, 2>>;

struct CutterPlacement {
  float axis[2] = {0.0f, 0.0f};
  LatheProfile profile;
};

// Where the tool of `segment` stands at `fraction` (clamped to 0..1) and the
// profile drawn for it; `unit_scale` is project units per millimetre.
CutterPlacement cutter_placement(const ToolpathSegment& segment, float fraction, float unit_scale);

// Appends the surface of revolution of `profile` (two points or more) about
// the vertical axis through (cx, cy), with a bottom cap when the first point
// lies off the axis.
void append_lathe(const LatheProfile& profile, std::vector<CutterVertex>& out, float cx, float cy);

// The cutter at the simulator's target position; nothing at the end of the
// path.
std::optional<CutterMesh> cutter_mesh(const MaterialRemovalSimulator& sim);

}  // namespace app::sim::material_removal
