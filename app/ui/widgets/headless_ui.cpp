/*
 * Runs ImGui frames in memory for widget tests. The constructor creates a private context on a
 * shared font atlas and gives it a fixed display size, time step and theme. Input calls write into
 * ImGui's state between frames, and begin_frame and end_frame enclose the test body in one window.
 * Recorded shapes and tooltips last until the next frame begins.
 */
#include "app/ui/widgets/headless_ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/theme/theme.hpp"

namespace app::widgets {
namespace {

constexpr int kActivateKey = 32;  // index of Space in KeysDown

// One font atlas for every headless context: building the interface font
// in all its sizes once per test would dominate the test time. It is built
// by the theme's own installer in a first context that stays alive.
ImFontAtlas* shared_atlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();
    // CreateContext does not replace a context that is already current, so the switch is explicit
    // and the caller's context is put back afterwards.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* boot = ImGui::CreateContext(a);
    ImGui::SetCurrentContext(boot);
    theme::apply_to_context(false);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Called for its effect: it builds the atlas now, and the returned pixels are not used.
    a->GetTexDataAsRGBA32(&pixels, &w, &h);
    ImGui::SetCurrentContext(previous);
    return a;
  }();
  return atlas;
}

}  // namespace

HeadlessUi::HeadlessUi(bool light, Vec2 display) : display_(display) {
  ImFontAtlas* atlas = shared_atlas();
  // The destructor makes this context current again, so instances that overlap must be destroyed
  // in reverse order of creation.
  previous_ = ImGui::GetCurrentContext();
  context_ptr_ = ImGui::CreateContext(atlas);
  ImGui::SetCurrentContext(context_ptr_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(display.x, display.y);
  io.DeltaTime = 1.0f / 60.0f;
  // Keyboard navigation must be on for Space to activate a focused item.
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.KeyMap[ImGuiKey_Space] = kActivateKey;
  io.FontDefault = theme::interface_font(13.0f);
  io.MousePos = ImVec2(-1000.0f, -1000.0f);
  set_theme(light);
}

HeadlessUi::~HeadlessUi() {
  ImGui::DestroyContext(context_ptr_);
  ImGui::SetCurrentContext(previous_);
}

void HeadlessUi::set_theme(bool light) {
  ImGui::SetCurrentContext(context_ptr_);
  theme::apply_style_for_theme(light);
  theme::refresh_accent_visuals();
}

void HeadlessUi::pointer_at(Vec2 p) { ImGui::GetIO().MousePos = ImVec2(p.x, p.y); }
void HeadlessUi::pointer_down() { ImGui::GetIO().MouseDown[0] = true; }
void HeadlessUi::pointer_up() { ImGui::GetIO().MouseDown[0] = false; }

void HeadlessUi::focus(std::uint32_t id) { focus_id_ = id; }
void HeadlessUi::press_activate_key() { ImGui::GetIO().KeysDown[kActivateKey] = true; }
void HeadlessUi::release_activate_key() { ImGui::GetIO().KeysDown[kActivateKey] = false; }

void HeadlessUi::begin_frame() {
  ImGui::SetCurrentContext(context_ptr_);
  painter_.clear();
  context_.reset();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(display_.x, display_.y));
  // Begin reads the padding, so it can be popped straight after; windows opened by the body keep
  // the theme's own padding.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::Begin("##headless", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar();
  if (focus_id_ != 0) {
    // Applied here because ImGui needs the current window to set focus. The request is cleared
    // after one use.
    ImGui::SetFocusID(focus_id_, ImGui::GetCurrentWindow());
    ImGuiContext& g = *ImGui::GetCurrentContext();
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    focus_id_ = 0;
  }
}

void HeadlessUi::end_frame() {
  ImGui::End();
  ImGui::Render();
}

}  // namespace app::widgets
