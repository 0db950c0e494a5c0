/*
 * Checks which groups are added after the chained rings and which comment lines announce them. A
 * spy or a failing function takes the place of the real rest step, so group counts and messages
 * can be set exactly. The search for missed regions is run for real, on outlines whose tool-centre
 * components have sizes that can be worked out by hand. The strip pocket gives a component that
 * must be found; the box and the notched outline give ones that must be passed over.
 */
#include "core/gcode/pocket/offset_rest_regions.hpp"

#include <gtest/gtest.h>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace offset_rest_regions_tests {

using core::gcode::gcode::GCodeConfig;

PolygonF64 square(double x0, double y0, double x1, double y1) {
  return PolygonF64{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
}
// Winds clockwise, opposite to square, to serve as an island.
RingF64 hole(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

// The shaped flag changes the ring step: with diameter 6, a plain cutter and step-over 2.4 give
// 3.6, while a shaped cutter steps by the step-over itself, here 0.5.
GCodeConfig config_for(float diameter, float step_over, bool shaped) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.cutter_diameter = diameter;
  c.step_over = step_over;
  c.shaped_cutter = shaped;
  c.pocket_inner_clearing = true;
  return c;
}

// A 100 × 100 pocket whose long island leaves a 10.5 wide strip along the
// bottom wall, joined to the rest only by 2 mm gaps at its ends.
const PolygonF64 kStrip = ensure_ccw_outer(PolygonF64{square(0, 0, 100, 100).exterior, {hole(2, 10.5, 98, 20)}});

// The function returned by fn holds a pointer to the spy, so the spy must outlive it. The number
// of groups is read at the time of the call, and group i is a unit square with its left edge at 40
// + i.
struct RestSpy {
  int calls = 0;
  std::size_t groups = 0;
  RestGroupsFn fn() {
    return [this](const PolygonF64&, const Polygons&, const OffsetPocketSettings&, const NestedInsets*)
               -> core_types::Result<std::vector<OffsetRingGroup>> {
      ++calls;
      std::vector<OffsetRingGroup> out;
      for (std::size_t i = 0; i < groups; ++i) out.push_back({{0.0, square(40 + i, 60, 41 + i, 61)}});
      return out;
    };
  }
};

TEST(OffsetRestRegions, RestGroupsFollowTheChainedOnesUnderOneLine) {
  // The box has one centre component, far too large to count as missed, so only the rest line can
  // appear in the body.
  const PolygonF64 box = ensure_ccw_outer(square(0, 0, 60, 60));
  const GCodeConfig config = config_for(6, 2.4f, false);
  const OffsetPocketSettings s = offset_pocket_settings(box, config);
  RestSpy spy;
  spy.groups = 3;
  OffsetGroups g;
  g.groups = {{{-3, square(3, 3, 57, 57)}}};
  std::string body;
  append_rest_and_missed_groups(g, box, config, s, body, spy.fn());
  EXPECT_EQ(body, "(Rest machining \xe2\x80\x94 3 region(s) the offset chain left)\n");
  ASSERT_EQ(g.groups.size(), 4u);
  EXPECT_EQ(g.groups[0][0].ring, square(3, 3, 57, 57));
  EXPECT_EQ(g.groups[3][0].ring, square(42, 60, 43, 61));
  EXPECT_TRUE(g.several);

  // No groups found is a success without a trace: no comment line, and the flag stays unset.
  spy.groups = 0;
  OffsetGroups none;
  none.groups = {{{-3, square(3, 3, 57, 57)}}};
  body.clear();
  append_rest_and_missed_groups(none, box, config, s, body, spy.fn());
  EXPECT_EQ(body, "");
  EXPECT_FALSE(none.several);
}

TEST(OffsetRestRegions, FailedRestStepLeavesAWarningNamingTheShape) {
  const PolygonF64 box = ensure_ccw_outer(square(0, 0, 60, 60));
  const GCodeConfig config = config_for(6, 2.4f, false);
  const OffsetPocketSettings s = offset_pocket_settings(box, config);
  const RestGroupsFn failing = [](const PolygonF64&, const Polygons&, const OffsetPocketSettings&, const NestedInsets*) {
    return core_types::Result<std::vector<OffsetRingGroup>>::fail("The offset could not be worked out.");
  };
  struct Case {
    std::optional<std::string> shape;
    const char* warning;
  };
  // The round brackets in the shape's name are expected as square ones, since a closing round
  // bracket would end the G-code comment early. Without a name the warning leaves out that part of
  // the sentence.
  const Case cases[] = {
      {"Star (2)", "Rest machining of \"Star [2]\" was left out. The offset could not be worked out."},
      {std::nullopt, "Rest machining was left out. The offset could not be worked out."},
  };
  for (const Case& c : cases) {
    ramp::LeadShapeNameScope name(c.shape);
    OffsetGroups g;
    g.groups = {{{-3, square(3, 3, 57, 57)}}};
    std::string body;
    append_rest_and_missed_groups(g, box, config, s, body, failing);
    EXPECT_EQ(body_warnings::warnings_of(body), std::vector<std::string>{c.warning}) << body;
    // The failure must leave the chained group as it was and add nothing.
    EXPECT_EQ(g.groups.size(), 1u);
  }
}

TEST(OffsetRestRegions, SkippingRestStillLooksForMissedRegions) {
  // Ring step 0.5 (shaped cutter): the strip's 4.5 wide centre region takes 5 rings.
  const GCodeConfig base = config_for(6, 0.5f, true);
  for (bool skip : {false, true}) {
    GCodeConfig config = base;
    config.pocket_skip_rest_machining = skip;
    const OffsetPocketSettings s = offset_pocket_settings(kStrip, config);
    RestSpy spy;
    spy.groups = 1;
    OffsetGroups g;
    // This ring stands for a chain that cleared only the part above the island. The strip's
    // centroid is at y = 5.25, almost 18 below it, so the strip counts as missed.
    g.groups = {{{-3, square(3, 23, 97, 97)}}};
    std::string body;
    append_rest_and_missed_groups(g, kStrip, config, s, body, spy.fn());
    // Skipping means that the rest function is not called at all, rather than called and its
    // result dropped.
    EXPECT_EQ(spy.calls, skip ? 0 : 1);
    const std::string missed = "(Inner island clearing \xe2\x80\x94 5 region(s) the offset chain missed)\n";
    EXPECT_EQ(body, skip ? missed : "(Rest machining \xe2\x80\x94 1 region(s) the offset chain left)\n" + missed);
    // One chained group and 5 missed rings make 6, and the spy's group makes 7. The spy's square
    // at y = 60 is far from the strip and does not hide it.
    ASSERT_EQ(g.groups.size(), skip ? 6u : 7u);
    // Innermost first, every ring its own group at offset 0.
    const OffsetRingGroup& innermost = g.groups[g.groups.size() - 5];
    ASSERT_EQ(innermost.size(), 1u);
    EXPECT_EQ(innermost[0].offset, 0.0);
    EXPECT_NEAR(narrow_width(innermost[0].ring), 0.5, 0.01);
    EXPECT_NEAR(narrow_width(g.groups.back()[0].ring), 4.5, 0.01);
  }
}

TEST(OffsetRestRegions, ComponentsNearRingsOrTooLargeAreNotMissed) {
  const GCodeConfig config = config_for(6, 0.5f, true);
  // The strip's component is 94 × 4.5 = 423. The first ring below passes 1.25 from its centroid,
  // within 0.55 × 3 = 1.65. The second runs right through the centroid, but its area of 7180 is
  // above 8 × 423 + 50 = 3434.
  const OffsetPocketSettings s = offset_pocket_settings(kStrip, config);
  // A ring along the strip's centre line finds it.
  EXPECT_TRUE(missed_tool_centre_components(kStrip, {square(4, 4, 96, 6.5)}, s).empty());
  // A ring through its centre but larger than 8 × its area + 50 does not count.
  EXPECT_EQ(missed_tool_centre_components(kStrip, {square(10, 5.25, 90, 95)}, s).size(), 1u);
  // The whole region of a plain square is above 0.35 of its area.
  const PolygonF64 box = ensure_ccw_outer(square(0, 0, 60, 60));
  // The centre region is 54 × 54 = 2916, and 0.35 × 3600 is only 1260. No rings are given, so the
  // size alone must rule it out.
  EXPECT_TRUE(missed_tool_centre_components(box, {}, offset_pocket_settings(box, config)).empty());
}

TEST(OffsetRestRegions, SmallComponentsBesideAHullGapAreNotMissed) {
  // A 10 × 8 chamber above the pocket behind a 4 wide neck: its centre
  // region is small (under (2r)²), far from the ring, and beside the gaps
  // between the outline and its convex hull.
  const PolygonF64 notch = ensure_ccw_outer(PolygonF64{{{0, 0},
                                                        {100, 0},
                                                        {100, 100},
                                                        {52, 100},
                                                        {52, 103},
                                                        {55, 103},
                                                        {55, 111},
                                                        {45, 111},
                                                        {45, 103},
                                                        {48, 103},
                                                        {48, 100},
                                                        {0, 100},
                                                        {0, 0}},
                                                       {}});
  const GCodeConfig config = config_for(6, 0.5f, true);
  // The chamber's centre region is 4 × 2 = 8, under 36, and its centroid (50, 107) is 5 from the
  // gaps beside it, under 7.5. The ring's top edge at y = 97 is 10 away, so only the gap rule
  // keeps this component off the list.
  const OffsetPocketSettings s = offset_pocket_settings(notch, config);
  EXPECT_TRUE(missed_tool_centre_components(notch, {square(3, 3, 97, 97)}, s).empty());
}

TEST(OffsetRestRegions, MissedRingsStepByTheSmallerOfRadiusAndRingStep) {
  const PolygonF64 c = square(0, 0, 20, 20);
  // Ring step 3.6 > r = 3: rings 20, 14, 8 and 2 wide.
  const GCodeConfig config = config_for(6, 2.4f, false);
  const Polygons rings = missed_component_rings(c, offset_pocket_settings(c, config));
  // After the ring 2 wide, another inset by 3 leaves nothing, which ends the series at four. The
  // list is innermost first, so the component itself comes last.
  ASSERT_EQ(rings.size(), 4u);
  EXPECT_NEAR(narrow_width(rings[0]), 2, 1e-6);
  EXPECT_NEAR(narrow_width(rings[3]), 20, 1e-6);
}

}  // namespace offset_rest_regions_tests
}  // namespace core::gcode::pocket
