#pragma once
// The program's buttons, switches and painted icon buttons. Each is drawn
// for this frame only; the caller keeps the values and reads the response.
// Dark or light comes from the style of the region drawn into.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// A configured text button, not yet placed: the caller may size it or
// disable it, then `add` places and paints it.
struct Button {
  std::string text;
  float text_points = 13.0f;
  std::optional<Color32> text_color;  // none: the style's text colour
  std::optional<Color32> fill;        // none: the state's weak fill
  std::optional<Stroke> stroke;       // none: the state's outline
  std::optional<float> corner_radius;  // none: the state's radius
  bool frame = true;                  // paint background and outline
  Vec2 min_size;
  std::optional<Vec2> exact_size;  // the button takes exactly this size
  bool enabled = true;
  // Paints the contents in place of the text (composite buttons); the
  // button is then min_size large.
  std::function<void(Region&, const Rect&, Color32)> content;

  // Raises the minimum size (a configured minimum height stays).
  Button& with_min_size(Vec2 s) {
    min_size = {std::max(min_size.x, s.x), std::max(min_size.y, s.y)};
    return *this;
  }
  Button& with_enabled(bool e) {
    enabled = e;
    return *this;
  }
  Response add(Region& region) const;
};

inline constexpr float kSwitchWidth = 28.9f;
inline constexpr float kSwitchHeight = 15.3f;
inline constexpr float kSwitchKnobRadius = 5.95f;
inline constexpr float kSwitchKnobInset = 7.65f;  // knob centre from the track's end

// --- text buttons -----------------------------------------------------------------
Button pill_button(const Region& region, std::string_view text);
Button primary_button(const Region& region, std::string_view text);
Response add_cancel_button(Region& region, std::string_view text);
Response add_danger_button(Region& region, std::string_view text);
Response sidebar_toggle_button(Region& region, std::string_view text, bool enabled = true);
// The painted wastebasket at exactly width × height, tooltip "Delete layer".
Response layer_delete_icon_button(Region& region, float width, float height);

// --- switches --------------------------------------------------------------------
// Track and knob colours of a switch (the knob ring is shown when enabled).
struct SwitchColors {
  Color32 track;
  Color32 knob;
  bool ring = true;
};
SwitchColors switch_colors(bool on, bool enabled, bool region_dark, bool global_dark);

Response visibility_switch(Region& region, bool& on, bool enabled);
// A row: the wrapped label in max(available − 28.9 − spacing, 0), then the
// switch. True when the switch changed the flag this frame.
bool labeled_switch(Region& region, std::string_view label, bool& on);
bool labeled_switch_with_hover(Region& region, std::string_view label, std::string_view tooltip, bool& on);
float compact_labeled_switch_width(const Region& region, std::string_view label);
Response compact_labeled_switch(Region& region, std::string_view label, bool& on, bool enabled);

// Where field_and_switch puts its field: on the switch's row, or on a row
// of its own, and how wide.
struct FieldAndSwitchLayout {
  bool one_row = true;
  float field_width = 0.0f;
};
FieldAndSwitchLayout field_and_switch_layout(float available, float spacing, float label_width);
// The caller's field (given its width) and a labelled switch, on one row
// when they fit, else on two. Returns the switch's changed flag.
bool field_and_switch(Region& region, std::string_view label, bool& on,
                      const std::function<void(Region&, float)>& field);

// --- painted controls ------------------------------------------------------------
Response list_add_button(Region& region, std::string_view tooltip, float side);
Response draw_padlock_button(Region& region, bool locked, Vec2 size);
// kind 0: arrow left, 1: both ways, 2: arrow right.
Response alignment_icon_button(Region& region, bool selected, int kind, std::string_view tooltip);
Response draw_layer_visibility_eye_icon(Region& region, bool visible, float side);
Response drag_handle(Region& region, bool enabled);
enum class PlaybackIcon : std::uint8_t { play = 0, stop = 1, none = 2 };
Response playback_pill_button(Region& region, std::string_view label, PlaybackIcon icon);
Response spec_chip(Region& region, std::string_view text);

// The painted shapes themselves, for reuse.
void paint_trash_icon(Painter& painter, const Rect& square, Color32 color);
void paint_padlock(Painter& painter, const Rect& rect, bool locked, Color32 color);
void paint_switch(Painter& painter, const Rect& track, bool on, const SwitchColors& colors);

}  // namespace app::widgets
