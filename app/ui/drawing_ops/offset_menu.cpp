/*
 * Draws the Offset panel and passes its choices on. Each frame it syncs the list of shapes, lets
 * the widgets edit the panel state in place, publishes that state for the canvas preview, and only
 * then acts on Apply or Cancel. The error message is read from memory last, so one left by Apply
 * can show in the same frame.
 */
#include "app/ui/drawing_ops/offset_menu.hpp"

#include <string>
#include <vector>

#include "app/model/drawing_ops/offset_panel.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/ui/drawing_ops/panel_parts.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

bool show_offset_menu(Region& ui, state::OffsetPanel& panel, core::project_store::ProjectStore& store,
                      ui_memory::UiMemory& memory, std::uint64_t layer) {
  if (!panel.picks) return false;
  // Synced before anything is drawn, so the count and the warning below agree with the list Apply
  // will work from.
  const std::vector<std::size_t> listed = sync_offset_list(memory, panel);

  panel_heading(ui, "Offset");
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Selection");
    label(group, "Selected: " + std::to_string(listed.size()) + " item(s)");
    if (listed.empty()) {
      LabelStyle wrapped;
      wrapped.wrap = true;
      label(group, "⚠ Select one or more shapes on the canvas to offset.", wrapped);
    }
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Amount");
    group.horizontal([&](Region& row) {
      const Response field = shape_menu_text_edit_sized_with_hint(row, {80.0f, 24.0f}, panel.amount_text);
      note_control("offset_amount", field);
      label(row, core_types::units::short_name(store.project.unit));
    });
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Direction");
    const char* names[] = {"Outward", "Inward", "Both"};
    // The index is the stored direction, so the order of the names fixes its meaning: 0 outward, 1
    // inward, 2 both. The names also form the control names that tests click.
    for (std::uint8_t d = 0; d < 3; ++d) {
      if (radio_option(group, names[d], panel.direction == d, std::string("offset_direction_") + names[d])) {
        panel.direction = d;
      }
    }
  });
  ui.add_space(kPanelGap);
  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Corners");
    if (radio_option(group, "Rounded", !panel.sharp_corners, "offset_corners_Rounded")) panel.sharp_corners = false;
    if (radio_option(group, "Sharp", panel.sharp_corners, "offset_corners_Sharp")) panel.sharp_corners = true;
  });
  // Placed after the widgets so the preview carries this frame's edits, and before the buttons so
  // that a click which closes the panel isn't followed by a fresh preview.
  publish_offset_preview(memory, panel);
  ui.add_space(kPanelGap);

  // Apply stays enabled whatever was typed; a bad amount is answered by the message below instead
  // of a greyed button.
  const ApplyCancel buttons = apply_cancel_row(ui, true, "offset");
  bool added = false;
  if (buttons.apply) {
    added = apply_offset_panel(memory, panel, store, layer);
  } else if (buttons.cancel) {
    cancel_offset_panel(memory, panel);
  }
  if (const std::optional<std::string> message = memory.get<std::string>(slots::offset_error_message)) {
    ui.add_space(kPanelGap);
    error_label(ui, *message);
  }
  return added;
}

}  // namespace app::drawing_ops
