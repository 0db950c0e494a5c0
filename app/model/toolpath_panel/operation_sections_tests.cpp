/*
 * Checks the CNC operation groups without a window, by calling their functions with small inputs
 * and comparing the returned texts, flags and coordinates. Many tests walk a table of cases, and
 * several add the inputs to the failure message so that the failing row can be found. The
 * planned-depth tests share MemoFixture, whose planner counts its calls and returns a chosen
 * answer; that is how they tell a remembered depth from a fresh one. One test at the end of that
 * group runs the real planner instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_panel/operation_sections.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace operation_sections_tests {

using app::toolpath_model::ToolInfo;
using app::toolpath_model::ToolType;
using app::toolpath_panel::PocketStrategyInputs;
using core::project_store::FluteRampType;
using core::project_store::FluteType;
using core::project_store::FlutingSettings;
using core::project_store::InlaySettings;
using core_types::units::Unit;
namespace tp = app::toolpath_panel;

// --- raster angle ------------------------------------------------------------------

TEST(RasterAngleField, ShownAngleStaysWithinHalfATurn) {
  // The table covers a quarter turn that passes 180 (100 + 90 = 190, shown as 10), the excluded
  // upper end (180 and 90 + 90 both show 0), a negative angle, and the two inputs that need
  // special care: a tiny negative one and NaN.
  struct Case {
    float angle;
    bool vertical;
    float shown;
  };
  const Case cases[] = {{100.0f, true, 10.0f},  {180.0f, false, 0.0f},
                        {90.0f, true, 0.0f},    {-30.0f, false, 150.0f},
                        {270.0f, false, 90.0f}, {45.0f, false, 45.0f},
                        {-1e-7f, false, 0.0f},  {std::numeric_limits<float>::quiet_NaN(), false, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(tp::shown_raster_angle(c.angle, c.vertical), c.shown) << c.angle << " vertical " << c.vertical;
  }
}

TEST(RasterAngleField, TypedAngleSwitchesVerticalOffOnlyWhenItChanged) {
  bool vertical = true;
  float angle = 100.0f;
  // 10 is what the field shows for 100 with vertical on, so handing it back is no edit and must
  // not touch either setting.
  EXPECT_FALSE(tp::apply_raster_angle(vertical, angle, 10.0f));
  EXPECT_TRUE(vertical);
  EXPECT_FLOAT_EQ(angle, 100.0f);

  // 45 differs from the shown 10, so it replaces the angle and takes vertical with it.
  EXPECT_TRUE(tp::apply_raster_angle(vertical, angle, 45.0f));
  EXPECT_FALSE(vertical);
  EXPECT_FLOAT_EQ(angle, 45.0f);
}

// --- pocket strategy ---------------------------------------------------------------

TEST(PocketStrategy, ZigzagCutsAFinishingPassWithoutOfferingTheSwitch) {
  // The defaults matter here: the area is cleared, the unit is mm, roughing is off and the
  // allowance is 0, so no warning gets in the way.
  PocketStrategyInputs in;
  in.zigzag = true;
  bool finishing = false;
  auto view = tp::pocket_strategy_view(in, finishing);
  EXPECT_TRUE(finishing);
  EXPECT_FALSE(view.finishing_switch);
  EXPECT_TRUE(view.allowance_field);
  EXPECT_TRUE(view.raster_angle_row);
  EXPECT_EQ(view.allowance_label, "Finishing pass (mm):");

  // Roughing changes just the wording of the label; the field stays the same one.
  in.roughing_enabled = true;
  in.unit_label = "in";
  view = tp::pocket_strategy_view(in, finishing);
  EXPECT_EQ(view.allowance_label, "Stock to leave (in):");

  // The raster row depends on the area being cleared, the allowance field does not.
  in.area_clear = false;
  view = tp::pocket_strategy_view(in, finishing);
  EXPECT_FALSE(view.raster_angle_row);
  EXPECT_TRUE(view.allowance_field);
}

TEST(PocketStrategy, OffsetOffersTheSwitchAndTheFieldOnlyWhileItIsOn) {
  PocketStrategyInputs in;
  bool finishing = false;
  auto view = tp::pocket_strategy_view(in, finishing);
  // Offset has to leave the flag alone, since here the user decides through the switch.
  EXPECT_FALSE(finishing);
  EXPECT_TRUE(view.finishing_switch);
  EXPECT_FALSE(view.allowance_field);
  EXPECT_FALSE(view.raster_angle_row);
  EXPECT_TRUE(view.picture);
  EXPECT_TRUE(view.strategy_tabs);

  // With the switch on, the same inputs bring up the field, which shows that the flag is read as
  // well as written.
  finishing = true;
  view = tp::pocket_strategy_view(in, finishing);
  EXPECT_TRUE(view.allowance_field);
  EXPECT_EQ(view.allowance_label, "Finishing pass (mm):");
}

TEST(PocketStrategy, TextOnlyAndCompositeInvertedPocketsShowNoFinishingRow) {
  struct Case {
    bool zigzag, all_text, composite, subtract;
    bool row;
  };
  // The cases come in pairs, offset then zigzag: all text, composite inverted with nested shapes
  // subtracted, and composite inverted alone. The last pair keeps its row, so it is the
  // combination that hides it and not the inverted pocket by itself.
  const Case cases[] = {
      {false, true, false, false, false}, {true, true, false, false, false}, {false, false, true, true, false},
      {true, false, true, true, false},   {false, false, true, false, true}, {true, false, true, false, true},
  };
  for (const Case& c : cases) {
    PocketStrategyInputs in;
    in.zigzag = c.zigzag;
    in.all_text = c.all_text;
    in.composite_inverted = c.composite;
    in.subtract_nested = c.subtract;
    bool finishing = false;
    const auto view = tp::pocket_strategy_view(in, finishing);
    // In offset with the flag off, the switch shows but the field does not, so either of them
    // counts as a row.
    EXPECT_EQ(view.finishing_switch || view.allowance_field, c.row)
        << c.zigzag << c.all_text << c.composite << c.subtract;
    // Text is always finished, with or without a row.
    if (c.all_text) {
      EXPECT_TRUE(finishing);
    }
  }
}

TEST(PocketStrategy, AllowanceAboveTheStepOverWarnsWithoutChangingIt) {
  PocketStrategyInputs in;
  in.zigzag = true;
  in.tool_step_over = 1.5f;
  in.allowance = 2.0f;
  bool finishing = false;
  auto view = tp::pocket_strategy_view(in, finishing);
  ASSERT_TRUE(view.limit_warning);
  EXPECT_EQ(*view.limit_warning, "Finishing pass is limited to tool step-over (1.500 mm).");

  // An allowance equal to the step-over is still within the limit.
  in.allowance = 1.5f;
  EXPECT_FALSE(tp::pocket_strategy_view(in, finishing).limit_warning);

  // The negative step-over is taken as 0, so the smallest allowance is over the limit and the text
  // shows 0 rather than -1.
  in.tool_step_over = -1.0f;
  in.allowance = 0.0001f;
  in.unit_label = "in";
  in.decimals = 4;
  view = tp::pocket_strategy_view(in, finishing);
  ASSERT_TRUE(view.limit_warning);
  EXPECT_EQ(*view.limit_warning, "Finishing pass is limited to tool step-over (0.0000 in).");
}

TEST(PocketStrategy, RaisedOnlyVBitPocketHidesTabsAndPictureButKeepsTheRasterAngle) {
  PocketStrategyInputs in;
  in.raised_only_vbit = true;
  bool finishing = false;
  const auto view = tp::pocket_strategy_view(in, finishing);
  EXPECT_FALSE(view.strategy_tabs);
  EXPECT_FALSE(view.picture);
  EXPECT_TRUE(view.raster_angle_row);
  EXPECT_TRUE(finishing);
  EXPECT_FALSE(view.finishing_switch);

  // The first call meets the whole condition; each one after it breaks a single part, so a dropped
  // part would show up here.
  EXPECT_TRUE(tp::raised_only_vbit_pocket(true, false, true, true));
  EXPECT_FALSE(tp::raised_only_vbit_pocket(true, true, true, true));
  EXPECT_FALSE(tp::raised_only_vbit_pocket(false, false, true, true));
  EXPECT_FALSE(tp::raised_only_vbit_pocket(true, false, false, true));
  EXPECT_FALSE(tp::raised_only_vbit_pocket(true, false, true, false));
}

TEST(PocketStrategy, TaperedBallReportNeedsTheKindAndNoEndMillName) {
  ToolInfo tool;
  tool.tool_type = ToolType::tapered_ball_nose;
  tool.name = "Tapered 1mm";
  EXPECT_TRUE(tp::pocket_cut_with_tapered_ball(tool, false));
  EXPECT_FALSE(tp::pocket_cut_with_tapered_ball(tool, true));
  // The tool type is still the tapered ball; the name alone turns the answer round.
  tool.name = "Tapered end mill";
  EXPECT_FALSE(tp::pocket_cut_with_tapered_ball(tool, false));
  tool.name = "Tapered 1mm";
  // The reverse case: a fitting name does not help when the type is another one.
  tool.tool_type = ToolType::v_bit;
  EXPECT_FALSE(tp::pocket_cut_with_tapered_ball(tool, false));
}

TEST(PocketStrategyPicture, OffsetDrawsThreeNestedRectangles) {
  const auto square = tp::strategy_square();
  // 39 is the middle of the 78 wide picture, so this checks both the side and the centring.
  EXPECT_NEAR(square.x1 - square.x0, 46.8f, 1e-4f);
  EXPECT_NEAR((square.x0 + square.x1) * 0.5f, 39.0f, 1e-4f);
  const auto rects = tp::offset_strategy_rects();
  // A fourth rectangle would be inset by 23.5 on each side of a 46.8 square, which leaves nothing
  // to draw.
  ASSERT_EQ(rects.size(), 3u);
  const float insets[] = {7.0f, 12.5f, 18.0f};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    // Measuring one rectangle corner from the near side and the other from the far side shows that
    // the inset applies at both ends.
    EXPECT_NEAR(rects[i].x0 - square.x0, insets[i], 1e-4f) << i;
    EXPECT_NEAR(square.y1 - rects[i].y1, insets[i], 1e-4f) << i;
  }
}

TEST(PocketStrategyPicture, ZigzagRowsAlternateAndJoinWhereThePreviousStopped) {
  const auto lines = tp::zigzag_strategy_lines();
  ASSERT_EQ(lines.size(), 9u);  // five rows, four joins
  const auto square = tp::strategy_square();
  // 14 is the inset of 7 taken off twice.
  const float inner_h = square.y1 - square.y0 - 14.0f;
  // Rows sit at even positions with the join before each of them at the odd one, so i / 2 is the
  // row number.
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    const auto& row = lines[i];
    EXPECT_FLOAT_EQ(row.width, 1.6f);
    EXPECT_FLOAT_EQ(row.y0, row.y1);
    EXPECT_NEAR(row.y0, square.y0 + 7.0f + inner_h * (static_cast<float>(i / 2) + 0.5f) / 5.0f, 1e-4f);
    // Even rows run to the right, odd ones to the left.
    EXPECT_EQ(row.x1 > row.x0, (i / 2) % 2 == 0) << i;
    if (i > 0) {
      const auto& join = lines[i - 1];
      EXPECT_FLOAT_EQ(join.width, 1.2f);
      // The join starts at the end of the row two places back and ends where the current row
      // begins, so the path has no gap and no slanted piece.
      EXPECT_FLOAT_EQ(join.x0, lines[i - 2].x1);
      EXPECT_FLOAT_EQ(join.x1, row.x0);
      EXPECT_FLOAT_EQ(join.y0, lines[i - 2].y0);
      EXPECT_FLOAT_EQ(join.y1, row.y0);
    }
  }
}

// --- peck drilling -----------------------------------------------------------------

TEST(PeckDrilling, OnlyTheTwoKnownModesPickARadioButton) {
  struct Case {
    const char* mode;
    int choice;
    bool clearance;
  };
  // A different case or a trailing space is enough to miss, and an unknown mode must not bring up
  // the clearance row.
  const Case cases[] = {{"PreviousPeck", 0, false},
                        {"AboveStart", 1, true},
                        {"", -1, false},
                        {"abovestart", -1, false},
                        {"AboveStart ", -1, false}};
  for (const Case& c : cases) {
    const auto view = tp::peck_view(ToolInfo{}, c.mode);
    EXPECT_EQ(view.retract_choice, c.choice) << c.mode;
    EXPECT_EQ(view.clearance_row, c.clearance) << c.mode;
  }
}

TEST(PeckDrilling, PeckDepthIsShownInTheToolsOwnUnit) {
  // The two step-down values differ on purpose: 3.175 mm is 0.125 in, and just the display value
  // may reach the text. The unit flag also sets the decimals, four for inches and three for
  // millimetres.
  ToolInfo tool;  // a metric project
  tool.step_down = 3.175f;
  tool.display_step_down = 0.125f;
  tool.display_is_imperial = true;
  EXPECT_EQ(tp::peck_view(tool, "").peck_depth, "Peck depth: 0.1250 in");
  tool.display_step_down = 1.5f;
  tool.display_is_imperial = false;
  EXPECT_EQ(tp::peck_view(tool, "").peck_depth, "Peck depth: 1.500 mm");
}

// --- fluting -----------------------------------------------------------------------

TEST(FlutingSection, NamesAndRampLengthRow) {
  EXPECT_EQ(tp::flute_type_name(FluteType::RampStartEnd), "Ramp at start and end");
  EXPECT_EQ(tp::flute_ramp_type_name(FluteRampType::Smooth), "Smooth curve");
  EXPECT_FALSE(tp::flute_shows_ramp_length(FluteType::FullLength));
  EXPECT_TRUE(tp::flute_shows_ramp_length(FluteType::RampStart));
  EXPECT_TRUE(tp::flute_shows_ramp_length(FluteType::RampStartEnd));
}

// Whatever the ramp length, the picture should be the same, because the model length is four
// ramps. The three lengths cover a short, a middling and a long ramp.
TEST(FluteDiagram, RampStartEndRampsOverTheOuterQuarters) {
  FlutingSettings s;
  s.flute_type = FluteType::RampStartEnd;
  s.ramp_type = FluteRampType::Linear;
  for (const float ramp : {0.5f, 25.0f, 300.0f}) {
    s.ramp_length = ramp;
    const auto d = tp::flute_diagram(s, 0.0f, 6.0f, 1.0f, 200.0f);
    ASSERT_EQ(d.ys.size(), 97u);
    const float floor_y = d.plot.y1;
    EXPECT_FLOAT_EQ(d.ys.front(), d.surface_y);
    EXPECT_FLOAT_EQ(d.ys.back(), d.surface_y);
    // A ramp spans 24 of the 96 steps, so point 12 is halfway along it and, being linear, at half
    // depth.
    EXPECT_NEAR(d.ys[12], (d.surface_y + floor_y) * 0.5f, 1e-3f);
    // The floor runs from point 24 to point 72, both corners included.
    for (int j = 24; j <= 72; ++j) EXPECT_NEAR(d.ys[j], floor_y, 1e-3f) << ramp << " at " << j;
    // One step outside the corners the line must already be rising. A step is a 24th of the 52
    // high plot, about 2.2, so the margin of 0.01 is passed with ease.
    EXPECT_LT(d.ys[23], floor_y - 0.01f);
    EXPECT_LT(d.ys[73], floor_y - 0.01f);
    EXPECT_FLOAT_EQ(d.xs.front(), d.plot.x0);
    EXPECT_FLOAT_EQ(d.xs.back(), d.plot.x1);
  }
}

TEST(FluteDiagram, FullLengthDescendsFromStartToFinish) {
  FlutingSettings s;
  s.flute_type = FluteType::FullLength;
  s.ramp_type = FluteRampType::Linear;
  s.ramp_length = 0.0f;
  // The deeper depth, 8, fills the plot: the start at 2 lies at 0.25 of the height, and point 48,
  // the middle, at depth 5 lies at 0.625. The ramp length of 0 has no effect on this type.
  const auto d = tp::flute_diagram(s, 2.0f, 8.0f, 0.0f, 100.0f);
  const float height = d.plot.y1 - d.plot.y0;
  EXPECT_NEAR(d.ys.front(), d.plot.y0 + height * 0.25f, 1e-3f);
  EXPECT_NEAR(d.ys[48], d.plot.y0 + height * 0.625f, 1e-3f);
  EXPECT_NEAR(d.ys.back(), d.plot.y1, 1e-3f);
}

TEST(FluteDiagram, PassLinesFollowThePassLevelsUpToForty) {
  FlutingSettings s;
  struct Case {
    bool multi_pass;
    float finish, step;
    std::size_t lines;
  };
  // No lines come without multi-pass, or with a step of 0 or one under the 0.0001 threshold. 6 in
  // steps of 4 gives two lines, the second at the finish depth, and 10 in steps of 0.1 runs into
  // the limit of 40.
  const Case cases[] = {{false, 6.0f, 1.0f, 0}, {true, 6.0f, 0.0f, 0}, {true, 6.0f, 1e-5f, 0},
                        {true, 6.0f, 1.0f, 6},  {true, 6.0f, 4.0f, 2}, {true, 10.0f, 0.1f, 40}};
  for (const Case& c : cases) {
    s.multi_pass = c.multi_pass;
    const auto d = tp::flute_diagram(s, 0.0f, c.finish, c.step, 120.0f);
    EXPECT_EQ(d.pass_y.size(), c.lines) << c.multi_pass << " " << c.finish << " " << c.step;
    // Front and back of an empty list must not be read.
    if (d.pass_y.empty()) continue;
    // The first level is one step down; the last drawn is the finish depth
    // unless the lines were cut off at forty.
    EXPECT_NEAR(d.pass_y.front(), d.plot.y0 + (d.plot.y1 - d.plot.y0) * c.step / c.finish, 1e-3f);
    if (d.pass_y.size() < 40) {
      EXPECT_NEAR(d.pass_y.back(), d.plot.y1, 1e-3f);
    }
  }
}

TEST(FluteDiagram, ZeroDepthsAndANarrowSpaceStillDraw) {
  FlutingSettings s;
  // The width of 10 is raised to 60, which puts the right edge at 56. With both depths 0 the
  // scale's lower bound prevents 0 / 0, which would make the points NaN.
  const auto d = tp::flute_diagram(s, 0.0f, 0.0f, 1.0f, 10.0f);
  EXPECT_FLOAT_EQ(d.plot.x1, 56.0f);
  ASSERT_EQ(d.ys.size(), 97u);
  for (const float y : d.ys) EXPECT_FLOAT_EQ(y, d.surface_y);
}

// --- V-carve -----------------------------------------------------------------------

TEST(CarveDepth, SwitchingRestrictOnPresetsAnUnsetLimit) {
  struct Case {
    float thickness, start, finish;
    float expected;
  };
  // In order: an unset limit takes the stock thickness, a limit the user set stays, no thickness
  // changes nothing, a limit equal to the start depth counts as unset and becomes 12 + 2, and the
  // sign of the thickness is ignored.
  const Case cases[] = {{12.0f, 0.0f, 0.0f, 12.0f},
                        {12.0f, 0.0f, 6.0f, 6.0f},
                        {0.0f, 0.0f, 0.0f, 0.0f},
                        {12.0f, 2.0f, 2.0f, 14.0f},
                        {-12.0f, 0.0f, 0.0f, 12.0f}};
  for (const Case& c : cases) {
    float finish = c.finish;
    // The return value must say exactly whether the limit changed, so it is derived from the table
    // instead of being listed.
    EXPECT_EQ(tp::restrict_depth_preset(c.thickness, c.start, finish), c.expected != c.finish);
    EXPECT_FLOAT_EQ(finish, c.expected) << c.thickness << " " << c.start << " " << c.finish;
  }
}

TEST(CarveDepth, StockWarningAndLimitLine) {
  auto lines = tp::carve_depth_lines(14.0f, 12.0f, 0.0f, 0.0f, false, 90.0f, 3, "mm");
  EXPECT_EQ(*lines.calculated, "Calculated depth (valleys meet): 14.000 mm");
  ASSERT_TRUE(lines.stock_warning);
  EXPECT_EQ(*lines.stock_warning, "Deeper than stock (12.000 mm)");
  EXPECT_EQ(*lines.weak_note, "Restrict depth is off \u2014 using calculated valley depth.");

  // Without a thickness there is nothing to compare with, and 0.00005 over the stock is inside the
  // margin of 0.0001.
  EXPECT_FALSE(tp::carve_depth_lines(14.0f, 0.0f, 0.0f, 0.0f, false, 90.0f, 3, "mm").stock_warning);
  EXPECT_FALSE(tp::carve_depth_lines(12.00005f, 12.0f, 0.0f, 0.0f, false, 90.0f, 3, "mm").stock_warning);

  // 7 is planned but the limit is 5, so the note names the limit and not the plan.
  lines = tp::carve_depth_lines(7.0f, 12.0f, 0.0f, 5.0f, true, 90.0f, 3, "mm");
  EXPECT_EQ(*lines.weak_note, "Currently limited to 5.000 mm by Restrict depth.");
  // Over the limit by less than the margin, so there is no note at all.
  EXPECT_FALSE(tp::carve_depth_lines(5.00005f, 12.0f, 0.0f, 5.0f, true, 90.0f, 3, "mm").weak_note);
}

TEST(CarveDepth, NothingToPlanAsksForAShapeOrAVBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::optional<float> planned;
    float angle;
    const char* line;
  };
  // NaN and infinity have to act like a missing plan. The angle then decides the wording, whatever
  // the reason for the missing depth.
  const Case cases[] = {
      {std::nullopt, 90.0f, "Calculated depth (valleys meet): select a closed shape."},
      {std::nullopt, 0.0f, "Calculated depth (valleys meet): select a V-bit."},
      {nan, 60.0f, "Calculated depth (valleys meet): select a closed shape."},
      {std::numeric_limits<float>::infinity(), 0.0f, "Calculated depth (valleys meet): select a V-bit."},
  };
  for (const Case& c : cases) {
    // Restrict depth is on, yet its note must not appear: the request for a shape or a V-bit comes
    // first and nothing else is worked out.
    const auto lines = tp::carve_depth_lines(c.planned, 12.0f, 0.0f, 0.0f, true, c.angle, 3, "mm");
    EXPECT_FALSE(lines.calculated);
    EXPECT_FALSE(lines.stock_warning);
    EXPECT_EQ(lines.weak_note.value_or(""), c.line);
  }
}

TEST(VBitSection, WidestGrooveIsCappedByTheToolDiameter) {
  ToolInfo tool;
  tool.name = "60 deg V-bit";
  tool.tool_type = ToolType::v_bit;
  tool.diameter = 6.0f;
  tool.included_angle_deg = 60.0f;
  tool.display_included_angle_deg = 60.0f;
  // Half of 60 degrees gives a radius of 5 x tan 30 = 2.887, so the groove is 5.774 wide and still
  // under the 6 wide tool. At depth 20 the cone alone would give about 23.1, and the tool's
  // diameter takes over.
  auto lines = tp::vbit_section_lines(tool, 5.0f, 3, "mm");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Included angle: 60.0\u00b0");
  EXPECT_EQ(lines[1], "Tip diameter: 0.000 mm");
  EXPECT_EQ(lines[2], "Widest groove at carve depth: 5.774 mm");
  EXPECT_EQ(tp::vbit_section_lines(tool, 20.0f, 3, "mm")[2], "Widest groove at carve depth: 6.000 mm");

  // With the diameter NaN the cap has to drop out, leaving the width of the cone alone.
  EXPECT_FLOAT_EQ(tp::widest_groove(tp::cone_of(tool), 5.0f, std::numeric_limits<float>::quiet_NaN()),
                  2.0f * 5.0f * std::tan(30.0f * 3.14159265f / 180.0f));
}

TEST(VBitSection, TipNameFollowsTheRoundTip) {
  ToolInfo tool;
  tool.tool_type = ToolType::tapered_ball_nose;
  tool.included_angle_deg = 20.0f;
  tool.tip_diameter = 1.0f;
  tool.display_tip_diameter = 1.0f;
  // Same type and sizes in both halves of the test; just the name changes, and the wording of the
  // tip line follows it.
  tool.name = "Tapered end mill";
  EXPECT_FALSE(tp::cone_of(tool).ball_tip);
  EXPECT_EQ(tp::vbit_section_lines(tool, 1.0f, 3, "mm")[1], "Tip diameter: 1.000 mm");
  tool.name = "Tapered 1mm";
  EXPECT_TRUE(tp::cone_of(tool).ball_tip);
  EXPECT_FLOAT_EQ(tp::cone_of(tool).tip_radius, 0.5f);
  EXPECT_EQ(tp::vbit_section_lines(tool, 1.0f, 3, "mm")[1], "Ball tip diameter: 1.000 mm");

  // An empty name means no tool, so a single line comes back although the other fields are still
  // filled in.
  tool.name.clear();
  EXPECT_EQ(tp::vbit_section_lines(tool, 1.0f, 3, "mm"),
            std::vector<std::string>{"No V-bit selected. Choose one above to see its angle and groove width."});
}

TEST(VBitSection, GrooveDepthIsTheLimitWhenRestrictedOrNothingIsPlanned) {
  // The limit is 4 - 1 = 3. The planned 9 counts just when the depth is unrestricted and a plan
  // exists.
  EXPECT_FLOAT_EQ(tp::groove_carve_depth(true, 1.0f, 4.0f, 9.0f), 3.0f);
  EXPECT_FLOAT_EQ(tp::groove_carve_depth(false, 1.0f, 4.0f, 9.0f), 9.0f);
  EXPECT_FLOAT_EQ(tp::groove_carve_depth(false, 1.0f, 4.0f, std::nullopt), 3.0f);
}

// Two separate squares at indices 0 and 1, an empty memory and a planner that counts how often it
// is asked. Changing answer affects later plans only, so a remembered depth can be told from a new
// one. The planner captures this, so a copied fixture would go on counting in the original.
struct MemoFixture {
  app::ui_memory::UiMemory memory;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  int plans = 0;
  std::optional<float> answer = 4.0f;
  tp::DepthPlanner planner = [this](std::span<const core::drawing::Shape>, std::span<const std::uint64_t>, bool,
                                    const core::gcode::vcarve::VBitDescription&, float) {
    ++plans;
    return answer;
  };
  core::gcode::vbit::Cone cone{0.0f, 90.0f, false};

  MemoFixture() {
    drawing.add_square("a", 0, 0, 20, 10, {}, {}, 0, 0, undo);
    drawing.add_square("b", 40, 0, 20, 10, {}, {}, 0, 0, undo);
  }
  // Cone, memory and drawing are read from the fixture at each call, so a test changes one of them
  // and calls again with the same indices.
  std::optional<float> plan(std::vector<std::uint64_t> indices, Unit unit = Unit::Millimeter) {
    return tp::vcarve_planned_depth_memo(memory, drawing, unit, indices, cone, 6.0f, planner);
  }
};

TEST(PlannedDepthMemo, PlansOncePerDistinctInput) {
  MemoFixture f;
  EXPECT_EQ(f.plan({0}), 4.0f);
  EXPECT_EQ(f.plan({0}), 4.0f);  // a second caller in the same frame, or the next frame
  EXPECT_EQ(f.plans, 1);

  // With the new answer in place, 4 can come only from memory and 2 only from a fresh plan.
  f.answer = 2.0f;
  EXPECT_EQ(f.plan({1}), 2.0f);
  EXPECT_EQ(f.plan({0}), 4.0f);  // the earlier entry is found again
  EXPECT_EQ(f.plans, 2);

  // The selection is the same as before, so the unit alone must lead to a new plan.
  EXPECT_EQ(f.plan({0}, Unit::Inch), 2.0f);
  f.cone.included_angle_deg = 60.0f;
  f.plan({0});
  f.cone.ball_tip = true;
  f.plan({0});
  // Two plans for the selections, then one each for the inch unit, the 60 degree angle and the
  // ball tip.
  EXPECT_EQ(f.plans, 5);
}

TEST(PlannedDepthMemo, AGeometryChangePlansOnceMore) {
  MemoFixture f;
  f.plan({0, 1});
  // Shape 0 is overwritten with a copy of shape 1. The indices and the number of shapes stay as
  // they were, so the key has to pick the change up from the shape's revision.
  core::drawing::Shape moved = f.drawing.shapes()[1];
  ASSERT_TRUE(f.drawing.modify_shape(0, moved, f.undo));
  f.plan({0, 1});
  f.plan({0, 1});
  // One plan before the change and one after it; the third call finds the second entry.
  EXPECT_EQ(f.plans, 2);
}

TEST(PlannedDepthMemo, NothingToPlanStoresNothing) {
  MemoFixture f;
  EXPECT_FALSE(f.plan({}));
  // Exactly at the threshold, which has to be exceeded, so this still counts as no angle.
  f.cone.included_angle_deg = 0.001f;
  EXPECT_FALSE(f.plan({0}));
  EXPECT_EQ(f.plans, 0);

  // An absent answer is remembered too.
  f.cone.included_angle_deg = 90.0f;
  // The second of these calls must not plan again, so an empty depth has to be stored as an answer
  // and not mistaken for a missing entry.
  f.answer = std::nullopt;
  EXPECT_FALSE(f.plan({0}));
  EXPECT_FALSE(f.plan({0}));
  EXPECT_EQ(f.plans, 1);
}

TEST(PlannedDepthMemo, IndicesOutsideTheDrawingStillCountInTheKey) {
  MemoFixture f;
  // The drawing has two shapes, so 5 and 6 have no revision to hash and differ by their number
  // alone. The third call must find the first entry again.
  f.plan({0, 5});
  f.plan({0, 6});
  f.plan({0, 5});
  EXPECT_EQ(f.plans, 2);
}

TEST(PlannedDepthMemo, TheRealPlannerIsCalledByDefault) {
  MemoFixture f;
  const std::vector<std::uint64_t> indices{0};
  // Called with the same inputs as the overload without a planner, so equal results show that the
  // arguments are passed on unchanged.
  const auto direct = core::gcode::vcarve::planned_max_depth(
      f.drawing.shapes(), indices, false, core::gcode::vcarve::VBitDescription{0.0f, 90.0f, false}, 6.0f);
  EXPECT_EQ(tp::vcarve_planned_depth_memo(f.memory, f.drawing, Unit::Millimeter, indices, f.cone, 6.0f), direct);
  // Two empty results would compare equal as well, so the test also insists on a real depth.
  ASSERT_TRUE(direct);
  EXPECT_GT(*direct, 0.0f);
}

// --- inlay -------------------------------------------------------------------------

TEST(InlaySettingsSection, PlugDepthLineShowsTheComputedValue) {
  struct Case {
    InlaySettings s;
    int decimals;
    const char* unit;
    const char* line;
  };
  // The first three values of each row are pocket depth, glue gap and proud: 3 - 0.5 + 1.5 = 4, 3
  // - 3 + 0 = 0, 1 - 3 + 0.5 = -1.5 and 0.125 - 0.0125 + 0.045 = 0.1575. The last two values do
  // not enter the sum.
  const Case cases[] = {
      {{3.0f, 0.5f, 1.5f, 2.0f, 0.1f}, 3, "mm", "Plug is cut 4.000 mm deep."},
      {{3.0f, 3.0f, 0.0f, 2.0f, 0.1f}, 3, "mm", "Plug is cut 0.000 mm deep."},
      {{1.0f, 3.0f, 0.5f, 2.0f, 0.1f}, 3, "mm", "Plug is cut -1.500 mm deep."},
      {{0.125f, 0.0125f, 0.045f, 0.1f, 0.0f}, 4, "in", "Plug is cut 0.1575 in deep."},
  };
  for (const Case& c : cases) EXPECT_EQ(tp::plug_depth_line(c.s, c.decimals, c.unit), c.line);
  // A glue gap as deep as the pocket is refused on saving.
  EXPECT_TRUE(cases[1].s.problem());
}

TEST(InlaySettingsSection, EndMillInlayAddsTheWallClearance) {
  const auto vbit = tp::inlay_fields(false, "mm");
  // The common fields come first in both lists, so the extra one can be checked at the end without
  // the others moving.
  ASSERT_EQ(vbit.size(), 4u);
  EXPECT_EQ(vbit[0].label, "Pocket depth (mm):");
  EXPECT_EQ(vbit[3].label, "Margin (mm):");
  const auto end_mill = tp::inlay_fields(true, "in");
  ASSERT_EQ(end_mill.size(), 5u);
  EXPECT_EQ(end_mill[4].label, "Wall clearance (in):");
  // The label alone would not show that the field edits the right member.
  EXPECT_TRUE(end_mill[4].value == &InlaySettings::wall_clearance);
}

TEST(InlaySettingsSection, LengthsNeverGoBelowZero) {
  // One value for each length: plain negative, NaN, a valid one that must stay, a tiny negative
  // and negative infinity. The wall clearance comes last, so this also shows that it is held
  // without asking for an end-mill inlay.
  InlaySettings s{-1.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f, -0.0001f,
                  -std::numeric_limits<float>::infinity()};
  tp::hold_inlay_lengths(s);
  EXPECT_EQ(s.pocket_depth, 0.0f);
  EXPECT_EQ(s.glue_gap, 0.0f);
  EXPECT_EQ(s.proud, 1.5f);
  EXPECT_EQ(s.boundary_margin, 0.0f);
  EXPECT_EQ(s.wall_clearance, 0.0f);
}

}  // namespace operation_sections_tests
