/*
 * Draws the mirror panel from top to bottom in one call per frame and acts on clicks as it goes.
 * The list from sync_mirror_list decides the layout: an empty one leaves a warning and Cancel,
 * otherwise the direction picker, the copy switch and the row with Apply and Cancel follow. The
 * picker and the switch write into the MirrorPanel, so a later Apply, which hands that panel to
 * apply_mirror_panel, sees their values. The picker's picture is painted by a separate function
 * that needs just a painter, a centre and a direction.
 */
#include "app/ui/drawing_ops/mirror_menu.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

constexpr float kPickerHeight = 195.0f;
// Distance from the centre to the apex and to the base, and also half the base: about 16.67, so
// the triangle is about 33.3 wide and high.
constexpr float kTriangle = 50.0f / 3.0f;
// The arrows reach from 57.5 to 57.5 + 12.5 = 70 from the centre, which stays inside half the
// picker's height, 97.5.
constexpr float kArrowStart = 57.5f;
constexpr float kArrowLength = 12.5f;
constexpr float kArrowHead = 5.0f;
constexpr float kArrowWidth = 3.0f;

// The direction must have length 1, since it is scaled by the distances. For {1, 0} the tip lies
// 70 to the right of the centre and the head strokes end at (65, 5) and (65, -5), 45 degrees off
// the shaft.
void arrow(Painter& p, Vec2 centre, Vec2 direction, Color32 color) {
  const Vec2 from = centre + direction * kArrowStart;
  const Vec2 tip = centre + direction * (kArrowStart + kArrowLength);
  const Vec2 side{-direction.y, direction.x};
  p.line(from, tip, color, kArrowWidth);
  p.line(tip, tip - direction * kArrowHead + side * kArrowHead, color, kArrowWidth);
  p.line(tip, tip - direction * kArrowHead - side * kArrowHead, color, kArrowWidth);
}

void direction_picker(Region& ui, state::MirrorPanel& panel) {
  // An unbounded region has an infinite width, which would leave the rect without a usable centre,
  // so 240 takes its place.
  const float width = std::isfinite(ui.available_width()) ? ui.available_width() : 240.0f;
  Response r = ui.allocate({width, kPickerHeight}, Sense::click, ui.make_id("mirror_direction_picker"));
  note_control("mirror_direction_picker", r);
  const Vec2 centre = r.rect.center();
  // GetIO needs a current ImGui context, so a click without one is ignored. The mouse is measured
  // from the picker's centre, and a point that maps to no direction leaves the old choice in
  // place.
  if (r.clicked && ImGui::GetCurrentContext() != nullptr) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    if (const std::optional<MirrorDirection> picked = mirror_picker_direction(at.x - centre.x, at.y - centre.y)) {
      panel.direction = static_cast<std::uint8_t>(*picked);
    }
  }
  // Painting comes after the click is handled, so the newly chosen arrow turns red in the same
  // frame.
  if (ui.is_visible(r.rect)) paint_mirror_picker(ui.painter(), centre, mirror_direction_from_byte(panel.direction));
}

void hint(Region& ui, std::string_view text) {
  LabelStyle weak;
  weak.points = 11.0f;
  weak.color = theme::weak_text_color(ui.dark());
  weak.wrap = true;
  label(ui, text, weak);
}

}  // namespace

void paint_mirror_picker(Painter& painter, Vec2 c, MirrorDirection current) {
  const std::array<Vec2, 3> triangle{Vec2{c.x, c.y - kTriangle}, Vec2{c.x - kTriangle, c.y + kTriangle},
                                     Vec2{c.x + kTriangle, c.y + kTriangle}};
  painter.convex_filled(triangle, Color32{255, 255, 255, 255});
  painter.polyline(triangle, Color32{0, 0, 255, 255}, 2.0f, true);
  struct Arrow {
    MirrorDirection direction;
    Vec2 unit;
  };
  // Screen y grows downwards, hence up is {0, -1}.
  static constexpr std::array<Arrow, 4> kArrows{{{MirrorDirection::left, {-1, 0}},
                                                 {MirrorDirection::right, {1, 0}},
                                                 {MirrorDirection::up, {0, -1}},
                                                 {MirrorDirection::down, {0, 1}}}};
  for (const Arrow& a : kArrows) {
    arrow(painter, c, a.unit, a.direction == current ? Color32{255, 0, 0, 255} : Color32{160, 160, 160, 255});
  }
}

bool show_mirror_menu(Region& ui, state::MirrorPanel& panel, core::drawing::Drawing& drawing,
                      core::undo_manager::UndoManager& undo, ui_memory::UiMemory& memory,
                      const RasterCopyAdder& add_raster_copy) {
  if (!panel.picks) return false;
  panel_heading(ui, "Mirror Vectors");
  ui.add_space(kPanelGap);
  // Filled inside the group's callback but declared out here, because it also decides what is
  // drawn below the group.
  std::vector<std::size_t> listed;
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Selection");
    listed = sync_mirror_list(memory, panel);
    label(group, "Selected: " + std::to_string(listed.size()) + " item(s)");
    if (listed.empty()) {
      LabelStyle wrapped;
      wrapped.wrap = true;
      label(group, "\u26a0 Please make at least one selection to mirror.", wrapped);
    }
  });
  ui.add_space(kPanelGap);
  if (listed.empty()) {
    const Response cancel = add_cancel_button(ui, "Cancel");
    note_control("mirror_cancel", cancel);
    if (cancel.clicked) close_mirror_panel(memory, panel);
    return false;
  }
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Direction");
    label(group, "Mirror Direction:");
    group.add_space(4.0f);
    direction_picker(group, panel);
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Options");
    noted_switch_row(group, "Create copy when mirroring", panel.copy, "mirror_copy_switch");
    // Read after the switch row has run, so the hint matches a switch flipped in this frame.
    hint(group, panel.copy ? "Original selection will be preserved" : "Original selection will be mirrored");
  });
  ui.add_space(kPanelGap);
  bool changed = false;
  ui.horizontal([&](Region& row) {
    Response apply = primary_button(row, "Apply Mirror").add(row);
    row.request_cursor(apply, CursorShape::pointing_hand);
    note_control("mirror_apply", apply);
    Response cancel = add_cancel_button(row, "Cancel");
    note_control("mirror_cancel", cancel);
    // The result is what apply_mirror_panel returns, not the click itself. Both branches run after
    // the groups above are drawn, so a closed panel disappears from the next frame on, when picks
    // is empty.
    if (apply.clicked) {
      changed = apply_mirror_panel(memory, panel, drawing, undo, add_raster_copy);
    } else if (cancel.clicked) {
      close_mirror_panel(memory, panel);
    }
  });
  ui.add_space(kPanelGap);
  return changed;
}

}  // namespace app::drawing_ops
