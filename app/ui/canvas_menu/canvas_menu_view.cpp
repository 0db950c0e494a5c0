/*
 * Draws the entries of the canvas menu inside an open ImGui popup and carries out the one that is
 * clicked. Facts about the selection are gathered first and decide which entries are listed; a
 * switch then draws each entry and runs its action through the services, a model function or a
 * slot in memory. A clicked item that is handled here sets one flag, which closes the popup after
 * the loop. Submenus filled by other code leave that flag alone.
 */
#include "app/ui/canvas_menu/canvas_menu_view.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/canvas_menu/canvas_menu.hpp"
#include "app/model/drawings_list/layers_rules.hpp"
#include "app/model/menus/menu_entries.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/trace_dialog_slots.hpp"
#include "app/model/trace_dialog/trace_dialog.hpp"
#include "app/ui/sheets/sheets_panel.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::canvas_menu_view {

using canvas_menu::CanvasMenuServices;
using canvas_menu::Entry;
using canvas_menu::finish_selection_move;
using canvas_menu::move_selection_to_layer;
using canvas_menu::steps_since;
using core::project_store::ProjectStore;
using ui_memory::Id;

namespace {

constexpr std::string_view kTraceHint = "Turn the picture into outlines you can cut or fill.";
constexpr std::string_view kLettersHint =
    "Make each letter a shape of its own, keeping its holes and dots, so letters can go in different toolpaths. "
    "The text can't be edited as text afterwards.";
constexpr std::string_view kOutlineHint =
    "Give the selected lines a width: each becomes a filled band with round ends, so the drawing can be V-carved, "
    "inlaid or pocketed.";
constexpr std::string_view kDistributeHint = "Equal gaps between items. The outermost two stay put.";

// Reads the rectangle of ImGui's last item, so it must directly follow the call that drew the
// item; a widget in between would be noted under the wrong name.
void note_item(std::string_view label) {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  test_state::note_control("canvas_menu_item_" + std::string(label), {a.x, a.y, b.x - a.x, b.y - a.y});
}

bool item(std::string_view label, std::string_view hover = {}) {
  // The copy adds the terminating zero that ImGui's C strings need and a `string_view` need not
  // have.
  const std::string text(label);
  const bool clicked = ImGui::MenuItem(text.c_str());
  note_item(label);
  if (!hover.empty() && ImGui::IsItemHovered()) widgets::frame_context().show_tooltip(hover);
  return clicked;
}

// Runs `body` only while the submenu is open. The label's rectangle is noted only while it is
// closed, because after an open `BeginMenu` ImGui is already working in the submenu's own window.
// `EndMenu` must be called only when `BeginMenu` returned true, hence the early return.
template <class Body>
void submenu(std::string_view label, Body&& body) {
  const std::string text(label);
  const bool open = ImGui::BeginMenu(text.c_str());
  if (!open) {
    note_item(label);
    return;
  }
  body();
  ImGui::EndMenu();
}

void set_system_clipboard(std::string_view text) { ImGui::SetClipboardText(std::string(text).c_str()); }

}  // namespace

bool show_canvas_menu_body(ProjectStore& store, ui_memory::UiMemory& memory, state::UiState& ui,
                           CanvasMenuServices& services, bool toolpath_panel_open, bool escape_pressed) {
  // Handled before the entries are drawn, so no action can run in the frame in which Escape closes
  // the menu.
  if (canvas_menu::close_on_escape(memory, escape_pressed)) {
    ImGui::CloseCurrentPopup();
    return false;
  }
  auto& project = store.project;
  canvas_menu::MenuFacts facts = canvas_menu::menu_facts(memory, project, ui.selected_shape);
  // The argument can turn this fact on only in a project with layers; a fact that is already true
  // stays true.
  facts.toolpath_panel_open = facts.toolpath_panel_open || (toolpath_panel_open && !project.layers.empty());
  // Asked for a single shape only; this also makes sure that `front()` has an element.
  if (facts.selection.size() == 1) {
    facts.can_split_into_letters = services.can_split_into_letters(store, facts.selection.front());
  }
  // The actions share this one list, including those that write a new selection to memory.
  const std::vector<std::size_t> sel = facts.selection;
  // The id the undo history gives its next step, before a move records any.
  const std::uint64_t first_step = project.undo_manager().next_action_id;
  // Set by the click itself, not by its success: an alignment that reports no change still closes
  // the menu.
  bool acted = false;
  for (const Entry entry : canvas_menu::menu_entries(store, facts)) {
    const std::string_view label = canvas_menu::entry_label(entry);
    switch (entry) {
      case Entry::separator: ImGui::Separator(); break;
      case Entry::cut:
        if (item(label)) {
          canvas::clipboard::cut_shapes(memory, project, ui, sel, set_system_clipboard, services.shape_remover(store));
          acted = true;
        }
        break;
      case Entry::copy:
        if (item(label)) {
          // Copy and paste only raise a flag in memory here, while cut and delete act at once.
          memory.set(slots::do_copy, true);
          acted = true;
        }
        break;
      case Entry::paste:
        if (item(label)) {
          memory.set(slots::do_paste, true);
          acted = true;
        }
        break;
      case Entry::duplicate:
        if (item(label)) {
          services.duplicate(store, sel);
          acted = true;
        }
        break;
      case Entry::remove:
        if (item(label)) {
          canvas::clipboard::delete_shapes(memory, project, ui, sel, services.shape_remover(store));
          acted = true;
        }
        break;
      case Entry::move_to_layer:
        submenu(label, [&] {
          const std::optional<std::size_t> keep_out = project.keep_out_layer();
          for (const auto& [layer, name] : drawings_list::move_to_layer_items(project)) {
            // ImGui derives an item's id from its label, so the layer index is pushed to keep two
            // layers of the same name apart.
            ImGui::PushID(static_cast<int>(layer));
            if (item(name)) {
              move_selection_to_layer(store, memory, services, sel, layer);
              acted = true;
            }
            // An empty optional equals no index, so without a keep-out layer the hint does not
            // appear. The hover test refers to the item just drawn and must stay right behind it.
            if (keep_out == layer && ImGui::IsItemHovered()) {
              widgets::frame_context().show_tooltip(drawings_list::kKeepOutLayerHint);
            }
            ImGui::PopID();
          }
        });
        break;
      case Entry::move_to_sheet:
        // One call serves both sheet entries, so the next case draws nothing. `acted` is not set,
        // so the popup is not closed from here.
        sheets_view::transfer_menu_buttons(store, memory, sel,
                                           canvas_menu::transfer_disabled_reason(memory, facts.toolpath_panel_open));
        break;
      case Entry::copy_to_sheet: break;  // drawn with "Move to sheet"
      case Entry::center_on_canvas:
        if (item(label)) {
          if (canvas_menu::center_on_canvas(project, memory, sel)) {
            // `first_step` was read before the loop; read after the move, it would already lie
            // past the steps the move recorded.
            services.after_selection_moved(store, sel, steps_since(store, first_step));
          }
          acted = true;
        }
        break;
      case Entry::center_on_parent:
        if (item(label)) {
          // Finishing is skipped when the service returns false; the same holds for align and
          // distribute below.
          if (services.center_on_parent(store, sel)) finish_selection_move(store, memory, services, sel, first_step);
          acted = true;
        }
        break;
      case Entry::align:
        submenu(label, [&] {
          static constexpr const char* kModes[] = {"Left edges", "Horizontal centers", "Right edges",
                                                   "Top edges",  "Vertical centers",   "Bottom edges"};
          // `k` is both the place in `kModes` and the mode given to the service, so the names must
          // keep their order: "Top edges" sends 3. The line before 3 parts the horizontal modes
          // from the vertical ones.
          for (int k = 0; k < 6; ++k) {
            if (k == 3) ImGui::Separator();
            if (item(kModes[k])) {
              if (services.align(store, sel, k)) finish_selection_move(store, memory, services, sel, first_step);
              acted = true;
            }
          }
        });
        break;
      case Entry::distribute:
        submenu(label, [&] {
          // `d` is passed on as the direction: 0 is horizontal, 1 is vertical.
          for (int d = 0; d < 2; ++d) {
            if (item(d == 0 ? "Horizontally" : "Vertically", kDistributeHint)) {
              if (services.distribute(store, sel, d)) finish_selection_move(store, memory, services, sel, first_step);
              acted = true;
            }
          }
        });
        break;
      case Entry::trace_image:
        // `sel.front()` needs a selected shape, so this entry must not be listed for an empty
        // selection; the same goes for the letters entry.
        if (item(label, kTraceHint)) {
          // The window's owner opens it on the image in the next frame.
          memory.set(slots::bitmap_trace_canvas_request, sel.front());
          acted = true;
        }
        break;
      case Entry::new_toolpath:
        submenu(label, [&] { services.new_toolpath_menu(store, sel); });
        break;
      case Entry::add_to_vector_library:
        submenu(label, [&] { services.vector_library_menu(store, sel); });
        break;
      case Entry::export_selection:
      case Entry::export_all:
        // Both export entries share this body and differ here only in their label; the indices are
        // worked out from the selection.
        submenu(label, [&] { services.export_menu(store, menus::export_shape_indices(store, sel)); });
        break;
      case Entry::convert_to_letters:
        if (item(label, kLettersHint)) {
          std::vector<std::size_t> letters = services.split_text_into_letters(store, sel.front());
          // An empty result leaves project and selection as they are. Otherwise the edit is
          // finished first and the new letters then become the selection.
          if (!letters.empty()) {
            project_screen::finish_edit(project, memory, project_screen::Changed::toolpaths);
            memory.set(slots::canvas_selected_indices, std::move(letters));
          }
          acted = true;
        }
        break;
      case Entry::outline_lines:
        if (item(label, kOutlineHint)) {
          // This only opens the panel for the selected shapes; the menu itself makes no outline.
          canvas_menu::open_outline_panel(memory, sel);
          acted = true;
        }
        break;
      case Entry::ungroup:
        if (item(label)) {
          canvas_menu::ungroup_selection(project, memory, sel);
          acted = true;
        }
        break;
      case Entry::group:
        if (item(label)) {
          canvas_menu::group_selection(project, memory, sel);
          acted = true;
        }
        break;
    }
  }
  // Called after the loop, with the submenus already ended, so it closes the menu's own popup, and
  // the remaining entries are still drawn in the frame of the click.
  if (acted) ImGui::CloseCurrentPopup();
  // True means that the menu stays open; Escape and a handled click give false.
  return !acted;
}

}  // namespace app::canvas_menu_view
