/*
 * Offers the kinds of toolpath that can be made from the selected shapes, as a submenu inside a
 * popup or as a button with a dropdown elsewhere. Both forms share one row builder, which asks the
 * model for the menu, draws the rows and starts the new toolpath on a click. The model is asked
 * again on each frame, so the rows follow the current selection.
 */
#include "app/ui/toolpaths_tab/new_toolpath_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/model/shell/test_state.hpp"
#include "app/model/toolpaths_tab/new_toolpath.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::toolpaths_tab_view {

namespace tt = toolpaths_tab;
using widgets::Region;
using widgets::Response;
using widgets::Sense;
using widgets::Vec2;

namespace {

bool is_laser_project(const core::project_store::Project& project) {
  return project.machine_type == core_types::machine::MachineType::LaserCutter;
}

}  // namespace

Response icon_menu_row(Region& ui, std::string_view label, toolpath_model::KindIcon icon) {
  const float p = ui.style().spacing.button_padding_x;
  const float label_width = widgets::text_width(label, widgets::kButtonTextPoints);
  // The width is padding, a 16-point icon, an 8-point gap, the label and padding again. With
  // padding 8 and a label 60 wide that is 100, and the text starts 32 from the left, which matches
  // the `p + 24` used for drawing it.
  Response r = ui.allocate({2.0f * p + 16.0f + 8.0f + label_width, ui.style().spacing.interact_height}, Sense::click,
                           ui.make_id(label));
  ui.request_cursor(r, widgets::CursorShape::pointing_hand);
  // Only the painting is skipped for a row out of view; its space, its response and its noted
  // control remain.
  if (ui.is_visible(r.rect)) {
    const auto& visuals = ui.style().visuals;
    Color icon_color = theme::weak_text_color(ui.dark());
    Color text_color = visuals.inactive.fg_stroke.color;
    if (r.hovered) {
      ui.painter().rect_filled(r.rect, visuals.hovered.bg_fill, widgets::Rounding::same(visuals.hovered.corner_radius));
      icon_color = text_color = visuals.hovered.fg_stroke.color;
    }
    const float cy = r.rect.center().y;
    draw_kind_icon(icon, ui.painter(), {{r.rect.min.x + p, cy - 8.0f}, {r.rect.min.x + p + 16.0f, cy + 8.0f}}, icon_color);
    const Vec2 size = widgets::text_size(label, widgets::kButtonTextPoints);
    ui.painter().text({r.rect.min.x + p + 24.0f, cy - size.y / 2.0f}, widgets::kButtonTextPoints, text_color, label);
  }
  test_state::note_control("new_toolpath_menu_" + std::string(label),
                           {r.rect.min.x, r.rect.min.y, r.rect.width(), r.rect.height()});
  return r;
}

void new_toolpath_menu_rows(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                            const std::vector<std::size_t>& selection, bool& opened) {
  const bool laser = is_laser_project(project);
  const auto menu = tt::new_toolpath_menu(project.drawing(), laser, selection);
  // No menu for this selection means no rows at all, and the popup around them stays empty.
  if (!menu) return;
  Region ui = Region::root();
  for (const tt::NewToolpathMenuRow& row : menu->rows) {
    if (row.separator) {
      ImGui::Separator();
      continue;
    }
    if (icon_menu_row(ui, row.label, toolpath_model::traits(row.kind).menu_icon).clicked) {
      tt::open_new_toolpath_from_vector_selection(memory, project.drawing(), laser, row.kind, selection, opened);
      // These rows are not ImGui menu items and do not close the popup by themselves. Inside a
      // submenu this call closes the parent menus too.
      ImGui::CloseCurrentPopup();
    }
  }
}

bool new_toolpath_from_selection_menu(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                      const std::vector<std::size_t>& selection, bool& opened) {
  const auto menu = tt::new_toolpath_menu(project.drawing(), is_laser_project(project), selection);
  // The result tells whether the entry was offered, not whether a kind was picked.
  if (!menu) return false;
  const std::string label(menu->entry_label);
  // Reads the flags of the window being filled, so this must be called between its `Begin` and
  // `End`.
  const bool inside_menu = (GImGui->CurrentWindow->Flags & ImGuiWindowFlags_Popup) != 0;
  if (inside_menu) {
    if (ImGui::BeginMenu(label.c_str())) {
      new_toolpath_menu_rows(memory, project, selection, opened);
      ImGui::EndMenu();
    }
    return true;
  }
  // The popup is opened once by the click but begun on every frame. Both calls need the same name
  // at the same id level, or the dropdown would not appear.
  if (ImGui::Button(label.c_str())) ImGui::OpenPopup("new_toolpath_dropdown");
  if (ImGui::BeginPopup("new_toolpath_dropdown")) {
    new_toolpath_menu_rows(memory, project, selection, opened);
    ImGui::EndPopup();
  }
  return true;
}

}  // namespace app::toolpaths_tab_view
