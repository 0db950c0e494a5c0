#include "app/ui/widgets/dialog_widgets.hpp"

#include <imgui_internal.h>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::widgets {

namespace rules = container_rules;

namespace {

constexpr float kTitlePoints = 16.0f;
constexpr float kSmallPoints = 11.0f;

// Labels wrap in vertical layouts and stay on one line in rows.
bool wraps_by_default(const Region& ui) { return ui.direction() == Direction::top_down; }

}  // namespace

// --- header ------------------------------------------------------------------

Color32 dialog_accent() { return theme::accent_color(theme::is_dark()); }

namespace detail {

Color32 paint_header_tile(Painter& painter, const Rect& tile) {
  const bool dark = theme::is_dark();
  painter.rect_filled(tile, rules::header_tile_fill(dark), Rounding::same(rules::kHeaderTileRadius));
  return theme::accent_color(dark);
}

void header_text_column(Region& column, std::string_view title, std::string_view subtitle) {
  const theme::Style& style = column.style();
  column.add_space(4.0f);
  label(column, title, {kTitlePoints, style.visuals.active.fg_stroke.color, true});
  if (!subtitle.empty()) label(column, subtitle, {kSmallPoints, theme::weak_text_color(column.dark()), true});
}

Vec2 field_label_size(const Region& ui, std::string_view label) { return text_size(label, ui.style().text.body); }

Response finish_field_label(Region& row, const Response& cell, float row_top, float row_bottom,
                            std::string_view label) {
  const float points = row.style().text.body;
  const Vec2 size = text_size(label, points);
  const float top = (row_top + row_bottom) * 0.5f - size.y * 0.5f;
  const Rect placed = Rect::from_min_size({cell.rect.min.x, top}, size);
  if (row.is_visible(cell.rect)) row.painter().text(placed.min, points, theme::weak_text_color(row.dark()), label);
  const std::uint32_t id = ImHashStr("label", 0, cell.id);
  return row.interact(placed, Sense::hover, id);
}

}  // namespace detail

// --- panel, caption ----------------------------------------------------------------

Frame dialog_panel_frame(bool dark) {
  Frame f;
  f.stroke = {rules::kGroupStroke, rules::group_stroke_color(dark)};
  f.fill = rules::group_fill(dark);
  f.inner_margin = Margin::same(rules::kPanelInnerMargin);
  f.rounding = Rounding::same(rules::kGroupRadius);
  return f;
}

void dialog_section_label(Region& ui, std::string_view text) {
  label(ui, text, {kSmallPoints, theme::weak_text_color(ui.dark()), wraps_by_default(ui)});
  ui.add_space(4.0f);
}

}  // namespace app::widgets
