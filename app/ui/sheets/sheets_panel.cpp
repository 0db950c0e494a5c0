/*
 * Draws the sheet list, the picker and the transfer submenus with ImGui and the app's own widgets,
 * and turns what the user does into requests left in UiMemory. The show-all switch is different:
 * it is written to the project at once and passed to finish_edit. A published reason blocks adding
 * and switching, and the controls then show it as their tooltip. Rename state lives in UiMemory
 * between frames: the panel takes a copy, the rows change that copy, and it is stored back after
 * the list. Control rectangles are noted by name, which is how the tests find them.
 */
#include "app/ui/sheets/sheets_panel.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/sheets/sheet_panel_rules.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::sheets_view {

using core::project_store::Project;
using core::project_store::ProjectStore;
using namespace app::widgets;
using ui_memory::UiMemory;
namespace model = app::sheets;

namespace {

constexpr float kHeaderHeight = 20.0f;
constexpr float kRowHeight = 26.0f;
constexpr float kRowGap = 1.0f;
// Room for five rows: 5 * 26 plus 4 gaps of 1 is 134, while six rows need 161 and scroll.
constexpr float kListMaxHeight = 135.0f;

Vec2 to_vec(ImVec2 v) { return {v.x, v.y}; }

// Rect holds two corners and the recorder takes a corner and a size: min (10, 20), max (40, 46)
// goes in as 10, 20, 30, 26.
void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// Compares the mouse position itself, so it answers for disabled controls too. The context check
// comes first because GetIO needs a context. The flag keeps the answer true while a pressed item
// is still held.
bool pointer_over(const Rect& r) {
  return ImGui::GetCurrentContext() != nullptr && r.contains(to_vec(ImGui::GetIO().MousePos)) &&
         ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
}

// All four channels are halved by integer division, alpha included, so 255 becomes 127.
Color32 halved(Color32 c) {
  return {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2), static_cast<std::uint8_t>(c.b / 2),
          static_cast<std::uint8_t>(c.a / 2)};
}

std::string fitted(std::string_view text, float points, float width) {
  return elide_text_to_width(text, width, points);
}

void header(Region& ui, Project& project, UiMemory& memory, std::optional<std::string_view> reason, float width) {
  const Rect row = ui.allocate_space({width, kHeaderHeight});
  const bool dark = ui.dark();
  ui.painter().text({row.min.x, row.center().y - text_size("Sheets", 13.0f).y / 2.0f}, 13.0f,
                    theme::text_color(dark), "Sheets");
  // Children are placed from the right edge: the add button is outermost, then "All", then the
  // switch to the left of it.
  Region right = ui.child_in(row, Direction::right_to_left);
  {
    Region add = right.child(Direction::right_to_left);
    add.set_enabled(!reason);
    Response r = list_add_button(add, reason ? std::string_view() : model::kAddSheetHint, 20.0f);
    note("project_sheet_add", r.rect);
    // The blocked button gets an empty hint above, so the reason is shown through a separate
    // pointer test.
    if (reason && pointer_over(r.rect)) frame_context().show_tooltip(*reason);
    if (r.clicked && !reason) model::issue(memory, model::request::Add{});
    right.end_child(add);
  }
  if (project.sheet_count() >= 2) {
    right.add_space(4.0f);
    LabelStyle small;
    small.points = 11.0f;
    small.color = theme::weak_text_color(dark);
    Response all_label = label(right, "All", small);
    right.show_hover_text(all_label, std::string(model::kAllSheetsHint));
    // The switch works on a local copy. Comparing it with the project afterwards tells whether the
    // user flipped it, so finish_edit runs on a change and not in each frame.
    bool on = project.show_all_sheets;
    Response toggle = visibility_switch(right, on, true);
    right.show_hover_text(toggle, std::string(model::kAllSheetsHint));
    note("project_sheets_all", toggle.rect);
    if (on != project.show_all_sheets) {
      project.show_all_sheets = on;
      project_screen::finish_edit(project, memory, project_screen::Changed::project);
    }
  }
  ui.end_child(right);
}

// The inline rename field over the row; true while it stays open.
void rename_field(const Rect& row, model::RenameState& state, UiMemory& memory, bool& keep) {
  ImGui::SetCursorScreenPos(ImVec2(row.min.x, row.min.y + 2.0f));
  ImGui::SetNextItemWidth(row.width());
  ImGui::PushID("sheet_rename");
  // The focus request applies to the next item, so it has to come before InputText. It is repeated
  // until some item is active and then stops, so that it does not keep pulling the focus back.
  if (!ImGui::IsAnyItemActive()) {
    // Focus arrives in the next frame; ask for it rather than wait for input.
    ImGui::SetKeyboardFocusHere();
    repaint_signal::request_repaint();
  }
  ImGui::InputText("##name", &state.text);
  // Refers to the last item, so it must directly follow InputText. It is true in the one frame in
  // which the field stops being active, be it by Enter, Escape or a click elsewhere; finish_rename
  // is told whether it was Escape.
  const bool lost = ImGui::IsItemDeactivated();
  ImGui::PopID();
  note("project_sheet_rename", row);
  if (lost) {
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    model::finish_rename(memory, state, escape);
    keep = false;
  }
}

void row_menu(std::size_t i, const Project& project, UiMemory& memory, std::optional<std::string_view> reason,
              std::optional<model::RenameState>& rename) {
  // Must be the same string that sheet_row passes to OpenPopup, under the same ImGui ID scope, or
  // the menu would not appear.
  const std::string id = "sheet_row_menu_" + std::to_string(i);
  if (!ImGui::BeginPopup(id.c_str())) return;
  const model::RowMenuState state = model::row_menu_state(i, project.sheet_count(), project.active_index(), reason);
  const auto item = [&](const char* text, bool enabled) {
    const bool clicked = ImGui::MenuItem(text, nullptr, false, enabled);
    note(std::string("project_sheet_menu_") + text, {to_vec(ImGui::GetItemRectMin()), to_vec(ImGui::GetItemRectMax())});
    return clicked;
  };
  // This row is already drawn, so the field takes its place in the next frame. Renaming stays
  // enabled whatever the reason says.
  if (item("Rename", true)) rename = model::RenameState{i, project.sheet_name(i).value_or(std::string())};
  if (item("Duplicate", state.duplicate)) model::issue(memory, model::request::Duplicate{i});
  ImGui::Separator();
  // For i = 0 the subtraction would wrap to the largest size_t. A disabled entry reports no click,
  // so move_up has to be false for the first row.
  if (item("Move up", state.move_up)) model::issue(memory, model::request::Move{i, i - 1});
  if (item("Move down", state.move_down)) model::issue(memory, model::request::Move{i, i + 1});
  ImGui::Separator();
  if (item("Delete\u2026", state.remove)) model::issue(memory, model::request::Delete{i});
  ImGui::EndPopup();
}

void sheet_row(Region& list, std::size_t i, Project& project, UiMemory& memory, std::optional<std::string_view> reason,
               std::optional<model::RenameState>& rename, float width) {
  const bool dark = list.dark();
  const bool active = i == project.active_index();
  const std::string name = project.sheet_name(i).value_or(std::string());
  // The row being renamed is replaced by the field and returns early, so it handles no click,
  // hover or menu meanwhile.
  if (rename && rename->sheet == i) {
    const Rect row = list.allocate_space({width, kRowHeight});
    bool keep = true;
    rename_field(row, *rename, memory, keep);
    if (!keep) rename.reset();
    return;
  }
  Response r = list.allocate({width, kRowHeight}, Sense::click, list.make_id("sheet_row_" + std::to_string(i)));
  note("project_sheet_row_" + std::to_string(i), r.rect);
  const theme::Visuals& visuals = list.style().visuals;
  if (active) {
    list.painter().rect_filled(r.rect, visuals.selection_fill, Rounding::same(6.0f));
    const Rect bar{{r.rect.min.x, r.rect.min.y + 4.0f}, {r.rect.min.x + 3.0f, r.rect.max.y - 4.0f}};
    list.painter().rect_filled(bar, visuals.selection_stroke.color, Rounding::same(2.0f));
  } else if (r.hovered) {
    list.painter().rect_filled(r.rect, halved(visuals.hovered.bg_fill), Rounding::same(6.0f));
  }
  const std::string size = model::sheet_size_text(project, i);
  float size_width = 0.0f;
  if (!size.empty()) {
    const Vec2 s = text_size(size, 11.0f);
    // The 8 is the gap between name and size. In a row 260 wide with a size text of 60, the name
    // gets 260 - 22 - 68 = 170 and ends at 181, and the size starts at 189.
    size_width = s.x + 8.0f;
    list.painter().text({r.rect.max.x - 11.0f - s.x, r.rect.center().y - s.y / 2.0f}, 11.0f,
                        theme::weak_text_color(dark), size);
  }
  const float name_room = std::max(10.0f, r.rect.width() - 22.0f - size_width);
  const std::string shown = fitted(name, 13.0f, name_room);
  const Color32 name_color = active ? visuals.active.fg_stroke.color : theme::text_color(dark);
  list.painter().text({r.rect.min.x + 11.0f, r.rect.center().y - text_size(shown, 13.0f).y / 2.0f}, 13.0f, name_color,
                      shown);
  list.show_hover_text(r, std::string(model::row_hover_text(active, reason)));
  if (!active) list.request_cursor(r, CursorShape::pointing_hand);

  // On an inactive row the first click of the pair has already asked for the switch; the second
  // press opens the field. The double-click is tested first so that it wins over a plain click in
  // the same frame.
  if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    rename = model::RenameState{i, name};
  } else if (r.clicked && !active && !reason) {
    model::issue(memory, model::request::Switch{i});
  }
  const std::string menu = "sheet_row_menu_" + std::to_string(i);
  if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup(menu.c_str());
  row_menu(i, project, memory, reason, rename);
}

}  // namespace

void show_sheets_panel(Region& ui, ProjectStore& store, UiMemory& memory, float width) {
  Project& project = store.project;
  // Read once, so that the header and all rows of this frame agree on whether switching is
  // blocked.
  const std::optional<std::string_view> reason = model::published_reason(memory);
  std::optional<model::RenameState> rename = model::rename_state(memory);
  header(ui, project, memory, reason, width);
  ui.add_space(4.0f);
  ScrollAreaOptions options;
  options.salt = "sheets_list_scroll";
  options.max_height = kListMaxHeight;
  options.min_size = kRowHeight;
  scroll_area(ui, memory, options, [&](Region& list) {
    list.set_item_spacing({0.0f, kRowGap});
    const float row_width = std::max(1.0f, std::min(width, list.available_width()));
    for (std::size_t i = 0; i < project.sheet_count(); ++i) {
      sheet_row(list, i, project, memory, reason, rename, row_width);
    }
  });
  // A rename committed in this frame already removed the state.
  if (rename || model::rename_state(memory)) model::store_rename_state(memory, rename);
}

std::optional<Response> sheet_picker(Region& ui, ProjectStore& store, UiMemory& memory, bool load_simulator,
                                     float width) {
  const Project& project = store.project;
  if (project.sheet_count() < 2) return std::nullopt;
  const std::optional<std::string_view> reason = model::published_reason(memory);
  const Rect frame = ui.allocate_space({width, 24.0f});
  const theme::Stroke outline = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().rect_stroke(frame, reason ? halved(outline.color) : outline.color, Rounding::same(6.0f), 1.0f);
  const std::string label = fitted(model::sheet_position_label(project), 13.0f, std::max(8.0f, width - 44.0f));
  std::optional<std::size_t> chosen;
  ImGui::SetCursorScreenPos(ImVec2(frame.min.x + 8.0f, frame.min.y));
  ImGui::SetNextItemWidth(std::max(1.0f, width - 16.0f));
  // Colour 0 is fully transparent: the combo's own background stays invisible and the outline
  // painted above serves as its frame.
  ImGui::PushStyleColor(ImGuiCol_FrameBg, 0);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  // Pads the text to the frame's height of 24: a font 13 high gets (24 - 13) / 2 = 5.5 above and
  // below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, (24.0f - ImGui::GetFontSize()) / 2.0f));
  if (reason) ImGui::BeginDisabled();
  if (ImGui::BeginCombo("##sheet_picker", label.c_str())) {
    const std::vector<std::string> names = project.sheet_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
      const bool active = i == project.active_index();
      // The index as ID keeps sheets with equal names apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(names[i].c_str(), active) && !active) chosen = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (reason) ImGui::EndDisabled();
  // The counts must match the two style variables and three colours pushed above, on every path
  // through the combo.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(3);
  Response response;
  response.rect = frame;
  response.enabled = !reason;
  // The response is filled by hand, because the combo is an ImGui item and may be disabled;
  // hovering is therefore taken from the pointer and the painted frame.
  response.hovered = pointer_over(frame);
  if (response.hovered) frame_context().show_tooltip(reason ? *reason : model::kPickerHint);
  note("sheet_picker", frame);
  if (chosen) {
    model::issue(memory, model::request::Switch{*chosen});
    // Set along with the switch request and only for a real choice; picking the active sheet
    // leaves both slots alone.
    if (load_simulator) memory.set(slots::sheet_switch_load_simulator, true);
    response.changed = true;
  }
  return response;
}

void transfer_menu_buttons(ProjectStore& store, UiMemory& memory, const std::vector<std::size_t>& selection,
                           std::optional<std::string_view> disabled_reason) {
  const Project& project = store.project;
  // Keeps each sheet's position in the project beside its name, since leaving out the active sheet
  // shifts the list: with three sheets and sheet 1 active it holds 0 and 2.
  std::vector<std::pair<std::size_t, std::string>> others;
  for (std::size_t i = 0; i < project.sheet_count(); ++i) {
    if (i != project.active_index()) others.emplace_back(i, project.sheet_name(i).value_or(std::string()));
  }
  for (const bool copy : {false, true}) {
    const char* title = copy ? "Copy to sheet" : "Move to sheet";
    const bool open = ImGui::BeginMenu(title, !disabled_reason);
    // EndMenu may be called only after BeginMenu returned true, hence the continue. While the
    // submenu is closed the last item is still its entry in the parent menu, so the entry's
    // rectangle and hover can be read here.
    if (!open) {
      note(std::string("canvas_menu_") + title, {to_vec(ImGui::GetItemRectMin()), to_vec(ImGui::GetItemRectMax())});
      if (disabled_reason && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        frame_context().show_tooltip(*disabled_reason);
      }
      continue;
    }
    for (const auto& [position, name] : others) {
      ImGui::PushID(static_cast<int>(position));
      const bool chosen = ImGui::MenuItem(name.c_str());
      note(std::string(title) + "_item_" + name, {to_vec(ImGui::GetItemRectMin()), to_vec(ImGui::GetItemRectMax())});
      if (chosen) {
        model::issue(memory, model::request::TransferShapes{position, selection, copy});
        ImGui::CloseCurrentPopup();
      }
      ImGui::PopID();
    }
    if (!others.empty()) ImGui::Separator();
    const bool to_new = ImGui::MenuItem("New sheet");
    note(std::string(title) + "_item_New sheet", {to_vec(ImGui::GetItemRectMin()), to_vec(ImGui::GetItemRectMax())});
    if (to_new) {
      // No position as the target stands for a new sheet; the selection and the copy flag travel
      // as in the entries above.
      model::issue(memory, model::request::TransferShapes{std::nullopt, selection, copy});
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndMenu();
  }
}

}  // namespace app::sheets_view
