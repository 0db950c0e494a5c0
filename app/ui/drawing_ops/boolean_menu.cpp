/*
 * Draws the Boolean panel and the icons of its four operations. Each frame brings the panel in
 * line with the stored pick list, draws the operation buttons, and then handles Apply or Cancel.
 * The chosen operation lives in the panel, while the hovered one goes to the UI memory. The error
 * message is read from memory last, so one stored by a button in this frame shows at once.
 */
#include "app/ui/drawing_ops/boolean_menu.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

constexpr float kIconStroke = 1.5f;
constexpr int kDashSteps = 24;      // 15° steps around a dashed circle
constexpr int kOverlapPieces = 18;  // straight pieces of each overlap arc
// Indexed by the operation code, so the order has to agree with the codes `draw_op_icon` tests: 1
// dashes B and 2 dashes A.
constexpr std::array<const char*, 4> kOperationNames = {"Union", "A - B", "B - A", "Intersect"};

Vec2 on_circle(Vec2 centre, float radius, double angle) {
  return {centre.x + radius * static_cast<float>(std::cos(angle)),
          centre.y + radius * static_cast<float>(std::sin(angle))};
}

// Every other 15° chord, starting at `first_step`.
void dashed_circle(Painter& painter, Vec2 centre, float radius, int first_step, Color32 color) {
  const double step = 2.0 * std::numbers::pi / kDashSteps;
  // Either start gives 12 dashes: k = 0, 2 ... 22, or k = 1, 3 ... 23, the last one ending at
  // 360°.
  for (int k = first_step; k < kDashSteps + first_step; k += 2) {
    painter.line(on_circle(centre, radius, k * step), on_circle(centre, radius, (k + 1) * step), color, kIconStroke);
  }
}

void arc(Painter& painter, Vec2 centre, float radius, double from, double to, Color32 color) {
  std::vector<Vec2> points;
  // The loop includes the last index, so 18 pieces give 19 points and both ends of the arc are
  // hit.
  for (int k = 0; k <= kOverlapPieces; ++k) {
    points.push_back(on_circle(centre, radius, from + (to - from) * k / kOverlapPieces));
  }
  painter.polyline(points, color, kIconStroke, false);
}

}  // namespace

void draw_op_icon(Painter& painter, const Rect& rect, std::uint8_t operation, Color32 color) {
  // In a 40 × 40 rectangle r is 10.8 and the centres lie 7.02 either side of the middle, 14.04
  // apart. That is less than 2r = 21.6, so the circles overlap.
  const float r = 0.27f * std::min(rect.width(), rect.height());
  const Vec2 middle = rect.center();
  const Vec2 a{middle.x - 0.65f * r, middle.y};
  const Vec2 b{middle.x + 0.65f * r, middle.y};
  // A dashed circle is the operand that is taken away. An intersection keeps neither whole, so
  // both are dashed and the overlap is outlined instead.
  const bool a_dashed = operation == 2 || operation == 3;
  const bool b_dashed = operation == 1 || operation == 3;
  if (a_dashed) {
    dashed_circle(painter, a, r, 0, color);
  } else {
    painter.circle_stroke(a, r, color, kIconStroke);
  }
  if (b_dashed) {
    dashed_circle(painter, b, r, operation == 3 ? 1 : 0, color);
  } else {
    painter.circle_stroke(b, r, color, kIconStroke);
  }
  if (operation != 3) return;
  const double d = static_cast<double>(b.x) - a.x;
  // Also leaves when the rectangle has no size: r and d are then 0, and the division below would
  // be 0 / 0.
  if (!(d < 2.0 * r)) return;
  // Half the angle between the two crossing points as seen from either centre. With d = 1.3r it is
  // acos(0.65), about 49.5°. A's arc is centred on 0° and B's on 180°, so that they face each
  // other.
  const double alpha = std::acos(d / (2.0 * r));
  arc(painter, a, r, -alpha, alpha, color);
  arc(painter, b, r, std::numbers::pi - alpha, std::numbers::pi + alpha, color);
}

bool show_boolean_menu(Region& ui, state::BooleanPanel& panel, core::project_store::ProjectStore& store,
                       toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory, std::uint64_t layer,
                       const ShapeDeleter& delete_shape) {
  if (!panel.picks) return false;
  sync_boolean_list(memory, panel);

  panel_heading(ui, "Boolean");
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Operation");
    group.horizontal([&](Region& row) {
      // Four buttons share the row with three gaps between them. At a width of 60 the share is
      // below 32 and the lower limit wins, so the row becomes wider than the space it has.
      const float side = std::clamp((row.available_width() - 3.0f * row.spacing().x) / 4.0f, 32.0f, 49.0f);
      for (std::uint8_t op = 0; op < 4; ++op) {
        const std::string control = "boolean_op_" + std::to_string(op);
        Response r = row.allocate({side, side}, Sense::click, row.make_id(control));
        row.show_hover_text(r, kOperationNames[op]);
        row.request_cursor(r, CursorShape::pointing_hand);
        note_control(control, r);
        // Nothing here clears the noted operation when the pointer leaves, so the last hovered one
        // stays until another is hovered.
        if (r.hovered) note_boolean_hover(memory, op);
        // Set before the painting below, so the clicked button is highlighted in the same frame.
        if (r.clicked) panel.operation = op;
        // Only painting is skipped for a button out of view; its response and its noted control
        // are already dealt with.
        if (!row.is_visible(r.rect)) continue;
        const theme::Visuals& visuals = row.style().visuals;
        const Rounding rounding = Rounding::same(4.0f);
        Color32 icon = visuals.inactive.fg_stroke.color;
        if (panel.operation == op) {
          Color32 accent = theme::accent_color(row.dark());
          Color32 fill = accent;
          fill.a = 43;  // 17 %
          row.painter().rect_filled(r.rect, fill, rounding);
          row.painter().rect_stroke(r.rect, accent, rounding, 1.5f);
          icon = accent;
        } else {
          row.painter().rect_stroke(r.rect, visuals.inactive.bg_stroke.color, rounding, 1.0f);
        }
        draw_op_icon(row.painter(), r.rect, op, icon);
      }
    });
  });
  ui.add_space(kPanelGap);

  const ApplyCancel buttons = apply_cancel_row(ui, true, "boolean");
  bool changed = false;
  if (buttons.apply) {
    // Stands in when the host gave no deleter, because calling an empty `std::function` throws. It
    // holds references to the arguments and is used only within this call.
    const ShapeDeleter plain = [&](std::size_t i) { delete_shape_keeping_toolpaths(store, toolpaths, i); };
    changed = apply_boolean_panel(memory, panel, store, layer, delete_shape ? delete_shape : plain);
  } else if (buttons.cancel) {
    cancel_boolean_panel(memory, panel);
  }
  if (const std::optional<std::string> message = memory.get<std::string>(slots::boolean_error_message)) {
    ui.add_space(kPanelGap);
    error_label(ui, *message);
  }
  return changed;
}

}  // namespace app::drawing_ops
