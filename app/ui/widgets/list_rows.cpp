/*
 * Draws the pill-shaped list row and the seekable playback bar. Both first allocate their
 * rectangle, which also yields the pointer response, then paint if that rectangle is visible, and
 * finally ask for a cursor. Sizes and fraction limits come from container_rules, while colours
 * come from the theme and the region's style. The response is worked out before the visibility
 * check, so skipping the painting does not change the returned result.
 */
#include "app/ui/widgets/list_rows.hpp"

#include <imgui.h>

#include "app/model/base/playback_progress_label.hpp"
#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::widgets {

namespace rules = container_rules;

namespace {

constexpr float kRowTextPoints = 13.0f;
constexpr float kBarTextPoints = 11.0f;

// Puts the text's top half its measured height above the row's centre: text 14 high in a row from
// 0 to 24 starts at 12 - 7 = 5.
void paint_text_centred_vertically(Painter& painter, float left, const Rect& row, std::string_view text, Color32 color,
                                   float points) {
  const Vec2 size = text_size(text, points);
  painter.text({left, row.center().y - size.y * 0.5f}, points, color, text);
}

}  // namespace

// --- list rows -----------------------------------------------------------------

Response pill_list_row_at(Region& ui, std::string_view label, float width) {
  const std::string text(label);  // formed once
  const float w = rules::row_width(width);
  Response r = ui.allocate({w, rules::kListRowHeight}, Sense::click);
  if (ui.is_visible(r.rect)) {
    const bool dark = ui.dark();
    const Rounding rounding = Rounding::same(8.0f);
    Painter& painter = ui.painter();
    painter.rect_filled(r.rect, r.hovered ? ui.style().visuals.hovered.bg_fill : theme::pill_fill(dark), rounding);
    const theme::Stroke stroke = theme::pill_stroke(dark);
    if (stroke.width > 0.0f && stroke.color.a > 0) {
      // The stroke is centred on its path, so the path moves in by half the width to keep the line
      // inside the pill.
      painter.rect_stroke(r.rect.shrink(stroke.width * 0.5f), stroke.color, rounding, stroke.width);
    }
    const std::string shown = elide_text_to_width(text, rules::row_text_width(w), kRowTextPoints);
    // Cutting is detected by comparing the texts. This happens for visible rows alone, as others
    // are not measured.
    r.truncated = shown != text;
    paint_text_centred_vertically(painter, r.rect.min.x + 8.0f, r.rect, shown, theme::text_color(dark), kRowTextPoints);
    if (r.truncated) ui.show_hover_text(r, text);
  }
  ui.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

// --- progress bar --------------------------------------------------------------

std::pair<bool, float> playback_progress_bar_labeled(Region& ui, std::optional<float> estimate_seconds,
                                                     float fraction) {
  const float height = ui.style().spacing.interact_height;
  Response r = ui.allocate({rules::row_width(ui.available_width()), height}, Sense::click_and_drag);
  float f = rules::clamp_fraction(fraction);
  bool seek = false;
  // Without an ImGui context or a valid mouse position there is nothing to seek to, so the clamped
  // input fraction stands.
  if ((r.clicked || r.dragged) && ImGui::GetCurrentContext() != nullptr && ImGui::IsMousePosValid()) {
    // On a bar from x = 100 to 500, a pointer at 200 gives 0.25. Painting below uses this new
    // value, so the bar follows the pointer in the same frame.
    f = rules::seek_fraction(ImGui::GetIO().MousePos.x, r.rect.min.x, r.rect.width());
    seek = true;
  }
  if (ui.is_visible(r.rect)) {
    const bool dark = ui.dark();
    Painter& painter = ui.painter();
    const Rounding rounding = Rounding::same(4.0f);
    painter.rect_filled(r.rect, dark ? Color32::hex(0x3E404C) : Color32::hex(0xDCDFE6), rounding);
    if (f > 0.0f) {
      const Rect done{r.rect.min, {r.rect.min.x + std::max(r.rect.width() * f, 0.0f), r.rect.max.y}};
      painter.rect_filled(done, ui.style().visuals.selection_fill, rounding);
    }
    const std::string label = simulator_toolbar::progress_label(estimate_seconds, f);
    const Vec2 size = text_size(label, kBarTextPoints);
    painter.text(r.rect.center() - size * 0.5f, kBarTextPoints, ui.style().visuals.active.fg_stroke.color, label);
  }
  // A drag can leave the bar, so dragged is tested too and the cursor keeps its shape outside.
  if (r.hovered || r.dragged) ui.request_cursor(r, CursorShape::resize_horizontal);
  return {seek, f};
}

}  // namespace app::widgets
