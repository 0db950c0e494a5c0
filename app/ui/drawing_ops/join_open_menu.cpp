/*
 * Draws the join panel from top to bottom and acts on its buttons in the same pass. The pick list
 * is synced once per frame, and that one copy feeds both the count shown and the join, so the two
 * agree. The tolerance field comes before the join button, which therefore works with text already
 * filtered this frame.
 */
#include "app/ui/drawing_ops/join_open_menu.hpp"

#include <string>
#include <vector>

#include "app/model/drawing_ops/join_panel.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawing_ops {

using namespace app::widgets;

namespace {

constexpr float kGap = 8.0f;

bool pill_clicked(Region& ui, std::string_view text) {
  Response r = pill_button(ui, text).add(ui);
  ui.request_cursor(r, CursorShape::pointing_hand);
  return r.clicked;
}

// The line across the panel, in the middle of 6 points.
void separator(Region& ui) {
  const Rect r = ui.allocate_space({ui.available_width(), 6.0f});
  // The space is taken before this test, so the layout stays the same when the line is scrolled
  // out of view.
  if (!ui.is_visible(r)) return;
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({r.min.x, r.center().y}, {r.max.x, r.center().y}, stroke.color, stroke.width);
}

}  // namespace

bool show_join_open_menu(Region& ui, state::JoinPanel& panel, core::project_store::ProjectStore& project,
                         toolpath_sync::ToolpathStore& toolpaths, ui_memory::UiMemory& memory,
                         core_types::units::Unit unit) {
  ui.add_space(4.0f);
  if (pill_clicked(ui, "← Back")) {
    close_join_panel(memory, panel);
    // Nothing below is drawn once the panel is closed; closing it does not count as a change to
    // the drawing.
    return false;
  }
  ui.add_space(kGap);
  separator(ui);
  ui.add_space(kGap);

  std::vector<std::size_t> listed = sync_join_list(memory, panel);
  LabelStyle heading;
  heading.points = 15.0f;
  label(ui, "Join Open Ends", heading);
  ui.add_space(kGap);

  sidebar_group(ui, [&](Region& group) {
    section_heading(group, "Selection");
    label(group, "Selected: " + std::to_string(listed.size()) + " vector(s)");
    LabelStyle hint;
    hint.points = 11.0f;
    hint.color = theme::weak_text_color(group.dark());
    hint.wrap = true;
    label(group, "Click vectors to add/remove.", hint);
  });
  ui.add_space(kGap);

  ui.horizontal([&](Region& row) {
    label(row, "Tolerance (" + std::string(core_types::units::short_name(unit)) + ")");
    const Response field = shape_menu_text_edit_singleline_inner(row, panel.tolerance_text, false, "join_tolerance");
    // Filtering runs only after an edit and rewrites the text in place, by the rules of the
    // current unit.
    if (field.changed) panel.tolerance_text = filter_tolerance_text(panel.tolerance_text, unit);
  });
  ui.add_space(kGap);

  if (pill_clicked(ui, "Join Open Ends")) {
    return join_listed_open_ends(project, toolpaths, memory, panel, listed, unit);
  }
  return false;
}

}  // namespace app::drawing_ops
