// Lead placement on closed contours, the geometry tests it rests on, and the
// warning texts of lead adjustments.

#include "core/gcode/motion/leads.hpp"
#include "core_types/units.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace core::gcode::ramp {
namespace leads_tests {

using gcode::GCodeConfig;
using tool_compensation::ProfileType;

// Baseline in which both leads are asked for; the tests then change just the fields they are
// about. The default length of 10 is what the expected coordinates below come from, and it is the
// "from 10.000" of the warning text.
GCodeConfig lead_config(ProfileType type, float length = 10.0f) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.plunge_rate = 300;
  c.feed_rate = 1000;
  c.safe_z = 5;
  c.cutter_diameter = 2;
  c.profile_type = type;
  c.lead_in_enabled = true;
  c.lead_out_enabled = true;
  c.lead_length = length;
  c.lead_angle_deg = 45;
  return c;
}

// A square of the given side from (0, 0), cut counter-clockwise from the
// middle of its bottom edge.
std::string square_ccw_from_bottom_middle(double side) {
  // The text holds only the five end points, so the start has to be handed over separately as
  // (side/2, 0). For a side of 40 the moves run (40, 0), (40, 40), (0, 40), (0, 0) and back to
  // (20, 0); %g writes 40 without decimals.
  char text[256];
  std::snprintf(text, sizeof text, "G1 X%g Y0\nG1 X%g Y%g\nG1 X0 Y%g\nG1 X0 Y0\nG1 X%g Y0\n", side, side, side, side,
                side / 2);
  return text;
}

// An L-shaped outline cut clockwise from its reflex corner (10, 10).
constexpr const char* kLFromReflexCorner = "G1 X20 Y10\nG1 X20 Y0\nG1 X0 Y0\nG1 X0 Y20\nG1 X10 Y20\nG1 X10 Y10\n";

// Placing leads leaves its adjustment records in state outside the fixture, where
// take_lead_adjustments picks them up. Clearing before and after each test keeps a record of one
// test from being counted in another.
class Leads : public ::testing::Test {
 protected:
  void SetUp() override { clear_lead_adjustments(); }
  void TearDown() override { clear_lead_adjustments(); }
};

TEST_F(Leads, GeometryTests) {
  const Contour sq = parse_segments(square_ccw_from_bottom_middle(10), 5, 0);
  // The point stands above the bottom edge y = 0 by its own y, so the two values bracket the 0.001
  // within which a point counts as on the contour.
  EXPECT_TRUE(near_contour(sq, 3, 0.0009));
  EXPECT_FALSE(near_contour(sq, 3, 0.002));
  EXPECT_TRUE(point_inside_contour(sq, 3, 3));
  EXPECT_FALSE(point_inside_contour(sq, 11, 3));
  // The first lead lies on the bottom edge along its whole length, the second leaves it by 1 at
  // its far end. An empty contour has no edge to follow, so the answer is false.
  EXPECT_TRUE(lead_follows_profile_path(sq, {1, 0}, {4, 0}));
  EXPECT_FALSE(lead_follows_profile_path(sq, {1, 0}, {4, 1}));
  EXPECT_FALSE(lead_follows_profile_path({}, {1, 0}, {4, 0}));
  // Each of these leads ends at (5, 0) on the edge, so touching the contour there must not rule a
  // lead out; the side on which it starts decides.
  EXPECT_TRUE(inside_lead_segment_valid(sq, {2, 2}, {5, 0}));
  EXPECT_FALSE(inside_lead_segment_valid(sq, {2, -2}, {5, 0}));
  EXPECT_TRUE(outside_lead_segment_valid(sq, {2, -2}, {5, 0}));
  EXPECT_FALSE(outside_lead_segment_valid(sq, {1, 0}, {5, 0}));  // runs along the edge

  // A circle: arcs are sampled for both tests.
  const Contour circle = parse_segments("G2 X0 Y10 I0 J-10\n", 0, 10);
  // The arc ends where it starts, with its centre 10 below (0, 10), so it is a full circle of
  // radius 10 about the origin. (10, 0) is not an end point of the move and is found only by
  // looking along the arc.
  EXPECT_TRUE(near_contour(circle, 10, 0));
  EXPECT_TRUE(point_inside_contour(circle, 0, 0));
  // The point is 13.4 from the centre yet within the square around the circle, so a test of the
  // bounding box alone would get it wrong.
  EXPECT_FALSE(point_inside_contour(circle, 9.5, 9.5));

  // Longest clear inside lead-in into the square from (5, 0) at 45 degrees:
  // it meets the left edge after 5·√2, plus the 0.001 counted as on it.
  const double found = max_inside_lead_in_length(sq, {5, 0}, {std::sqrt(0.5), -std::sqrt(0.5)}, 20);
  // The direction points towards (5, 0), so a lead of length L starts back along it at (5 −
  // L·√0.5, L·√0.5). At L = 5.001·√2 = 7.0725 its x is −0.001, the last value still counted as on
  // the left edge.
  EXPECT_NEAR(found, 5 * std::sqrt(2.0) + 0.001 * std::sqrt(2.0), 1e-6);
}

TEST_F(Leads, AFullLengthLeadRecordsNothing) {
  // At 45 degrees a length of 10 spans 7.071 in X and in Y, so the lead-in starts at (12.929,
  // 7.071), well away from the walls of a square of side 40.
  const LeadPlacement p = place_leads(lead_config(ProfileType::Inside), square_ccw_from_bottom_middle(40), 20, 0);
  ASSERT_TRUE(p.leads.has_value());
  // Into the square from inside, at 45 degrees to the bottom edge.
  EXPECT_NEAR(p.leads->lead_in_start.x, 20 - 10 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(p.leads->lead_in_start.y, 10 * std::sqrt(0.5), 1e-9);
  ASSERT_TRUE(p.leads->lead_out_end.has_value());
  // The lead-out mirrors the lead-in about x = 20, leaving forwards where the lead-in arrived from
  // behind.
  EXPECT_NEAR(p.leads->lead_out_end->x, 20 + 10 * std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(p.leads->lead_out_end->y, 10 * std::sqrt(0.5), 1e-9);
  EXPECT_FLOAT_EQ(p.record.lead_in_length, 10);
  EXPECT_FALSE(p.record.lead_in_shortened || p.record.lead_out_shortened);
  // The placement itself still carries a record with the length used, but nothing is queued for a
  // warning when both leads keep their full length.
  EXPECT_TRUE(take_lead_adjustments().empty());
}

TEST_F(Leads, AShortenedLeadIsNamedInItsWarning) {
  GCodeConfig c = lead_config(ProfileType::Inside);
  c.lead_out_enabled = false;
  // Set before the placement, the name comes back as the prefix of the warning.
  set_lead_shape_name("Part A");
  // The 45-degree line from (6, 0) meets the left edge after 8.485, short of the 10 asked for, so
  // the lead has to be cut down.
  const LeadPlacement p = place_leads(c, square_ccw_from_bottom_middle(12), 6, 0);
  ASSERT_TRUE(p.leads.has_value());
  EXPECT_FALSE(p.leads->lead_out_end.has_value());
  const std::vector<LeadAdjustments> records = take_lead_adjustments();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].lead_in_shortened);
  EXPECT_FALSE(records[0].lead_out_omitted);  // the lead-out was not asked for
  // Clear for 6·√2 (+0.001·√2 on the edge), less the 0.5 clearance.
  EXPECT_EQ(records[0].warning_messages("mm", 3),
            std::vector<std::string>{"Part A: Lead-in length reduced from 10.000 to 7.987 mm (profile clearance)."});
}

// Around (10, 10) only the quarter above and to the right is outside the part. A 45-degree lead-in
// trailing back from the first move along +X would start up and to the left, inside the upright
// arm, whatever its length, so shortening cannot rescue it.
TEST_F(Leads, OutsideCutFromAReflexCornerOmitsBothLeads) {
  // With the lead-out switched off its omission must not be recorded. Taking the records in each
  // round also empties the list, which keeps the count at one in the second.
  for (bool lead_out : {true, false}) {
    GCodeConfig c = lead_config(ProfileType::Outside);
    c.lead_out_enabled = lead_out;
    const LeadPlacement p = place_leads(c, kLFromReflexCorner, 10, 10);
    EXPECT_FALSE(p.leads.has_value());
    const std::vector<LeadAdjustments> records = take_lead_adjustments();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].lead_in_omitted);
    EXPECT_EQ(records[0].lead_out_omitted, lead_out);
    // These flags select another warning text, so an omission caused by gouging must leave them
    // unset.
    EXPECT_FALSE(records[0].lead_in_follows_path || records[0].lead_out_follows_path);
  }
}

// Three quarters of the surroundings of a convex corner are outside, so the 45-degree lead finds
// the room that the reflex corner of the same outline lacks.
TEST_F(Leads, OutsideCutFromAConvexCornerLeadsInFromOutside) {
  // The same outline started at its corner (0, 0), still clockwise.
  const char* path = "G1 X0 Y20\nG1 X10 Y20\nG1 X10 Y10\nG1 X20 Y10\nG1 X20 Y0\nG1 X0 Y0\n";
  const LeadPlacement p = place_leads(lead_config(ProfileType::Outside), path, 0, 0);
  ASSERT_TRUE(p.leads.has_value());
  const Contour contour = parse_segments(path, 0, 0);
  const Vec2 s = p.leads->lead_in_start;
  // The lead arrives at (0, 0), so the distance of its start from the origin is its length: the
  // full 10.
  EXPECT_NEAR(std::hypot(s.x, s.y), 10, 1e-9);
  EXPECT_FALSE(point_inside_contour(contour, s.x, s.y));
  ASSERT_TRUE(p.leads->lead_out_end.has_value());
  EXPECT_FALSE(point_inside_contour(contour, p.leads->lead_out_end->x, p.leads->lead_out_end->y));
  EXPECT_TRUE(take_lead_adjustments().empty());
}

TEST_F(Leads, NoLeadsAskedForRecordsNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(GCodeConfig&);
    const char* path;
  };
  // The first three cases use the outline where an outside lead that is tried gets recorded as
  // omitted, so an empty list shows that no placement was tried. The last has only a rapid move
  // and therefore no contour to lead into.
  const Case cases[] = {
      {"lead-in off, lead-out on", [](GCodeConfig& c) { c.lead_in_enabled = false; }, kLFromReflexCorner},
      {"no length", [](GCodeConfig& c) { c.lead_length = 1e-7f; }, kLFromReflexCorner},
      {"pocket", [](GCodeConfig& c) { c.profile_type = ProfileType::Pocket; }, kLFromReflexCorner},
      {"no contour", [](GCodeConfig&) {}, "G0 X5 Y5\n"},
  };
  for (const Case& k : cases) {
    GCodeConfig c = lead_config(ProfileType::Outside);
    k.change(c);
    EXPECT_FALSE(place_leads(c, k.path, 10, 10).leads.has_value()) << k.name;
    EXPECT_TRUE(take_lead_adjustments().empty()) << k.name;
  }
}

TEST_F(Leads, OnLineLeadsComeFromOneToolRadiusAside) {
  // A square cut clockwise (as an outside cut) on the line from (0, 0): the
  // lead-in runs from outside towards the start point itself.
  GCodeConfig c = lead_config(ProfileType::OnLine);
  // A diameter of 4 gives the radius of 2 that the anchor's distance from the start point must
  // equal.
  c.cutter_diameter = 4;
  const char* path = "G1 X0 Y20\nG1 X20 Y20\nG1 X20 Y0\nG1 X0 Y0\n";
  const LeadPlacement p = place_leads(c, path, 0, 0);
  ASSERT_TRUE(p.leads.has_value());
  const Contour contour = parse_segments(path, 0, 0);
  const Vec2 a = p.leads->lead_in_anchor;
  EXPECT_NEAR(std::hypot(a.x, a.y), 2, 1e-9);
  const Vec2 s = p.leads->lead_in_start;
  EXPECT_FALSE(point_inside_contour(contour, s.x, s.y));
  // A point on the line itself might also count as not inside, so being clear of the contour is
  // checked separately.
  EXPECT_FALSE(near_contour(contour, s.x, s.y));
}

TEST(LeadWarnings, EachText) {
  struct Case {
    const char* name;
    LeadAdjustments record;
    std::vector<std::string> want;
  };
  LeadAdjustments base;
  base.requested_length = 10;
  base.lead_in_enabled = true;
  base.lead_out_enabled = true;
  // Each case changes its own copy of the base record, so no flag carries over into the next case.
  auto with = [&](auto f) {
    LeadAdjustments r = base;
    f(r);
    return r;
  };
  const Case cases[] = {
      {"nothing happened", base, {}},
      {"lead-in follows the path",
       with([](LeadAdjustments& r) {
         // The follows-path flag only changes the wording here: the next case omits the lead-in
         // without it and gets the gouging text.
         r.lead_in_omitted = r.lead_in_follows_path = true;
         r.shape_name = "Ring";
       }),
       {"Ring: Lead-in follows the cut path and was omitted (using ramp/plunge entry). Try an angle above 90\xC2\xB0 "
        "to sit more inward at a corner."}},
      {"both omitted, no name",
       with([](LeadAdjustments& r) { r.lead_in_omitted = r.lead_out_omitted = true; }),
       {"Lead-in could not be placed without gouging the profile and was omitted (using ramp/plunge entry).",
        "Lead-out could not be placed without gouging the profile and was omitted."}},
      {"lead-out omitted while switched off is not told",
       with([](LeadAdjustments& r) {
         r.lead_out_enabled = false;
         r.lead_out_omitted = true;
       }),
       {}},
      {"lead-out follows the path",
       with([](LeadAdjustments& r) { r.lead_out_omitted = r.lead_out_follows_path = true; }),
       {"Lead-out follows the cut path and was omitted. Try an angle above 90\xC2\xB0 to sit more inward at a corner."}},
      {"both shortened",
       with([](LeadAdjustments& r) {
         // 2.25 and 7.5 are exact in binary, so the two-decimal texts do not hang on rounding.
         r.lead_in_shortened = r.lead_out_shortened = true;
         r.lead_in_length = 2.25f;
         r.lead_out_length = 7.5f;
       }),
       {"Lead-in length reduced from 10.00 to 2.25 in (profile clearance).",
        "Lead-out length reduced from 10.00 to 7.50 in (profile clearance)."}},
  };
  for (const Case& c : cases) {
    // The inch case is picked by its name, so renaming it would format it in millimetres with
    // three decimals and fail. The unit is only a label: the 10 stays 10.00.
    const bool inch = std::string(c.name) == "both shortened";
    EXPECT_EQ(c.record.warning_messages(inch ? "in" : "mm", inch ? 2 : 3), c.want) << c.name;
  }
}

}  // namespace leads_tests
}  // namespace core::gcode::ramp
