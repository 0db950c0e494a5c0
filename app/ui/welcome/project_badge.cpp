#include "app/ui/welcome/project_badge.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/model/welcome/splash_layout.hpp"
#include "app/ui/app_screens.hpp"
#include "app/ui/widgets/text_fit.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/welcome/illustrations.hpp"
#include "app/ui/welcome/welcome_widgets.hpp"

namespace app::welcome_screen {

using theme::Color32;
using welcome_widgets::paint_text;
using welcome_widgets::text_size;
using welcome_widgets::u32;

namespace {

std::string elided(float size, const std::string& text, float width) {
  return widgets::elide_text_to_width(text, width, size);
}

}  // namespace

void show_project_kind_badge(const core::project_store::Project& project) {
  const theme::Visuals& v = theme::current_style().visuals;
  const Color32 accent = card_accent(v.dark_mode);
  const bool laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  ImDrawList* list = ImGui::GetWindowDrawList();

  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(50.0f, 24.0f));
  const ImVec2 max(min.x + 50.0f, min.y + 24.0f);
  const auto faded = [&](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 80.0 / 255.0)); };
  list->AddRectFilled(min, max, u32(v.faint_bg), 4.0f);
  list->AddRect(min, max, u32(Color32{faded(accent.r), faded(accent.g), faded(accent.b), 80}), 4.0f, 0, 1.0f);
  list->PushClipRect(min, max, true);
  const ImVec2 c((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
  if (laser) {
    draw_laser_illustration(list, ImVec2(c.x - 50.0f, c.y - 50.0f), ImVec2(c.x + 50.0f, c.y + 50.0f), true);
  } else {
    draw_cnc_illustration(list, ImVec2(c.x - 50.0f, c.y - 50.0f), ImVec2(c.x + 50.0f, c.y + 50.0f), true);
  }
  list->PopClipRect();

  ImGui::SameLine();
  const std::string word = machine_kind_word(project);
  const ImVec2 word_pos = ImGui::GetCursorScreenPos();
  const ImVec2 word_size = text_size(11.0f, word);
  ImGui::Dummy(ImVec2(word_size.x, 24.0f));
  paint_text(list, 11.0f, ImVec2(word_pos.x, word_pos.y + (24.0f - word_size.y) / 2.0f), accent, word);

  ImGui::SameLine();
  const ImVec2 rule = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(1.0f, 24.0f));
  list->AddLine(ImVec2(rule.x, rule.y + 4.0f), ImVec2(rule.x, rule.y + 20.0f), u32(v.noninteractive.bg_stroke.color), 1.0f);

  ImGui::SameLine();
  const std::string summary = material_summary(project);
  const float room = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const std::string shown = elided(13.0f, summary, room);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 extent = text_size(13.0f, shown);
  ImGui::InvisibleButton("project_kind_badge_material", ImVec2(std::max(extent.x, 1.0f), 24.0f));
  app_screens::note_last_item("project_kind_badge_material");
  paint_text(list, 13.0f, ImVec2(pos.x, pos.y + (24.0f - extent.y) / 2.0f), v.text, shown);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", summary.c_str());
}

}  // namespace app::welcome_screen
