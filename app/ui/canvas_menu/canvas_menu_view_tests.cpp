/*
 * Drives the canvas menu's body through real frames of a headless window and checks what a click
 * leaves behind in the project, the interface memory and the toolpath store. A fixture draws the
 * popup, collects the named controls recorded during the frame and turns a click into pointer
 * moves over their rectangles. The tests share one order: fill the project, set the selection,
 * draw a frame so that the entries exist, click, then read the state back. Where toolpaths matter,
 * a test hands its own store to the menu's services, because toolpaths refer to shapes by index
 * and have to follow when indices shift.
 */
#include "app/ui/canvas_menu/canvas_menu_view.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/canvas/edit_follow_ups.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/trace_dialog_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/trace_dialog/trace_dialog.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/stored_qr_code.hpp"

namespace app::canvas_menu_view {
namespace canvas_menu_view_tests {

using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;

// The menu body in an open popup of a headless window, with two circles
// on the active sheet.
struct Menu {
  // The window is declared before the project and the menu state, so it is built first and
  // destroyed last.
  HeadlessUi ui;
  core::project_store::ProjectStore store;
  ui_memory::UiMemory memory;
  state::UiState ui_state;
  canvas_menu::CanvasMenuServices services;
  std::map<std::string, test_state::Rect> controls;
  bool opened = false;
  bool open = true;
  bool escape = false;

  // Recording is switched on and the list drained at once, so controls left over from an earlier
  // test can't show up in this one's first frame. The circles become shapes 0 and 1. They go in
  // through a scratch undo manager, which leaves the project's own history empty for tests that
  // count its steps.
  Menu() {
    test_state::set_recording(true);
    (void)test_state::take_controls();
    core::undo_manager::UndoManager scratch;
    store.project.drawing().add_shape(core::drawing::Shape("a", 0, core::drawing::Circle{0, 0, 5}), scratch);
    store.project.drawing().add_shape(core::drawing::Shape("b", 0, core::drawing::Circle{30, 0, 5}), scratch);
  }
  ~Menu() { test_state::set_recording(false); }
  // Draws one frame and replaces `controls` with what that frame recorded, so a rectangle or
  // reference taken from the map is out of date after the next call. `open` holds the body's
  // answer, or false once the popup itself is gone.
  void frame() {
    ui.frame([&](Region&) {
      // The popup is requested in the first frame alone. Asking again later would reopen a menu
      // that an entry or Escape had closed, and the checks on `open` would mean nothing.
      if (!opened) ImGui::OpenPopup("canvas_menu_under_test");
      opened = true;
      ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
      if (ImGui::BeginPopup("canvas_menu_under_test")) {
        open = show_canvas_menu_body(store, memory, ui_state, services, false, escape);
        ImGui::EndPopup();
      } else {
        open = false;
      }
    });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  // The names come out in the map's alphabetical order, not in the order on screen. The prefix
  // "canvas_menu_item_" has 17 characters, hence the 17 in substr: "canvas_menu_item_Delete" gives
  // "Delete". Entries recorded under another prefix, such as "canvas_menu_Move to sheet", are left
  // out.
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (const auto& [name, rect] : controls) {
      if (name.starts_with("canvas_menu_item_")) out.push_back(name.substr(17));
    }
    return out;
  }
  // Clicks an entry that the last drawn frame showed, so a frame has to run first. Hover, press
  // and release each get a frame of their own, and the entry acts during these. A failed ASSERT
  // here leaves this helper but not the calling test, which goes on to its own checks.
  void click(const std::string& item) {
    const std::string control = "canvas_menu_item_" + item;
    ASSERT_TRUE(controls.contains(control)) << control;
    // A copy, since the frames below clear the map it comes from.
    const test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
};

// The two circles exist but neither is chosen, so entries that act on a selection have nothing to
// apply to.
TEST(CanvasMenuView, WithoutASelectionOnlyExportShows) {
  Menu m;
  m.frame();
  EXPECT_EQ(m.items(), std::vector<std::string>{"Export all vectors"});
}

// Circle "b" starts at x = 30 and has to end with the middle of its box at x = 0. The flag tells
// the rest of the interface that toolpaths need another look. One more frame after the click shows
// that the popup is gone.
TEST(CanvasMenuView, CenterOnCanvasMovesTheSelectionAndClosesTheMenu) {
  Menu m;
  m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{1});
  m.frame();
  m.click("Center on canvas");
  const auto box = m.store.project.drawing().shapes()[1].bounding_box();
  EXPECT_FLOAT_EQ((box.min_x + box.max_x) / 2.0f, 0.0f);
  EXPECT_TRUE(m.memory.get_or(slots::toolpaths_updated, false));
  m.frame();
  EXPECT_FALSE(m.open);
}

// Deleting shape 1 moves "c" from index 2 to index 1. The profile over {1, 2} therefore loses its
// first entry and has its second renumbered, which leaves {1}. An unadjusted list would point past
// the end of the two remaining shapes.
TEST(CanvasMenuView, DeletingKeepsTheToolpathStoreInStep) {
  // A third shape, and a profile over the last two in project and store.
  Menu m;
  core::undo_manager::UndoManager scratch;
  m.store.project.drawing().add_shape(core::drawing::Shape("c", 0, core::drawing::Circle{60, 0, 5}), scratch);
  toolpath_sync::ToolpathStore toolpaths;
  toolpath_model::Toolpath profile = toolpath_model::Toolpath::new_for_unit("P", core_types::units::Unit::Millimeter);
  profile.shape_indices = {1, 2};
  toolpaths.toolpaths.edit().insert({"P", profile});
  // Project and store start out equal, so a difference found at the end can only come from the
  // deletion.
  toolpath_sync::save_toolpaths_to_project(m.store, toolpaths);
  m.services.toolpaths = &toolpaths;

  m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{1});
  m.frame();
  m.click("Delete");
  EXPECT_EQ(m.store.project.drawing().shapes().size(), 2u);
  EXPECT_EQ(toolpaths.toolpaths.at("P").shape_indices, std::vector<std::uint64_t>{1});
  EXPECT_EQ(m.store.project.toolpaths().at("P").shape_indices, std::vector<std::uint64_t>{1});
  // The store written back now changes nothing.
  EXPECT_FALSE(toolpath_sync::has_unsaved_toolpaths(m.store, toolpaths));
}

// Removing shape 1 puts "c" at that index, so a selection left at 1 would silently name the wrong
// shape. That is why the primary shape, the selected shape and the index list all have to be empty
// afterwards. The single undo step belongs to the menu, as the setup added its shapes through
// scratch managers.
TEST(CanvasMenuView, CutAndDeleteTakeTheChosenShapeInOneStepAndLeaveNothingChosen) {
  for (const std::string entry : {"Cut", "Delete"}) {
    // A third shape, which moves into the second one's place.
    Menu m;
    core::undo_manager::UndoManager scratch;
    m.store.project.drawing().add_shape(core::drawing::Shape("c", 0, core::drawing::Circle{60, 0, 5}), scratch);
    m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{1});
    m.ui_state.primary_shape = 1;
    m.ui_state.selected_shape = 1;
    m.frame();
    m.click(entry);

    const std::vector<core::drawing::Shape>& shapes = m.store.project.drawing().shapes();
    ASSERT_EQ(shapes.size(), 2u) << entry;
    EXPECT_EQ(shapes[1].name, "c") << entry;
    EXPECT_EQ(m.store.project.undo_manager().undo_stack.size(), 1u) << entry;
    EXPECT_FALSE(m.ui_state.primary_shape) << entry;
    EXPECT_FALSE(m.ui_state.selected_shape) << entry;
    EXPECT_FALSE(m.memory.contains(slots::canvas_selected_indices)) << entry;
    // Cut holds "b" at once; nothing is left for a copy in a later frame.
    const std::vector<core::drawing::Shape> copied =
        m.memory.get_or<std::vector<core::drawing::Shape>>(slots::copied_shapes, {});
    ASSERT_EQ(copied.size(), entry == "Cut" ? 1u : 0u) << entry;
    if (!copied.empty()) {
      EXPECT_EQ(copied.front().name, "b");
    }
    EXPECT_FALSE(m.memory.get_or(slots::do_copy, false)) << entry;
  }
}

// Escape has to close the menu and also set the consumed flag, by which other code can tell that
// the key press has been used. The last frame, with the key up again, checks that the menu stays
// closed.
TEST(CanvasMenuView, EscapeClosesTheMenuAndIsSpent) {
  Menu m;
  m.frame();
  ASSERT_TRUE(m.open);
  m.escape = true;
  m.frame();
  EXPECT_FALSE(m.open);
  EXPECT_TRUE(m.memory.get_or(slots::escape_consumed, false));
  m.escape = false;
  m.frame();
  EXPECT_FALSE(m.open);
}

// The selection comes from `selected_shape` alone here, without the index list, and still has to
// arrive as {0}. The menu doesn't move the shape itself: it leaves a request in memory. An empty
// `target_sheet` stands for the new sheet, and `copy` is false because this is a move.
TEST(CanvasMenuView, MoveToANewSheetQueuesATransferOfTheSelection) {
  Menu m;
  m.ui_state.selected_shape = 0;
  m.frame();
  const test_state::Rect r = m.controls.at("canvas_menu_Move to sheet");
  m.ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
  // The pointer rests on the entry for four frames, so that the submenu is open and its entries
  // are recorded before the lookup below.
  for (int i = 0; i < 4; ++i) m.frame();
  ASSERT_TRUE(m.controls.contains("Move to sheet_item_New sheet"));
  const test_state::Rect n = m.controls.at("Move to sheet_item_New sheet");
  m.ui.pointer_at({n.x + n.width / 2.0f, n.y + n.height / 2.0f});
  m.frame();
  m.ui.pointer_down();
  m.frame();
  m.ui.pointer_up();
  m.frame();
  const std::optional<sheets::SheetRequest> queued = m.memory.get(slots::sheet_tabs_request);
  ASSERT_TRUE(queued);
  // std::get throws if the queued request is of another kind, which fails the test.
  const auto& transfer = std::get<sheets::request::TransferShapes>(*queued);
  EXPECT_FALSE(transfer.target_sheet);
  EXPECT_EQ(transfer.shape_indices, std::vector<std::size_t>{0});
  EXPECT_FALSE(transfer.copy);
}

// Opens the "Move to layer" submenu and returns the layers it lists.
std::vector<std::string> open_move_to_layer(Menu& m) {
  m.frame();
  const auto entry = m.controls.find("canvas_menu_item_Move to layer");
  if (entry == m.controls.end()) return {};
  const test_state::Rect r = entry->second;
  m.ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
  for (int i = 0; i < 4; ++i) m.frame();
  std::vector<std::string> layers;
  for (const std::string& name : m.items()) {
    // Entries of the menu and of its submenu share one name prefix, so layers are told apart by
    // looking each name up among the project's layers. The submenu's own title is skipped first,
    // in case a layer carries the same name.
    if (name != "Move to layer" && std::find(m.store.project.layers.begin(), m.store.project.layers.end(), name) !=
                                       m.store.project.layers.end()) {
      layers.push_back(name);
    }
  }
  return layers;
}

// Switching keep-out on adds its layer, and switching it off leaves that layer in the project:
// "Layer 1", "Top" and the keep-out layer make the 3 asserted below. The submenu therefore has to
// hide the layer by the switch and can't rely on its absence.
TEST(CanvasMenuView, MoveToLayerListsTheKeepOutLayerOnlyWhileKeepOutIsOn) {
  Menu m;
  m.store.project.layers.push_back("Top");
  ASSERT_TRUE(m.store.set_keep_out_enabled(true));
  (void)m.store.set_keep_out_enabled(false);
  ASSERT_EQ(m.store.project.layers.size(), 3u);
  m.ui_state.selected_shape = 0;
  EXPECT_EQ(open_move_to_layer(m), (std::vector<std::string>{"Layer 1", "Top"}));

  Menu on;
  on.store.project.layers.push_back("Top");
  ASSERT_TRUE(on.store.set_keep_out_enabled(true));
  on.ui_state.selected_shape = 0;
  EXPECT_EQ(open_move_to_layer(on).size(), 3u);
}

// A shape on the keep-out layer is no longer cut, so the profile over {0, 1} has to shrink to {0}.
// The profile is put into the store alone and not saved beforehand. Finding it in the project
// afterwards shows that the menu wrote the store back as well.
TEST(CanvasMenuView, MovingOntoTheKeepOutLayerRebuildsTheToolpathStore) {
  Menu m;
  const std::optional<std::size_t> keep_out = m.store.set_keep_out_enabled(true);
  ASSERT_TRUE(keep_out);
  toolpath_sync::ToolpathStore toolpaths;
  toolpath_model::Toolpath profile = toolpath_model::Toolpath::new_for_unit("P", core_types::units::Unit::Millimeter);
  profile.shape_indices = {0, 1};
  toolpaths.toolpaths.edit().insert({"P", profile});
  m.services.toolpaths = &toolpaths;
  m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{1});

  open_move_to_layer(m);
  m.click(m.store.project.layers[*keep_out]);
  EXPECT_EQ(m.store.project.drawing().shapes()[1].layer_index, *keep_out);
  EXPECT_EQ(toolpaths.toolpaths.at("P").shape_indices, std::vector<std::uint64_t>{0});
  EXPECT_EQ(m.store.project.toolpaths().at("P").shape_indices, std::vector<std::uint64_t>{0});
  EXPECT_FALSE(toolpath_sync::has_unsaved_toolpaths(m.store, toolpaths));
  EXPECT_TRUE(m.memory.get_or(slots::toolpaths_updated, false));
}

// Makes the menu's project a laser project and puts on it a QR code of
// "abc", `size` mm wide, centred at (x, y).
core_types::Result<drawing_ops::InstalledQrCode> install_laser_qr_code(Menu& m, toolpath_sync::ToolpathStore& toolpaths,
                                                                       float size, float x, float y) {
  m.store.project.machine_type = core_types::machine::MachineType::LaserCutter;
  state::QrCodeDraftState made;
  made.payload = "abc";
  made.total_size_mm = size;
  made.center_x = x;
  made.center_y = y;
  return drawing_ops::install_qr_code_shapes(m.store, made, toolpaths);
}

// A QR code (shape 2) and a picture with its laser toolpath (shape 3)
// centred from the menu take their record and toolpath along.
TEST(CanvasMenuView, CentringTakesQrRecordsAndImageToolpathsAlong) {
  Menu m;
  toolpath_sync::ToolpathStore toolpaths;
  const auto code = install_laser_qr_code(m, toolpaths, 20, 0, 0);
  ASSERT_TRUE(code.ok());
  core::drawing::RasterImage picture;
  picture.width = 40;
  picture.height = 30;
  auto& drawing = m.store.project.drawing();
  drawing.add_shape(core::drawing::Shape("p", 0, picture).offset(70, 20), m.store.project.undo_manager());
  ASSERT_EQ(drawing.shapes().size(), 4u);
  toolpath_model::Toolpath image = toolpath_model::Toolpath::new_laser("Image 1", "Image");
  image.laser_raster_preview = core::project_store::PersistedLaserLuma(1, 1, {0});
  image.shape_indices = {3};
  const auto before = drawing.shapes()[3].bounding_box();
  image.laser_raster_world_bounds = std::array{before.min_x, before.min_y, before.max_x, before.max_y};
  toolpaths.toolpaths.edit().insert({"Image 1", image});
  // The follow-up services work on the same memory and store as the menu. Both pointers have to be
  // set before the click, as the menu reaches the toolpaths and records through them.
  canvas::follow_ups::ProjectFollowUpServices follow_ups(m.memory, toolpaths);
  m.services.toolpaths = &toolpaths;
  m.services.follow_ups = &follow_ups;

  m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{2, 3});
  m.frame();
  m.click("Center on canvas");
  const auto qr = drawing.shapes()[2].bounding_box();
  const auto after = drawing.shapes()[3].bounding_box();
  // Guards the comparisons below: had the picture stayed where it was, its old toolpath bounds
  // would match and the test would pass without proving anything.
  ASSERT_NE(after.min_x, before.min_x) << "the shapes moved";
  EXPECT_NEAR(drawing.qr_code_groups.at(code->group_id).center_x, (qr.min_x + qr.max_x) / 2.0f, 1e-3);
  EXPECT_NEAR(drawing.qr_code_groups.at(code->group_id).center_y, (qr.min_y + qr.max_y) / 2.0f, 1e-3);
  EXPECT_EQ(toolpaths.toolpaths.at("Image 1").laser_raster_world_bounds,
            (std::array{after.min_x, after.min_y, after.max_x, after.max_y}));
}

// Chooses a menu entry, or an entry of the submenu `path[0]` names.
void choose(Menu& m, const std::vector<std::string>& path) {
  m.frame();
  if (path.size() == 2) {
    const std::string submenu = "canvas_menu_item_" + path[0];
    ASSERT_TRUE(m.controls.contains(submenu)) << submenu;
    const test_state::Rect r = m.controls.at(submenu);
    m.ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    for (int i = 0; i < 4; ++i) m.frame();
  }
  m.click(path.back());
}

// Every move of the menu takes a QR code's record along within the move's
// own undo step: one Undo brings shapes and record back together, Redo
// takes both forward again. The circles are 0 (-5..5) and 1 (25..35); the
// 6 mm code (2) sits between them, off the equal gap.
TEST(CanvasMenuView, UndoingAMenuMoveOfAQrCodeBringsItsRecordBack) {
  struct Case {
    std::vector<std::string> path;
    std::vector<std::size_t> selection;
  };
  // Each selection has to make the code move, or the case would prove nothing. For the last one,
  // the space between the circles runs from x = 5 to 25. With 6 mm for the code, equal gaps are
  // (20 - 6) / 2 = 7, which puts its centre at 15, while it starts at 10.
  const std::vector<Case> cases = {
      {{"Center on canvas"}, {2}},
      {{"Center on parent selection"}, {1, 2}},
      {{"Align", "Left edges"}, {0, 2}},
      {{"Align", "Bottom edges"}, {0, 2}},
      {{"Distribute", "Horizontally"}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    Menu m;
    toolpath_sync::ToolpathStore toolpaths;
    const auto code = install_laser_qr_code(m, toolpaths, 6, 10, 20);
    ASSERT_TRUE(code.ok());
    auto& drawing = m.store.project.drawing();
    auto& history = m.store.project.undo_manager();
    ASSERT_EQ(drawing.shapes().size(), 3u);
    // Shape and record are copied, since the move and the undo change the drawing's own ones in
    // place.
    const core::drawing::Shape shape_before = drawing.shapes()[2];
    const core::qr_code::StoredQrCode record_before = drawing.qr_code_groups.at(code->group_id);
    // Counted after the code is installed, so steps made by the setup don't enter into the
    // comparison.
    const std::size_t steps_before = history.undo_stack.size();
    canvas::follow_ups::ProjectFollowUpServices follow_ups(m.memory, toolpaths);
    m.services.toolpaths = &toolpaths;
    m.services.follow_ups = &follow_ups;

    m.memory.set(slots::canvas_selected_indices, c.selection);
    choose(m, c.path);
    const auto& record = drawing.qr_code_groups.at(code->group_id);
    const auto moved = drawing.shapes()[2].bounding_box();
    ASSERT_NE(drawing.shapes()[2], shape_before) << "the code moved";
    EXPECT_NEAR(record.center_x, (moved.min_x + moved.max_x) / 2.0f, 1e-3);
    EXPECT_NEAR(record.center_y, (moved.min_y + moved.max_y) / 2.0f, 1e-3);
    // A copy taken before the undo, because `record` refers into the drawing and would show the
    // restored values afterwards.
    const core::qr_code::StoredQrCode record_moved = record;
    // Two steps would mean that shape and record were stored separately, and one Undo would then
    // pull them apart.
    ASSERT_EQ(history.undo_stack.size(), steps_before + 1) << "one step for the move";

    ASSERT_TRUE(drawing.undo_last_action(history));
    EXPECT_EQ(drawing.shapes()[2], shape_before);
    EXPECT_EQ(drawing.qr_code_groups.at(code->group_id), record_before);
    ASSERT_TRUE(drawing.redo_last_action(history));
    EXPECT_EQ(drawing.shapes()[2].bounding_box().min_x, moved.min_x);
    EXPECT_EQ(drawing.qr_code_groups.at(code->group_id), record_moved);
  }
}

class CanvasMenuLetters : public core::fonts::test::FontFixture {};

// "AB" is shape 2 and becomes two regions at 2 and 3, so the profile over {2} has to grow to {2,
// 3} or the second letter would lose its cut. The new letters also end up selected, and the
// project is marked as changed.
TEST_F(CanvasMenuLetters, ConvertToLettersSplitsTheTextAndKeepsTheToolpathStoreInStep) {
  // A text (2) with a profile made in the interface and not yet written
  // into the project.
  Menu m;
  core::drawing::Text word;
  word.text = "AB";
  word.font_type = core::fonts::OpenSansRegular{};
  word.font_size = 10.0f;
  word.line_height = 1.0f;
  word.center_x = 50.0f;
  word.center_y = 50.0f;
  core::undo_manager::UndoManager scratch;
  m.store.project.drawing().add_shape(core::drawing::Shape("Word", 0, word), scratch);
  toolpath_sync::ToolpathStore toolpaths;
  toolpath_model::Toolpath profile = toolpath_model::Toolpath::new_for_unit("P", core_types::units::Unit::Millimeter);
  profile.shape_indices = {2};
  toolpaths.toolpaths.edit().insert({"P", profile});
  m.services.toolpaths = &toolpaths;

  // One circle: no letters to offer.
  m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{0});
  // The same popup stays open while the selection changes. The body reads the selection anew in
  // each frame, so the next frame already offers the entry for the text.
  m.frame();
  const std::vector<std::string> circle_items = m.items();
  EXPECT_EQ(std::find(circle_items.begin(), circle_items.end(), "Convert to letters"), circle_items.end());

  m.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{2});
  m.frame();
  m.click("Convert to letters");
  const std::vector<std::size_t> letters{2, 3};
  ASSERT_EQ(m.store.project.drawing().shapes().size(), 4u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::Region>(m.store.project.drawing().shapes()[2].geometry));
  EXPECT_EQ(toolpaths.toolpaths.at("P").shape_indices, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(m.store.project.toolpaths().at("P").shape_indices, (std::vector<std::uint64_t>{2, 3}));
  EXPECT_FALSE(toolpath_sync::has_unsaved_toolpaths(m.store, toolpaths));
  EXPECT_EQ(m.memory.get_or(slots::canvas_selected_indices, std::vector<std::size_t>{}), letters);
  EXPECT_TRUE(m.store.project.has_unsaved_changes);
}

// A raster image (2) with its laser image toolpath in the interface's store.
struct ImageMenu : Menu {
  toolpath_sync::ToolpathStore toolpaths;
  ImageMenu() {
    core::undo_manager::UndoManager scratch;
    core::drawing::RasterImage picture;
    picture.min_x = 100;
    picture.min_y = 50;
    picture.width = 40;
    picture.height = 30;
    store.project.drawing().add_shape(core::drawing::Shape("photo", 0, picture), scratch);
    auto image = toolpath_model::Toolpath::new_laser("Image 1", "Image");
    image.laser_raster_preview = core::project_store::PersistedLaserLuma(1, 1, {0});
    image.shape_indices = {2};
    image.laser_raster_world_bounds = std::array{100.0f, 50.0f, 140.0f, 80.0f};
    toolpaths.toolpaths.edit().insert({"Image 1", image});
    services.toolpaths = &toolpaths;
    memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{2});
  }
};

// The menu opens no window itself. It leaves the picture's shape index in memory as a request and
// closes. The ellipsis is part of the entry's name and has to match exactly.
TEST(CanvasMenuView, TraceImageAsksForTheTraceWindowOnTheImage) {
  ImageMenu m;
  m.frame();
  m.click("Trace image\u2026");
  EXPECT_EQ(m.memory.get(slots::bitmap_trace_canvas_request), std::optional<std::size_t>(2));
  m.frame();
  EXPECT_FALSE(m.open);
}

}  // namespace canvas_menu_view_tests
}  // namespace app::canvas_menu_view
