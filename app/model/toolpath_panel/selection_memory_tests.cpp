/*
 * Checks the remembered cut order, the restoring of a toolpath's selection and the V-carve panel
 * test, each against an interface memory of its own. The restore test reads the cut order back
 * through apply_vector_layer_cut_order, so the writing and the reading side are checked together.
 */
#include "app/model/toolpath_panel/selection_memory.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"

namespace app::toolpath_panel {
namespace selection_memory_tests {

using core_types::units::Unit;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using Indices = std::vector<std::size_t>;
using ui_memory::Id;

TEST(LayerCutOrder, RememberedOrderFirstThenTheRest) {
  ui_memory::UiMemory memory;
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {3, 1, 2}), (Indices{3, 1, 2}));
  memory.set(app::slots::vector_layer_cut_order, {5, 2, 9});
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {1, 2, 5}), (Indices{5, 2, 1}));
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {7, 9, 8}), (Indices{9, 7, 8}));
  // The remembered 2 takes the first entry and the second is appended as part of the rest, so a
  // repeated index is not lost.
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {2, 2}), (Indices{2, 2})) << "each remembered index taken once";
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
  // The order comes from the toolpath's shape list {4, 2}; 5 is not in it and goes last.
  EXPECT_EQ(apply_vector_layer_cut_order(memory, {2, 4, 5}), (Indices{4, 2, 5}));

  t.vector_selection_mode = "Layers";
  // The memory still holds the layers and order from above, so this also proves that manual mode
  // clears them.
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
  // The rows go down the order of the checks, and several set a lower check to the opposite
  // answer: the flag wins over an edited profile, and an edited profile wins over the VCarve mode.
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
    // Written by the slot's plain name, so the rows that need the flag also fail if the slot is
    // renamed.
    memory.set<bool>(Id("toolpath_panel_is_vcarve"), c.flag);
    // A null name leaves the slot unset, which is how a new toolpath looks; the memory made for
    // each row keeps it so.
    if (c.edited) memory.set(app::slots::edit_toolpath_name, c.edited);
    memory.set<std::string>(Id("toolpath_panel_mode"), c.mode);
    EXPECT_EQ(vcarve_toolpath_panel_active(memory, store), c.active);
  }
}

}  // namespace selection_memory_tests
}  // namespace app::toolpath_panel
