/*
 * Offers the selected shapes for saving into the vector library, either straight into an existing
 * category from a menu or into a new one through a dialog. Choosing a category saves at once and
 * reports the result. Choosing the last entry only marks the dialog as open in the UI memory,
 * together with the selection. From then on `show_new_category_dialog_if_needed` draws the dialog
 * each frame, reading its state from that memory and writing it back at the end.
 */
#include "app/ui/vector_library/add_to_library_view.hpp"

#include <imgui.h>

#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/model/vector_library/add_to_library.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "app/ui/vector_library/library_dialog_view.hpp"
#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::vector_library_view {

namespace cat = vector_library::catalog;
namespace add = vector_library::add_to_library;
using widgets::Color32;
using widgets::Rect;
using widgets::Region;

namespace {

// A successful result carries the text to show, a failed one its error message, so the user is
// told the outcome either way.
void report(native_dialogs::NativeDialogs& dialogs, const core_types::Result<std::string>& saved) {
  if (saved.ok()) {
    dialogs.message(native_dialogs::Level::info, "Vector Library", *saved);
  } else {
    dialogs.message(native_dialogs::Level::error, "Vector Library", saved.message());
  }
}

bool menu_item(const std::string& label) {
  const bool clicked = ImGui::MenuItem(label.c_str());
  // ImGui reports the rectangle of the last item, so it must be read before anything else is
  // drawn. The corners become position and size: (10, 20) and (110, 44) are noted as x 10, y 20,
  // width 100, height 24.
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  test_state::note_control("vector_library_menu_" + label, {a.x, a.y, b.x - a.x, b.y - a.y});
  return clicked;
}

widgets::Frame card(bool dark) {
  widgets::Frame f;
  f.fill = dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255};
  f.stroke = {1.0f, dark ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255}};
  f.rounding = widgets::Rounding::same(11.0f);
  f.inner_margin = widgets::Margin::same(8);
  return f;
}

}  // namespace

bool show_add_to_vector_library_menu_items(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                           std::span<const std::size_t> selection,
                                           native_dialogs::NativeDialogs& dialogs) {
  const cat::VectorLibraryCatalog catalog = cat::VectorLibraryCatalog::cached(memory);
  const std::vector<std::string> keys = catalog.keys();
  for (const std::string& name : cat::all_category_names_for_menu(catalog)) {
    if (menu_item(cat::human_category_name(name))) {
      // The readable name is only for display; saving uses the category's own name and the keys
      // read before the loop. True is returned even if saving failed, so the menu closes after the
      // error is shown.
      report(dialogs, add::save_into_library(memory, project, selection, name, keys));
      return true;
    }
  }
  ImGui::Separator();
  if (menu_item("New category\u2026")) {
    // Nothing is saved yet. The selection is handed over now because the dialog works from the
    // pending selection in memory, not from the current one.
    add::open_new_category(memory, selection);
    return true;
  }
  return false;
}

void show_add_to_vector_library_menu(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                     std::span<const std::size_t> selection, native_dialogs::NativeDialogs& dialogs,
                                     bool inside_menu) {
  if (!add::menu_applies(project, selection)) return;
  if (inside_menu) {
    // EndMenu may be called only when BeginMenu returned true; the same holds for the popup below.
    if (ImGui::BeginMenu("Add to Vector Library")) {
      if (show_add_to_vector_library_menu_items(memory, project, selection, dialogs)) ImGui::CloseCurrentPopup();
      ImGui::EndMenu();
    }
    return;
  }
  if (ImGui::Button("Add to Vector Library")) ImGui::OpenPopup("add_to_vector_library_popup");
  // Asked in every frame, not just on the click, because the popup stays open over many frames.
  // The name must equal the one given to OpenPopup.
  if (ImGui::BeginPopup("add_to_vector_library_popup")) {
    if (show_add_to_vector_library_menu_items(memory, project, selection, dialogs)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
}

NewCategoryOutcome show_new_category_content(Region& ui, widgets::EscapeState escape, std::string& name,
                                             std::size_t pending_count) {
  NewCategoryOutcome out;
  ui.set_width(380.0f);
  widgets::dialog_header(ui, "New category", "Save the selected shapes as an icon in a new category.",
                         [](widgets::Painter& painter, const Rect& tile, Color32 accent) {
                           paint_vector_library_toolbar_icon(painter, tile, accent);
                         });
  card(ui.dark()).show(ui, [&](Region& body) {
    // Widens the card to the full width on offer, so it does not shrink to its field.
    body.set_min_width(body.available_width());
    body.horizontal([&](Region& row) {
      widgets::dialog_field_row(row, "Folder name", [&](Region& field) {
        const widgets::Response r =
            widgets::shape_menu_text_edit_sized_with_hint(field, {220.0f, 24.0f}, name, "my-icons");
        test_state::note_control("vector_library_new_category_name",
                                 {r.rect.min.x, r.rect.min.y, r.rect.width(), r.rect.height()});
      });
    });
    // The hint is measured, given its space and then painted by hand. Text and size must be the
    // same in both calls, or the space would not fit what is painted.
    const widgets::Vec2 size = widgets::text_size("Letters, numbers and hyphens.", 11.0f);
    const widgets::Response hint = body.allocate(size, widgets::Sense::none);
    body.painter().text(hint.rect.min, 11.0f, theme::weak_text_color(body.dark()), "Letters, numbers and hyphens.");
  });
  // Whether Save is enabled is judged from `name` after the field above has edited it, so a
  // keystroke counts in the same frame.
  const auto action = widgets::dialog_footer_with_summary(ui, escape, add::selection_summary(pending_count), "Cancel",
                                                          "Save", add::save_enabled(name));
  // The footer names its buttons by their text; the save button also goes
  // by the dialog's own name.
  for (test_state::NamedRect& control : test_state::take_controls()) {
    // The name is compared here because the next line moves it away. Every control goes back under
    // its own name, and the save button is noted twice.
    if (control.name == "dialog_button_Save") test_state::note_control("vector_library_new_category_save", control.rect);
    test_state::note_control(std::move(control.name), control.rect);
  }
  if (action == widgets::DialogFooterAction::Cancel) out.close = true;
  // Saving also closes: Save gives close and save, Cancel gives close alone, and no action leaves
  // both false, which keeps the dialog open.
  if (action == widgets::DialogFooterAction::Primary) out.close = out.save = true;
  return out;
}

void show_new_category_dialog_if_needed(MyApp& app) {
  ui_memory::UiMemory& memory = app.memory();
  if (!add::new_category_open(memory)) return;
  const std::vector<std::size_t> pending = add::pending_selection(memory);
  // A working copy for the text field; the edited text is stored again at the end of the function.
  std::string name = add::folder_name(memory);
  // Used when the app has no frame environment, so the dialog can still be drawn, just without
  // input.
  static const input::InputSnapshot kNoInput;
  const FrameEnvironment* env = app.frame_environment();
  NewCategoryOutcome outcome;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // ImGui builds the window's id only from the part after ###, so the visible title can change
  // without making it a new window. The null pointer means no close button in the title bar; the
  // footer decides when to close.
  if (ImGui::Begin("New Vector Library Category###vector_library_new_category", nullptr,
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
    Region root = Region::root();
    outcome = show_new_category_content(root, {memory, env ? env->input : kNoInput}, name, pending.size());
  }
  ImGui::End();
  // Saving uses the pending selection and the name as edited this frame, and comes before the
  // dialog's state is finished below. The dialog closes even if saving fails, and the error is
  // reported.
  if (outcome.save) {
    report(app.frame_messages(), add::save_into_library(memory, app.state.store.project, pending, name, std::nullopt));
  }
  // Runs in every frame the dialog is open, not only on closing, since this is what carries the
  // typed name to the next frame.
  add::finish_new_category_frame(memory, outcome.close, name);
}

}  // namespace app::vector_library_view
