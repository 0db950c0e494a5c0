/*
 * Lays out warnings as a box of text that grows upwards from the bottom of the canvas. The lines
 * are settled first, then the box is measured from them, and only if it stays below the top edge
 * are box and lines painted and noted; an early return leaves no trace. Whether something was
 * shortened or left out is remembered on the way, as it decides at the end if hovering brings up a
 * tooltip.
 */
#include "app/ui/canvas/toolpath_warnings_overlay.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::canvas_ui {
namespace {

constexpr float kWarningTextPoints = 12.0f;
constexpr float kWarningBoxMargin = 8.0f;
constexpr float kWarningBoxPadding = 6.0f;
constexpr float kWarningLineGap = 2.0f;
constexpr float kWidestWarningBox = 720.0f;

// Mouse and tooltip calls need an ImGui context inside a frame, while the painting itself can run
// without one.
bool toolkit_frame_running() { return ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope; }

}  // namespace

std::string more_toolpath_warnings_line(std::size_t count) {
  return count == 1 ? "And 1 more warning." : "And " + std::to_string(count) + " more warnings.";
}

void show_toolpath_warnings(widgets::Painter& painter, const std::vector<std::string>& warnings,
                            const canvas::Rect& canvas, bool dark) {
  if (warnings.empty()) return;
  // A canvas 1000 wide leaves 1000 - 2 · (8 + 6) = 972, held to 720; one 160 wide leaves 132.
  const float room = std::min(canvas.width() - 2.0f * (kWarningBoxMargin + kWarningBoxPadding), kWidestWarningBox);
  // Written as a negation so that a NaN width returns here as well as a zero or negative one.
  if (!(room > 0.0f)) return;
  // The counting line takes a slot of its own: 6 warnings are all listed, but 7 give 5 lines and
  // "And 2 more warnings."
  const std::size_t listed = warnings.size() > kMostToolpathWarningLines ? kMostToolpathWarningLines - 1
                                                                          : warnings.size();
  std::vector<std::string> lines;
  bool cut = listed < warnings.size();
  for (std::size_t i = 0; i < listed; ++i) {
    lines.push_back(widgets::elide_text_to_width(warnings[i], room, kWarningTextPoints));
    cut = cut || lines.back() != warnings[i];
  }
  if (listed < warnings.size()) lines.push_back(more_toolpath_warnings_line(warnings.size() - listed));

  float width = 0.0f;
  for (const std::string& line : lines) width = std::max(width, widgets::text_width(line, kWarningTextPoints));
  const float line_height = widgets::text_size("Ag", kWarningTextPoints).y;
  // n lines have n - 1 gaps between them, so the last gap is taken off again.
  const float height = static_cast<float>(lines.size()) * (line_height + kWarningLineGap) - kWarningLineGap;
  const widgets::Vec2 min{canvas.left + kWarningBoxMargin, canvas.bottom - kWarningBoxMargin - height - 2.0f * kWarningBoxPadding};
  const widgets::Rect box{min, {min.x + width + 2.0f * kWarningBoxPadding, canvas.bottom - kWarningBoxMargin}};
  // A box too tall for the canvas is dropped whole instead of running over the top edge.
  if (box.min.y < canvas.top) return;

  painter.rect_filled(box, dark ? theme::Color32{24, 24, 27, 220} : theme::Color32{255, 250, 240, 235},
                      widgets::Rounding::same(4.0f));
  painter.rect_stroke(box, theme::Color32{230, 149, 0, 255}, widgets::Rounding::same(4.0f), 1.0f);
  const theme::Color32 text = dark ? theme::Color32{255, 178, 64, 255} : theme::Color32{168, 92, 0, 255};
  test_state::note_control("project_toolpath_warnings", {box.min.x, box.min.y, box.width(), box.height()});
  float y = box.min.y + kWarningBoxPadding;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const widgets::Vec2 at{box.min.x + kWarningBoxPadding, y};
    painter.text(at, kWarningTextPoints, text, lines[i]);
    test_state::note_control("project_toolpath_warning_" + std::to_string(i),
                             {at.x, at.y, widgets::text_width(lines[i], kWarningTextPoints), line_height});
    y += line_height + kWarningLineGap;
  }

  // Hovered, a box that had to shorten or leave out warnings shows them all.
  if (cut && toolkit_frame_running() && ImGui::IsMouseHoveringRect({box.min.x, box.min.y}, {box.max.x, box.max.y}, false)) {
    std::string all;
    for (const std::string& warning : warnings) {
      if (!all.empty()) all += '\n';
      all += warning;
    }
    // Passed through "%s" because a percent sign in a warning would otherwise be read as a format
    // directive.
    ImGui::SetTooltip("%s", all.c_str());
  }
}

}  // namespace app::canvas_ui
