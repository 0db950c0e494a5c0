/*
 * Draws the right column once per frame and passes the edits its panels report on to the project
 * state. show_right_column_host asks the model which body applies: the sidebar body goes to
 * show_right_sidebar, which draws the tabs or the edit view, and the other bodies are drawn from a
 * switch. Panels are reached partly through the virtual methods of ColumnPanels, which a subclass
 * can replace, and partly through direct calls. An edit is marked either by mark_changed, from a
 * returned true, or by after_join_panel. Every body except the toolpath panel calls
 * forget_toolpath_panel before it draws.
 */
#include "app/ui/right_column/right_column_host.hpp"

#include <imgui.h>

#include <cmath>
#include <string>
#include <variant>

#include "app/model/project_screen/shortcuts.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/model/vector_library/add_to_library.hpp"
#include "app/ui/canvas/trim_sidebar.hpp"
#include "app/ui/drawing_ops/arc_menus.hpp"
#include "app/ui/drawing_ops/boolean_menu.hpp"
#include "app/ui/drawing_ops/fillet_menu.hpp"
#include "app/ui/drawing_ops/join_open_menu.hpp"
#include "app/ui/drawing_ops/mirror_menu.hpp"
#include "app/ui/drawing_ops/nest_menu.hpp"
#include "app/ui/drawing_ops/offset_menu.hpp"
#include "app/ui/drawing_ops/outline_lines_menu.hpp"
#include "app/ui/drawing_ops/placed_shape_menus.hpp"
#include "app/ui/drawing_ops/qr_code_menu.hpp"
#include "app/ui/drawing_ops/read_only_menus.hpp"
#include "app/ui/drawing_ops/repeat_menus.hpp"
#include "app/ui/drawing_ops/shape_edit_form.hpp"
#include "app/ui/drawing_ops/text_menus.hpp"
#include "app/ui/drawings_list/drawings_tab.hpp"
#include "app/ui/right_column/guideline_panel.hpp"
#include "app/ui/sheets/sheets_panel.hpp"
#include "app/ui/toolpath_panel/toolpath_options.hpp"
#include "app/ui/toolpaths_tab/toolpaths_tab_view.hpp"
#include "app/ui/vector_library/add_to_library_view.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layout_helpers.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::right_column_view {

using namespace app::widgets;
using project_screen::FrameState;
namespace rc = app::right_column;

namespace {

// Converts the corner-based Rect to the x, y, width, height order that test_state takes, so a test
// can find the control by name and click its centre.
void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// Reserves a strip one unit high across the remaining width and draws the line through its middle,
// so the layout cursor ends up below the line.
void separator(Region& ui) {
  const Rect r = ui.allocate_space({ui.available_width(), 1.0f});
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({r.min.x, r.center().y}, {r.max.x, r.center().y}, stroke.color, stroke.width);
}

// The caller chooses the recorded control name and acts on the click; this function changes no
// state of the frame itself.
bool back_button(Region& ui, const char* control) {
  Response back = pill_button(ui, "\u2190 Back").add(ui);
  ui.request_cursor(back, CursorShape::pointing_hand);
  note(control, back.rect);
  return back.clicked;
}

// For panels that answer with a plain bool. Panels whose result goes to after_join_panel must not
// also come through here, which is why show_edit_body returns false for them.
void mark_changed(FrameState& frame, bool edited) {
  if (edited) project_screen::finish_edit(frame, project_screen::Changed::project);
}

// The geometry panels (grid and circular repeat, Boolean, Offset, outline of
// open lines, Mirror, Nest) are drawn here; every other edit panel goes to
// `panels`.
// The editor of the selected shapes: a single text or a shape kind with an
// editor of its own is edited in place, the rest in the shape edit form.
bool show_shape_editor(Region& body, FrameState& frame, ColumnPanels& panels,
                       const std::vector<std::size_t>& selection, bool selection_changed) {
  // The indices are used unchecked, so they have to refer to the shapes as they are in this frame;
  // the caller gets them from effective_selection, to which it passes the current shape count.
  const auto& shapes = frame.store.project.drawing().shapes();
  if (selection.size() == 1 && std::holds_alternative<core::drawing::Text>(shapes[selection[0]].geometry)) {
    // The text panel takes an input snapshot, and a default-constructed one is passed. It is a
    // named local so that it lives as long as text_frame.
    const input::InputSnapshot no_input;
    const drawing_ops::TextPanelFrame text_frame{no_input, ImGui::GetTime(),
                                                 static_cast<std::uint64_t>(ImGui::GetFrameCount()),
                                                 selection_changed};
    return drawing_ops::show_edit_text(body, frame, selection[0], text_frame);
  }
  // The optional has three outcomes. No value means the shape has no editor of its own and the
  // form below must draw; true or false means an editor has already drawn. The test is therefore
  // for presence, not for the value: treating false as "not handled" would draw a second editor
  // under the first.
  if (selection.size() == 1) {
    const std::optional<bool> edited = drawing_ops::show_own_shape_editor(body, frame, selection[0], selection_changed);
    if (edited) return *edited;
  }
  // Reached by a single shape without its own editor, and also by an empty or a multiple
  // selection.
  return panels.show_edit_panel(body, frame, rc::EditPanel::shape_form, selection_changed);
}

// Under the editor, the button that saves the selected shapes as a vector
// library icon (nothing when the selection can't be saved).
void show_add_to_library_button(Region& body, FrameState& frame, const std::vector<std::size_t>& selection,
                                native_dialogs::NativeDialogs& dialogs) {
  if (!vector_library::add_to_library::menu_applies(frame.store.project, selection)) return;
  // The menu is drawn with plain ImGui calls while the Region keeps a cursor of its own. ImGui's
  // cursor is first moved to the Region's, and the group makes the item rectangle read afterwards
  // cover everything the menu drew.
  const Vec2 at = body.cursor();
  ImGui::SetCursorScreenPos({at.x, at.y});
  ImGui::BeginGroup();
  vector_library_view::show_add_to_vector_library_menu(frame.memory, frame.store.project, selection, dialogs, false);
  ImGui::EndGroup();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  note("design_add_to_vector_library", {{min.x, min.y}, {max.x, max.y}});
  // Tells the Region how much room the ImGui group took; otherwise the next widget would be laid
  // out over the button.
  body.advance_past({{min.x, min.y}, {max.x, max.y}});
}

// Draws the chosen edit panel. The result is true only when the caller still has to mark the
// project: the shape form and the panels handed to ColumnPanels return their own answer, while
// every case that ends in break reports through after_join_panel at the bottom and returns false.
// A new case has to pick one of these two ways, or its edit is marked twice or not at all.
bool show_edit_body(Region& body, FrameState& frame, ColumnPanels& panels, rc::EditPanel panel,
                    bool selection_changed) {
  core::project_store::ProjectStore& store = frame.store;
  const std::uint64_t layer = store.project.current_layer;
  bool drawing_changed = false;
  switch (panel) {
    case rc::EditPanel::repeat:
      drawing_changed = drawing_ops::show_repeat_inputs(body, frame.memory, frame.ui.repeat_picks,
                                                        store.project.drawing(), store.project.undo_manager());
      break;
    case rc::EditPanel::circular_repeat:
      drawing_changed = drawing_ops::show_circular_repeat_inputs(
          body, frame.memory, frame.ui.circular_repeat_picks, store.project.drawing(), store.project.undo_manager());
      break;
    case rc::EditPanel::boolean_op:
      // The panel removes shapes through this callback, so deletion goes through the frame's
      // services. The lambda holds frame by reference, which is enough for a call made while the
      // panel draws.
      drawing_changed = drawing_ops::show_boolean_menu(
          body, frame.ui.boolean_op, store, frame.toolpaths, frame.memory, layer,
          [&frame](std::size_t index) { frame.services.delete_drawing_shape_at_index(frame, index); });
      break;
    case rc::EditPanel::offset:
      drawing_changed = drawing_ops::show_offset_menu(body, frame.ui.offset, store, frame.memory, layer);
      break;
    case rc::EditPanel::outline_lines:
      drawing_changed = drawing_ops::show_outline_lines_menu(body, store, frame.toolpaths, frame.memory);
      break;
    case rc::EditPanel::mirror:
      // Raster-image copies are added plainly until their laser toolpaths
      // can be duplicated with them.
      drawing_changed = drawing_ops::show_mirror_menu(body, frame.ui.mirror, store.project.drawing(),
                                                      store.project.undo_manager(), frame.memory, nullptr);
      break;
    case rc::EditPanel::nest:
      drawing_changed =
          drawing_ops::show_nest_menu(body, store, frame.toolpaths, frame.memory, frame.ui.selected_shape);
      break;
    case rc::EditPanel::text: {
      const input::InputSnapshot no_input;
      const drawing_ops::TextPanelFrame text_frame{no_input, ImGui::GetTime(),
                                                   static_cast<std::uint64_t>(ImGui::GetFrameCount())};
      drawing_changed = drawing_ops::show_text_creation_menu(body, frame.memory, frame.ui.text_draft, store.project,
                                                             text_frame);
      break;
    }
    case rc::EditPanel::qr_code: {
      // Read afresh each frame and taken as false when nothing is stored. This local is not
      // written back here; the key is passed next to it.
      bool edit_mode = frame.memory.get_or<bool>(rc::edit_mode_key(), false);
      drawing_changed = drawing_ops::show_qr_code_menu(
          body, frame.memory, frame.ui.qr_code_draft, store, frame.toolpaths, rc::panel_decimals(store.project.unit),
          frame.ui.selected_shape, edit_mode, rc::edit_mode_key());
      break;
    }
    case rc::EditPanel::arc:
      drawing_changed = drawing_ops::show_arc_creation_menu(body, frame);
      break;
    // Measuring and node editing return nothing to the host, so drawing_changed stays false for
    // both.
    case rc::EditPanel::measure:
      drawing_ops::show_measure_sidebar(body, frame.ui.measure, core_types::units::short_name(store.project.unit),
                                        rc::panel_decimals(store.project.unit));
      break;
    case rc::EditPanel::node_edit:
      drawing_ops::show_node_edit_sidebar(body);
      break;
    default:
      if (panel == rc::EditPanel::shape_form) {
        // The selection is resolved once and shared by the editor and the library button, so both
        // work on the same shapes.
        const std::vector<std::size_t> selection = project_screen::effective_selection(
            frame.memory, frame.ui.selected_shape, store.project.drawing().shapes().size());
        const bool edited = show_shape_editor(body, frame, panels, selection, selection_changed);
        // Without dialogs there is nothing to pass by reference to the library menu, so the button
        // is left out.
        if (panels.dialogs != nullptr) show_add_to_library_button(body, frame, selection, *panels.dialogs);
        return edited;
      }
      return panels.show_edit_panel(body, frame, panel, selection_changed);
  }
  // Despite its name this serves every case that breaks out of the switch, not just joining. It is
  // called with false too, on frames where nothing was edited.
  rc::after_join_panel(frame, drawing_changed);
  return false;
}

// The sidebar host proper: the tab bar or the edit view.
void show_right_sidebar(Region& column, FrameState& frame, ColumnPanels& panels) {
  // The step is taken once at the start and decides the view for the whole frame. A click on Back
  // changes the stored state, but the edit view is still drawn to its end and the tabs appear in
  // the next frame.
  const rc::SidebarStep step = rc::begin_right_sidebar(frame);
  const bool laser = frame.store.project.machine_type == core_types::machine::MachineType::LaserCutter;
  const std::vector<std::string> labels = rc::tab_labels(frame.store.project.machine_type);
  // Gives each view its own key: tab 0 becomes 1, tab 1 becomes 2, and the edit view is 100. The
  // full-column bodies in show_right_column_host count from 200, so the ranges stay apart.
  const std::uint32_t view_key =
      step.view == rc::View::tabs ? static_cast<std::uint32_t>(step.tab + 1) : static_cast<std::uint32_t>(100);
  bool layers_changed = false;

  widgets::show_right_column(
      column, frame.memory, view_key,
      [&](Region& row) {
        // The edit view has no tab bar, so its header row is left empty.
        if (step.view != rc::View::tabs) return;
        const TabPick pick = sidebar_section_tab_bar_pick(row, step.tab, labels, labels.size());
        note("right_column_tabs", row.min_rect());
        // The first member tells whether a tab was picked in this frame; the second is the index
        // of that tab and counts only then.
        if (pick.first) rc::pick_tab(frame.memory, pick.second);
      },
      [&](Region& body) {
        if (step.view == rc::View::tabs) {
          // Reads the stored tab again instead of using step.tab, so that a pick made in the
          // header row can already decide which body is drawn in this frame.
          const std::size_t tab = frame.memory.get_or(slots::sidebar_tabs, 0);
          if (tab == 1) {
            panels.show_toolpaths_tab(body, frame);
          } else {
            // Any stored value other than 1 shows the drawings tab, and storing 0 brings the slot
            // in line with what is drawn. A leftover 5, for example, would draw this tab and be
            // replaced by 0.
            rc::pick_tab(frame.memory, 0);
            layers_changed = panels.show_drawings_tab(body, frame);
          }
        } else {
          body.add_space(4.0f);
          if (back_button(body, "right_column_back")) rc::back_to_tabs(frame);
          body.add_space(8.0f);
          separator(body);
          body.add_space(8.0f);
          rc::drop_router_qr_draft(frame);
          // Chosen after Back and after the QR draft step, so the choice is made from the state
          // those two leave behind rather than from the state at the start of the frame.
          const rc::EditPanel panel = rc::edit_panel(frame.ui, frame.memory, laser);
          mark_changed(frame, show_edit_body(body, frame, panels, panel, step.selection_changed));
        }
      });
  // Waits until the column has been drawn. The flag is set through the body lambda's reference
  // capture and stays false in the edit view and on the toolpath tab.
  if (layers_changed) rc::write_layers_back(frame);
}

}  // namespace

// The entry services are created anew for each call and do not outlive it; recent_tools may be
// null and is passed on as it is.
rc::ToolpathPanelAnswer ColumnPanels::show_toolpath_options(Region& ui, FrameState& frame,
                                                            const std::vector<std::size_t>& selection) {
  toolpath_panel::EntryServices services;
  return toolpath_panel_view::show_toolpath_options(ui, frame, selection, services, recent_tools);
}

bool ColumnPanels::show_polyline_inputs(Region& ui, FrameState& frame) {
  return drawing_ops::show_polyline_inputs(ui, frame);
}

// Answers false for every panel but the shape form, so an unhandled panel draws nothing and never
// marks the project.
bool ColumnPanels::show_edit_panel(Region& ui, FrameState& frame, rc::EditPanel panel, bool selection_changed) {
  if (panel != rc::EditPanel::shape_form) return false;
  return drawing_ops::show_shape_edit_form(ui, frame, selection_changed);
}

void ColumnPanels::show_toolpaths_tab(Region& ui, FrameState& frame) {
  toolpaths_tab_view::show_toolpaths_tab(ui, frame);
}

// Marks the toolpaths itself and still returns the result. The host then passes that true to
// mark_changed, so one fillet edit calls finish_edit twice, first for the toolpaths and then for
// the project.
bool ColumnPanels::show_fillet_menu(Region& ui, FrameState& frame) {
  core::project_store::Project& project = frame.store.project;
  const bool changed = drawing_ops::show_fillet_menu(ui, frame.ui.fillet, project.drawing(), project.undo_manager(),
                                                     project.unit, frame.memory);
  if (changed) project_screen::finish_edit(frame, project_screen::Changed::toolpaths);
  return changed;
}

void ColumnPanels::show_trim_sidebar(Region& ui, FrameState& frame) {
  canvas_ui::show_trim_sidebar(ui, frame.ui.trim);
}

bool ColumnPanels::show_drawings_tab(Region& ui, FrameState& frame) {
  return drawings_list_view::show_drawings_tab(ui, frame, dialogs);
}

// Picks the body once, before anything is drawn, so a panel that changes the state while drawing
// cannot switch bodies halfway through the frame.
void show_right_column_host(Region& column, FrameState& frame, ColumnPanels& panels) {
  const rc::Body body = rc::column_body(frame.ui, frame.memory, frame.toolpath_panel_open);
  if (body == rc::Body::sidebar) {
    rc::forget_toolpath_panel(frame.memory);
    show_right_sidebar(column, frame, panels);
    return;
  }
  // The key is 200 plus the body's enum value, which keeps it clear of the sidebar's keys. These
  // bodies have no tabs, so the header callback is empty.
  widgets::show_right_column(
      column, frame.memory, static_cast<std::uint32_t>(200 + static_cast<int>(body)), [](Region&) {},
      [&](Region& ui) {
        switch (body) {
          case rc::Body::toolpath_panel: {
            // The order matters: begin supplies the selection the panel works on, the panel draws
            // and answers, and finish applies that answer to the frame.
            const std::vector<std::size_t> selection = rc::begin_toolpath_panel(frame);
            const rc::ToolpathPanelAnswer answer = panels.show_toolpath_options(ui, frame, selection);
            rc::finish_toolpath_panel(frame, answer);
            return;
          }
          case rc::Body::polyline_creation:
            rc::forget_toolpath_panel(frame.memory);
            section_heading(ui, "Polyline Creation");
            mark_changed(frame, panels.show_polyline_inputs(ui, frame));
            return;
          case rc::Body::fillet:
            rc::forget_toolpath_panel(frame.memory);
            mark_changed(frame, panels.show_fillet_menu(ui, frame));
            return;
          case rc::Body::join: {
            rc::forget_toolpath_panel(frame.memory);
            const bool joined = drawing_ops::show_join_open_menu(ui, frame.ui.join, frame.store, frame.toolpaths,
                                                                 frame.memory, frame.store.project.unit);
            // Uses after_join_panel rather than mark_changed because joined shapes affect the
            // toolpaths as well as the project.
            rc::after_join_panel(frame, joined);
            return;
          }
          case rc::Body::trim:
            rc::forget_toolpath_panel(frame.memory);
            panels.show_trim_sidebar(ui, frame);
            return;
          case rc::Body::guidelines:
            rc::forget_toolpath_panel(frame.memory);
            show_guideline_properties_panel(ui, frame.memory, frame.ui, frame.store.project);
            return;
          // Handled by the early return above; the case is here so that the switch names every
          // body.
          case rc::Body::sidebar:
            return;
        }
      });
}

}  // namespace app::right_column_view
