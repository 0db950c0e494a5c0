/*
 * Checks the shared import steps mostly by working out the same result a second, simpler way and
 * demanding equality. A batch moved before it is stored is held against shapes stored one by one
 * and then moved, and the quick direction and extent calculations against sampling or measuring
 * everything. The history tests put an import inside a block, because the import becomes one undo
 * step only when its ImportHistory is destroyed, and then walk back and forth through undo and
 * redo. Small builders make the points, paths and shapes, and random paths come from fixed seeds
 * so that a failure can be repeated.
 */
#include "app/model/importers/import_steps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core_types/json/record.hpp"

namespace app::importers {
namespace import_steps_tests {

using core::drawing::Circle;
using core::drawing::Polyline;
using core::project_store::Project;
using core_types::units::ReferencePoint;

// The x of each point is its own index, so a thinned list shows directly which points were picked.
// Indices up to 40,000 are used here, and a float holds whole numbers that size exactly, so
// comparing with == is sound.
std::vector<Point> numbered(std::size_t n) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < n; ++i) points.push_back({static_cast<float>(i), 0.0f});
  return points;
}

// Reduces points to their x, which for the points of numbered() is the list of indices that
// survived, so that a case can state its result as plain numbers.
std::vector<float> xs(const std::vector<Point>& points) {
  std::vector<float> out;
  for (const Point& p : points) out.push_back(p.x);
  return out;
}

// With n points and a target of t the spacing is (n − 1) / (t − 1). Five points to three give a
// step of 2 and the indices 0, 2, 4; four to three give 1.5, so the middle pick lies at 1.5 and
// goes to index 2. A target of 1 leaves no spacing to divide by and still gives the first and last
// point.
TEST(DecimatePolylineUniform, KeepsEvenlySpacedPointsAndBothEnds) {
  struct Case {
    const char* name;
    std::size_t n;
    std::size_t target;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"5 to 3", 5, 3, {0, 2, 4}},
      {"4 to 3 (1.5 rounds up)", 4, 3, {0, 2, 3}},
      {"fits already", 3, 3, {0, 1, 2}},
      {"target below 2 gives both ends", 6, 1, {0, 5}},
      {"empty stays empty", 0, 3, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xs(decimate_polyline_uniform(numbered(c.n), c.target)), c.want) << c.name;
  }
}

// The cap is inclusive: 32,000 points are stored as they are, and one more starts the thinning.
// The spacing is then 32000 / 31999, just above 1, so a single point goes missing somewhere inside
// while both ends stay.
TEST(AddImportPolylineShape, ThinsOnlyBeyondTheCapAndDropsTooShortLists) {
  Project project;
  ASSERT_TRUE(add_import_polyline_shape(project, numbered(32000), "a", 1));
  EXPECT_EQ(std::get<Polyline>(project.drawing().shapes()[0].geometry).points.size(), 32000u);

  ASSERT_TRUE(add_import_polyline_shape(project, numbered(32001), "a", 1));
  const auto& thinned = std::get<Polyline>(project.drawing().shapes()[1].geometry).points;
  ASSERT_EQ(thinned.size(), 32000u);
  EXPECT_EQ(thinned.front().x, 0.0f);
  EXPECT_EQ(thinned.back().x, 32000.0f);

  // One point or none makes no line. The refusal must leave the drawing as it was, hence the count
  // of two shapes from the calls above.
  EXPECT_FALSE(add_import_polyline_shape(project, numbered(1), "a", 1));
  EXPECT_FALSE(add_import_polyline_shape(project, {}, "a", 1));
  EXPECT_EQ(project.drawing().shapes().size(), 2u);
}

// The ring (0,0), (0,10), (10,10) has cross products 0, −100 and 0, a negative sum, so it is
// clockwise. The two-point line has no area and counts as not clockwise. Added without a batch or
// an ImportHistory, the two shapes make two undo steps.
TEST(AddImportPolylineShape, BuildsTheImportedShape) {
  Project project;
  project.current_layer = 2;
  ASSERT_TRUE(add_import_polyline_shape(project, {{0, 0}, {0, 10}, {10, 10}}, "logo", 7));
  ASSERT_TRUE(add_import_polyline_shape(project, {{0, 0}, {5, 5}}, "logo", 7));
  const auto& shapes = project.drawing().shapes();
  EXPECT_EQ(shapes[0].name, "logo");
  EXPECT_EQ(shapes[0].layer_index, 2u);
  EXPECT_EQ(shapes[0].vector_group_id, std::optional<std::uint32_t>(7));
  EXPECT_TRUE(std::get<Polyline>(shapes[0].geometry).clockwise);  // (0,0) → (0,10) → (10,10) turns right
  EXPECT_FALSE(std::get<Polyline>(shapes[1].geometry).clockwise);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), 2u);
}

// The drawing as a file storing `counter` as its group counter gives it.
core::drawing::Drawing with_group_counter(const core::drawing::Drawing& d, std::uint32_t counter) {
  // Goes through the JSON form, replaces one field and reads the drawing back, so that the counter
  // passes through the same conversion as a stored one, and a value such as 0 can be tried that
  // taking ids in turn would not reach.
  auto stored = core_types::json::to_value(d).value();
  stored.set("next_vector_group_id", core_types::json::Value::unsigned_int(counter));
  return core_types::json::from_value<core::drawing::Drawing>(stored).value();
}

// A stored counter of 0 still gives id 1, so 0 is not handed out as a group. At 4294967295 the
// counter stays where it is instead of wrapping round to 0, which means that imports after that
// point share the last id.
TEST(ImportGroup, StartsAtOneAndStopsAtTheLargestId) {
  struct Case {
    std::uint32_t counter;
    std::uint32_t id;
    std::uint32_t after;
  };
  const Case cases[] = {{0, 1, 2}, {1, 1, 2}, {5, 5, 6}, {4294967295u, 4294967295u, 4294967295u}};
  for (const Case& c : cases) {
    Project project;
    project.drawing() = with_group_counter(project.drawing(), c.counter);
    // The id is taken from the drawing before the shape is made and passed in by hand. Adding
    // shapes does not advance the counter, as the check of the value after it shows: 5 becomes 6,
    // not 7.
    const std::uint32_t id = project.drawing().take_vector_group_id();
    ASSERT_TRUE(add_import_polyline_shape(project, {{0, 0}, {1, 1}}, "a", id));
    EXPECT_EQ(project.drawing().shapes()[0].vector_group_id, std::optional<std::uint32_t>(c.id)) << c.counter;
    EXPECT_EQ(project.drawing().next_vector_group_id(), c.after) << c.counter;
  }
}

// A path thinned to the cap is said; one within it is not.
TEST(ImportBatch, APathThinnedToTheCapIsSaid) {
  // Exactly 32,000 points is the largest path stored whole, so it must add no sentence. The
  // thinned path is still stored and add_polyline still returns true: being thinned is reported
  // like something left out, but it is not a refusal.
  Project project;
  ImportBatch batch(project, "logo", 4);
  ASSERT_TRUE(batch.add_polyline(numbered(32000)));
  EXPECT_TRUE(batch.left_out().empty());
  ASSERT_TRUE(batch.add_polyline(numbered(40000)));
  EXPECT_EQ(std::get<Polyline>(batch.shapes()[1].geometry).points.size(), 32000u);
  EXPECT_EQ(batch.left_out(), std::vector<std::string>{"A path of 40000 points was thinned to 32000 evenly spaced ones."});
}

// Past the first twenty, what is left out is counted in one last sentence.
TEST(ImportBatch, LeftOutSentencesBeyondTheFirstTwentyAreCounted) {
  Project project;
  ImportBatch batch(project, "logo", 4);
  // Continues from the number of sentences already held, so it numbers them correctly only up to
  // the twentieth. Past that the list stops growing at 21 entries and its size no longer tells how
  // many were left out.
  const auto leave_out_up_to = [&](int last) {
    for (int i = static_cast<int>(batch.left_out().size()) + 1; i <= last; ++i) {
      batch.leave_out("Item " + std::to_string(i) + " was left out.");
    }
  };
  leave_out_up_to(20);
  ASSERT_EQ(batch.left_out().size(), 20u);
  EXPECT_EQ(batch.left_out().back(), "Item 20 was left out.");
  // The twenty-first sentence is not kept itself. Its place is taken by the counting sentence,
  // which starts at 1 and uses the singular.
  batch.leave_out("Item 21 was left out.");
  ASSERT_EQ(batch.left_out().size(), 21u);
  EXPECT_EQ(batch.left_out().back(), "\u2026and 1 more item was left out.");
  // Adds 4,979 more, so 5,000 were left out in all and 5,000 − 20 = 4,980 are counted. The last
  // entry is rewritten each time rather than a new one added, so the size stays 21 and entry 19
  // keeps its own text.
  for (int i = 22; i <= 5000; ++i) batch.leave_out("Another item was left out.");
  ASSERT_EQ(batch.left_out().size(), 21u);
  EXPECT_EQ(batch.left_out()[19], "Item 20 was left out.");
  EXPECT_EQ(batch.left_out().back(), "\u2026and 4980 more items were left out.");
}

// Follows t + (p − s)·k for each position. With s = (1, 1), k = 2 and t = (10, 20) the centre (1,
// 2) goes to 10 + 0·2 = 10 and 20 + 1·2 = 22, and the radius 3 becomes 6. The arc, scaled by 3,
// shows that its angles are not lengths and stay.
TEST(ScaleTranslateImportShape, MapsPositionsAndLengthsKeepingAngles) {
  core::drawing::Shape circle;
  circle.geometry = Circle{1.0f, 2.0f, 3.0f, false, 0};
  const auto moved = scale_translate_import_shape(circle, 1.0f, 1.0f, 2.0f, 10.0f, 20.0f);
  const auto& c = std::get<Circle>(moved.geometry);
  EXPECT_EQ(c.center_x, 10.0f);
  EXPECT_EQ(c.center_y, 22.0f);
  EXPECT_EQ(c.radius, 6.0f);

  core::drawing::Shape arc;
  arc.geometry = core::drawing::Arc{0.0f, 0.0f, 1.0f, 0.5f, 1.5f, true, 0.0f};
  const auto arc_moved = scale_translate_import_shape(arc, 0, 0, 3, 0, 0);
  const auto& a = std::get<core::drawing::Arc>(arc_moved.geometry);
  EXPECT_EQ(a.radius, 3.0f);
  EXPECT_EQ(a.start_angle, 0.5f);
  EXPECT_EQ(a.end_angle, 1.5f);

  core::drawing::Shape polyline;
  Polyline p;
  p.points = {{0, 0}, {1, 0}, {1, 1}};
  p.corner_fillets[1] = 0.25f;
  p.clockwise = true;  // stale: the flag comes from the mapped points, not the old one
  polyline.geometry = p;
  // A scale of −2 on both axes is a half turn with doubling, not a reflection. The ring becomes
  // (0,0), (−2,0), (−2,−2), whose cross products add up to +4, so it is still not clockwise. The
  // corner value is multiplied with its sign: 0.25 · −2 = −0.5.
  const auto mirrored = scale_translate_import_shape(polyline, 0, 0, -2, 0, 0);
  const auto& q = std::get<Polyline>(mirrored.geometry);
  EXPECT_EQ(q.points[2].x, -2.0f);
  EXPECT_EQ(q.corner_fillets.at(1), -0.5f);
  EXPECT_EQ(q.clockwise, false);
}

// Scale 1 with equal source and target offsets maps each point to itself. The shapes are compared
// whole, so a transform that changes nothing must leave nothing different on them.
TEST(TransformNewShapes, IdentityChangesNothingButStillRefreshes) {
  Project project;
  ASSERT_TRUE(add_import_polyline_shape(project, {{0, 0}, {5, 5}}, "a", 1));
  // Cleared after the shape was added, so that if the flag were set at the end it could only have
  // come from the transform.
  project.has_unsaved_changes = false;
  const auto before = project.drawing().shapes();
  transform_new_shapes(project, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(project.drawing().shapes(), before);
  EXPECT_FALSE(project.has_unsaved_changes);
}

// Shapes of every kind the importers make, one of them not finite and one
// polyline too short, so that the batch has to drop the same ones.
std::vector<core::drawing::ShapeGeometry> mixed_import_geometry() {
  // The start index is set to something other than zero so that losing it while gathering, moving
  // or storing would show up in the comparison of whole shapes.
  Circle circle;
  circle.center_x = 3;
  circle.center_y = -4;
  circle.radius = 2;
  circle.start_point_index = 2;
  core::drawing::JoinedPath joined;
  joined.segments.emplace_back(core::drawing::LineSegment{{0, 0}, {10, 0}});
  core::drawing::ArcSegment arc;
  arc.center_x = 10;
  arc.center_y = 5;
  arc.radius = 5;
  // From −π/2 to π/2 around (10, 5) with radius 5 the arc begins at (10, 0), where the line before
  // it ends, and finishes at (10, 10), before its rotation is counted.
  arc.start_angle = -1.5707964f;
  arc.end_angle = 1.5707964f;
  arc.rotation = 400.0f;  // wrapped when stored
  joined.segments.emplace_back(arc);
  joined.closed = true;
  Circle not_finite;
  not_finite.radius = std::numeric_limits<float>::infinity();
  // The order matters to callers: other tests take index 1 with std::get as the joined path, and
  // std::get throws when the variant holds another kind. The circle with the infinite radius comes
  // last and is the one that must be refused.
  return {circle, joined, not_finite};
}

TEST(ImportBatch, StoresWhatAddingThenMovingLeavesAndUndoesAsOneStep) {
  // The middle ring has a single point and must be dropped by both ways of adding; the last has
  // two points, the fewest that are kept.
  const std::vector<std::vector<Point>> rings = {{{0, 0}, {0, 10}, {10, 10}}, {{1, 1}}, {{-3, 2}, {7, 8}}};
  // Joined paths added without their direction, the first with an arc
  // whose rotation is wrapped when stored.
  const auto joined = std::get<core::drawing::JoinedPath>(mixed_import_geometry()[1]);
  // One bad number deep inside a segment has to be enough to refuse the whole path, so only the
  // end of its first line is spoilt.
  core::drawing::JoinedPath not_finite = joined;
  std::get<core::drawing::LineSegment>(not_finite.segments[0]).end.y = std::numeric_limits<float>::quiet_NaN();
  const auto add_all_one_by_one = [&](Project& project) {
    for (const auto& geometry : mixed_import_geometry()) add_import_shape_geometry(project, geometry, "logo", 4);
    for (const auto& ring : rings) add_import_polyline_shape(project, ring, "logo", 4);
    add_import_shape_geometry(project, joined, "logo", 4);
    add_import_shape_geometry(project, not_finite, "logo", 4);
  };
  Project expected;
  expected.current_layer = 1;
  add_all_one_by_one(expected);
  // The slow way serves as the measure: shapes are stored first and moved afterwards. With these
  // numbers (0, 10) goes to 100 + (0 − 5)·0.5 = 97.5 and −20 + (10 − 5)·0.5 = −17.5.
  transform_new_shapes(expected, 0, 5, 5, 0.5f, 100, -20);

  Project project;
  project.current_layer = 1;
  // A shape from before the import makes the batch begin at index 1, so that a mistake in where
  // the batch starts would move or undo this one too.
  add_import_polyline_shape(project, {{0, 0}, {2, 2}}, "earlier", 1);
  const core::drawing::Shape earlier = project.drawing().shapes()[0];
  {
    // Must be alive before the batch is appended and gone before undo is tried, since its
    // destructor turns the appended run into one step. That is the reason for the block around it.
    const ImportHistory history(project);
    ImportBatch batch(project, "logo", 4);
    for (const auto& geometry : mixed_import_geometry()) batch.add_geometry(geometry);
    for (const auto& ring : rings) batch.add_polyline(ring);
    EXPECT_TRUE(batch.add_unoriented_path(joined));
    EXPECT_FALSE(batch.add_unoriented_path(not_finite));
    // Two of the three mixed shapes, two of the three rings and the finite joined path are kept: 2
    // + 2 + 1 = 5. The refused ones leave no gaps or empty shapes behind.
    ASSERT_EQ(batch.size(), 5u);
    // Gathered as the drawing stores them, their rotations wrapped already,
    // so that they are measured and moved as stored shapes would be.
    for (const core::drawing::Shape& shape : batch.shapes()) {
      // Wrapping a rotation that is wrapped already changes nothing, so a copy that is wrapped
      // again and still equal shows that the batch did the wrapping when the shape was gathered,
      // before it is moved or appended.
      core::drawing::Shape wrapped = shape;
      wrapped.wrap_stored_rotations();
      EXPECT_EQ(shape, wrapped);
    }
    batch.scale_translate(5, 5, 0.5f, 100, -20);
    batch.append_to(project);
    EXPECT_EQ(batch.size(), 0u);
  }
  const auto& shapes = project.drawing().shapes();
  ASSERT_EQ(shapes.size(), 1 + expected.drawing().shapes().size());
  EXPECT_EQ(shapes[0], earlier);
  std::vector<std::uint64_t> revisions{shapes[0].geometry_revision};
  for (std::size_t i = 0; i < expected.drawing().shapes().size(); ++i) {
    core::drawing::Shape want = expected.drawing().shapes()[i];
    // The number of a revision depends on how many were handed out before, and here the two
    // projects differ: one stored and then moved its shapes and the other stored them once. It is
    // taken over from the actual shape so that the rest can be compared.
    want.geometry_revision = shapes[i + 1].geometry_revision;
    EXPECT_EQ(shapes[i + 1], want) << i;
    revisions.push_back(shapes[i + 1].geometry_revision);
  }
  // Sorting puts equal numbers next to each other, so adjacent_find reaching the end means that no
  // two shapes, the earlier one included, share a revision.
  std::sort(revisions.begin(), revisions.end());
  EXPECT_EQ(std::adjacent_find(revisions.begin(), revisions.end()), revisions.end()) << "revisions are unique";

  // A copy is needed, and auto makes one although `shapes` is a reference. The reference follows
  // the drawing, which undo and redo are about to change.
  const auto placed = shapes;
  // A single undo takes away all five shapes and stops at the earlier one. Redo must bring them
  // back at their moved places, with nothing moved a second time.
  ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  ASSERT_TRUE(project.drawing().redo_last_action(project.undo_manager()));
  EXPECT_EQ(project.drawing().shapes(), placed);
}

// However the batch leaves, its polylines end up with the direction of the
// points they are stored with, and its joined paths with theirs once the
// batch has been moved or oriented (their flag is the caller's before).
TEST(ImportBatch, PolylinesAndJoinedPathsAreOrientedWhereTheBatchLeavesThem) {
  // Each `leave` is a lambda without captures, which converts to a plain function pointer, so the
  // table can hold the different ways of handling a batch. `joined_oriented` says whether that way
  // sets the direction of the joined path or leaves the flag as the caller gave it.
  struct Case {
    const char* name;
    void (*leave)(ImportBatch&);
    bool joined_oriented;
  };
  const Case cases[] = {
      {"appended as added", [](ImportBatch&) {}, false},
      {"oriented", [](ImportBatch& b) { b.orient_joined_paths(); }, true},
      {"moved", [](ImportBatch& b) { b.scale_translate(5, 5, -2, 1, 1); }, true},
      {"moved unoriented", [](ImportBatch& b) { b.scale_translate_unoriented(5, 5, -2, 1, 1); }, true},
      {"moved unoriented, then oriented",
       [](ImportBatch& b) {
         // The first move only notes that directions are due; the orienting call after it settles
         // them, for the joined path as well as the polylines.
         b.scale_translate_unoriented(0, 0, 0.5f, 0, 0);
         b.orient_joined_paths();
       },
       true},
      {"moved unoriented, then moved",
       [](ImportBatch& b) {
         // The directions left open by the first move are settled by the second, from the final
         // points. The point (0, 10) goes to (0, 5) and then to −1 + (0 − 5)·3 = −16 and 2 + (5 −
         // 5)·3 = 2.
         b.scale_translate_unoriented(0, 0, 0.5f, 0, 0);
         b.scale_translate(5, 5, 3, -1, 2);
       },
       true},
      {"oriented, then added to",
       [](ImportBatch& b) {
         // A polyline added after orienting has no direction yet, so appending must notice it
         // although the ones before it are done. ASSERT_TRUE in here returns from the lambda only,
         // not from the test.
         b.orient_joined_paths();
         ASSERT_TRUE(b.add_polyline({{0, 0}, {0, 4}, {4, 4}}));
       },
       true},
  };
  core::drawing::JoinedPath joined = std::get<core::drawing::JoinedPath>(mixed_import_geometry()[1]);
  const std::optional<bool> joined_clockwise = joined_path_is_clockwise(joined.segments);
  ASSERT_TRUE(joined_clockwise.has_value());
  // The flag is set to the opposite of the true direction on purpose. With the right value from
  // the start, a path that was never oriented would look the same as one that was.
  joined.clockwise = !*joined_clockwise;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    ImportBatch batch(project, "logo", 4);
    ASSERT_TRUE(batch.add_polyline({{0, 0}, {0, 10}, {10, 10}}));  // clockwise
    ASSERT_TRUE(batch.add_polyline({{0, 0}, {10, 0}, {10, 10}}));  // anticlockwise
    ASSERT_TRUE(batch.add_geometry(joined));
    c.leave(batch);
    batch.append_to(project);
    const auto& shapes = project.drawing().shapes();
    // At least three rather than exactly three, since one case adds a fourth polyline on its way.
    // The joined path stays at index 2 in each case.
    ASSERT_GE(shapes.size(), 3u);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (const auto* line = std::get_if<Polyline>(&shapes[i].geometry)) {
        EXPECT_EQ(line->clockwise, ring_is_clockwise(line->points)) << i;
      }
    }
    // Guards against a flag that merely agrees with a badly moved ring. Scaling both axes by the
    // same k multiplies the area by k², which is 4 for k = −2, so a ring that was clockwise must
    // still be so.
    EXPECT_TRUE(std::get<Polyline>(shapes[0].geometry).clockwise);
    const auto& path = std::get<core::drawing::JoinedPath>(shapes[2].geometry);
    // Either the direction found from the segments as stored now or, when the batch was only
    // appended, the deliberately wrong flag unchanged. Appending alone therefore does not touch
    // the direction of a path given through add_geometry.
    EXPECT_EQ(path.clockwise, c.joined_oriented ? joined_path_is_clockwise(path.segments).value() : joined.clockwise);
  }
}

// Redo gives back the run as the import left it, also when a shape of it
// was changed inside the import after the batch was appended, with a step
// of its own or none.
TEST(ImportHistory, RedoRestoresTheRunAsItWasWhenTheImportEnded) {
  // Unrecorded changes the shape but sends its undo step to another manager, while Recorded puts
  // the step in the project's own history during the import. In both the step of the import has to
  // end up matching the changed drawing.
  enum class Change { None, Unrecorded, Recorded };
  struct Case {
    const char* name;
    Change change;  // of one appended shape, after the batch was appended
  };
  const Case cases[] = {
      {"unchanged after appending", Change::None},
      {"changed without refreshing the step", Change::Unrecorded},
      {"changed as a step of its own", Change::Recorded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    ASSERT_TRUE(add_import_polyline_shape(project, {{0, 0}, {2, 2}}, "earlier", 1));
    {
      const ImportHistory history(project);
      ImportBatch batch(project, "logo", 4);
      ASSERT_TRUE(batch.add_polyline({{0, 0}, {10, 0}, {10, 10}}));
      ASSERT_TRUE(batch.add_geometry(Circle{.center_x = 3, .center_y = 4, .radius = 2}));
      batch.append_to(project);
      if (c.change != Change::None) {
        // Index 2 is the circle: the earlier shape is at 0 and the polyline at 1. It is edited as
        // a copy, and modify_shape puts that copy in place.
        core::drawing::Shape moved = project.drawing().shapes()[2];
        std::get<Circle>(moved.geometry).center_x = 30;
        // Takes the step in the unrecorded case and is thrown away at the end of the block, so the
        // project's history hears nothing of the change.
        core::undo_manager::UndoManager elsewhere;
        project.drawing().modify_shape(2, std::move(moved),
                                       c.change == Change::Recorded ? project.undo_manager() : elsewhere);
      }
    }
    // Taken after the block has closed, when the import is recorded as one step. The changed
    // circle is in it, so the redo below must give x = 30 and not the 3 it was appended with.
    const std::vector<core::drawing::Shape> after_import = project.drawing().shapes();
    ASSERT_EQ(after_import.size(), 3u);
    // Two in all three cases. The step that the recorded change made while the import was open is
    // not kept beside the step of the import.
    ASSERT_EQ(project.undo_manager().undo_stack.size(), 2u) << "the earlier shape and the import";
    ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
    ASSERT_EQ(project.drawing().shapes().size(), 1u);
    ASSERT_TRUE(project.drawing().redo_last_action(project.undo_manager()));
    EXPECT_EQ(project.drawing().shapes(), after_import);
  }
}

// An earlier shape, then an import of a polyline and a circle, as the
// importers record it: one step that holds none of the shapes it added.
Project project_with_an_import() {
  // The block closes before the project is returned, because ImportHistory holds a reference to it
  // and does its recording on destruction. Callers get the earlier shape at 0, the polyline at 1
  // and the circle at 2.
  Project project;
  add_import_polyline_shape(project, {{0, 0}, {2, 2}}, "earlier", 1);
  {
    const ImportHistory history(project);
    ImportBatch batch(project, "logo", 4);
    batch.add_polyline({{0, 0}, {10, 0}, {10, 10}});
    batch.add_geometry(Circle{.center_x = 3, .center_y = 4, .radius = 2});
    batch.append_to(project);
  }
  return project;
}

// Gives the address of the point storage, for comparing only. Moving a vector hands over its
// buffer while copying makes a new one, so an unchanged address shows that the points were moved.
// Works for polylines only, as std::get throws for other kinds.
const Point* points_of(const core::drawing::Shape& shape) { return std::get<Polyline>(shape.geometry).points.data(); }

// The imported shapes are the drawing's alone; undo moves them into the
// step and redo moves them back, the same storage throughout.
TEST(ImportHistory, TheImportIsStoredOnceAndUndoAndRedoMoveIt) {
  Project project = project_with_an_import();
  using core::undo_manager::ShapesRepeated;
  auto& undo = project.undo_manager();
  ASSERT_EQ(project.drawing().shapes().size(), 3u);
  ASSERT_TRUE(undo.undo_stack.back().is<ShapesRepeated>());
  EXPECT_TRUE(undo.undo_stack.back().as<ShapesRepeated>().shapes.empty()) << "no second copy";
  // This copy is for comparing values and has point buffers of its own, so the address to follow
  // is read from the drawing itself and not from here.
  const std::vector<core::drawing::Shape> imported = project.drawing().shapes();
  const Point* points = points_of(project.drawing().shapes()[1]);

  ASSERT_TRUE(project.drawing().undo_last_action(undo));
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  // Refers into the step on the redo list. The redo further down takes the shapes out of that
  // step, so this is used only before it.
  const auto& undone = undo.redo_stack.back().as<ShapesRepeated>().shapes;
  ASSERT_EQ(undone.size(), 2u) << "the run waits in the step";
  EXPECT_EQ(points_of(undone[0]), points);

  ASSERT_TRUE(project.drawing().redo_last_action(undo));
  EXPECT_EQ(project.drawing().shapes(), imported);
  EXPECT_EQ(points_of(project.drawing().shapes()[1]), points);
  EXPECT_TRUE(undo.undo_stack.back().as<ShapesRepeated>().shapes.empty());
}

// Edits after an import, undone and redone in every order the two lists
// allow: each state comes back exactly, the imported shapes unchanged by
// the edits made to them since.
TEST(ImportHistory, UndoAndRedoAroundLaterEditsGiveBackEachState) {
  Project project = project_with_an_import();
  std::vector<std::vector<core::drawing::Shape>> states;
  // The position in this list is the number of edits done, the import counting as one: 0 before
  // it, 1 after it, 2 with the circle moved, 3 with the polyline deleted. An undo must lead to the
  // entry below and a redo to the one above.
  states.push_back({project.drawing().shapes()[0]});  // before the import
  states.push_back(project.drawing().shapes());       // imported
  core::drawing::Shape moved = project.drawing().shapes()[2];
  std::get<Circle>(moved.geometry).center_x = 30;
  ASSERT_TRUE(project.drawing().modify_shape(2, std::move(moved), project.undo_manager()));
  states.push_back(project.drawing().shapes());  // the imported circle moved
  // Deleting index 1 moves the circle down from 2 to 1. Undoing it has to put the polyline back
  // between the other two, or the steps recorded earlier for index 2 would meet the wrong shape.
  ASSERT_TRUE(project.drawing().remove_shape(1, project.undo_manager()));
  states.push_back(project.drawing().shapes());  // the imported polyline deleted

  struct Move {
    bool undo;
    std::size_t state;  // expected after it
  };
  // Starts from state 3 and turns round at different depths, so the step of the import is undone
  // and redone several times, both directly and after later edits were taken back. Each entry
  // differs from the one before it by exactly one state.
  const Move walk[] = {{true, 2},  {true, 1},  {true, 0},  {false, 1}, {true, 0},  {false, 1},
                       {false, 2}, {true, 1},  {false, 2}, {false, 3}, {true, 2},  {true, 1},
                       {true, 0},  {false, 1}, {false, 2}, {false, 3}, {true, 2},  {false, 3}};
  std::size_t at = 3;
  for (std::size_t k = 0; k < std::size(walk); ++k) {
    const Move& move = walk[k];
    SCOPED_TRACE("move " + std::to_string(k) + (move.undo ? ": undo from " : ": redo from ") + std::to_string(at));
    core::drawing::Drawing& drawing = project.drawing();
    ASSERT_TRUE(move.undo ? drawing.undo_last_action(project.undo_manager())
                          : drawing.redo_last_action(project.undo_manager()));
    EXPECT_EQ(drawing.shapes(), states[move.state]);
    at = move.state;
  }
}

// One point is refused, so the batch is still empty when it is appended. That must not record an
// undo step, which would cost the user an undo that does nothing, nor mark the project as changed.
TEST(ImportBatch, AnEmptyBatchLeavesTheProjectUnchanged) {
  Project project;
  ImportBatch batch(project, "none", 1);
  EXPECT_FALSE(batch.add_polyline({{1, 1}}));
  batch.append_to(project);
  EXPECT_TRUE(project.drawing().shapes().empty());
  EXPECT_FALSE(project.has_unsaved_changes);
  EXPECT_TRUE(project.undo_manager().undo_stack.empty());
}

TEST(PlaceImportedVectors, CentresAndShrinksOnlyWhatDoesNotFit) {
  struct Case {
    const char* name;
    float material_w, material_h;
    ReferencePoint reference;
    std::vector<Point> points;
    bool scaled_down;
    float factor;
    Point centre;
  };
  const Case cases[] = {
      {"fits: only moved", 300, 200, ReferencePoint::Center, {{10, 10}, {20, 30}}, false, 1.0f, {0, 0}},
      {"too wide: 0.96 × 600 / 1200", 600, 600, ReferencePoint::Center, {{0, 0}, {1200, 300}}, true, 0.48f, {0, 0}},
      {"bottom left", 300, 200, ReferencePoint::BottomLeft, {{0, 0}, {10, 10}}, false, 1.0f, {150, 100}},
      {"top right", 300, 200, ReferencePoint::TopRight, {{0, 0}, {10, 10}}, false, 1.0f, {-150, -100}},
      {"zero height, wider than the material", 100, 100, ReferencePoint::Center, {{0, 5}, {400, 5}}, true, 0.24f,
       {0, 0}},
  };
  for (const Case& c : cases) {
    Project project;
    project.width() = c.material_w;
    project.height() = c.material_h;
    project.reference_point = c.reference;
    ASSERT_TRUE(add_import_polyline_shape(project, c.points, "a", 1));
    const Placement placed = place_imported_vectors_at_real_size(project, 0);
    EXPECT_EQ(placed.scaled_down, c.scaled_down) << c.name;
    // The factor means something only when the batch was shrunk, so it is compared only then.
    if (c.scaled_down) {
      EXPECT_FLOAT_EQ(placed.factor, c.factor) << c.name;
    }
    const auto box = project.drawing().shapes()[0].bounding_box();
    // The middle of the box is what counts, whatever the shape. The tolerance allows for float
    // rounding in the move and in the box.
    EXPECT_NEAR((box.min_x + box.max_x) / 2, c.centre.x, 1e-3) << c.name;
    EXPECT_NEAR((box.min_y + box.max_y) / 2, c.centre.y, 1e-3) << c.name;

    // Placed before it is stored, the batch ends up the same.
    ImportBatch batch(project, "a", 1);
    ASSERT_TRUE(batch.add_polyline(c.points));
    const Placement batch_placed = place_import_batch_at_real_size(project, batch);
    EXPECT_EQ(batch_placed.scaled_down, placed.scaled_down) << c.name;
    // Exact equality, unlike the checks against the table: both ways should do the same arithmetic
    // on the same numbers. The batch is only measured and moved here and never appended, so the
    // shape already in the project stays out of it.
    EXPECT_EQ(batch_placed.factor, placed.factor) << c.name;
    EXPECT_EQ(batch.shapes()[0].geometry, project.drawing().shapes()[0].geometry) << c.name;
  }
}

// Polylines are measured by their outline: a last point that closes the
// ring is not part of it, and a turned polyline's outline is turned.
TEST(PlaceImportedVectors, PolylinesAreMeasuredByTheirOutlines) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    float rotation;
  };
  // The shapes are tiny so that a closing point makes a visible difference. In the case just
  // beside the first point, leaving out x = −5e-7 gives a centre of 5e-6, and counting it would
  // give 4.75e-6. The gaps of 5e-7 and 2e-6 lie on either side of the distance at which a last
  // point counts as closing.
  const Case cases[] = {
      {"two points", {{0, 0}, {3e-5f, 1e-5f}}, 0.0f},
      {"open", {{0, 0}, {4e-5f, 0}, {4e-5f, 2e-5f}}, 0.0f},
      {"closed by a copy of the first point", {{0, 0}, {1e-5f, 0}, {1e-5f, 1e-5f}, {0, 0}}, 0.0f},
      {"closed by a point just beside the first", {{0, 0}, {1e-5f, 0}, {1e-5f, 1e-5f}, {-5e-7f, 0}}, 0.0f},
      {"a last point just too far to close", {{0, 0}, {1e-5f, 0}, {1e-5f, 1e-5f}, {-2e-6f, 0}}, 0.0f},
      {"three points closing", {{0, 0}, {1e-5f, 1e-5f}, {-5e-7f, 0}}, 0.0f},
      {"turned", {{0, 0}, {4, 0}, {4, 2}}, 30.0f},
  };
  for (const Case& c : cases) {
    Project project;
    project.width() = project.height() = 100;
    project.reference_point = ReferencePoint::Center;
    Polyline line;
    line.points = c.points;
    line.rotation = c.rotation;
    ImportBatch batch(project, "a", 1);
    ASSERT_TRUE(batch.add_geometry(line)) << c.name;
    // What the outline spans, else the bounding box, goes to the centre.
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x, max_x = -min_x, max_y = -min_x;
    if (const auto outline = core::geometry::outline::shape_outline(batch.shapes()[0])) {
      for (const Point& p : outline->points) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
      }
    } else {
      const auto box = batch.shapes()[0].bounding_box();
      min_x = box.min_x, min_y = box.min_y, max_x = box.max_x, max_y = box.max_y;
    }
    // Uses floats and the same halved sum as a measure of the batch would, because the checks
    // below ask for exact equality and a double here could differ in the last bit.
    const Point centre{(min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f};
    EXPECT_FALSE(place_import_batch_at_real_size(project, batch).scaled_down) << c.name;
    // With the reference point in the centre the target is (0, 0), and at scale 1 the move is just
    // a subtraction of the centre. The stored points of a turned polyline are moved too but not
    // turned, since its rotation stays a separate value.
    const Point placed = std::get<Polyline>(batch.shapes()[0].geometry).points[0];
    EXPECT_EQ(placed.x, c.points[0].x - centre.x) << c.name;
    EXPECT_EQ(placed.y, c.points[0].y - centre.y) << c.name;
  }
}

// The drawing holds one shape, so a batch starting at 1 is empty. There is no extent to centre,
// and the shape before it must not be touched.
TEST(PlaceImportedVectors, NothingToPlaceMovesNothing) {
  Project project;
  ASSERT_TRUE(add_import_polyline_shape(project, {{0, 0}, {5, 5}}, "a", 1));
  const auto before = project.drawing().shapes();
  EXPECT_FALSE(place_imported_vectors_at_real_size(project, 1).scaled_down);
  EXPECT_EQ(project.drawing().shapes(), before);
}

// Without an ImportHistory the step that undo works on is the one add_import_polyline_shape
// recorded, before the placing. Placing must update the copy in that step, or redo would bring the
// line back near (1000, 1000).
TEST(PlaceImportedVectors, UndoRemovesThePlacedShapesAndRedoRestoresThemPlaced) {
  Project project;
  project.width() = 100;
  project.height() = 100;
  ASSERT_TRUE(add_import_polyline_shape(project, {{1000, 1000}, {1010, 1000}}, "a", 1));
  place_imported_vectors_at_real_size(project, 0);
  const core::drawing::Shape placed = project.drawing().shapes()[0];
  ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  EXPECT_TRUE(project.drawing().shapes().empty());
  ASSERT_TRUE(project.drawing().redo_last_action(project.undo_manager()));
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_EQ(std::get<Polyline>(project.drawing().shapes()[0].geometry).points,
            std::get<Polyline>(placed.geometry).points);
}

// The orientation of a joined path must be the sign of the ring of points
// the sampler gives, also where that sign is decided by the float rounding
// of a near-zero area.
std::optional<bool> sampled_orientation(const std::vector<core::drawing::JoinedPathSegment>& segments) {
  // The long way round, used as the measure: list the sampled points and take the sign of their
  // area. Fewer than two points give no direction at all, while two points give false, since a
  // ring needs three to have an area.
  const std::vector<Point> points = core::shape_fill::sample_joined_path_points(segments);
  if (points.size() < 2) return std::nullopt;
  return ring_is_clockwise(points);
}

core::drawing::JoinedPathSegment line_piece(float x0, float y0, float x1, float y1) {
  return core::drawing::LineSegment{{x0, y0}, {x1, y1}};
}

// The flag is passed on as given and not checked against the angles. The closed outlines below
// pass true where the angle grows; some cases pair the two differently on purpose.
core::drawing::JoinedPathSegment arc_piece(float cx, float cy, float r, float a0, float a1, bool clockwise,
                                           float rotation = 0.0f) {
  core::drawing::ArcSegment arc;
  arc.center_x = cx;
  arc.center_y = cy;
  arc.radius = r;
  arc.start_angle = a0;
  arc.end_angle = a1;
  arc.clockwise = clockwise;
  arc.rotation = rotation;
  return arc;
}

// Where the i-th of the nearly closed random paths lies: its distance from
// the origin, its size, and how far its way back strays from its way out.
struct NearPathScale {
  float offset;
  float size;
  float wobble;
};
// Offset and size run through their nine pairs every nine values of i, and the strength of the
// wobble changes with odd and even, so 18 values in a row meet each combination. For i = 5 the
// offset is 20000, the size 1 and the wobble at most 0.01. One random number is drawn per call.
NearPathScale near_path_scale(int i, std::mt19937& random, std::uniform_real_distribution<float>& unit) {
  const float offsets[] = {0.0f, 300.0f, 20000.0f};
  const float sizes[] = {0.001f, 1.0f, 80.0f};
  const float size = sizes[(i / 3) % 3];
  return {offsets[i % 3], size, size * (i % 2 == 0 ? 1e-6f : 1e-2f) * unit(random)};
}

TEST(JoinedPathIsClockwise, MatchesTheSampledRing) {
  constexpr float kHalf = 1.5707964f;
  constexpr float kPi = 3.1415927f;
  struct Case {
    const char* name;
    std::vector<core::drawing::JoinedPathSegment> segments;
  };
  const Case cases[] = {
      {"rounded rectangle, angles growing",
       {line_piece(3, 0, 17, 0), arc_piece(17, 3, 3, -kHalf, 0, true), line_piece(20, 3, 20, 9),
        arc_piece(17, 9, 3, 0, kHalf, true), line_piece(17, 12, 3, 12), arc_piece(3, 9, 3, kHalf, kPi, true),
        line_piece(0, 9, 0, 3), arc_piece(3, 3, 3, kPi, -kHalf, true)}},
      {"the same run backwards",
       {arc_piece(3, 3, 3, -kHalf, kPi, false), line_piece(0, 3, 0, 9), arc_piece(3, 9, 3, kPi, kHalf, false),
        line_piece(3, 12, 17, 12), arc_piece(17, 9, 3, kHalf, 0, false), line_piece(20, 9, 20, 3),
        arc_piece(17, 3, 3, 0, -kHalf, false), line_piece(17, 0, 3, 0)}},
      {"half disc closed by its chord", {arc_piece(0, 0, 5, 0, kPi, true), line_piece(-5, 0, 5, 0)}},
      {"open arc closed by the ring", {arc_piece(2, -1, 4, 1, 2.5f, false)}},
      {"arc wound far past a turn", {arc_piece(0, 0, 1, 1000.0f, 1001.5f, true), line_piece(0, 0, 0, 0)}},
      {"rotated arc", {arc_piece(1, 1, 2, 0, 1, true, 90.0f), line_piece(1, 1, 1, 1)}},
      {"arc of no sweep between lines",
       {line_piece(0, 0, 4, 0), arc_piece(4, 1, 1, -kHalf, -kHalf, true), line_piece(4, 0, 0, 3)}},
      {"out and back along one line", {line_piece(0, 0, 7, 3), line_piece(7, 3, 0, 0)}},
      {"out along an arc and back along its chord, far out",
       {arc_piece(40000, 40000, 0.01f, 0, 0.05f, true), line_piece(40000.01f, 40000.0005f, 40000.01f, 40000)}},
      {"sliver far from the origin",
       {line_piece(10000, 10000, 10001, 10000.001f), line_piece(10001, 10000.001f, 10002, 10000),
        line_piece(10002, 10000, 10000, 10000)}},
      {"one point", {line_piece(1, 1, 1, 1)}},
      {"radius not a number", {arc_piece(0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1, true)}},
  };
  // The optionals are compared whole, so where the sampler finds too few points for a direction
  // the quick way must give none as well, not false.
  for (const Case& c : cases) EXPECT_EQ(joined_path_is_clockwise(c.segments), sampled_orientation(c.segments)) << c.name;

  // Paths that go somewhere along lines and arcs and come back nearly the
  // same way, at several distances from the origin, so that many of them
  // have areas within the sum's rounding.
  std::mt19937 random(111);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int mismatches = 0;
  for (int i = 0; i < 3000; ++i) {
    // Near 20000 neighbouring floats are about 0.002 apart, more than the smallest size of 0.001,
    // so many points there fall together and the sign of the area comes from rounding alone. Both
    // ways must round alike to agree.
    const NearPathScale scale = near_path_scale(i, random, unit);
    const float offset = scale.offset, size = scale.size, wobble = scale.wobble;
    std::vector<core::drawing::JoinedPathSegment> out;
    Point cursor{offset + size * unit(random), offset + size * unit(random)};
    const Point start = cursor;
    for (int k = 0; k < 2; ++k) {
      if (unit(random) < 0.0f) {
        const Point next{offset + size * unit(random), offset + size * unit(random)};
        out.push_back(line_piece(cursor.x, cursor.y, next.x, next.y));
        cursor = next;
      } else {
        const float cx = offset + size * unit(random);
        const float cy = offset + size * unit(random);
        // Radius and start angle are taken from the cursor, so the arc begins where the last piece
        // ended, up to rounding. The sweep is at most 3 radians either way, a little under half a
        // turn.
        const float r = std::hypot(cursor.x - cx, cursor.y - cy);
        const float a0 = std::atan2(cursor.y - cy, cursor.x - cx);
        const float a1 = a0 + 3.0f * unit(random);
        const bool grows = a1 > a0;
        out.push_back(arc_piece(cx, cy, r, a0, a1, grows));
        cursor = {cx + r * std::cos(a1), cy + r * std::sin(a1)};
      }
    }
    // The way back is added to a copy while the loop runs over `out`, so growing the path does not
    // invalidate the iterators of the loop.
    std::vector<core::drawing::JoinedPathSegment> path = out;
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
      if (const auto* line = std::get_if<core::drawing::LineSegment>(&*it)) {
        path.push_back(line_piece(line->end.x, line->end.y + wobble, line->start.x, line->start.y));
      } else {
        const auto& arc = std::get<core::drawing::ArcSegment>(*it);
        // Running an arc backwards swaps its angles and flips its flag. The wobble goes into the
        // radius, leaving a thin sliver between the way out and the way back.
        path.push_back(arc_piece(arc.center_x, arc.center_y, arc.radius + wobble, arc.end_angle, arc.start_angle,
                                 !arc.clockwise));
      }
    }
    // A line of no length that ends the path exactly at its start, whatever the wobble did to the
    // last piece.
    path.push_back(line_piece(start.x, start.y, start.x, start.y));
    if (joined_path_is_clockwise(path) != sampled_orientation(path)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

// Rings of lines with single arcs between them, as rounded rectangles and
// slots are imported, from sharp corners to pills and slivers whose area is
// within the rounding.
std::vector<core::drawing::JoinedPathSegment> rounded_rectangle_path(float x, float y, float w, float h, float r,
                                                                     bool growing) {
  constexpr float kHalf = 1.5707964f;
  constexpr float kPi = 3.1415927f;
  std::vector<core::drawing::JoinedPathSegment> path = {
      line_piece(x + r, y, x + w - r, y),         arc_piece(x + w - r, y + r, r, -kHalf, 0, true),
      line_piece(x + w, y + r, x + w, y + h - r), arc_piece(x + w - r, y + h - r, r, 0, kHalf, true),
      line_piece(x + w - r, y + h, x + r, y + h), arc_piece(x + r, y + h - r, r, kHalf, kPi, true),
      line_piece(x, y + h - r, x, y + r),         arc_piece(x + r, y + r, r, kPi, -kHalf, true)};
  // The growing form starts with the bottom edge, and each corner arc begins where the line before
  // it ends. The last arc goes from π to −π/2, that is from (x, y + r) to (x + r, y), and closes
  // the outline.
  if (growing) return path;
  std::vector<core::drawing::JoinedPathSegment> back;
  // The reversed run would start with an arc. This line of no length at (x + r, y), where that arc
  // begins, keeps the pattern of a line first and single arcs between lines.
  back.push_back(line_piece(x + r, y, x + r, y));
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (const auto* line = std::get_if<core::drawing::LineSegment>(&*it)) {
      back.push_back(line_piece(line->end.x, line->end.y, line->start.x, line->start.y));
    } else {
      const auto& arc = std::get<core::drawing::ArcSegment>(*it);
      back.push_back(arc_piece(arc.center_x, arc.center_y, arc.radius, arc.end_angle, arc.start_angle, false));
    }
  }
  return back;
}

TEST(JoinedPathIsClockwise, PathsOfLinesAndSingleArcsMatchTheSampledRing) {
  constexpr float kPi = 3.1415927f;
  struct Case {
    const char* name;
    std::vector<core::drawing::JoinedPathSegment> segments;
  };
  std::vector<Case> cases = {
      {"half disc, the arc closing the ring", {line_piece(-5, 0, 5, 0), arc_piece(0, 0, 5, 0, kPi, true)}},
      {"half disc the other way", {line_piece(5, 0, -5, 0), arc_piece(0, 0, 5, kPi, 0, false)}},
      {"an arc out and a line back", {line_piece(0, 0, 10, 0), arc_piece(5, 0, 5, 0, kPi, true), line_piece(0, 0, 0, 0)}},
      {"an arc wound far past a turn", {line_piece(0, 0, 1, 0), arc_piece(0, 0, 1, 0, 40, true), line_piece(0, 0, 0, 0)}},
      {"an arc of negative radius", {line_piece(0, 0, 4, 0), arc_piece(2, 0, -2, kPi, 0, false), line_piece(0, 0, 0, 0)}},
      {"a sliver with rounded ends far out", rounded_rectangle_path(20000, 20000, 20, 0.0002f, 0.0001f, true)},
      {"the sliver the other way", rounded_rectangle_path(20000, 20000, 20, 0.0002f, 0.0001f, false)},
      {"a line there and back with an arc between, far out",
       {line_piece(30000, 30000, 30001, 30000), arc_piece(30001, 30000.0005f, 0.0005f, -1.5707964f, 1.5707964f, true),
        line_piece(30001, 30000.001f, 30000, 30000)}},
  };
  // Rounded rectangles from sharp corners to a pill, both ways round.
  for (const float r : {0.001f, 0.5f, 3.0f, 4.5f, 5.9f, 6.0f}) {
    // At r = 6 the radius is half the height of 12, so the upright sides shrink to lines of no
    // length and the outline is a pill. At 0.001 the corners are almost sharp.
    cases.push_back({"rounded rectangle, angles growing", rounded_rectangle_path(-3, 7, 20, 12, r, true)});
    cases.push_back({"rounded rectangle, angles falling", rounded_rectangle_path(-3, 7, 20, 12, r, false)});
  }
  for (const Case& c : cases) EXPECT_EQ(joined_path_is_clockwise(c.segments), sampled_orientation(c.segments)) << c.name;

  // Out along a line, an arc and a line, and back the same way nearly, so
  // that many of them have areas within the sum's rounding.
  std::mt19937 random(1111);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int mismatches = 0;
  for (int i = 0; i < 3000; ++i) {
    const NearPathScale scale = near_path_scale(i, random, unit);
    const float offset = scale.offset, size = scale.size, wobble = scale.wobble;
    const auto near = [&] { return Point{offset + size * unit(random), offset + size * unit(random)}; };
    const Point start = near();
    const Point bend = near();
    const Point centre = near();
    // The arc is built to pass through `bend`, where the first line ends, and `after` is its other
    // end, worked out from the same radius and angle, so the pieces meet up to rounding.
    const float r = std::hypot(bend.x - centre.x, bend.y - centre.y);
    const float a0 = std::atan2(bend.y - centre.y, bend.x - centre.x);
    const float a1 = a0 + 3.0f * unit(random);
    const Point after{centre.x + r * std::cos(a1), centre.y + r * std::sin(a1)};
    const Point end = near();
    // Three pieces out and the same three back in reverse order, with the wobble put into a line
    // end, the radius and the final point. The ends meet only nearly, which leaves the sign of the
    // tiny area to the rounding.
    const std::vector<core::drawing::JoinedPathSegment> path = {
        line_piece(start.x, start.y, bend.x, bend.y),
        arc_piece(centre.x, centre.y, r, a0, a1, a1 > a0),
        line_piece(after.x, after.y, end.x, end.y),
        line_piece(end.x, end.y, after.x, after.y + wobble),
        arc_piece(centre.x, centre.y, r + wobble, a1, a0, !(a1 > a0)),
        line_piece(bend.x, bend.y, start.x + wobble, start.y)};
    if (joined_path_is_clockwise(path) != sampled_orientation(path)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

// The extent as the boxes of all the shapes give it, each one measured.
std::array<std::uint32_t, 4> measured_extent_bits(const std::vector<core::drawing::Shape>& shapes) {
  // Starting from infinities of the opposite sign lets the first box that counts set all four
  // values, and leaves min above max when none does.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float min_x = kInf, min_y = kInf, max_x = -kInf, max_y = -kInf;
  for (const core::drawing::Shape& shape : shapes) {
    const auto box = shape.bounding_box();
    // A box is skipped only when neither side is above zero, so a flat line still counts. Written
    // with a negated comparison, the test also treats a width that is not a number as no width.
    if (!(box.width() > 0.0f) && !(box.height() > 0.0f)) continue;
    min_x = std::min(min_x, box.min_x);
    min_y = std::min(min_y, box.min_y);
    max_x = std::max(max_x, box.max_x);
    max_y = std::max(max_y, box.max_y);
  }
  // Bits are compared instead of floats because 0 and −0 are equal as floats. Which of them
  // remains depends on the order in which std::min and std::max meet the boxes, and the quicker
  // way has to keep that order too.
  return {std::bit_cast<std::uint32_t>(min_x), std::bit_cast<std::uint32_t>(min_y),
          std::bit_cast<std::uint32_t>(max_x), std::bit_cast<std::uint32_t>(max_y)};
}

// The four values stand in the same order as in measured_extent_bits, since the arrays are
// compared place by place.
std::array<std::uint32_t, 4> extent_bits(const ImportExtent& e) {
  return {std::bit_cast<std::uint32_t>(e.min_x), std::bit_cast<std::uint32_t>(e.min_y),
          std::bit_cast<std::uint32_t>(e.max_x), std::bit_cast<std::uint32_t>(e.max_y)};
}

// Goes through the Shape constructor, which wraps rotations, so the shapes are measured in the
// form in which a drawing would hold them.
core::drawing::Shape extent_shape(core::drawing::ShapeGeometry geometry) {
  return core::drawing::Shape("s", 0, std::move(geometry));
}

// The first corner is repeated at the end. With lo equal to hi all five points coincide, which
// gives the box without width or height that must not count.
core::drawing::Shape square_polyline(float lo, float hi) {
  Polyline line;
  line.points = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  return extent_shape(line);
}

core::drawing::Shape joined(std::vector<core::drawing::JoinedPathSegment> segments) {
  core::drawing::JoinedPath path;
  path.segments = std::move(segments);
  return extent_shape(path);
}

TEST(ImportShapesExtent, IsWhatMeasuringEveryShapeGives) {
  struct Case {
    const char* name;
    std::vector<core::drawing::Shape> shapes;
  };
  // In the quarter point case the ends of the arc reach only 5 + 6·cos 0.3 ≈ 10.73, but at angle 0
  // it reaches 11, so looking at end points is not enough. With a radius of −3 around x = 9 the
  // arc passes π and reaches 9 + 3 = 12, on the side opposite to its angle.
  const Case cases[] = {
      {"nothing", {}},
      {"an arc bulging past the box through its quarter point",
       {square_polyline(0, 10), joined({arc_piece(5, 5, 6, -0.3f, 0.3f, true), line_piece(10.7f, 1.8f, 10.7f, 8.2f)})}},
      {"a small arc inside with a line reaching out",
       {square_polyline(0, 10), joined({arc_piece(5, 5, 1, 0, 1, true), line_piece(5.5f, 5.8f, 14, 5)})}},
      {"a radius below zero reaching past the box",
       {square_polyline(0, 10), joined({arc_piece(9, 5, -3, 2.5f, 3.8f, true), line_piece(8, 4, 8, 6)})}},
      {"an arc reaching a hair past the box", {square_polyline(0, 10), joined({arc_piece(5, 5, 5.0001f, -0.2f, 0.2f, true)})}},
      {"a path well inside", {square_polyline(0, 100), joined({arc_piece(50, 50, 3, 0, 6, true)})}},
      {"a path touching the box's sides",
       {square_polyline(0, 10), joined({line_piece(0, 5, 10, 5), arc_piece(5, 5, 5, 1, 2, true)})}},
      {"a box without width or height left out",
       {square_polyline(0, 10), square_polyline(20, 20), joined({line_piece(30, 30, 30, 30)})}},
      {"a first path measured before anything else", {joined({arc_piece(-4, 2, 1, 3, 4, false)})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extent_bits(import_shapes_extent(c.shapes)), measured_extent_bits(c.shapes)) << c.name;
  }

  // Batches of a few paths of lines and arcs at several scales and distances
  // from the origin, so that arcs often set the extremes.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  const float offsets[] = {0.0f, 500.0f, -70000.0f};
  const float sizes[] = {0.01f, 3.0f, 200.0f};
  int mismatches = 0;
  // Offset and size together repeat every nine batches, so 600 batches try each of the nine pairs
  // more than sixty times.
  for (int batch = 0; batch < 600; ++batch) {
    const float offset = offsets[batch % 3];
    const float size = sizes[(batch / 3) % 3];
    std::vector<core::drawing::Shape> shapes;
    for (int n = 0; n < 6; ++n) {
      std::vector<core::drawing::JoinedPathSegment> segments;
      for (int k = 0; k < 3; ++k) {
        const float x = offset + size * unit(random), y = offset + size * unit(random);
        // True for about a third of the draws, so arcs outnumber lines and often set the extremes.
        // The pieces need not join up, since an extent does not depend on that.
        if (unit(random) < -0.3f) {
          segments.push_back(line_piece(x, y, x + size * unit(random), y + size * unit(random)));
        } else {
          const float a0 = 4.0f * unit(random);
          // The radius may come out negative, the flag is drawn without regard to the sweep, and
          // about half of the arcs are rotated, so that shortcuts meant for simple arcs are tried
          // on the awkward ones too.
          segments.push_back(arc_piece(x, y, size * unit(random), a0, a0 + 3.0f * unit(random), unit(random) < 0.0f,
                                       unit(random) < 0.0f ? 0.0f : 90.0f * unit(random)));
        }
      }
      shapes.push_back(joined(std::move(segments)));
    }
    if (extent_bits(import_shapes_extent(shapes)) != measured_extent_bits(shapes)) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

// Shapes that came in are marked even when the import failed after them,
// so that closing asks to save them; only a success refits the view.
TEST(FinishImport, FinishesWhenShapesCameInAndRefitsOnlyAfterASuccess) {
  for (const bool added : {false, true}) {
    for (const bool succeeded : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "added " << added << ", succeeded " << succeeded);
      Project project;
      ui_memory::UiMemory memory;
      if (added) project.drawing().add_shape(core::drawing::testing::circle(0, 0, 1), project.undo_manager());
      // Cleared after the shape is added, so that the flag checked below can only have been set by
      // finish_import.
      project.has_unsaved_changes = false;
      finish_import(project, memory, 0, succeeded);
      // The refit follows success alone, even when nothing was added, while the reload and the
      // unsaved mark follow the shapes alone. Asking with a default of false makes a slot that was
      // never set read as not requested.
      EXPECT_EQ(memory.get_or(slots::reset_canvas_view_requested, false), succeeded);
      EXPECT_EQ(memory.get_or(slots::toolpaths_updated, false), added);
      EXPECT_EQ(project.has_unsaved_changes, added);
    }
  }
}

// Only the last extension is cut off, so a dot inside the name survives. The bytes FF and FE
// cannot occur in UTF-8, so the second name is not used even in part and the fallback takes its
// place.
TEST(ImportNameFor, UsesTheStemOrTheFallback) {
  EXPECT_EQ(import_name_for("/tmp/logo.v2.svg", "Imported SVG"), "logo.v2");
  EXPECT_EQ(import_name_for(std::string("/tmp/\xff\xfe.svg"), "Imported SVG"), "Imported SVG");
}

}  // namespace import_steps_tests
}  // namespace app::importers
