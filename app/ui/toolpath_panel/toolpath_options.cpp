#include "app/ui/toolpath_panel/toolpath_options.hpp"

#include <optional>
#include <string>

#include "app/model/test_state.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::toolpath_panel_view {

using namespace app::widgets;
namespace tp = app::toolpath_panel;

namespace {

void note(const char* name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

}  // namespace

void show_panel_heading(Region& ui, tp::PanelFrame& frame) {
  ui.add_space(4.0f);
  Response back = pill_button(ui, "\u2190 Back").add(ui);
  ui.request_cursor(back, CursorShape::pointing_hand);
  note("toolpath_panel_back", back.rect);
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
                                                        tp::EntryServices& services) {
  const std::optional<std::string> edited = frame.memory.get<std::string>(ui_memory::Id("edit_toolpath_name"));
  const tp::EntryInput input{ui_memory::Id(right_column::keys::column).value(), frame.store.project, selection,
                             frame.toolpaths.toolpaths, edited};
  tp::EntryResult result = tp::run_toolpath_options_frame(
      frame.memory, input, services, [&](tp::PanelFrame& panel) { show_panel_heading(ui, panel); });
  right_column::ToolpathPanelAnswer answer;
  answer.stay_open = result.keep_open;
  answer.drop_selection = result.deselect;
  answer.commit = std::move(result.commit);
  return answer;
}

}  // namespace app::toolpath_panel_view
