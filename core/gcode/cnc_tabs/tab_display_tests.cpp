#include "core/gcode/cnc_tabs/tab_display.hpp"

#include <gtest/gtest.h>

#include "core/gcode/cnc_tabs/testing/three_passes.hpp"

namespace core::gcode::cnc_tabs {
namespace tab_display_tests {

using ramp::RampMode;

using testing::kThreePasses;

// A lead-in from (-5, 0) to the loop start (0, 0), then a 25 x 25 loop.
constexpr const char* kLeadIn =
    "G0 X-5.000 Y0.000 Z5.000\nG1 Z-2.000 F300\nG1 X0.000 Y0.000 F1000\nG1 X25.000 Y0.000\nG1 X25.000 Y25.000\n"
    "G1 X0.000 Y25.000\nG1 X0.000 Y0.000\n";

CncTabSpec spec_mm() { return testing::two_tabs_mm(2.0f); }  // half span 3

TEST(TabDisplay, MarkersOnlyForTheDeepestPasses) {
  const auto markers = tab_marker_world_points(kThreePasses, spec_mm());
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0], (PointF32{20.0f, 10.0f}));
  EXPECT_EQ(markers[1], (PointF32{0.0f, 10.0f}));
  // One polyline per tab span (one contour in the final group).
  const auto spans = tab_span_world_polylines(kThreePasses, spec_mm());
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].front(), (PointF32{20.0f, 7.0f}));
  EXPECT_EQ(spans[0].back(), (PointF32{20.0f, 13.0f}));
}

TEST(TabDisplay, NothingWhenTabsAreOffOrHaveNoLength) {
  CncTabSpec off = spec_mm();
  off.enabled = false;
  CncTabSpec flat = spec_mm();
  flat.length = 0.0f;
  for (const CncTabSpec& s : {off, flat}) {
    EXPECT_TRUE(tab_marker_world_points(kThreePasses, s).empty());
    EXPECT_TRUE(tab_span_world_polylines(kThreePasses, s).empty());
  }
}

TEST(TabDisplay, TabAcrossTheSeamIsDrawnAsTwoPolylines) {
  CncTabSpec s = spec_mm();
  s.ramp_mode = RampMode::Zigzag;
  s.lead_in_enabled = true;
  s.ramp_distance = 3.0f;  // shorter than the lead-in: no keep-out stretch
  s.count = 1;
  s.auto_offset = 0.5f;  // centred on the loop start
  const auto spans = tab_span_world_polylines(kLeadIn, s);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].front(), (PointF32{0.0f, 3.0f}));
  EXPECT_EQ(spans[0].back(), (PointF32{0.0f, 0.0f}));
  EXPECT_EQ(spans[1].front(), (PointF32{0.0f, 0.0f}));
  EXPECT_EQ(spans[1].back(), (PointF32{3.0f, 0.0f}));
}

TEST(TabDisplay, ClicksProjectOntoTheLoopButNotTheLeadIn) {
  CncTabSpec s = spec_mm();
  s.lead_in_enabled = true;
  EXPECT_FALSE(project_point_to_loop_path(kLeadIn, s, PointF32{-3.0f, 0.5f}));
  const auto hit = project_point_to_loop_path(kLeadIn, s, PointF32{12.0f, -1.0f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->x, 12.0f);
  EXPECT_EQ(hit->y, 0.0f);
  EXPECT_FLOAT_EQ(hit->distance, 1.0f);
  EXPECT_FALSE(project_point_to_loop_path("(nothing)\n", s, PointF32{0.0f, 0.0f}));
}

TEST(TabDisplay, ManualTabsToggleByClicking) {
  CncTabSpec s = spec_mm();
  s.lead_in_enabled = true;
  s.automatic = false;
  const std::vector<std::string_view> bodies{kLeadIn};
  auto points = manual_tabs_after_click({}, bodies, s, PointF32{25.5f, 12.0f}, 1.0f);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], (std::pair<float, float>{25.0f, 12.0f}));
  // Too far from any loop, or by the lead-in: nothing changes.
  EXPECT_EQ(manual_tabs_after_click(points, bodies, s, PointF32{12.0f, 12.0f}, 1.0f), points);
  EXPECT_EQ(manual_tabs_after_click(points, bodies, s, PointF32{-3.0f, 0.5f}, 1.0f), points);
  // A marker shows where the placed tab is, and a click on it removes it.
  s.manual_points = points;
  const auto markers = tab_marker_world_points(kLeadIn, s);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0], (PointF32{25.0f, 12.0f}));
  EXPECT_TRUE(manual_tabs_after_click(points, bodies, s, PointF32{25.2f, 12.3f}, 1.0f).empty());
}

}  // namespace tab_display_tests
}  // namespace core::gcode::cnc_tabs
