#include "core/gcode/pocket/profile_pocket.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <variant>

#include "core/gcode/pocket/mixed_rough.hpp"
#include "core/gcode/pocket/motion_parse.hpp"
#include "core/gcode/pocket/pair_clearing.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"

namespace core::gcode::pocket {
namespace profile_pocket_tests {

using core::gcode::gcode::GCodeConfig;
using core::geometry::PointF32;
using core::geometry::PolygonF64;

// A 6 mm end mill, 2 mm step-over.
GCodeConfig six_mm() {
  GCodeConfig c = test_config::pocket_mm_config(6.0f);
  c.step_over = 2.0f;
  return c;
}

std::size_t count_of(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = body.find(what); pos != std::string::npos; pos = body.find(what, pos + 1)) ++n;
  return n;
}

std::vector<std::string> lines_of(const std::string& body) {
  std::vector<std::string> out;
  std::istringstream in(body);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The wall profile of a 40 × 20 pocket with corners of radius 5 for a 6 mm
// cutter: the tool-centre loop 34 × 14 with corners of radius 2, centred on
// (50, 30).
struct Profile {
  std::string body;
  PointF32 start;
  PolygonF64 tool_centre;
};

Profile rounded_rect_profile(const GCodeConfig& config) {
  std::array<double, 4> radii{2, 2, 2, 2};
  const MixedRoughLoop loop = build_mixed_rounded_rect_segments_with_radii(radii, {0, 0, 0, 0}, 17, 7, 1.0);
  const LoopPlacement at{1, 0, 50, 30};
  auto [body, start] = emit_mixed_roughing_gcode_lines(loop, at, config, 0.0001);
  return {body, {static_cast<float>(start.x), static_cast<float>(start.y)},
          *mixed_rough_segments_to_closed_polygon(loop, at, config)};
}

constexpr const char* kFinishing = "(Finishing pass - Inside profile with fillets)";

// The corner arc that only the profile cuts (the clearing's rings are
// polygons).
constexpr const char* kProfileArc = "G3 X67.000 Y25.000 I0.000 J2.000 F1000";

TEST(ProfilePocket, FinishingOffHandsTheWallToTheClearing) {
  GCodeConfig config = six_mm();
  const Profile p = rounded_rect_profile(config);
  std::string body;
  append_clipper_interior_clearing_and_finishing(body, p.body, p.start, p.tool_centre, config);
  EXPECT_EQ(body.find(kFinishing), std::string::npos) << body;
  EXPECT_NE(body.find(kProfileArc), std::string::npos) << body;
}

TEST(ProfilePocket, AllowanceKeepsTheWallForTheFinishingProfile) {
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.25f;
  const Profile p = rounded_rect_profile(config);
  std::string body;
  append_clipper_interior_clearing_and_finishing(body, p.body, p.start, p.tool_centre, config);
  const std::size_t finishing = body.find(kFinishing);
  ASSERT_NE(finishing, std::string::npos) << body;
  EXPECT_EQ(count_of(body, kFinishing), 1u);
  // The profile's arcs are cut once, after the comment.
  EXPECT_GT(body.find(kProfileArc), finishing) << body;
  EXPECT_EQ(count_of(body, kProfileArc), 1u) << body;
  // The clearing stops short of the wall by the allowance: no ring reaches
  // the tool-centre loop's straight sides.
  for (const std::string& l : lines_of(body.substr(0, finishing))) {
    if (l.rfind("G1 X", 0) != 0) continue;
    const double x = std::stod(l.substr(l.find('X') + 1));
    const double y = std::stod(l.substr(l.find('Y') + 1));
    EXPECT_LE(std::fabs(x - 50), 17 - 0.2) << l;
    EXPECT_LE(std::fabs(y - 30), 7 - 0.2) << l;
  }
}

TEST(ProfilePocket, ZigzagClearingThenTheProfile) {
  GCodeConfig config = six_mm();
  config.zigzag = true;
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.25f;
  const Profile p = rounded_rect_profile(config);
  std::string body;
  append_clipper_interior_clearing_and_finishing(body, p.body, p.start, p.tool_centre, config);
  EXPECT_NE(body.find("(Zigzag pocket segment 1 of 1)"), std::string::npos) << body;
  EXPECT_EQ(count_of(body, kProfileArc), 1u) << body;
  EXPECT_GT(body.find(kProfileArc), body.find(kFinishing)) << body;
}

TEST(ProfilePocket, RestPassClearsTheRestThenTheProfileAtEveryLevel) {
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_rest_from_tool_diameter = 12.0f;
  const Profile p = rounded_rect_profile(config);
  // The 12 mm tool leaves the corners of radius 5.
  std::array<double, 4> radii{5, 5, 5, 5};
  const auto shape = mixed_rough_segments_to_closed_polygon(
      build_mixed_rounded_rect_segments_with_radii(radii, {0, 0, 0, 0}, 20, 10, 1.0), {1, 0, 50, 30}, config);
  ASSERT_TRUE(shape.has_value());
  ASSERT_TRUE(std::holds_alternative<pair_clearing::Rest>(pair_clearing::pair_clearing_plan(*shape, config)));
  std::string body;
  append_clipper_interior_clearing_and_finishing(body, p.body, p.start, p.tool_centre, config);
  ASSERT_NE(body.find(kFinishing), std::string::npos) << body;
  // The rest clearing comes first and cuts something.
  EXPECT_NE(body.substr(0, body.find(kFinishing)).find("G1 "), std::string::npos) << body;
  // The profile is cut at both levels from its start.
  EXPECT_EQ(count_of(body, kProfileArc), 2u) << body;
  EXPECT_NE(body.find("G1 Z-2.000"), std::string::npos) << body;
}

TEST(ProfilePocket, LargeToolCannotEnterIsTheFullPocket) {
  GCodeConfig config = six_mm();
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  config.pocket_finishing_allowance = 0.25f;
  config.pocket_area_clear = false;
  config.pocket_rest_from_tool_diameter = 30.0f;
  GCodeConfig full = config;
  full.pocket_rest_from_tool_diameter = 0.0f;
  full.pocket_area_clear = true;
  full.pocket_full_clear = true;
  const Profile p = rounded_rect_profile(config);
  std::string body = "(head)\n";
  append_clipper_interior_clearing_and_finishing(body, p.body, p.start, p.tool_centre, config);
  std::string expected = "(head)\n";
  append_clipper_interior_clearing_and_finishing(expected, p.body, p.start, p.tool_centre, full);
  EXPECT_EQ(body, expected);
  EXPECT_NE(body.find(kFinishing), std::string::npos) << body;
}

TEST(ProfilePocket, WithoutAreaClearingOnlyTheProfile) {
  GCodeConfig config = six_mm();
  config.pocket_area_clear = false;
  config.pocket_finishing_pass = true;
  config.pocket_emit_finishing_contour = true;
  const Profile p = rounded_rect_profile(config);
  std::string body;
  append_clipper_interior_clearing_and_finishing(body, p.body, p.start, p.tool_centre, config);
  EXPECT_EQ(body.rfind(std::string(kFinishing) + "\nG0 Z5.000\n", 0), 0u) << body;
  EXPECT_EQ(count_of(body, kProfileArc), 2u) << body;
  // Finishing switched off as well: nothing at all.
  config.pocket_emit_finishing_contour = false;
  std::string none;
  append_clipper_interior_clearing_and_finishing(none, p.body, p.start, p.tool_centre, config);
  EXPECT_EQ(none, "");
}

// --- entering the finishing profile ---------------------------------------------

// A U of lines: two arms 10 and 10 wide around a 6 mm notch from x 10 to 16,
// with an extra vertex at (16, 12) on the notch's right side.
struct UProfile {
  std::string body;
  PointF32 start{0, 0};
  PolygonF64 limit;
};

UProfile u_profile(const GCodeConfig& config) {
  const std::vector<PointF32> points{{26, 0}, {26, 20}, {16, 20}, {16, 12}, {16, 5},
                                     {10, 5}, {10, 20}, {0, 20},  {0, 0}};
  UProfile u;
  for (const PointF32& p : points) config.write_g1_xy_f(u.body, p.x, p.y, config.feed_rate);
  u.limit.exterior.push_back({0, 0});
  for (const PointF32& p : points) u.limit.exterior.push_back({p.x, p.y});
  return u;
}

TEST(ProfilePocketEntry, FromWhereTheClearingEnded) {
  struct Case {
    const char* name;
    PointF32 end;
    bool from_safe_z;
    const char* entry;  // the first line after the comment
    PointF32 profile_start;
  };
  const Case cases[] = {
      // 4.2 from the vertex (0, 20), inside the left arm: one feed move.
      {"near, link inside", {3, 17}, false, "G1 X0.000 Y20.000 F1000", {0, 20}},
      // 6.5 from (16, 12) but across the notch.
      {"near, link across the notch", {9.5f, 12}, true, "G0 Z5.000", {16, 12}},
      // 20 from the nearest vertex (D 6, step-over 2: the limit is 9).
      {"far", {20, -20}, true, "G0 Z5.000", {26, 0}},
  };
  const GCodeConfig config = six_mm();
  const UProfile u = u_profile(config);
  for (const Case& c : cases) {
    std::string body;
    config.write_g1_xy_f(body, c.end.x, c.end.y, config.feed_rate);
    append_finishing_profile_after_clearing(body, true, c.end, u.body, u.start, u.limit, config);
    const std::vector<std::string> l = lines_of(body);
    ASSERT_GE(l.size(), 4u) << c.name;
    EXPECT_EQ(l[1], kFinishing) << c.name;
    EXPECT_EQ(l[2], c.entry) << c.name << "\n" << body;
    EXPECT_EQ(count_of(body, "G0 Z"), c.from_safe_z ? 1u : 0u) << c.name;
    if (c.from_safe_z) {
      EXPECT_EQ(l[3], "G0 X" + config.fmt(c.profile_start.x) + " Y" + config.fmt(c.profile_start.y)) << c.name;
    }
    // The whole loop is cut once from the chosen vertex back to it: the
    // clearing's line, the link when there is one and the nine sides.
    EXPECT_EQ(count_of(body, "G1 X"), (c.from_safe_z ? 10u : 11u)) << c.name << "\n" << body;
    EXPECT_EQ(extract_last_motion_xy(body), c.profile_start) << c.name;
  }
}

TEST(ProfilePocketEntry, NothingClearedCutsTheProfileAtEveryLevel) {
  const GCodeConfig config = six_mm();
  const UProfile u = u_profile(config);
  std::string body;
  append_finishing_profile_after_clearing(body, false, PointF32{3, 17}, u.body, u.start, u.limit, config);
  EXPECT_EQ(body.rfind(std::string(kFinishing) + "\nG0 Z5.000\nG0 X0.000 Y0.000\n", 0), 0u) << body;
  EXPECT_EQ(count_of(body, "G1 X26.000 Y0.000"), 2u) << body;
}

}  // namespace profile_pocket_tests
}  // namespace core::gcode::pocket
