/*
 * Presses the join tool on a frame fixture with the real services behind it, so the toolbar rules
 * and the drawing's join run together. Each test puts the selection into memory, presses, then
 * reads back the shapes, the selection and the two change markers.
 */
#include "app/model/toolbar/program_toolbar_services.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"

namespace app::toolbar {
namespace program_toolbar_services_tests {

using drawing_ops::testing::polyline;
using drawing_ops::testing::put_shapes;
using drawing_ops::testing::shape_names;
using project_screen::testing::Frame;
using ui_memory::Id;

std::vector<std::size_t> canvas_selection(const Frame& f) {
  return f.memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
}

TEST(ProgramQuickJoin, JoiningTwoLinesSelectsTheJoinedShapeAndMarksTheChange) {
  Frame f;
  put_shapes(f.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{15, 0}, {25, 0}})});
  // The selection is given in reverse order. The two lines have a gap of 5 between x = 10 and x =
  // 15.
  f.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{1, 0});
  ProgramToolbarServices services;
  FrameState frame = f.state();
  press(Tool::join_line, frame, services);

  EXPECT_EQ(shape_names(f.project()), std::vector<std::string>{"Joined Vectors 1"});
  // Index 1 no longer exists after the join, so the selection has to be rewritten.
  EXPECT_EQ(canvas_selection(f), std::vector<std::size_t>{0});
  EXPECT_TRUE(f.project().has_unsaved_changes);
  EXPECT_TRUE(f.memory.get_or(slots::toolpaths_updated, false));
}

TEST(ProgramQuickJoin, ABridgeWithoutAMergedShapeKeepsTheTargetsSelectedAndNothingToDoChangesNothing) {
  Frame f;
  put_shapes(f.store, {polyline("a", {{0, 0}, {10, 0}}), polyline("b", {{15, 0}, {25, 0}})});
  ProgramToolbarServices services;
  FrameState frame = f.state();
  f.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{0, 1});
  press(Tool::join_line, frame, services);
  // The joined path alone: its ends get a bridge line of their own.
  f.memory.set(slots::canvas_selected_indices, std::vector<std::size_t>{0});
  // The first join set this marker; removing it lets the later check speak for the second press
  // alone.
  f.memory.remove(slots::toolpaths_updated);
  press(Tool::join_line, frame, services);
  EXPECT_EQ(shape_names(f.project()), (std::vector<std::string>{"Joined Vectors 1", "Join Line 2"}));
  // The bridge line is appended at index 1, and the selection stays on the path.
  EXPECT_EQ(canvas_selection(f), std::vector<std::size_t>{0});
  EXPECT_TRUE(f.memory.get_or(slots::toolpaths_updated, false));

  // Now every end is touched: nothing happens and nothing is marked.
  f.memory.remove(slots::toolpaths_updated);
  // The earlier joins left this set, so it is cleared before the press that must not touch it.
  f.project().has_unsaved_changes = false;
  press(Tool::join_line, frame, services);
  EXPECT_EQ(f.project().drawing().shapes().size(), 2u);
  EXPECT_FALSE(f.project().has_unsaved_changes);
  EXPECT_FALSE(f.memory.contains(slots::toolpaths_updated));
}

}  // namespace program_toolbar_services_tests
}  // namespace app::toolbar
