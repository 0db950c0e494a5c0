// A QR code on a laser sheet is its shape and the record the drawing keeps
// under the shape's group id. Every action that removes, replaces, moves or
// copies the code's shape, through the entry the interface calls: one undo
// step, one Ctrl+Z brings back the shapes, the records and the toolpaths as
// they were, Ctrl+Y makes the action again exactly, and no toolpath is left
// on a shape that is not there.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/clipboard.hpp"
#include "app/model/canvas_menu/testing/edit_bench.hpp"
#include "app/model/canvas_menu/canvas_menu.hpp"
#include "app/model/drawing_ops/boolean_panel.hpp"
#include "app/model/drawing_ops/mirror_shapes.hpp"
#include "app/model/drawing_ops/nest_apply.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/drawings_list/row_actions.hpp"
#include "app/model/project_screen/shortcuts.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/sheets/program_sheet_services.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_menu {
namespace qr_group_undo_tests {

using core::drawing::Shape;
using testing::on_shapes;
using testing::square;
using IndexList = std::vector<std::size_t>;
namespace ps = core::project_store;
// A QR record by the fields an action may change, in a form a failure
// prints.
using QrFields = std::tuple<std::string, std::string, int, float, float, float>;
using QrRecords = std::map<std::uint32_t, QrFields>;

// Flattens each record into plain values keyed by group id, so two snapshots compare and print
// field by field. A field left out of the tuple would go unnoticed when an undo fails to restore
// it.
QrRecords records_of(const core::drawing::Drawing& drawing) {
  QrRecords out;
  for (const auto& [id, code] : drawing.qr_code_groups) {
    // The cast to int lets a failure message print the level as a number.
    out[id] = {code.payload, code.wifi_ssid, static_cast<int>(code.ecc), code.total_size_mm, code.center_x,
               code.center_y};
  }
  return out;
}

// What an undo must bring back on the active sheet: its shapes, its QR
// records and the shapes each toolpath of the interface's store is on.
struct State {
  std::vector<Shape> shapes;
  QrRecords qr_codes;
  std::map<std::string, std::vector<std::uint64_t>> toolpaths;
  // Equality covers all three members, so an action that touches only the records or only the
  // toolpaths still counts as a change.
  bool operator==(const State&) const = default;
};

// Square A at 0, square B overlapping the code at 1, the code at 2 (its
// record under `code_group`); toolpaths on the code and on A.
struct Bench : testing::EditBench<sheets::SheetProjectServices> {
  std::uint32_t code_group = 0;

  Bench() {
    project().machine_type = core_types::machine::MachineType::LaserCutter;
    project().width() = 300.0f;
    project().height() = 200.0f;
    // The squares record their steps here and not in the project's history, and this manager is
    // dropped when the constructor ends.
    core::undo_manager::UndoManager scratch;
    drawing().add_shape_as_built(square("A", 0), scratch);
    drawing().add_shape_as_built(square("B", 50, 50), scratch);
    state::QrCodeDraftState draft;
    draft.payload = "quarn";
    draft.total_size_mm = 20.0f;
    draft.center_x = 50.0f;
    draft.center_y = 50.0f;
    const auto installed = drawing_ops::install_qr_code_shapes(store, draft, toolpaths);
    // A constructor cannot use the ASSERT macros, because they return a value-less result, so a
    // failed install is only reported here. code_group then stays 0, and the first test checks
    // that the records contain it before going on.
    EXPECT_TRUE(installed.ok());
    if (installed) code_group = installed.value().group_id;
    // Clears whatever the setup left in the project's history, so that the first Ctrl+Z reaches
    // the action under test and not the creation of the code.
    history() = {};
    // These go in after the install, once index 2 exists. The sync that follows is run for the
    // interface's store, which is where state() looks.
    project().toolpaths().insert_or_assign("on the code", on_shapes({2}));
    project().toolpaths().insert_or_assign("on A", on_shapes({0}));
    toolpath_sync::sync_project_toolpaths(store, toolpaths);
  }

  // Takes copies, so a snapshot stays as it was while the drawing changes. The toolpaths come from
  // the interface's store and not from the project; dangling() is the check that looks at both.
  State state() {
    State out{drawing().shapes(), records_of(drawing()), {}};
    for (const auto& [name, toolpath] : toolpaths.toolpaths) out.toolpaths[name] = toolpath.shape_indices;
    return out;
  }
};

using project_screen::testing::ctrl;
using project_screen::testing::keys;

struct Row {
  std::string action;
  // Must go through the same entry the interface calls and must make exactly one undo step.
  std::function<void(Bench&)> act;
  // Run before the action, its steps not counted.
  std::function<void(Bench&)> prepare = nullptr;
};

const std::vector<Row>& rows() {
  using namespace drawing_ops;
  // Built once and shared. The rows keep no state between runs because whatever they change
  // belongs to the bench passed in.
  static const std::vector<Row> table = {
      {"Delete key on the code", [](Bench& b) { b.select({2}); b.press(keys({input::Key::delete_key})); }},
      {"Cut of the code",
       [](Bench& b) {
         (void)canvas::clipboard::cut_shapes(b.memory, b.project(), b.ui, {2}, [](std::string_view) {},
                                             canvas::clipboard::shape_remover(b.store, b.toolpaths));
       }},
      {"Paste of the code",
       [](Bench& b) {
         // The clipboard is filled by this row's prepare function, so only the paste itself lies
         // between the two snapshots.
         deferred_dialogs::MessagesAfterFrame dialogs(b.memory);
         canvas::clipboard::perform_paste(b.memory, b.store, b.ui.primary_shape, b.toolpaths, dialogs);
       },
       [](Bench& b) { canvas::clipboard::copy_shapes(b.memory, b.project(), {2}, [](std::string_view) {}); }},
      {"Duplicate of the code",
       [](Bench& b) {
         // The selection has to be in memory before the call, which is given no index list.
         b.select({2});
         canvas::clipboard::perform_duplicate(b.memory, b.store, b.ui.primary_shape, b.toolpaths);
       }},
      {"drawings list: Duplicate of the code's group",
       [](Bench& b) { drawings_list::duplicate_group_at(b.frame, {2}); }},
      {"drawings list: Delete of the code's group",
       [](Bench& b) {
         std::optional<state::QrCodeDraftState> qr;
         drawings_list::delete_group_at(b.frame, {2}, qr);
       }},
      {"drawings list: Delete of the code's row", [](Bench& b) { drawings_list::delete_shape_row(b.frame, 2); }},
      {"Ungroup Vectors of the code", [](Bench& b) { ungroup_selection(b.project(), b.memory, {2}); }},
      {"Boolean union of the code and a square",
       [](Bench& b) {
         state::BooleanPanel panel;
         panel.picks.emplace();
         // Square B spans 45 to 55 on both axes and the code 40 to 60, so the two inputs really
         // overlap. The union takes its inputs from this slot in memory.
         b.memory.set<IndexList>(slots::boolean_selected_indices, IndexList{1, 2});
         // Inputs are removed one at a time through the services callback, yet the test still
         // demands a single undo step for the result and all removals together.
         apply_boolean_panel(b.memory, panel, b.store, 0,
                             [&](std::size_t i) { b.services.delete_drawing_shape_at_index(b.frame, i); });
       }},
      {"mirror of the code in place",
       [](Bench& b) {
         state::MirrorPanel panel;
         panel.picks = state::ShapeIndexSet{2};
         apply_mirror_panel(b.memory, panel, b.drawing(), b.history(), nullptr);
       }},
      {"nest moves the code",
       [](Bench& b) {
         // One part holding only shape 2. A shift of 100 and 20 takes a code centred on (50, 50)
         // to (150, 70), which is still on the 300 by 200 sheet.
         NestPlan plan;
         plan.parts = {{2}};
         core::nesting::Placement placement;
         placement.dx = 100.0;
         placement.dy = 20.0;
         plan.placements = {placement};
         apply_nest(b.project(), plan);
         // apply_nest is given only the project, so the interface's store has to be synced
         // separately before state() reads it.
         toolpath_sync::sync_project_toolpaths(b.store, b.toolpaths);
       }},
      {"Move to sheet of the code",
       [](Bench& b) {
         // Issuing only leaves a request in memory; the next call carries it out. Sheet index 1
         // exists because prepare adds a second sheet first.
         sheets::issue(b.memory, sheets::request::TransferShapes{1, {2}, false});
         b.services.apply_pending_sheet_request(b.frame);
       },
       [](Bench& b) { (void)b.project().add_sheet(); }},
      {"QR code editor: Apply of a new text",
       [](Bench& b) {
         std::optional<state::QrCodeDraftState> draft = qr_draft_for_group(b.project(), b.code_group);
         // A failed ASSERT leaves only this lambda, not the test. The loop then goes on to compare
         // the snapshots and reports an action that changed nothing.
         ASSERT_TRUE(draft);
         draft->payload = "changed";
         std::optional<std::size_t> selected;
         bool edit_mode = true;
         ASSERT_TRUE(apply_qr_panel(b.memory, b.store, b.toolpaths, {draft, selected, edit_mode}).ok());
       }},
  };
  return table;
}

// Runs every row on a fresh bench and compares three moments: before the action, after it, and
// after each of undo and redo. The expected redo state is the one the action itself produced, so
// the rows need no hand-written results.
TEST(QrGroupUndo, EachActionIsOneStepThatUndoesAndRedoesTheCodeWithItsRecord) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.action);
    Bench b;
    ASSERT_TRUE(b.drawing().qr_code_groups.contains(b.code_group));
    if (row.prepare) row.prepare(b);
    // Taken after prepare, so a filled clipboard or an added sheet belongs to the state that undo
    // must return to.
    const State before = b.state();
    const std::size_t steps = b.history().undo_stack.size();

    row.act(b);
    const State after = b.state();
    // Without this check an action that does nothing could pass the undo and redo comparisons
    // trivially. The loop continues so that the remaining rows are still tested.
    if (after == before) {
      ADD_FAILURE() << "the action changed nothing";
      continue;
    }
    // Counted against the earlier size and not against 1, since prepare may have recorded steps of
    // its own.
    EXPECT_EQ(b.history().undo_stack.size(), steps + 1) << "undo steps the action recorded";
    EXPECT_EQ(b.dangling(), "");

    // Pressed as a key through the shortcuts, so the toolpath update that goes with an undo is
    // tested too.
    b.press(ctrl(input::Key::z));
    // Compared as a bool, which keeps whole shapes out of the failure message; the records and
    // toolpaths below are small enough to print.
    EXPECT_EQ(b.state().shapes == before.shapes, true) << "one Ctrl+Z brings the shapes back";
    EXPECT_EQ(b.state().qr_codes, before.qr_codes) << "and the QR records";
    EXPECT_EQ(b.state().toolpaths, before.toolpaths) << "and the toolpaths";
    EXPECT_EQ(b.dangling(), "") << "after undo";

    b.press(ctrl(input::Key::y));
    EXPECT_EQ(b.state().shapes == after.shapes, true) << "Ctrl+Y makes the action again";
    EXPECT_EQ(b.state().qr_codes, after.qr_codes) << "with its QR records";
    EXPECT_EQ(b.state().toolpaths, after.toolpaths) << "and toolpaths";
    EXPECT_EQ(b.dangling(), "") << "after redo";
  }
}

// A copy of a code is a code too, whichever way it is made: its group has
// the source's record.
TEST(QrGroupUndo, ACopyOfTheCodeKeepsItsRecord) {
  // Both ways start from the same bench and must end with the copy as the last shape.
  const std::vector<std::pair<const char*, std::function<void(Bench&)>>> ways = {
      {"canvas Duplicate",
       [](Bench& b) {
         b.select({2});
         canvas::clipboard::perform_duplicate(b.memory, b.store, b.ui.primary_shape, b.toolpaths);
       }},
      {"drawings list Duplicate of the group", [](Bench& b) { drawings_list::duplicate_group_at(b.frame, {2}); }},
  };
  for (const auto& [way, act] : ways) {
    SCOPED_TRACE(way);
    Bench b;
    act(b);
    // Three shapes from the bench plus one copy. The ASSERT also guards the access to index 3
    // below.
    ASSERT_EQ(b.drawing().shapes().size(), 4u);
    const std::optional<std::uint32_t> copy_group = b.drawing().shapes()[3].vector_group_id;
    ASSERT_TRUE(copy_group);
    // The copy needs a group of its own, since records are kept by group id and a shared id would
    // leave both codes on one record.
    EXPECT_NE(*copy_group, b.code_group);
    const auto record = b.drawing().qr_code_groups.find(*copy_group);
    ASSERT_NE(record, b.drawing().qr_code_groups.end()) << "the copy has no QR record";
    EXPECT_EQ(record->second.payload, "quarn");
  }
}

}  // namespace qr_group_undo_tests
}  // namespace app::canvas_menu
