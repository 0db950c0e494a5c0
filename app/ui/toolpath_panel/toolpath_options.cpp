/*
 * Draws one frame of the toolpath settings panel on a local copy of the project's toolpaths. The
 * entry step calls the body back with a panel record; the body draws the heading, builds the frame
 * state, fills the scroll area, adds the action buttons and then finishes the frame. That one
 * frame state passes through the sections, the buttons and the finishing step, so their order
 * matters. Close and deselect requests travel on the panel record, and the copy is compared with
 * the store once the body has run.
 */
#include "app/ui/toolpath_panel/toolpath_options.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/toolpath_panel/panel_body_layout.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_frame_updates.hpp"

#include "app/model/shell/test_state.hpp"
#include "app/model/toolpath_panel/panel_saving.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/ui/toolpath_panel/action_buttons.hpp"
#include "app/ui/toolpath_panel/cnc_section_view.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::toolpath_panel_view {

using namespace app::widgets;
namespace tp = app::toolpath_panel;

namespace {

void note(const char* name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// The scroll area's identity: one per panel id, so each unit keeps its own
// scroll position.
// Without the application's settings there are no recent tools to offer.
class NoRecentTools final : public tp::RecentToolsBook {
 public:
  std::span<const core::settings::RecentTool> tools() const override { return {}; }
  bool record(const core::settings::RecentTool&) override { return false; }
  void save() override {}
};

std::string body_scroll_salt(const ui_memory::Id& panel) {
  char hex[16];
  // Sixteen characters are enough for a 64-bit value in hex. `to_chars` writes no terminating
  // zero, so the text is appended up to its end pointer; a panel value of 255 gives a salt ending
  // in "scroll_ff".
  const auto end = std::to_chars(hex, hex + sizeof hex, panel.value(), 16).ptr;
  return std::string("toolpath_options_body_scroll_").append(hex, end);
}

}  // namespace

void show_settings_sections(Region& ui, ui_memory::UiMemory& memory, tp::PanelFrameState& state, tp::ToolpathMap& store,
                            tp::RecentToolsBook* book, tp::FrameServices& services) {
  // Used when `book` is null, so the sections get a book either way. It is declared before the
  // context so that it outlives it.
  NoRecentTools none;
  // The project is tested here, and the && below asks the row question only when this flag is
  // true, so `*state.project` is not reached through a null pointer. An inlay or a laser frame
  // also makes the flag false.
  const bool vcarve = is_vcarve(state.kind) && !has_inlay(state.kind) && !state.laser_frame() && state.project != nullptr;
  const std::vector<std::uint64_t> indices(state.panel_selection.begin(), state.panel_selection.end());
  CncSectionContext cx{memory, state, store, book != nullptr ? *book : none,
                       vcarve && services.vcarve_clears_in_rows(indices, *state.project, state.toolpath.emit_carve),
                       &services};
  show_cnc_section(ui, cx);
}

void show_panel_body(Region& ui, ui_memory::UiMemory& memory, tp::PanelFrame& frame, tp::ToolpathMap& store,
                     const core::project_store::Project& project, tp::RecentToolsBook* book) {
  tp::FrameServices services;
  tp::CanvasFlagSink sink;
  // The heading comes first, so a click on Back has set its requests on `frame` before the frame
  // state is built from it.
  show_panel_heading(ui, frame);
  tp::PanelFrameState state = tp::begin_panel_frame(memory, frame, store, project, services);

  // The scroll area needs the footer's height before the footer is drawn, so it takes the height
  // kept in memory. When the buttons grow or shrink, the body follows one frame later.
  const float footer = tp::footer_height(memory, frame.panel);
  const float bottom = tp::column_bottom(memory, ui.max_rect().max.y, ui.clip_rect().max.y);
  ScrollAreaOptions options;
  const std::string salt = body_scroll_salt(frame.panel);
  options.salt = salt;
  options.max_height = tp::scroll_body_height(bottom, ui.cursor().y, footer);
  options.min_size = 64.0f;
  const Rect body = scroll_area(ui, memory, options, [&](Region& inner) {
    show_settings_sections(inner, memory, state, store, book, services);
  });
  note("toolpath_panel_body", body);
  ui.add_space(tp::kFooterGap);

  // Taken after the gap, so the height kept below covers the buttons alone.
  const float before = ui.cursor().y;
  tp::SaveGeneration generation;
  show_action_buttons(ui, memory, state, store, generation, tp::warmup_jobs());
  tp::keep_footer_height(memory, frame.panel, ui.cursor().y - before);

  // Runs last, once the sections and the buttons have both had their turn at `state` and `store`.
  tp::finish_panel_frame(memory, frame, state, store, services, sink);
}

void show_panel_heading(Region& ui, tp::PanelFrame& frame) {
  ui.add_space(4.0f);
  Response back = pill_button(ui, "\u2190 Back").add(ui);
  ui.request_cursor(back, CursorShape::pointing_hand);
  note("toolpath_panel_back", back.rect);
  // Back only raises two requests; the rest of this frame's body is still drawn.
  if (back.clicked) {
    frame.close_request = true;
    frame.deselect_request = true;
  }
  ui.add_space(8.0f);
  const Response title = label(ui, frame.title, LabelStyle{.points = 16.0f});
  note("toolpath_panel_title", title.rect);
  ui.add_space(8.0f);
}

right_column::ToolpathPanelAnswer show_toolpath_options(Region& ui, project_screen::FrameState& frame,
                                                        const std::vector<std::size_t>& selection,
                                                        tp::EntryServices& services, tp::RecentToolsBook* book) {
  const std::optional<std::string> edited = frame.memory.get(slots::edit_toolpath_name);
  // The open panel may change the toolpaths on any frame but mostly changes
  // none. It works on a copy, and the store takes the copy back only when
  // the frame changed it: taking the store for changing would restamp it
  // every frame, and what is kept while the toolpaths stay (the canvas's
  // preview keys) would be made again every frame.
  tp::ToolpathMap toolpaths = frame.toolpaths.toolpaths.map();
  const tp::EntryInput input{slots::right_sidebar.value(), frame.store.project, selection,
                             toolpaths, edited};
  tp::EntryResult result = tp::run_toolpath_options_frame(
      frame.memory, input, services, [&](tp::PanelFrame& panel) {
        // The body edits the local copy through this reference capture, so the comparison with the
        // stored map has to wait until the call has returned.
        show_panel_body(ui, frame.memory, panel, toolpaths, frame.store.project, book);
      });
  if (!(toolpaths == frame.toolpaths.toolpaths.map())) frame.toolpaths.toolpaths = std::move(toolpaths);
  right_column::ToolpathPanelAnswer answer;
  answer.stay_open = result.keep_open;
  answer.drop_selection = result.deselect;
  answer.commit = std::move(result.commit);
  return answer;
}

}  // namespace app::toolpath_panel_view
