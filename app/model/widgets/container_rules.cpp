/*
 * Works out sizes, margins, colours and dialog results for the container widgets. Most functions
 * are pure arithmetic that turns unusable input into a usable number, with explicit not-a-number
 * tests because std::min, std::max and std::clamp can pass it through. The exceptions are the
 * footer functions and right_sidebar_view_changed, which write to the caller's UiMemory, so
 * calling them twice in a frame can give two different answers.
 */
#include "app/model/widgets/container_rules.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/model/slots/app_slots.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"

namespace app::widgets::container_rules {
namespace {

// Divides by 255 with rounding, using only shifts. For c = 255, t is 9180 + 128 = 9308, then (9308
// + 36) >> 8 = 36.
std::uint8_t scaled_36(std::uint8_t c) {
  const unsigned t = unsigned(c) * 36u + 128u;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Without the INT8_MIN test, -129 would wrap to 127 and turn the smallest margin into the largest.
std::int8_t less_one(std::int8_t m) { return m == INT8_MIN ? m : static_cast<std::int8_t>(m - 1); }

}  // namespace

// --- cards and sections -----------------------------------------------------

theme::Color32 group_fill(bool dark) { return dark ? theme::Color32::hex(0x282931) : theme::Color32::hex(0xFFFFFF); }
theme::Color32 group_stroke_color(bool dark) {
  return dark ? theme::Color32::hex(0x383A44) : theme::Color32::hex(0xDCDFE6);
}

float group_width(float available, float max_rect_width, float to_clip_edge) {
  float w = available;
  if (std::isfinite(available) && std::isfinite(max_rect_width)) w = std::min(available, max_rect_width);
  // At least 1 even when the clip edge lies behind the cursor; an infinite distance stays infinite
  // and skips the next step.
  const float v = std::isnan(to_clip_edge) ? 1.0f : std::max(to_clip_edge, 1.0f);
  // std::min(w, v) returns its first argument when a comparison fails, so a not-a-number w has to
  // be replaced by hand.
  if (std::isfinite(v)) w = std::isnan(w) ? v : std::min(w, v);
  // With 0 available and 120 to the clip edge, w is still 0 here, fails this test, and the card
  // takes 120.
  if (std::isfinite(w) && w > 0.0f) return std::max(w, 1.0f);
  return v;
}

float column_width(float group_width) {
  const float w = group_width - 2.0f;
  return std::isnan(w) ? 1.0f : std::max(w, 1.0f);
}

std::optional<float> fill_width(float available) {
  if (std::isfinite(available) && available > 0.0f) return available;
  return std::nullopt;
}

float nested_section_width(float available) { return std::isnan(available) ? 1.0f : std::max(available, 1.0f); }

Margins inner_margin_less_stroke(Margins caller) {
  return {less_one(caller.left), less_one(caller.right), less_one(caller.top), less_one(caller.bottom)};
}

// --- dialog pieces -------------------------------------------------------------

theme::Color32 header_tile_fill_premultiplied(bool dark) {
  const theme::Color32 accent = theme::accent_color(dark);
  return {scaled_36(accent.r), scaled_36(accent.g), scaled_36(accent.b), scaled_36(accent.a)};
}

theme::Color32 header_tile_fill(bool dark) {
  theme::Color32 accent = theme::accent_color(dark);
  accent.a = 36;
  return accent;
}

DialogFooterAction footer_action(bool cancel_clicked, bool primary_clicked, bool primary_enabled,
                                 ui_memory::UiMemory& memory, const input::InputSnapshot& input) {
  // The order matters. Clicks return before dismiss_on_escape, which marks the press as used, and
  // a click on a disabled primary button falls through to the Escape rule.
  if (primary_clicked && primary_enabled) return DialogFooterAction::Primary;
  if (cancel_clicked) return DialogFooterAction::Cancel;
  if (keyboard_shortcuts::dismiss_on_escape(memory, input)) return DialogFooterAction::Cancel;
  return DialogFooterAction::None;
}

bool close_footer_closes(bool close_clicked, ui_memory::UiMemory& memory, const input::InputSnapshot& input) {
  // The short circuit keeps a click from using up the Escape press.
  return close_clicked || keyboard_shortcuts::dismiss_on_escape(memory, input);
}

// --- rows and the progress bar ---------------------------------------------------

float row_width(float width) { return std::isnan(width) ? 1.0f : std::max(width, 1.0f); }

float row_text_width(float row_width) { return std::max(row_width - 16.0f, 1.0f); }

PreviewMargin drag_preview_margin(float stroke_width) {
  // The stroke is rounded to whole points: 1.6 counts as 2 and leaves margins of 6 and 3. A stroke
  // that is not finite counts as 0.
  const float w = std::isfinite(stroke_width) ? std::round(stroke_width) : 0.0f;
  return {8.0f - w, 5.0f - w};
}

float clamp_fraction(float fraction) { return std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f); }

float seek_fraction(float pointer_x, float bar_left, float bar_width) {
  // The floor of 1 keeps the division below from dividing by zero. A not-a-number pointer passes
  // through the division and becomes 0 in clamp_fraction.
  const float width = std::isnan(bar_width) ? 1.0f : std::max(bar_width, 1.0f);
  return clamp_fraction((pointer_x - bar_left) / width);
}

// --- panel scrolling --------------------------------------------------------------

bool right_sidebar_view_changed(ui_memory::UiMemory& memory, std::uint32_t view_key) {
  // An empty slot equals no key, so the first call counts as a change.
  if (memory.get(slots::right_sidebar_scroll_view) == view_key) return false;
  memory.set(slots::right_sidebar_scroll_view, view_key);
  return true;
}

std::uint32_t right_column_view_key(std::uint32_t exclusive_state, bool transient_panel_open, std::uint32_t sidebar_tab) {
  if (exclusive_state >= 1 && exclusive_state <= 5) return exclusive_state;
  // The two groups stay apart only while the tab is below 10: tab 10 with a transient panel open
  // would give 20, the same key as tab 0 without one.
  return (transient_panel_open ? 10u : 20u) + sidebar_tab;
}

// --- layout helpers ---------------------------------------------------------------

Box contained_box(const Box& available, const Box& used) {
  float right = available.min_x;
  // std::clamp is undefined when its lower bound is above its upper one, so this test must come
  // first.
  if (available.max_x >= available.min_x) {  // false for an inverted or not-a-number box
    right = std::isnan(used.max_x) ? available.min_x : std::clamp(used.max_x, available.min_x, available.max_x);
  }
  // The bottom is not capped by the available box: content taller than the column keeps its full
  // height.
  const float bottom = std::isnan(used.max_y) ? available.min_y : std::max(used.max_y, available.min_y);
  return {available.min_x, available.min_y, right, bottom};
}

float wrapped_title_width(float available, float indent, float button_padding_x) {
  const float w = available - indent - button_padding_x;
  return std::isnan(w) ? 1.0f : std::max(w, 1.0f);
}

}  // namespace app::widgets::container_rules
