#include "app/model/project_screen/shortcuts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/shapes/shape.hpp"

// A deleted shape and its toolpaths' shape lists come back on Ctrl+Z and go
// again on Ctrl+Y, as the project screen carries them out.

namespace app::project_screen {
namespace shape_edit_history_tests {

namespace ps = core::project_store;
namespace d = core::drawing;
using core_types::units::Unit;
using toolpath_model::Toolpath;
using toolpath_sync::delete_drawing_shape_at_index;
using toolpath_sync::project_form;
using toolpath_sync::SIMULATOR_RELOAD_REQUESTED;
using toolpath_sync::sync_project_toolpaths;
using toolpath_sync::ToolpathStore;

std::vector<std::string> names_of(const ps::ToolpathMap& toolpaths) {
  std::vector<std::string> out;
  for (const auto& [name, toolpath] : toolpaths) out.push_back(name);
  return out;
}

Toolpath profile_on(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.shape_indices = std::move(shapes);
  t.gcode = core_types::SharedText(std::string("G1 X1 Y1\n"));
  return t;
}

Toolpath laser_image(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_laser(std::move(name), "Image");
  t.shape_indices = std::move(shapes);
  t.laser_raster_image = ps::PersistedLaserLuma{2, 1, {0, 255}};
  t.laser_raster_world_bounds = std::array{0.0f, 0.0f, 10.0f, 5.0f};
  return t;
}

d::Shape circle_at(float x) { return d::Shape("c" + std::to_string(static_cast<int>(x)), 0, d::Circle{x, 0.0f, 2.0f}); }

d::Shape image_shape(std::string name, float x) {
  return d::Shape(std::move(name), 0, d::RasterImage{x, 0.0f, 10.0f, 5.0f});
}

// `count` circles and the toolpaths, in project and store alike.
struct Edited {
  ps::ProjectStore project;
  ToolpathStore store;

  Edited(std::size_t count, const std::vector<Toolpath>& toolpaths, std::vector<d::Shape> more = {}) {
    for (std::size_t i = 0; i < count; ++i) project.project.drawing().add_shape(circle_at(10.0f * i), project.project.undo_manager());
    for (d::Shape& shape : more) project.project.drawing().add_shape(std::move(shape), project.project.undo_manager());
    project.project.undo_manager().undo_stack.clear();
    for (const Toolpath& t : toolpaths) store.toolpaths.edit().insert({t.name, t});
    project.project.toolpaths() = project_form(store);
    sync_project_toolpaths(project, store);
  }
  std::vector<std::uint64_t> store_shapes(const std::string& name) const { return store.toolpaths.at(name).shape_indices; }
  std::vector<std::uint64_t> project_shapes(const std::string& name) const {
    return project.project.toolpaths().at(name).shape_indices;
  }
  std::vector<std::string> store_order() const {
    std::vector<std::string> out;
    for (const auto& [name, t] : store.toolpaths) out.push_back(name);
    return out;
  }
  // Ctrl+Z and Ctrl+Y as the project screen carries them out.
  void history(bool undo) {
    ui_memory::UiMemory memory;
    state::UiState ui;
    bool panel_open = false;
    project_screen::ProjectServices services;
    project_screen::FrameState frame{memory, project, store, ui, panel_open, core::settings::Theme::Dark, services};
    if (undo) project_screen::undo_dispatch(frame);
    else project_screen::redo_dispatch(frame);
  }
};

TEST(ShapeEditHistory, DeletingAShapeMovesTheIndicesAboveItDown) {
  Edited e(6, {profile_on("P", {1, 2, 5}), profile_on("Q", {0})});
  SIMULATOR_RELOAD_REQUESTED = false;
  delete_drawing_shape_at_index(e.project, 2, e.store);
  EXPECT_EQ(e.store_shapes("P"), (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(e.project_shapes("P"), (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(e.store_shapes("Q"), std::vector<std::uint64_t>{0});
  EXPECT_FALSE(e.store.toolpaths.at("P").gcode.empty()) << "the body stays for a toolpath with shapes";
  EXPECT_EQ(e.project.project.drawing().shapes().size(), 5u);
  EXPECT_FALSE(SIMULATOR_RELOAD_REQUESTED.load());

  // One undo step gives the shape and the toolpath's shapes back.
  e.history(true);
  EXPECT_EQ(e.project.project.drawing().shapes().size(), 6u);
  EXPECT_EQ(e.store_shapes("P"), (std::vector<std::uint64_t>{1, 2, 5}));
  EXPECT_EQ(e.project_shapes("P"), (std::vector<std::uint64_t>{1, 2, 5}));
  EXPECT_FALSE(e.project.project.undo_manager().can_undo());
  e.history(false);
  EXPECT_EQ(e.store_shapes("P"), (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(e.project.project.drawing().shapes().size(), 5u);
}

TEST(ShapeEditHistory, DeletingTheOnlyShapeEmptiesTheToolpathAndAsksForAReload) {
  Edited e(3, {profile_on("P", {1}), profile_on("Q", {0, 2})});
  SIMULATOR_RELOAD_REQUESTED = false;
  delete_drawing_shape_at_index(e.project, 1, e.store);
  EXPECT_TRUE(e.store_shapes("P").empty());
  EXPECT_TRUE(e.store.toolpaths.at("P").gcode.empty());
  EXPECT_TRUE(e.project_shapes("P").empty());
  EXPECT_TRUE(e.project.project.toolpaths().at("P").gcode.empty());
  EXPECT_EQ(e.store_shapes("Q"), (std::vector<std::uint64_t>{0, 1}));
  EXPECT_TRUE(SIMULATOR_RELOAD_REQUESTED.exchange(false));
  e.history(true);
  EXPECT_EQ(e.store_shapes("P"), std::vector<std::uint64_t>{1});
  EXPECT_FALSE(e.store.toolpaths.at("P").gcode.empty()) << "the body comes back with the shape";
}

TEST(ShapeEditHistory, ARasterImageTakesItsLaserToolpathAlongAndUndoPutsItBackInPlace) {
  Edited e(2, {profile_on("First", {0}), laser_image("Photo", {2}), profile_on("Middle", {1}),
               profile_on("Last", {0, 1})},
           {image_shape("Photo", 50.0f)});
  const ps::Toolpath stored_photo = e.project.project.toolpaths().at("Photo");
  delete_drawing_shape_at_index(e.project, 2, e.store);
  EXPECT_EQ(e.store_order(), (std::vector<std::string>{"First", "Middle", "Last"}));
  EXPECT_EQ(names_of(e.project.project.toolpaths()), (std::vector<std::string>{"First", "Middle", "Last"}));
  EXPECT_FALSE(e.project.project.toolpath_visibility().contains("Photo"));

  e.history(true);
  ASSERT_EQ(e.project.project.drawing().shapes().size(), 3u);
  EXPECT_EQ(e.store_order(), (std::vector<std::string>{"First", "Photo", "Middle", "Last"}));
  EXPECT_EQ(names_of(e.project.project.toolpaths()), (std::vector<std::string>{"First", "Photo", "Middle", "Last"}));
  EXPECT_EQ(e.store_shapes("Photo"), std::vector<std::uint64_t>{2});
  EXPECT_EQ(e.project.project.toolpaths().at("Photo").laser_raster_image, stored_photo.laser_raster_image);

  // And redo takes it away again.
  e.history(false);
  EXPECT_EQ(e.store_order(), (std::vector<std::string>{"First", "Middle", "Last"}));
  EXPECT_EQ(e.project.project.drawing().shapes().size(), 2u);
}

}  // namespace shape_edit_history_tests
}  // namespace app::project_screen
