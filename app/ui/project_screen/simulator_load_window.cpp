/*
 * Draws two ImGui windows for a running load: a dimming sheet over the whole work area and, above
 * it, the centred progress window. It keeps no state of its own: the caller passes the progress in
 * each frame and acts on the returned Cancel click.
 */
#include "app/ui/project_screen/simulator_load_window.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/model/shell/test_state.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::project_screen_view {

namespace {

constexpr float kMinWidth = 320.0f;
constexpr const char* kCancelHint =
    "Stop loading and keep the current simulation. Use this if a very large job is taking too long or loading seems "
    "stuck (Esc).";

std::string percent_text(float progress) {
  // Clamped before rounding, so 1.7 reads 100% and a negative value 0%. Rounding goes to the
  // nearest whole number: 0.456 gives 46%, and 0.996 already gives 100%.
  const long percent = std::lround(std::clamp(progress, 0.0f, 1.0f) * 100.0f);
  return std::to_string(percent) + "%";
}

}  // namespace

bool show_simulator_load_window(const sim::LoadProgressView& view) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The dimmed screen: a window over the panels, which also keeps their
  // clicks from them, and the load window over it. Both are put in front
  // every frame without taking the focus: focusing a window ends a press
  // in another one, and Cancel would never see its release.
  ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(viewport->WorkSize, ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // An alpha of 64 out of 255 lets about three quarters of the screen behind show through.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 64));
  ImGui::Begin("simulator_load_overlay", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
  // The sheet goes to the front first and the load window after it, which leaves the load window
  // on top.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();

  bool cancel = false;
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // The window sizes itself to its content, so this minimum keeps its width steady for short
  // status texts.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kMinWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::Begin("Loading toolpaths", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::Dummy(ImVec2(kMinWidth, 0.0f));
    ImGui::TextUnformatted(view.status.c_str());
    ImGui::TextUnformatted(percent_text(view.progress).c_str());
    ImGui::ProgressBar(std::clamp(view.progress, 0.0f, 1.0f), ImVec2(kMinWidth, 0.0f), "");
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const widgets::Rect row_rect = widgets::Rect::from_min_size({at.x, at.y}, {kMinWidth, 24.0f});
    widgets::Region row(row_rect, widgets::Direction::right_to_left, theme::current_style());
    widgets::Response button = widgets::add_cancel_button(row, "Cancel");
    row.show_hover_text(button, kCancelHint);
    test_state::note_control("simulator_load_cancel",
                             {button.rect.min.x, button.rect.min.y, button.rect.width(), button.rect.height()});
    cancel = button.clicked;
    // The button is drawn in a region of its own over this spot. The dummy reserves the row's 24
    // points in ImGui's layout, so that the window grows to hold it.
    ImGui::Dummy(ImVec2(kMinWidth, 24.0f));
  }
  ImGui::End();
  return cancel;
}

}  // namespace app::project_screen_view
