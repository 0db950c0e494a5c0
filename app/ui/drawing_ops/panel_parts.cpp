#include "app/ui/drawing_ops/panel_parts.hpp"

#include <algorithm>

#include "app/model/test_state.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

constexpr float kRadioRadius = 6.0f;
constexpr float kRadioDot = 3.0f;
constexpr float kRadioTextGap = 6.0f;
constexpr float kRadioPoints = 13.0f;

}  // namespace

void note_control(std::string_view name, const Response& response) {
  if (!test_state::recording()) return;
  const Rect& r = response.rect;
  test_state::note_control(std::string(name), {r.min.x, r.min.y, r.width(), r.height()});
}

void panel_heading(Region& ui, std::string_view text) {
  LabelStyle heading;
  heading.points = 15.0f;
  label(ui, text, heading);
}

bool radio_option(Region& ui, std::string_view text, bool selected, std::string_view control) {
  const float height = std::max(ui.style().spacing.interact_height, 2.0f * kRadioRadius + 2.0f);
  const Vec2 size{2.0f * kRadioRadius + kRadioTextGap + text_width(text, kRadioPoints), height};
  Response r = ui.allocate(size, Sense::click, ui.make_id(control));
  ui.request_cursor(r, CursorShape::pointing_hand);
  note_control(control, r);
  if (ui.is_visible(r.rect)) {
    const theme::Visuals& visuals = ui.style().visuals;
    const Vec2 centre{r.rect.min.x + kRadioRadius, r.rect.center().y};
    const Color32 ring = r.hovered ? visuals.text : theme::weak_text_color(ui.dark());
    ui.painter().circle_stroke(centre, kRadioRadius, ring, 1.0f);
    if (selected) ui.painter().circle_filled(centre, kRadioDot, theme::accent_color(ui.dark()));
    const float text_h = text_size(text, kRadioPoints).y;
    ui.painter().text({r.rect.min.x + 2.0f * kRadioRadius + kRadioTextGap, r.rect.center().y - text_h * 0.5f},
                      kRadioPoints, visuals.text, text);
  }
  return r.clicked;
}

void error_label(Region& ui, std::string_view text) {
  LabelStyle red;
  red.color = Color32{255, 0, 0, 255};
  red.wrap = true;
  label(ui, text, red);
}

ApplyCancel apply_cancel_row(Region& ui, bool apply_enabled, std::string_view prefix) {
  ApplyCancel out;
  ui.horizontal([&](Region& row) {
    Response apply = primary_button(row, "Apply").with_enabled(apply_enabled).add(row);
    row.request_cursor(apply, CursorShape::pointing_hand);
    note_control(std::string(prefix) + "_apply", apply);
    Response cancel = add_cancel_button(row, "Cancel");
    note_control(std::string(prefix) + "_cancel", cancel);
    out.apply = apply.clicked && apply_enabled;
    out.cancel = cancel.clicked;
  });
  return out;
}

}  // namespace app::drawing_ops
