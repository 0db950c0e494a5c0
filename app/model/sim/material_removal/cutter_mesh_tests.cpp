/*
 * Checks the drawn cutter by numbers that follow from its geometry: vertex counts, radii, heights
 * and a few colours. Most tests call cutter_placement and append_lathe directly; the last goes
 * through cutter_mesh with a simulator whose path holds a single move.
 */
#include "app/model/sim/material_removal/cutter_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim_state/sim_records.hpp"

namespace app::sim::material_removal {
namespace cutter_mesh_tests {

ToolpathSegment move_with(float diameter) {
  ToolpathSegment s;
  s.kind = SimMoveKind::Linear;
  s.start = {0.0f, 0.0f, -1.0f};
  s.end = {10.0f, 4.0f, -3.0f};
  s.tool_diameter = diameter;
  return s;
}

std::size_t vertex_count(const ToolpathSegment& s) {
  const CutterPlacement placed = cutter_placement(s, 0.5f, 1.0f);
  std::vector<CutterVertex> out;
  append_lathe(placed.profile, out, placed.axis[0], placed.axis[1]);
  return out.size();
}

TEST(CutterMesh, VertexCountsPerTool) {
  struct Case {
    std::string name;
    ToolpathSegment segment;
    std::size_t vertices;
  };
  ToolpathSegment vbit = move_with(6.0f);
  vbit.vbit = SimVbit{60.0f, 0.5f, 12.0f, false};
  ToolpathSegment sharp = vbit;
  sharp.vbit->tip = 0.0f;
  ToolpathSegment ball = move_with(6.0f);
  ball.ball_diameter = 6.0f;
  // The radius is raised to 0.2 for this one, so its first profile point still lies off the axis.
  ToolpathSegment tiny_flat = move_with(0.0f);
  // Each pair of neighbouring profile points gives 28 sectors of 6 vertices, 168 in all, and a cap
  // gives 28 x 3 = 84. The flat and V-bit profiles have four points, so 3 x 168 = 504; the ball
  // has nine, so 8 x 168 = 1344.
  const std::vector<Case> cases = {
      {"flat end mill with its cap", move_with(6.0f), 504 + 84},
      {"flat end mill of no diameter still has a cap", tiny_flat, 504 + 84},
      {"V-bit with a flat tip", vbit, 504 + 84},
      {"V-bit with a sharp tip has no cap", sharp, 504},
      {"ball nose", ball, 1344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vertex_count(c.segment), c.vertices);
  }
}

TEST(CutterMesh, InchBallNoseKeepsItsSizeAndShank) {
  ToolpathSegment s = move_with(0.125f);
  s.start = {1.0f, 1.0f, -0.1f};
  // Start and end coincide, so the fraction has no say in where the tip is.
  s.end = {1.0f, 1.0f, -0.1f};
  s.ball_diameter = 0.125f;
  const CutterPlacement placed = cutter_placement(s, 0.0f, 1.0f / 25.4f);
  ASSERT_EQ(placed.profile.size(), 9u);
  EXPECT_FLOAT_EQ(placed.profile[6][0], 0.0625f);            // the ball's widest ring
  EXPECT_FLOAT_EQ(placed.profile[0][1], -0.1f);              // its tip
  const float centre = -0.1f + 0.0625f;
  // Three radii would be 0.1875, less than the 0.2362 inches that 6 mm come to, so the millimetre
  // minimum decides.
  EXPECT_NEAR(placed.profile[8][1] - centre, 6.0f / 25.4f, 1e-6f);  // max(3R, 6 mm) = 6 mm
  EXPECT_NEAR(placed.profile[8][1] - centre, 0.236f, 0.0005f);
}

TEST(CutterMesh, FractionOutsideTheMovePlacesTheToolAtAnEnd) {
  const ToolpathSegment s = move_with(6.0f);
  struct Case {
    float fraction;
    float x;
    float z;
  };
  for (const Case& c : {Case{-3.0f, 0.0f, -1.0f}, Case{0.5f, 5.0f, -2.0f}, Case{7.0f, 10.0f, -3.0f}}) {
    const CutterPlacement placed = cutter_placement(s, c.fraction, 1.0f);
    EXPECT_FLOAT_EQ(placed.axis[0], c.x);
    EXPECT_FLOAT_EQ(placed.profile.front()[1], c.z);
  }
}

TEST(CutterMesh, LatheTurnsTheProfileAboutTheAxis) {
  std::vector<CutterVertex> out;
  append_lathe({{2.0f, 0.0f}, {2.0f, 5.0f}}, out, 10.0f, 20.0f);
  ASSERT_EQ(out.size(), 168u + 84u);
  // Only the wall is measured, because each triangle of the cap after it has a vertex at radius
  // zero.
  for (std::size_t i = 0; i < 168; ++i) {
    const float dx = out[i].position[0] - 10.0f;
    const float dy = out[i].position[1] - 20.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 2.0f, 1e-5f);
  }
  // Sector 0 faces +x: the brightest band.
  EXPECT_FLOAT_EQ(out[0].color[0], 0.72f);
  EXPECT_FLOAT_EQ(out[168].color[0], 0.55f);
  EXPECT_EQ(out[168].position, (std::array<float, 3>{10.0f, 20.0f, 0.0f}));
  std::vector<CutterVertex> none;
  // A single point spans no surface, so not even the cap is made, though the radius is 2.
  append_lathe({{2.0f, 0.0f}}, none, 0.0f, 0.0f);
  EXPECT_TRUE(none.empty());
}

TEST(CutterMesh, NoneAtTheEndOfThePath) {
  MaterialRemovalSimulator sim;
  sim.segments = make_segment_list({move_with(6.0f)});
  sim.target_index = 0;
  const auto mesh = cutter_mesh(sim);
  ASSERT_TRUE(mesh);
  EXPECT_EQ((*mesh)->size(), 588u);
  // An index equal to the number of moves stands for the end of the path.
  sim.target_index = 1;
  EXPECT_FALSE(cutter_mesh(sim));
}

}  // namespace cutter_mesh_tests
}  // namespace app::sim::material_removal
