/*
 * Checks how a drawing's shape list, its revision and group counters, its undo steps, its JSON
 * record and its change stamp stay in agreement. A test builds a drawing through the adders, makes
 * an edit with an UndoManager at hand, and compares fields or whole drawings. A default manager
 * serves as the history that undo_last_action and redo_last_action walk, while one from
 * collecting() gathers steps that are dropped or folded into a single batch. Table-driven tests
 * build a new drawing for each case, so no case sees the edits of another.
 */
#include "core/document/drawing/drawing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core_types/json/record.hpp"

namespace core::drawing {
namespace drawing_tests {

using core::undo_manager::UndoManager;

// Just the x position and the name vary, so a test can tell its circles apart by center_x or by
// name.
Shape circle_shape(float x, std::string name = "c") { return Shape(std::move(name), 0, Circle{x, 0, 1, false, 0}); }

// The reference points into the shape passed in, so it must not outlive that shape or an edit that
// replaces it. A shape of another kind makes std::get throw, which fails the test.
const Circle& circle_of(const Shape& s) { return std::get<Circle>(s.geometry); }

Drawing drawing_of(std::vector<Shape> shapes) {
  Drawing d;
  // The steps of these adds go to a manager that is dropped on return, so a test starts with
  // shapes in place and its own history still empty.
  UndoManager scratch = UndoManager::collecting();
  for (Shape& shape : shapes) d.add_shape(std::move(shape), scratch);
  return d;
}

// The drawing as read from a file that stores `next_group` as its group
// counter.
Drawing with_stored_group_counter(const Drawing& d, std::uint32_t next_group) {
  // Goes through the JSON value and overwrites a single key, so the other fields keep what the
  // drawing wrote and the counter arrives by the same route as a stored one.
  auto stored = core_types::json::to_value(d).value();
  stored.set("next_vector_group_id", core_types::json::Value::unsigned_int(next_group));
  return core_types::json::from_value<Drawing>(stored).value();
}

TEST(Drawing, NewDrawingRecordAndDefaults) {
  Drawing d;
  auto text = core_types::json::to_text(d);
  ASSERT_TRUE(text.ok()) << text.message();
  // The text is compared whole, so the order of the keys and the two-space indentation are part of
  // what is checked.
  EXPECT_EQ(text.value(),
            "{\n"
            "  \"shapes\": [],\n"
            "  \"next_vector_group_id\": 1,\n"
            "  \"next_shape_geometry_revision\": 1,\n"
            "  \"qr_code_groups\": {},\n"
            "  \"material_test_groups\": {}\n"
            "}");
  // Just the shape list is required. Counters missing from the record read as 1, the same as in a
  // new drawing.
  auto read = core_types::json::from_text<Drawing>(R"({"shapes": []})");
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->next_shape_geometry_revision(), 1u);
  EXPECT_EQ(read->next_vector_group_id(), 1u);
  EXPECT_FALSE(core_types::json::from_text<Drawing>("[]").ok());
  // Column 2 is the closing brace: the missing field is reported once the object has ended without
  // it.
  EXPECT_EQ(core_types::json::from_text<Drawing>("{}").message(), "missing field `shapes` at line 1 column 2");
}

TEST(Drawing, RecordRoundTripsShapesAndCounters) {
  Drawing d;
  UndoManager undo;
  d.add_circle("a", 1, 2, 3, true, 0, 1, undo);
  d.add_polyline("p", {{0, 0}, {10, 0}, {10, 10}}, 0, undo);
  auto text = core_types::json::to_text(d);
  ASSERT_TRUE(text.ok()) << text.message();
  auto back = core_types::json::from_text<Drawing>(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  // The drawing read back has a shapes stamp of its own and still compares equal, because the
  // stamp takes no part in equality.
  EXPECT_EQ(back.value(), d);
}

TEST(Drawing, RevisionsComeFromTheCounter) {
  Drawing d;
  UndoManager undo;
  // Three adds take revisions 1, 2 and 3 and leave the counter at 4, the next number to hand out.
  for (float x : {1.0f, 2.0f, 3.0f}) d.add_shape(circle_shape(x), undo);
  EXPECT_EQ(d.shapes()[0].geometry_revision, 1u);
  EXPECT_EQ(d.shapes()[2].geometry_revision, 3u);
  EXPECT_EQ(d.next_shape_geometry_revision(), 4u);

  // The copy still carries revision 2. Modifying gives the stored shape revision 4 from the
  // counter, even though only the name differs, and the counter moves on to 5.
  Shape changed = d.shapes()[1];
  changed.name = "renamed";
  EXPECT_TRUE(d.modify_shape(1, changed, undo));
  EXPECT_EQ(d.shapes()[1].geometry_revision, 4u);
  EXPECT_EQ(d.next_shape_geometry_revision(), 5u);

  // Setting a shape to what it already is returns false, uses up no revision and records no step,
  // so undo never lands on a change that did nothing.
  std::size_t steps = undo.undo_stack.size();
  EXPECT_FALSE(d.modify_shape(1, d.shapes()[1], undo));
  EXPECT_EQ(d.next_shape_geometry_revision(), 5u);
  EXPECT_EQ(undo.undo_stack.size(), steps);
  // Index 3 is one past the last of the three shapes and is refused.
  EXPECT_FALSE(d.modify_shape(3, changed, undo));
}

// A run added as one step leaves the drawing as adding its shapes one by one
// does (unrounded, rotations wrapped, revisions in order), and one undo takes
// the whole run away while the shape before it stays.
TEST(Drawing, RunAddedAsOneStepMatchesAddingOneByOne) {
  // The width would round to 1.235 and the rotation lies beyond a full turn, so this square shows
  // both that lengths stay unrounded and that the rotation is wrapped.
  Square turned;
  turned.width = 1.23456f;
  turned.height = 2.0f;
  turned.rotation = 400.5f;
  const std::vector<Shape> run = {circle_shape(1.23456f, "a"), Shape("b", 2, turned), circle_shape(-7.0f, "c")};

  Drawing one_by_one;
  UndoManager singles;
  // This shape takes revision 1 in both drawings, so the three shapes of the run get 2, 3 and 4
  // and the counter ends at 5.
  one_by_one.add_shape(circle_shape(9.0f, "before"), singles);
  for (const Shape& shape : run) one_by_one.add_shape_as_built(shape, singles);

  Drawing together;
  UndoManager undo;
  together.add_shape(circle_shape(9.0f, "before"), undo);
  together.add_shapes_as_one_step(run, undo);
  EXPECT_EQ(together, one_by_one);
  EXPECT_EQ(circle_of(together.shapes()[1]).center_x, 1.23456f);
  EXPECT_EQ(std::get<Square>(together.shapes()[2].geometry).rotation, wrap_stored_rotation(400.5f));
  EXPECT_EQ(together.shapes()[3].geometry_revision, 4u);
  EXPECT_EQ(together.next_shape_geometry_revision(), 5u);
  // One step for the shape before and one for the whole run of three.
  ASSERT_EQ(undo.undo_stack.size(), 2u);

  // Kept as a copy, because the undo below changes the drawing and the redo has to arrive at this
  // state again.
  const Drawing added = together;
  ASSERT_TRUE(together.undo_last_action(undo));
  ASSERT_EQ(together.shapes().size(), 1u);
  EXPECT_EQ(together.shapes()[0].name, "before");
  ASSERT_TRUE(together.redo_last_action(undo));
  EXPECT_EQ(together, added);

  // An empty run must not record a step, or an undo would be spent on nothing.
  const std::size_t steps = undo.undo_stack.size();
  together.add_shapes_as_one_step({}, undo);
  EXPECT_EQ(undo.undo_stack.size(), steps);
  EXPECT_EQ(together, added);
}

TEST(Drawing, ConstructorsRoundToThousandths) {
  Drawing d;
  UndoManager undo;
  // 1.23449 lies below the half and goes down to 1.234, and 2.0006 goes up to 2.001. 0.0625 is
  // exact in binary, so its thousandfold is exactly 62.5 and shows that a half moves away from
  // zero; the negative value below does the same.
  d.add_circle("c", 1.23449f, 2.0006f, 0.0625f, false, 0, 0, undo);
  const auto& c = circle_of(d.shapes()[0]);
  EXPECT_EQ(c.center_x, 1.234f);
  EXPECT_EQ(c.center_y, 2.001f);
  EXPECT_EQ(c.radius, 0.063f);
  EXPECT_EQ(round_thousandth(-0.0625f), -0.063f);
  EXPECT_EQ(round_thousandth(1.23456f), 1.235f);
  // Values whose thousandfold is beyond the largest float stay as they are.
  constexpr float kMax = std::numeric_limits<float>::max();
  // Even kMax / 100 overflows when multiplied by 1000, since that is ten times the largest float.
  // Rounding it by that route would give infinity.
  for (float large : {kMax, -kMax, kMax / 100.0f}) EXPECT_EQ(round_thousandth(large), large) << large;
}

// Arc angles are radians: rounded to thousandths they would move an end
// of a 1000 mm arc by up to half a millimetre, and open a joined path where
// an arc meets a line.
TEST(Drawing, ArcAnglesAreKeptWhileLengthsAreRounded) {
  const float start = 0.7853982f;  // a quarter turn from pi / 4
  const float end = 2.3561945f;
  Drawing d;
  UndoManager undo;
  // The centre 0.00049 rounds to 0 and the radius 1000.0004 to 1000, while both angles have more
  // digits than thousandths could keep.
  d.add_arc("a", 0.00049f, 0.0f, 1000.0004f, start, end, true, 0, undo);
  JoinedPath path;
  // The line ends at (10, 0). The arc starts at -pi / 2 on a circle of radius 5 around (10, 5),
  // which is the same point, so the two segments join there.
  path.segments = {LineSegment{{0, 0}, {10, 0}},
                   ArcSegment{.center_x = 10, .center_y = 5, .radius = 5, .start_angle = -1.5707964f,
                              .end_angle = 1.5707964f, .clockwise = true}};
  d.add_shape(Shape("p", 0, path), undo);
  const auto& arc = std::get<Arc>(d.shapes()[0].geometry);
  EXPECT_EQ(arc.center_x, 0.0f);
  EXPECT_EQ(arc.radius, 1000.0f);
  EXPECT_EQ(arc.start_angle, start);
  EXPECT_EQ(arc.end_angle, end);
  const auto& segment = std::get<ArcSegment>(std::get<JoinedPath>(d.shapes()[1].geometry).segments[1]);
  EXPECT_EQ(segment.start_angle, -1.5707964f);
  EXPECT_EQ(segment.end_angle, 1.5707964f);
}

TEST(Drawing, PolylineWindingFromTheRoundedPoints) {
  struct Case {
    Ring points;
    bool clockwise;
  };
  // With y pointing up, the first triangle has a signed area of +50 and the second of -50, which
  // makes only the second clockwise. Two points enclose no area and count as not clockwise.
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}}, false},
      {{{0, 0}, {0, 10}, {10, 10}}, true},
      {{{0, 0}, {0, 10}}, false},
  };
  for (const auto& c : cases) {
    Drawing d;
    UndoManager undo;
    d.add_polyline("p", c.points, 0, undo);
    EXPECT_EQ(std::get<Polyline>(d.shapes()[0].geometry).clockwise, c.clockwise);
  }
}

TEST(Drawing, CompanionAddRoundsAndClampsOpacity) {
  // Opacity is held to the range 0 to 1, so 1.4 becomes 1 and -0.2 becomes 0. A value inside the
  // range is rounded like a length, 0.55555 to 0.556.
  for (auto [given, stored] : {std::pair{1.4f, 1.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.55555f, 0.556f}}) {
    Drawing d;
    UndoManager undo;
    RasterImage img;
    img.width = 10.00049f;
    img.opacity = given;
    img.rotation = 450.0f;
    d.add_shape_with_laser_companion(Shape("img", 0, img), undo, std::nullopt);
    const auto& r = std::get<RasterImage>(d.shapes()[0].geometry);
    EXPECT_EQ(r.opacity, stored);
    EXPECT_EQ(r.width, 10.0f);
    EXPECT_EQ(r.rotation, 450.0f);  // a raster image's turn is kept as it is
  }
}

TEST(Drawing, AddsAndRemovalsRecordStepsWithTheCompanion) {
  Drawing d;
  UndoManager undo;
  d.add_shape(circle_shape(1), undo);
  // The toolpath handed over with the removal is kept inside the ShapeRemoved step, next to the
  // removed shape.
  project_store::Toolpath companion;
  companion.name = "img";
  auto removed = d.remove_shape_with_laser_companion(0, undo, companion);
  ASSERT_TRUE(removed.has_value());
  ASSERT_EQ(undo.undo_stack.size(), 2u);
  const auto& step = undo.undo_stack.back().as<undo_manager::ShapeRemoved>();
  EXPECT_EQ(step.laser_companion->name, "img");
  // The drawing is empty by now, so the removal returns nothing and the history stays at two
  // steps.
  EXPECT_FALSE(d.remove_shape(0, undo).has_value());
  EXPECT_EQ(undo.undo_stack.size(), 2u);
}

TEST(Drawing, VectorGroups) {
  Drawing d;
  UndoManager undo;
  for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) d.add_shape(circle_shape(x), undo);
  std::size_t before = undo.undo_stack.size();
  // The indices are out of order and name shape 3 twice. The duplicate counts once, both shapes
  // get group 1, and the whole assignment is a single step.
  EXPECT_TRUE(d.assign_vector_group_to_indices({3, 1, 3}, undo));
  EXPECT_EQ(undo.undo_stack.size(), before + 1);
  EXPECT_EQ(d.shapes()[1].vector_group_id, 1u);
  EXPECT_EQ(d.shapes()[3].vector_group_id, 1u);
  EXPECT_FALSE(d.shapes()[0].vector_group_id.has_value());
  EXPECT_EQ(d.next_vector_group_id(), 2u);
  EXPECT_EQ(d.indices_sharing_vector_group(3), (std::vector<std::size_t>{1, 3}));
  // A shape without a group is returned alone, and so is an index with no shape behind it, so the
  // result holds at least the index asked for in both cases.
  EXPECT_EQ(d.indices_sharing_vector_group(0), (std::vector<std::size_t>{0}));
  EXPECT_EQ(d.indices_sharing_vector_group(99), (std::vector<std::size_t>{99}));

  before = undo.undo_stack.size();
  // Two mentions of shape 2 are still one shape, too few for a group, and index 9 does not exist.
  // Both calls are refused before anything is recorded.
  EXPECT_FALSE(d.assign_vector_group_to_indices({2, 2}, undo));
  EXPECT_FALSE(d.assign_vector_group_to_indices({0, 9}, undo));
  EXPECT_EQ(undo.undo_stack.size(), before);

  // Dissolving the group of shapes 1 and 3 is one step, not one for each member.
  d.clear_vector_group_by_gid(1, undo);
  EXPECT_FALSE(d.shapes()[1].vector_group_id.has_value());
  EXPECT_EQ(undo.undo_stack.size(), before + 1);

  // With a stored counter of 0 the new group still gets id 1 and the counter goes to 2, so 0 is
  // not handed out as a group id.
  d = with_stored_group_counter(d, 0);  // as a file may store it
  EXPECT_TRUE(d.assign_vector_group_to_indices({0, 1}, undo));
  EXPECT_EQ(d.shapes()[0].vector_group_id, 1u);
  EXPECT_EQ(d.next_vector_group_id(), 2u);

  // This is the largest 32-bit unsigned value. It is handed out, and the counter then stays there
  // instead of wrapping round to 0.
  d = with_stored_group_counter(d, 4294967295u);
  EXPECT_TRUE(d.assign_vector_group_to_indices({2, 3}, undo));
  EXPECT_EQ(d.shapes()[2].vector_group_id, 4294967295u);
  EXPECT_EQ(d.next_vector_group_id(), 4294967295u);
}

TEST(Drawing, UndoingABatchRestoresInReverseOrder) {
  Drawing d;
  UndoManager undo;
  d.add_shape(circle_shape(0, "first"), undo);
  Shape original = d.shapes()[0];

  // The add and the rename are gathered apart from the real history and enter it as one batch, so
  // the history holds two entries: the first add and the batch.
  auto collect = UndoManager::collecting();
  d.add_shape(circle_shape(5, "second"), collect);
  Shape changed = d.shapes()[0];
  changed.name = "changed";
  d.modify_shape(0, changed, collect);
  undo.add_batch_action(collect.undo_stack);
  ASSERT_TRUE(undo.undo_stack.back().is<undo_manager::Batch>());

  // One undo takes back both parts, the rename first and then the added shape. Redo replays them
  // forwards, the add and then the rename.
  EXPECT_TRUE(d.undo_last_action(undo));
  ASSERT_EQ(d.shapes().size(), 1u);
  EXPECT_EQ(d.shapes()[0], original);

  EXPECT_TRUE(d.redo_last_action(undo));
  ASSERT_EQ(d.shapes().size(), 2u);
  EXPECT_EQ(d.shapes()[0].name, "changed");
  EXPECT_EQ(d.shapes()[1].name, "second");
}

TEST(Drawing, StepsThatNoLongerFitReportFalse) {
  Drawing d;
  UndoManager undo;
  // The step says a shape was added at index 0, but this drawing is empty. Undo reports false and
  // still moves the step to the redo list, so it does not block the steps beneath it.
  undo.add_shape_added_action(0, circle_shape(1), std::nullopt);
  EXPECT_FALSE(d.undo_last_action(undo));  // nothing to remove
  EXPECT_EQ(undo.redo_stack.size(), 1u);   // but the step moved

  // A run as it waits in the redo list, holding its shapes.
  UndoAction step{1, undo_manager::ShapesRepeated{{circle_shape(7), circle_shape(8), circle_shape(9)}, 2, 3}};
  // The run begins at index 2 and holds three shapes. Two shapes are in place, so redo puts 7, 8
  // and 9 at indices 2 to 4.
  Drawing two = drawing_of({circle_shape(0), circle_shape(1)});
  EXPECT_TRUE(two.apply_redo(step));
  ASSERT_EQ(two.shapes().size(), 5u);
  EXPECT_EQ(circle_of(two.shapes()[4]).center_x, 9.0f);

  // Undoing the run needs the shapes 2 to 4, and this drawing ends at index 3. The step is refused
  // as a whole: not even the two shapes within its range are removed.
  Drawing four = drawing_of({circle_shape(0), circle_shape(1), circle_shape(2), circle_shape(3)});
  EXPECT_FALSE(four.apply_undo(step));
  EXPECT_EQ(four.shapes().size(), 4u);
  EXPECT_TRUE(two.apply_undo(step));
  EXPECT_EQ(two.shapes().size(), 2u);
}

// Every way the shapes change moves the stamp; what leaves them as they
// were keeps it.
TEST(DrawingShapesStamp, MovesWithEveryChangeOfTheShapesAndOnlyThen) {
  using Edit = std::function<void(Drawing&, UndoManager&)>;
  // The field moves tells whether the stamp must differ after the edit. The name is shown when a
  // case fails.
  struct Case {
    const char* name;
    Edit edit;
    bool moves;
  };
  // Returns a changed copy, so the drawing keeps its old shape and stamp until modify_shape is
  // called with it.
  const auto renamed = [](const Drawing& d, std::size_t i, std::string name) {
    Shape shape = d.shapes()[i];
    shape.name = std::move(name);
    return shape;
  };
  // The edits rely on the setup in the loop below: two circles, the second in group 5, and a last
  // step that put it there. That is why dissolving names group 5 and undoing has a step to take
  // back. change_every_geometry is expected to move the stamp even though its callback alters
  // nothing.
  const Case cases[] = {
      {"shape added", [](Drawing& d, UndoManager& u) { d.add_shape(circle_shape(7), u); }, true},
      {"shape added as built", [](Drawing& d, UndoManager& u) { d.add_shape_as_built(circle_shape(7), u); }, true},
      {"run added", [](Drawing& d, UndoManager& u) { d.add_shapes_as_one_step({circle_shape(7)}, u); }, true},
      {"empty run added", [](Drawing& d, UndoManager& u) { d.add_shapes_as_one_step({}, u); }, false},
      {"circle drawn", [](Drawing& d, UndoManager& u) { d.add_circle("c", 1, 1, 1, false, 0, 0, u); }, true},
      {"shape removed", [](Drawing& d, UndoManager& u) { d.remove_shape(0, u); }, true},
      {"no such shape removed", [](Drawing& d, UndoManager& u) { d.remove_shape(9, u); }, false},
      {"shape renamed", [&](Drawing& d, UndoManager& u) { d.modify_shape(1, renamed(d, 1, "other"), u); }, true},
      {"shape set as it is", [&](Drawing& d, UndoManager& u) { d.modify_shape(1, d.shapes()[1], u); }, false},
      {"shapes grouped", [](Drawing& d, UndoManager& u) { d.assign_vector_group_to_indices({0, 1}, u); }, true},
      {"group dissolved", [](Drawing& d, UndoManager& u) { d.clear_vector_group_by_gid(5, u); }, true},
      {"group id taken", [](Drawing& d, UndoManager&) { d.take_vector_group_id(); }, false},
      {"step undone", [](Drawing& d, UndoManager& u) { d.undo_last_action(u); }, true},
      {"step redone",
       [](Drawing& d, UndoManager& u) {
         d.undo_last_action(u);
         // Read between the two calls to prove that redo moves the stamp by itself. The loop's own
         // check then shows that redo does not bring back the stamp from before the undo.
         const std::uint64_t between = d.shapes_stamp();
         d.redo_last_action(u);
         EXPECT_NE(d.shapes_stamp(), between);
       },
       true},
      {"revisions given anew", [](Drawing& d, UndoManager&) { d.give_revisions_from(100); }, true},
      {"every geometry changed", [](Drawing& d, UndoManager&) { d.change_every_geometry([](ShapeGeometry&) {}); },
       true},
      {"layers relabelled", [](Drawing& d, UndoManager&) { d.relabel_layers([](std::uint64_t l) { return l + 1; }); },
       true},
      {"no model fitted", [](Drawing& d, UndoManager&) { d.fit_models_to_sheet(50, 50); }, false},
      {"QR record changed", [](Drawing& d, UndoManager&) { d.qr_code_groups[4] = {}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoManager undo;
    Drawing d;
    d.add_shape(circle_shape(0), undo);
    d.add_shape(circle_shape(2), undo);
    Shape grouped = d.shapes()[1];
    grouped.vector_group_id = 5;
    d.modify_shape(1, grouped, undo);
    // Read after the setup, so that only the edit under test can account for a difference.
    const std::uint64_t before = d.shapes_stamp();
    c.edit(d, undo);
    EXPECT_EQ(d.shapes_stamp() != before, c.moves);
  }
}

// A copy shares the stamp of what it was copied from until either changes;
// a drawing moved from, and every new drawing, take one no other drawing
// had. Drawings of equal shapes are equal whatever their stamps.
TEST(DrawingShapesStamp, CopiesShareItAndNewOrMovedFromDrawingsTakeANewOne) {
  UndoManager undo;
  Drawing a = drawing_of({circle_shape(1)});
  Drawing copy = a;
  EXPECT_EQ(copy.shapes_stamp(), a.shapes_stamp());
  // The change moves the stamp of the copy alone; the drawing it came from keeps its own.
  copy.add_shape(circle_shape(2), undo);
  EXPECT_NE(copy.shapes_stamp(), a.shapes_stamp());

  // Saved before the move, because the source has given up both its shapes and this stamp
  // afterwards. If it kept the stamp, two drawings with different shapes would share one.
  const std::uint64_t of_a = a.shapes_stamp();
  Drawing moved = std::move(a);
  EXPECT_EQ(moved.shapes_stamp(), of_a);
  EXPECT_NE(a.shapes_stamp(), of_a);  // a moved-from drawing may still be read
  Drawing assigned;
  // Assignment is a separate operation from move construction and has to renew the stamp of its
  // source as well.
  assigned = std::move(moved);
  EXPECT_EQ(assigned.shapes_stamp(), of_a);
  EXPECT_NE(moved.shapes_stamp(), of_a);

  const Drawing first = drawing_of({circle_shape(1)});
  const Drawing second = drawing_of({circle_shape(1)});
  EXPECT_NE(first.shapes_stamp(), second.shapes_stamp());
  EXPECT_EQ(first, second);
  EXPECT_NE(Drawing().shapes_stamp(), Drawing().shapes_stamp());
}

}  // namespace drawing_tests
}  // namespace core::drawing

namespace core::drawing {
namespace drawing_tests {

TEST(Drawing, QrRecordStepsRestoreTheRecordOnUndoAndRedo) {
  using core::qr_code::StoredQrCode;
  StoredQrCode old_code;
  old_code.payload = "old";
  StoredQrCode new_code;
  new_code.payload = "new";
  // An empty optional means that there is no record under the id, so the three cases below are a
  // record replaced, one created and one deleted.
  struct Case {
    std::optional<StoredQrCode> before;
    std::optional<StoredQrCode> after;
  };
  const Case cases[] = {{old_code, new_code}, {std::nullopt, new_code}, {old_code, std::nullopt}};
  for (const Case& c : cases) {
    Drawing d;
    // A step describes a change that has already been made, so the drawing starts in the state
    // after it. Undo then has to restore the earlier record, or erase the key if there was none.
    if (c.after) d.qr_code_groups[7] = *c.after;
    UndoManager undo;
    undo.add_qr_record_replaced_action(7, c.before, c.after);
    ASSERT_TRUE(d.undo_last_action(undo));
    EXPECT_EQ(d.qr_code_groups.contains(7), c.before.has_value());
    if (c.before) {
      EXPECT_EQ(d.qr_code_groups.at(7).payload, "old");
    }
    ASSERT_TRUE(d.redo_last_action(undo));
    EXPECT_EQ(d.qr_code_groups.contains(7), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(d.qr_code_groups.at(7).payload, "new");
    }
  }
}

TEST(Drawing, MovingTheHistoryMovesQrRecordCentres) {
  core::qr_code::StoredQrCode code;
  code.center_x = 1;
  code.center_y = 2;
  UndoManager undo;
  undo.add_qr_record_replaced_action(3, code, std::nullopt);
  // The drawing does not exist yet: the offset moves the record held inside the step. Undo then
  // restores the centre (1, 2) as (1 + 10, 2 - 5), which is (11, -3).
  undo.offset_shapes(10, -5);
  Drawing d;
  ASSERT_TRUE(d.undo_last_action(undo));
  EXPECT_EQ(d.qr_code_groups.at(3).center_x, 11.0f);
  EXPECT_EQ(d.qr_code_groups.at(3).center_y, -3.0f);
}

}  // namespace drawing_tests
}  // namespace core::drawing
