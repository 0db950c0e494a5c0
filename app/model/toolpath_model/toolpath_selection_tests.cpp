#include "app/model/toolpath_model/toolpath_selection.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/model/project_screen/project_frame.hpp"
#include "app/model/shell/shell_slots.hpp"
#include "app/model/toolpath_panel/toolpath_panel_slots.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpath_model {
namespace toolpath_selection_tests {

namespace d = core::drawing;
using core_types::units::Unit;
using Indices = std::vector<std::size_t>;
using ui_memory::Id;

d::Shape raster() { return d::Shape("image", 0, d::RasterImage{}); }
d::Shape circle() { return core::drawing::testing::circle(0, 0, 1); }
d::Shape line(std::vector<std::pair<float, float>> points) {
  d::Polyline p;
  for (const auto& [x, y] : points) p.points.push_back({x, y});
  return d::Shape("line", 0, p);
}
d::Shape grouped(std::uint32_t id) {
  d::Shape s = circle();
  s.vector_group_id = id;
  return s;
}

TEST(RasterSelection, OneImageIsKept) {
  // 0 image, 1 circle, 2 image, 3 image.
  const std::vector<d::Shape> shapes = {raster(), circle(), raster(), raster()};
  const struct {
    const char* what;
    Indices previous;
    Indices selection;
    Indices kept;
  } cases[] = {
      {"the image selected before", {2}, {0, 1, 2, 3}, {1, 2}},
      {"else the first new one", {}, {3, 1, 0}, {3, 1}},
      {"an earlier image no longer selected", {0}, {1, 3, 2}, {1, 3}},
      {"no image", {0}, {1}, {1}},
      {"an index past the shapes stays", {}, {9, 0, 2}, {9, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keep_one_raster_image(shapes, c.previous, c.selection), c.kept);
  }
}

TEST(LayerCutOrder, RememberedOrderFirstThenTheRest) {
  ui_memory::UiMemory memory;
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {3, 1, 2}), (Indices{3, 1, 2}));
  memory.set(app::slots::vector_layer_cut_order, {5, 2, 9});
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {1, 2, 5}), (Indices{5, 2, 1}));
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {7, 9, 8}), (Indices{9, 7, 8}));
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {2, 2}), (Indices{2, 2})) << "each remembered index taken once";
}

TEST(VectorImportGroups, OrderedByTheirFirstShape) {
  const std::vector<d::Shape> shapes = {circle(), grouped(7), grouped(3), grouped(7), circle(), grouped(3), grouped(1)};
  const VectorImportGroups groups = vector_import_group_metadata(shapes);
  EXPECT_EQ(groups.members.at(7), (Indices{1, 3}));
  EXPECT_EQ(groups.members.at(3), (Indices{2, 5}));
  EXPECT_EQ(groups.members.at(1), (Indices{6}));
  EXPECT_EQ(groups.positions, (std::map<std::uint32_t, std::size_t>{{7, 0}, {3, 1}, {1, 2}}));
}

TEST(VcarveSelection, OpenLinesAndImagesCannotBeCarved) {
  const std::vector<d::Shape> shapes = {circle(), line({{0, 0}, {1, 0}, {1, 1}}), line({{0, 0}, {1, 0}, {1, 1}, {0, 0}}),
                                        raster(), line({{0, 0}, {1, 0}})};
  const struct {
    Indices selection;
    bool blocked;
  } cases[] = {{{0}, false}, {{1}, true}, {{2}, false}, {{3}, true}, {{4}, true}, {{0, 2, 42}, false}, {{}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(selection_has_non_vcarve_text(shapes, c.selection), c.blocked) << ::testing::PrintToString(c.selection);
  }
}

TEST(SelectionRestore, LayersOrManual) {
  ui_memory::UiMemory memory;
  Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
  t.vector_selection_mode = "layers";
  t.vector_selected_layers = {1, 3};
  t.shape_indices = {4, 2};
  restore_toolpath_vector_selection(memory, t);
  EXPECT_EQ(memory.get(app::slots::vector_selection_mode), "layers");
  EXPECT_EQ(memory.get(app::slots::vector_selected_layers), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {2, 4, 5}), (Indices{4, 2, 5}));

  t.vector_selection_mode = "Layers";
  restore_toolpath_vector_selection(memory, t);
  EXPECT_EQ(memory.get(app::slots::vector_selection_mode), "manual");
  EXPECT_EQ(memory.get(app::slots::vector_selected_layers), std::vector<std::uint64_t>{});
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {2, 4, 5}), (Indices{2, 4, 5}));
}

TEST(VcarvePanel, FlagThenEditedToolpathThenMode) {
  ToolpathMap store;
  store.insert({"Carve", Toolpath::new_vcarve_for_unit("Carve", Unit::Millimeter)});
  store.insert({"Profile", Toolpath::new_for_unit("Profile", Unit::Millimeter)});
  struct Case {
    const char* what;
    bool shown;
    bool flag;
    const char* edited;
    const char* mode;
    bool active;
  };
  const Case cases[] = {
      {"panel closed", false, true, "Carve", "VCarve", false},
      {"the panel's flag", true, true, "Profile", "", true},
      {"editing a V-carve", true, false, "Carve", "", true},
      {"editing a profile whatever the mode", true, false, "Profile", "VCarve", false},
      {"a new inlay", true, false, nullptr, "Inlay", true},
      {"an unknown name falls to the mode", true, false, "Gone", "VCarve", true},
      {"mode letter case counts", true, false, nullptr, "vcarve", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_memory::UiMemory memory;
    memory.set(app::slots::show_toolpath_panel, c.shown);
    memory.set<bool>(Id("toolpath_panel_is_vcarve"), c.flag);
    if (c.edited) memory.set(app::slots::edit_toolpath_name, c.edited);
    memory.set<std::string>(Id("toolpath_panel_mode"), c.mode);
    EXPECT_EQ(vcarve_toolpath_panel_active(memory, store), c.active);
  }
}

}  // namespace toolpath_selection_tests
}  // namespace app::toolpath_model
