/*
 * Exercises the rules for layers: naming, adding, deleting and moving them, the height text of
 * keep-out zones, and moving shapes from layer to layer. Layer state sits in several places at
 * once: the project, the toolpath store, and the working names, colours and current layer in the
 * frame's ui. Toolpaths name layers by index, so the tests for deleting and moving compare project
 * and store after each change of numbering. The larger cases set up a Frame, run a rule and read
 * the result back from those places.
 */
#include "app/model/drawings_list/layers_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::drawings_list {
namespace layers_rules_tests {

namespace ps = core::project_store;
using project_screen::testing::Frame;
using Layers = std::vector<std::uint64_t>;
using Names = std::vector<std::string>;
using core::settings::Theme;

// The tests read results back from f.ui after a call that was given just this value, so
// WorkingLayers has to refer to the ui's fields. The frame must outlive it.
WorkingLayers working_of(Frame& f) { return {f.ui.layer_names, f.ui.layer_colors, f.ui.active_layer}; }

// Three layers, the third current, and a toolpath that cuts layers 0 and 2
// held alike by project and store.
void three_layers_cut_by_layers(Frame& f) {
  ps::Project& project = f.project();
  project.layers = {"Layer 1", "Layer 2", "Layer 3"};
  // The colour, visibility and lock lists run parallel to the names, one entry per layer.
  project.layer_colors.assign(3, ps::kDefaultLayerColor);
  project.layer_visibility.assign(3, true);
  project.layer_locked.assign(3, false);
  project.current_layer = 2;
  ps::Toolpath cut = project_screen::testing::toolpath("Cut", {0});
  // In this mode the layers in vector_selected_layers matter to the tests; the shape index 0 is
  // just what the helper needs to build a toolpath.
  cut.vector_selection_mode = "layers";
  cut.vector_selected_layers = {0, 2};
  project.toolpaths().insert({"Cut", cut});
  // Runs after the insert, so that the store receives "Cut" as well; store_layers looks it up by
  // that name.
  toolpath_sync::sync_project_toolpaths(f.store, f.toolpaths);
  // The working copy starts out equal to the project, so a difference after a call comes from the
  // rule under test.
  f.ui.layer_names = project.layers;
  f.ui.layer_colors = project.layer_colors;
  f.ui.active_layer = 2;
}

Layers store_layers(const Frame& f) { return f.toolpaths.toolpaths.at("Cut").vector_selected_layers; }
Layers project_layers(Frame& f) { return f.project().toolpaths().at("Cut").vector_selected_layers; }

// Two layers start the count at 3, but "Layer 3" is taken, so the answer is "Layer 4"; the free
// number 2 is not filled in. With "Top", "Layer 3" and "Layer 4" the count starts at 4, which is
// taken too, and ends at 5.
TEST(NextLayerName, CountsUpFromOneMoreThanTheLayers) {
  EXPECT_EQ(next_layer_name({"Layer 1", "Layer 3"}), "Layer 4");
  EXPECT_EQ(next_layer_name({"Layer 1"}), "Layer 2");
  EXPECT_EQ(next_layer_name({}), "Layer 1");
  EXPECT_EQ(next_layer_name({"Top", "Layer 3", "Layer 4"}), "Layer 5");
}

TEST(AddLayer, NewLayerIsCurrentAndAsksForTheFocus) {
  Frame f;
  f.ui.layer_names = {"Layer 1", "Layer 3"};
  // One colour for two names: the list has to grow to two before the new layer's colour can land
  // at index 2, beside its name.
  f.ui.layer_colors = {ps::kDefaultLayerColor};
  add_layer(working_of(f), f.project(), Theme::Light, f.memory);
  EXPECT_EQ(f.ui.layer_names, (Names{"Layer 1", "Layer 3", "Layer 4"}));
  ASSERT_EQ(f.ui.layer_colors.size(), 3u) << "a short colour list is padded first";
  EXPECT_EQ(f.ui.layer_colors[2], state::kLightThemeLayerColor);
  EXPECT_EQ(f.ui.active_layer, 2u);
  EXPECT_EQ(drawing_ops::selection_records::focus_request(f.memory), std::optional<std::size_t>(2));
  EXPECT_EQ(f.project().layer_visibility.size(), 3u);
  EXPECT_EQ(f.project().layer_locked.size(), 3u);
}

// The cut on layers 0 and 2 loses 2 and keeps 0. The current layer was the deleted one, so the
// index falls back to 1, the last layer left.
TEST(DeleteLayerEverywhere, StoreFollowsTheProjectsLayerChoices) {
  Frame f;
  three_layers_cut_by_layers(f);
  ASSERT_TRUE(delete_layer_everywhere(f.store, f.toolpaths, working_of(f), 2));
  EXPECT_EQ(project_layers(f), Layers{0});
  EXPECT_EQ(store_layers(f), Layers{0}) << "the store drops the deleted layer as the project does";
  EXPECT_EQ(f.ui.layer_names, (Names{"Layer 1", "Layer 2"}));
  EXPECT_EQ(f.ui.layer_colors.size(), 2u);
  EXPECT_EQ(f.ui.active_layer, 1u) << "the second layer becomes current";

  // Writing the store back must not bring the old numbers back.
  toolpath_sync::save_toolpaths_to_project(f.store, f.toolpaths);
  EXPECT_EQ(project_layers(f), Layers{0});
}

// With layer 1 gone, old layer 2 is numbered 1, so the choice {0, 2} becomes {0, 1} and still
// means "Layer 1" and "Layer 3". The current index drops from 2 to 1 for the same reason.
TEST(DeleteLayerEverywhere, LayersAboveTheDeletedOneMoveDown) {
  Frame f;
  three_layers_cut_by_layers(f);
  ASSERT_TRUE(delete_layer_everywhere(f.store, f.toolpaths, working_of(f), 1));
  EXPECT_EQ(store_layers(f), (Layers{0, 1}));
  EXPECT_EQ(project_layers(f), (Layers{0, 1}));
  EXPECT_EQ(f.ui.active_layer, 1u);
}

TEST(DeleteLayerEverywhere, RefusedDeletionChangesNothing) {
  Frame f;
  three_layers_cut_by_layers(f);
  EXPECT_FALSE(delete_layer_everywhere(f.store, f.toolpaths, working_of(f), 0)) << "the first layer stays";
  // Three layers have the indices 0 to 2, so 3 is the first index past the end.
  EXPECT_FALSE(delete_layer_everywhere(f.store, f.toolpaths, working_of(f), 3));
  EXPECT_EQ(store_layers(f), (Layers{0, 2}));
  EXPECT_EQ(f.ui.layer_names.size(), 3u);
  EXPECT_EQ(f.ui.active_layer, 2u);
}

TEST(MoveLayerEverywhere, ToolpathsFollowTheMovedLayer) {
  Frame f;
  three_layers_cut_by_layers(f);
  f.ui.layer_names[0] = "Base";  // a working rename goes into the project first
  // Moving row 0 to place 2 maps 0 to 2, 1 to 0 and 2 to 1. The choice {0, 2} therefore becomes
  // {2, 1}: each entry is replaced where it stands and the list is not sorted.
  ASSERT_TRUE(move_layer_everywhere(f.store, f.toolpaths, working_of(f), Theme::Dark, 0, 2));
  EXPECT_EQ(f.ui.layer_names, (Names{"Layer 2", "Layer 3", "Base"}));
  EXPECT_EQ(store_layers(f), (Layers{2, 1}));
  EXPECT_EQ(project_layers(f), (Layers{2, 1}));
  EXPECT_EQ(f.ui.active_layer, 1u) << "the current layer moves with its row";
  // Place 5 does not exist among three layers; the refusal must leave the numbers from the first
  // move as they are.
  EXPECT_FALSE(move_layer_everywhere(f.store, f.toolpaths, working_of(f), Theme::Dark, 0, 5));
  EXPECT_EQ(store_layers(f), (Layers{2, 1}));
}

// Spaces around a number are ignored and an empty text clears the height. Negative, infinite and
// unreadable texts keep the old height. A text that leads to the same height, such as "3" over 3
// or blanks over none, is no change and must not mark the project.
TEST(ZoneHeight, TypedTextsAndWhatTheFieldShows) {
  const struct {
    const char* typed;
    std::optional<float> before;
    std::optional<float> after;
    bool changed;
  } cases[] = {
      {"2.50", std::nullopt, 2.5f, true},  {" 4 ", 1.0f, 4.0f, true},
      {"-1", 3.0f, 3.0f, false},           {"abc", 3.0f, 3.0f, false},
      {"inf", std::nullopt, std::nullopt, false}, {"", 3.0f, std::nullopt, true},
      {"  ", std::nullopt, std::nullopt, false},  {"3", 3.0f, 3.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ps::Project project;
    project.keep_out_clearance = c.before;
    // Starts from a known false, so that the flag checked below can come just from the call.
    project.has_unsaved_changes = false;
    ui_memory::UiMemory memory;
    EXPECT_EQ(apply_zone_height_text(project, memory, c.typed), c.changed);
    EXPECT_EQ(project.keep_out_clearance, c.after);
    EXPECT_EQ(project.has_unsaved_changes, c.changed);
    // The simulator's keep-out check reads the height.
    EXPECT_EQ(memory.get_or(slots::toolpaths_updated, false), c.changed);
  }
  EXPECT_EQ(zone_height_text(2.5f), "2.5");
  EXPECT_EQ(zone_height_text(12.5f), "12.5");
  EXPECT_EQ(zone_height_text(3.0f), "3");
  // At most three decimals are shown, without trailing zeros. 0.0625 is exact in binary, so the
  // tie goes to the even digit: 0.062, not 0.063.
  EXPECT_EQ(zone_height_text(0.0625f), "0.062");
  EXPECT_EQ(zone_height_text(std::nullopt), "") << "the hint \"Any\" shows instead";
}

TEST(KeepOutZones, CountText) {
  EXPECT_EQ(keep_out_zone_count_text(0), "Draw on the Keep-out layer. Its shapes are never cut.");
  EXPECT_EQ(keep_out_zone_count_text(1), "1 zone");
  EXPECT_EQ(keep_out_zone_count_text(4), "4 zones");
}

TEST(KeepOutZones, SwitchingOffDeselectsTheZones) {
  Frame f;
  std::optional<std::size_t> edited;
  // Switching on adds the "Keep-out" layer at index 1 and makes it current, which the shape placed
  // on layer 1 below depends on.
  set_keep_out_zones(f.store, working_of(f), Theme::Dark, true, f.memory, edited);
  ASSERT_EQ(f.ui.layer_names, (Names{"Layer 1", "Keep-out"}));
  EXPECT_EQ(f.ui.active_layer, 1u);
  // Takes the undo steps of the added shapes, so they stay out of the project's own history.
  core::undo_manager::UndoManager scratch;
  f.project().drawing().add_shape(project_screen::testing::circle("Plain", 0), scratch);
  core::drawing::Shape clamp = project_screen::testing::circle("Clamp", 20);
  clamp.layer_index = 1;
  f.project().drawing().add_shape(clamp, scratch);
  // Both shapes are selected and the clamp is edited; switching off must drop index 1 from both
  // places and keep the plain shape at index 0.
  f.memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, {0, 1});
  edited = 1;

  set_keep_out_zones(f.store, working_of(f), Theme::Dark, false, f.memory, edited);
  EXPECT_FALSE(f.project().keep_out_enabled);
  EXPECT_EQ(f.canvas_selection(), std::vector<std::size_t>{0});
  EXPECT_FALSE(edited);
  EXPECT_EQ(f.ui.active_layer, 0u);
}

TEST(MoveToLayer, ItemsLeaveOutAnUnusedKeepOutLayer) {
  ps::Project project;
  EXPECT_FALSE(move_to_layer_offered(project, 1)) << "one layer";
  project.layers = {"Layer 1", "Keep-out", "Top"};
  project.layer_keep_out = {false, true, false};
  // Each item carries its index in the full layer list, so "Top" keeps 2 although it is the second
  // item offered.
  const std::vector<std::pair<std::size_t, std::string>> off{{0, "Layer 1"}, {2, "Top"}};
  EXPECT_EQ(move_to_layer_items(project), off);
  EXPECT_TRUE(move_to_layer_offered(project, 1));
  EXPECT_FALSE(move_to_layer_offered(project, 0)) << "no shapes";
  project.keep_out_enabled = true;
  EXPECT_EQ(move_to_layer_items(project).size(), 3u);
}

TEST(MoveToLayer, OntoTheKeepOutLayerTheStoreLosesTheShapes) {
  Frame f;
  core::undo_manager::UndoManager scratch;
  f.project().drawing().add_shape(project_screen::testing::circle("A", 0), scratch);
  f.project().drawing().add_shape(project_screen::testing::circle("B", 20), scratch);
  std::optional<std::size_t> edited;
  set_keep_out_zones(f.store, working_of(f), Theme::Dark, true, f.memory, edited);
  // Goes into the store alone. The project can show "Cut" afterwards just because the move saves
  // the store's toolpaths into it first.
  f.toolpaths.toolpaths.edit().insert({"Cut", project_screen::testing::ui_toolpath("Cut", {0, 1})});

  // Shape B, index 1, goes to the keep-out layer 1 and so leaves the toolpath, while A stays. B
  // remains in the drawing, so no shape index shifts.
  ASSERT_TRUE(move_shapes_to_layer(f.store, f.toolpaths, f.memory, {1}, 1));
  EXPECT_EQ(f.toolpaths.toolpaths.at("Cut").shape_indices, std::vector<std::uint64_t>{0});
  EXPECT_EQ(f.project().toolpaths().at("Cut").shape_indices, std::vector<std::uint64_t>{0})
      << "the store's toolpath reached the project before the shapes left it";
  EXPECT_TRUE(f.memory.get_or<bool>(slots::toolpaths_updated, false));
  EXPECT_FALSE(move_shapes_to_layer(f.store, f.toolpaths, f.memory, {1}, 1)) << "already there";
}

}  // namespace layers_rules_tests
}  // namespace app::drawings_list
