/*
 * Draws the Fillet Corners panel and the icons of its type buttons. While corners can be picked, a
 * frame shows a stored error, prepares the panel, lets the user edit the radius and the type,
 * publishes that choice to the UI memory, and only then handles the three buttons. Without a pick
 * set it forgets the stored fillet mode and draws nothing. The order matters: the action buttons
 * come after the edits, so they work with this frame's radius and type.
 */
#include "app/ui/drawing_ops/fillet_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/drawing_ops/fillet_panel.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
using core::drawing::FilletType;

namespace {

constexpr float kGlyphStroke = 1.65f;
constexpr float kTypeButtonSide = 49.0f;
constexpr double kPi = std::numbers::pi;

Vec2 on_circle(Vec2 centre, float radius, double angle) {
  return {centre.x + radius * static_cast<float>(std::cos(angle)),
          centre.y + radius * static_cast<float>(std::sin(angle))};
}

// Joins `segments` + 1 points, both ends included. `to` may be smaller than `from`, which runs the
// arc the other way; the dog-bone icon makes use of that.
void arc(Painter& painter, Vec2 centre, float radius, double from, double to, int segments, Color32 color) {
  std::vector<Vec2> points;
  for (int k = 0; k <= segments; ++k) points.push_back(on_circle(centre, radius, from + (to - from) * k / segments));
  painter.polyline(points, color, kGlyphStroke, false);
}

// Takes `by` off every side, so width and height lose twice as much: a button of 49 leaves 37 for
// its icon.
Rect shrunk(const Rect& r, float by) { return {{r.min.x + by, r.min.y + by}, {r.max.x - by, r.max.y - by}}; }

// Scales alpha along with the colours; at 0.17 a full channel of 255 becomes 43. The factor must
// lie between 0 and 1 for the result to fit a byte.
Color32 scaled(Color32 c, float factor) {
  auto channel = [factor](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * factor)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Both T-bone types share one button and one icon, so they count as the same choice in the panel.
bool is_tbone(std::uint8_t type) {
  return type == static_cast<std::uint8_t>(FilletType::TBoneEntry) ||
         type == static_cast<std::uint8_t>(FilletType::TBoneExit);
}

void radius_row(Region& ui, state::FilletPanel& panel, bool inches) {
  const std::string_view unit = inches ? "in" : "mm";
  ui.horizontal([&](Region& row) {
    label(row, "Fillet Radius (" + std::string(unit) + "):");
    row.add_space(4.0f);
    // The field edits the text in place, so the old one is copied to tell whether the user changed
    // it. The filter runs only then, and a text that came from elsewhere is left as it is.
    const std::string before = panel.radius_text;
    const Response field = shape_menu_text_edit_sized_with_hint(row, {80.0f, 24.0f}, panel.radius_text);
    note_control("fillet_radius", field);
    if (panel.radius_text != before) panel.radius_text = filter_fillet_radius_text(panel.radius_text, inches);
    label(row, unit);
  });
}

void type_buttons(Region& ui, state::FilletPanel& panel) {
  struct Choice {
    FilletType type;
    const char* hover;
    const char* control;
  };
  static constexpr std::array<Choice, 3> kChoices{{{FilletType::Regular, "Regular", "fillet_type_regular"},
                                                   {FilletType::DogBone, "Dogbone", "fillet_type_dogbone"},
                                                   {FilletType::TBoneEntry, "T-bone", "fillet_type_tbone"}}};
  ui.horizontal([&](Region& row) {
    const Color32 accent = theme::accent_color(row.dark());
    for (const Choice& choice : kChoices) {
      // The T-bone button is lit for the entry and the exit type alike, but a click on it stores
      // the entry type.
      const bool selected = choice.type == FilletType::TBoneEntry
                                ? is_tbone(panel.fillet_type)
                                : panel.fillet_type == static_cast<std::uint8_t>(choice.type);
      Response r = row.allocate({kTypeButtonSide, kTypeButtonSide}, Sense::click, row.make_id(choice.control));
      row.show_hover_text(r, choice.hover);
      row.request_cursor(r, CursorShape::pointing_hand);
      note_control(choice.control, r);
      if (row.is_visible(r.rect)) {
        Painter& p = row.painter();
        if (selected) {
          p.rect_filled(r.rect, scaled(accent, 0.17f), Rounding::same(4.0f));
          p.rect_stroke(r.rect, accent, Rounding::same(4.0f), 1.5f);
        } else {
          const theme::Stroke outline = row.style().visuals.inactive.bg_stroke;
          p.rect_stroke(r.rect, outline.color, Rounding::same(4.0f), 1.0f);
        }
        draw_fillet_icon(p, shrunk(r.rect, 6.0f), choice.type, selected ? accent : row.style().visuals.text);
      }
      // Handled after painting, so the highlight moves in the next frame, while the code after
      // this row already sees the new type.
      if (r.clicked) panel.fillet_type = static_cast<std::uint8_t>(choice.type);
    }
  });
}

void tbone_help(Region& ui) {
  const bool dark = ui.dark();
  Frame box;
  box.inner_margin = Margin::same(7);
  box.rounding = Rounding::same(4.0f);
  box.fill = ui.style().visuals.faint_bg;
  box.stroke = theme::Stroke{1.0f, theme::accent_color(dark)};
  box.show(ui, [&](Region& inner) {
    LabelStyle heading;
    heading.color = theme::accent_color(dark);
    label(inner, "T-Bone Mode:", heading);
    inner.add_space(4.0f);
    LabelStyle weak;
    weak.color = theme::weak_text_color(dark);
    weak.wrap = true;
    label(inner, "Click on an edge NEAR a corner to place the T-bone on that edge.", weak);
    label(inner, "The T-bone will extend into the edge you click on.", weak);
    inner.add_space(4.0f);
    label(inner,
          "Corners sharper than 90\u00b0 are too tight for a T-bone, so they preview and cut as a dog-bone "
          "instead. Open the corner to 90\u00b0 or more and the T-bone comes back.",
          weak);
  });
}

}  // namespace

void draw_fillet_icon(Painter& painter, const Rect& rect, FilletType type, Color32 color) {
  const float l = std::min(rect.width(), rect.height());
  // An empty rectangle has no room for a glyph, and the sizes below are all fractions of this
  // side.
  if (!(l > 0.0f)) return;
  switch (type) {
    case FilletType::Regular: {
      const Rect inner = shrunk(rect, std::max(0.14f * l, 3.0f));
      // The corner radius, held under 42 % of either side so that a straight piece remains. For an
      // icon of 37 the inner side is 26.64 and o = min(8.14, 11.19) = 8.14.
      const float o = std::min({0.22f * l, 0.42f * inner.width(), 0.42f * inner.height()});
      painter.line({inner.min.x + o, inner.min.y}, {inner.max.x, inner.min.y}, color, kGlyphStroke);
      painter.line({inner.min.x, inner.max.y}, {inner.min.x, inner.min.y + o}, color, kGlyphStroke);
      // With y growing downwards, π is the left end of the arc and 1.5π its top, so it joins the
      // starts of the two lines. In a tiny rectangle the shrunk one has no size left, o is not
      // positive and the arc is left out.
      if (o > 0.0f) arc(painter, {inner.min.x + o, inner.min.y + o}, o, kPi, 1.5 * kPi, 14, color);
      return;
    }
    case FilletType::DogBone: {
      const Rect inner = shrunk(rect, std::max(0.14f * l, 3.0f));
      // Moves the corner inwards to leave room for the round cut, which bulges up and to the left
      // of it.
      const float inset = std::max(0.22f * std::min(inner.width(), inner.height()), 3.5f);
      const Vec2 corner{inner.min.x + inset, inner.min.y + inset};
      const float s = std::min(inner.max.x - corner.x, inner.max.y - corner.y);
      // At least 2.5 so that the cut stays visible, but at most 14 % of the side length s, which
      // wins in small icons. At 37, s is 20.78 and r = min(2.5, 2.91) = 2.5.
      const float r = std::min(std::max(0.088f * s, 2.5f), 0.14f * s);
      const float t = 1.75f * r;
      painter.line({corner.x + t, corner.y}, {inner.max.x - 0.03f * l, corner.y}, color, kGlyphStroke);
      painter.line({corner.x, inner.max.y - 0.03f * l}, {corner.x, corner.y + t}, color, kGlyphStroke);
      // The centre lies diagonally outside the corner. The radius below is measured from it to the
      // start of the first line, and by symmetry the second line starts at the same distance, so
      // the arc meets both.
      const Vec2 centre{corner.x - 0.72f * r, corner.y - 0.72f * r};
      const Vec2 a{corner.x + t, corner.y};
      const Vec2 b{corner.x, corner.y + t};
      const float radius = std::hypot(a.x - centre.x, a.y - centre.y);
      const double from = std::atan2(a.y - centre.y, a.x - centre.x);
      const double to = std::atan2(b.y - centre.y, b.x - centre.x);
      const double short_way = to - from;  // towards the lines, below π
      // When both ends lie at nearly the same angle, the long way round would be almost a full
      // circle. The two lines are already drawn by then, so only the arc is dropped.
      if (!(radius > 0.0f) || std::fabs(short_way) < 0.05) return;
      // Turning `to` back by a full circle makes the arc take the long way round, past the corner.
      // At 37 the ends are at about 16° and 74°, so it runs from 16° to -286°, a sweep of about
      // 302°.
      arc(painter, centre, radius, from, to - (short_way > 0 ? 2.0 : -2.0) * kPi, 22, color);
      return;
    }
    case FilletType::TBoneEntry:
    case FilletType::TBoneExit: {
      const float m = std::max(0.095f * l, 2.5f);
      const float w = rect.width() - 2.0f * m;
      // Limited by the width as well, so that the half circle leaves some of the edge to its
      // right. At 37, w is 29.97 and r = min(5.74, 6.89) = 5.74.
      const float r = std::max(std::min(0.155f * l, 0.23f * w), 2.5f);
      const float t = std::max(0.048f * l, 2.25f);
      const float x0 = rect.min.x + m + 0.26f * w;
      // Placed so that the top of the half circle, y0 - r, stays m + t below the upper edge.
      const float y0 = rect.min.y + m + t + r;
      // Sweeping from π to 2π goes over the top, from the upper end of the vertical line at x0 to
      // the start of the horizontal line at x0 + 2r.
      arc(painter, {x0 + r, y0}, r, kPi, 2.0 * kPi, 14, color);
      painter.line({x0 + 2.0f * r, y0}, {rect.max.x - m - 0.03f * l, y0}, color, kGlyphStroke);
      painter.line({x0, y0}, {x0, rect.max.y - m - t}, color, kGlyphStroke);
      return;
    }
  }
}

bool show_fillet_menu(Region& ui, state::FilletPanel& panel, core::drawing::Drawing& drawing,
                      core::undo_manager::UndoManager& undo, core_types::units::Unit unit,
                      ui_memory::UiMemory& memory) {
  if (!panel.picks) {
    // Runs in every frame without picks, so the mode does not outlive the pick set, however that
    // was ended.
    forget_fillet_mode(memory);
    return false;
  }
  const bool inches = unit == core_types::units::Unit::Inch;
  panel_heading(ui, "Fillet Corners");
  ui.add_space(kPanelGap);
  // Read before the buttons are handled, so a message stored by one of them appears from the next
  // frame on.
  if (const std::optional<std::string> message =
          memory.get<std::string>(slots::fillet_error_message)) {
    error_label(ui, *message);
    ui.add_space(kPanelGap);
  }
  // Comes ahead of the radius field and the type buttons, so they show the panel as this call
  // leaves it.
  begin_fillet_frame(memory, panel, drawing.shapes(), unit);
  ui.add_space(kPanelGap);

  // Only the light theme puts the radius row in a filled box; the row itself is the same in both.
  if (ui.dark()) {
    radius_row(ui, panel, inches);
  } else {
    Frame frame;
    frame.inner_margin = Margin::same(8);
    frame.rounding = Rounding::same(4.0f);
    frame.fill = ui.style().visuals.faint_bg;
    frame.show(ui, [&](Region& inner) { radius_row(inner, panel, inches); });
  }
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Fillet type");
    type_buttons(group, panel);
  });
  // Follows the radius field and the type buttons, so the memory holds what was entered in this
  // frame before Apply can run.
  publish_fillet_choice(memory, panel);
  // Tests the type after the buttons were handled, so the help appears in the same frame as the
  // click that chose the T-bone.
  if (is_tbone(panel.fillet_type)) {
    ui.add_space(kPanelGap);
    tbone_help(ui);
  }
  ui.add_space(16.0f);

  bool changed = false;
  ui.horizontal([&](Region& row) {
    Response clear = pill_button(row, "Clear all").add(row);
    row.request_cursor(clear, CursorShape::pointing_hand);
    note_control("fillet_clear_all", clear);
    Response apply = primary_button(row, "Apply Fillet").add(row);
    row.request_cursor(apply, CursorShape::pointing_hand);
    note_control("fillet_apply", apply);
    Response cancel = add_cancel_button(row, "Cancel");
    note_control("fillet_cancel", cancel);
    // At most one action runs per frame, and Cancel leaves `changed` false because it only closes
    // the panel's work and is not given the drawing.
    if (clear.clicked) {
      changed = clear_all_fillets(memory, panel, drawing, undo);
    } else if (apply.clicked) {
      changed = apply_fillet(memory, panel, drawing, undo, unit);
    } else if (cancel.clicked) {
      cancel_fillet_panel(memory, panel);
    }
  });
  ui.add_space(kPanelGap);
  return changed;
}

}  // namespace app::drawing_ops
