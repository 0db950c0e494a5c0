/*
 * Checks nesting in three stages. NestJob::run is driven by a packer with scripted answers, which
 * makes the retry, sheet limit and cancel rules testable without real packing. The placement
 * functions are then checked on single points and shapes. Last, hand-written plans are applied to
 * a small fixed drawing, comparing shapes, groups, toolpaths and records before, after and, in
 * several tests, after undo; a final test runs prepare, pack and apply together with the real
 * packer.
 */
#include "app/model/drawing_ops/nest_apply.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/model/drawing_ops/nest_prepare.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "core/document/edits/edit_test_support.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace nest_apply_tests {

using core::drawing::Shape;
using core::drawing::testing::circle;
using core::drawing::testing::rectangle;
using core::drawing::testing::square;
using core::nesting::NestPart;
using core::nesting::NestResult;
using core::nesting::NestSettings;
using core::nesting::Placement;
using core::nesting::UnplacedCopy;
using core::nesting::UnplacedReason;
using core::project_store::TabPoint;
using core::project_store::Toolpath;
using Indices = std::vector<std::uint64_t>;

// --- the job's run, with a packer that answers from a script -----------------

struct ScriptedPacker {
  // One answer per call; a call past the script places nothing.
  std::vector<std::optional<NestResult>> answers;
  // What each call was offered, in call order, so a test can check how leftovers are handed on for
  // an added sheet. `obstacles_seen` runs parallel to it.
  std::vector<std::vector<NestPart>> calls;
  std::vector<std::size_t> obstacles_seen;

  // The returned function keeps a pointer to this object, so the ScriptedPacker has to outlive the
  // run. An empty optional in the script plays a cancelled call.
  NestPacker packer() {
    return [this](std::span<const NestPart> parts, const NestSettings& settings, const std::atomic<bool>&) {
      calls.emplace_back(parts.begin(), parts.end());
      obstacles_seen.push_back(settings.obstacles.size());
      // The call has already been logged, so its own index is the size less one.
      const std::size_t call = calls.size() - 1;
      return call < answers.size() ? answers[call] : std::optional<NestResult>(NestResult{});
    };
  }
};

// Leaves the pivot at its default, which the expected values below take to be the origin. Tests
// that need another pivot set it afterwards.
Placement at(std::uint32_t part, std::uint32_t copy, double dx = 0, double dy = 0, double angle = 0) {
  Placement p;
  p.part = part;
  p.copy = copy;
  p.dx = dx;
  p.dy = dy;
  p.angle_deg = angle;
  return p;
}

UnplacedCopy unplaced(std::uint32_t part, std::uint32_t copy, UnplacedReason reason = UnplacedReason::NoRoom) {
  return {part, copy, reason};
}

NestResult result(std::vector<Placement> placements, std::vector<UnplacedCopy> left = {}) {
  NestResult r;
  r.placements = std::move(placements);
  r.unplaced = std::move(left);
  // A fixed value that one test looks for again in the plan's `used_fraction`.
  r.utilization = 0.25;
  return r;
}

// Part p holds just shape p and is a triangle p + 1 wide. The job has exactly one obstacle, so a
// test can tell the current sheet (one obstacle) from an added one (none).
NestJob job_of(std::size_t parts, bool new_sheets) {
  NestJob job;
  for (std::size_t p = 0; p < parts; ++p) {
    job.parts.push_back({p});
    NestPart part;
    part.polygons = {core::geometry::PolygonF64{{{0, 0}, {double(p + 1), 0}, {0, 1}, {0, 0}}, {}}};
    part.copies = 3;
    job.nest_parts.push_back(part);
  }
  job.settings.obstacles = {core::geometry::PolygonF64{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {}}};
  job.new_sheets = new_sheets;
  return job;
}

// Stays false throughout; cancelling is played by the packer's empty answer instead.
std::atomic<bool> not_cancelled{false};

// Compares in order, field by field, because the order of the leftovers is part of what is tested.
bool same(const std::vector<UnplacedCopy>& a, const std::vector<UnplacedCopy>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].part != b[i].part || a[i].copy != b[i].copy || a[i].reason != b[i].reason) return false;
  }
  return true;
}

// The first call places none of the three copies, so each is offered again as a part of its own.
// The packer then answers with parts 0, 1 and 2, copy 0, which are positions in the retry list;
// the plan has to turn them back into copies 0, 1 and 2 of part 0.
TEST(NestRun, CopiesWithNoRoomShareOneAddedSheet) {
  ScriptedPacker s;
  s.answers = {result({}, {unplaced(0, 0), unplaced(0, 1), unplaced(0, 2)}),
               result({at(0, 0, 1), at(1, 0, 2), at(2, 0, 3)})};
  const std::optional<NestPlan> plan = job_of(1, true).run(not_cancelled, s.packer());
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->sheet_placements.size(), 1u);
  const std::vector<Placement>& sheet = plan->sheet_placements[0];
  ASSERT_EQ(sheet.size(), 3u);
  for (std::uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(sheet[c].part, 0u);
    EXPECT_EQ(sheet[c].copy, c) << "the retry entry's own part and copy";
    // The offsets 1, 2 and 3 were given to the entries in that order, so a mix-up between entries
    // would show here.
    EXPECT_EQ(sheet[c].dx, c + 1.0);
  }
  EXPECT_TRUE(plan->leftover.empty());
  ASSERT_EQ(s.calls.size(), 2u);
  ASSERT_EQ(s.calls[1].size(), 3u) << "one part per retry entry";
  EXPECT_EQ(s.calls[1][2].copies, 1u);
  EXPECT_EQ(s.obstacles_seen, (std::vector<std::size_t>{1, 0})) << "added sheets are empty";
  EXPECT_EQ(plan->used_fraction, 0.25);
  EXPECT_EQ(plan->parts, (std::vector<IndexList>{{0}}));
}

// The three cases start from the same leftovers and differ in whether sheets may be added and in
// what the second call answers.
TEST(NestRun, LeftoversAndStoppingRules) {
  struct Case {
    const char* what;
    bool new_sheets;
    std::vector<std::optional<NestResult>> answers;
    std::size_t sheets;
    std::vector<UnplacedCopy> leftover;
  };
  // Deliberately out of order, so that a sorted result can be told from one passed through.
  // Without the oversized copy, the retry list is (0, 2), (0, 1); the answer at(1, 0) in the
  // second case therefore places copy 1 and leaves copy 2.
  const std::vector<UnplacedCopy> first_left{unplaced(1, 0, UnplacedReason::TooLarge), unplaced(0, 2),
                                             unplaced(0, 1)};
  const std::vector<Case> cases{
      {"without new sheets: as the packer reported", false, {result({}, first_left)}, 0, first_left},
      {"an oversized part is never retried; sorted by part, copy",
       true,
       {result({}, first_left), result({at(1, 0)})},
       1,
       {unplaced(0, 2), unplaced(1, 0, UnplacedReason::TooLarge)}},
      {"a sheet that takes nothing stops adding",
       true,
       {result({}, first_left), result({})},
       0,
       {unplaced(0, 1), unplaced(0, 2), unplaced(1, 0, UnplacedReason::TooLarge)}},
  };
  for (const Case& c : cases) {
    ScriptedPacker s;
    s.answers = c.answers;
    const std::optional<NestPlan> plan = job_of(2, c.new_sheets).run(not_cancelled, s.packer());
    ASSERT_TRUE(plan.has_value()) << c.what;
    EXPECT_EQ(plan->sheet_placements.size(), c.sheets) << c.what;
    EXPECT_TRUE(same(plan->leftover, c.leftover)) << c.what;
    // `unplaced` keeps the first call's report in each case, even when an added sheet has since
    // taken one of the copies.
    EXPECT_TRUE(same(plan->unplaced, first_left)) << c.what;
  }
}

// Sixty leftovers at one per sheet would need sixty sheets, and the script has answers for all of
// them, so only the limit can stop the run. Fifty sheets take copies 0 to 49 and ten copies
// remain, starting with copy 50.
TEST(NestRun, AddsAtMostFiftySheets) {
  ScriptedPacker s;
  std::vector<UnplacedCopy> many;
  for (std::uint32_t c = 0; c < 60; ++c) many.push_back(unplaced(0, c));
  s.answers.push_back(result({}, many));
  // Each added sheet takes the first entry offered.
  for (int k = 0; k < 60; ++k) s.answers.push_back(result({at(0, 0)}));
  const std::optional<NestPlan> plan = job_of(1, true).run(not_cancelled, s.packer());
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->sheet_placements.size(), kMaxAddedSheets);
  ASSERT_EQ(plan->leftover.size(), 10u);
  EXPECT_EQ(plan->leftover.front().copy, 50u);
  EXPECT_EQ(plan->sheet_placements[49][0].copy, 49u);
}

TEST(NestRun, ACancelAnywhereGivesNoPlan) {
  // Call 0 is the current sheet and call 2 the second added one. In the later case a finished
  // added sheet exists already, and it too must be given up.
  for (std::size_t cancelled_call : {0u, 2u}) {
    ScriptedPacker s;
    s.answers = {result({}, {unplaced(0, 0), unplaced(0, 1)}), result({at(0, 0)}), result({at(0, 0)})};
    s.answers[cancelled_call] = std::nullopt;
    EXPECT_FALSE(job_of(1, true).run(not_cancelled, s.packer()).has_value()) << cancelled_call;
  }
}

// --- placing points and shapes -------------------------------------------------

TEST(NestPlacement, PointsTurnAboutThePivotBeforeTheOffset) {
  struct Case {
    double angle;
    core::geometry::PointF32 expected;
  };
  // (12, 5) about the pivot (10, 5), then moved by (100, -20).
  for (const Case& c : {Case{0, {112, -15}}, Case{90, {110, -13}}, Case{180, {108, -15}}, Case{270, {110, -17}}}) {
    // The pivot is away from the origin and the offset is not zero, so turning about the wrong
    // point or moving before the turn gives other numbers. At 270 degrees the arm (2, 0) becomes
    // (0, -2), so (10, 3) moves to (110, -17).
    Placement p = at(0, 0, 100, -20, c.angle);
    p.pivot_x = 10;
    p.pivot_y = 5;
    const core::geometry::PointF32 moved = place_point(p, {12, 5});
    EXPECT_NEAR(moved.x, c.expected.x, 1e-4) << c.angle;
    EXPECT_NEAR(moved.y, c.expected.y, 1e-4) << c.angle;
  }
}

// Covers shapes with different kinds of geometry, all centred on (20, 0), so one expected centre
// serves for each of them.
TEST(NestPlacement, ShapesOfEveryKindTurnAboutThePivot) {
  const CentreShapeTurner turner;
  const std::vector<Shape> shapes{rectangle(20, 0, 10, 4), circle(20, 0, 3),
                                  testing::polyline("p", {{18, -1}, {22, -1}, {22, 1}, {18, 1}})};
  for (const Shape& shape : shapes) {
    Placement p = at(0, 0, 5, 5, 90);
    const Shape placed = place_shape(shape, p, turner);
    // The centre (20, 0) turns to (0, 20) about the origin, then moves by (5, 5).
    EXPECT_NEAR(placed.center().first, 5.0f, 1e-3) << shape.name;
    EXPECT_NEAR(placed.center().second, 25.0f, 1e-3) << shape.name;
    // Compared exactly, not within a tolerance: at this angle the turner must not run at all,
    // since even a tiny turn could change the stored numbers.
    EXPECT_EQ(place_shape(shape, at(0, 0, 5, 5, 1e-10), turner), shape.offset(5, 5))
        << shape.name << ": an angle within 1e-9 of 0 only moves";
  }
}

// --- applying a plan ---------------------------------------------------------------

Toolpath cnc(std::string name, Indices shapes, std::string gcode) {
  // Builds a toolpath with a body that is not empty, so that a test can see whether applying the
  // plan cleared it or kept it.
  Toolpath t;
  t.name = std::move(name);
  core::project_store::CncParams params;
  params.profile_type = "Outside";
  params.tool.diameter = 6.0f;
  t.params = params;
  t.shape_indices = std::move(shapes);
  t.gcode = core_types::SharedText(std::move(gcode));
  return t;
}

Shape named(Shape shape, std::string name, std::optional<std::uint32_t> group) {
  shape.name = std::move(name);
  shape.vector_group_id = group;
  return shape;
}

// A bracket (40 × 20 about the origin) with a hole in it, grouped, and a
// square far off that is not nested. "Profile" cuts the bracket with one tab
// 1.5 mm off its right edge and one 20 mm off; "Other" cuts the square.
struct Bracket {
  core::project_store::ProjectStore store;
  // A reference into `store`, which is why `store` is declared first. A copied Bracket would still
  // refer to the first one's project, so each test makes its own.
  core::project_store::Project& project = store.project;
  Bracket() {
    project.width() = 600.0f;
    project.height() = 400.0f;
    testing::put_shapes(store, {named(rectangle(0, 0, 40, 20), "Bracket", 3), named(circle(10, 0, 3), "Hole", 3),
                                named(square(200, 100, 10), "Other", std::nullopt)});
    // Group 3 was set by hand, without the drawing's counter knowing. Taking three ids moves the
    // counter on, so that a copy is not handed an id already in use.
    project.drawing().take_vector_group_id();
    project.drawing().take_vector_group_id();
    project.drawing().take_vector_group_id();
    Toolpath profile = cnc("Profile", {0}, "G1 X20");
    // The bracket's right edge is at x = 20. The tests expect the first tab to belong to the
    // bracket and the second to belong to no part.
    profile.cnc_tabs_manual = {{21.5f, 0.0f}, {40.0f, 0.0f}};
    project.toolpaths().insert({"Profile", profile});
    project.toolpaths().insert({"Other", cnc("Other", {2}, "G1 X200")});
  }
  // The plan has one part, made of shapes 0 and 1. The square, shape 2, is left out, so nothing in
  // a plan should move it.
  NestPlan plan(std::vector<Placement> here, std::vector<std::vector<Placement>> added = {}) const {
    NestPlan p;
    p.parts = {{0, 1}};
    p.placements = std::move(here);
    p.sheet_placements = std::move(added);
    return p;
  }
};

TEST(ApplyNest, MovesTurnsAndCopiesPartsWithTheirToolpaths) {
  Bracket b;
  // A full copy of the project, needed at the end to compare with the state after undo.
  const core::project_store::Project before = b.project;
  // The part turns a quarter turn about the origin and moves 100 right;
  // copies 1 and 2 move up without turning.
  apply_nest(b.project, b.plan({at(0, 0, 100, 0, 90), at(0, 2, 0, 100), at(0, 1, 0, 50)}));

  const std::vector<Shape>& shapes = b.project.drawing().shapes();
  EXPECT_EQ(testing::shape_names(b.project),
            (std::vector<std::string>{"Bracket", "Hole", "Other", "Bracket 2", "Hole 2", "Bracket 3", "Hole 3"}));
  EXPECT_EQ(shapes[0].center(), (std::pair<float, float>{100.0f, 0.0f}));
  EXPECT_EQ(std::get<core::drawing::Square>(shapes[0].geometry).rotation, 90.0f);
  // The hole's centre (10, 0) turns to (0, 10) and then moves by 100 to (100, 10).
  EXPECT_NEAR(shapes[1].center().first, 100.0f, 1e-4);
  EXPECT_NEAR(shapes[1].center().second, 10.0f, 1e-4) << "the hole turned about the part's pivot";
  EXPECT_EQ(shapes[3].center(), (std::pair<float, float>{0.0f, 50.0f}));
  EXPECT_EQ(shapes[5].center(), (std::pair<float, float>{0.0f, 100.0f}));
  EXPECT_EQ(shapes[3].vector_group_id, shapes[4].vector_group_id);
  EXPECT_EQ(shapes[5].vector_group_id, shapes[6].vector_group_id);
  EXPECT_NE(shapes[3].vector_group_id, shapes[5].vector_group_id) << "a new group per copy";
  EXPECT_NE(shapes[3].vector_group_id, std::optional<std::uint32_t>(3));
  EXPECT_EQ(shapes[0].vector_group_id, std::optional<std::uint32_t>(3)) << "the part keeps its group";

  const Toolpath& profile = b.project.toolpaths().at("Profile");
  EXPECT_EQ(profile.shape_indices, (Indices{0, 3, 5})) << "the copies' outer shapes after its own";
  // The owned tab (21.5, 0) turns to (0, 21.5) and moves to (100, 21.5). The far tab (40, 0) keeps
  // its place, and then the owned tab is repeated at the offsets of copies 1 and 2.
  const std::vector<TabPoint> tabs{{100.0f, 21.5f}, {40.0f, 0.0f}, {21.5f, 50.0f}, {21.5f, 100.0f}};
  ASSERT_EQ(profile.cnc_tabs_manual.size(), tabs.size());
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_NEAR(profile.cnc_tabs_manual[i].first, tabs[i].first, 1e-4) << i;
    EXPECT_NEAR(profile.cnc_tabs_manual[i].second, tabs[i].second, 1e-4) << i;
  }
  EXPECT_TRUE(profile.gcode.empty()) << "a body for the old place is made again";
  // The whole toolpath is compared, so this also shows that its body was kept.
  EXPECT_EQ(b.project.toolpaths().at("Other"), before.toolpaths().at("Other"));

  ASSERT_EQ(b.project.undo_manager().undo_stack.size(), 1u) << "one step for the whole nest";
  EXPECT_EQ(b.project.sheet_count(), 1u) << "no added sheets";
  ASSERT_TRUE(core::edits::test::undo_step(b.project));
  // One undo has to remove the copies and bring back the old places, and with them the toolpaths'
  // tabs, indices and bodies.
  EXPECT_EQ(b.project.drawing().shapes(), before.drawing().shapes());
  EXPECT_EQ(b.project.toolpaths(), before.toolpaths());
}

// A placement with no turn and no offset must leave even the undo stack empty, so that the user
// has no step that does nothing.
TEST(ApplyNest, APartLeftWhereItIsRecordsNothing) {
  Bracket b;
  const core::project_store::Project before = b.project;
  apply_nest(b.project, b.plan({at(0, 0)}));
  EXPECT_EQ(b.project.drawing().shapes(), before.drawing().shapes());
  EXPECT_EQ(b.project.toolpaths(), before.toolpaths()) << "the body of a part that did not move stays";
  EXPECT_TRUE(b.project.undo_manager().undo_stack.empty());
}

TEST(ApplyNest, IslandsFollowTheirPart) {
  Bracket b;
  // Refers to both the bracket and the square, so an island in either one lies within a shape of
  // this toolpath. Only the bracket belongs to a part.
  Toolpath pocket = cnc("Pocket", {0, 2}, "G1");
  core::geometry::fill_tune::FillManualIsland in_bracket;
  in_bracket.exterior = {{-5, 0}, {-4, 0}, {-4, 1}};
  in_bracket.add = false;
  core::geometry::fill_tune::FillManualIsland in_other;
  in_other.exterior = {{200, 100}, {201, 100}, {201, 101}};
  // The third island has no points, so no part can be found for it; it must survive unchanged and
  // not be read.
  pocket.pocket_manual_toggles = {in_bracket, in_other, {}};
  b.project.toolpaths().insert({"Pocket", pocket});
  apply_nest(b.project, b.plan({at(0, 0, 0, -50), at(0, 1, 0, 50)}));
  const std::vector<core::geometry::fill_tune::FillManualIsland>& islands =
      b.project.toolpaths().at("Pocket").pocket_manual_toggles;
  // Three islands of its own plus one for the bracket's copy. The square's island and the empty
  // one are not repeated.
  ASSERT_EQ(islands.size(), 4u);
  EXPECT_EQ(islands[0].exterior.front(), (std::pair<float, float>{-5.0f, -50.0f}));
  EXPECT_FALSE(islands[0].add);
  EXPECT_EQ(islands[1], in_other);
  EXPECT_TRUE(islands[2].exterior.empty());
  EXPECT_EQ(islands[3].exterior.front(), (std::pair<float, float>{-5.0f, 50.0f})) << "a duplicate for the copy";
}

// With no placement on the current sheet, the part and its copy both go to one added sheet.
TEST(ApplyNest, PartsForAddedSheetsLeaveWithTheirToolpaths) {
  Bracket b;
  apply_nest(b.project, b.plan({}, {{at(0, 0, 5, 5), at(0, 1, 5, 60)}}));
  ASSERT_EQ(b.project.sheet_count(), 2u);
  EXPECT_EQ(b.project.active_index(), 0u) << "this sheet stays the one you're on";
  EXPECT_EQ(testing::shape_names(b.project), std::vector<std::string>{"Other"});
  // The toolpath itself remains here without shapes; it is not deleted along with them.
  EXPECT_TRUE(b.project.toolpaths().at("Profile").shape_indices.empty());
  EXPECT_TRUE(b.project.toolpaths().at("Profile").cnc_tabs_manual.size() == 1u) << "the far tab stays";
  // The square moves from index 2 to 0 once the two shapes before it are gone, and its toolpath
  // has to follow.
  EXPECT_EQ(b.project.toolpaths().at("Other").shape_indices, (Indices{0}));
  EXPECT_EQ(b.project.undo_manager().undo_stack.size(), 1u);

  b.project.switch_sheet(1);
  EXPECT_EQ(testing::shape_names(b.project), (std::vector<std::string>{"Bracket", "Hole", "Bracket 2", "Hole 2"}));
  const std::vector<Shape>& shapes = b.project.drawing().shapes();
  EXPECT_EQ(shapes[0].center(), (std::pair<float, float>{5.0f, 5.0f}));
  EXPECT_EQ(shapes[0].vector_group_id, shapes[1].vector_group_id);
  EXPECT_NE(shapes[0].vector_group_id, shapes[2].vector_group_id) << "each placement its own group";
  // Temporary ids lie just below the 32-bit maximum, so any id under 1000 shows that they were
  // replaced.
  EXPECT_LT(*shapes[0].vector_group_id, 1000u) << "temporary ids are replaced by the sheet's own";
  const Toolpath& profile = b.project.toolpaths().at("Profile");
  // The bracket outlines on the new sheet. The holes at 1 and 3 were not cut by this toolpath
  // before and are not now.
  EXPECT_EQ(profile.shape_indices, (Indices{0, 2}));
  // The near tab (21.5, 0) appears once per placement, moved by (5, 5) and (5, 60). An exact
  // comparison works because nothing is turned.
  EXPECT_EQ(profile.cnc_tabs_manual, (std::vector<TabPoint>{{26.5f, 5.0f}, {26.5f, 60.0f}}));
  EXPECT_TRUE(profile.gcode.empty());
  EXPECT_EQ(b.project.toolpaths().count("Other"), 0u);
  EXPECT_EQ(b.project.undo_manager().undo_stack.size(), 1u);
}

TEST(ApplyNest, GroupRecordsFollowTheirPartAndItsCopies) {
  // Both kinds of record on the bracket's group, to see each one follow.
  core::qr_code::StoredQrCode code;
  code.payload = "part 7";
  core::material_test::StoredMaterialTest test;
  test.rows = 2;
  // The code's centre starts at the origin, so the expected centre is simply the placement's
  // offset.
  const auto with_centre = [&](float x, float y) {
    core::qr_code::StoredQrCode placed = code;
    placed.center_x = x;
    placed.center_y = y;
    return placed;
  };
  // Gives both records of a group, or empty optionals where there is no group or no record, so a
  // missing record fails the comparison instead of throwing from `at`.
  const auto records_of = [](const core::project_store::Project& project, std::optional<std::uint32_t> group) {
    const auto& qr = project.drawing().qr_code_groups;
    const auto& tests = project.drawing().material_test_groups;
    return std::pair(group && qr.contains(*group) ? std::optional(qr.at(*group)) : std::nullopt,
                     group && tests.contains(*group) ? std::optional(tests.at(*group)) : std::nullopt);
  };

  {  // Moved on this sheet, with a copy beside it.
    Bracket b;
    b.project.drawing().qr_code_groups.emplace(3u, code);
    b.project.drawing().material_test_groups.emplace(3u, test);
    apply_nest(b.project, b.plan({at(0, 0, 100, 0), at(0, 1, 0, 50)}));
    const std::vector<Shape>& shapes = b.project.drawing().shapes();
    // The part keeps id 3, with its QR centre moved by 100 and the material test unchanged.
    EXPECT_EQ(records_of(b.project, 3u), std::pair(std::optional(with_centre(100, 0)), std::optional(test)));
    // Shape 3 is the first one after the three originals, so it carries the copy's new group.
    EXPECT_EQ(records_of(b.project, shapes[3].vector_group_id),
              std::pair(std::optional(with_centre(0, 50)), std::optional(test)));
    ASSERT_TRUE(core::edits::test::undo_step(b.project));
    EXPECT_EQ(b.project.drawing().qr_code_groups,
              (std::unordered_map<std::uint32_t, core::qr_code::StoredQrCode>{{3u, code}}))
        << "undo puts the centre back and takes the copy's code away";
    EXPECT_EQ(b.project.drawing().material_test_groups,
              (std::unordered_map<std::uint32_t, core::material_test::StoredMaterialTest>{{3u, test}}))
        << "undo takes the copy's material test away";
  }
  {  // Sent with a copy to an added sheet.
    Bracket b;
    b.project.drawing().qr_code_groups.emplace(3u, code);
    b.project.drawing().material_test_groups.emplace(3u, test);
    apply_nest(b.project, b.plan({}, {{at(0, 0, 5, 5), at(0, 1, 5, 60)}}));
    EXPECT_FALSE(b.project.drawing().qr_code_groups.contains(3u)) << "no shape of the code is left here";
    EXPECT_FALSE(b.project.drawing().material_test_groups.contains(3u)) << "no shape of the test is left here";
    b.project.switch_sheet(1);
    const std::vector<Shape>& shapes = b.project.drawing().shapes();
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(records_of(b.project, shapes[0].vector_group_id),
              std::pair(std::optional(with_centre(5, 5)), std::optional(test)));
    EXPECT_EQ(records_of(b.project, shapes[2].vector_group_id),
              std::pair(std::optional(with_centre(5, 60)), std::optional(test)));
    // Each sheet has its own undo history: this step empties the added sheet, and the part's
    // records come back only after switching to sheet 0 and undoing there as well.
    ASSERT_TRUE(core::edits::test::undo_step(b.project));
    EXPECT_TRUE(b.project.drawing().material_test_groups.empty()) << "undo on the added sheet takes both away";
    b.project.switch_sheet(0);
    ASSERT_TRUE(core::edits::test::undo_step(b.project));
    EXPECT_EQ(records_of(b.project, 3u), std::pair(std::optional(code), std::optional(test)))
        << "undo here brings the part's records back";
  }
}

// Three rectangles lie on the same spot with two copies asked for each. That makes six placements:
// three move the originals and three add shapes, so the drawing ends with six.
TEST(ApplyNest, PreparedRunOnTheRealPackerPlacesThreeRectangles) {
  core::project_store::ProjectStore store;
  store.project.width() = 300.0f;
  store.project.height() = 200.0f;
  testing::put_shapes(store, {rectangle(0, 0, 40, 20), rectangle(0, 0, 40, 20), rectangle(0, 0, 40, 20)});
  NestOptions options;
  options.copies = 2;
  options.gap = 5;
  options.margin = 10;
  NestJob job = prepare_nest(store.project, {0, 1, 2}, options);
  ASSERT_EQ(job.parts.size(), 3u) << "equal boxes do not own each other";
  // No packer is passed here, so the job uses its default one.
  const std::optional<NestPlan> plan = std::move(job).run(not_cancelled);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->placements.size(), 6u);
  apply_nest(store.project, *plan);
  ASSERT_EQ(store.project.drawing().shapes().size(), 6u);
  const auto& shapes = store.project.drawing().shapes();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    for (std::size_t j = i + 1; j < shapes.size(); ++j) {
      const auto [xi, yi] = shapes[i].center();
      const auto [xj, yj] = shapes[j].center();
      // Two 40 × 20 boxes lying as drawn do not overlap when their centres are at least 40 apart
      // in x or 20 apart in y. The gap of 5 is not checked.
      const bool apart = std::abs(xi - xj) >= 40 || std::abs(yi - yj) >= 20;
      EXPECT_TRUE(apart) << i << " overlaps " << j;
    }
  }
}

}  // namespace nest_apply_tests
}  // namespace app::drawing_ops
