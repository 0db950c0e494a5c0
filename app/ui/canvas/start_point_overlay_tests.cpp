/*
 * Follows a start-point dot from pointer to paint: a circle with a profile toolpath is projected
 * onto a view, one pointer step is handled, and the dots worked out afterwards are painted into a
 * recorder. The recorded circles are then checked for number, order, colour, size and place. A
 * slot in memory switches the selection on and off.
 */
#include "app/ui/canvas/start_point_overlay.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/ui/widgets/painter.hpp"
#include "core/shapes/shape.hpp"

namespace app::start_point_overlay {
namespace start_point_overlay_tests {

namespace sps = start_point_selection;
using ui_memory::Id;
using widgets::Shape;

TEST(StartPointOverlay, PaintsTheDotsThenTheHoveredOneOnTop) {
  // A circle under a profile, the view showing the job at its own size
  // moved by (300, 200).
  core::project_store::ProjectStore project;
  core::drawing::Circle circle;
  circle.radius = 10.0f;
  project.project.drawing().add_shape(core::drawing::Shape("c", 0, circle), project.project.undo_manager());
  toolpath_sync::ToolpathStore store;
  toolpath_model::Toolpath profile =
      toolpath_model::Toolpath::new_for_unit("P", core_types::units::Unit::Millimeter);
  profile.profile_type = toolpath_model::ProfileType::OnLine;
  // Index 0 is the circle, the one shape added to the drawing above.
  profile.shape_indices = {0};
  store.toolpaths.edit().insert({"P", profile});
  ui_memory::UiMemory memory;
  memory.set<bool>(slots::start_point_select_active, true);
  sps::SimulatorView simulator;
  simulator.selected_toolpath = "P";
  // World y points up and screen y down, hence the minus: the top of the circle, (0, 10), lands at
  // (300, 190).
  simulator.project_toolpath_3d_to_2d = [](float x, float y, float) { return sps::PointF32{300.0f + x, 200.0f - y}; };
  const sps::ViewRect view{{0.0f, 0.0f}, {600.0f, 400.0f}};

  // The pointer 3 points right of the top dot (300, 190).
  sps::handle_start_point_selection(simulator, {true, sps::PointF32{303.0f, 190.0f}, false, false}, memory, project,
                                    view, store);
  widgets::RecordingPainter painter;
  paint_start_point_selection_overlay(painter, sps::start_point_overlay_dots(simulator, memory, project.project, view, store));

  const std::vector<Shape> dots = painter.of_kind(Shape::Kind::circle_filled);
  // Eight small dots and the hovered one, which comes last.
  ASSERT_EQ(dots.size(), 9u);
  EXPECT_EQ(painter.shapes().size(), 9u) << "no outlines";
  for (std::size_t k = 0; k < 8; ++k) {
    EXPECT_EQ(dots[k].color, (widgets::Color32{0, 200, 100, 115})) << k;
    // The recorded rectangle bounds the circle, so its width is the diameter: 8 here for a radius
    // of 4, and 14 below for a radius of 7.
    EXPECT_NEAR(dots[k].rect.width(), 8.0f, 1e-4) << k;
  }
  const Shape& hovered = dots.back();
  EXPECT_EQ(hovered.color, (widgets::Color32{0, 200, 100, 255}));
  EXPECT_NEAR(hovered.rect.width(), 14.0f, 1e-4);
  // The large dot is centred on the candidate at x = 300, not on the pointer at 303.
  EXPECT_NEAR((hovered.rect.min.x + hovered.rect.max.x) / 2.0f, 300.0f, 1e-3);
  EXPECT_NEAR((hovered.rect.min.y + hovered.rect.max.y) / 2.0f, 190.0f, 1e-3);

  // With selection switched off nothing is painted.
  memory.set<bool>(slots::start_point_select_active, false);
  // Without this the nine circles of the first paint would still be in the recorder.
  painter.clear();
  paint_start_point_selection_overlay(painter, sps::start_point_overlay_dots(simulator, memory, project.project, view, store));
  EXPECT_TRUE(painter.shapes().empty());
}

}  // namespace start_point_overlay_tests
}  // namespace app::start_point_overlay
