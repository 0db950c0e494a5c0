/*
 * Exercises both halves of a sheet transfer on a small fixture: taking shapes out of the source
 * sheet and putting them on a target. The usual path is to collect the transfer entries and copy
 * the shapes while the source is still intact, call one half or both, then switch to the target
 * and compare indices, carried tabs and islands, flags and undo steps. Entries, shape copies and
 * group records have to be read before the removal, since that renumbers shapes and strips the
 * toolpaths.
 */
#include "app/model/drawing_ops/sheet_transfer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace sheet_transfer_tests {

using core::drawing::Shape;
using core::drawing::testing::square;
using core::geometry::fill_tune::FillManualIsland;
using core::project_store::Toolpath;
using core::undo_manager::UndoManager;
using Indices = std::vector<std::uint64_t>;

// Builds an Outside profile toolpath with a body that is not empty, so that a test can tell a
// toolpath whose G-code was emptied from one that kept it.
Toolpath cnc(Indices shapes, std::string gcode, std::uint64_t order = 0) {
  Toolpath t;
  core::project_store::CncParams params;
  params.profile_type = "Outside";
  params.tool.diameter = 6.0f;
  t.params = params;
  t.shape_indices = std::move(shapes);
  t.gcode = core_types::SharedText(std::move(gcode));
  t.creation_order = order;
  return t;
}

// The carry rule looks at the first exterior point, so (x, y) alone decides which square the
// triangle belongs to.
FillManualIsland island_at(float x, float y) {
  FillManualIsland island;
  island.exterior = {{x, y}, {x + 1, y}, {x + 1, y + 1}};
  return island;
}

// Takes the shape by value and returns it, so a square can be put into a group inside an
// initializer list.
Shape grouped(Shape shape, std::uint32_t group) {
  shape.vector_group_id = group;
  return shape;
}

// Five squares of side 10 at x = 0, 30, 60, 90, 120 on the active sheet;
// 1 and 3 share group 9.
struct Five {
  // The store has to be declared before the reference: members are initialized in declaration
  // order and `project` binds to a part of `store`.
  core::project_store::ProjectStore store;
  core::project_store::Project& project = store.project;
  Five() {
    testing::put_shapes(store, {square(0, 0, 10), grouped(square(30, 0, 10), 9), square(60, 0, 10),
                                grouped(square(90, 0, 10), 9), square(120, 0, 10)});
    // A references neither 1 nor 3, so moving those two changes its indices and nothing else.
    project.toolpaths().insert({"A", cnc({0, 2, 4}, "G1 X0")});
    Toolpath b = cnc({3, 4}, "G1 X1");
    // Tabs 1.5 from square 3 and 1 from square 4; islands in each.
    b.cnc_tabs_manual = {{96.5f, 0.0f}, {114.0f, 0.0f}};
    // The order is the reverse of the cnc tabs, so a split that went by position in the list
    // instead of by owning shape would give a wrong result here.
    b.laser_tabs_manual = {{114.0f, 0.0f}, {96.5f, 0.0f}};
    // The last island has no exterior points, so no bounds box can claim it and it has to stay on
    // the source.
    b.pocket_manual_toggles = {island_at(90, 0), island_at(120, 0), FillManualIsland{}};
    project.toolpaths().insert({"B", b});
    // Hidden on purpose: an entry's `visible` defaults to true, so a flag that was not read from
    // the map would show.
    project.toolpath_visibility()["B"] = false;
  }
};

// Runs the source half alone. B lists shapes 3 and 4 and loses 3, while A lists 0, 2 and 4 and
// loses none, which separates stripping from plain renumbering.
TEST(SheetTransferHalves, TakingOutRenumbersAndStripsWhatTheMovedShapesCarry) {
  Five f;
  const std::vector<std::size_t> moved{1, 3};
  const MovedSet set{1, 3};
  const std::vector<SheetTransferEntry> entries = transfer_entries(f.project, set);
  ASSERT_EQ(entries.size(), 1u) << "only B references a moved shape";
  EXPECT_EQ(entries[0].name, "B");
  EXPECT_FALSE(entries[0].visible);
  const Carried carried{{{96.5f, 0.0f}}, {{96.5f, 0.0f}}, {island_at(90, 0)}};
  EXPECT_EQ(entries[0].carried, carried);

  // The actions gather in this separate manager, leaving the project's own history for the caller
  // to fill.
  UndoManager recorder = UndoManager::collecting();
  take_shapes_out(f.project, moved, set, recorder);
  ASSERT_EQ(f.project.drawing().shapes().size(), 3u);
  // Old shape 4 is now at 2, because two shapes below it were removed.
  EXPECT_EQ(f.project.drawing().shapes()[2].geometry, square(120, 0, 10).geometry);

  const Toolpath& a = f.project.toolpaths().at("A");
  // From {0, 2, 4}: 0 has no removed shape below it, 2 has one (1) and 4 has two (1 and 3), giving
  // 0, 1 and 2.
  EXPECT_EQ(a.shape_indices, (Indices{0, 1, 2}));
  EXPECT_EQ(a.gcode.view(), "G1 X0") << "only renumbered: the body stays";

  const Toolpath& b = f.project.toolpaths().at("B");
  // From {3, 4}: 3 is dropped with its shape and 4 becomes 2.
  EXPECT_EQ(b.shape_indices, (Indices{2}));
  EXPECT_EQ(b.cnc_tabs_manual, (std::vector<core::project_store::TabPoint>{{114.0f, 0.0f}}));
  EXPECT_EQ(b.laser_tabs_manual, (std::vector<core::project_store::TabPoint>{{114.0f, 0.0f}}));
  EXPECT_EQ(b.pocket_manual_toggles, (std::vector<FillManualIsland>{island_at(120, 0), FillManualIsland{}}));
  EXPECT_TRUE(b.gcode.view().empty()) << "a toolpath that lost shapes is generated again";
  EXPECT_EQ(f.project.toolpaths().begin()->first, "A") << "order kept";

  // Two toolpath updates (positions 0 and 1), then the removals last first.
  ASSERT_EQ(recorder.undo_stack.size(), 4u);
  EXPECT_EQ(recorder.undo_stack[0].as<core::undo_manager::ToolpathUpdated>().index, 0u);
  const auto& b_step = recorder.undo_stack[1].as<core::undo_manager::ToolpathUpdated>();
  EXPECT_EQ(b_step.index, 1u);
  EXPECT_FALSE(b_step.old_visible);
  // Removing 3 before 1 keeps both recorded indices equal to the source numbering; the other way
  // round, shape 3 would already have slid down to 2.
  EXPECT_EQ(recorder.undo_stack[2].as<core::undo_manager::ShapeRemoved>().index, 3u);
  EXPECT_EQ(recorder.undo_stack[3].as<core::undo_manager::ShapeRemoved>().index, 1u);
  EXPECT_TRUE(f.project.undo_manager().undo_stack.empty()) << "the caller records the batch";
}

// Runs the target half alone, on a sheet that already holds four shapes and two toolpaths, so
// appended positions, fresh group ids, merging by name and insertion at the end can all be told
// apart.
TEST(SheetTransferHalves, PuttingOnAppendsRegroupsAndMergesToolpaths) {
  Five f;
  const std::size_t target = f.project.add_sheet();
  f.project.with_sheet(target, [&] {
    // Setup edits go to a scratch manager so that the target's own history is still empty when the
    // transfer records its step.
    UndoManager scratch;
    (void)f.project.drawing().take_vector_group_id();  // group 1 is taken below
    for (int k = 0; k < 4; ++k) f.project.drawing().add_shape_as_built(grouped(square(k * 20.0f, 50, 5), 1), scratch);
    // A target toolpath of the same name already holding a dangling 6.
    f.project.toolpaths().insert({"B", cnc({6, 0}, "G0", 4)});
    // Order 7 is the highest on the target, which makes 8 the next one for an inserted toolpath.
    f.project.toolpaths().insert({"Other", cnc({1}, "G0", 7)});
  });
  // Shape 0 brings in A and shape 3 brings in B. No toolpath uses shape 1, which is here because
  // it shares group 9 with shape 3.
  const std::vector<std::size_t> moved{0, 1, 3};
  const MovedSet set(moved.begin(), moved.end());
  const std::vector<SheetTransferEntry> entries = transfer_entries(f.project, set);
  ASSERT_EQ(entries.size(), 2u);
  std::vector<Shape> shapes;
  // The copies are in the same order as `moved`, which is how each shape is paired with its source
  // index.
  for (std::size_t index : moved) shapes.push_back(f.project.drawing().shapes()[index]);

  const TransferOutcome outcome = put_shapes_on_sheet(f.project, target, shapes, moved, entries, group_records_of(f.project.drawing()));
  EXPECT_EQ(outcome.created, std::vector<std::string>{"A"});
  EXPECT_EQ(outcome.merged, std::vector<std::string>{"B"});
  EXPECT_EQ(outcome.shapes_put, 3u);
  EXPECT_EQ(f.project.active_index(), 0u) << "the previous sheet is active again";
  EXPECT_TRUE(f.project.undo_manager().undo_stack.empty()) << "the source's history is untouched";

  f.project.switch_sheet(target);
  const std::vector<Shape>& placed = f.project.drawing().shapes();
  ASSERT_EQ(placed.size(), 7u);
  EXPECT_EQ(placed[4].geometry, square(0, 0, 10).geometry) << "appended in the order of the moved indices";
  EXPECT_EQ(placed[5].geometry, square(30, 0, 10).geometry);
  EXPECT_EQ(placed[6].geometry, square(90, 0, 10).geometry);
  EXPECT_FALSE(placed[4].vector_group_id.has_value()) << "no group stays no group";
  ASSERT_TRUE(placed[5].vector_group_id.has_value());
  EXPECT_EQ(placed[5].vector_group_id, placed[6].vector_group_id) << "a shared group stays shared";
  EXPECT_NE(placed[5].vector_group_id, placed[0].vector_group_id) << "under a new id of this sheet";
  EXPECT_NE(placed[5].geometry_revision, placed[6].geometry_revision);

  const Toolpath& a = f.project.toolpaths().at("A");
  // The first moved shape lands at 4, after the four already there. A's other shapes, 2 and 4,
  // were not moved and leave no index behind.
  EXPECT_EQ(a.shape_indices, (Indices{4})) << "A referenced moved shape 0 only";
  EXPECT_EQ(a.creation_order, 8u) << "above every toolpath of the target";
  EXPECT_TRUE(a.gcode.view().empty());
  EXPECT_EQ(f.project.toolpaths().back().first, "A");

  const Toolpath& b = f.project.toolpaths().at("B");
  EXPECT_EQ(b.shape_indices, (Indices{6, 0})) << "the moved shape 3 is 6, already held: not repeated";
  // The tab at 114 belongs to shape 4, which was not moved, so it does not travel. The coordinates
  // are carried over unchanged.
  EXPECT_EQ(b.cnc_tabs_manual, (std::vector<core::project_store::TabPoint>{{96.5f, 0.0f}}));
  EXPECT_EQ(b.pocket_manual_toggles, std::vector<FillManualIsland>{island_at(90, 0)});
  EXPECT_TRUE(b.gcode.view().empty());

  ASSERT_EQ(f.project.undo_manager().undo_stack.size(), 1u) << "one batch step on the target";
  const auto& batch = f.project.undo_manager().undo_stack[0].as<core::undo_manager::Batch>();
  ASSERT_EQ(batch.actions.size(), 3u);
  // The three appended shapes are one action, a start and a count, rather than one action each.
  const auto& repeated = batch.actions[0].as<core::undo_manager::ShapesRepeated>();
  EXPECT_EQ(repeated.start_index, 4u);
  EXPECT_EQ(repeated.count, 3u);
  const auto& inserted = batch.actions[1].as<core::undo_manager::ToolpathInserted>();
  // B and Other hold positions 0 and 1 on the target, so the new toolpath goes in at 2.
  EXPECT_EQ(inserted.index, 2u);
  EXPECT_EQ(inserted.name, "A");
  EXPECT_EQ(batch.actions[2].as<core::undo_manager::ToolpathUpdated>().index, 0u) << "B merged in place";
}

// The target sheet is empty, so the two copies of shape 4 take positions 0 and 1, and each
// toolpath that listed 4 once must now list both.
TEST(SheetTransferHalves, ARepeatedSourceIndexGivesEveryPositionToItsToolpaths) {
  // As nesting hands over two placements of one part.
  Five f;
  const std::size_t target = f.project.add_sheet();
  const std::vector<std::size_t> moved{4, 4};
  const std::vector<SheetTransferEntry> entries = transfer_entries(f.project, MovedSet{4});
  // The second copy is shifted by 30 in y, so the two shapes differ although they share one source
  // index.
  std::vector<Shape> shapes{f.project.drawing().shapes()[4], f.project.drawing().shapes()[4].offset(0, 30)};
  put_shapes_on_sheet(f.project, target, shapes, moved, entries, group_records_of(f.project.drawing()));
  f.project.switch_sheet(target);
  EXPECT_EQ(f.project.toolpaths().at("A").shape_indices, (Indices{0, 1}));
  EXPECT_EQ(f.project.toolpaths().at("B").shape_indices, (Indices{0, 1}));
  EXPECT_FALSE(f.project.toolpath_visibility().at("B")) << "the entry's flags come along";
}

// Group 9 (shapes 1 and 3) is a QR code, shape 4 alone is a material test
// in group 12.
TEST(SheetTransferHalves, GroupRecordsFollowTheirShapesToTheNewIds) {
  core::qr_code::StoredQrCode code;
  code.payload = "hello";
  code.center_x = 60.0f;
  core::material_test::StoredMaterialTest test;
  test.rows = 3;
  test.cols = 4;
  struct Case {
    std::vector<std::size_t> moved;
    bool qr_stays;  // on the source: some of its shapes stay there
  };
  // In the first case all of group 9 leaves. In the second, shape 3 stays behind, so the QR record
  // has to exist on both sheets.
  for (const Case& c : {Case{{1, 3, 4}, false}, Case{{1, 4}, true}}) {
    const std::string what = "moving " + std::to_string(c.moved.size()) + " shapes";
    Five f;
    UndoManager scratch;
    // Gives shape 4 a group of its own, with the geometry unchanged.
    f.project.drawing().modify_shape(4, grouped(square(120, 0, 10), 12), scratch);
    f.project.drawing().qr_code_groups.emplace(9u, code);
    f.project.drawing().material_test_groups.emplace(12u, test);
    const std::size_t target = f.project.add_sheet();
    const MovedSet set(c.moved.begin(), c.moved.end());
    const std::vector<SheetTransferEntry> entries = transfer_entries(f.project, set);
    std::vector<Shape> shapes;
    for (std::size_t index : c.moved) shapes.push_back(f.project.drawing().shapes()[index]);
    // Held by value, so the later removal on the source does not empty it.
    const GroupRecords records = group_records_of(f.project.drawing());

    // The source sheet is active again when this returns, which lets the removal below act on the
    // source without a switch.
    put_shapes_on_sheet(f.project, target, shapes, c.moved, entries, records);
    UndoManager taken = UndoManager::collecting();
    take_shapes_out(f.project, c.moved, set, taken);

    EXPECT_EQ(f.project.drawing().qr_code_groups.contains(9u), c.qr_stays) << what;
    EXPECT_FALSE(f.project.drawing().material_test_groups.contains(12u)) << what << ": its only shape left";
    // The test plays the caller here: the collected actions become one batch, so a single undo
    // brings back the shapes and their records together.
    f.project.undo_manager().add_batch_action(std::move(taken.undo_stack));
    ASSERT_TRUE(f.project.drawing().undo_last_action(f.project.undo_manager())) << what;
    EXPECT_EQ(f.project.drawing().qr_code_groups.at(9u), code) << what << ": undo brings the record back";
    EXPECT_EQ(f.project.drawing().material_test_groups,
              (std::unordered_map<std::uint32_t, core::material_test::StoredMaterialTest>{{12u, test}}))
        << what << ": undo brings the material test back";

    f.project.switch_sheet(target);
    const core::drawing::Drawing& placed = f.project.drawing();
    ASSERT_EQ(placed.shapes().size(), c.moved.size()) << what;
    // Both cases list a shape of group 9 first and shape 4 last, so the front shape shows the QR
    // code's new id and the back one the material test's.
    const std::optional<std::uint32_t> qr_id = placed.shapes().front().vector_group_id;
    const std::optional<std::uint32_t> test_id = placed.shapes().back().vector_group_id;
    ASSERT_TRUE(qr_id && test_id) << what;
    EXPECT_EQ(placed.qr_code_groups, (std::unordered_map<std::uint32_t, core::qr_code::StoredQrCode>{{*qr_id, code}}))
        << what;
    EXPECT_EQ(placed.material_test_groups,
              (std::unordered_map<std::uint32_t, core::material_test::StoredMaterialTest>{{*test_id, test}}))
        << what;
    // Switching sheets also switched the history, so this undoes the target's half and leaves the
    // source as it is.
    ASSERT_TRUE(f.project.drawing().undo_last_action(f.project.undo_manager())) << what;
    EXPECT_TRUE(f.project.drawing().qr_code_groups.empty()) << what << ": undo on the target takes it away";
    EXPECT_TRUE(f.project.drawing().material_test_groups.empty()) << what << ": undo on the target takes it away";
    ASSERT_TRUE(f.project.drawing().redo_last_action(f.project.undo_manager())) << what;
    EXPECT_EQ(f.project.drawing().material_test_groups,
              (std::unordered_map<std::uint32_t, core::material_test::StoredMaterialTest>{{*test_id, test}}))
        << what << ": redo puts it back under the shapes' id";
  }
}

}  // namespace sheet_transfer_tests
}  // namespace app::drawing_ops
