// The 3D and stock renderers made on first use, with the real driver under
// a virtual display (run by app/tests/xvfb_run.sh).

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include "app/gfx/stock_gpu.hpp"
#include "app/gfx/testing/gl_context.hpp"
#include "app/gfx/viewport_3d_gfx.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/sim3d/model_draws.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/ui/sim3d/paint_callbacks.hpp"

namespace app::sim3d_ui {
namespace paint_callbacks_xtest {

bool ready_3d(const ui_memory::UiMemory& memory) { return memory.get_or(slots::viewport_3d_gfx_ready, false); }
bool ready_stock(const ui_memory::UiMemory& memory) {
  return memory.get_or(slots::material_removal_gfx_ready, false);
}

// Nothing is made while the toolkit has no renderer (as in the tests that
// run the interface without a window); with one, the first ask makes both
// kinds and sets their flags.
class RenderersOnFirstUse : public gfx_testing::GlContextTest {};

TEST_F(RenderersOnFirstUse, AreMadeWhenAskedForOnceTheToolkitDraws) {
  ImGui::CreateContext();

  ui_memory::UiMemory memory;
  make_3d_renderers_on_first_use(memory);
  make_stock_renderer_on_first_use(memory);
  EXPECT_FALSE(ready_3d(memory));
  EXPECT_FALSE(ready_stock(memory));
  EXPECT_EQ(gfx::viewport_3d::resources().models, nullptr);
  EXPECT_EQ(gfx::stock::resources(), nullptr);

  ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
  make_3d_renderers_on_first_use(memory);
  make_stock_renderer_on_first_use(memory);
  EXPECT_TRUE(ready_3d(memory));
  EXPECT_TRUE(ready_stock(memory));
  EXPECT_NE(gfx::viewport_3d::resources().models, nullptr);
  EXPECT_NE(gfx::viewport_3d::resources().lines, nullptr);
  EXPECT_NE(gfx::stock::resources(), nullptr);

  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
}

}  // namespace paint_callbacks_xtest
}  // namespace app::sim3d_ui
