/*
 * Drives the keyboard shortcuts through whole frames with scripted input, then compares the
 * drawing, the selection, the memory slots and the recorded service calls. A test sets up state
 * directly on a ScreenFrame or a Drawn, calls run with a key snapshot and, where needed, a flag
 * saying that a text field has the focus, and reads the outcome. The two UndoDispatch tests at the
 * end skip the keys and call undo_dispatch and redo_dispatch on a FrameState.
 */
#include "app/model/project_screen/shortcuts.hpp"

#include <gtest/gtest.h>

#include "app/model/canvas/clipboard.hpp"
#include "app/model/canvas/transform_tool.hpp"
#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/drawing_ops/edit_text_live.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/shape_panels/shape_form.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/shape_panels_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/platform/native_dialogs.hpp"

namespace app::project_screen {
namespace shortcuts_tests {

using core::drawing::Shape;
using input::Key;
using input::Modifiers;
using Frame = testing::ScreenFrame;
using ui_memory::Id;

// A frame whose drawing holds circles named "S0", "S1", ... at x = 0, 10, 20, ...
struct Drawn : Frame {
  // Each circle is added through the undo manager and so leaves one undo step, which the undo
  // tests count on. The spacing makes a shape's x tell its index: S2 sits at 20.
  explicit Drawn(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      project().drawing().add_shape(testing::circle("S" + std::to_string(i), 10.0f * float(i)), project().undo_manager());
    }
    run();  // the first frame's sync
  }
  // Names in drawing order, so a comparison checks the order as well as the contents.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Shape& shape : project().drawing().shapes()) out.push_back(shape.name);
    return out;
  }
  float x(std::size_t index) { return project().drawing().shapes()[index].center().first; }
};

TEST(UndoRedoKeys, CtrlShiftZUndoesAndOnlyCtrlYRedoes) {
  Drawn f(2);
  // Names S1, the shape the undo is about to remove; a kept index 1 would point past the end.
  f.ui.selected_shape = 1;
  f.run(testing::ctrl(Key::z, true));
  EXPECT_EQ(f.names(), (std::vector<std::string>{"S0"}));
  EXPECT_FALSE(f.ui.selected_shape.has_value());
  EXPECT_TRUE(f.project().has_unsaved_changes);

  f.run(testing::ctrl(Key::z, true));  // Ctrl+Shift+Z is undo, not redo
  EXPECT_TRUE(f.names().empty());

  // Two steps were undone and one is redone, so only S0 returns.
  f.run(testing::ctrl(Key::y));
  EXPECT_EQ(f.names(), (std::vector<std::string>{"S0"}));
}

TEST(UndoRedoKeys, EmptyHistoriesStillMarkTheProjectAndDropTheSelection) {
  Frame f;
  f.run();
  // Set although the drawing is empty, to show that the selection is dropped even when there is
  // nothing to redo.
  f.ui.selected_shape = 0;
  f.run(testing::ctrl(Key::y));
  EXPECT_TRUE(f.project().has_unsaved_changes);
  EXPECT_FALSE(f.ui.selected_shape.has_value());
}

TEST(DeleteKey, WaitsForAFocusedFieldWhileUndoDoesNot) {
  Drawn f(2);
  f.ui.selected_shape = 0;
  // The second argument says that a text field has the focus.
  f.run(testing::keys({Key::delete_key}), true);
  EXPECT_EQ(f.names().size(), 2u);
  // The undo takes back the last addition, S1; the selected S0 plays no part in it.
  f.run(testing::ctrl(Key::z), true);
  EXPECT_EQ(f.names(), (std::vector<std::string>{"S0"}));
}

TEST(DeleteKey, RemovesTheEffectiveSelectionFromTheHighestIndexDown) {
  Drawn f(4);
  // The repeated 2 counts once and 7 lies past the four shapes. The selected shape 3 is ignored
  // because the canvas selection is not empty.
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {2, 0, 2, 7});
  f.ui.selected_shape = 3;
  f.run(testing::keys({Key::backspace}));
  // Deleting 2 before 0 matters: the other way round, removing 0 would shift S2 down to index 1
  // and the second deletion would hit S3.
  EXPECT_EQ(f.services.calls, (std::vector<std::string>{"sheet request", "sheet request", "delete 2", "delete 0"}));
  EXPECT_EQ(f.names(), (std::vector<std::string>{"S1", "S3"}));
  EXPECT_FALSE(f.ui.selected_shape.has_value());
  EXPECT_TRUE(f.canvas_selection().empty());

  // Without a canvas selection the selected shape is deleted.
  f.ui.selected_shape = 1;
  // Index 1 now names S3, since S0 and S2 are gone.
  f.run(testing::keys({Key::delete_key}));
  EXPECT_EQ(f.names(), (std::vector<std::string>{"S1"}));
}

TEST(DeleteKey, OneUndoBringsEveryDeletedShapeBackWithItsToolpath) {
  // A profile over S1 and S3; S0 and S2 go. The second case keeps a
  // history shorter than the deletion.
  for (const std::size_t history_limit : {std::size_t{50}, std::size_t{1}}) {
    Drawn f(4);
    f.toolpaths.toolpaths.edit().insert({"P", testing::ui_toolpath("P", {1, 3})});
    // Copies the new toolpath from the screen's store to the project, so both hold P before the
    // deletion.
    toolpath_sync::save_toolpaths_to_project(f.store, f.toolpaths);
    f.run();
    core::undo_manager::UndoManager& history = f.project().undo_manager();
    // The loop below removes the oldest steps by hand, so the history starts no longer than the
    // new limit.
    history.max_history = history_limit;
    while (history.undo_stack.size() > history_limit) history.undo_stack.erase(history.undo_stack.begin());
    const std::size_t steps = history.undo_stack.size();
    f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0, 2});
    f.run(testing::keys({Key::delete_key}));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"S1", "S3"}));
    // Deleting 2 turns {1, 3} into {1, 2}, and deleting 0 then turns that into {0, 1}.
    EXPECT_EQ(f.project().toolpaths().at("P").shape_indices, (std::vector<std::uint64_t>{0, 1}));
    // The deletion adds one step. With a limit of 1 the stack stays at 1, because the new step
    // pushes out the older one.
    EXPECT_EQ(history.undo_stack.size(), std::min(steps + 1, history_limit)) << history_limit;

    // With room for a single step, this undo can restore both shapes only if the deletion was
    // recorded as a whole.
    f.run(testing::ctrl(Key::z));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"S0", "S1", "S2", "S3"})) << history_limit;
    EXPECT_EQ(f.project().toolpaths().at("P").shape_indices, (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(f.toolpaths.toolpaths.at("P").shape_indices, (std::vector<std::uint64_t>{1, 3}));

    f.run(testing::ctrl(Key::y));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"S1", "S3"}));
    EXPECT_EQ(f.toolpaths.toolpaths.at("P").shape_indices, (std::vector<std::uint64_t>{0, 1}));
  }
}

TEST(DeleteAndEscapeKeys, LeaveNothingForCopyDuplicateOrAnotherDelete) {
  // The canvas selection, the primary shape and the shape in the edit form
  // all name S1; afterwards none of them names anything.
  const std::vector<std::pair<Key, const char*>> cases = {
      {Key::delete_key, "Delete"}, {Key::backspace, "Backspace"}, {Key::escape, "Escape"}};
  for (const auto& [key, name] : cases) {
    Drawn f(3);
    // Three separate places can name a shape, and a leftover in one of them would let a later
    // command act on it.
    f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {1});
    f.ui.primary_shape = 1;
    f.ui.selected_shape = 1;
    f.run(testing::keys({key}));
    EXPECT_FALSE(f.ui.primary_shape.has_value()) << name;
    EXPECT_FALSE(f.ui.selected_shape.has_value()) << name;
    EXPECT_TRUE(f.canvas_selection().empty()) << name;

    // Two names after Delete or Backspace, three after Escape; the commands below must not change
    // the list.
    const std::vector<std::string> left = f.names();
    canvas::clipboard::perform_copy(f.memory, f.project(), f.ui.primary_shape, {});
    // A missing slot shows that the copy found nothing to take.
    EXPECT_FALSE(f.memory.contains(slots::copied_shapes)) << name;
    canvas::clipboard::perform_duplicate(f.memory, f.store, f.ui.primary_shape, f.toolpaths);
    // Had the duplicate added a shape or this key removed one, the names would differ from those
    // saved above.
    f.run(testing::keys({Key::delete_key}));
    EXPECT_EQ(f.names(), left) << name;
  }
}

TEST(ArrowKeys, MoveByStepsOfTheProjectUnit) {
  struct Case {
    core_types::units::Unit unit;
    std::vector<Key> keys;
    bool shift;
    float dx;
    float dy;
  };
  using core_types::units::Unit;
  // The last two cases press two keys in one frame. The first in the order left, right, up, down
  // wins whatever the order of the events, so right with left moves by -1 in x and up with right
  // leaves y alone.
  const std::vector<Case> cases = {
      {Unit::Inch, {Key::right}, true, 0.5f, 0.0f},
      {Unit::Inch, {Key::up}, false, 0.0f, 0.05f},
      {Unit::Millimeter, {Key::right}, true, 10.0f, 0.0f},
      {Unit::Millimeter, {Key::down}, false, 0.0f, -1.0f},
      {Unit::Millimeter, {Key::right, Key::left}, false, -1.0f, 0.0f},
      {Unit::Millimeter, {Key::up, Key::right}, false, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    // A new drawing for each case, so the moves do not add up.
    Drawn f(2);
    f.project().unit = c.unit;
    f.ui.selected_shape = 1;
    f.run(testing::keys(c.keys, Modifiers{false, c.shift, false, false}));
    const auto [x, y] = f.project().drawing().shapes()[1].center();
    // S1 starts at x = 10 and y = 0, so Shift and right in inches must give 10.5 and down in
    // millimetres must give y = -1.
    EXPECT_FLOAT_EQ(x, 10.0f + c.dx);
    EXPECT_FLOAT_EQ(y, c.dy);
    // S0 is not selected and has to stay where it was.
    EXPECT_FLOAT_EQ(f.x(0), 0.0f);
    EXPECT_EQ(f.ui.selected_shape, 1u);
  }
}

TEST(ArrowKeys, OnePressIsOneUndoStepForAllMovedShapes) {
  Drawn f(3);
  // Adding the circles already filled the history, so the test compares with this count rather
  // than a fixed number.
  const std::size_t before = f.project().undo_manager().undo_stack.size();
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0, 1, 2});
  f.run(testing::keys({Key::left}));
  EXPECT_EQ(f.project().undo_manager().undo_stack.size(), before + 1);
  EXPECT_EQ(f.canvas_selection(), (std::vector<std::size_t>{0, 1, 2}));
  // One undo has to bring back all three positions, from the 10 mm spacing or whatever unit the
  // drawing has.
  f.run(testing::ctrl(Key::z));
  EXPECT_FLOAT_EQ(f.x(2), 20.0f);
  EXPECT_FLOAT_EQ(f.x(1), 10.0f);
  EXPECT_FLOAT_EQ(f.x(0), 0.0f);
}

TEST(ArrowKeys, NothingSelectedLeavesTheProjectUnchanged) {
  Drawn f(1);
  // Adding the circle may have marked the project, so the flag is cleared to leave the key as its
  // only possible source.
  f.project().has_unsaved_changes = false;
  f.run(testing::keys({Key::left}));
  EXPECT_FALSE(f.project().has_unsaved_changes);
}

// A key that changes the shapes marks the project changed and leaves the
// simulator to load its program again, as a drag of the same shapes does.
TEST(EditingKeys, MarkTheProjectAndRefreshTheToolpaths) {
  struct Case {
    const char* what;
    input::InputSnapshot input;
  };
  const Case cases[] = {
      {"arrow", testing::keys({Key::left})},
      {"delete", testing::keys({Key::delete_key})},
      {"undo", testing::ctrl(Key::z)},
      {"redo", testing::ctrl(Key::y)},
  };
  for (const Case& c : cases) {
    Drawn f(2);
    // The arrow and delete cases need a shape to act on; undo and redo ignore it.
    f.ui.selected_shape = 1;
    // Both marks are cleared after the setup, so whatever is found below was set by the tested
    // key. Nothing has been undone in the redo case, so it shows that an empty redo marks them
    // too.
    f.project().has_unsaved_changes = false;
    f.memory.remove(slots::toolpaths_updated);
    f.run(c.input);
    EXPECT_TRUE(f.project().has_unsaved_changes) << c.what;
    EXPECT_TRUE(f.memory.get_or(slots::toolpaths_updated, false)) << c.what;
  }
}

TEST(SelectAll, GoesToTheCanvasOrToTheOpenToolpath) {
  Frame empty;
  // With no shapes the command returns before it computes the last index.
  empty.run(testing::ctrl(Key::a));
  EXPECT_TRUE(empty.canvas_selection().empty());
  EXPECT_FALSE(empty.ui.selected_shape.has_value());

  Drawn manual(3);
  manual.memory.set<bool>(slots::show_toolpath_panel, true);
  manual.run(testing::ctrl(Key::a));
  // The panel's selection is shown on the canvas too.
  EXPECT_EQ(manual.canvas_selection(), (std::vector<std::size_t>{0, 1, 2}));
  // The open panel keeps its own list of chosen shapes, which must match the canvas.
  EXPECT_EQ(manual.memory.get<std::vector<std::size_t>>(slots::selected_indices),
            (std::vector<std::size_t>{0, 1, 2}));
  // The last of the three shapes becomes the selected one.
  EXPECT_EQ(manual.ui.selected_shape, 2u);

  Drawn layers(3);
  layers.memory.set<bool>(slots::show_toolpath_panel, true);
  // In layer mode the panel does not take picked shapes, so the indices go straight to the canvas
  // selection.
  layers.memory.set(slots::vector_selection_mode, "layers");
  layers.run(testing::ctrl(Key::a));
  EXPECT_EQ(layers.canvas_selection(), (std::vector<std::size_t>{0, 1, 2}));

  Drawn placing(2);
  placing.memory.set<bool>(slots::show_toolpath_panel, true);
  // Tab placement likewise keeps the indices away from the toolpath, even though the panel is
  // open.
  placing.memory.set<bool>(slots::tab_placement_active, true);
  placing.run(testing::ctrl(Key::a));
  EXPECT_EQ(placing.canvas_selection(), (std::vector<std::size_t>{0, 1}));

  Drawn drafting(2);
  // An open shape draft blocks the command altogether.
  drafting.ui.text_draft.emplace();
  drafting.run(testing::ctrl(Key::a));
  EXPECT_TRUE(drafting.canvas_selection().empty());
}

TEST(EscapeKey, FinishesATwoPointPolylineAndDropsAOnePointOne) {
  Frame f;
  // Three polylines, none named "Polyline", followed by a circle at index 3. The new name must
  // come from counting the geometry, which gives 4, and the circle must not be counted.
  for (int i = 0; i < 3; ++i) f.project().drawing().add_shape(testing::polyline("P", 20.0f * float(i)), f.project().undo_manager());
  f.project().drawing().add_shape(testing::circle("C", 0.0f), f.project().undo_manager());
  f.run();
  f.ui.active_layer = 0;
  // Two points are the fewest that Escape turns into a shape.
  f.ui.polyline_points = std::vector<core::geometry::PointF32>{{0.0f, 0.0f}, {5.0f, 5.0f}};
  f.ui.selected_shape = 3;
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {1});
  f.memory.set<bool>(slots::fillet_mode_active, true);
  f.ui.fillet.picks.emplace();
  f.run(testing::keys({Key::escape}));
  // Four shapes plus the finished polyline; the check stops the test before back() is read from a
  // wrong list.
  ASSERT_EQ(f.project().drawing().shapes().size(), 5u);
  EXPECT_EQ(f.project().drawing().shapes().back().name, "Polyline 4");
  EXPECT_FALSE(f.ui.polyline_points.has_value());
  EXPECT_FALSE(f.ui.selected_shape.has_value());
  EXPECT_TRUE(f.canvas_selection().empty());
  EXPECT_FALSE(f.memory.contains(slots::fillet_mode_active));
  EXPECT_FALSE(f.ui.fillet.picks.has_value());
  // Escape switches the transform tool off as its last step.
  EXPECT_EQ(f.services.calls.back(), "transform off");

  // One point is too few, so the draft disappears and the drawing keeps its five shapes.
  f.ui.polyline_points = std::vector<core::geometry::PointF32>{{0.0f, 0.0f}};
  f.run(testing::keys({Key::escape}));
  EXPECT_EQ(f.project().drawing().shapes().size(), 5u);
  EXPECT_FALSE(f.ui.polyline_points.has_value());
}

TEST(EscapeKey, EndsATransformDragWithTheShapesPutBack) {
  Frame f;
  core::drawing::Drawing& drawing = f.project().drawing();
  drawing.add_shape(testing::circle("C", 0.0f), f.project().undo_manager());
  f.run();
  // A copy from before the drag, used both as the snapshot to restore and as the expected result.
  const Shape before = drawing.shapes()[0];
  // A drag that has moved the circle: the drawing holds the live shape.
  drawing.modify_shape(0, before.offset(25, 0), f.project().undo_manager());
  // The drag is written into memory by hand instead of being played through pointer input.
  canvas::transform_tool::TransformState dragging;
  dragging.active = true;
  dragging.active_handle = canvas::transform_tool::TransformHandle::Move;
  dragging.snapshots = std::vector<std::pair<std::size_t, Shape>>{{0, before}};
  // Taken after the move, so the revision belongs to the shape the drawing holds now and not to
  // the snapshot.
  dragging.live_revisions = {drawing.shapes()[0].geometry_revision};
  canvas::transform_tool::write_state(f.memory, dragging);
  f.run(testing::keys({Key::escape}));
  const canvas::transform_tool::TransformState after = canvas::transform_tool::read_state(f.memory);
  EXPECT_FALSE(after.active);
  EXPECT_EQ(after.active_handle, canvas::transform_tool::TransformHandle::None);
  // Compares the whole shape, not just its position.
  EXPECT_EQ(drawing.shapes()[0], before);
}

TEST(EscapeKey, ATakenPressLeavesTheCanvasAlone) {
  Drawn f(2);
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {1});
  // The key is still in the frame's input; this slot alone tells the shortcuts that something else
  // has taken it.
  f.memory.set<bool>(slots::escape_consumed, true);
  f.run(testing::keys({Key::escape}));
  EXPECT_EQ(f.canvas_selection(), (std::vector<std::size_t>{1}));
}

// Escape in a shape editor holding a rename asks as the toolpath panel
// does; an editor holding nothing new closes at once.
TEST(EscapeKey, AShapeEditorWithUnsavedChangesAsksFirst) {
  using native_dialogs::Answer;
  struct Case {
    const char* what;
    std::optional<Answer> answer;  // none: the name is left as loaded
    const char* name_after;
    bool form_open_after;
  };
  // Yes saves the new name and closes, no closes with the old name, and cancel keeps the editor
  // open with the typed name. The unchanged form closes without a question.
  for (const Case& c : {Case{"unchanged", std::nullopt, "S0", false}, Case{"yes", Answer::yes, "Renamed", false},
                        Case{"no", Answer::no, "S0", false}, Case{"cancel", Answer::cancel, "S0", true}}) {
    Drawn f(1);
    f.ui.selected_shape = 0;
    // Filled from the stored shape with the project's number of decimals, so an untouched form
    // does not count as changed.
    drawing_ops::load_shape_form(f.ui.shape_form, f.project().drawing().shapes()[0], 0,
                                 shape_panels::form_decimals(f.project()));
    if (c.answer) f.ui.shape_form.name_text = "Renamed";
    native_dialogs::ScriptedDialogs dialogs;
    if (c.answer) dialogs.yes_no_cancel_answers = {*c.answer};

    // When there are changes, this frame only raises the question, so the editor is still open
    // afterwards.
    f.run(testing::keys({Key::escape}));
    EXPECT_EQ(f.ui.selected_shape.has_value(), c.answer.has_value()) << c.what << ": open until answered";
    // The question is answered between the two frames, outside run_shortcuts.
    deferred_dialogs::run_deferred(f.memory, dialogs);
    EXPECT_EQ(dialogs.asked.size(), c.answer ? 1u : 0u) << c.what;
    if (!dialogs.asked.empty()) {
      EXPECT_EQ(dialogs.asked[0].title + ": " + dialogs.asked[0].text,
                "Unsaved changes: Save changes to this shape before closing?");
    }
    // No key is pressed here: this frame picks up the stored answer, which is why the shortcuts
    // settle it whether or not Escape is down.
    f.run();
    EXPECT_EQ(f.names(), (std::vector<std::string>{c.name_after})) << c.what;
    EXPECT_EQ(f.ui.selected_shape.has_value(), c.form_open_after) << c.what;
    // The question must be gone, or a later frame would act on the same answer again.
    EXPECT_FALSE(f.memory.contains(slots::shape_form_leave_question)) << c.what << ": settled";
    if (c.form_open_after) { EXPECT_EQ(f.ui.shape_form.name_text, "Renamed") << "the typed name is kept"; }
  }
}

// Escape closes the text editor without applying the typed text; the
// canvas must not go on drawing a text the project does not hold.
TEST(EscapeKey, DropsTheTextEditorsUnappliedText) {
  Frame f;
  core::drawing::Text stored;
  stored.text = "AB";
  f.project().drawing().add_shape(Shape("Word", 0, stored), f.project().undo_manager());
  f.run();
  f.ui.selected_shape = 0;
  // The typed text lives in memory for shape 0, while the drawing still holds "AB".
  drawing_ops::edit_text_live::set_text(f.memory, 0, "ABQ");
  // Gives the text the canvas would draw: the stored geometry with any live edits laid over it.
  const auto drawn = [&f] {
    const core::drawing::ShapeGeometry geometry = drawing_ops::edit_text_live::geometry_with_live_edits(
        f.memory, 0, f.project().drawing().shapes()[0].geometry);
    return std::get<core::drawing::Text>(geometry).text;
  };
  // Confirms that the live text takes effect first; without this, reading "AB" after Escape would
  // prove nothing.
  ASSERT_EQ(drawn(), "ABQ");
  f.run(testing::keys({Key::escape}));
  EXPECT_FALSE(f.ui.selected_shape.has_value());
  EXPECT_EQ(drawn(), "AB");
  EXPECT_EQ(std::get<core::drawing::Text>(f.project().drawing().shapes()[0].geometry).text, "AB");
}

TEST(EscapeKey, EndsTheGuidelineToolWithItsSelection) {
  Drawn f(1);
  f.ui.guideline_placing = true;
  f.ui.selected_guideline = 0;
  // The selected guideline is kept in the UI state and again in memory, and Escape has to clear
  // both.
  f.memory.set<std::optional<std::size_t>>(slots::selected_guideline_index, 0);
  f.run(testing::keys({Key::escape}));
  EXPECT_FALSE(f.ui.guideline_placing);
  EXPECT_FALSE(f.ui.selected_guideline.has_value());
  // get wraps the stored value in an optional of its own. The outer one says that the slot exists,
  // the inner one that it names no guideline.
  const auto stored = f.memory.get<std::optional<std::size_t>>(slots::selected_guideline_index);
  ASSERT_TRUE(stored.has_value());
  EXPECT_FALSE(stored->has_value());
}

TEST(TrimKey, TogglesTheTrimToolAndKeepsTheSelection) {
  Drawn f(2);
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0, 1});
  f.toolpath_panel_open = true;
  // Mirror picks stand for another tool in use, which starting trim must end.
  f.ui.mirror.picks.emplace();
  f.run(testing::ctrl(Key::k));
  EXPECT_TRUE(f.ui.trim.has_value());
  EXPECT_FALSE(f.ui.mirror.picks.has_value());
  EXPECT_FALSE(f.toolpath_panel_open);
  EXPECT_TRUE(f.memory.get_or<bool>(slots::clear_join_state, false));

  // The second press finds trim on and leaves it off. Neither press touches the canvas indices, so
  // the selection survives.
  f.run(testing::ctrl(Key::k));
  EXPECT_FALSE(f.ui.trim.has_value());
  EXPECT_EQ(f.canvas_selection(), (std::vector<std::size_t>{0, 1}));

  // A focused text field keeps the key.
  f.run(testing::ctrl(Key::k), true);
  EXPECT_FALSE(f.ui.trim.has_value());
}

TEST(Shortcuts, NoneRunsWhileADialogFlagIsSet) {
  Drawn f(3);
  f.ui.selected_shape = 1;
  // run_shortcuts reads no dialog flag in its own body, so the test goes through the fixture's
  // whole frame.
  f.memory.set<bool>(Id("edit_material_dialog_open"), true);
  // The inputs share one frame object, so the effect of a key that got through would remain to be
  // seen below: Left, for instance, would move S1 away from x = 10.
  for (const input::InputSnapshot& input :
       {testing::ctrl(Key::z), testing::keys({Key::delete_key}), testing::keys({Key::left}), testing::ctrl(Key::a),
        testing::keys({Key::escape}), testing::ctrl(Key::k)}) {
    f.run(input);
  }
  EXPECT_EQ(f.names().size(), 3u);
  EXPECT_FLOAT_EQ(f.x(1), 10.0f);
  EXPECT_EQ(f.ui.selected_shape, 1u);
  EXPECT_TRUE(f.canvas_selection().empty());
  EXPECT_FALSE(f.ui.trim.has_value());
}

TEST(UndoDispatch, GuidelineStepsChangeTheProjectsGuidelines) {
  Frame f;
  f.run();
  auto& p = f.project();
  core::project_store::Guideline a{"A"};
  core::project_store::Guideline b{"B"};
  core::project_store::Guideline b_moved{"B", 1.0f};
  // The list and the history are written by hand to agree: B was added at 1 and then moved, which
  // leaves A and the moved B.
  p.guidelines() = {a, b_moved};
  p.undo_manager().add_guideline_added_action(1, b);
  p.undo_manager().add_guideline_moved_action(1, b, b_moved);
  // Position 9 lies past the end of the two guidelines, so undoing this removal cannot insert
  // there.
  p.undo_manager().add_guideline_removed_action(9, core::project_store::Guideline{"C"});

  FrameState frame = f.state();
  undo_dispatch(frame);  // removed at 9: appended
  EXPECT_EQ(p.guidelines().back().name, "C");
  // Takes C out again so that the next undo meets the list its step was recorded for.
  p.guidelines().pop_back();
  undo_dispatch(frame);  // moved back
  EXPECT_EQ(p.guidelines()[1], b);
  undo_dispatch(frame);  // added: gone again
  EXPECT_EQ(p.guidelines(), (std::vector<core::project_store::Guideline>{a}));

  // Redo first adds B at its original position; the move is a step of its own and follows with the
  // next redo.
  redo_dispatch(frame);
  EXPECT_EQ(p.guidelines(), (std::vector<core::project_store::Guideline>{a, b}));
  redo_dispatch(frame);
  EXPECT_EQ(p.guidelines()[1], b_moved);
}

TEST(UndoDispatch, ShapesWithALaserCompanionTakeTheirToolpathAlong) {
  Frame f;
  f.run();
  auto& p = f.project();
  // Records the shape and its toolpath together, so one undo has to deal with both.
  p.drawing().add_shape_with_laser_companion(testing::circle("Image", 0.0f), p.undo_manager(),
                                           testing::toolpath("Image engrave"));
  FrameState frame = f.state();
  undo_dispatch(frame);
  // The shape's name, not the toolpath's own name "Image engrave", is what the undo passes to the
  // service.
  EXPECT_EQ(f.services.calls.back(), "remove laser toolpath Image");
  redo_dispatch(frame);
  // Redo puts the shape back at index 0 and reports that index.
  EXPECT_EQ(f.services.calls.back(), "appended laser toolpath 0");

  // Removes the shape straight from the drawing. Undoing a removal reports "restored", a different
  // service call from the "appended" that follows a redone addition.
  p.drawing().remove_shape(0, p.undo_manager());
  undo_dispatch(frame);
  EXPECT_EQ(f.services.calls.back(), "restored 0");
  EXPECT_EQ(p.drawing().shapes().size(), 1u);
}

}  // namespace shortcuts_tests
}  // namespace app::project_screen
