/*
 * Queues two line paints in one headless frame and reads the draw list's callbacks back in order,
 * checking that each paint is followed by a reset and still points to its own data.
 */
#include "app/ui/sim3d/paint_callbacks.hpp"

#include <imgui.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/model/sim3d/line_sets.hpp"
#include "app/ui/widgets/headless_ui.hpp"

namespace app::sim3d_ui {
namespace paint_callbacks_tests {

// The callbacks of the window's draw list: the set id each 3D paint carries,
// 0 for a render-state reset.
std::vector<std::uint64_t> callbacks_of(const ImDrawList* list) {
  std::vector<std::uint64_t> out;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    if (cmd.UserCallback == nullptr) continue;
    if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
      out.push_back(0);
    } else {
      // The cast holds only for lists whose other callbacks are all line paints.
      out.push_back(static_cast<const sim3d::LinesCall*>(cmd.UserCallbackData)->set.id);
    }
  }
  return out;
}

TEST(PaintCallbacks, EachPaintIsFollowedByAResetAndKeepsItsOwnCall) {
  widgets::HeadlessUi ui;
  const sim3d::LineSet a = sim3d::LineSet::make({});
  const sim3d::LineSet b = sim3d::LineSet::make({});
  std::vector<std::uint64_t> seen;
  ui.frame([&](widgets::Region&) {
    sim3d::LinesCall call;
    call.set = a;
    add_lines_paint(ImGui::GetWindowDrawList(), call);
    call.set = b;
    add_lines_paint(ImGui::GetWindowDrawList(), call);
    // Read inside the frame, while the stored calls are still alive. Had the list kept pointers to
    // the reused local, this would give b, 0, b, 0.
    seen = callbacks_of(ImGui::GetWindowDrawList());
  });
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{a.id, 0, b.id, 0}));
}

}  // namespace paint_callbacks_tests
}  // namespace app::sim3d_ui
