#include "app/ui/widgets/drag_previews.hpp"

#include "app/model/widgets/container_rules.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::widgets {

namespace rules = container_rules;

namespace {

constexpr float kRowTextPoints = 13.0f;

template <class F>
void show_drag_preview(Region& ui, F&& row_contents) {
  drag_preview_frame(ui.style()).show(ui, [&](Region& content) {
    content.horizontal([&](Region& row) { row_contents(row); });
  });
}

}  // namespace

// --- drag previews -------------------------------------------------------------

Frame drag_preview_frame(const theme::Style& style) {
  const theme::WidgetVisuals& v = style.visuals.noninteractive;
  const rules::PreviewMargin margin = rules::drag_preview_margin(v.bg_stroke.width);
  Frame f;
  f.fill = v.bg_fill;
  f.stroke = v.bg_stroke;
  f.rounding = Rounding::same(6.0f);
  f.shadow = {0.0f, 2.0f, 6.0f, 0.0f, Color32{0, 0, 0, std::uint8_t(style.visuals.dark_mode ? 80 : 30)}};
  f.inner_margin = Margin::symmetric(int(margin.x), int(margin.y));
  return f;
}

void toolpath_list_row_drag_preview(Region& ui, std::string_view name, bool enabled) {
  show_drag_preview(ui, [&](Region& row) {
    drag_handle(row, true);
    row.add_space(4.0f);
    bool shown = enabled;  // a copy: the preview never changes the row
    row.scope([&](Region& cell) {
      cell.set_enabled(false);
      visibility_switch(cell, shown, false);
    });
    row.add_space(4.0f);
    label(row, name, {kRowTextPoints, theme::text_color(row.dark()), false});
  });
}

void sidebar_simple_list_row_drag_preview(Region& ui, std::string_view text) {
  show_drag_preview(ui, [&](Region& row) {
    drag_handle(row, true);
    row.add_space(4.0f);
    label(row, text, {kRowTextPoints, theme::text_color(row.dark()), false});
  });
}

// --- drag-handle slot ----------------------------------------------------------

void drag_handle_slot(Region& ui, bool row_dragged) {
  if (row_dragged) {
    ui.allocate_space(kDragHandleSize);
    return;
  }
  drag_handle(ui, true);
}

}  // namespace app::widgets
