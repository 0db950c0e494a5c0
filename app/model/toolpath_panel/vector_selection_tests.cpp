/*
 * Checks the texts, slots and rows behind a toolpath's choice of vectors. The fixture builds a
 * small project with three layers for the tests on layers and modes; the others make their own
 * shapes or memory. Most checks call one function and then read the slot it wrote, and one goes on
 * to feed a stored cut order into the next frame's selection step. Slots are also checked for
 * being absent, since an unwanted write would replace the user's selection.
 */
#include "app/model/toolpath_panel/vector_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_selection.hpp"
#include "app/model/toolpath_panel/selection_memory.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace vector_selection_tests {

using namespace app::toolpath_panel;
using Indices = std::vector<std::uint64_t>;
using Selection = std::vector<std::size_t>;

TEST(VectorSelection, SummaryAndHeadingTexts) {
  EXPECT_EQ(selection_summary_text(1), "1 vector selected");
  EXPECT_EQ(selection_summary_text(3), "3 vectors selected");
  EXPECT_EQ(selection_summary_text(0), "\u26a0 No vectors selected");
  EXPECT_EQ(name_group_heading(true, false), "Operation name");
  EXPECT_EQ(name_group_heading(false, true), "Operation name");
  EXPECT_EQ(name_group_heading(false, false), "Toolpath name");
}

// The tab starts at 1 so that the change to 0 can be seen. The second take must find nothing, or
// the panel would scroll again on each frame.
TEST(VectorSelection, ViewAsksForTheAppliedToTabAndOneScroll) {
  app::ui_memory::UiMemory memory;
  memory.set<std::size_t>(app::slots::toolpath_selection_tab, 1);
  request_selection_view(memory);
  EXPECT_EQ(memory.get<std::size_t>(app::slots::toolpath_selection_tab), 0u);
  EXPECT_TRUE(take_selection_scroll_request(memory));
  EXPECT_FALSE(take_selection_scroll_request(memory));
}

// Five shapes on layers 0, 2, 1, 2, 0 of three layers, the second hidden.
struct LayersFixture : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;

  void SetUp() override {
    project.layers = {"Engrave", "Cut", "Score"};
    // Two entries for three layers on purpose: the last layer has no visibility of its own.
    project.layer_visibility = {true, false};
    for (const std::uint64_t layer : {0u, 2u, 1u, 2u, 0u}) {
      core::drawing::Shape shape = core::drawing::testing::square(0, 0, 10);
      shape.layer_index = layer;
      project.drawing().add_shape(std::move(shape), project.undo_manager());
    }
  }
  // No shape has index 99, so a slot that was never written cannot be mistaken for an empty
  // selection.
  Selection selected() const { return memory.get_or(app::slots::selected_indices, Selection{99}); }
};

// Layers keep the order they were ticked in, 2 before 0, while the shapes come out ascending: 1
// and 3 lie on layer 2, 0 and 4 on layer 0.
TEST_F(LayersFixture, TickingLayersKeepsTheirOrderAndSelectsTheirShapesAscending) {
  tick_layer(memory, project, 2, true);
  tick_layer(memory, project, 0, true);
  // Ticking a layer again must not add it twice, or the check below would see {2, 0, 2}.
  tick_layer(memory, project, 2, true);
  EXPECT_EQ(memory.get(app::slots::vector_selected_layers), (Indices{2, 0}));
  EXPECT_EQ(selected(), (Selection{0, 1, 3, 4}));

  // Unticking keeps the shapes of the layer that is still ticked.
  tick_layer(memory, project, 2, false);
  EXPECT_EQ(memory.get(app::slots::vector_selected_layers), (Indices{0}));
  EXPECT_EQ(selected(), (Selection{0, 4}));
}

// Only a stored false hides a layer, so "Score", which lies past the end of the visibility list,
// keeps its plain name.
TEST_F(LayersFixture, AHiddenLayerIsNamedSoAndALayerWithoutVisibilityCountsAsShown) {
  const std::vector<LayerRow> rows = layer_rows(project, Indices{2});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].label, "Engrave");
  EXPECT_FALSE(rows[0].ticked);
  EXPECT_EQ(rows[1].label, "Cut (hidden)");
  EXPECT_TRUE(rows[1].hidden);
  EXPECT_EQ(rows[2].label, "Score");
  EXPECT_FALSE(rows[2].hidden);
  EXPECT_TRUE(rows[2].ticked);
}

// Goes from "layers" to "manual" and back, then repeats a mode, as only a change may touch the
// selection.
TEST_F(LayersFixture, ChangingTheModeKeepsOrDropsTheCurrentShapes) {
  memory.set(app::slots::vector_selection_mode, "layers");
  apply_selection_mode(memory, "manual", Selection{1, 3});
  EXPECT_EQ(selected(), (Selection{1, 3}));
  EXPECT_EQ(memory.get(app::slots::vector_selection_mode), "manual");

  apply_selection_mode(memory, "layers", Selection{1, 3});
  // An empty selection here was really written, as a missing slot would read as 99.
  EXPECT_EQ(selected(), Selection{});

  // The same mode again writes no selection.
  memory.remove(app::slots::selected_indices);
  // The slot was removed first, so any write by this call would make it reappear.
  apply_selection_mode(memory, "layers", Selection{1, 3});
  EXPECT_FALSE(memory.contains(app::slots::selected_indices));
}

// Rows move both up and down the list; a move onto itself and a position equal to the size are
// refused at either end.
TEST(VectorSelection, ADroppedRowMovesAndTheOrderGoesWhereTheModeReadsIt) {
  const Selection order{7, 8, 9};
  EXPECT_EQ(reordered(order, 2, 0), (Selection{9, 7, 8}));
  EXPECT_EQ(reordered(order, 0, 2), (Selection{8, 9, 7}));
  EXPECT_FALSE(reordered(order, 1, 1).has_value());
  EXPECT_FALSE(reordered(order, 3, 0).has_value());
  EXPECT_FALSE(reordered(order, 0, 3).has_value());

  app::ui_memory::UiMemory memory;
  store_reordered_selection(memory, "manual", {9, 7, 8});
  EXPECT_EQ(memory.get(app::slots::selected_indices), (Selection{9, 7, 8}));
  // A manual order must not leave a layer cut order behind, which would later rearrange the layer
  // selection.
  EXPECT_FALSE(memory.contains(app::slots::vector_layer_cut_order));

  store_reordered_selection(memory, "layers", {8, 9, 7});
  EXPECT_EQ(memory.get(app::slots::vector_layer_cut_order), (Indices{8, 9, 7}));
  // The next frame's layer selection comes out in the dragged order.
  EXPECT_EQ(app::toolpath_panel::apply_vector_layer_cut_order(memory, {7, 8, 9}), (Selection{8, 9, 7}));
}

TEST(VectorSelection, ANewToolpathGroupsShapesImportedTogether) {
  std::vector<core::drawing::Shape> shapes;
  for (int i = 0; i < 4; ++i) shapes.push_back(core::drawing::testing::square(i * 20.0f, 0, 10));
  // Group 5 comes first in the drawing although its id is the larger, so numbering by id would
  // give a different label.
  shapes[0].vector_group_id = 5;
  shapes[1].vector_group_id = 3;
  shapes[2].vector_group_id = 3;
  shapes[3].vector_group_id = 3;

  // Mixes the order and adds an index past the four shapes. Shape 0 is left out, yet its group
  // still counts in the numbering.
  const Selection selection{3, 1, 2, 42};
  EXPECT_TRUE(shows_grouped_list(false, shapes, selection));
  EXPECT_FALSE(shows_grouped_list(true, shapes, selection));
  const std::vector<GroupedRow> grouped = grouped_rows(shapes, selection);
  ASSERT_EQ(grouped.size(), 1u);
  EXPECT_EQ(grouped[0].label, "Group 2") << "group 3 starts after group 5's first shape";
  EXPECT_EQ(grouped[0].members.size(), 3u);

  const std::vector<OrderedRow> rows = ordered_rows(shapes, selection);
  ASSERT_EQ(rows.size(), 3u) << "an index past the shapes has no row";
  // The ordered rows follow the selection, so shape 3 comes first, unlike the grouped list, which
  // follows the drawing.
  EXPECT_EQ(rows[0].shape, 3u);
  EXPECT_TRUE(rows[0].label.starts_with("1. "));
  EXPECT_TRUE(rows[2].label.starts_with("3. "));
}

// Shape 1 is selected twice but gets one row, and two shapes without a group get a row each.
TEST(VectorSelection, AShapeOutsideAnyGroupIsListedByName) {
  std::vector<core::drawing::Shape> shapes{core::drawing::testing::square(0, 0, 10),
                                           core::drawing::testing::circle(20, 0, 5)};
  const std::vector<GroupedRow> rows = grouped_rows(shapes, Selection{1, 0, 1});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].group.has_value());
  EXPECT_FALSE(rows[0].label.empty());
  EXPECT_NE(rows[0].label, rows[1].label);
  // The only index is past the shapes, so it can ask for no grouped list.
  EXPECT_FALSE(shows_grouped_list(false, shapes, Selection{9}));
  EXPECT_FALSE(shows_grouped_list(false, shapes, Selection{0, 1})) << "nothing imported together: rows to drag";
}

}  // namespace vector_selection_tests
