/*
 * Exercises the click that adds a shape to a toolpath while manual fill tuning is on. A Bench
 * holds interface memory, a project with two squares and a store with one toolpath; a test sets up
 * a toolpath, clicks at a world position and reads back the store and the memory. Two outcomes are
 * kept apart throughout: whether the click was taken, which is the return value, and whether the
 * toolpath changed, which shows in its shape list and in the toolpaths_updated key.
 */
#include "app/model/canvas/fill_tune.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas::fill_tune {
namespace fill_tune_tests {

namespace drawing = core::drawing;
using core::gcode::tool_compensation::ProfileType;
using ui_memory::Id;

// Two squares side by side; the toolpath "T" works on the first.
struct Bench {
  ui_memory::UiMemory memory;
  core::project_store::Project project;
  toolpath_sync::ToolpathStore store;

  // Shape order matters here: A is added first and gets index 0, B gets index 1, and the expected
  // lists in the tests are written with those numbers. The undo manager is a local that ends with
  // the constructor, since no test looks at the history of this setup.
  explicit Bench(toolpath_model::Toolpath t) {
    core::undo_manager::UndoManager scratch;
    project.drawing().add_shape(drawing::Shape("A", 0, drawing::Square{.center_x = 0, .center_y = 0, .width = 20, .height = 20}),
                                scratch);
    project.drawing().add_shape(drawing::Shape("B", 0, drawing::Square{.center_x = 50, .center_y = 0, .width = 20, .height = 20}),
                                scratch);
    // Replaces whatever shapes the fixture toolpath came with, so a successful click on B takes
    // the list from one entry to two.
    t.shape_indices = {0};
    store.toolpaths.edit().insert({"T", std::move(t)});
    // These three keys together turn tuning on with a toolpath named. The selection test removes
    // them one at a time and expects the click to be refused.
    memory.set(slots::pocket_manual_tune_canvas_active, true);
    memory.set(slots::show_toolpath_panel, true);
    memory.set(slots::edit_toolpath_name, std::string("T"));
  }
  // The point (50, 0) is the centre of B, which spans 40 to 60 in x, and lies well clear of A,
  // which ends at x = 10.
  bool click_b() { return handle_fill_tune_click(memory, project, store, 50, 0); }
  const toolpath_model::Toolpath& t() const { return store.toolpaths.at("T"); }
};

toolpath_model::Toolpath pocket() {
  toolpath_model::Toolpath t = project_screen::testing::ui_toolpath("T");
  t.profile_type = ProfileType::Pocket;
  return t;
}

TEST(FillTune, OnlyPocketsAndLaserFillsAreTunedButEveryNamedClickIsTaken) {
  struct Case {
    const char* name;
    toolpath_model::Toolpath toolpath;
    bool tuned;
  };
  toolpath_model::Toolpath profile = project_screen::testing::ui_toolpath("T");
  toolpath_model::Toolpath laser_fill = profile;
  laser_fill.machining = toolpath_model::Machining::laser;
  laser_fill.laser_ui_operation = "Fill";
  toolpath_model::Toolpath laser_raster = laser_fill;
  laser_raster.laser_ui_operation = "Raster Engrave";
  toolpath_model::Toolpath laser_line = laser_fill;
  laser_line.laser_ui_operation = "Line";
  // Drill and v-carve start from the pocket, so their profile type still says Pocket. They show
  // that the machining kind must be checked as well as the profile type.
  toolpath_model::Toolpath drill = pocket();
  drill.machining = toolpath_model::Machining::drill;
  toolpath_model::Toolpath vcarve = pocket();
  vcarve.machining = toolpath_model::Machining::vcarve;
  const Case cases[] = {
      {"pocket", pocket(), true},
      {"laser fill", laser_fill, true},
      {"laser raster engrave, stored as a fill", laser_raster, true},
      {"outside profile", profile, false},
      {"laser line", laser_line, false},
      {"drill", drill, false},
      {"v-carve", vcarve, false},
  };
  for (const Case& c : cases) {
    Bench b(c.toolpath);
    // The click is taken even for the kinds that are not tuned; only the two checks below depend
    // on the kind.
    EXPECT_TRUE(b.click_b()) << c.name;
    EXPECT_EQ(b.t().shape_indices.size(), c.tuned ? 2u : 1u) << c.name;
    EXPECT_EQ(b.memory.get<bool>(slots::toolpaths_updated).has_value(), c.tuned) << c.name;
  }
}

TEST(FillTune, ClicksAreLeftToSelectionUnlessTuningIsOnWithTheToolpathNamed) {
  struct Case {
    const char* name;
    std::string_view off;
  };
  const Case cases[] = {
      {"tuning off", slots::pocket_manual_tune_canvas_active.key()},
      {"panel closed", slots::show_toolpath_panel.key()},
      {"no toolpath named", slots::edit_toolpath_name.key()},
  };
  for (const Case& c : cases) {
    Bench b(pocket());
    // A new Bench has all three keys set, so exactly one condition is missing in each round.
    b.memory.remove(Id(c.off));
    EXPECT_FALSE(b.click_b()) << c.name;
    EXPECT_EQ(b.t().shape_indices, (std::vector<std::uint64_t>{0})) << c.name;
  }
  Bench missing(pocket());
  // The edited name still says "T" here, yet T must stay unchanged: the tune key decides which
  // toolpath is meant when both are present.
  missing.memory.set(slots::pocket_manual_tune_toolpath_key, std::string("gone"));
  EXPECT_TRUE(missing.click_b()) << "a named toolpath that is missing still takes the click";
  EXPECT_EQ(missing.t().shape_indices, (std::vector<std::uint64_t>{0}));
}

TEST(FillTune, AChangeBecomesTheToolpathsShapesAndBothSelections) {
  Bench b(pocket());
  ASSERT_TRUE(b.click_b());
  EXPECT_EQ(b.t().shape_indices, (std::vector<std::uint64_t>{0, 1}));
  // The selections are stored as size_t while the toolpath keeps uint64_t, so the same two indices
  // need a second vector of the other type.
  const std::vector<std::size_t> expected{0, 1};
  EXPECT_EQ(b.memory.get<std::vector<std::size_t>>(slots::selected_indices), expected);
  EXPECT_EQ(b.memory.get<std::vector<std::size_t>>(slots::canvas_selected_indices), expected);
  // A click on nothing changes nothing but is still taken.
  b.memory.remove(slots::toolpaths_updated);
  EXPECT_TRUE(handle_fill_tune_click(b.memory, b.project, b.store, 500, 500));
  EXPECT_FALSE(b.memory.contains(slots::toolpaths_updated));
}

}  // namespace fill_tune_tests
}  // namespace app::canvas::fill_tune
