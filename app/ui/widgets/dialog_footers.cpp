#include "app/ui/widgets/dialog_footers.hpp"

#include <string>

#include "app/model/shell/test_state.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/label.hpp"

namespace app::widgets {

namespace rules = container_rules;

namespace {

constexpr float kSmallPoints = 11.0f;

// The footer's buttons; a click counts for the pointer and for keyboard
// activation.
// Each button is noted for the test state as "dialog_button_" and its text.
void note_button(std::string_view text, const Response& r, bool enabled) {
  test_state::note_control("dialog_button_" + std::string(text),
                           {r.rect.min.x, r.rect.min.y, r.rect.width(), r.rect.height(), enabled});
}

bool cancel_clicked(Region& row, std::string_view text) {
  const Response r = add_cancel_button(row, text);
  note_button(text, r, true);
  return r.clicked;
}

bool primary_clicked(Region& row, std::string_view text, bool enabled) {
  Response r = primary_button(row, text).with_enabled(enabled).add(row);
  note_button(text, r, enabled);
  row.request_cursor(r, CursorShape::pointing_hand);
  return r.clicked && enabled;
}

// The line across the layout, in the middle of 6 points.
void separator(Region& ui) {
  const Rect r = ui.allocate_space({ui.available_width(), 6.0f});
  if (!ui.is_visible(r)) return;
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  const float y = r.center().y;
  ui.painter().line({r.min.x, y}, {r.max.x, y}, stroke.color, stroke.width);
}

Direction footer_row_direction(const Region& ui) {
  return ui.direction() == Direction::right_to_left ? Direction::right_to_left : Direction::left_to_right;
}

}  // namespace

// --- footers -------------------------------------------------------------------

DialogFooterAction dialog_footer(Region& ui, EscapeState escape, std::string_view cancel_text,
                                 std::string_view primary_text, bool primary_enabled) {
  bool cancel = false;
  bool primary = false;
  Region row = ui.child(footer_row_direction(ui));
  row.set_row_height(ui.style().spacing.interact_height);
  cancel = cancel_clicked(row, cancel_text);
  row.add_space(20.0f);
  primary = primary_clicked(row, primary_text, primary_enabled);
  ui.end_child(row);
  return rules::footer_action(cancel, primary, primary_enabled, escape.memory, escape.input);
}

bool dialog_footer_close(Region& ui, EscapeState escape) {
  const bool clicked = cancel_clicked(ui, "Close");
  return rules::close_footer_closes(clicked, escape.memory, escape.input);
}

DialogFooterAction dialog_footer_with_summary(Region& ui, EscapeState escape, std::string_view summary,
                                              std::string_view cancel_text, std::string_view primary_text,
                                              bool primary_enabled) {
  ui.add_space(12.0f);
  separator(ui);
  ui.add_space(4.0f);
  bool cancel = false;
  bool primary = false;
  Region row = ui.child(footer_row_direction(ui));
  row.set_row_height(ui.style().spacing.interact_height);
  if (!summary.empty()) label(row, summary, {kSmallPoints, theme::weak_text_color(row.dark()), false});
  Region buttons = row.child(Direction::right_to_left);
  buttons.set_row_height(ui.style().spacing.interact_height);
  buttons.set_item_spacing_x(8.0f);
  if (!primary_text.empty()) primary = primary_clicked(buttons, primary_text, primary_enabled);
  cancel = cancel_clicked(buttons, cancel_text);
  row.end_child(buttons);
  ui.end_child(row);
  return rules::footer_action(cancel, primary, primary_enabled, escape.memory, escape.input);
}

}  // namespace app::widgets
