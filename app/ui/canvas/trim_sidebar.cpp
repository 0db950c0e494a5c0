/*
 * Draws the trim tool's column from top to bottom, each call taking its space from the region and
 * moving the next one down. The caller's optional draft is the only state involved: the button
 * empties it, and the hints are fixed text. The click is handled before the rest is laid out, so
 * that frame ends at the button.
 */
#include "app/ui/canvas/trim_sidebar.hpp"

#include <string>
#include <string_view>

#include "app/model/settings/ui_drafts.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::canvas_ui {

using widgets::Region;

namespace {

// Takes a strip one point high over the full width and draws through its middle, so the theme's
// stroke width does not change the layout.
void separator(Region& ui) {
  const widgets::Rect r = ui.allocate_space({ui.available_width(), 1.0f});
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({r.min.x, r.center().y}, {r.max.x, r.center().y}, stroke.color, stroke.width);
}

void hints(Region& ui, std::string_view heading, std::initializer_list<std::string_view> lines) {
  widgets::sidebar_group(ui, [&](Region& group) {
    widgets::section_heading(group, heading);
    widgets::LabelStyle wrapped;
    wrapped.wrap = true;
    bool first = true;
    for (const std::string_view line : lines) {
      // The gap goes before every line but the first, so none is left over at the end of the
      // group.
      if (!first) group.add_space(4.0f);
      first = false;
      widgets::label(group, line, wrapped);
    }
  });
}

}  // namespace

void show_trim_sidebar(Region& ui, std::optional<state::TrimDraftState>& trim) {
  ui.add_space(4.0f);
  widgets::Response back = widgets::pill_button(ui, "\u2190 Back").add(ui);
  ui.request_cursor(back, widgets::CursorShape::pointing_hand);
  // Noted before the click is looked at, so the button is recorded in the frame that ends the tool
  // too.
  test_state::note_control("trim_back", {back.rect.min.x, back.rect.min.y, back.rect.width(), back.rect.height()});
  if (back.clicked) {
    // An empty optional means the tool is off. This function draws without checking it, so the
    // caller must test it before calling.
    trim.reset();
    return;
  }
  ui.add_space(8.0f);
  separator(ui);
  ui.add_space(8.0f);
  widgets::section_heading(ui, "Trim");
  ui.add_space(8.0f);
  hints(ui, "How to use",
        {"Click a line to cut it back to the next intersection.",
         "If a vector does not intersect anything, click to delete it.",
         "When remaining pieces meet at a cut, they are joined into one path.",
         "Hold Ctrl / \u2318 while clicking to skip joining."});
  ui.add_space(8.0f);
  hints(ui, "Notes",
        {"Squares, circles, polygons, and text become paths when trimmed.",
         "A trimmed closed vector is closed along the cut so fill and pocket still follow the remaining interior.",
         "Text you have not trimmed stays text.",
         "Imported vectors and Vector Library items can be trimmed; leftover pieces stay grouped."});
}

}  // namespace app::canvas_ui
