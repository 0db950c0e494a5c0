/*
 * Draws the small controls that the operation panels have in common and reports clicks back to the
 * caller. The hand-drawn ones reserve a rectangle, ask for the hand cursor, note the rectangle for
 * tests and paint only if it is visible. They keep no state between frames: the caller owns the
 * flags and choices and passes them in again. Control names also serve as widget ids, so they must
 * differ within a region.
 */
#include "app/ui/drawing_ops/panel_parts.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

// A radio label starts 2 * 6 + 6 = 18 points right of the row's left edge.
constexpr float kRadioRadius = 6.0f;
constexpr float kRadioDot = 3.0f;
constexpr float kRadioTextGap = 6.0f;
constexpr float kRadioPoints = 13.0f;
// A check box label starts 13 + 6 = 19 points right of the row's left edge.
constexpr float kBox = 13.0f;
constexpr float kBoxGap = 6.0f;
constexpr float kPoints = 13.0f;

}  // namespace

// Does nothing unless a test is recording, so normal frames do not build the name string. The
// rectangle is handed on as corner and size.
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

// Only reports the click; the caller changes the choice. A click on the option already selected
// returns true as well, so callers compare before they commit an edit.
bool radio_option(Region& ui, std::string_view text, bool selected, std::string_view control) {
  // Leaves at least one point above and below the ring: 2 * 6 + 2 = 14, or the style's row height
  // if that is larger.
  const float height = std::max(ui.style().spacing.interact_height, 2.0f * kRadioRadius + 2.0f);
  const Vec2 size{2.0f * kRadioRadius + kRadioTextGap + text_width(text, kRadioPoints), height};
  Response r = ui.allocate(size, Sense::click, ui.make_id(control));
  ui.request_cursor(r, CursorShape::pointing_hand);
  note_control(control, r);
  // Painting is skipped out of view, but the space is still reserved above, so the layout does not
  // shift while scrolling.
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

bool checkbox(Region& ui, std::string_view text, bool& on, std::string_view tooltip, std::string_view control) {
  const float height = std::max(ui.style().spacing.interact_height, kBox + 2.0f);
  const float wanted = kBox + kBoxGap + text_width(text, kPoints);
  // The clickable width is cut to what the row has left, but never below the box itself: wanting
  // 150 with 100 left gives 100, and with 5 left gives 13.
  Response r = ui.allocate({std::min(wanted, std::max(ui.available_width(), kBox)), height}, Sense::click,
                           ui.make_id(control));
  ui.request_cursor(r, CursorShape::pointing_hand);
  if (!tooltip.empty()) ui.show_hover_text(r, std::string(tooltip));
  note_control(control, r);
  if (ui.is_visible(r.rect)) {
    const theme::Visuals& visuals = ui.style().visuals;
    const Rect box = Rect::from_min_size({r.rect.min.x, r.rect.center().y - kBox / 2.0f}, {kBox, kBox});
    const Color32 accent = theme::accent_color(ui.dark());
    if (on) {
      ui.painter().rect_filled(box, accent, Rounding::same(3));
      // For a box at (0, 0) the tick runs from (3, 6.5) down to (5.5, 9.5) and up to (10, 3.5).
      const std::vector<Vec2> tick{{box.min.x + 3.0f, box.center().y}, {box.min.x + 5.5f, box.max.y - 3.5f},
                                   {box.max.x - 3.0f, box.min.y + 3.5f}};
      ui.painter().polyline(tick, Color32{255, 255, 255, 255}, 1.6f, false);
    } else {
      const theme::WidgetVisuals& state = r.hovered ? visuals.hovered : visuals.inactive;
      ui.painter().rect_filled(box, state.bg_fill, Rounding::same(3));
      ui.painter().rect_stroke(box, state.bg_stroke.color, Rounding::same(3), 1.0f);
    }
    const float text_h = text_size(text, kPoints).y;
    ui.painter().text({box.max.x + kBoxGap, r.rect.center().y - text_h / 2.0f}, kPoints, visuals.text, text);
  }
  // The flag flips after painting, so this frame still shows the old state and the next one the
  // new.
  if (r.clicked) on = !on;
  return r.clicked;
}

bool noted_switch_row(Region& ui, std::string_view text, bool& on, std::string_view control) {
  bool changed = false;
  ui.horizontal([&](Region& row) {
    // Keeps room for the switch and one gap, so a long label wraps instead of pushing the switch
    // out. The floor of 0 covers rows narrower than the switch.
    const float label_width = std::max(row.available_width() - kSwitchWidth - row.spacing().x, 0.0f);
    // The width limit is set in a nested scope, so it binds the label and not the switch that
    // follows.
    row.scope([&](Region& scope) {
      scope.set_max_width(label_width);
      LabelStyle style;
      style.wrap = true;
      label(scope, text, style);
    });
    const Response toggle = visibility_switch(row, on, true);
    note_control(control, toggle);
    changed = toggle.changed;
  });
  return changed;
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
    // Tied to the flag once more, so a disabled Apply is not reported even if its response carries
    // a click.
    out.apply = apply.clicked && apply_enabled;
    out.cancel = cancel.clicked;
  });
  return out;
}

}  // namespace app::drawing_ops
