/*
 * Drives the Drawings view without a window and checks what it paints, which controls it shows and
 * what it changes in the project, the toolpath store and the frame memory. The Tab fixture runs
 * the view one frame at a time: widgets report their rectangles under a name, the fixture keeps
 * those of the latest frame, and clicks and drags take their coordinates from them. A test
 * therefore has to run a frame before it can point at a control, and a pointer change or a scroll
 * shows its effect in a later frame. The drag tests also rely on ImGui's own context for the
 * payload and the list's scroll position.
 */
#include "app/ui/drawings_list/drawings_tab.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/drawings_list/drawings_list.hpp"
#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/drawings_list_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/drawing/drawing.hpp"

namespace app::drawings_list_view {
namespace drawings_tab_tests {

namespace d = core::drawing;
using project_screen::testing::Frame;
using ui_memory::Id;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;
using Names = std::vector<std::string>;

// The tab alone in a 300 × 700 column, its controls gathered each frame.
struct Tab {
  HeadlessUi ui{false, {800.0f, 800.0f}};
  Frame f;
  std::map<std::string, test_state::Rect> controls;
  bool layers_changed = false;
  native_dialogs::ScriptedDialogs dialogs;

  // Shape i starts at x = 20 × i, so the third one starts at 40, and all of them go on layer 0.
  // The row order is the order of the names passed in.
  explicit Tab(const Names& shapes = {}) {
    // Recording is shared by the whole process. Switching it on and then taking the controls once
    // throws away anything noted before this fixture, so the first frame starts from an empty
    // record.
    test_state::set_recording(true);
    (void)test_state::take_controls();
    // The shapes go through a separate undo manager, which leaves the project's own undo stack
    // empty. The tests can then count exactly the steps the view itself adds.
    core::undo_manager::UndoManager scratch;
    float x = 0.0f;
    for (const std::string& name : shapes) {
      f.project().drawing().add_shape(d::Shape(name, 0, d::Square{x, 0, 10, 10}), scratch);
      x += 20.0f;
    }
  }
  ~Tab() { test_state::set_recording(false); }

  // Draws the tab once and gathers its controls. The frame state is built anew from the fixture
  // each time, so changes a test makes to the project or memory between frames are seen by the
  // next one.
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(300.0f);
      Region column = r.child_in(widgets::Rect::from_min_size(r.cursor(), {300.0f, 700.0f}), widgets::Direction::top_down);
      project_screen::FrameState state = f.state();
      layers_changed = show_drawings_tab(column, state, &dialogs);
      r.end_child(column);
    });
    // Without the clearing, a control from an earlier frame would linger and the checks that
    // something is hidden would fail. If two controls share a name, the one noted last wins.
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  // Uses the rectangle of the latest frame and throws for a control that frame did not note, so
  // callers check for the name first or rely on the throw.
  Vec2 centre(const std::string& control) const {
    const test_state::Rect r = controls.at(control);
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
  }
  // Hover, press and release each get a frame of their own, because ImGui compares the button with
  // its state in the previous frame. A failed ASSERT leaves this helper but not the calling test.
  // The pointer's move away is seen by the next frame the test runs.
  void click(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
  }
  void right_click(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    ui.pointer_at(centre(control));
    frame();
    ImGui::SetCurrentContext(ui.imgui());
    // The right button is written straight into ImGui's input state, so this fixture's context has
    // to be the current one first.
    ImGui::GetIO().MouseDown[1] = true;
    frame();
    ImGui::GetIO().MouseDown[1] = false;
    frame();
    // A menu opened by the release gets one more frame to draw itself, so that its entries are
    // among the controls when the helper returns. The pointer stays over the row.
    frame();
  }
  // Presses on the grip of row `from`, moves over row `to` and lets go.
  void drag_row(std::size_t from, std::size_t to) {
    // Rows are dragged by their grip, while the whole target row takes the drop. Both points are
    // read before the press, so this helper suits rows that are in view and do not scroll
    // meanwhile.
    const std::string grip = "vector_row_grip_" + std::to_string(from);
    const std::string target = "vector_row_" + std::to_string(to);
    ASSERT_TRUE(controls.contains(grip)) << grip;
    const Vec2 start = centre(grip);
    const Vec2 end = centre(target);
    ui.pointer_at(start);
    frame();
    ui.pointer_down();
    frame();
    // The pointer covers a quarter of the way per frame, at 0.25, 0.5, 0.75 and 1, so that ImGui
    // sees a movement with the button held and not a jump.
    for (int step = 1; step <= 4; ++step) {
      const float t = static_cast<float>(step) / 4.0f;
      ui.pointer_at({start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t});
      frame();
    }
    // One more frame at rest over the target lets it see the payload before the button goes up.
    frame();
    ui.pointer_up();
    frame();
    ui.pointer_away();
    frame();
  }
  Names names() {
    Names out;
    for (const d::Shape& shape : f.project().drawing().shapes()) out.push_back(shape.name);
    return out;
  }
  // Matches a whole painted text, not a part of it. Tests that need the text of a single frame
  // clear the painter before drawing it.
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// A star is given here as a plain polyline, so its icon has to follow from where its points lie.
// The three-point zigzag is the counterexample that has to stay a polyline.
TEST(VectorIconOf, KindsAndStarPolylines) {
  d::Polyline star;
  star.points = drawing_ops::star_polyline_points_from_params({5, 0.0f, 0.0f, 10.0f, 0.5f, 0.0f});
  d::Polyline zigzag;
  zigzag.points = {{0.0f, 0.0f}, {5.0f, 5.0f}, {10.0f, 0.0f}};
  const struct {
    d::ShapeGeometry geometry;
    VectorIcon icon;
    const char* hover;
  } cases[] = {
      {d::Square{}, VectorIcon::rectangle, "Rectangle"}, {star, VectorIcon::star, "Star"},
      {zigzag, VectorIcon::polyline, "Polyline"},        {d::JoinedPath{}, VectorIcon::path, "Path"},
      {d::Region{}, VectorIcon::region, "Region"},       {d::RasterImage{}, VectorIcon::image, "Image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hover);
    const VectorIcon icon = vector_icon_of(d::Shape("", 0, c.geometry));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(vector_icon_hover_text(icon), c.hover);
  }
}

TEST(DrawingsTabView, EmptyDrawingSaysSo) {
  Tab t;
  t.frame();
  EXPECT_TRUE(t.painted("No vectors added yet."));
  EXPECT_TRUE(t.painted("Vectors"));
  EXPECT_TRUE(t.painted("Layers"));
  EXPECT_FALSE(t.controls.contains("vector_row_0"));
}

TEST(DrawingsTabView, RowsAreNamedInListOrder) {
  Tab t({"A", "B", "C", "D"});
  t.frame();
  for (const char* row : {"vector_row_0", "vector_row_1", "vector_row_2", "vector_row_3"}) {
    EXPECT_TRUE(t.controls.contains(row)) << row;
  }
  EXPECT_LT(t.centre("vector_row_0").y, t.centre("vector_row_3").y);
  EXPECT_TRUE(t.painted("D"));
}

// Makes S0, S1 and so on, so a name still tells the shape's first index after a reorder.
Names numbered(std::size_t count) {
  Names names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("S" + std::to_string(i));
  return names;
}

// Counts the rows drawn in the latest frame. Grip names start with the row prefix too, so without
// the second test a row with a grip would count twice.
std::size_t rows_noted(const Tab& t) {
  return static_cast<std::size_t>(std::count_if(t.controls.begin(), t.controls.end(), [](const auto& entry) {
    return entry.first.starts_with("vector_row_") && !entry.first.starts_with("vector_row_grip_");
  }));
}

// Searches the current ImGui context, which the caller has to set. ImGui builds a child window's
// name from its parent's name and an id, hence the search for a part of the name. Gives null until
// the list has been drawn once.
ImGuiWindow* list_window() {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(window->Name).find("vectors_list_scroll") != std::string_view::npos) return window;
  }
  return nullptr;
}

// ImGui applies the new scroll position when the window is next begun, so a frame has to follow
// before the rows are where the test expects them.
void scroll_list_to(Tab& t, float y) {
  ImGui::SetCurrentContext(t.ui.imgui());
  ImGuiWindow* list = list_window();
  ASSERT_NE(list, nullptr);
  ImGui::SetScrollY(list, y);
}

// A list of thousands of rows costs a frame what its view shows, and still
// scrolls over all of them.
TEST(DrawingsTabView, ALongListDrawsTheRowsInViewAndScrollsOverAll) {
  Tab t(numbered(3000));
  t.frame();
  // ImGui measures a window's content from what the frame before submitted, so the second frame is
  // the first with a settled height.
  t.frame();
  EXPECT_LT(rows_noted(t), 60u);
  EXPECT_TRUE(t.controls.contains("vector_row_0"));
  EXPECT_FALSE(t.controls.contains("vector_row_2999"));
  // The distance between two row tops is measured, not assumed, so the test survives a change of
  // row height.
  const float first_gap = t.centre("vector_row_1").y - t.centre("vector_row_0").y;

  ImGui::SetCurrentContext(t.ui.imgui());
  ImGuiWindow* list = list_window();
  ASSERT_NE(list, nullptr);
  // The rows left out still have to count towards the height, or the scroll bar would end early.
  // Two rows of slack allow for spacing at the ends.
  EXPECT_NEAR(list->ContentSize.y, 3000.0f * first_gap, 2.0f * first_gap);

  scroll_list_to(t, list->ScrollMax.y);
  t.ui.painter().clear();
  t.frame();
  EXPECT_LT(rows_noted(t), 60u);
  EXPECT_TRUE(t.controls.contains("vector_row_2999"));
  EXPECT_FALSE(t.controls.contains("vector_row_0"));
  EXPECT_TRUE(t.painted("S2999"));
  // The same distance at the far end shows that the space standing in for undrawn rows adds up
  // without drift.
  EXPECT_NEAR(t.centre("vector_row_2999").y - t.centre("vector_row_2998").y, first_gap, 0.01f);

  // Scrolling by 1500 row distances brings row 1500 to the top of the view, which tests a place
  // where rows are left out both above and below.
  scroll_list_to(t, 1500.0f * first_gap);
  t.frame();
  EXPECT_TRUE(t.controls.contains("vector_row_1500"));
  EXPECT_TRUE(t.controls.contains("vector_row_1501"));
  const auto list_cache = t.f.memory.get_or(slots::vector_list_cache, nullptr);
  ASSERT_NE(list_cache, nullptr);
  EXPECT_EQ(list_cache->builds(), 1u) << "an unchanged drawing's list is made once";
}

// A row dragged out of view stays under the pointer's drag and lands where
// it is dropped.
TEST(DrawingsTabView, ARowDraggedOutOfViewCanBeDroppedFarDown) {
  Tab t(numbered(500));
  t.frame();
  t.frame();
  const Vec2 grip = t.centre("vector_row_grip_0");
  t.ui.pointer_at(grip);
  t.frame();
  t.ui.pointer_down();
  t.frame();
  // Moving 30 units with the button held goes past ImGui's drag threshold, so the drag is under
  // way before the list scrolls.
  t.ui.pointer_at({grip.x, grip.y + 30.0f});
  t.frame();
  t.frame();
  ImGui::SetCurrentContext(t.ui.imgui());
  scroll_list_to(t, list_window()->ScrollMax.y);
  t.frame();
  t.frame();
  // ImGui lets go of an active item that a frame does not submit, so the dragged row has to be
  // drawn even far outside the view.
  EXPECT_TRUE(t.controls.contains("vector_row_0")) << "the dragged row is still drawn";
  // Row 499 was not in view before the scroll, so its position can be read only now.
  const Vec2 target = t.centre("vector_row_499");
  t.ui.pointer_at(target);
  t.frame();
  t.frame();
  t.ui.pointer_up();
  t.frame();
  t.ui.pointer_away();
  t.frame();
  const Names names = t.names();
  ASSERT_EQ(names.size(), 500u);
  // Shape 0 moves to the end and the others shift up by one, which puts S1 first.
  EXPECT_EQ(names.front(), "S1");
  EXPECT_EQ(names.back(), "S0");
}

TEST(DrawingsTabView, ClickingARowEditsItsShape) {
  Tab t({"A", "B", "C"});
  t.frame();
  t.click("vector_row_1");
  // One click has to set the edited shape, the canvas selection and the edit mode together, since
  // they are kept in separate places.
  EXPECT_EQ(t.f.ui.selected_shape, std::optional<std::size_t>(1));
  EXPECT_EQ(t.f.canvas_selection(), std::vector<std::size_t>{1});
  EXPECT_TRUE(t.f.memory.get_or<bool>(right_column::edit_mode_key(), false));
}

TEST(DrawingsTabView, QueuedDropIsAppliedAfterTheListWasDrawn) {
  Tab t({"A", "B", "C", "D"});
  // The toolpath cuts shape 1, which is B. After the sync the frame's toolpaths hold it too, and
  // that copy is checked below.
  t.f.project().toolpaths().insert({"Profile", project_screen::testing::toolpath("Profile", {1})});
  toolpath_sync::sync_project_toolpaths(t.f.store, t.f.toolpaths);
  t.frame();
  // Dropping row 0 on row 2 puts A behind C, giving B, C, A, D. B moves from index 1 to 0, so the
  // toolpath's index has to follow it.
  drawings_list::queue_vector_dnd_reorder(drawings_list::VectorRowKey::shape(0), drawings_list::VectorRowKey::shape(2));
  t.ui.painter().clear();
  t.frame();
  // The rows of this frame were drawn from the old order.
  const std::vector<std::string> texts = t.ui.painter().texts();
  const auto at = [&](std::string_view s) { return std::find(texts.begin(), texts.end(), s) - texts.begin(); };
  EXPECT_LT(at("A"), at("B"));
  EXPECT_EQ(t.names(), (Names{"B", "C", "A", "D"}));
  EXPECT_EQ(t.f.toolpaths.toolpaths.at("Profile").shape_indices, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(t.f.memory.get_or<bool>(slots::toolpaths_updated, false));
  EXPECT_EQ(t.f.project().undo_manager().undo_stack.size(), 1u);

  // The flag is cleared by hand, so finding it set again would mean the queued drop had been
  // applied a second time.
  t.f.memory.set<bool>(slots::toolpaths_updated, false);
  t.frame();
  EXPECT_FALSE(t.f.memory.get_or<bool>(slots::toolpaths_updated, false)) << "a drop is applied once";
  EXPECT_EQ(t.names(), (Names{"B", "C", "A", "D"}));
}

TEST(DrawingsTabView, DraggingARowOntoAnotherReorders) {
  Tab t({"A", "B", "C", "D"});
  t.frame();
  t.drag_row(0, 2);
  EXPECT_EQ(t.names(), (Names{"B", "C", "A", "D"}));
}

TEST(DrawingsTabView, RowMenuDuplicates) {
  Tab t({"Box"});
  t.frame();
  t.right_click("vector_row_0");
  ASSERT_TRUE(t.controls.contains("vector_menu_duplicate"));
  t.click("vector_menu_duplicate");
  EXPECT_EQ(t.names(), (Names{"Box", "Box copy"}));
}

TEST(DrawingsTabView, RasterRowMenuOffersNoToolpathNorLibrary) {
  Tab t({"Plate"});
  // Row 0 is a square and row 1 an image, so the first menu proves the entries exist before the
  // second shows them absent.
  core::undo_manager::UndoManager scratch;
  t.f.project().drawing().add_shape(d::Shape("Photo", 0, d::RasterImage{0, 0, 10, 10}), scratch);
  t.frame();
  t.right_click("vector_row_0");
  EXPECT_TRUE(t.controls.contains("vector_menu_new_toolpath"));
  EXPECT_TRUE(t.controls.contains("vector_menu_library"));
  EXPECT_TRUE(t.controls.contains("vector_menu_duplicate"));
  t.f.memory.set<bool>(Id("escape_close_context_menus"), true);
  t.frame();
  t.f.memory.set<bool>(Id("escape_close_context_menus"), false);
  t.frame();
  // The first menu has to be gone here, or its entries could be mistaken for those of the image's
  // menu.
  ASSERT_FALSE(t.controls.contains("vector_menu_duplicate")) << "Escape closes the menu";
  EXPECT_TRUE(t.f.memory.get_or<bool>(Id("escape_consumed"), false));
  t.right_click("vector_row_1");
  EXPECT_TRUE(t.controls.contains("vector_menu_duplicate"));
  EXPECT_FALSE(t.controls.contains("vector_menu_new_toolpath"));
  EXPECT_FALSE(t.controls.contains("vector_menu_library"));
}

TEST(DrawingsTabView, RowMenuMovesTheShapeToAnotherLayer) {
  Tab t({"A", "B"});
  t.f.project().layers = {"Layer 1", "Top"};
  // The layer names are set in the project and in the view's working copy, which have to agree
  // before the first frame.
  t.f.ui.layer_names = t.f.project().layers;
  t.frame();
  t.right_click("vector_row_1");
  ASSERT_TRUE(t.controls.contains("vector_menu_move_to_layer"));
  t.ui.pointer_at(t.centre("vector_menu_move_to_layer"));
  // The sub-menu opens by hovering, without a click, so the pointer rests on the entry for a few
  // frames.
  for (int i = 0; i < 4; ++i) t.frame();
  ASSERT_TRUE(t.controls.contains("vector_menu_layer_Top"));
  t.click("vector_menu_layer_Top");
  EXPECT_EQ(t.f.project().drawing().shapes()[1].layer_index, 1u);
  EXPECT_EQ(t.f.project().drawing().shapes()[0].layer_index, 0u);
  EXPECT_TRUE(t.f.memory.get_or<bool>(slots::toolpaths_updated, false));
}

TEST(DrawingsTabView, AddLayerNamesTheNextLayer) {
  Tab t;
  t.frame();
  t.click("layers_add");
  EXPECT_EQ(t.f.ui.layer_names, (Names{"Layer 1", "Layer 2"}));
  EXPECT_EQ(t.f.ui.active_layer, 1u);
  t.frame();
  EXPECT_TRUE(t.controls.contains("layer_row_1"));
}

TEST(DrawingsTabView, DeletingTheCurrentThirdLayerShiftsTheStoresLayerChoices) {
  Tab t;
  core::project_store::Project& project = t.f.project();
  project.layers = {"Layer 1", "Layer 2", "Layer 3"};
  project.layer_colors.assign(3, core::project_store::kDefaultLayerColor);
  core::project_store::Toolpath cut = project_screen::testing::toolpath("Cut");
  // In this mode the toolpath refers to layers by index, so deleting or moving a layer has to
  // renumber its choices.
  cut.vector_selection_mode = "layers";
  cut.vector_selected_layers = {0, 2};
  project.toolpaths().insert({"Cut", cut});
  toolpath_sync::sync_project_toolpaths(t.f.store, t.f.toolpaths);
  t.f.ui.layer_names = project.layers;
  t.f.ui.layer_colors = project.layer_colors;
  t.f.ui.active_layer = 2;
  t.frame();
  EXPECT_FALSE(t.controls.contains("layer_delete_2")) << "shown only while the row is hovered";
  t.ui.pointer_at(t.centre("layer_row_2"));
  t.frame();
  t.click("layer_delete_2");
  // Index 2 is both the current layer and one of the choices {0, 2}. Deleting it makes layer 1
  // current and leaves {0}.
  EXPECT_EQ(t.f.ui.layer_names, (Names{"Layer 1", "Layer 2"}));
  EXPECT_EQ(t.f.ui.active_layer, 1u);
  EXPECT_EQ(t.f.toolpaths.toolpaths.at("Cut").vector_selected_layers, std::vector<std::uint64_t>{0});
  EXPECT_EQ(project.layers, (Names{"Layer 1", "Layer 2"}));
}

TEST(DrawingsTabView, DroppingLayerZeroOnTheThirdRowMovesItsToolpaths) {
  Tab t;
  core::project_store::Project& project = t.f.project();
  project.layers = {"Base", "Middle", "Top"};
  project.layer_colors.assign(3, core::project_store::kDefaultLayerColor);
  core::project_store::Toolpath cut = project_screen::testing::toolpath("Cut");
  cut.vector_selection_mode = "layers";
  cut.vector_selected_layers = {0};
  project.toolpaths().insert({"Cut", cut});
  toolpath_sync::sync_project_toolpaths(t.f.store, t.f.toolpaths);
  t.f.ui.layer_names = project.layers;
  t.f.ui.layer_colors = project.layer_colors;
  t.frame();
  // The drag starts on the handle, as the row itself answers clicks only.
  const Vec2 start = t.centre("layer_handle_0");
  const Vec2 end = t.centre("layer_row_2");
  t.ui.pointer_at(start);
  t.frame();
  t.ui.pointer_down();
  t.frame();
  for (int step = 1; step <= 4; ++step) {
    t.ui.pointer_at({start.x + (end.x - start.x) * step / 4.0f, start.y + (end.y - start.y) * step / 4.0f});
    t.frame();
  }
  t.ui.pointer_up();
  t.frame();
  EXPECT_EQ(t.f.ui.layer_names, (Names{"Middle", "Top", "Base"}));
  EXPECT_EQ(project.layers, (Names{"Middle", "Top", "Base"}));
  // Base goes from index 0 to 2, so the choice {0} becomes {2}. The store's copy and the project's
  // are both checked, because a move has to keep them alike.
  EXPECT_EQ(t.f.toolpaths.toolpaths.at("Cut").vector_selected_layers, std::vector<std::uint64_t>{2});
  EXPECT_EQ(project.toolpaths().at("Cut").vector_selected_layers, std::vector<std::uint64_t>{2});
}

TEST(DrawingsTabView, KeepOutSwitchAddsTheLayerAndItsZoneHeight) {
  Tab t;
  t.frame();
  EXPECT_FALSE(t.controls.contains("layers_zone_height"));
  t.click("layers_keep_out");
  t.frame();
  EXPECT_TRUE(t.f.project().keep_out_enabled);
  EXPECT_EQ(t.f.ui.layer_names, (Names{"Layer 1", "Keep-out"}));
  EXPECT_EQ(t.f.ui.active_layer, 1u);
  EXPECT_TRUE(t.controls.contains("layers_zone_height"));
  EXPECT_TRUE(t.controls.contains("layer_Keep-out"));
  EXPECT_TRUE(t.painted("Draw on the Keep-out layer. Its shapes are never cut."));
  t.click("layers_keep_out");
  // The switch is drawn below the layer rows, so the rows show its effect one frame after the
  // click.
  t.frame();
  EXPECT_FALSE(t.f.project().keep_out_enabled);
  EXPECT_FALSE(t.controls.contains("layer_Keep-out")) << "the keep-out row hides while keep-out is off";
}

}  // namespace drawings_tab_tests
}  // namespace app::drawings_list_view
