/*
 * Draws the View, Material and Help menus and the dialogs behind them with immediate-mode ImGui
 * calls, so all of it is laid out again each frame. Each of the three edit popups loads a copy of
 * its state from UI memory, or builds a fresh one, lets the widgets edit that copy, and reads the
 * footer's action. After the window has ended, it either saves and clears the state or stores the
 * copy back for the next frame. The model code under app/model does the actual changes to the
 * project and settings. Rectangles of drawn controls are reported to test_state along the way,
 * mostly from ImGui's last item, so the reporting has to follow the widget directly.
 */
#include "app/ui/menus/material_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/menus/home_position_popup.hpp"
#include "app/model/menus/material_popup.hpp"
#include "app/model/menus/reference_point_popup.hpp"
#include "app/model/menus/view_help_menus.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/welcome/new_project_form.hpp"
#include "app/platform/system_opener.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/welcome/stock_drawings.hpp"
#include "app/ui/welcome/welcome_widgets.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::menus_view {

using theme::Color32;
using welcome_widgets::label;
using welcome_widgets::u32;

namespace {

using core_types::machine::MachineType;

const theme::Visuals& visuals() { return theme::current_style().visuals; }
bool dark() { return visuals().dark_mode; }
void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }
Color32 weak() { return theme::weak_text_color(dark()); }

// --- menus ------------------------------------------------------------------------

void note_last_item(std::string_view label, bool enabled = true) {
  // ImGui keeps the rectangle of the last submitted item only, so this has to run before anything
  // else is drawn. Corners become position and size: from (10, 20) to (110, 40) gives x 10, y 20,
  // width 100, height 20.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  test_state::note_control("project_menu_item_" + std::string(label),
                           {min.x, min.y, max.x - min.x, max.y - min.y, enabled});
}

// A menu item; clicking closes the menu unless `keep_open`.
bool item(std::string_view label, bool selected = false, bool enabled = true, bool keep_open = false) {
  // ImGui needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string text(label);
  // The flag stays on ImGui's stack until popped, so push and pop test the same condition; an
  // unmatched push would leak into later items.
  if (keep_open) ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
  const bool clicked = ImGui::MenuItem(text.c_str(), nullptr, selected, enabled);
  if (keep_open) ImGui::PopItemFlag();
  note_last_item(label, enabled);
  return clicked;
}

// A radio button inside a menu; the menu stays open.
bool radio(std::string_view label, bool active) {
  const std::string text(label);
  // True on any click, including one on the button that is already active, so callers may be
  // handed the current choice again.
  const bool clicked = ImGui::RadioButton(text.c_str(), active);
  note_last_item(label);
  return clicked;
}

// Draws the theme choices as radio buttons in a submenu. The state manager stores the choice and
// answers with the effect still to be carried out here.
void theme_submenu(MyApp& app) {
  const std::string title = "App theme";
  const bool open = ImGui::BeginMenu(title.c_str());
  // While the submenu is closed the last item is its own row, so that is noted under the title.
  // EndMenu must be called only when BeginMenu returned true, which is why this path returns
  // before it.
  if (!open) {
    note_last_item(title);
    return;
  }
  const menus::ThemeMenu menu = menus::theme_menu(app.state, app.memory());
  for (const menus::ThemeChoice& choice : menu.choices) {
    if (!radio(choice.label, choice.choice == menu.current)) continue;
    // The returned effect decides the follow-up: restyle at once with the new theme, merely ask
    // for another frame, or do nothing.
    switch (app.state.set_theme_choice(choice.choice)) {
      case state::StateManager::ThemeEffect::ApplyStyle:
        app.style().apply_theme(app.state.theme);
        break;
      case state::StateManager::ThemeEffect::Repaint:
        repaint_signal::request_repaint();
        break;
      case state::StateManager::ThemeEffect::None:
        break;
    }
    // A radio button does not close the menu it is in, unlike a plain menu item, so a choice
    // closes it explicitly.
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndMenu();
}

// --- popups -----------------------------------------------------------------------

const input::InputSnapshot& frame_input(MyApp& app) {
  // Static because a reference to it is returned; it stands in as empty input when there is no
  // frame environment.
  static const input::InputSnapshot kNone;
  const FrameEnvironment* env = app.frame_environment();
  return env ? env->input : kNone;
}

// Bundles UI memory with this frame's input, the form in which the dialog footers take them.
widgets::EscapeState escape_of(MyApp& app) { return {app.memory(), frame_input(app)}; }

// The content area dimmed with black at alpha 64, behind every window.
void dim_screen() {
  // The work area leaves out the space that main menu bars reserve, so those are not covered.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::GetBackgroundDrawList()->AddRectFilled(
      viewport->WorkPos, ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y),
      IM_COL32(0, 0, 0, 64));
}

// A window centred on the screen whose body is `width` wide and as high as
// its contents.
template <class Body>
void popup_window(const std::string& title, float width, Body&& body) {
  dim_screen();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The pivot of 0.5, 0.5 puts the window's middle on the centre point. With ImGuiCond_Always this
  // is repeated each frame, so the popup stays centred when the screen or its own height changes.
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // Padding is added on both sides so that the body keeps the full width: with a padding of 8, a
  // 360 body needs a 376 window. A height of 0 makes ImGui fit the contents.
  ImGui::SetNextWindowSize(ImVec2(width + 2.0f * style.WindowPadding.x, 0.0f), ImGuiCond_Always);
  // Asked for each frame, which keeps the popup in front of the other windows.
  ImGui::SetNextWindowFocus();
  if (ImGui::Begin(title.c_str(), nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings)) {
    body();
  }
  // End belongs to every Begin, even one that returned false. In that case the body is skipped and
  // the caller's action keeps its initial None.
  ImGui::End();
}

using Glyph = void (*)(ImDrawList*, const ImVec2&, const ImVec2&, Color32);

void header(std::string_view title, std::string_view subtitle, Glyph glyph) {
  widgets::Region region = widgets::Region::root();
  // Adapts the header's painter callback to the plain glyph functions, which draw straight into
  // the current window's draw list within the tile's corners.
  widgets::dialog_header(region, title, subtitle, [&](widgets::Painter&, const widgets::Rect& tile, Color32 accent) {
    glyph(ImGui::GetWindowDrawList(), ImVec2(tile.min.x, tile.min.y), ImVec2(tile.max.x, tile.max.y), accent);
  });
}

Color32 card_fill() { return dark() ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255}; }
Color32 card_border() { return dark() ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255}; }

// A card `width` wide: the body 12 in from its edge, the frame behind it.
template <class Body>
void card(const char* id, float width, Body&& body) {
  welcome_widgets::framed_box(id, width, 12.0f, card_fill(), card_border(), body);
}

void small_text(const std::string& text, Color32 color) { label(11.0f, color, text); }

// The same broken into lines no wider than `width`.
void wrapped_small_text(std::string_view text, Color32 color, float width) {
  // Lines are measured at 11 points, the size small_text draws with; the two must stay equal or
  // lines would overrun the width.
  for (const std::string_view line : widgets::wrap_lines(text, 11.0f, width)) small_text(std::string(line), color);
}

// Text at `points` centred on the height of a key cap, as one item.
void cap_row_text(const std::string& text, float points, Color32 color) {
  const ImVec2 extent = welcome_widgets::text_size(points, text);
  // Only the height is wanted here, so the text width passed in is zero.
  const float height = menus::keycap_size(0.0f).height;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The dummy takes up the space in the layout at full cap height, and the text is then painted
  // over it. With a cap height of 22 and text 16 high, the text starts 3 below the top.
  ImGui::Dummy(ImVec2(extent.x, height));
  welcome_widgets::paint_text(ImGui::GetWindowDrawList(), points, ImVec2(at.x, at.y + (height - extent.y) / 2.0f),
                              color, text);
}

// One row of a form: `field()` drawn `label_width` in, returning its
// rectangle, and the label before it centred on the field's height, with
// `hover` as its hover text when given.
template <class Field>
void form_row(const char* text, float label_width, const char* hover, Field&& field) {
  // The start is remembered because the label is painted last: its height on the row depends on
  // the rectangle the field returns.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // An empty item gives SameLine a line to continue, so that the field can be moved to the label
  // width.
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
  ImGui::SameLine(label_width);
  const widgets::Rect cell = field();
  const ImVec2 extent = welcome_widgets::text_size(13.0f, text);
  // Centres the label on the field. A field from y 100 to 124 has its centre at 112, so text 16
  // high starts at 104.
  const ImVec2 pos(at.x, cell.center().y - extent.y / 2.0f);
  welcome_widgets::paint_text(ImGui::GetWindowDrawList(), 13.0f, pos, visuals().text, text);
  // The label is painted, not submitted as an item, so hovering is tested against its rectangle by
  // hand. The window test keeps the tooltip away when another window covers the label.
  if (hover != nullptr && ImGui::IsWindowHovered() &&
      ImGui::IsMouseHoveringRect(pos, ImVec2(pos.x + extent.x, pos.y + extent.y))) {
    // Passing the text through "%s" prints any percent sign in it literally.
    ImGui::SetTooltip("%s", hover);
  }
}

// A text field with the unit inside its right end; noted as
// "dialog_field_" and `key`. Its rectangle.
widgets::Rect unit_field(const char* key, std::string& text, std::string_view unit, float width) {
  widgets::Region region = widgets::Region::root();
  // The key is not handed to the field itself, so it goes on the ID stack to keep several fields
  // in one window apart.
  ImGui::PushID(key);
  const widgets::Response field = widgets::unit_text_field(region, text, unit, width);
  ImGui::PopID();
  test_state::note_control(std::string("dialog_field_") + key,
                           {field.rect.min.x, field.rect.min.y, field.rect.width(), field.rect.height()});
  return field.rect;
}

// A popup's state as stored below its flag, or `fresh` when none is.
template <class State>
State stored_popup_state(const ui_memory::UiMemory& memory, const ui_memory::TypedId<bool>& popup, State fresh) {
  // Looks under the same key the popups write to when they stay open, so edits survive from frame
  // to frame. The caller builds the fresh state in any case; it is used only when nothing is
  // stored.
  return memory.get(slots::popup_state<State>.below(popup.id())).value_or(std::move(fresh));
}

// The footer shared by the three edit popups. Cancel keeps its fixed label, while `enabled`
// governs the primary button.
widgets::DialogFooterAction footer(MyApp& app, std::string_view summary, std::string_view primary, bool enabled) {
  widgets::Region region = widgets::Region::root();
  return widgets::dialog_footer_with_summary(region, escape_of(app), summary, "Cancel", primary, enabled);
}

}  // namespace

// --- glyphs -------------------------------------------------------------------------

void paint_reference_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, Color32 color) {
  const ImU32 col = u32(color);
  const ImVec2 c((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
  // Ring of radius 8, then four ticks from 10 to 13 out, which leaves a gap of 2 around the ring
  // and makes the glyph 26 across. Zero segments lets ImGui choose the count.
  list->AddCircle(c, 8.0f, col, 0, 1.4f);
  list->AddCircleFilled(c, 2.2f, col);
  list->AddLine(ImVec2(c.x, c.y - 10.0f), ImVec2(c.x, c.y - 13.0f), col, 1.4f);
  list->AddLine(ImVec2(c.x, c.y + 10.0f), ImVec2(c.x, c.y + 13.0f), col, 1.4f);
  list->AddLine(ImVec2(c.x - 10.0f, c.y), ImVec2(c.x - 13.0f, c.y), col, 1.4f);
  list->AddLine(ImVec2(c.x + 10.0f, c.y), ImVec2(c.x + 13.0f, c.y), col, 1.4f);
}

void paint_keyboard_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, Color32 color) {
  const ImU32 col = u32(color);
  const ImVec2 c((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
  list->AddRect(ImVec2(c.x - 12.0f, c.y - 8.0f), ImVec2(c.x + 12.0f, c.y + 8.0f), col, 3.0f, 0, 1.4f);
  // Two rows of four dots stand for the keys; the line below them is the space bar.
  for (const float y : {-3.5f, 1.0f}) {
    for (const float x : {-7.5f, -2.5f, 2.5f, 7.5f}) list->AddCircleFilled(ImVec2(c.x + x, c.y + y), 1.1f, col);
  }
  list->AddLine(ImVec2(c.x - 5.0f, c.y + 5.0f), ImVec2(c.x + 5.0f, c.y + 5.0f), col, 1.4f);
}

void paint_home_glyph(ImDrawList* list, const ImVec2& min, const ImVec2& max, Color32 color) {
  // A house in a 28 x 28 square at the centre.
  const ImU32 col = u32(color);
  const ImVec2 c((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
  const ImVec2 roof[3] = {ImVec2(c.x - 10.0f, c.y - 1.0f), ImVec2(c.x, c.y - 10.0f), ImVec2(c.x + 10.0f, c.y - 1.0f)};
  list->AddPolyline(roof, 3, col, ImDrawFlags_None, 1.6f);
  // Left open at the top, since the roof closes it. The roof climbs 0.9 per unit, so 7 out from
  // the centre it is at -3.7, and the walls starting at -3.5 meet it there.
  const ImVec2 walls[4] = {ImVec2(c.x - 7.0f, c.y - 3.5f), ImVec2(c.x - 7.0f, c.y + 9.0f), ImVec2(c.x + 7.0f, c.y + 9.0f),
                           ImVec2(c.x + 7.0f, c.y - 3.5f)};
  list->AddPolyline(walls, 4, col, ImDrawFlags_None, 1.6f);
  list->AddRect(ImVec2(c.x - 2.5f, c.y + 2.5f), ImVec2(c.x + 2.5f, c.y + 9.0f), col, 0.0f, 0, 1.4f);
}

void keycap(const std::string& text) {
  // Measured with the current font at its current size, which is also what AddText uses below, so
  // the text ends up centred.
  const ImVec2 extent = ImGui::CalcTextSize(text.c_str());
  // Text 20 wide gives a cap of 32 with 6 free on each side; text 8 wide would give 20, so the
  // minimum of 24 applies and 8 is free on each side.
  const menus::CapSize size = menus::keycap_size(extent.x);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(size.width, size.height));
  // The space is already reserved by the dummy, so a cap scrolled out of view can skip painting
  // without changing the layout.
  if (!ImGui::IsItemVisible()) return;
  const ImVec2 max(min.x + size.width, min.y + size.height);
  const theme::Visuals& v = visuals();
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(min, max, u32(v.dark_mode ? v.inactive.bg_fill : Color32{0xEE, 0xF1, 0xF7, 255}), 5.0f);
  // In dark mode only, a line along the lower edge sets the cap off; it stops 4 short of either
  // end to clear the rounded corners.
  if (v.dark_mode) {
    list->AddLine(ImVec2(min.x + 4.0f, max.y - 0.5f), ImVec2(max.x - 4.0f, max.y - 0.5f), u32(v.inactive.bg_stroke.color),
                  1.5f);
  }
  list->AddText(ImVec2(min.x + (size.width - extent.x) / 2.0f, min.y + (size.height - extent.y) / 2.0f),
                u32(v.active.fg_stroke.color), text.c_str());
}

// --- the menus ----------------------------------------------------------------------

ProjectMenuParts::ProjectMenuParts(system_opener::SystemOpener* opener)
    : opener_(opener), architecture_(menus::system_architecture()) {}

void ProjectMenuParts::view_menu(MyApp& app) {
  core::project_store::Project& project = app.state.store.project;
  // Each entry carries a pointer to a member of the project, which is read for the check mark.
  // Flipping goes through the model rather than writing the field here, and the menu stays open so
  // several switches can be set in a row.
  for (const menus::ViewSwitch& entry : menus::view_switches(project.machine_type)) {
    if (item(entry.label, project.*entry.field, true, true)) menus::flip_view_switch(project, app.memory(), entry);
  }
  ImGui::Separator();
  ImGui::TextUnformatted("Left toolbar");
  // Read once before the loop, so after a click the newly chosen layout is marked from the next
  // frame on.
  const menus::ToolbarLayout current = menus::current_toolbar_layout(app.state.ui);
  for (const menus::ToolbarLayoutEntry& entry : menus::toolbar_layout_entries()) {
    if (radio(entry.label, entry.layout == current)) menus::choose_toolbar_layout(app.state, entry.layout);
  }
  ImGui::Separator();
  const menus::ViewSwitch guidelines = menus::guidelines_switch();
  if (item(guidelines.label, project.*guidelines.field, true, true)) menus::flip_view_switch(project, app.memory(), guidelines);
  ImGui::Separator();
  theme_submenu(app);
}

void ProjectMenuParts::material_menu(MyApp& app, menus::PopupFlags& flags) {
  const core::project_store::Project& project = app.state.store.project;
  for (const menus::MaterialMenuEntry& entry : menus::material_menu_entries(project.machine_type)) {
    // A click only marks the popup as open through the flags and memory. The popup's window is
    // drawn by its own method, not from inside the menu.
    if (item(entry.label)) menus::open_material_popup(entry.popup, flags, app.memory(), project, app.state.settings);
  }
}

void ProjectMenuParts::help_menu(MyApp& app, menus::PopupFlags& flags) {
  if (item("About")) flags.show_about = true;
  // The item comes first in the condition so that it is drawn whether or not there is an opener.
  if (item("Documentation") && opener_ != nullptr) (void)opener_->open_address(menus::kDocumentationAddress);
  const bool checking = app.update_service && app.update_service->is_checking();
  // Again the item is drawn first and the service tested after. It is greyed out while a check
  // runs, so a second check cannot be requested from here.
  if (item("Check for updates", false, !checking) && app.update_service && !checking) {
    app.update_service->request_manual_check(app.state);
  }
  if (checking) {
    // The colour push covers just this one line and must be popped, or the items below would be
    // grey too.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(u32(weak())));
    ImGui::TextUnformatted(std::string(menus::kCheckingForUpdates).c_str());
    ImGui::PopStyleColor();
    note_last_item(menus::kCheckingForUpdates);
  }
  if (item("Show Hotkeys")) flags.show_hotkeys = true;
}

// --- the material size popup -------------------------------------------------------

bool ProjectMenuParts::material_popup(MyApp& app) {
  namespace mp = material_popup;
  ui_memory::UiMemory& memory = app.memory();
  // Set on each frame the popup is drawn, not just on opening.
  memory.set<bool>(slots::edit_material_dialog_open, true);
  // The same key stored_popup_state reads from; the edited copy is written back under it at the
  // end.
  const auto key = slots::popup_state<mp::EditMaterialPopup>.below(slots::edit_material_popup.id());
  mp::EditMaterialPopup popup = stored_popup_state(memory, slots::edit_material_popup,
      mp::make_material_popup(app.state.store.project));
  core::project_store::Project& project = app.state.store.project;
  // Taken before the widgets run, so after a unit change the fields show the new suffix from the
  // next frame.
  const char* unit = new_project_screen::unit_suffix(popup.unit);

  widgets::DialogFooterAction action = widgets::DialogFooterAction::None;
  // The view is derived from the popup and does not follow it by itself. It is computed again
  // below after each stage that can change the popup, so that warnings and the Save button match
  // what is shown.
  mp::MaterialView view = mp::material_view(popup, project);
  popup_window(view.title, 360.0f, [&] {
    header(view.header_title, view.header_subtitle, &stock_drawings::paint_material_glyph);
    // A unit pick is only remembered while the card is drawn and applied after it, so the texts
    // and unit do not change halfway through the form.
    std::optional<int> picked;
    card("edit_material_form", 360.0f, [&](float inner) {
      // The group makes all rows count as one item, whose top left corner is then used to place
      // the preview.
      ImGui::BeginGroup();
      if (view.size_rows) {
        const struct {
          const char* name;
          const char* key;
          // Points into the local popup copy, so typing changes neither the project nor memory
          // directly.
          std::string* text;
        } rows[] = {{"Width", "width", &popup.width},
                    {"Height", "height", &popup.height},
                    {"Thickness", "thickness", &popup.thickness}};
        for (const auto& row : rows) {
          form_row(row.name, 80.0f, nullptr, [&] { return unit_field(row.key, *row.text, unit, 130.0f); });
        }
      }
      form_row("Units", 80.0f, nullptr, [&] {
        widgets::Region region = widgets::Region::root();
        region.set_max_width(130.0f);
        const widgets::TabPick pick =
            widgets::hugging_section_tab_bar_pick(region, static_cast<std::size_t>(popup.unit), "mm", "inch");
        const widgets::Rect used = region.min_rect();
        // The bar is noted as two equal halves. One that starts at x 40 and is 100 wide gives mm
        // from 40 to 90 and inch from 90 to 140.
        test_state::note_control("dialog_unit_mm", {used.min.x, used.min.y, used.width() / 2.0f, used.height()});
        test_state::note_control("dialog_unit_inch",
                                 {used.center().x, used.min.y, used.width() / 2.0f, used.height()});
        // Picking the tab that is already active is ignored, so no conversion runs for it.
        if (pick.first && static_cast<int>(pick.second) != popup.unit) picked = static_cast<int>(pick.second);
        return used;
      });
      ImGui::EndGroup();
      if (view.size_rows) {
        view = mp::material_view(popup, project);  // the texts as typed this frame
        ImGui::SameLine();
        // Puts the 96 wide preview against the card's right inner edge, level with the first row.
        // With an inner width of 336 it starts 240 in from the group's left.
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetItemRectMin().x + inner - 96.0f, ImGui::GetItemRectMin().y));
        if (view.preview_height_reads) {
          stock_drawings::paint_stock_preview(view.preview_width_reads, view.preview_width, view.preview_height);
        } else {
          // Holds the preview's place while the typed height cannot be read, so the card does not
          // change size during typing.
          ImGui::Dummy(ImVec2(96.0f, 100.0f));
        }
      }
    });
    if (picked) {
      mp::change_unit(popup, *picked, app.state.store, app.state.toolpaths, memory);
      view = mp::material_view(popup, project);
    }
    if (view.every_sheet) {
      gap(8.0f);
      widgets::Region region = widgets::Region::root();
      widgets::labeled_switch(region, "Use this size for every sheet", popup.every_sheet);
    }
    // The switch above may just have changed `every_sheet`, so the view is refreshed before
    // warnings, summary and Save are taken from it.
    view = mp::material_view(popup, project);
    if (!view.limit_warning.empty()) {
      gap(8.0f);
      label(12.0f, visuals().error_text, view.limit_warning);
    }
    if (!view.size_warning.empty()) {
      gap(8.0f);
      label(12.0f, visuals().error_text, view.size_warning);
    }
    // Only recorded here; saving and closing wait until the window has ended.
    action = footer(app, view.summary, "Save", view.save_enabled);
  });

  bool closed = false;
  if (action == widgets::DialogFooterAction::Cancel) {
    // Saving is tried only for the primary action. If it returns false the popup stays open with
    // its texts kept.
    closed = true;
  } else if (action == widgets::DialogFooterAction::Primary && mp::save_material(popup, app.state.store, memory)) {
    closed = true;
  }
  if (closed) {
    mp::close_material_popup(memory);
  } else {
    // Without this the next frame would start from the project's values again and lose what was
    // typed.
    memory.set(key, popup);
  }
  return closed;
}

// --- the reference point popup -----------------------------------------------------

MenuParts::ReferencePointOutcome ProjectMenuParts::reference_point_popup(MyApp& app) {
  namespace rp = reference_point_popup;
  ui_memory::UiMemory& memory = app.memory();
  memory.set<bool>(slots::edit_reference_point_dialog_open, true);
  const auto key = slots::popup_state<rp::EditReferencePointPopup>.below(slots::edit_reference_popup.id());
  core::project_store::Project& project = app.state.store.project;
  rp::EditReferencePointPopup popup =
      stored_popup_state(memory, slots::edit_reference_popup, rp::make_reference_point_popup(project));
  // Affects the subtitle only; the saving below is the same call for both kinds of machine.
  const bool laser = project.machine_type == MachineType::LaserCutter;

  widgets::DialogFooterAction action = widgets::DialogFooterAction::None;
  popup_window("Edit reference point", 360.0f, [&] {
    header("Reference point",
           laser ? "Stored on the selected laser machine; used while it's active." : "Where X0 Y0 sits on the material.",
           &paint_reference_glyph);
    card("edit_reference_point", 360.0f, [&](float inner) {
      // The position is taken before the picker moves the cursor, since the noted rectangle is
      // built from it.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      stock_drawings::reference_point_picker(popup.selected);
      test_state::note_control("dialog_reference_picker", {at.x, at.y, 160.0f, 116.0f});
      ImGui::SameLine(0.0f, 16.0f);
      ImGui::BeginGroup();
      gap(30.0f);
      label(13.0f, visuals().text, new_project_screen::reference_name(static_cast<int>(rp::point_of(popup.selected))));
      // The text gets what is left beside the picker: 160 for the picker and 16 for the gap make
      // 176, so an inner width of 336 leaves 160. It never goes below 60.
      wrapped_small_text("Click a point to move it. Match where you zero the machine.", weak(),
                         std::max(inner - 176.0f, 60.0f));
      ImGui::EndGroup();
    });
    action = footer(app, "", "Save", true);
  });

  ReferencePointOutcome outcome{false, false};
  if (action == widgets::DialogFooterAction::Cancel) {
    outcome.closed = true;
  } else if (action == widgets::DialogFooterAction::Primary) {
    // The result decides only whether the settings are written out; Save closes the popup either
    // way.
    if (rp::save_reference_point(popup, app.state.store, app.state.toolpaths, memory, app.state.settings)) app.state.save_settings();
    outcome = {true, true};
  }
  // Both the open flag and the stored state go, so the next opening builds its state afresh from
  // the project.
  if (outcome.closed) {
    memory.remove(slots::edit_reference_point_dialog_open);
    memory.remove(key);
  } else {
    memory.set(key, popup);
  }
  return outcome;
}

// --- the home position popup -------------------------------------------------------

bool ProjectMenuParts::home_position_popup(MyApp& app) {
  namespace hp = home_position_popup;
  ui_memory::UiMemory& memory = app.memory();
  memory.set<bool>(slots::edit_home_position_dialog_open, true);
  const auto key = slots::popup_state<hp::EditHomePositionPopup>.below(slots::edit_home_position_popup.id());
  const core::project_store::Project& project = app.state.store.project;
  hp::EditHomePositionPopup popup = stored_popup_state(memory, slots::edit_home_position_popup,
      hp::make_home_position_popup(project, app.state.settings));
  // Follows the laser flag kept in the popup's own state, as do the title and the rows below, so
  // all of them agree with each other.
  const hp::HomeLayout layout = hp::home_layout(popup.laser);
  const std::string unit(core_types::units::short_name(project.unit));

  widgets::DialogFooterAction action = widgets::DialogFooterAction::None;
  popup_window(popup.laser ? "Edit home position" : "Edit home and safe heights", layout.width, [&] {
    if (popup.laser) {
      header("Home position", "Where the laser head returns after a job.", &paint_home_glyph);
    } else {
      header("Home and safe heights", "Where the cutter parks and how high it travels.", &paint_home_glyph);
    }
    card("edit_home_position_form", layout.width, [&](float inner) {
      constexpr float kLabel = 104.0f;
      // What remains beside the label. An inner width of 336 leaves 232, and the X and Y fields
      // share it at 113 each with 6 between them.
      const float field = inner - kLabel;
      form_row("Home X / Y", kLabel, "Where the machine returns after operations.", [&] {
        const widgets::Rect x = unit_field("home_x", popup.home_x, unit, (field - 6.0f) / 2.0f);
        // Refers to the last item unit_field submitted, so it has to come before the next field is
        // drawn.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Home X");
        ImGui::SameLine(0.0f, 6.0f);
        const widgets::Rect y = unit_field("home_y", popup.home_y, unit, (field - 6.0f) / 2.0f);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Home Y");
        // Spans both fields, from the corner of the first to the opposite corner of the second, so
        // the row's label is centred on the pair.
        return widgets::Rect{x.min, y.max};
      });
      // Leaves only the card's body: a laser has no height rows, but the message and footer after
      // the card are still drawn.
      if (popup.laser) return;
      const struct {
        const char* name;
        const char* key;
        std::string* text;
        const char* hover;
      } rows[] = {
          {"Home Z", "home_z", &popup.home_z,
           "Height the machine returns to after operations. Must be at or above Safe Z."},
          {"Safe Z", "safe_z", &popup.safe_z, "Travel height above the material for moves between cuts."},
          {"Plunge height", "plunge_height", &popup.plunge_height,
           "The tool rapids down to this height above the material, then feeds into the cut. Set it to Safe Z to "
           "feed all the way down from Safe Z."},
      };
      for (const auto& row : rows) {
        form_row(row.name, kLabel, row.hover, [&] { return unit_field(row.key, *row.text, unit, field); });
      }
    });
    if (layout.speed_limits) {
      gap(8.0f);
      wrapped_small_text("The tool rapids to plunge height, then feeds into the cut. Hover a field for more.", weak(),
                         layout.width);
      gap(8.0f);
      label(13.0f, visuals().text, "Machine speed limits");
      wrapped_small_text(
          "For the simulator's time estimate only, and the same for every project. On GRBL these are $110, $112, "
          "$120 and $122.",
          weak(), layout.width);
      gap(4.0f);
      card("edit_home_position_motion_form", layout.width, [&](float inner) {
        constexpr float kLabel = 130.0f;
        const struct {
          const char* name;
          const char* key;
          std::string* text;
          // These rows bring their own unit texts, so their suffix does not follow the project's
          // unit as the fields above do.
          const char* unit;
        } rows[] = {{"Max speed X / Y", "max_speed_xy", &popup.max_speed_xy, "mm/min"},
                    {"Max speed Z", "max_speed_z", &popup.max_speed_z, "mm/min"},
                    {"Acceleration X / Y", "accel_xy", &popup.accel_xy, "mm/s\u00b2"},
                    {"Acceleration Z", "accel_z", &popup.accel_z, "mm/s\u00b2"}};
        for (const auto& row : rows) {
          form_row(row.name, kLabel, nullptr, [&] { return unit_field(row.key, *row.text, row.unit, inner - kLabel); });
        }
      });
    }
    if (popup.message) {
      gap(6.0f);
      // Wrapped at 12 points because the lines are drawn at 12; the two sizes have to change
      // together.
      for (const std::string_view line : widgets::wrap_lines(*popup.message, 12.0f, layout.width)) {
        label(12.0f, visuals().error_text, std::string(line));
      }
    }
    action = footer(app, "", "Save", true);
  });

  bool closed = false;
  if (action == widgets::DialogFooterAction::Cancel) {
    closed = true;
  } else if (action == widgets::DialogFooterAction::Primary) {
    // Closes only when the save reports success; otherwise the popup state is stored again and the
    // user can correct it.
    closed = hp::save_home_position(popup, app.state, memory).saved;
  }
  if (closed) {
    memory.remove(slots::edit_home_position_dialog_open);
    memory.remove(key);
  } else {
    memory.set(key, popup);
  }
  return closed;
}

// --- About and the keyboard shortcuts ------------------------------------------------

void ProjectMenuParts::run_artwork_import_file_dialog(menus::MenuContext& context,
                                                      native_dialogs::NativeDialogs& dialogs, bool raster_allowed) {
  artwork_.run_artwork_import_file_dialog(context, dialogs, raster_allowed);
}

void ProjectMenuParts::export_shapes(menus::MenuContext& context, native_dialogs::NativeDialogs& dialogs,
                                     menus::ExportFormat format, const std::vector<std::size_t>& indices) {
  artwork_.export_shapes(context, dialogs, format, indices);
}

// Draws label and value pairs in a two-column table. Returns what the Close footer reports, which
// tells the caller whether to close the window.
bool ProjectMenuParts::about_body(MyApp& app) {
  if (ImGui::BeginTable("about_info_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
    for (const menus::AboutRow& row : menus::about_rows(architecture_)) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(std::string(row.label).c_str());
      ImGui::TableNextColumn();
      ImGui::Dummy(ImVec2(8.0f, 0.0f));  // 16 between the columns with the cell padding
      ImGui::SameLine(0.0f, 0.0f);
      ImGui::TextUnformatted(row.value.c_str());
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      test_state::note_control("about_" + std::string(row.label), {min.x, min.y, max.x - min.x, max.y - min.y});
    }
    // Unlike End and EndChild, EndTable may be called only when its Begin returned true, hence its
    // place inside the condition.
    ImGui::EndTable();
  }
  gap(8.0f);
  widgets::Region region = widgets::Region::root();
  return widgets::dialog_footer_close(region, escape_of(app));
}

bool ProjectMenuParts::keyboard_shortcuts_body(MyApp& app) {
  constexpr float kWidth = 640.0f;
  // An invisible item of full width, so the window is at least as wide as the scroll area from the
  // start.
  ImGui::Dummy(ImVec2(kWidth, 0.0f));
  header("Keyboard shortcuts", "Keys and gestures in the drawing screen.", &paint_keyboard_glyph);

  // Derived from the screen's height, so that a long list scrolls inside the window while the
  // header and footer stay in view.
  const float height = menus::hotkeys_scroll_height(ImGui::GetMainViewport()->WorkSize.y);
  if (ImGui::BeginChild("hotkeys_scroll", ImVec2(kWidth, height), false)) {
    const std::vector<menus::HotkeySection> sections = menus::hotkey_sections();
    for (std::size_t s = 0; s < sections.size(); ++s) {
      if (s > 0) gap(12.0f);
      {
        widgets::Region region = widgets::Region::root();
        widgets::dialog_section_label(region, sections[s].title);
      }
      const float panel = ImGui::GetContentRegionAvail().x;
      // The section number in the card and table names keeps their IDs distinct from one section
      // to the next.
      card(("hotkeys_section_" + std::to_string(s)).c_str(), panel, [&](float inner) {
        const std::string grid = "hotkeys_grid_" + std::to_string(s);
        // Returns from the card's body only, and skips EndTable as ImGui requires when the table
        // did not begin.
        if (!ImGui::BeginTable(grid.c_str(), 2, ImGuiTableFlags_SizingStretchSame, ImVec2(inner, 0.0f))) return;
        ImGui::TableSetupColumn("action", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("keys", ImGuiTableColumnFlags_WidthStretch);
        for (const menus::Hotkey& hotkey : sections[s].rows) {
          // The minimum row height of 30 leaves room around caps that are 22 high.
          ImGui::TableNextRow(ImGuiTableRowFlags_None, 30.0f);
          ImGui::TableNextColumn();
          cap_row_text(hotkey.action, 13.0f, visuals().text);
          ImGui::TableNextColumn();
          bool first = true;
          for (const menus::KeyRowItem& piece : menus::key_row_items(hotkey)) {
            // Pieces after the first continue on the same line, 4 apart; the first one starts the
            // cell and must not be joined to the previous column.
            if (!first) ImGui::SameLine(0.0f, 4.0f);
            first = false;
            switch (piece.kind) {
              case menus::KeyRowItem::Kind::cap:
                keycap(piece.text);
                break;
              case menus::KeyRowItem::Kind::or_word:
                cap_row_text(piece.text, 13.0f, weak());
                break;
              case menus::KeyRowItem::Kind::note:
                // Overrides the SameLine above instead of adding to it, because both measure from
                // the end of the previous piece: the gap is 8, not 12.
                ImGui::SameLine(0.0f, 8.0f);
                cap_row_text(piece.text, 11.0f, weak());
                break;
            }
          }
        }
        ImGui::EndTable();
      });
    }
  }
  // Called whatever BeginChild returned. Afterwards the child as a whole is the last item, which
  // is what the note below measures.
  ImGui::EndChild();
  test_state::note_control("hotkeys_scroll", {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y,
                                              ImGui::GetItemRectSize().x, ImGui::GetItemRectSize().y});
  widgets::Region region = widgets::Region::root();
  // There is no primary button here: its label is empty and it is disabled. "Close" takes the
  // place of Cancel, so the Cancel action is the one that means closing.
  return widgets::dialog_footer_with_summary(region, escape_of(app), "", "Close", "", false) ==
         widgets::DialogFooterAction::Cancel;
}

}  // namespace app::menus_view
