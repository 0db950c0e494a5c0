/*
 * Offers to turn open lines into filled bands, in two places: a sidebar panel of its own and an
 * offer shown for a V-carve toolpath whose lines block it. Both use the same width row and the
 * same width slot in memory, so a width typed in one appears in the other. The panel applies the
 * change itself, while the offer only leaves a request in memory.
 */
#include "app/ui/drawing_ops/outline_lines_menu.hpp"

#include <string>
#include <vector>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core/shape_geometry/line_outline.hpp"

namespace app::drawing_ops {

using namespace app::widgets;
using ui_memory::Id;
using IndexList = std::vector<std::size_t>;

namespace {

void wrapped_label(Region& ui, std::string_view text, Color32 color = theme::kTransparent) {
  LabelStyle style;
  style.wrap = true;
  style.color = color;
  label(ui, text, style);
}

}  // namespace

void outline_width_row(Region& ui, ui_memory::UiMemory& memory, core_types::units::Unit unit,
                       std::string_view unit_label) {
  // The text is fetched, edited and stored again in each frame, so the slot is filled once the row
  // has been drawn, even if nobody has typed.
  std::string text = outline_width_text(memory, unit);
  ui.horizontal([&](Region& row) {
    label(row, "Line width");
    const Response field = shape_menu_text_edit_sized_with_hint(row, {64.0f, 24.0f}, text);
    note_control("outline_lines_width", field);
    label(row, unit_label);
  });
  memory.set<std::string>(slots::outline_lines_width, std::move(text));
}

bool show_outline_lines_menu(Region& ui, core::project_store::ProjectStore& store,
                             toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory) {
  if (!memory.get_or<bool>(slots::outline_lines_panel_open, false)) return false;
  const core_types::units::Unit unit = store.project.unit;
  const IndexList selected = memory.get_or<IndexList>(slots::canvas_selected_indices, {});
  // Narrows the canvas selection to the open lines; closed shapes in it are passed over and don't
  // count towards the number shown.
  const IndexList lines = core::geometry::line_outline::open_line_indices(store.project.drawing().shapes(), selected);

  panel_heading(ui, "Outline lines");
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Lines");
    if (lines.empty()) {
      wrapped_label(group, "⚠ Select the lines to outline on the canvas: polylines, arcs or open paths.");
    } else {
      label(group, "Selected: " + std::to_string(lines.size()) + " line(s)");
    }
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Width");
    outline_width_row(group, memory, unit, core_types::units::short_name(unit));
    wrapped_label(group, "Each line becomes a band this wide with round ends. Lines that cross or touch join into one shape.");
  });
  ui.add_space(kPanelGap);

  // Read after the width row, so the Apply button already answers to what was typed in this frame.
  const OutlineWidth width = outline_width(memory, unit);
  const ApplyCancel buttons = apply_cancel_row(ui, width.valid && !lines.empty(), "outline_lines");
  // Passes the filtered lines and not the whole selection, so the rest of the selection isn't
  // outlined.
  if (buttons.apply) return apply_outline_panel(memory, store, toolpaths, lines, width.width);
  if (buttons.cancel) close_outline_panel(memory);
  return false;
}

void show_vcarve_outline_offer(Region& ui, ui_memory::UiMemory& memory, std::span<const core::drawing::Shape> shapes,
                               core_types::units::Unit unit, std::string_view unit_label, const VcarveToolCheck& tool) {
  // With no blocked lines the offer takes up no space at all.
  const IndexList lines = blocked_open_lines(memory, shapes);
  if (lines.empty()) return;
  wrapped_label(ui, blocked_lines_label(lines.size()));
  outline_width_row(ui, memory, unit, unit_label);
  const OutlineWidth width = outline_width(memory, unit);
  // This is only a warning: a width too narrow for the tool leaves the button enabled, as that
  // depends on width.valid alone.
  if (const std::optional<double> limit = narrow_line_limit(tool, width)) {
    wrapped_label(ui, narrow_line_warning(*limit, unit_label), Color32{230, 149, 0, 255});
  }
  Response button = pill_button(ui, outline_button_label(lines.size())).with_enabled(width.valid).add(ui);
  ui.show_hover_text(button,
                     "Replace the lines with one filled shape this wide, with round ends, and add it to this toolpath. "
                     "Undo puts the lines back.");
  ui.request_cursor(button, CursorShape::pointing_hand);
  note_control("vcarve_outline_button", button);
  if (button.clicked && width.valid) {
    // The shapes are read-only here, so the click just records what to do. The request holds
    // indices into the present drawing, so it has to be carried out before shapes are added,
    // removed or reordered.
    memory.set<PendingOutline>(slots::pending_outline_lines, PendingOutline{lines, width.width});
  }
}

}  // namespace app::drawing_ops
