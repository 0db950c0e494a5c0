/*
 * Checks unit conversion on small projects built in memory. A new `ProjectStore` is in
 * millimetres, so tests that start from inches set `unit` directly, which rescales nothing and
 * merely declares what the numbers mean. Most results are compared exactly, with the expected
 * value written as a literal or as the same float product the conversion computes. Beside the
 * lengths, the tests watch what must stay (ratios, counts, angles, the active sheet) and what must
 * change with them (geometry revisions, undo histories, the change counter).
 */
#include "core/document/project/unit_conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/document/project/project_file.hpp"

namespace core::project_store {
namespace unit_conversion_tests {

using core::drawing::Circle;
using core::drawing::Shape;
using core_types::units::Unit;

// The start point index is set to 3 so that a test can see that a field which is no length
// survives the conversion.
Shape circle(float x, float y, float r) {
  Circle c;
  c.center_x = x;
  c.center_y = y;
  c.radius = r;
  c.start_point_index = 3;
  return Shape("circle", 0, c);
}

const Circle& circle_of(const Shape& shape) { return std::get<Circle>(shape.geometry); }

TEST(UnitConversion, MaterialAndMachinePositionsThereAndBack) {
  ProjectStore store;
  // A new project is 100 by 100 by 10 millimetres; 100 / 25.4 gives the 3.937 expected below.
  convert_material_dimensions(store, Unit::Inch);
  const Project& p = store.project;
  EXPECT_EQ(p.unit, Unit::Inch);
  EXPECT_EQ(p.width(), 3.9370079040527344f);
  EXPECT_EQ(p.height(), 3.9370079040527344f);
  EXPECT_EQ(p.thickness(), 0.3937007784843445f);
  EXPECT_EQ(p.home_z, 0.3937007784843445f);
  EXPECT_EQ(p.safe_z, 0.19685038924217224f);
  EXPECT_TRUE(p.has_unsaved_changes);
  EXPECT_EQ(store.change_count, 1u);

  convert_material_dimensions(store, Unit::Millimeter);
  // For these values the rounding of the two factors cancels out, so the way back gives exactly
  // the starting numbers.
  EXPECT_EQ(p.width(), 100.0f);
  EXPECT_EQ(p.thickness(), 10.0f);
  EXPECT_EQ(p.safe_z, 5.0f);
  EXPECT_EQ(store.change_count, 2u);
}

TEST(UnitConversion, TheSameUnitChangesNothing) {
  ProjectStore store;
  // The shape gives the project a geometry and an undo step, both of which a real conversion would
  // alter.
  store.project.drawing().add_shape(circle(1, 2, 3), store.project.undo_manager());
  const Project before = store.project;
  convert_material_dimensions(store, Unit::Millimeter);
  EXPECT_EQ(store.project, before);
  EXPECT_EQ(store.change_count, 0u);
}

TEST(UnitConversion, ShapesToolpathsAndHistories) {
  ProjectStore store;
  Project& p = store.project;
  // Set by hand before anything is added, so the sizes below count as inches.
  p.unit = Unit::Inch;
  p.drawing().add_shape(circle(5, 5, 10), p.undo_manager());
  core::drawing::Text text;
  text.font_size = 1.0f;
  text.letter_spacing = 0.5f;
  // A ratio, like `scale_x`: both must come out as they went in, while the font size and letter
  // spacing grow by 25.4.
  text.line_height = 1.2f;
  text.scale_x = 2.0f;
  p.drawing().add_shape(Shape("text", 0, text), p.undo_manager());
  ASSERT_TRUE(p.undo_manager().can_undo());

  Toolpath laser;
  LaserParams params;
  params.power = 80.0f;
  params.passes = 2;
  params.cut_speed = 10.0f;
  params.kerf_compensation = 0.1f;
  laser.params = params;
  // Not empty, so that the check for a cleared body means something.
  laser.gcode = "G1 X1\n";
  p.toolpaths().insert({"laser", laser});

  Toolpath carve;
  VCarveParams vcarve;
  vcarve.tool.diameter = 0.25f;
  vcarve.tool.spindle_speed = 18000.0f;
  carve.params = vcarve;
  p.toolpaths().insert({"carve", carve});

  // Read before the conversion: the shapes must then take this number and the next one, in drawing
  // order, which leaves the counter two higher.
  const std::uint64_t first_revision = p.drawing().next_shape_geometry_revision();
  convert_material_dimensions(store, Unit::Millimeter);

  const Circle& c = circle_of(p.drawing().shapes()[0]);
  EXPECT_EQ(c.radius, 254.0f);
  EXPECT_EQ(c.center_x, 127.0f);
  EXPECT_EQ(c.center_y, 127.0f);
  EXPECT_EQ(c.start_point_index, 3u);

  const auto& t = std::get<core::drawing::Text>(p.drawing().shapes()[1].geometry);
  EXPECT_EQ(t.font_size, 25.4f);
  EXPECT_EQ(t.letter_spacing, 0.5f * 25.4f);
  EXPECT_EQ(t.line_height, 1.2f);
  EXPECT_EQ(t.scale_x, 2.0f);

  EXPECT_EQ(p.drawing().shapes()[0].geometry_revision, first_revision);
  EXPECT_EQ(p.drawing().shapes()[1].geometry_revision, first_revision + 1);
  EXPECT_EQ(p.drawing().next_shape_geometry_revision(), first_revision + 2);

  const auto& lp = std::get<LaserParams>(p.toolpaths().at("laser").params);
  EXPECT_EQ(lp.power, 80.0f);
  EXPECT_EQ(lp.passes, 2u);
  EXPECT_EQ(lp.cut_speed, 254.0f);
  EXPECT_EQ(lp.kerf_compensation, 0.1f * 25.4f);
  EXPECT_TRUE(p.toolpaths().at("laser").gcode.empty());

  const auto& vp = std::get<VCarveParams>(p.toolpaths().at("carve").params);
  EXPECT_EQ(vp.tool.diameter, 0.25f * 25.4f);
  EXPECT_EQ(vp.tool.spindle_speed, 18000.0f);
  // A clearance tool that was never set must not come into being through the conversion.
  EXPECT_FALSE(vp.clearance_tool);

  // An undo now would bring back the shapes in inches.
  EXPECT_FALSE(p.undo_manager().can_undo());
  EXPECT_FALSE(p.undo_manager().can_redo());
}

// The pocket lengths kept beside the params, next to a fluting ramp inside
// them, each in inches before and millimetres after; the zigzag angle is
// degrees and stays.
TEST(UnitConversion, PocketLengthsOutsideTheParamsAreScaled) {
  ProjectStore store;
  Project& p = store.project;
  p.unit = Unit::Inch;
  Toolpath pocket;
  // Default params keep the attention on the fields beside them: 0.125 inches become 3.175
  // millimetres and 0.5 become 12.7.
  pocket.params = CncParams{};
  pocket.pocket_full_depth_overcut = 0.125f;
  pocket.pocket_rest_from_tool_diameter = 0.5f;
  pocket.pocket_zigzag_angle = 30.0f;
  p.toolpaths().insert({"pocket", pocket});
  Toolpath flute;
  FlutingParams fluting;
  fluting.settings.ramp_length = 1.0f;
  flute.params = fluting;
  p.toolpaths().insert({"flute", flute});

  convert_material_dimensions(store, Unit::Millimeter);

  const Toolpath& converted = p.toolpaths().at("pocket");
  EXPECT_EQ(converted.pocket_full_depth_overcut, 0.125f * 25.4f);
  EXPECT_EQ(converted.pocket_rest_from_tool_diameter, 0.5f * 25.4f);
  EXPECT_EQ(converted.pocket_zigzag_angle, 30.0f);
  EXPECT_EQ(std::get<FlutingParams>(p.toolpaths().at("flute").params).settings.ramp_length, 25.4f);
}

TEST(UnitConversion, EverySheetIsConvertedAndTheActiveOneStays) {
  ProjectStore store;
  Project& p = store.project;
  p.add_sheet();
  p.add_sheet();
  ASSERT_EQ(p.sheets().size(), 3u);
  // Shapes are added through the active sheet, so each sheet is made active once; this also gives
  // each one an undo step of its own to lose.
  for (std::size_t k = 0; k < 3; ++k) {
    p.switch_sheet(k);
    p.drawing().add_shape(circle(25.4f, 0, 2.54f), p.undo_manager());
  }
  // The middle sheet is left active, so a conversion that ended on the first or last sheet would
  // be noticed.
  p.switch_sheet(1);
  ASSERT_TRUE(p.set_sheet_layout_position(1, std::pair<float, float>{254.0f, 0.0f}));
  ASSERT_TRUE(p.set_sheet_layout_position(2, std::pair<float, float>{508.0f, 0.0f}));

  convert_material_dimensions(store, Unit::Inch);
  EXPECT_EQ(p.active_sheet(), 1u);
  for (std::size_t k = 0; k < 3; ++k) {
    // The active sheet's drawing and history are read through the project, those of the other
    // sheets through `sheets()`.
    const Shape& shape = k == 1 ? p.drawing().shapes()[0] : p.sheets()[k].drawing.shapes()[0];
    // Compared with a tolerance, since 25.4 times the rounded inverse factor need not be exactly
    // 1.
    EXPECT_FLOAT_EQ(circle_of(shape).center_x, 1.0f) << k;
    EXPECT_FLOAT_EQ(circle_of(shape).radius, 0.1f) << k;
    const auto& history = k == 1 ? p.undo_manager() : p.sheets()[k].undo_manager;
    EXPECT_FALSE(history.can_undo()) << k;
  }
  EXPECT_FLOAT_EQ(p.sheets()[1].layout_position->first, 10.0f);
  EXPECT_FLOAT_EQ(p.sheets()[2].layout_position->first, 20.0f);
}

TEST(UnitConversion, TwoConversionsGiveTwoNewRevisions) {
  ProjectStore store;
  Project& p = store.project;
  p.drawing().add_shape(circle(1, 1, 1), p.undo_manager());
  const std::uint64_t before = p.drawing().shapes()[0].geometry_revision;
  convert_material_dimensions(store, Unit::Inch);
  convert_material_dimensions(store, Unit::Millimeter);
  // The size is back where it began, yet the revision has gone up once per conversion; it must not
  // return to an earlier number, or a cache keyed on it could take old data for current.
  EXPECT_EQ(p.drawing().shapes()[0].geometry_revision, before + 2);
}

TEST(UnitConversion, ValuesTooLargeForMillimetresStopAtTheLargestFloat) {
  constexpr float kMax = std::numeric_limits<float>::max();
  // The largest inch value whose millimetre value is still finite is about
  // 1.34e37; the table's first rows lie above it.
  struct Case {
    const char* name;
    float inches;
    float millimetres;
  };
  const Case cases[] = {
      {"above the limit", kMax / 25.4f * 1.2f, kMax},
      {"above the limit, negative", -(kMax / 25.4f * 1.2f), -kMax},
      {"the largest float", kMax, kMax},
      {"below the limit", kMax / 25.4f * 0.99f, (kMax / 25.4f * 0.99f) * 25.4f},
      {"an ordinary value", 2.0f, 50.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectStore store;
    Project& p = store.project;
    p.unit = Unit::Inch;
    p.drawing().add_shape(circle(c.inches, 1.0f, 1.0f), p.undo_manager());
    // The same value goes in as a project field and as a shape coordinate, so both routes to the
    // scaling are covered.
    p.home_x = c.inches;

    convert_material_dimensions(store, Unit::Millimeter);
    EXPECT_EQ(circle_of(p.drawing().shapes()[0]).center_x, c.millimetres);
    EXPECT_EQ(p.home_x, c.millimetres);
    ASSERT_TRUE(std::isfinite(c.millimetres));
    // The project can still be written.
    auto text = project_file_text(p);
    EXPECT_TRUE(text.ok()) << text.message();
  }
}

}  // namespace unit_conversion_tests
}  // namespace core::project_store
