/*
 * Draws the project screen's menu bar, the popups and windows opened from it and the progress of
 * an image import. In each frame show_top_menu() reads the popup flags into a copy, lets the menu
 * bodies change that copy, draws the popups from it and stores it last, so a popup appears in the
 * frame of its click. File actions go another way: a click queues one in memory, and
 * run_top_menu_blocking_actions() takes it out and runs it between interface frames. Entries are
 * drawn through two helpers that also note their rectangles, which is how the tests find them.
 */
#include "app/ui/menus/top_menu_bar.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/menus/view_help_menus.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/vector_export/export_command.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::menus_view {
namespace {

using core_types::machine::MachineType;
using menus::FileAction;
using ui_memory::Id;

// Turns two corners into a position and a size: (10, 4) and (60, 24) become x 10, y 4, width 50,
// height 20.
void note(const std::string& name, ImVec2 min, ImVec2 max) {
  test_state::note_control(name, {min.x, min.y, max.x - min.x, max.y - min.y});
}

// Reads the rectangle of the item ImGui handled last, so it must follow that item before another
// one is submitted.
void note_last_item(std::string_view label) {
  note("project_menu_item_" + std::string(label), ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// "Save (Ctrl+S)" from "Save" and the Mac shortcut "⌘S".
std::string labelled(std::string_view name, std::string_view mac_shortcut) {
  // The whole text serves as the item's ImGui id and as part of its noted name, so a test has to
  // ask for "Save (Ctrl+S)" and not for "Save".
  return std::string(name) + " (" + input::shortcut_label(mac_shortcut) + ")";
}

// The hover text of the item just drawn, also while it is disabled.
void hover_text(std::string_view text) {
  // ImGui reports a disabled item as not hovered unless this flag is given. Entries that explain
  // why they are disabled depend on it.
  if (!text.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    widgets::frame_context().show_tooltip(text);
  }
}

// One menu item; true when clicked. Clicking closes the menu unless
// `keep_open`.
bool item(std::string_view label, bool enabled = true, std::string_view hover = {}, bool keep_open = false) {
  // ImGui needs a terminating zero, which a string_view does not promise.
  const std::string text(label);
  // Has to be popped straight after the item, or the entries drawn later would keep the menu open
  // too.
  if (keep_open) ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
  const bool clicked = ImGui::MenuItem(text.c_str(), nullptr, false, enabled);
  if (keep_open) ImGui::PopItemFlag();
  // The rectangle and the hover test both refer to the last item, so nothing may be submitted
  // between MenuItem() and these two calls.
  note_last_item(label);
  hover_text(hover);
  return clicked;
}

// One entry of the bar, or a submenu inside a menu: while open, its body
// runs and "top_nav_menu_open" is set. A disabled entry shows `hover`.
template <class Body>
void nav_menu_button(ui_memory::UiMemory& memory, std::string_view label, Body&& body, bool enabled = true,
                     std::string_view hover = {}) {
  const std::string text(label);
  // Tells an entry of the bar from a submenu. It is read before BeginMenu(), which makes the
  // menu's own window current when it opens.
  const bool in_bar = ImGui::GetCurrentWindow()->DC.MenuBarAppending;
  // Where the entry is about to be drawn; BeginMenu() moves the cursor on.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool open = ImGui::BeginMenu(text.c_str(), enabled);
  if (in_bar) {
    // The label's cell of the bar (an open menu's own window is current by
    // now, so the rectangle is worked out rather than read back).
    const float width = ImGui::CalcTextSize(text.c_str()).x + ImGui::GetStyle().ItemSpacing.x;
    // With a label 30 wide and a spacing of 8, the cell is 38 wide and one frame height tall.
    note("project_menu_" + text, at, ImVec2(at.x + width, at.y + ImGui::GetFrameHeight()));
  } else if (!open) {
    // A submenu is noted only while closed. Once it is open its own window is current, and the
    // last item can no longer be relied on to be this entry.
    note_last_item(label);
    hover_text(hover);
  }
  // EndMenu() may be called only after BeginMenu() returned true, so a closed menu leaves here.
  if (!open) return;
  // Set to true here and reset at the start of show_top_menu(), so after a frame it tells whether
  // a menu was open in that frame.
  memory.set<bool>(slots::top_nav_menu_open, true);
  body();
  ImGui::EndMenu();
}

// --- the menus ----------------------------------------------------------------------

void file_menu(MyApp& app) {
  ui_memory::UiMemory& memory = app.memory();
  const MachineType machine = app.state.store.project.machine_type;
  // A click changes nothing in the project here, so the rest of the frame is drawn from the same
  // project it began with.
  const auto queue = [&](FileAction action) { menus::queue_file_action(memory, action); };

  if (item(labelled("New Project", "\u2318N"))) queue(FileAction::new_project);
  if (item(labelled("Open Project...", "\u2318O"))) queue(FileAction::open_project);
  ImGui::Separator();
  if (item("Import\u2026", true, menus::import_hover_text(machine))) queue(FileAction::import_artwork);

  // Worked out again in each frame, because the label and the shapes to export depend on the
  // drawing and the selection. No indices means there is nothing to export, which disables the
  // submenu.
  const menus::ExportEntry exports = menus::export_entry(memory, app.state.store, app.state.ui.selected_shape);
  nav_menu_button(
      memory, exports.label,
      [&] {
        if (item(vector_export::kSvgEntry, true, vector_export::kSvgEntryHover)) queue(FileAction::export_svg);
        if (item(vector_export::kDxfEntry, true, vector_export::kDxfEntryHover)) queue(FileAction::export_dxf_r12);
      },
      !exports.indices.empty(), vector_export::kNoVectorsToExport);

  if (item("Trace image\u2026", true, menus::kTraceHoverText)) queue(FileAction::trace_image);
  // A laser project has this submenu and a router project does not.
  if (menus::shows_generate(machine)) {
    nav_menu_button(memory, "Generate", [&] {
      // Opens its dialog at once instead of queueing an action: it only has to set a flag in
      // memory.
      if (item("QR Code\u2026")) menus::open_qr_code_dialog(memory);
    });
  }
  if (item(labelled("Save", "\u2318S"))) queue(FileAction::save);
  if (item("Save As...")) queue(FileAction::save_as);
  if (item("Back to Welcome Screen")) queue(FileAction::back_to_welcome);
}

void edit_menu(project_screen::FrameState& frame) {
  // Read once before the items. After a click on Undo, Redo is still drawn from the old state in
  // this frame and catches up in the next.
  const menus::EditMenuState state = menus::edit_menu_state(frame);
  // Undo and Redo keep the menu open so that several steps can be taken in a row; Copy and Paste
  // below close it.
  if (item(labelled("Undo", "\u2318Z"), state.can_undo, {}, true)) menus::edit_undo(frame);
  if (item(labelled("Redo", "\u2318Y"), state.can_redo, {}, true)) menus::edit_redo(frame);
  ImGui::Separator();
  if (item(labelled("Copy", "\u2318C"), state.can_copy)) menus::request_copy(frame.memory);
  if (item(labelled("Paste", "\u2318V"), state.can_paste)) menus::request_paste(frame.memory);
}

void toolpaths_menu(MyApp& app, project_screen::FrameState& frame) {
  const MachineType machine = frame.project().machine_type;
  const bool laser = machine == MachineType::LaserCutter;
  for (const menus::NewToolpathEntry& entry : menus::new_toolpath_entries(machine)) {
    if (item(entry.label)) menus::start_new_toolpath(frame, entry);
  }
  ImGui::Separator();
  if (laser) {
    if (item("Material test grid\u2026", true, menus::kMaterialTestHover)) menus::request_material_test(frame.memory);
    ImGui::Separator();
    // Only raises a request in the app's state; nothing is opened from inside the menu.
    if (item("Laser defaults\u2026", true, menus::kLaserDefaultsHover)) app.state.laser_defaults_requested = true;
    if (item("Laser machine setup\u2026", true, menus::kLaserMachineSetupHover)) {
      app.state.laser_machine_setup_requested = true;
    }
    ImGui::Separator();
  }
  const menus::ToolpathCommonEntries common = menus::toolpath_common_entries(machine, frame.toolpaths);
  // Both entries share one condition and one explanation. The text is left empty while they are
  // enabled, and hover_text() then shows nothing.
  const std::string_view why = common.enabled ? std::string_view() : std::string_view(common.disabled_hover);
  if (item(common.save_label, common.enabled, why)) menus::request_save_toolpaths(frame.memory);
  if (item(common.summary_label, common.enabled, why)) menus::request_toolpath_summary(frame.memory);
}

// --- what the menus open ------------------------------------------------------------

// A window pinned at the centre of the screen that cannot be moved, resized
// or collapsed; its title-bar button clears `flag`.
template <class Body>
void centred_window(const char* title, bool& flag, Body&& body) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // The pivot of 0.5 puts the window's own middle on the centre, (400, 300) in an 800 x 600
  // viewport. Set in each frame, it holds while the window changes its size to fit.
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  bool open = true;
  if (ImGui::Begin(title, &open,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    // The body's own Close button is one way out, reported by its result. The title-bar button is
    // the other, and ImGui reports that through `open`.
    if (body()) flag = false;
  }
  ImGui::End();
  if (!open) flag = false;
}

// The progress window; true when Cancel was pressed.
bool show_import_progress(const importers::RasterImageImportInner& progress) {
  // Stays false when Begin() returns false and the button is not drawn.
  bool cancel = false;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  if (ImGui::Begin("Importing", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    // An invisible item as wide as the progress bar, so a short message cannot make the
    // self-sizing window narrower.
    ImGui::Dummy(ImVec2(320.0f, 0.0f));
    ImGui::TextUnformatted(progress.message.c_str());
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::TextUnformatted(menus::progress_percent(progress.fraction).c_str());
    note_last_item("import_progress");
    ImGui::ProgressBar(menus::clamped_progress(progress.fraction), ImVec2(320.0f, 0.0f), "");
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // Greys the button once a cancel is under way, so it cannot be asked for twice.
    ImGui::BeginDisabled(progress.cancelling);
    cancel = ImGui::Button("Cancel", ImVec2(96.0f, 0.0f));
    ImGui::EndDisabled();
    // EndDisabled() submits no item, so the last one is still the button.
    note_last_item("import_cancel");
  }
  ImGui::End();
  return cancel;
}

void show_popups(MyApp& app, ui_memory::UiMemory& memory, menus::PopupFlags& flags, MenuParts& parts) {
  if (flags.edit_material) {
    if (parts.material_popup(app)) flags.edit_material = false;
  } else {
    // Runs while the popup is not shown. In the frame in which it closes the branch above runs
    // instead, so the marker is removed here one frame later.
    memory.remove(slots::edit_material_dialog_open);
  }
  if (flags.edit_reference) {
    const MenuParts::ReferencePointOutcome outcome = parts.reference_point_popup(app);
    // Passes on whether the popup saved, because a save also drops the selected shape while a
    // cancel keeps it.
    if (outcome.closed) menus::reference_popup_closed(flags, outcome.saved, app.state.ui.selected_shape);
  }
  // The popup is drawn as part of the condition: a cleared flag stops the evaluation before the
  // call.
  if (flags.edit_home_position && parts.home_position_popup(app)) flags.edit_home_position = false;

  if (flags.show_hotkeys) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Dims the work area behind the windows with black at 64 of 255, about a quarter.
    ImGui::GetBackgroundDrawList()->AddRectFilled(
        viewport->WorkPos, ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y),
        IM_COL32(0, 0, 0, 64));
    centred_window("Keyboard Shortcuts", flags.show_hotkeys, [&] { return parts.keyboard_shortcuts_body(app); });
  }
  if (flags.show_about) centred_window("About", flags.show_about, [&] { return parts.about_body(app); });
}

}  // namespace

void show_top_menu(MyApp& app, project_screen::FrameState& frame, MenuParts& parts) {
  ui_memory::UiMemory& memory = app.memory();
  menus::MenuContext context = app.menu_context();

  // 1, 2. No menu open yet; the image import's progress.
  memory.set<bool>(slots::top_nav_menu_open, false);
  // Empty when there is no import to show, and then no window is drawn.
  if (const std::optional<importers::RasterImageImportInner> progress =
          menus::handle_raster_image_import(context, parts)) {
    if (show_import_progress(*progress)) importers::cancel_async_import(memory);
  }

  // 3, 4. The bar, on copies of the popup flags.
  menus::PopupFlags flags = menus::read_popup_flags(memory);
  // False if the window was made without the MenuBar flag. The popups below stand outside this
  // condition and are drawn regardless.
  if (ImGui::BeginMenuBar()) {
    for (const menus::BarEntry& entry : menus::bar_entries(app.state.store.project.machine_type)) {
      // nav_menu_button() calls the body before it returns and does not keep it, so capturing the
      // loop's `entry` by reference is fine.
      nav_menu_button(memory, entry.label, [&] {
        switch (entry.menu) {
          case menus::Menu::file:
            file_menu(app);
            break;
          case menus::Menu::edit:
            edit_menu(frame);
            break;
          case menus::Menu::view:
            parts.view_menu(app);
            break;
          case menus::Menu::material:
            // Gets the copy of the flags, not the memory, so that show_popups() sees the change in
            // this same frame. The Help menu works alike.
            parts.material_menu(app, flags);
            break;
          case menus::Menu::vector_library:
            if (item("Browse\u2026")) menus::open_vector_library(memory);
            break;
          case menus::Menu::tools:
            if (item("Tool Library")) menus::open_tool_library(context);
            break;
          case menus::Menu::toolpaths:
            toolpaths_menu(app, frame);
            break;
          case menus::Menu::help:
            parts.help_menu(app, flags);
            break;
        }
      });
    }
    ImGui::EndMenuBar();
  }

  // 5 to 10. What the menus opened, in this frame, then the flags stored.
  show_popups(app, memory, flags, parts);
  // Comes last, so a flag raised by a menu and cleared by its popup in one frame is stored as
  // cleared.
  menus::write_popup_flags(memory, flags);
}

void run_top_menu_blocking_actions(MyApp& app, MenuParts& parts) {
  // Taking the action also removes it from memory, so one click runs it once and the next call
  // finds nothing.
  const std::optional<FileAction> action = menus::take_file_action(app.memory());
  if (!action) return;
  menus::MenuContext context = app.menu_context();
  menus::run_file_action(context, app.dialogs(), parts, *action);
}

}  // namespace app::menus_view
