/*
 * Draws the guidelines panel anew on each call: a back button and a heading, a hint while a
 * guideline is being placed, then either the grouped list or the empty-list text. A click is read
 * from the response of the widget just drawn and acted on in the same call, through the rc
 * functions or, for Cancel, directly on the UI state. Deletion is the one action put off: a row
 * records its index, and the panel deletes after the whole group is drawn. Controls such as the
 * padlocks also report their rectangles to test_state, which lets the tests find and click them by
 * name.
 */
#include "app/ui/right_column/guideline_panel.hpp"

#include <optional>
#include <string>

#include "app/model/right_column/guideline_list.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::right_column_view {

using namespace app::widgets;
namespace rc = app::right_column;

namespace {

// Turns the rectangle's corners into position and size. A name should occur once a frame: the
// tests file the rectangles by name, so a repeated one would hide the first.
void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// Adds the space on both sides of a strip one unit high, so a space of 8 takes 17 in height. The
// line runs through the strip's centre.
void separator(Region& ui, float space) {
  ui.add_space(space);
  const Rect r = ui.allocate_space({ui.available_width(), 1.0f});
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({r.min.x, r.center().y}, {r.max.x, r.center().y}, stroke.color, stroke.width);
  ui.add_space(space);
}

// The painted wastebasket, enabled only for an unlocked guideline.
Response delete_button(Region& row, bool enabled, std::size_t index) {
  // The disabled state is set on a child region, so that it covers the wastebasket and not the
  // padlock and name in the same row.
  Region cell = row.child(row.direction());
  cell.set_enabled(enabled);
  // The index in the id keeps the wastebaskets of different rows apart.
  Response r = cell.allocate({16.0f, 16.0f}, Sense::click, cell.make_id("guideline_delete_" + std::to_string(index)));
  const Color32 color = enabled ? (r.hovered ? cell.style().visuals.error_text : theme::text_color(cell.dark()))
                                : theme::weak_text_color(cell.dark());
  paint_trash_icon(cell.painter(), r.rect, color);
  cell.show_hover_text(r, enabled ? "Delete guideline" : "Unlock to delete");
  row.end_child(cell);
  return r;
}

// One row a guideline: its padlock, its name and, at the right, its
// wastebasket. A click on an unlocked one's wastebasket asks to delete it
// (the first such click of the frame).
void guideline_rows(Region& list, core::project_store::Project& project, ui_memory::UiMemory& memory,
                    std::optional<std::size_t>& pending_delete) {
  auto& guidelines = project.guidelines();
  for (std::size_t i = 0; i < guidelines.size(); ++i) {
    list.horizontal([&](Region& row) {
      // Read once for the whole row: a click on the padlock takes effect after both controls are
      // drawn, so icon, hint and wastebasket agree within the frame.
      const bool locked = guidelines[i].locked;
      Response lock = draw_padlock_button(row, locked, {16.0f, 16.0f});
      row.show_hover_text(lock, locked ? "Unlock" : "Lock");
      note("guideline_lock_" + std::to_string(i), lock.rect);
      label(row, guidelines[i].name);
      Region right = row.child(Direction::right_to_left);
      Response del = delete_button(right, !locked, i);
      note("guideline_delete_" + std::to_string(i), del.rect);
      row.end_child(right);
      if (lock.clicked) rc::toggle_guideline_lock(project, memory, i);
      // Removing the element here would shift the list under the running loop: with rows 0 to 2,
      // deleting row 1 moves the last one into its place and the loop would skip it.
      if (del.clicked && !locked && !pending_delete) pending_delete = i;
    });
  }
}

}  // namespace

void show_guideline_properties_panel(Region& ui, ui_memory::UiMemory& memory, state::UiState& ui_state,
                                     core::project_store::Project& project) {
  ui.add_space(4.0f);
  Response back = pill_button(ui, "\u2190 Back").add(ui);
  ui.request_cursor(back, CursorShape::pointing_hand);
  note("guidelines_back", back.rect);
  if (back.clicked) rc::close_guideline_panel(memory, ui_state);
  separator(ui, 8.0f);
  LabelStyle heading;
  heading.points = 15.0f;
  label(ui, "Guidelines", heading);
  ui.add_space(6.0f);

  // Tested after the Back click is handled, so closing the panel while placing also drops the hint
  // from the rest of this frame.
  if (ui_state.guideline_placing) {
    sidebar_group(ui, [&](Region& group) {
      label(group, "Click to place a vertical guideline.");
      label(group, "Hold Shift for horizontal.");
      group.add_space(4.0f);
      // Clearing the flag here lets the empty-list text below appear in this same frame.
      if (pill_button(group, "Cancel").add(group).clicked) ui_state.guideline_placing = false;
    });
    ui.add_space(8.0f);
  }

  auto& guidelines = project.guidelines();
  if (!guidelines.empty()) {
    std::optional<std::size_t> pending_delete;
    sidebar_group(ui, [&](Region& group) {
      // Icon, hint and label are fixed before the click is handled, so this row shows the new
      // state from the next frame, while the rows below it already read the changed locks.
      const bool all_locked = rc::all_guidelines_locked(guidelines);
      const std::string_view all_label = rc::lock_all_label(guidelines);
      group.horizontal([&](Region& row) {
        Response lock_all = draw_padlock_button(row, all_locked, {18.0f, 18.0f});
        row.show_hover_text(lock_all, all_locked ? "Unlock all guidelines" : "Lock all guidelines");
        note("guidelines_lock_all", lock_all.rect);
        label(row, all_label);
        if (lock_all.clicked) rc::toggle_all_guideline_locks(project, memory);
      });
      separator(group, 4.0f);
      // The rows scroll in the height left below, so that a long list
      // keeps the heading and the lock-all row in view.
      ScrollAreaOptions rows_area;
      rows_area.salt = "guideline_rows";
      rows_area.min_size = 24.0f;
      const Rect area = scroll_area(group, memory, rows_area, [&](Region& list) {
        guideline_rows(list, project, memory, pending_delete);
      });
      note("guideline_rows", area);
    });
    // The group and its rows are finished with the list by now, so the index recorded while
    // drawing still points at the clicked guideline.
    if (pending_delete) rc::delete_guideline(project, memory, *pending_delete);
  } else if (!ui_state.guideline_placing) {
    label(ui, rc::kNoGuidelinesText);
  }
}

}  // namespace app::right_column_view
