#include "app/ui/sim3d/paint_callbacks.hpp"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <utility>

#include "app/gfx/stock_gpu.hpp"
#include "app/gfx/viewport_3d_gfx.hpp"

namespace app::sim3d_ui {
namespace {

// The calls of the frame being built. The draw data of a frame is rendered
// before the next frame starts, so the first call of a new frame drops the
// old ones. A deque keeps the addresses the callbacks hold.
struct FrameCalls {
  int frame = -1;
  std::deque<sim3d::ModelsCall> models;
  std::deque<sim3d::LinesCall> lines;
  std::deque<sim::material_removal::MaterialRemovalStockCallback> stock;
};

FrameCalls& frame_calls() {
  static FrameCalls calls;
  const int now = ImGui::GetFrameCount();
  if (calls.frame != now) {
    calls.frame = now;
    calls.models.clear();
    calls.lines.clear();
    calls.stock.clear();
  }
  return calls;
}

gfx::viewport_3d::PaintTarget paint_target() {
  const ImGuiIO& io = ImGui::GetIO();
  return {static_cast<int>(std::lround(io.DisplaySize.x * io.DisplayFramebufferScale.x)),
          static_cast<int>(std::lround(io.DisplaySize.y * io.DisplayFramebufferScale.y)),
          io.DisplayFramebufferScale.x};
}

void paint_models_callback(const ImDrawList*, const ImDrawCmd* cmd) {
  gfx::viewport_3d::paint_models(*static_cast<const sim3d::ModelsCall*>(cmd->UserCallbackData), paint_target());
}

void paint_lines_callback(const ImDrawList*, const ImDrawCmd* cmd) {
  gfx::viewport_3d::paint_lines(*static_cast<const sim3d::LinesCall*>(cmd->UserCallbackData), paint_target());
}

void paint_stock_callback(const ImDrawList*, const ImDrawCmd* cmd) {
  const gfx::viewport_3d::PaintTarget target = paint_target();
  gfx::stock::paint_stock(*static_cast<const sim::material_removal::MaterialRemovalStockCallback*>(cmd->UserCallbackData),
                          target.width, target.height);
}

// Runs `make` the first time only and reports its failure. Nothing is made
// while the toolkit has no renderer, and so no GL context (tests that run
// the interface without a window).
template <class Make>
void make_once(bool& tried, Make make) {
  if (tried || ImGui::GetCurrentContext() == nullptr || ImGui::GetIO().BackendRendererName == nullptr) return;
  tried = true;
  if (core_types::Status made = make(); !made) std::fprintf(stderr, "Quarn CNC: %s\n", made.message().c_str());
}

}  // namespace

void make_3d_renderers_on_first_use(ui_memory::UiMemory& memory) {
  static bool tried = false;
  make_once(tried, [&] { return gfx::viewport_3d::initialize_viewport_3d_gfx(memory); });
}

void make_stock_renderer_on_first_use(ui_memory::UiMemory& memory) {
  static bool tried = false;
  make_once(tried, [&] { return gfx::stock::initialize_material_removal_gfx_resources(memory); });
}

void add_models_paint(ImDrawList* list, sim3d::ModelsCall call) {
  FrameCalls& calls = frame_calls();
  calls.models.push_back(std::move(call));
  list->AddCallback(paint_models_callback, &calls.models.back());
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void add_lines_paint(ImDrawList* list, sim3d::LinesCall call) {
  FrameCalls& calls = frame_calls();
  calls.lines.push_back(std::move(call));
  list->AddCallback(paint_lines_callback, &calls.lines.back());
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void add_stock_paint(ImDrawList* list, sim::material_removal::MaterialRemovalStockCallback call) {
  FrameCalls& calls = frame_calls();
  calls.stock.push_back(std::move(call));
  list->AddCallback(paint_stock_callback, &calls.stock.back());
  list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

}  // namespace app::sim3d_ui
