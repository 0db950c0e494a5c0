// Every action that changes the drawing or the toolpaths, through the entry
// the interface calls, on one small project: each is one undo step, one
// Ctrl+Z brings the project back as it was, and after undo and after redo
// no toolpath names a shape that is not there.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/clipboard.hpp"
#include "app/model/canvas/trim_tool.hpp"
#include "app/model/canvas_menu/canvas_menu.hpp"
#include "app/model/canvas_menu/testing/edit_bench.hpp"
#include "app/model/drawing_ops/align_selection.hpp"
#include "app/model/drawing_ops/boolean_panel.hpp"
#include "app/model/drawing_ops/fillet_panel.hpp"
#include "app/model/drawing_ops/join_open_ends.hpp"
#include "app/model/drawing_ops/join_panel.hpp"
#include "app/model/drawing_ops/mirror_shapes.hpp"
#include "app/model/drawing_ops/offset_panel.hpp"
#include "app/model/drawing_ops/outline_lines.hpp"
#include "app/model/drawing_ops/repeat_panels.hpp"
#include "app/model/drawings_list/layers_rules.hpp"
#include "app/model/drawings_list/row_actions.hpp"
#include "app/model/importers/import_commands.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/project_screen/shortcuts.hpp"
#include "app/model/shape_panels/shape_form.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "app/model/vector_library/library_dialog.hpp"
#include "core/document/edits/trim_apply.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_menu {
namespace action_undo_steps_tests {

using core::drawing::Shape;
using testing::on_shapes;
using testing::square;
using IndexList = std::vector<std::size_t>;
namespace ps = core::project_store;

// An open polyline of two points at one height, so its ends are at (x0, y) and (x1, y). The join,
// outline and quick join rows work on these.
Shape line(std::string name, float x0, float x1, float y) {
  core::drawing::Polyline polyline;
  polyline.points = {{x0, y}, {x1, y}};
  return Shape(std::move(name), 0, polyline);
}

// What an undo must bring back: every sheet's shapes and which shapes each
// toolpath is on. The active sheet's toolpaths are the interface's store,
// which the project's are written from; the other sheets' are the
// project's.
struct State {
  // One entry per sheet in sheet order. The order of shapes inside a sheet counts too, because
  // toolpaths name shapes by position.
  std::vector<std::vector<Shape>> sheets;
  // Runs parallel to `sheets`. The active sheet's entry stays an empty map, so the two vectors
  // keep the same length and position.
  std::vector<std::map<std::string, std::vector<std::uint64_t>>> project_toolpaths;
  std::map<std::string, std::vector<std::uint64_t>> store_toolpaths;
  // Compares shapes, toolpath names and index lists, the lists in order. Toolpath settings are not
  // in State, so an action that altered only those would count here as having changed nothing.
  bool operator==(const State&) const = default;
};

// Six shapes: A and B overlap, C and D stand apart, and two open lines whose
// ends nearly meet; toolpaths on B and D, on A, and on the second line.
struct Bench : testing::EditBench<project_screen::ProjectServices> {
  // The order of the list fixes the positions the rows use: A is 0, B 1, C 2, D 3, L1 4 and L2 5.
  // A new shape belongs at the end, or the numbers in the rows and toolpaths below would point at
  // other shapes.
  Bench() {
    // The setup records into a manager that dies with the constructor, so these additions are not
    // steps in the bench's own history.
    core::undo_manager::UndoManager scratch;
    // L1 ends at x = 20 and L2 starts at x = 20.05, both at y = 40. The gap of 0.05 is well inside
    // the 0.5 that the join rows pass.
    for (Shape shape : {square("A", 0), square("B", 6), square("C", 40), square("D", 90, 5),
                        line("L1", 0, 20, 40), line("L2", 20.05f, 40, 40)}) {
      project().drawing().add_shape_as_built(std::move(shape), scratch);
    }
    project().toolpaths().insert_or_assign("on B and D", on_shapes({1, 3}));
    project().toolpaths().insert_or_assign("on A", on_shapes({0}));
    // L2 is the last shape, so this toolpath is the quickest to show a stale index: once one shape
    // is removed, the positions run from 0 to 4 and an unchanged {5} names nothing.
    project().toolpaths().insert_or_assign("on L2", on_shapes({5}));
    // Comes after the inserts, because state() reads the active sheet's toolpaths from the
    // interface's side and not from the project.
    toolpath_sync::sync_project_toolpaths(store, toolpaths);
  }

  // Takes a copy of the shapes and index lists, so a snapshot stays as it was while later actions,
  // undo and redo change the project.
  State state() {
    State out;
    ps::Project& p = project();
    for (std::size_t sheet = 0; sheet < p.sheet_count(); ++sheet) {
      // Read before entering with_sheet, so the answer does not depend on what the project reports
      // while another sheet is being visited.
      const bool active = sheet == p.active_index();
      p.with_sheet(sheet, [&] {
        out.sheets.push_back(p.drawing().shapes());
        // Pushed even when left empty for the active sheet, which keeps this vector in step with
        // `sheets`.
        std::map<std::string, std::vector<std::uint64_t>> toolpaths_here;
        if (!active) {
          for (const auto& [name, toolpath] : p.toolpaths()) toolpaths_here[name] = toolpath.shape_indices;
        }
        out.project_toolpaths.push_back(std::move(toolpaths_here));
      });
    }
    for (const auto& [name, toolpath] : toolpaths.toolpaths) out.store_toolpaths[name] = toolpath.shape_indices;
    return out;
  }
};

using project_screen::testing::ctrl;
using project_screen::testing::keys;

// The body goes in unescaped, so it has to be valid SVG markup. Its coordinates are in a view box
// of 100 by 100.
std::string svg_of(std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + std::string(body) + "</svg>";
}

vector_library::catalog::VectorLibraryEntry icon() {
  vector_library::catalog::VectorLibraryEntry entry;
  entry.id = "bundled:Symbols:ring";
  entry.category = "Symbols";
  entry.stem = "ring";
  entry.display_name = "Ring";
  // Two separate elements, a circle and a square of 5 by 5, so that placing the icon has more than
  // one piece to record in a single undo step.
  entry.svg_bytes = std::make_shared<const std::string>(
      svg_of("<circle cx=\"50\" cy=\"50\" r=\"20\"/><rect x=\"10\" y=\"10\" width=\"5\" height=\"5\"/>"));
  return entry;
}

// Imports `bytes` as a file named `name` the way File › Import does.
void import_file(Bench& b, const std::string& name, std::string_view bytes) {
  // The folder is a local, so it outlives the dispatch call below that reads the file written into
  // it.
  const importers::testing::TempFolder folder("undo-steps");
  importers::DeferredRasterFillInstaller rasters;
  importers::RecordingPdfImporter pdf;
  importers::PictureImportWorkers pictures;
  importers::ImportServices services{b.project(), b.toolpaths, b.memory, rasters, pdf, pictures, {}};
  // A failed ASSERT returns only from this helper. The test body goes on, and if nothing was
  // imported it also reports that the action changed nothing.
  ASSERT_TRUE(importers::dispatch_file_import(services, folder.write(name, bytes)).ok());
}

// Used as a `prepare`: the text is appended after the six shapes of the bench, which gives it
// index 6, the one the numbered text rows pick.
void add_numbered_text(Bench& b) {
  core::drawing::Text text;
  text.text = "Tag {n}";
  text.font_size = 10.0f;
  text.center_x = 10.0f;
  core::undo_manager::UndoManager scratch;
  b.drawing().add_shape_as_built(Shape("Label", 0, text), scratch);
}

struct Row {
  // Shown through SCOPED_TRACE with each failure, so it is what tells one row from another in the
  // output.
  std::string action;
  // Gets a bench of its own and must change the State in exactly one undo step. It refers to
  // shapes by their positions in Bench, plus whatever `prepare` appended.
  std::function<void(Bench&)> act;
  // Run before the action, its steps not counted.
  std::function<void(Bench&)> prepare = nullptr;
};

// The table is built on the first call and lives to the end of the program, so the reference stays
// valid. The row lambdas capture nothing; all they work on comes in through the bench.
const std::vector<Row>& rows() {
  using namespace drawing_ops;
  static const std::vector<Row> table = {
      {"polyline finished with Escape",
       [](Bench& b) {
         // Puts three points of an unfinished polyline straight into the interface state, as if
         // they had been clicked. They are not part of State, so only the finished shape shows up
         // as a change.
         b.ui.polyline_points = std::vector<core::geometry::PointF32>{{0, 60}, {10, 60}, {10, 70}};
         b.press(keys({input::Key::escape}));
       }},
      {"Delete key on two shapes", [](Bench& b) { b.select({0, 2}); b.press(keys({input::Key::delete_key})); }},
      {"Cut",
       [](Bench& b) {
         (void)canvas::clipboard::cut_shapes(b.memory, b.project(), b.ui, {0, 2}, [](std::string_view) {},
                                             canvas::clipboard::shape_remover(b.store, b.toolpaths));
       }},
      {"center on canvas", [](Bench& b) { center_on_canvas(b.project(), b.memory, {1, 2}); }},
      {"center on parent selection",
       [](Bench& b) { center_shape_on_parent_selection(b.drawing(), IndexList{2, 3}, b.history()); }},
      {"mirror as copies",
       [](Bench& b) {
         // With `copy` set the picks stay and new shapes appear. The row "mirror in place" leaves
         // the flag at its default and changes the picked shapes themselves.
         state::MirrorPanel panel;
         panel.picks = state::ShapeIndexSet{2, 3};
         panel.copy = true;
         apply_mirror_panel(b.memory, panel, b.drawing(), b.history(), nullptr);
       }},
      {"grid repeat",
       [](Bench& b) {
         // Two picks in a grid of 2 by 2 make several copies in one go, and all of them have to
         // share one undo step.
         std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{2, 3};
         GridRepeatSettings settings;
         settings.rows = "2";
         settings.columns = "2";
         // The repeat call takes no settings argument, so they travel through the interface memory
         // and must be stored before it.
         store_grid_settings(b.memory, settings);
         apply_grid_repeat_panel(b.memory, picks, std::nullopt, b.drawing(), b.history());
       }},
      {"circular repeat",
       [](Bench& b) {
         std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{2};
         apply_circular_repeat_panel(b.memory, picks, std::nullopt, b.drawing(), b.history());
       }},
      {"outline lines",
       [](Bench& b) { apply_outline_panel(b.memory, b.store, b.toolpaths, IndexList{4}, 2.0); }},
      {"offset both ways",
       [](Bench& b) {
         // Shape 2 is named twice, in the panel's picks and in the memory slot, so both places
         // agree on what is being offset.
         state::OffsetPanel panel;
         panel.picks = state::ShapeIndexSet{2};
         panel.amount_text = "1";
         panel.direction = 2;
         b.memory.set<IndexList>(slots::offset_selected_indices, IndexList{2});
         apply_offset_panel(b.memory, panel, b.store, 0);
       }},
      {"Boolean union",
       [](Bench& b) {
         // The set of picks is present but empty; the shapes to unite, A and B, come from the
         // memory slot. The callback deletes one shape per call, yet the whole union has to remain
         // one undo step. Both shapes carry toolpaths, so the removal also puts the index lists to
         // the test.
         state::BooleanPanel panel;
         panel.picks.emplace();
         b.memory.set<IndexList>(slots::boolean_selected_indices, IndexList{0, 1});
         apply_boolean_panel(b.memory, panel, b.store, 0,
                             [&](std::size_t i) { b.services.delete_drawing_shape_at_index(b.frame, i); });
       }},
      {"drawings list: Delete of a shape", [](Bench& b) { drawings_list::delete_shape_row(b.frame, 1); }},
      {"move to layer",
       [](Bench& b) { drawings_list::move_shapes_to_layer(b.store, b.toolpaths, b.memory, {1, 2}, 1); },
       [](Bench& b) { b.project().layers.push_back("Layer 2"); }},
      {"library icon alone",
       [](Bench& b) {
         // The `false` places the icon without a toolpath; a later row passes `true`. ASSERT_TRUE
         // leaves only this lambda, not the test.
         ASSERT_TRUE(vector_library::dialog::apply_library_entry(b.project(), b.memory, icon(), false, b.toolpaths).ok());
       }},
      {"import SVG",
       [](Bench& b) {
         import_file(b, "two.svg",
                     svg_of("<circle cx=\"50\" cy=\"50\" r=\"20\"/><rect x=\"10\" y=\"10\" width=\"5\" height=\"5\"/>"));
       }},
      {"import DXF",
       [](Bench& b) {
         // DXF alternates a group code and its value, one per line. Codes 10/20 and 11/21 are the
         // line's ends, (0, 0) and (10, 0); for the circle, 10/20 give the centre (30, 30) and 40
         // the radius 5.
         import_file(b, "two.dxf",
                     "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n10\n21\n0\n"
                     "0\nCIRCLE\n10\n30\n20\n30\n40\n5\n0\nENDSEC\n0\nEOF\n");
       }},
      {"toolpath Duplicate",
       [](Bench& b) { toolpaths_tab::duplicate_toolpath(b.store, b.toolpaths, b.memory, "on B and D"); }},
      {"toolpath Delete",
       [](Bench& b) { toolpaths_tab::delete_toolpath(b.store, b.toolpaths, b.memory, "on A", b.toolpath_panel_open); }},
      {"arrow key on two shapes", [](Bench& b) { b.select({1, 2}); b.press(keys({input::Key::right})); }},
      {"align left edges", [](Bench& b) { align_selection(b.drawing(), IndexList{1, 2, 3}, 0, b.history()); }},
      {"distribute horizontally",
       [](Bench& b) { distribute_selection(b.drawing(), IndexList{0, 1, 2, 3}, 0, b.history()); }},
      {"Group Vectors", [](Bench& b) { group_selection(b.project(), b.memory, {0, 2, 3}); }},
      {"Ungroup Vectors", [](Bench& b) { ungroup_selection(b.project(), b.memory, {0, 2, 3}); },
       [](Bench& b) { group_selection(b.project(), b.memory, {0, 2, 3}); }},
      {"Duplicate",
       [](Bench& b) {
         // B and D share the toolpath "on B and D", so the duplicate involves shapes that are
         // already being cut.
         b.select({1, 3});
         canvas::clipboard::perform_duplicate(b.memory, b.store, b.ui.primary_shape, b.toolpaths);
       }},
      {"Paste",
       [](Bench& b) {
         deferred_dialogs::MessagesAfterFrame dialogs(b.memory);
         canvas::clipboard::perform_paste(b.memory, b.store, b.ui.primary_shape, b.toolpaths, dialogs);
       },
       [](Bench& b) { canvas::clipboard::copy_shapes(b.memory, b.project(), {1, 3}, [](std::string_view) {}); }},
      {"mirror in place",
       [](Bench& b) {
         state::MirrorPanel panel;
         panel.picks = state::ShapeIndexSet{2, 3};
         apply_mirror_panel(b.memory, panel, b.drawing(), b.history(), nullptr);
       }},
      {"fillet on corners of two shapes",
       [](Bench& b) {
         state::FilletPanel panel;
         panel.picks.emplace();
         panel.radius_text = "1";
         // Keys are shape positions and values are corner numbers: corner 0 of shape 2 and corner
         // 1 of shape 3. Both changes must fall into one step.
         b.memory.set<SelectedCorners>(slots::selected_corners, SelectedCorners{{2, {0}}, {3, {1}}});
         apply_fillet(b.memory, panel, b.drawing(), b.history(), core_types::units::Unit::Millimeter);
       }},
      {"fillet Clear all on two shapes",
       [](Bench& b) {
         // Relies on the row's `prepare`, which rounds the corners first; on the plain squares
         // there would be no fillet to clear.
         state::FilletPanel panel;
         panel.picks.emplace();
         b.select({2, 3});
         clear_all_fillets(b.memory, panel, b.drawing(), b.history());
       },
       [](Bench& b) {
         for (std::size_t index : {2u, 3u}) {
           // Edits a copy and hands it back through modify_shape, which records in the real
           // history. Those steps come before the count is taken. std::get throws unless the shape
           // is a Square, which holds for C and D.
           Shape rounded = b.drawing().shapes()[index];
           std::get<core::drawing::Square>(rounded.geometry).corner_radius = {1, 1, 1, 1};
           b.drawing().modify_shape(index, std::move(rounded), b.history());
         }
       }},
      {"join open ends",
       [](Bench& b) {
         state::JoinPanel panel;
         panel.picks = state::ShapeIndexSet{4, 5};
         panel.tolerance_text = "0.5";
         IndexList listed{4, 5};
         join_listed_open_ends(b.store, b.toolpaths, b.memory, panel, listed, core_types::units::Unit::Millimeter);
       }},
      {"quick join by snapping the ends",
       [](Bench& b) { drawing_ops::apply_quick_join(b.store, b.toolpaths, IndexList{4, 5}, 1, 0.5f); }},
      {"drawings list: Delete of a group",
       [](Bench& b) {
         std::optional<state::QrCodeDraftState> qr;
         drawings_list::delete_group_at(b.frame, {0, 2}, qr);
       }},
      {"drawings list: Duplicate of a group",
       [](Bench& b) { drawings_list::duplicate_group_at(b.frame, {1, 3}); }},
      {"library icon with its toolpath",
       [](Bench& b) {
         ASSERT_TRUE(vector_library::dialog::apply_library_entry(b.project(), b.memory, icon(), true, b.toolpaths).ok());
       }},
      {"Duplicate of a picture with its laser toolpath and a shape",
       [](Bench& b) {
         // Index 6 is the picture appended by `prepare`, and 2 is the plain square C.
         b.select({2, 6});
         canvas::clipboard::perform_duplicate(b.memory, b.store, b.ui.primary_shape, b.toolpaths);
       },
       [](Bench& b) {
         b.project().machine_type = core_types::machine::MachineType::LaserCutter;
         core::drawing::RasterImage picture;
         picture.width = 10.0f;
         picture.height = 10.0f;
         core::undo_manager::UndoManager scratch;
         b.drawing().add_shape_as_built(Shape("photo", 0, picture), scratch);
         ps::Toolpath engraving;
         engraving.params = ps::LaserParams{};
         engraving.laser_raster_image = ps::PersistedLaserLuma{};
         // Matches the position the picture has just taken as the seventh shape.
         engraving.shape_indices = {6};
         b.project().toolpaths().insert_or_assign("photo", engraving);
         // Needed again because the toolpath was added after Bench had synced; state() looks for
         // the active sheet's toolpaths in the interface's store.
         toolpath_sync::sync_project_toolpaths(b.store, b.toolpaths);
       }},
      {"drawings list: drag a row to another place",
       [](Bench& b) {
         // A reorder leaves the same shapes but moves their positions, so each index list that
         // names a moved shape has to follow it. The ordered vectors in State are what make the
         // change visible.
         drawings_list::apply_vector_reorder(b.frame, drawings_list::VectorRowKey::shape(3),
                                             drawings_list::VectorRowKey::shape(0));
       }},
      {"new square from the shape form",
       [](Bench& b) {
         // Opens the draft, then fills the form as text, the way typing would: position (1, 2),
         // width 3, height 4, square corners and no rotation.
         b.ui.square_draft.emplace();
         state::ShapeEditForm& form = b.ui.shape_form;
         form.x_text = "1";
         form.y_text = "2";
         form.width_text = "3";
         form.height_text = "4";
         form.corner_radius_texts = {"0", "0", "0", "0"};
         form.rotation_text = "0";
         ASSERT_TRUE(shape_panels::create_drafted_shape(b.frame, shape_panels::ShapeEditorKind::square,
                                                        shape_panels::form_decimals(b.project()))
                         .ok());
       }},
      {"size and rotation typed into the shape form",
       [](Bench& b) {
         b.ui.selected_shape = 3;
         const int decimals = shape_panels::form_decimals(b.project());
         // Loading comes before typing: it fills every field from D, and the next two lines then
         // replace only width and rotation. The other way round, the typed values would be
         // overwritten.
         drawing_ops::load_shape_form(b.ui.shape_form, b.drawing().shapes()[3], 3, decimals);
         b.ui.shape_form.width_text = "20";
         b.ui.shape_form.rotation_text = "30";
         ASSERT_TRUE(shape_panels::save_edited_shape(b.frame, 3, decimals).ok());
       }},
      {"grid repeat of a numbered text",
       [](Bench& b) {
         std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{6};
         GridRepeatSettings settings;
         settings.rows = "1";
         settings.columns = "3";
         store_grid_settings(b.memory, settings);
         // Passing a VariableTextPlan, where the plain repeat rows pass nullopt, sends the repeat
         // down the numbered text path. One row by three columns is enough to give several labels
         // in one step.
         apply_grid_repeat_panel(b.memory, picks, VariableTextPlan{}, b.drawing(), b.history());
       },
       add_numbered_text},
      {"circular repeat of a numbered text",
       [](Bench& b) {
         std::optional<state::ShapeIndexSet> picks = state::ShapeIndexSet{6};
         apply_circular_repeat_panel(b.memory, picks, VariableTextPlan{}, b.drawing(), b.history());
       },
       add_numbered_text},
      {"trim where two squares cross",
       [](Bench& b) { canvas::trim_tool::trim_on_project(b.store, b.toolpaths, false, 5.0f, 0.0f, 0.5f); }},
  };
  return table;
}

// Each row runs on a fresh Bench, so rows do not depend on their order. The checks are EXPECTs, so
// a row that fails one still runs the rest and the following rows still run.
TEST(ActionUndoSteps, EachActionIsOneStepAndUndoLeavesNoToolpathOnAMissingShape) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.action);
    Bench b;
    // Has to run before both the snapshot and the step count. The fillet and group rows prepare
    // with recorded edits, which would otherwise be counted as the action's own steps.
    if (row.prepare) row.prepare(b);
    const State before = b.state();
    const std::size_t steps = b.history().undo_stack.size();

    row.act(b);
    const State after = b.state();
    // Without this check an action that did nothing could pass the undo and redo comparisons,
    // since all three states would be equal. `continue` also avoids pressing Ctrl+Z on a step that
    // `prepare` recorded.
    if (after == before) {
      ADD_FAILURE() << "the action changed nothing";
      continue;
    }
    // Relative to the count after `prepare`: if that left 2 steps on the stack, 3 are expected
    // here.
    EXPECT_EQ(b.history().undo_stack.size(), steps + 1) << "undo steps the action recorded";
    EXPECT_EQ(b.dangling(), "");

    // Goes through the key handling and not a direct undo call. Only one press is made, so an
    // action split over two steps would come back half undone and fail the comparison.
    b.press(ctrl(input::Key::z));
    // Comparing a bool keeps a failure message short; EXPECT_EQ on the two states would make gtest
    // print both objects.
    EXPECT_EQ(b.state() == before, true) << "one Ctrl+Z brings the project back";
    EXPECT_EQ(b.dangling(), "") << "after undo";

    // Works only straight after the undo, with nothing recorded in between. The result is held
    // against `after`, so redo must restore shape order and toolpath indices as well as the
    // shapes.
    b.press(ctrl(input::Key::y));
    EXPECT_EQ(b.state() == after, true) << "Ctrl+Y makes the action again";
    EXPECT_EQ(b.dangling(), "") << "after redo";
  }
}

}  // namespace action_undo_steps_tests
}  // namespace app::canvas_menu
