#include "core/gcode/cnc_tabs/tab_layout.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace core::gcode::cnc_tabs {
namespace tab_layout_tests {

namespace pl = core::tabs::placement;
namespace ps = core::project_store;
using ramp::RampMode;

CncTabSpec mm_spec() {
  CncTabSpec s;
  s.units = "mm";
  s.enabled = true;
  s.length = 4.0f;
  s.thickness = 2.0f;
  s.tool_diameter = 2.0f;  // half span 3
  s.count = 1;
  s.finish_depth = -6.0f;
  s.plunge_rate = 300.0f;
  return s;
}

std::vector<const Contour*> contours_of(const ParsedBody& body) {
  std::vector<const Contour*> out;
  for (const Item& item : body.items) {
    if (const Contour* c = std::get_if<Contour>(&item)) out.push_back(c);
  }
  return out;
}

// A 25 x 25 square from the origin: a loop of 100.
constexpr const char* kSquare = "G0 X0 Y0\nG1 Z-1\nG1 X25 Y0\nG1 X25 Y25\nG1 X0 Y25\nG1 X0 Y0\n";

TEST(TabSpec, FromStoredToolpath) {
  ps::Toolpath t;
  ps::CncParams p;
  p.tool.diameter = 6.0f;
  p.tool.plunge_rate = 250.0f;
  p.finish_depth = 12.0f;
  p.ramp_mode = "ZigZag";
  p.ramp_distance = 7.0f;
  p.lead_in_enabled = true;
  t.params = p;
  t.cnc_tab_style = "3D";
  t.cnc_tab_max_count = 7;
  t.cnc_tab_max_count_enabled = false;
  auto settings = cnc_tab_spec_from_toolpath(t, 4, {{1.0f, 2.0f}}, true);
  ASSERT_TRUE(settings) << settings.message();
  EXPECT_EQ(settings->max_count, 0u);  // the limit switch is off
  EXPECT_EQ(settings->style, CncTabStyle::ThreeD);
  EXPECT_EQ(settings->units, "in");
  EXPECT_EQ(settings->ramp_mode, RampMode::Zigzag);
  EXPECT_TRUE(settings->lead_in_enabled);
  EXPECT_EQ(settings->plunge_rate, 250.0f);
  EXPECT_EQ(settings->finish_depth, 12.0f);
  EXPECT_EQ(settings->manual_points.size(), 1u);
  t.cnc_tab_max_count_enabled = true;
  EXPECT_EQ(cnc_tab_spec_from_toolpath(t, 4, {}, true)->max_count, 7u);

  ps::DrillParams drill;
  drill.finish_depth = 3.0f;
  t.params = drill;
  auto drill_spec = cnc_tab_spec_from_toolpath(t, 3, {}, false);
  ASSERT_TRUE(drill_spec);
  EXPECT_EQ(drill_spec->ramp_mode, RampMode::Plunge);
  EXPECT_FALSE(drill_spec->lead_in_enabled);

  t.params = ps::LaserParams{};
  auto laser = cnc_tab_spec_from_toolpath(t, 3, {}, false);
  ASSERT_FALSE(laser);
  EXPECT_EQ(laser.message(), "tool() called on Laser toolpath");
}

TEST(TabLayout, LoopBounds) {
  struct Case {
    const char* name;
    const char* body;
    bool lead_in;
    LoopBounds want;
  };
  const Case cases[] = {
      {"closed loop without lead-in", kSquare, false, {0, 100, 0}},
      {"open path", "G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y5\n", false, {0, 15, 0}},
      {"loop run on past the seam is open", "G0 X0 Y0\nG1 X10 Y0\nG1 X0 Y0\nG1 X10 Y0\n", false, {0, 30, 0}},
      {"closed loop run twice", "G0 X0 Y0\nG1 X10 Y0\nG1 X0 Y0\nG1 X10 Y0\nG1 X0 Y0\n", false, {0, 40, 0}},
      // Lead-in from (-5, 0), the loop, and the lead-out back to (-5, 0).
      {"lead-in, loop and lead-out",
       "G0 X-5 Y0\nG1 X0 Y0\nG1 X25 Y0\nG1 X25 Y25\nG1 X0 Y25\nG1 X0 Y0\nG1 X-5 Y0\n", true, {0, 110, 0}},
      {"open lead-in path", "G0 X-5 Y0\nG1 X0 Y0\nG1 X25 Y0\nG1 X25 Y25\nG1 X0 Y25\nG1 X0 Y0\n", true, {5, 100, 0}},
      // A ramped entry ended on the loop at (3, 0); leads are on, but the run
      // never returns to where its first move ends: it has no lead-in.
      {"run from a ramp's end", "G0 X3 Y0\nG1 X25 Y0\nG1 X25 Y25\nG1 X0 Y25\nG1 X0 Y0\n", true, {0, 97, 0}},
  };
  for (const Case& tc : cases) {
    CncTabSpec settings = mm_spec();
    settings.lead_in_enabled = tc.lead_in;
    const ParsedBody body = pl::parse_body_internal(tc.body, true, false);
    const LoopBounds b = detect_profile_loop_bounds(*contours_of(body).at(0), settings);
    EXPECT_DOUBLE_EQ(b.lead_in, tc.want.lead_in) << tc.name;
    EXPECT_DOUBLE_EQ(b.loop, tc.want.loop) << tc.name;
    EXPECT_DOUBLE_EQ(b.lead_out, tc.want.lead_out) << tc.name;
  }
}

TEST(TabLayout, PassesOfSlightlyDifferentLengthShareTheLongerLoop) {
  // Two loops from the origin: 100 and 99.6 (or 96) long.
  const auto total_for = [](const char* second, RampMode mode) {
    CncTabSpec settings = mm_spec();
    settings.ramp_mode = mode;
    const std::string text = std::string(kSquare) + second;
    const ParsedBody body = pl::parse_body_internal(text, true, false);
    return tab_layout_total(contours_of(body), settings);
  };
  const char* close = "G1 Z-2\nG1 X24.8 Y0\nG1 X24.8 Y24.8\nG1 X0 Y24.8\nG1 X0 Y0\n";
  const char* apart = "G1 Z-2\nG1 X24 Y0\nG1 X24 Y24\nG1 X0 Y24\nG1 X0 Y0\n";
  EXPECT_NEAR(total_for(close, RampMode::Plunge), 100.0, 1e-9);
  EXPECT_NEAR(total_for(apart, RampMode::Plunge), 96.0, 1e-9);
  EXPECT_NEAR(total_for(apart, RampMode::Zigzag), 96.0, 1e-9);
  EXPECT_NEAR(total_for(apart, RampMode::Helix), 100.0, 1e-9);
  // Linear ramp over near-equal loops: the shorter plus the ramp allowance.
  EXPECT_NEAR(total_for(close, RampMode::Ramp), 99.2 + 10.0, 1e-9);
}

TEST(TabLayout, ShortPiecesCarryNoTabs) {
  CncTabSpec settings = mm_spec();
  settings.ramp_mode = RampMode::Ramp;
  const std::string text = std::string("G0 X0 Y0\nG1 Z-1\nG1 X3 Y0\n(stub)\n") + kSquare;
  const ParsedBody body = pl::parse_body_internal(text, true, false);
  const auto carrying = tab_modulation_contours(body.items, settings);
  ASSERT_EQ(carrying.size(), 1u);
  EXPECT_EQ(std::get<Contour>(body.items[carrying[0]]).length, 100.0);
}

TEST(TabLayout, ASmallShapeIsMeasuredAgainstItsOwnLoopUnlessItLiesInAnother) {
  // The square of 100 and, after a rapid, a 5 x 5 square (a loop of 20):
  // beside it the small one is a shape of its own and carries; inside it, it
  // is measured with the square's passes and carries nothing.
  struct Case {
    const char* name;
    const char* small;
    std::size_t carrying;
  };
  const Case cases[] = {
      {"apart", "G0 Z5\nG0 X100 Y0\nG1 Z-1\nG1 X105 Y0\nG1 X105 Y5\nG1 X100 Y5\nG1 X100 Y0\n", 2},
      {"inside", "G0 Z5\nG0 X10 Y10\nG1 Z-1\nG1 X15 Y10\nG1 X15 Y15\nG1 X10 Y15\nG1 X10 Y10\n", 1},
  };
  for (const RampMode mode : {RampMode::Ramp, RampMode::Helix}) {
    CncTabSpec settings = mm_spec();
    settings.ramp_mode = mode;
    for (const Case& tc : cases) {
      const std::string text = std::string(kSquare) + tc.small;
      const ParsedBody body = pl::parse_body_internal(text, true, false);
      const auto carrying = tab_modulation_contours(body.items, settings);
      ASSERT_EQ(carrying.size(), tc.carrying) << tc.name;
      EXPECT_EQ(std::get<Contour>(body.items[carrying[0]]).length, 100.0) << tc.name;
    }
  }
}

TEST(TabLayout, HelixKeepsTheSeamClear) {
  CncTabSpec settings = mm_spec();
  settings.ramp_mode = RampMode::Helix;
  settings.auto_offset = 0.5f;  // the one tab centred on the seam
  const auto centres = settings.resolved_tab_centers_with_keep({}, 100.0, std::nullopt);
  ASSERT_EQ(centres.size(), 1u);
  // q = 0.15: the tab ends 0.15 before the loop end.
  EXPECT_NEAR(centres[0], 100.0 - 0.15 - 3.0, 1e-9);
  settings.ramp_mode = RampMode::Plunge;
  EXPECT_EQ(settings.resolved_tab_centers_with_keep({}, 100.0, std::nullopt), (std::vector<double>{0.0}));
}

TEST(TabLayout, ManualPointsGoToTheNearestLoopMove) {
  CncTabSpec settings = mm_spec();
  settings.lead_in_enabled = true;
  const ParsedBody body = pl::parse_body_internal(
      "G0 X-5 Y0\nG1 X0 Y0\nG1 X25 Y0\nG1 X25 Y25\nG1 X0 Y25\nG1 X0 Y0\n", true, false);
  const auto contours = contours_of(body);
  // (26, -1) is equally near the ends of the first and second loop edges: the
  // earlier move (the bottom edge) takes it, at its end. (-3, 0.5) lies by
  // the lead-in and is dropped.
  const auto lists = manual_local_for_loop_contours(contours, {{26.0f, -1.0f}, {-3.0f, 0.5f}, {12.5f, 24.0f}}, settings);
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 2u);
  EXPECT_NEAR(lists[0][0], 25.0, 1e-9);
  EXPECT_NEAR(lists[0][1], 62.5, 1e-9);
}

TEST(TabLayout, RampKeepOut) {
  CncTabSpec settings = mm_spec();
  settings.ramp_mode = RampMode::Zigzag;
  settings.lead_in_enabled = true;
  settings.ramp_distance = 3.0f;
  const ParsedBody lead = pl::parse_body_internal(
      "G0 X-5 Y0\nG1 X0 Y0\nG1 X25 Y0\nG1 X25 Y25\nG1 X0 Y25\nG1 X0 Y0\n", true, false);
  // The lead-in (5) is longer than the ramp distance: no stretch to keep.
  EXPECT_FALSE(settings.ramp_keep_out(lead.items, 100.0));

  // A linear ramp of 3 from (10, 0), then the loop of 80 from the ramp's
  // end round to it.
  settings = mm_spec();
  settings.ramp_mode = RampMode::Ramp;
  const ParsedBody ramped = pl::parse_body_internal(
      "G0 X10 Y0 Z5\nG1 Z0 F300\nG1 X13 Y0 Z-1\nG1 X20 Y0 F1000\nG1 X20 Y20\nG1 X0 Y20\nG1 X0 Y0\nG1 X10 Y0\n"
      "G1 X13 Y0\n",
      true, true);
  const auto keep = settings.ramp_keep_out(ramped.items, 80.0);
  ASSERT_TRUE(keep);
  EXPECT_NEAR(keep->length, 10.0, 1e-9);  // the default distance, longer than the run
  EXPECT_NEAR(keep->start, 77.0, 1e-9);   // where the ramp starts on the loop
  settings.ramp_mode = RampMode::Plunge;
  EXPECT_FALSE(settings.ramp_keep_out(ramped.items, 80.0));
}

TEST(TabLayout, ALoopWithNoRoomBesideTheRampKeepsTheTabPastIt) {
  // A loop of 20 whose ramp keeps the first 15 clear: no room for a whole
  // tab (span 6), so the tab goes right after the stretch, from 15.15 across
  // the seam. The part of it that lies outside the stretch stays.
  CncTabSpec settings = mm_spec();
  settings.ramp_mode = RampMode::Zigzag;
  settings.count = 4;
  const std::optional<KeepOut> keep = KeepOut{15.0, 0.0};
  const auto centres = settings.resolved_tab_centers_with_keep({}, 20.0, keep);
  ASSERT_EQ(centres.size(), 4u);
  EXPECT_NEAR(centres[0], 18.15, 1e-9);
  const Intervals intervals = settings.tab_intervals_with_keep(centres, keep, 20.0);
  ASSERT_FALSE(intervals.empty());
  for (const auto& [from, to] : intervals) {
    EXPECT_NEAR(from, 15.15, 1e-9);
    EXPECT_NEAR(to, 20.0, 1e-9);
  }
  // With room beside the stretch the tabs stay whole.
  const auto roomy = settings.tab_intervals_with_keep(settings.resolved_tab_centers_with_keep({}, 100.0, keep), keep, 100.0);
  ASSERT_EQ(roomy.size(), 4u);
  for (const auto& [from, to] : roomy) {
    EXPECT_GE(from, 15.0);
    EXPECT_NEAR(to - from, 6.0, 1e-9);
  }
}

TEST(TabLayout, InchProjectTakesTheMillimetreDefaultAsItsOwn) {
  CncTabSpec settings = mm_spec();
  settings.units = "in";
  settings.ramp_mode = RampMode::Ramp;
  settings.ramp_distance = 10.0f;
  const ParsedBody body = pl::parse_body_internal(kSquare, true, false);
  const auto keep = settings.ramp_keep_out(body.items, 100.0);
  ASSERT_TRUE(keep);
  EXPECT_NEAR(keep->length, 0.4000000059604645, 1e-12);
  settings.ramp_distance = 12.0f;
  EXPECT_NEAR(settings.ramp_keep_out(body.items, 100.0)->length, 12.0, 1e-9);
}

}  // namespace tab_layout_tests
}  // namespace core::gcode::cnc_tabs
