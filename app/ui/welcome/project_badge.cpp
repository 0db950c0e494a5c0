/*
 * Paints a badge with a cut-out of the machine drawing, the kind of machine as a word, a thin
 * separator and the material line. The parts are allocated from left to right in the caller's row,
 * so the material line gets the width the others leave and is shortened to fit. The machine type
 * of the project selects the drawing.
 */
#include "app/ui/welcome/project_badge.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "app/model/welcome/splash_layout.hpp"
#include "core/document/project/project.hpp"
#include "app/ui/welcome/illustrations.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::welcome_screen {

using theme::Color32;
using widgets::Rect;
using widgets::Rounding;
using widgets::Vec2;

void show_project_kind_badge(widgets::Region& row, const core::project_store::Project& project) {
  const theme::Visuals& v = row.style().visuals;
  const Color32 accent = card_accent(v.dark_mode);
  const bool laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  widgets::Painter& painter = row.painter();

  // The badge with the middle of the machine drawing showing through it.
  const Rect badge = row.allocate_space({50.0f, 24.0f});
  // Scales a colour byte by the outline's alpha of 80, so 255 becomes 80 and 246 becomes 77.
  const auto faded = [](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * 80.0 / 255.0)); };
  painter.rect_filled(badge, v.faint_bg, Rounding::same(4.0f));
  painter.rect_stroke(badge, {faded(accent.r), faded(accent.g), faded(accent.b), 80}, Rounding::same(4.0f), 1.0f);
  // The drawing gets a square of 100 by 100 around the badge's centre, far larger than the badge's
  // 50 by 24, so clipping leaves just its middle.
  const Rect square = Rect::from_center_size(badge.center(), {100.0f, 100.0f});
  // GetWindowDrawList needs a current window. Without one, as with a painter that runs outside
  // ImGui, the drawing is painted unclipped.
  const bool clip = ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentContext()->CurrentWindow != nullptr;
  // The true intersects with the clip already in force, so the badge cannot paint outside its bar.
  // It needs the matching pop below.
  if (clip) ImGui::GetWindowDrawList()->PushClipRect(ImVec2(badge.min.x, badge.min.y), ImVec2(badge.max.x, badge.max.y), true);
  if (laser) {
    draw_laser_illustration(painter, row.style(), square, true);
  } else {
    draw_cnc_illustration(painter, row.style(), square, true);
  }
  if (clip) ImGui::GetWindowDrawList()->PopClipRect();

  // The kind as a word, a separator, the material line.
  const std::string word = machine_kind_word(project);
  const Rect word_rect = row.allocate_space(widgets::text_size(word, 11.0f));
  painter.text(word_rect.min, 11.0f, accent, word);
  const Rect rule = row.allocate_space({1.0f, 16.0f});
  painter.line({rule.min.x, rule.min.y}, {rule.min.x, rule.max.y}, v.noninteractive.bg_stroke.color, 1.0f);

  const std::string summary = material_summary(project);
  // Measured at 13, the size the text is painted in; a different size here would cut at the wrong
  // place.
  const std::string shown = widgets::elide_text_to_width(summary, row.available_width(), 13.0f);
  widgets::Response label = row.allocate(widgets::text_size(shown, 13.0f), widgets::Sense::hover);
  painter.text(label.rect.min, 13.0f, v.text, shown);
  // Gets the full summary and not the shortened text.
  row.show_hover_text(label, summary);
}

}  // namespace app::welcome_screen
