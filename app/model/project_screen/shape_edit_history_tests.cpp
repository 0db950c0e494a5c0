
/*
 * Checks that deleting a drawing shape and stepping through the history keeps three records in
 * agreement: the drawing's shapes, the project's stored toolpaths and the toolpath store. A test
 * builds a small project, deletes one shape through delete_drawing_shape_at_index, then goes back
 * and forward through the shared undo and redo dispatch. SIMULATOR_RELOAD_REQUESTED is a global
 * flag, so the tests that read it clear it before the deletion.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/toolpath_sync/testing/shape_edits.hpp"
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
using namespace toolpath_sync::testing;

// The shared fixture, with Ctrl+Z and Ctrl+Y as the project screen carries
// them out.
struct Edited : toolpath_sync::testing::Edited {
  using toolpath_sync::testing::Edited::Edited;

  // Builds fresh UI memory, UI state and services for each step, so the project and the store
  // alone carry anything over from one step to the next.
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

// Toolpaths refer to shapes by index, so removing shape 2 of six turns P's {1, 2, 5} into {1, 4}:
// 1 stays, 2 drops out and 5 moves down. Q's {0} lies below the gap and keeps its value.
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
  // An empty undo history after a single step proves that the shape and the toolpath lists were
  // recorded together.
  EXPECT_FALSE(e.project.project.undo_manager().can_undo());
  e.history(false);
  EXPECT_EQ(e.store_shapes("P"), (std::vector<std::uint64_t>{1, 4}));
  EXPECT_EQ(e.project.project.drawing().shapes().size(), 5u);
}

TEST(ShapeEditHistory, DeletingTheOnlyShapeEmptiesTheToolpathAndAsksForAReload) {
  Edited e(3, {profile_on("P", {1}), profile_on("Q", {0, 2})});
  SIMULATOR_RELOAD_REQUESTED = false;
  delete_drawing_shape_at_index(e.project, 1, e.store);
  // P stays as an entry in both places, but without shapes and without a body.
  EXPECT_TRUE(e.store_shapes("P").empty());
  EXPECT_TRUE(e.store.toolpaths.at("P").gcode.empty());
  EXPECT_TRUE(e.project_shapes("P").empty());
  EXPECT_TRUE(e.project.project.toolpaths().at("P").gcode.empty());
  // Q never used shape 1, yet its 2 has to become 1 because the last shape moved down.
  EXPECT_EQ(e.store_shapes("Q"), (std::vector<std::uint64_t>{0, 1}));
  // Reads the flag and clears it in one operation, so the request does not leak into a later test.
  EXPECT_TRUE(SIMULATOR_RELOAD_REQUESTED.exchange(false));
  e.history(true);
  EXPECT_EQ(e.store_shapes("P"), std::vector<std::uint64_t>{1});
  EXPECT_FALSE(e.store.toolpaths.at("P").gcode.empty()) << "the body comes back with the shape";
}

TEST(ShapeEditHistory, ARasterImageTakesItsLaserToolpathAlongAndUndoPutsItBackInPlace) {
  // Photo is placed second among the toolpaths so that putting it back in place can be told from
  // appending it. The image follows the two plain shapes and therefore has index 2.
  Edited e(2, {profile_on("First", {0}), laser_image("Photo", {2}), profile_on("Middle", {1}),
               profile_on("Last", {0, 1})},
           {image_shape("Photo", 50.0f)});
  // A copy, taken now because the deletion removes the entry it comes from.
  const ps::Toolpath stored_photo = e.project.project.toolpaths().at("Photo");
  delete_drawing_shape_at_index(e.project, 2, e.store);
  EXPECT_EQ(e.store_order(), (std::vector<std::string>{"First", "Middle", "Last"}));
  EXPECT_EQ(names_of(e.project.project.toolpaths()), (std::vector<std::string>{"First", "Middle", "Last"}));
  EXPECT_FALSE(e.project.project.toolpath_visibility().contains("Photo"));

  e.history(true);
  // The undo must have restored the image before the order and the index 2 below mean anything.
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
