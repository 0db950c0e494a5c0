/*
 * Draws the project screen as two borderless toolkit windows stacked over the main viewport,
 * installs the theme, and applies the Tab rule to text fields. Within a frame the top bar has to
 * come first: it leaves its height and a flag in the object, and the screen below uses both to
 * find where it starts and then clears the flag. Control rectangles go to the test state along the
 * way.
 */
#include "app/ui/app_screens.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/model/keyboard_shortcuts.hpp"
#include "app/model/test_state.hpp"
#include "app/ui/canvas/canvas_area.hpp"
#include "app/ui/theme/theme.hpp"

namespace app::app_screens {
namespace {

ImVec4 vec(theme::Color32 c) { return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// NoBringToFrontOnFocus keeps a click on a panel from raising it over floating windows.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;

void note_rect(const char* name, ImVec2 min, ImVec2 max) {
  test_state::note_control(name, {min.x, min.y, max.x - min.x, max.y - min.y});
}

// A panel filling the rectangle, in the panel colour; `body` draws inside.
template <class Body>
void panel(const char* id, ImVec2 pos, ImVec2 size, bool margins, bool grid, Body&& body) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  // Begin reads the background, rounding, border and padding, so they are pushed before it and
  // popped straight after; the body then draws with the ordinary style.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(theme::current_style().visuals.panel_fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  if (!margins) ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const bool visible = ImGui::Begin(id, nullptr, kPanelFlags);
  if (!margins) ImGui::PopStyleVar();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  if (visible) {
    if (grid) theme::paint_grid_background(ImGui::GetWindowDrawList(), pos, ImVec2(pos.x + size.x, pos.y + size.y));
    body();
  }
  note_rect(id, pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // The toolkit wants End for every Begin, also when Begin returned false.
  ImGui::End();
}

}  // namespace

void ImGuiStyleTarget::apply_theme(core::settings::Theme theme) {
  // The accents go on second, over the style just applied. A theme other than Light takes the
  // false branch.
  theme::apply_style_for_theme(theme == core::settings::Theme::Light);
  theme::refresh_accent_visuals();
}

void ImGuiStyleTarget::refresh_accent_visuals() { theme::refresh_accent_visuals(); }

void ProjectPanels::show_options_menu(MyApp&) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImGuiStyle& style = ImGui::GetStyle();
  // One row plus half the usual padding above and below: a row of 20 with padding 8 gives 4 + 20 +
  // 4 = 28.
  top_bar_height_ = ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y / 2.0f;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.WindowPadding.x, style.WindowPadding.y / 2.0f));
  const ImVec2 pos = viewport->WorkPos;
  const ImVec2 size(viewport->WorkSize.x, top_bar_height_);
  panel("top_panel", pos, size, true, false, [&] {
    // The menu row of the project screen goes here. A rule separates the
    // bar from the screen below.
    const theme::Stroke rule = theme::current_style().visuals.noninteractive.bg_stroke;
    const theme::Color32 c = rule.color;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, pos.y + size.y - 0.5f),
                                        ImVec2(pos.x + size.x, pos.y + size.y - 0.5f),
                                        IM_COL32(c.r, c.g, c.b, c.a), rule.width);
  });
  ImGui::PopStyleVar();
  top_bar_drawn_ = true;
}

void ProjectPanels::show_drawing_screen(MyApp& app) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Without a bar this frame the screen takes the whole work area. With a bar of 28 in a height of
  // 800 it starts at 28 and is 772 high.
  const float top = top_bar_drawn_ ? top_bar_height_ : 0.0f;
  top_bar_drawn_ = false;
  panel("project_screen", ImVec2(viewport->WorkPos.x, viewport->WorkPos.y + top),
        ImVec2(viewport->WorkSize.x, viewport->WorkSize.y - top), true, false, [&app] {
          // The Draw tab until the screen's frame hosts it: the canvas
          // above, the bottom canvas bar in the last 46 points.
          if (const FrameEnvironment* env = app.frame_environment()) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const ImVec2 room = ImGui::GetContentRegionAvail();
            // Clamped so that a window shorter than the bar gives an empty canvas, not a negative
            // height.
            const float canvas_height = std::max(room.y - canvas_ui::kBottomBarHeight, 0.0f);
            canvas_ui::show_canvas_area(app, *env, {{at.x, at.y}, {at.x + room.x, at.y + canvas_height}});
            // The canvas moves the layout cursor, so the bar's place is set from the corner saved
            // before it.
            ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + canvas_height));
            widgets::Region root = widgets::Region::root();
            canvas_ui::show_bottom_canvas_bar(root, app.memory(), app.state.store.project, room.x);
          }
        });
}

// An active id of 0 means that nothing has focus and becomes an empty optional. The rule is asked
// in that case too.
void select_text_on_tab_focus(ui_memory::UiMemory& memory, const input::InputSnapshot& input) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID active = g.ActiveId;
  const std::optional<std::uint64_t> focused = active != 0 ? std::optional<std::uint64_t>(active) : std::nullopt;
  if (!keyboard_shortcuts::tab_focus_selects_text(memory, static_cast<std::uint64_t>(g.FrameCount), input, focused)) {
    return;
  }
  // The active item may be a button or a slider; the state is null then and nothing is selected.
  if (ImGuiInputTextState* state = ImGui::GetInputTextState(active)) state->SelectAll();
}

void note_last_item(const char* name) {
  // The rectangle is that of the item submitted last, so call this directly after the item.
  if (test_state::recording()) note_rect(name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

}  // namespace app::app_screens
