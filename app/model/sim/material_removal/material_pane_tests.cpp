/*
 * Checks the pane's decisions with small tables of cases, each run through one function and
 * labelled in the failure output. The tables concentrate on limits: tolerances, clamped intervals,
 * NaN and empty lists. The cache test is the one where the order of calls matters, since each
 * update depends on the key left by the one before.
 */
#include "app/model/sim/material_removal/material_pane.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/sim/material_removal/height_grid.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "core_types/units.hpp"

namespace app::sim::material_removal {
namespace material_pane_tests {

using core_types::units::ReferencePoint;

TEST(MaterialPane, MaterialChangesThatRebuildTheGrid) {
  const MaterialKey key{600.0f, 400.0f, 12.0f, ReferencePoint::TopLeft};
  struct Case {
    std::string name;
    float width, height, thickness;
    ReferencePoint reference;
    bool differs;
  };
  // Near 12 neighbouring floats lie about 9.5e-7 apart, so 12 + 1e-7 rounds back to 12 and
  // compares as equal. The NaN thickness must report a change, which holds because the tolerance
  // test is written as a negated <=.
  const std::vector<Case> cases = {
      {"same", 600.0f, 400.0f, 12.0f, ReferencePoint::TopLeft, false},
      {"thickness by 0.01", 600.0f, 400.0f, 12.01f, ReferencePoint::TopLeft, true},
      {"thickness below epsilon", 600.0f, 400.0f, 12.0f + 1e-7f, ReferencePoint::TopLeft, false},
      {"width", 601.0f, 400.0f, 12.0f, ReferencePoint::TopLeft, true},
      {"reference", 600.0f, 400.0f, 12.0f, ReferencePoint::Center, true},
      {"not a number", 600.0f, 400.0f, std::nanf(""), ReferencePoint::TopLeft, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(material_differs(key, c.width, c.height, c.thickness, c.reference), c.differs) << c.name;
  }
}

TEST(MaterialPane, PlaybackDistancePerFrame) {
  struct Case {
    double interval;
    float expected;
  };
  // A 500 mm path at speed 1: 100 mm per second.
  const std::vector<Case> cases = {
      {1.0, 10.0f},              // a long frame counts as 0.1 s
      {0.05, 5.0f},
      {0.0, 100.0f / 240.0f},    // at least 1/240 s
      {std::nan(""), 10.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(playback_distance(c.interval, 500.0f, 1.0f), c.expected, 1e-4f) << c.interval;
  }
  // Speed scales the distance directly: 0.05 s × 100 mm per second × 2 = 10 mm.
  EXPECT_NEAR(playback_distance(0.05, 500.0f, 2.0f), 10.0f, 1e-4f);
}

// An empty diameter makes a move that the radius scan passes over.
ToolpathSegment ball(std::optional<float> diameter) {
  ToolpathSegment s;
  s.kind = SimMoveKind::Linear;
  s.ball_diameter = diameter;
  return s;
}

TEST(MaterialPane, CommonBallRadius) {
  struct Case {
    std::string name;
    std::vector<ToolpathSegment> segments;
    float expected;
  };
  // 6.00005 is 0.00005 away from 6, inside the 1e-4 tolerance, and the radius is half the first
  // diameter, 3. 6.001 is 0.001 away, so the sizes count as mixed and give 0.
  const std::vector<Case> cases = {
      {"none", {ball(std::nullopt), ball(std::nullopt)}, 0.0f},
      {"one size", {ball(6.0f), ball(std::nullopt), ball(6.00005f)}, 3.0f},
      {"mixed", {ball(6.0f), ball(6.001f)}, 0.0f},
      {"empty", {}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(common_ball_radius(c.segments), c.expected, 1e-4f) << c.name;
}

TEST(MaterialPane, BallRadiusFollowsEachNewLoad) {
  BallRadiusCache cache;
  const SegmentList first = make_segment_list({ball(6.0f)});
  EXPECT_FLOAT_EQ(cache.update(first, 1), 3.0f);
  // The next load's list may live where the first one did; the generation
  // still tells them apart.
  const SegmentList second = make_segment_list({ball(std::nullopt)});
  EXPECT_EQ(cache.update(second, 2), 0.0f);
  // Going back to an earlier list under a new generation must replace the cached 0 of the second
  // list.
  EXPECT_EQ(cache.update(first, 3), 3.0f);
}

TEST(MaterialPane, LineColoursOverTheStock) {
  struct Case {
    SimMoveKind kind;
    std::array<std::uint8_t, 4> colour;
  };
  // Linear and ArcCw both reach the default branch, so they share one colour.
  const std::vector<Case> cases = {
      {SimMoveKind::Rapid, {255, 145, 145, 255}},
      {SimMoveKind::LinearZ, {255, 200, 0, 255}},
      {SimMoveKind::Linear, {0, 127, 255, 255}},
      {SimMoveKind::ArcCw, {0, 127, 255, 255}},
  };
  for (const Case& c : cases) {
    ToolpathSegment s;
    s.kind = c.kind;
    EXPECT_EQ(path_line_colour(s), c.colour) << static_cast<int>(c.kind);
  }
}

}  // namespace material_pane_tests
}  // namespace app::sim::material_removal
