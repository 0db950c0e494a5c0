/*
 * Exercises the fillet panel functions against real UiMemory, Drawing and UndoManager objects,
 * without a user interface. The Panel fixture bundles that state; tests write the records the
 * canvas would publish, run a frame, an apply or a clear, and then look at the shapes, the message
 * and the undo stack. The text functions are tested on their own with tables of cases. Several
 * tests depend on the order of frames, because the radius text reacts to a changed pick in one
 * frame and to an empty field in the next.
 */
#include "app/model/drawing_ops/fillet_panel.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace fillet_panel_tests {

using core::drawing::FilletType;
using core::drawing::Shape;
using core::drawing::testing::square;
using core_types::units::Unit;
using ui_memory::Id;

Shape polygon(std::uint64_t sides, float radius) {
  core::drawing::Polygon g;
  g.radius = radius;
  g.sides = sides;
  return Shape("polygon", 0, g);
}

Shape polyline(std::vector<core::drawing::Point> points) {
  core::drawing::Polyline g;
  g.points = std::move(points);
  return Shape("polyline", 0, g);
}

// The reference points into the drawing, so fetch it again after an operation that changes shapes.
// std::get throws if the shape at that index is not a square.
const core::drawing::Square& square_of(const core::drawing::Drawing& drawing, std::size_t index) {
  return std::get<core::drawing::Square>(drawing.shapes()[index].geometry);
}

// Holds the state for one test. apply() does not run a frame first, so a test that skips frame()
// sees exactly the radius text and type it set itself.
struct Panel {
  ui_memory::UiMemory memory;
  state::FilletPanel panel;
  core::drawing::Drawing drawing;
  core::undo_manager::UndoManager undo;
  Unit unit = Unit::Millimeter;

  explicit Panel(std::vector<Shape> shapes) {
    // Adding the shapes records its steps in a throwaway manager, which leaves the undo member
    // empty and lets tests count just the steps of the operation under test.
    core::undo_manager::UndoManager scratch;
    for (Shape& s : shapes) drawing.add_shape(std::move(s), scratch);
    // Puts the panel in fillet mode with an empty set of shapes, as opposed to no set at all.
    panel.picks.emplace();
  }
  void frame() { begin_fillet_frame(memory, panel, drawing.shapes(), unit); }
  void pick(SelectedCorners corners) { memory.set<SelectedCorners>(slots::selected_corners, std::move(corners)); }
  bool apply() { return apply_fillet(memory, panel, drawing, undo, unit); }
  std::string message() const { return memory.get_or<std::string>(slots::fillet_error_message, "<none>"); }
};

// A written_in of nullopt means that no unit was recorded before. The defaults switch exactly
// between "5" and "0.1969", while other numbers are converted: 10 / 25.4 gives "0.3937", and
// 0.3937 × 25.4 = 9.99998 comes back as "10.000". Unreadable text is replaced only when the unit
// changes.
TEST(FilletRadiusText, DefaultAndUnitSwitches) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> written_in;
    bool inches;
    std::string expected;
  };
  const Case cases[] = {
      {"empty, millimetres", "", std::nullopt, false, "5"},
      {"blanks, inches", "  ", std::nullopt, true, "0.1969"},
      {"the mm default in a new inch project", "5", std::nullopt, true, "0.1969"},
      {"a typed value stays", "3", std::nullopt, true, "3"},
      {"5 mm to inches", "5", "mm", true, "0.1969"},
      {"0.1969 in back to mm", "0.1969", "in", false, "5"},
      {"10 mm to inches", "10", "mm", true, "0.3937"},
      {"0.3937 in back to mm", "0.3937", "in", false, "10.000"},
      {"same unit keeps the text", "10", "mm", false, "10"},
      {"unreadable text on a switch", ".", "mm", true, "0.1969"},
      {"unreadable text in the same unit stays", ".", "mm", false, "."},
  };
  for (const Case& c : cases) {
    ui_memory::UiMemory memory;
    if (c.written_in) memory.set<std::string>(slots::fillet_radius_input_unit, *c.written_in);
    std::string text = c.text;
    ensure_default_fillet_radius(memory, text, c.inches);
    EXPECT_EQ(text, c.expected) << c.name;
    // The unit must be recorded in all cases, including those that leave the text alone.
    EXPECT_EQ(memory.get<std::string>(slots::fillet_radius_input_unit), c.inches ? "in" : "mm") << c.name;
  }
}

// Covers cutting to 3 or 4 decimals, a second point that is dropped while its digits stay, and a
// lone point, which is kept so that typing can start with it.
TEST(FilletRadiusText, TypingKeepsDigitsOnePointAndTheUnitsDecimals) {
  struct Case {
    const char* typed;
    bool inches;
    const char* expected;
  };
  const Case cases[] = {
      {"1.23456", false, "1.234"}, {"1.23456", true, "1.2345"}, {"-2", false, "2"},
      {"1.2.3", false, "1.23"},    {"a 4b,5", false, "45"},     {".", false, "."},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_fillet_radius_text(c.typed, c.inches), c.expected) << c.typed;
}

TEST(FilletPanelFrame, PickedCornersSetTheRadiusAndType) {
  Shape a = square(0, 0, 10, 2.0f);
  Shape b = square(30, 0, 10);
  std::get<core::drawing::Square>(b.geometry).corner_radius = {2.0005f, 3.0f, 0.0f, 0.0f};
  std::get<core::drawing::Square>(b.geometry).fillet_type[1] = FilletType::DogBone;
  Panel p({a, b});
  p.frame();
  EXPECT_EQ(p.panel.radius_text, "5");

  // The radii 2.0 and 2.0005 are within the 0.001 tolerance, so they count as common and the first
  // one is shown.
  p.pick({{0, {0}}, {1, {0}}});
  p.frame();
  EXPECT_EQ(p.panel.radius_text, "2.000");
  EXPECT_EQ(p.panel.fillet_type, static_cast<std::uint8_t>(FilletType::Regular));

  // A different pick changes the signature, so radius and type are read again, this time from
  // corner 1 of the second square.
  p.pick({{1, {1}}});
  p.frame();
  EXPECT_EQ(p.panel.radius_text, "3.000");
  EXPECT_EQ(p.panel.fillet_type, static_cast<std::uint8_t>(FilletType::DogBone));

  // Differing radii empty the field; the next frame shows the default.
  p.pick({{0, {0}}, {1, {1}}});
  p.frame();
  EXPECT_EQ(p.panel.radius_text, "");
  EXPECT_EQ(p.panel.fillet_type, static_cast<std::uint8_t>(FilletType::Regular));
  // The pick is unchanged, so the sync returns early; the default comes from
  // ensure_default_fillet_radius finding the field blank.
  p.frame();
  EXPECT_EQ(p.panel.radius_text, "5");

  // Typing is kept while the pick stays the same.
  p.panel.radius_text = "1.5";
  p.frame();
  EXPECT_EQ(p.panel.radius_text, "1.5");
}

// The drawing has a single shape, yet indices 2, 4, 7 and 9 are all reported, since gathering does
// not check the range. Shape 4 comes from both the picked corners and the canvas selection and
// must appear once.
TEST(FilletPanelFrame, WorkedOnShapesGatherEverySource) {
  Panel p({square(0, 0, 10)});
  p.panel.picks = state::ShapeIndexSet{7};
  p.pick({{4, {0}}});
  p.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {9, 4});
  p.memory.set(slots::fillet_hovered_edge_side_info, canvas::HoveredTBoneSide{2, 1, canvas::TBoneSide::Exit});
  p.frame();
  EXPECT_EQ(p.memory.get<std::vector<std::size_t>>(slots::fillet_selected_indices),
            (std::vector<std::size_t>{2, 4, 7, 9}));
  EXPECT_EQ(p.memory.get<bool>(slots::fillet_mode_active), true);
  publish_fillet_choice(p.memory, p.panel);
  EXPECT_EQ(p.memory.get<std::string>(slots::fillet_radius_value), p.panel.radius_text);
}

// The cases follow the order of the checks in apply_fillet. For the square of side 10 the limit is
// 4.142, which matches 10 × 0.41421, so 4.2 is refused although the larger second square was
// picked as well. The out-of-range corners impose no limit and fail only once nothing could be
// written.
TEST(FilletApply, RefusalsLeaveEveryShapeAlone) {
  struct Case {
    const char* name;
    SelectedCorners picked;
    std::string radius;
    std::string message;
  };
  const Case cases[] = {
      {"nothing picked", {}, "2", "Please select at least one corner first"},
      {"picked sets empty", {{0, {}}}, "2", "Please select at least one corner first"},
      {"negative radius", {{0, {0}}}, "-1", "\u26a0 Please enter a valid radius value (0 or greater)."},
      {"too large on one shape", {{0, {0}}, {1, {1}}}, "4.2",
       "Fillet 4.200 mm is too large for the current corner selection (maximum 4.142 mm)."},
      {"corners out of range", {{0, {4, 9}}, {1, {5}}, {8, {0}}}, "1", "No valid corners were selected"},
  };
  for (const Case& c : cases) {
    Panel p({square(0, 0, 10), square(30, 0, 40)});
    // A copy taken before the attempt, so the comparison below covers the complete shapes and not
    // just their radii.
    const auto before = p.drawing.shapes();
    p.pick(c.picked);
    p.panel.radius_text = c.radius;
    EXPECT_FALSE(p.apply()) << c.name;
    EXPECT_EQ(p.message(), c.message) << c.name;
    EXPECT_EQ(p.drawing.shapes(), before) << c.name;
    EXPECT_TRUE(p.undo.undo_stack.empty()) << c.name;
  }
}

// Corners 1 and 3 already have radius 3, which lowers the limit for corner 0 from 4.142 to 2.8995,
// matching (10 - 3) × 0.41421. The values 2.95 and 2.85 lie on either side of it. Inches change
// the decimals and the unit name in the message, while the stored radius stays the typed 2.85.
TEST(FilletApply, LimitTakesTheNeighboursAndTheInchUnit) {
  Shape shape = square(0, 0, 10);
  std::get<core::drawing::Square>(shape.geometry).corner_radius = {0, 3, 0, 3};
  Panel p({shape});
  p.unit = Unit::Inch;
  p.pick({{0, {0}}});
  p.panel.radius_text = "2.95";
  EXPECT_FALSE(p.apply());
  EXPECT_EQ(p.message(), "Fillet 2.9500 in is too large for the current corner selection (maximum 2.8995 in).");
  p.panel.radius_text = "2.85";
  EXPECT_TRUE(p.apply());
  EXPECT_FLOAT_EQ(square_of(p.drawing, 0).corner_radius[0], 2.85f);
}

TEST(FilletApply, WritesRadiusAndTypeAsOneStep) {
  Shape shape = square(0, 0, 10);
  // Set beforehand to show that filleting a corner switches its internal flag off.
  std::get<core::drawing::Square>(shape.geometry).internal_corners[2] = true;
  Panel p({shape});
  p.pick({{0, {0, 2}}});
  // Corner 0 has side 0 and so becomes TBoneExit although the panel says TBoneEntry; corner 2 has
  // no recorded side and becomes TBoneEntry.
  p.memory.set<TboneSides>(slots::selected_tbone_sides, TboneSides{{{0, 0}, 0}});
  // The signature a frame would have stored for this pick. It is planted by hand because no frame
  // runs here, and its removal is checked below.
  p.memory.set<std::string>(slots::fillet_selection_state, "0:0,2,;");
  p.panel.fillet_type = static_cast<std::uint8_t>(FilletType::TBoneEntry);
  p.panel.radius_text = "1.5";
  ASSERT_TRUE(p.apply());
  const core::drawing::Square& s = square_of(p.drawing, 0);
  EXPECT_EQ(s.corner_radius, (std::array<float, 4>{1.5f, 0, 1.5f, 0}));
  EXPECT_EQ(s.fillet_type[0], FilletType::TBoneExit);
  EXPECT_EQ(s.fillet_type[2], FilletType::TBoneEntry);
  EXPECT_FALSE(s.internal_corners[2]);
  EXPECT_EQ(p.undo.undo_stack.size(), 1u);
  EXPECT_EQ(p.memory.get<SelectedCorners>(slots::selected_corners), SelectedCorners{});
  EXPECT_FALSE(p.memory.contains(slots::selected_tbone_sides));
  EXPECT_FALSE(p.memory.contains(slots::fillet_selection_state));
  // Stays empty because no frame follows; the next one would fill in the default.
  EXPECT_EQ(p.panel.radius_text, "");
  EXPECT_EQ(p.message(), "<none>");
}

TEST(FilletApply, PolygonAndPolylineEntriesAndALonePoint) {
  Panel p({polygon(6, 10), polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}})});
  // Corner 6 does not exist on a six-sided polygon. It is skipped without failing the rest, so
  // just corner 1 gets an entry.
  p.pick({{0, {1, 6}}, {1, {1, 2}}});
  p.panel.fillet_type = static_cast<std::uint8_t>(FilletType::DogBone);
  p.panel.radius_text = "1";
  ASSERT_TRUE(p.apply());
  const auto& poly = std::get<core::drawing::Polygon>(p.drawing.shapes()[0].geometry);
  EXPECT_EQ(poly.corner_fillets, (core::drawing::CornerMap<float>{{1, 1.0f}}));
  EXPECT_EQ(poly.fillet_type, (core::drawing::CornerMap<FilletType>{{1, FilletType::DogBone}}));
  const auto& line = std::get<core::drawing::Polyline>(p.drawing.shapes()[1].geometry);
  EXPECT_EQ(line.corner_fillets, (core::drawing::CornerMap<float>{{1, 1.0f}, {2, 1.0f}}));

  // A lone "." reads as radius 0, which removes the entries.
  p.pick({{0, {1}}, {1, {1, 2}}});
  p.panel.radius_text = ".";
  ASSERT_TRUE(p.apply());
  EXPECT_TRUE(std::get<core::drawing::Polygon>(p.drawing.shapes()[0].geometry).corner_fillets.empty());
  EXPECT_TRUE(std::get<core::drawing::Polygon>(p.drawing.shapes()[0].geometry).fillet_type.empty());
  EXPECT_TRUE(std::get<core::drawing::Polyline>(p.drawing.shapes()[1].geometry).corner_fillets.empty());
}

// A square keeps its slot when the radius becomes 0, so the type is still written. No side is
// recorded for corner 3, which gives TBoneEntry even though the panel holds TBoneExit.
TEST(FilletApply, LoneSquareCornerGetsRadiusZeroAndTheTypeWithoutASide) {
  Panel p({square(0, 0, 10, 2.0f)});
  p.pick({{0, {3}}});
  p.panel.fillet_type = static_cast<std::uint8_t>(FilletType::TBoneExit);
  p.panel.radius_text = ".";
  ASSERT_TRUE(p.apply());
  EXPECT_EQ(square_of(p.drawing, 0).corner_radius, (std::array<float, 4>{2, 2, 2, 0}));
  EXPECT_EQ(square_of(p.drawing, 0).fillet_type[3], FilletType::TBoneEntry);
}

TEST(FilletClearAll, ClearsEveryCornerOfEveryWorkedOnShape) {
  core::drawing::Square rounded = std::get<core::drawing::Square>(square(0, 0, 10, 2.0f).geometry);
  rounded.fillet_type[1] = FilletType::DogBone;
  rounded.internal_corners[3] = true;
  Shape poly = polygon(5, 8);
  std::get<core::drawing::Polygon>(poly.geometry).corner_fillets = {{2, 1.0f}};
  std::get<core::drawing::Polygon>(poly.geometry).fillet_type = {{2, FilletType::DogBone}};
  Panel p({Shape("r", 0, rounded), poly, core::drawing::testing::circle(0, 0, 4), square(40, 0, 10, 1.0f)});
  p.pick({{0, {0}}});
  // Together with the pick this makes shapes 0, 1, 2 and 12 the worked-on ones. The circle at 2
  // and the missing shape 12 are passed over without a refusal, because the square and the polygon
  // can be cleared.
  p.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {1, 2, 12});
  ASSERT_TRUE(clear_all_fillets(p.memory, p.panel, p.drawing, p.undo));
  // Comparing with a plain square checks radii, types and internal flags at once.
  EXPECT_EQ(square_of(p.drawing, 0), core::drawing::Square{std::get<core::drawing::Square>(square(0, 0, 10).geometry)});
  EXPECT_TRUE(std::get<core::drawing::Polygon>(p.drawing.shapes()[1].geometry).corner_fillets.empty());
  EXPECT_TRUE(std::get<core::drawing::Polygon>(p.drawing.shapes()[1].geometry).fillet_type.empty());
  // Not worked on: keeps its rounds.
  EXPECT_EQ(square_of(p.drawing, 3).corner_radius[0], 1.0f);
  // Two shapes were cleared, but they share one undo step.
  EXPECT_EQ(p.undo.undo_stack.size(), 1u);
}

TEST(FilletClearAll, RefusesWithoutShapesOrWithoutFilletableOnes) {
  Panel p({core::drawing::testing::circle(0, 0, 4)});
  EXPECT_FALSE(clear_all_fillets(p.memory, p.panel, p.drawing, p.undo));
  EXPECT_EQ(p.message(), "Hover over a vector corner or select a vector first");
  // Hovering alone is enough to make the circle a worked-on shape, so the refusal moves on from
  // "nothing chosen" to "not filletable".
  p.memory.set(slots::fillet_hovered_corner_info, canvas::HoveredFilletCorner{0, 0});
  EXPECT_FALSE(clear_all_fillets(p.memory, p.panel, p.drawing, p.undo));
  EXPECT_EQ(p.message(), "Selected vector(s) do not support corner fillets");
  EXPECT_TRUE(p.undo.undo_stack.empty());
}

// Picks a corner after the frame so that there is something to discard, then checks that the
// panel's set and both mode records are gone.
TEST(FilletPanelFrame, CancelEndsTheMode) {
  Panel p({square(0, 0, 10)});
  p.frame();
  p.pick({{0, {1}}});
  cancel_fillet_panel(p.memory, p.panel);
  EXPECT_FALSE(p.panel.picks.has_value());
  EXPECT_FALSE(p.memory.contains(slots::fillet_mode_active));
  EXPECT_FALSE(p.memory.contains(slots::selected_corners));
}

}  // namespace fillet_panel_tests
}  // namespace app::drawing_ops
