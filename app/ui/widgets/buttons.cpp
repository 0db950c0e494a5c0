/*
 * Builds the buttons, switches and small painted controls on top of Region and Painter. A Button
 * is a plain description that Button::add measures, senses and paints, and the text button
 * functions differ in how they fill it in. The other controls reserve a rectangle, read the input,
 * paint when the rectangle is visible and hand a Response back. The switch rows end in
 * visibility_switch, the one place that flips the caller's bool. Nothing is stored between frames:
 * values such as `on`, `locked` or `selected` belong to the caller.
 */
#include "app/ui/widgets/buttons.hpp"

#include <array>
#include <cmath>
#include <numbers>

#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets {
namespace {

using theme::Color32;

constexpr float kButtonRadius = 8.0f;
constexpr float kButtonMinHeight = 24.0f;

Color32 hex(std::uint32_t rgb, std::uint8_t a = 255) { return Color32::hex(rgb, a); }

// Halves the alpha and leaves the colour channels alone; 255 becomes 128, since lround rounds
// 127.5 up.
Color32 faded(Color32 c) {
  c.a = static_cast<std::uint8_t>(std::lround(c.a * 0.5f));
  return c;
}

}  // namespace

// The size is the text plus padding, raised to the theme's interact height and to min_size;
// exact_size, when set, overrules all of that. Fill, border, radius and text colour fall back to
// the theme when the description leaves them unset.
Response Button::add(Region& region) const {
  const theme::Style& st = region.style();
  // A button with its own content has no text to measure, so its size comes from the padding and
  // the limits below.
  const Vec2 ts = content ? Vec2{} : text_size(text, text_points);
  Vec2 size = {ts.x + 2.0f * st.spacing.button_padding_x, ts.y + 2.0f * st.spacing.button_padding_y};
  size.y = std::max(size.y, st.spacing.interact_height);
  size.x = std::max(size.x, min_size.x);
  size.y = std::max(size.y, min_size.y);
  if (exact_size) size = *exact_size;
  const Rect rect = region.allocate_space(size);
  const bool active = enabled && region.enabled();
  // When the button or its region is disabled it senses hover instead of clicks, so hover text can
  // still be attached to it.
  Response r = region.interact(rect, active ? Sense::click : Sense::hover);
  // Set before widget_visuals reads the response, so the look can follow the disabled state.
  r.enabled = active;
  // The space is already allocated and the input read, so a button out of sight keeps the layout
  // steady and costs no painting.
  if (!region.is_visible(rect)) return r;

  const theme::WidgetVisuals vis = widget_visuals(st, r);
  Painter& painter = region.painter();
  if (frame) {
    const Rounding round = Rounding::same(corner_radius.value_or(vis.corner_radius));
    // The expansion enlarges the painted frame; the rectangle that takes clicks and layout space
    // stays the same.
    const Rect painted = rect.expand(vis.expansion);
    painter.rect_filled(painted, fill.value_or(vis.weak_bg_fill), round);
    const Stroke s = stroke.value_or(vis.bg_stroke);
    if (s.width > 0.0f && s.color.a > 0) painter.rect_stroke(painted, s.color, round, s.width);
  }
  Color32 color = text_color.value_or(st.visuals.text);
  // Fading comes before the content callback, so painted icons turn weak along with text.
  if (!active) color = faded(color);
  if (content) {
    content(region, rect, color);
  } else {
    painter.text(rect.center() - ts * 0.5f, text_points, color, text);
  }
  return r;
}

// --- text buttons -----------------------------------------------------------------

Button pill_button(const Region& region, std::string_view text) {
  // Returns the description without adding it, so the caller can still change the size or the
  // enabled state, as the welcome screen's update button does.
  const bool dark = region.dark();
  Button b;
  b.text = std::string(text);
  b.fill = theme::pill_fill(dark);
  b.stroke = theme::pill_stroke(dark);
  b.corner_radius = kButtonRadius;
  b.min_size = {0.0f, kButtonMinHeight};
  return b;
}

namespace {

// The 11-pt text buttons of dialogs and forms: pill radius, 24 high at least.
Button small_text_button(std::string_view text, Color32 text_color) {
  Button b;
  b.text = std::string(text);
  b.text_points = 11.0f;
  b.text_color = text_color;
  b.corner_radius = kButtonRadius;
  b.min_size = {0.0f, kButtonMinHeight};
  return b;
}

// The buttons that go through here get the hand cursor, which Button::add does not ask for itself.
Response add_with_pointing_hand(Region& region, const Button& b) {
  Response r = b.add(region);
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

}  // namespace

// Dark theme: the usual pill with green text. Light theme: white text on a near-black fill, with a
// border of the same colour that does not stand out. The caller adds the button.
Button primary_button(const Region& region, std::string_view text) {
  const bool dark = region.dark();
  Button b = small_text_button(text, dark ? hex(0x50C878) : hex(0xFFFFFF));
  b.fill = dark ? theme::pill_fill(true) : hex(0x1A1A1B);
  b.stroke = dark ? theme::pill_stroke(true) : Stroke{1.0f, hex(0x1A1A1B)};
  return b;
}

// Unlike primary_button this one adds itself and returns the response.
Response add_cancel_button(Region& region, std::string_view text) {
  const bool dark = region.dark();
  Button b = small_text_button(text, dark ? hex(0xA0A0AA) : hex(0x1A1A1B));
  b.fill = dark ? theme::pill_fill(true) : hex(0xE8EAED);
  b.stroke = dark ? theme::pill_stroke(true) : Stroke{1.0f, hex(0xDCDFE6)};
  return add_with_pointing_hand(region, b);
}

// Fill and border stay unset, so they come from the theme's visuals; red text is the one
// difference.
Response add_danger_button(Region& region, std::string_view text) {
  return add_with_pointing_hand(region, small_text_button(text, hex(0xDC5050)));
}

Response sidebar_toggle_button(Region& region, std::string_view text, bool enabled) {
  Button b;
  b.text = std::string(text);
  b.enabled = enabled;
  // In the dark theme the fill stays unset and comes from the theme; in the light theme it is
  // replaced by a transparent one.
  if (!region.dark()) b.fill = theme::kTransparent;
  return b.add(region);
}

void paint_trash_icon(Painter& painter, const Rect& square, Color32 color) {
  const Vec2 p = square.min;
  // The shorter side sets the scale, measured from the top left corner, so the icon keeps its
  // shape in a rectangle that is not square.
  const float s = std::min(square.width(), square.height());
  // The line width is 9 % of the side but at least 1: 1.17 for a side of 13.
  const float w = std::max(1.0f, s * 0.09f);
  auto at = [&](float x, float y) { return Vec2{p.x + s * x, p.y + s * y}; };
  // The lid with its handle, then the can narrowing to its foot, with ribs.
  painter.line(at(0.12f, 0.22f), at(0.88f, 0.22f), color, w);
  painter.rect_stroke({at(0.38f, 0.08f), at(0.62f, 0.22f)}, color, Rounding::same(s * 0.04f), w);
  // The can is 0.6 wide at the top and 0.44 at the foot; the last argument closes the outline.
  const std::array<Vec2, 4> can{at(0.2f, 0.3f), at(0.8f, 0.3f), at(0.72f, 0.94f), at(0.28f, 0.94f)};
  painter.polyline(can, color, w, true);
  for (float x : {0.4f, 0.6f}) painter.line(at(x, 0.42f), at(x, 0.82f), color, w);
}

Response layer_delete_icon_button(Region& region, float width, float height) {
  Button b;
  b.fill = theme::kTransparent;
  // An explicit empty stroke keeps value_or in Button::add from falling back to the theme's
  // border.
  b.stroke = Stroke{};
  b.exact_size = Vec2{width, height};
  const Color32 weak = theme::weak_text_color(region.dark());
  b.text_color = weak;
  // With content set, Button::add paints no text and passes on the colour it has worked out,
  // already faded if the button is inactive.
  b.content = [](Region& r, const Rect& rect, Color32 color) {
    // The wastebasket at the size of a 13-point glyph, centred.
    const float side = std::min({13.0f, rect.width(), rect.height()});
    paint_trash_icon(r.painter(), Rect::from_center_size(rect.center(), {side, side}), color);
  };
  Response r = b.add(region);
  region.show_hover_text(r, "Delete layer");
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

// --- switches --------------------------------------------------------------------

SwitchColors switch_colors(bool on, bool enabled, bool region_dark, bool global_dark) {
  // A disabled switch gets the same colours on or off and no ring, so just the knob's position
  // still shows the state.
  if (!enabled) {
    const Color32 weak = theme::weak_text_color(region_dark);
    return {scale_color(weak, 0.35f), weak, false};
  }
  const Color32 off = region_dark ? hex(0x373737) : hex(0xC8C8C8);
  // The off colour follows the region's theme and the accent the application's, which is why two
  // dark flags come in.
  return {on ? theme::accent_color(global_dark) : off, hex(0xFFFFFF), true};
}

void paint_switch(Painter& painter, const Rect& track, bool on, const SwitchColors& colors) {
  painter.rect_filled(track, colors.track, Rounding::same(8.0f));
  const float cy = track.center().y;
  // The knob's centre lies kSwitchKnobInset in from the right end when on and from the left end
  // when off.
  const Vec2 knob{on ? track.max.x - kSwitchKnobInset : track.min.x + kSwitchKnobInset, cy};
  painter.circle_filled(knob, kSwitchKnobRadius, colors.knob);
  if (colors.ring) painter.circle_stroke(knob, kSwitchKnobRadius, Color32{0, 0, 0, 25}, 1.0f);
}

// Flips `on` itself when clicked and marks the response as changed. This happens before the
// painting, so the new state shows in the same frame.
Response visibility_switch(Region& region, bool& on, bool enabled) {
  const bool active = enabled && region.enabled();
  Response r = region.allocate({kSwitchWidth, kSwitchHeight}, active ? Sense::click : Sense::hover);
  r.enabled = active;
  if (active && r.clicked) {
    on = !on;
    r.changed = true;
  }
  if (!enabled && r.hovered) region.request_cursor(r, CursorShape::arrow);
  if (region.is_visible(r.rect)) {
    paint_switch(region.painter(), r.rect, on, switch_colors(on, enabled, region.dark(), theme::is_dark()));
  }
  return r;
}

namespace {

// The label gets the row's width less the switch and one spacing, and wraps inside it, so a long
// text grows downwards and does not push the switch out.
bool switch_row(Region& region, std::string_view text, const std::string* tooltip, bool& on) {
  bool changed = false;
  region.horizontal([&](Region& row) {
    const float label_width = std::max(row.available_width() - kSwitchWidth - row.spacing().x, 0.0f);
    row.scope([&](Region& scope) {
      // The limit is set on the inner scope, so it does not bind the switch that follows in the
      // row.
      scope.set_max_width(label_width);
      LabelStyle style;
      style.wrap = true;
      Response l = label(scope, text, style);
      if (tooltip != nullptr) scope.show_hover_text(l, *tooltip);
    });
    changed = visibility_switch(row, on, true).changed;
  });
  return changed;
}

}  // namespace

bool labeled_switch(Region& region, std::string_view text, bool& on) { return switch_row(region, text, nullptr, on); }

bool labeled_switch_with_hover(Region& region, std::string_view text, std::string_view tooltip, bool& on) {
  // switch_row takes a pointer, with null for no tooltip; this copy outlives the call.
  const std::string tip(tooltip);
  return switch_row(region, text, &tip, on);
}

float compact_labeled_switch_width(const Region&, std::string_view text) {
  // The 4 is the spacing that compact_labeled_switch sets inside its cell; the two must change
  // together, or the reserved width would no longer fit.
  return text_width(text, 13.0f) + 4.0f + kSwitchWidth;
}

Response compact_labeled_switch(Region& region, std::string_view text, bool& on, bool enabled) {
  const bool active = enabled && region.enabled();
  const float width = compact_labeled_switch_width(region, text);
  return region.cell({width, 24.0f}, Direction::left_to_right, [&](Region& cell) {
    cell.set_item_spacing_x(4.0f);
    LabelStyle style;
    // Label and switch both go by `active`, so a disabled region greys the two together.
    style.color = active ? region.style().visuals.text : theme::weak_text_color(region.dark());
    const Response l = label(cell, text, style);
    const Response s = visibility_switch(cell, on, active);
    // Joins both parts, so the caller handles one Response for the label and the switch.
    return l.united(s);
  });
}

FieldAndSwitchLayout field_and_switch_layout(float available, float spacing, float label_width) {
  // What the row needs besides the field: a spacing on either side of the label, the switch and 2
  // points of slack.
  const float needed = spacing + label_width + spacing + kSwitchWidth + 2.0f;
  // One row is used if a field of 60 and another spacing still fit. With a spacing of 8 and
  // `needed` at 150 the limit is 218: at 218 the field is 68 wide, at 300 it stops at 118, and at
  // 217 the switch moves to its own row.
  if (available >= spacing + 60.0f + needed) return {true, std::clamp(available - needed, 60.0f, 118.0f)};
  return {false, std::min(available, 118.0f)};
}

// `field` is called once in either layout, with the width it should take. The return value
// concerns the switch alone; changes in the field are for the callback to report.
bool field_and_switch(Region& region, std::string_view text, bool& on,
                      const std::function<void(Region&, float)>& field) {
  const FieldAndSwitchLayout layout =
      field_and_switch_layout(region.available_width(), region.spacing().x, text_width(text, 13.0f));
  bool changed = false;
  if (layout.one_row) {
    region.horizontal([&](Region& row) {
      field(row, layout.field_width);
      changed = labeled_switch(row, text, on);
    });
  } else {
    region.horizontal([&](Region& row) { field(row, layout.field_width); });
    changed = labeled_switch(region, text, on);
  }
  return changed;
}

// --- painted controls ------------------------------------------------------------

Response list_add_button(Region& region, std::string_view tooltip, float side) {
  Response r = region.allocate({side, side}, Sense::click);
  if (region.is_visible(r.rect)) {
    const theme::WidgetVisuals vis = widget_visuals(region.style(), r);
    Painter& p = region.painter();
    if (r.hovered) p.rect_filled(r.rect, vis.weak_bg_fill, Rounding::same(vis.corner_radius));
    const Vec2 c = r.rect.center();
    // Half the length of a stroke: a side of 24 gives a plus 12 wide and high.
    const float arm = side * 0.25f;
    p.line({c.x - arm, c.y}, {c.x + arm, c.y}, vis.fg_stroke.color, 1.5f);
    p.line({c.x, c.y - arm}, {c.x, c.y + arm}, vis.fg_stroke.color, 1.5f);
  }
  region.show_hover_text(r, std::string(tooltip));
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

// The body fills the lower part of the rectangle and the shackle rises from it. In a 20 x 20
// rectangle the body is 11 x 8 and the shackle 7.15 wide.
void paint_padlock(Painter& painter, const Rect& rect, bool locked, Color32 color) {
  const float w = rect.width();
  const float h = rect.height();
  const Vec2 c = rect.center();
  const Rect body = Rect::from_min_size({c.x - 0.275f * w, c.y + 0.02f * h}, {0.55f * w, 0.4f * h});
  painter.rect_filled(body, color, Rounding::same(2.0f));
  // u is the shackle's width, 65 % of the body's, and v the radius of its bow.
  const float u = 0.65f * 0.55f * w;
  const float v = u / 2.0f;
  // The legs start half a point inside the body so that no gap shows between them. `a` is the top
  // of the bow and `b` the height of its centre.
  const float y0 = body.min.y + 0.5f;
  const float a = y0 - 0.32f * h;
  const float b = a + v;
  constexpr float kWidth = 1.2f;
  const float pi = std::numbers::pi_v<float>;
  // Angles run from 0 at the right over 90 at the top to 180 at the left; the sine is subtracted
  // because y grows downwards. n segments give n + 1 points.
  auto arc = [&](float from_deg, float to_deg, int segments) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= segments; ++i) {
      const float t = (from_deg + (to_deg - from_deg) * float(i) / float(segments)) * pi / 180.0f;
      pts.push_back({c.x + v * std::cos(t), b - v * std::sin(t)});
    }
    painter.polyline(pts, color, kWidth, false);
  };
  painter.line({c.x + v, y0}, {c.x + v, b}, color, kWidth);
  if (locked) {
    painter.line({c.x - v, y0}, {c.x - v, b}, color, kWidth);
    arc(180.0f, 0.0f, 8);
  } else {
    // Open: the left leg is cut to a short stub and the bow covers just the quarter from the top
    // to the right leg, which leaves the gap on the left. In the 20 x 20 case the stub is 0.68
    // long.
    painter.line({c.x - v, y0}, {c.x - v, a + 0.8f * u}, color, kWidth);
    arc(90.0f, 0.0f, 5);
  }
}

// Reports the click and leaves `locked` as it is; changing the state is up to the caller.
Response draw_padlock_button(Region& region, bool locked, Vec2 size) {
  Response r = region.allocate(size, Sense::click);
  if (region.is_visible(r.rect)) {
    const Color32 color =
        locked ? region.style().visuals.active.fg_stroke.color : theme::weak_text_color(region.dark());
    paint_padlock(region.painter(), r.rect, locked, color);
  }
  return r;
}

Response alignment_icon_button(Region& region, bool selected, int kind, std::string_view tooltip) {
  Response r = region.allocate({24.0f, 24.0f}, Sense::click);
  if (region.is_visible(r.rect)) {
    const theme::WidgetVisuals vis = selectable_visuals(region.style(), r, selected);
    Painter& p = region.painter();
    // At rest an unselected button shows its arrow without a background.
    if (selected || r.hovered || r.focused) {
      const Rect bg = r.rect.expand(vis.expansion);
      p.rect_filled(bg, vis.weak_bg_fill, Rounding::same(vis.corner_radius));
      if (vis.bg_stroke.width > 0.0f) p.rect_stroke(bg, vis.bg_stroke.color, Rounding::same(vis.corner_radius), vis.bg_stroke.width);
    }
    const Vec2 c = r.rect.center();
    const Color32 col = vis.fg_stroke.color;
    // tip_x is a screen position and `inward` the direction from the tip to the base: 1 for a head
    // pointing left, -1 for one pointing right.
    auto head = [&](float tip_x, float inward) {
      const std::array<Vec2, 3> tri{Vec2{tip_x, c.y}, Vec2{tip_x + inward * 5.0f, c.y - 4.2f},
                                    Vec2{tip_x + inward * 5.0f, c.y + 4.2f}};
      p.convex_filled(tri, col);
    };
    // The ends are offsets from the centre. A left head runs from -6.5 to -1.5, so a shaft
    // starting at -3.75 overlaps it and no seam shows.
    auto shaft = [&](float x0, float x1) { p.rect_filled({{c.x + x0, c.y - 0.85f}, {c.x + x1, c.y + 0.85f}}, col, {}); };
    // 0 paints an arrow to the left, 1 one with two heads, and other values an arrow to the right.
    switch (kind) {
      case 0:
        head(c.x - 6.5f, 1.0f);
        shaft(-3.75f, 6.5f);
        break;
      case 1:
        head(c.x - 6.5f, 1.0f);
        head(c.x + 6.5f, -1.0f);
        shaft(-3.75f, 3.75f);
        break;
      default:
        head(c.x + 6.5f, -1.0f);
        shaft(-6.5f, 3.75f);
        break;
    }
  }
  region.show_hover_text(r, std::string(tooltip));
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

Response draw_layer_visibility_eye_icon(Region& region, bool visible, float side) {
  Response r = region.allocate({side, side}, Sense::click);
  if (region.is_visible(r.rect)) {
    const theme::Style& st = region.style();
    // Hover wins over the hidden state, so a hidden layer's eye also lights up under the pointer.
    const Color32 col = r.hovered ? st.visuals.active.fg_stroke.color
                        : !visible ? theme::weak_text_color(st.visuals.dark_mode)
                                   : st.visuals.text;
    const Vec2 c = r.rect.center();
    const float s = side;
    Painter& p = region.painter();
    // A quadratic curve between the corners of the eye. It reaches half the control point's
    // offset, so for a side of 16 a lid is 12.8 wide and rises 4 from the middle.
    auto lid = [&](float control_dy) {
      constexpr int kSegments = 16;
      std::vector<Vec2> pts;
      const Vec2 a{c.x - 0.4f * s, c.y};
      const Vec2 ctl{c.x, c.y + control_dy};
      const Vec2 b{c.x + 0.4f * s, c.y};
      for (int i = 0; i <= kSegments; ++i) {
        const float t = float(i) / kSegments;
        const float m = 1.0f - t;
        pts.push_back({m * m * a.x + 2 * m * t * ctl.x + t * t * b.x, m * m * a.y + 2 * m * t * ctl.y + t * t * b.y});
      }
      p.polyline(pts, col, 1.3f, false);
    };
    lid(-0.5f * s);
    lid(0.5f * s);
    p.circle_filled(c, 0.14f * s, col);
    // The stroke through a hidden eye comes last, so it lies over the lids and the pupil.
    if (!visible) p.line({c.x - 0.36f * s, c.y + 0.36f * s}, {c.x + 0.36f * s, c.y - 0.36f * s}, col, 1.3f);
  }
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

Response drag_handle(Region& region, bool enabled) {
  // Senses hover alone, so a drag has to be picked up by the caller. The height matches the
  // switch.
  Response r = region.allocate({14.0f, kSwitchHeight}, Sense::hover);
  if (region.is_visible(r.rect)) {
    const Color32 weak = theme::weak_text_color(region.dark());
    const Color32 col = enabled ? weak : scale_color(weak, 0.35f);
    const Vec2 c = r.rect.center();
    for (float dx : {-3.2f, 3.2f}) {
      for (float dy : {-3.0f, 0.0f, 3.0f}) region.painter().circle_filled({c.x + dx, c.y + dy}, 1.35f, col);
    }
  }
  region.request_cursor(r, enabled ? CursorShape::grab : CursorShape::arrow);
  return r;
}

Response playback_pill_button(Region& region, std::string_view text, PlaybackIcon icon) {
  const Vec2 ts = text_size(text, 11.0f);
  const bool has_icon = icon != PlaybackIcon::none;
  // 10 at either end, plus 16 for an icon: a gap of 6 and a box of 10. Text 40 wide with an icon
  // makes a button 76 wide.
  Response r = region.allocate({(has_icon ? 16.0f : 0.0f) + ts.x + 20.0f, 24.0f}, Sense::click);
  if (region.is_visible(r.rect)) {
    const bool dark = region.dark();
    Color32 fill = theme::pill_fill(dark);
    if (r.hovered) fill = scale_color(fill, 1.04f);
    // While the button is both hovered and pressed the two factors multiply to about 0.998, so the
    // fill returns almost to its resting shade.
    if (r.pressed) fill = scale_color(fill, 0.96f);
    Painter& p = region.painter();
    p.rect_filled(r.rect, fill, Rounding::same(8.0f));
    const Stroke stroke = theme::pill_stroke(dark);
    if (stroke.width > 0.0f && stroke.color.a > 0) p.rect_stroke(r.rect, stroke.color, Rounding::same(8.0f), stroke.width);
    const Color32 col = region.style().visuals.text;
    const float cy = r.rect.center().y;
    p.text({r.rect.min.x + 10.0f, cy - ts.y * 0.5f}, 11.0f, col, text);
    // The centre of the icon's box, past the left padding, the text and the gap. With text 40 wide
    // it lies 61 in, and the box ends 10 before the right edge.
    const float bx = r.rect.min.x + 10.0f + ts.x + 6.0f + 5.0f;
    if (icon == PlaybackIcon::stop) {
      p.rect_filled(Rect::from_center_size({bx, cy}, {8.0f, 8.0f}), col, Rounding::same(2.0f));
    } else if (icon == PlaybackIcon::play) {
      constexpr float C = 4.2f;
      const std::array<Vec2, 3> tri{Vec2{bx - 0.55f * C, cy - C}, Vec2{bx - 0.55f * C, cy + C}, Vec2{bx + 0.85f * C, cy}};
      p.convex_filled(tri, col);
    }
  }
  region.request_cursor(r, CursorShape::pointing_hand);
  return r;
}

Response spec_chip(Region& region, std::string_view text) {
  const Vec2 ts = text_size(text, 11.0f);
  // The 12 and 4 added here are twice the text offset of 6 and 2 used below, which keeps the text
  // centred in the chip.
  Response r = region.allocate({ts.x + 12.0f, ts.y + 4.0f}, Sense::hover);
  if (region.is_visible(r.rect)) {
    region.painter().rect_filled(r.rect, theme::pill_fill(region.dark()), Rounding::same(5.0f));
    region.painter().text(r.rect.min + Vec2{6.0f, 2.0f}, 11.0f, theme::secondary_label_color(region.dark()), text);
  }
  return r;
}

}  // namespace app::widgets
