/*
 * Draws one frame of the toolpaths tab and turns clicks into changes of the UI memory, the project
 * or the toolpath store. The header's buttons mostly set slots that other parts of the screen
 * react to. The list draws one row per entry; row menus and drops only queue a request, and
 * show_toolpaths_tab applies the queued requests after the list, so the store keeps its order and
 * contents while rows are drawn from it. A laser project gets a framed list and a preset library
 * as two sub-tabs, a CNC project the plain list.
 */
#include "app/ui/toolpaths_tab/toolpaths_tab_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/model/menus/material_popup.hpp"
#include "app/model/menus/menu_entries.hpp"
#include "app/model/menus/reference_point_popup.hpp"
#include "app/model/project_screen/shortcuts.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/toolpaths_tab/new_toolpath.hpp"
#include "app/model/toolpaths_tab/operation_presets.hpp"
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"
#include "app/platform/app_paths.hpp"
#include "app/ui/toolpaths_tab/toolpath_icons.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/drag_previews.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::toolpaths_tab_view {

namespace tt = toolpaths_tab;
using tt::ToolpathKind;
using ui_memory::UiMemory;
using widgets::CursorShape;
using widgets::Rect;
using widgets::Region;
using widgets::Response;
using widgets::Sense;
using widgets::Vec2;

namespace {

constexpr Vec2 kButtonSize{30.0f, 30.0f};
constexpr float kButtonGap = 4.0f;
// Drag source and drop target in show_row must use the same type string, or rows stop accepting
// each other.
constexpr char kReorderPayload[] = "TOOLPATH_DND_REORDER";

// Turns the corner form of the rectangle into the x, y, width and height the test state takes.
void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

Color icon_color(const Region& ui) { return ui.style().visuals.noninteractive.fg_stroke.color; }

// A 30-point icon button without frame or background; the tooltip and the
// pointing hand while hovered. `icon` paints into a rectangle in a colour.
template <class Icon>
bool icon_button(Region& row, bool first, std::string_view control, const Icon& icon, std::string_view tooltip) {
  // The gap goes in front of each button but the first, so a row neither starts nor ends with one.
  if (!first) row.add_space(kButtonGap);
  // The id comes from the control name, so two buttons in one row need different names.
  Response r = row.allocate(kButtonSize, Sense::click, row.make_id(control));
  // A button scrolled out of view skips its painting but keeps its space, its response and its
  // noted rectangle.
  if (row.is_visible(r.rect)) icon(row.painter(), r.rect, icon_color(row));
  row.request_cursor(r, CursorShape::pointing_hand);
  row.show_hover_text(r, std::string(tooltip));
  note("toolpaths_toolbar_" + std::string(control), r.rect);
  return r.clicked;
}

// A narrow column wraps the buttons onto a second line.
template <class F>
void button_row(Region& ui, F&& body) {
  ui.horizontal_wrapped([&](Region& row) {
    row.set_row_height(kButtonSize.y);
    body(row);
  });
}

}  // namespace

// --- toolbar ------------------------------------------------------------------------

void show_new_toolpath_row(Region& ui, UiMemory& memory, bool is_laser, std::optional<std::size_t>& edited_shape,
                           bool& panel_open) {
  button_row(ui, [&](Region& row) {
    bool first = true;
    for (const ToolpathKind kind : tt::offered_kinds(is_laser)) {
      const toolpath_model::KindTraits& button = toolpath_model::traits(kind);
      // Binds the kind's icon, because icon_button calls its icon with a painter, a rectangle and
      // a colour only.
      const auto icon = [&](Painter& painter, const Rect& rect, Color color) {
        draw_kind_icon(button.menu_icon, painter, rect, color);
      };
      if (icon_button(row, first, button.toolbar_control, icon, button.toolbar_tip)) {
        tt::start_new_toolpath_from_toolbar(memory, kind, edited_shape, panel_open);
      }
      first = false;
    }
  });
}

void show_action_row(Region& ui, UiMemory& memory, bool is_laser, const core::project_store::Project& project) {
  button_row(ui, [&](Region& row) {
    // Save is drawn for both machines, so it can be the fixed first button; the others pass false
    // and get the gap.
    if (icon_button(row, true, "save", draw_save_icon, is_laser ? "Save laser operations" : "Save toolpaths")) {
      menus::request_save_toolpaths(memory);
    }
    if (icon_button(row, false, "summary", draw_summary_icon,
                    is_laser ? "Summary: export order and settings for each laser operation"
                             : "Toolpath summary (order, T numbers, tools)")) {
      menus::request_toolpath_summary(memory);
    }
    // The machine test comes first, so in a laser project the button is neither laid out nor
    // noted, rather than drawn and ignored.
    if (!is_laser && icon_button(row, false, "tool_database", draw_tool_database_icon, "Tool Database")) {
      memory.set(slots::show_tool_library_dialog, true);
    }
    if (icon_button(row, false, "material", draw_material_icon, is_laser ? "Drawing Unit" : "Edit Material Size")) {
      // This is only a request: show_toolpaths_tab finds the flag later in the same frame, builds
      // the popup's state and opens it.
      memory.set(slots::show_material_size_dialog, true);
    }
    if (icon_button(row, false, "home", draw_home_position_icon,
                    is_laser ? "Edit Home Position" : "Edit Home & Safe Position")) {
      // The popup's host makes a fresh state from the project and the
      // settings when none is stored.
      memory.set(slots::edit_home_position_popup, true);
      // Removing the stored state is what makes the host build a new one; otherwise values from an
      // earlier opening could come back.
      memory.remove(slots::popup_state<home_position_popup::EditHomePositionPopup>.below(slots::edit_home_position_popup.id()));
    }
    if (!is_laser && icon_button(row, false, "reference", draw_reference_icon, "Edit Reference Point")) {
      memory.set(slots::edit_reference_popup, true);
      // Unlike the home position popup, this one gets its state here, built from the project as it
      // is at the click.
      memory.set(slots::popup_state<reference_point_popup::EditReferencePointPopup>.below(slots::edit_reference_popup.id()),
                 reference_point_popup::make_reference_point_popup(project));
    }
  });
}

// --- the list ------------------------------------------------------------------------

namespace {

// What the list functions share during one frame. It holds a reference to the caller's FrameState,
// so it must not outlive the call that made it.
struct ListContext {
  project_screen::FrameState& frame;
  bool is_laser_project = false;
  bool framed = false;
  std::uint32_t tab_id = 0;
};

// Draws the switch for all toolpaths and, in a CNC project, the one for start positions, beside it
// or on a second line depending on the width.
void show_header_row(Region& ui, ListContext& list, const std::vector<toolpath_model::ToolpathListEntry>& rows) {
  core::project_store::Project& project = list.frame.project();
  constexpr float kTextPoints = 13.0f;
  const Color text = ui.style().visuals.text;
  // Kept as a lambda because the same controls go either into the first row or into a row of their
  // own.
  auto start_positions = [&](Region& row) {
    // The switch works on a copy; the project is written, and the edit finished, only when the
    // user changed it.
    bool on = project.show_toolpath_start_positions;
    if (widgets::visibility_switch(row, on, true).changed) {
      project.show_toolpath_start_positions = on;
      project_screen::finish_edit(list.frame, project_screen::Changed::project);
    }
    widgets::label(row, "Start positions", {.points = kTextPoints, .color = text});
  };
  bool below = false;
  ui.horizontal([&](Region& row) {
    bool all = project.show_toolpaths;
    Response r = widgets::visibility_switch(row, all, true);
    note("toolpaths_all_switch", r.rect);
    // By now `all` holds the new state, and the rows are passed along so that each listed toolpath
    // can be switched with it.
    if (r.changed) tt::set_all_toolpaths_shown(project, list.frame.memory, rows, all);
    if (!list.framed) widgets::label(row, "All toolpaths", {.points = kTextPoints, .color = text});
    if (list.is_laser_project) return;
    // Available width plus the width already used gives the whole row, which is compared with both
    // labels and the spacing.
    if (tt::start_positions_fit(row.available_width() + row.min_rect().width(),
                                widgets::text_width("All toolpaths", kTextPoints),
                                widgets::text_width("Start positions", kTextPoints), row.spacing().x)) {
      row.add_space(8.0f);
      start_positions(row);
    } else {
      // The second line can only start once this horizontal row has ended, so the choice is
      // remembered until then.
      below = true;
    }
  });
  if (below) ui.horizontal(start_positions);
}

// Shows the row's context menu. BeginPopupContextItem reacts to a right click on the last ImGui
// item, so show_row calls this after laying out the label and before any other item. The row name
// in the id gives each row its own popup.
void show_row_menu(const toolpath_model::ToolpathListEntry& row, UiMemory& memory) {
  const std::string popup = "TOOLPATH_SIDEBAR_CTX##" + row.name;
  if (!ImGui::BeginPopupContextItem(popup.c_str())) return;
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  if (tt::row_menu_closes_on_escape(memory, escape)) {
    ImGui::CloseCurrentPopup();
    // BeginPopupContextItem returned true, so EndPopup is due on this early return as well.
    ImGui::EndPopup();
    return;
  }
  for (const auto& [text, kind] : tt::row_menu_entries(row.is_laser)) {
    const std::string item(text);
    // The action is only posted here; show_toolpaths_tab applies it after the list, so a delete
    // cannot pull the toolpath away from under the row being drawn.
    if (ImGui::MenuItem(item.c_str())) tt::post_row_action({kind, row.name});
    // The rectangle calls refer to the item submitted last, so they must directly follow the
    // MenuItem.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    note("toolpath_menu_" + item, {{min.x, min.y}, {max.x, max.y}});
  }
  ImGui::EndPopup();
}

// Draws the dragged row's preview in a borderless window of its own, 8 points right of the pointer
// and 10 above it, which lets it leave the scrolling list.
void show_ghost(const toolpath_model::ToolpathListEntry& row, bool shown) {
  const ImVec2 at = ImGui::GetMousePos();
  ImGui::SetNextWindowPos({at.x + 8.0f, at.y - 10.0f});
  ImGui::SetNextWindowBgAlpha(0.0f);
  // NoInputs matters most: without it the window could take the hover from the row below the
  // pointer, and the drop would find no target.
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  const std::string id = "##toolpath_row_ghost_" + row.name;
  if (ImGui::Begin(id.c_str(), nullptr, kFlags)) {
    // Repeated on every frame of the drag, so that no other window ends up covering the preview.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    Region ghost = Region::root();
    widgets::toolpath_list_row_drag_preview(ghost, row.label, shown);
  }
  // ImGui wants End after every Begin, even one that returned false, so it stands outside the if;
  // EndPopup follows the opposite rule.
  ImGui::End();
}

// Paints the kind's list icon and gives its word as the tooltip. `toolpath` may be null; the kind
// is then estimated from the entry's flags.
void show_icon(Region& row, const toolpath_model::ToolpathListEntry& entry, const toolpath_model::Toolpath* toolpath) {
  Response r = row.allocate({14.0f, 14.0f}, Sense::hover);
  const Color color = icon_color(row);
  const bool visible = row.is_visible(r.rect);
  using toolpath_model::ToolpathKind;
  // The fallback knows three kinds: laser image, laser line and profile. A stored toolpath
  // replaces it with its exact kind, for example a pocket.
  ToolpathKind kind = entry.is_laser ? (entry.is_image ? ToolpathKind::laser_image : ToolpathKind::laser_line)
                                     : ToolpathKind::profile;
  if (toolpath != nullptr) kind = toolpath_model::kind_of(*toolpath);
  const toolpath_model::KindTraits& traits = toolpath_model::traits(kind);
  if (visible) draw_kind_icon(traits.list_icon, row.painter(), r.rect, color);
  row.show_hover_text(r, std::string(traits.list_word));
}

// Draws one row from left to right: drag handle, visibility switch, kind icon and a label filling
// the rest. The frame around them returns the row's rectangle, which then serves as the drop
// target.
void show_row(Region& list_region, ListContext& list, const toolpath_model::ToolpathListEntry& entry) {
  project_screen::FrameState& frame = list.frame;
  const toolpath_model::Toolpath* toolpath = nullptr;
  // The entry may have no toolpath under its name; the pointer then stays null, which show_icon
  // accepts.
  if (const auto it = frame.toolpaths.toolpaths.find(entry.name); it != frame.toolpaths.toolpaths.end()) {
    toolpath = &it->second;
  }
  // Image rows cannot be picked up, but they still take drops, since the target code below does
  // not look at this flag.
  const bool draggable = !(entry.is_laser && entry.is_image);
  bool shown = frame.project().toolpath_shown(entry.name);
  // The id is made before the row is laid out, so the active item can be compared with it up front
  // and the drag item can reuse it.
  const std::uint32_t drag_id = list_region.make_id("toolpath_row/" + entry.name);
  // A threshold of 0 counts as dragging as soon as the button is held, instead of after ImGui's
  // default distance.
  const bool dragged = ImGui::GetActiveID() == drag_id && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);

  widgets::Frame drop_frame;
  drop_frame.inner_margin = widgets::Margin::symmetric(4, 3);
  drop_frame.rounding = widgets::Rounding::same(6.0f);
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  // There is no payload while nothing is dragged, and one from another kind of drag has a
  // different type; both leave the row without a drop target.
  const bool compatible = payload && payload->IsDataType(kReorderPayload);
  const Rect row_rect = drop_frame.show(list_region, [&](Region& content) {
    content.horizontal([&](Region& row) {
      row.set_item_spacing_x(4.0f);
      // Read before anything is placed, as the fixed right edge from which the label's width is
      // worked out.
      const float row_right = row.max_rect().max.x;
      const Response handle = widgets::drag_handle(row, draggable);
      if (draggable) {
        // The handle only senses hover; the drag is a second item on the
        // same rectangle, which ImGui lets overlap the first.
        ImGui::SetItemAllowOverlap();
        row.interact(handle.rect, Sense::drag, drag_id);
        // ImGui's own preview tooltip is turned off because show_ghost draws the preview.
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
          // ImGui copies these bytes, so the name need not outlive the call. No terminator is
          // sent; the receiver must use DataSize.
          ImGui::SetDragDropPayload(kReorderPayload, entry.name.data(), entry.name.size());
          ImGui::EndDragDropSource();
        }
        if (dragged) show_ghost(entry, shown);
      }
      if (widgets::visibility_switch(row, shown, true).changed) {
        tt::set_toolpath_shown(frame.project(), frame.memory, entry.name, shown);
      }
      show_icon(row, entry, toolpath);
      // At least one point wide, so a very narrow column never asks for an empty or negative item.
      const float width = std::max(1.0f, row_right - row.cursor().x);
      Response label = row.allocate({width, std::max(row.style().spacing.interact_height, 15.3f)}, Sense::click,
                                    row.make_id("label/" + entry.name));
      if (row.is_visible(label.rect)) {
        const std::string text = widgets::elide_text_to_width(row, entry.label, width);
        const Vec2 size = widgets::text_size(text, widgets::kButtonTextPoints);
        const Color color = label.hovered ? row.style().visuals.hovered.fg_stroke.color : row.style().visuals.text;
        // The text starts half its height above the label's centre line, which centres it
        // vertically.
        row.painter().text({label.rect.min.x, label.rect.center().y - size.y / 2.0f}, widgets::kButtonTextPoints,
                           color, text);
      }
      row.request_cursor(label, CursorShape::pointing_hand);
      if (label.clicked) tt::open_row(frame.memory, entry.name, frame.toolpath_panel_open);
      show_row_menu(entry, frame.memory);
    });
  });
  if (compatible) {
    // The target covers the whole row, margins included, so it has to wait until the frame has
    // returned its rectangle. Its id is the drag id with some bits flipped, because ImGui refuses
    // a target whose id equals the source's.
    if (ImGui::BeginDragDropTargetCustom(ImRect(row_rect.min.x, row_rect.min.y, row_rect.max.x, row_rect.max.y),
                                         drag_id ^ 0x5a5a5a5au)) {
      // Without special flags this returns a payload only in the frame of the release, so hovering
      // alone queues nothing.
      if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(kReorderPayload)) {
        std::string name(static_cast<const char*>(dropped->Data), static_cast<std::size_t>(dropped->DataSize));
        // A row dropped on itself is ignored. Other drops are queued, and apply_pending_reorder
        // moves the toolpath once the list is finished.
        if (name != entry.name) tt::queue_toolpath_dnd_reorder(std::move(name), entry.name);
      }
      ImGui::EndDragDropTarget();
    }
  }
  note("toolpath_row_" + entry.name, row_rect);
}

// Draws the hint lines for an empty list, or the header row followed by the rows in a scrolling
// child window.
void show_list_body(Region& ui, ListContext& list) {
  project_screen::FrameState& frame = list.frame;
  const std::vector<toolpath_model::ToolpathListEntry> rows =
      toolpath_model::toolpath_list_entries(frame.toolpaths.toolpaths, frame.project().drawing());
  if (rows.empty()) {
    const auto [first, second] = tt::empty_list_lines(list.is_laser_project);
    widgets::label(ui, first);
    widgets::label(ui, second);
    return;
  }
  show_header_row(ui, list, rows);
  if (!list.framed) {
    ui.add_space(2.0f);
  }
  const tt::ScrollHeights heights = tt::list_scroll_heights(ui.available_height(), list.framed);
  const Vec2 at = ui.cursor();
  const float width = std::max(1.0f, ui.available_width());
  // The child window is placed by ImGui's own cursor, so that cursor is first set to where the
  // region has got to.
  ImGui::SetCursorScreenPos({at.x, at.y});
  // Estimates 28 points per row plus 8, so three rows ask for 92. The result is raised to
  // min_scrolled and then capped at max_height, beyond which the rows scroll.
  const float content_height = std::min(heights.max_height, std::max(heights.min_scrolled, 28.0f * rows.size() + 8.0f));
  ImGui::BeginChild("toolpaths_ops_scroll", {width, content_height}, false);
  {
    Region inner = Region::root();
    inner.add_space(4.0f);
    for (const auto& row : rows) {
      show_row(inner, list, row);
      inner.add_space(4.0f);
    }
  }
  // EndChild is needed whatever BeginChild returned, which is why that result is not looked at.
  ImGui::EndChild();
  // The region did not lay out the child itself, so it is moved past the child's rectangle by
  // hand; otherwise the next content would overlap the list.
  ui.advance_past({at, {at.x + width, at.y + content_height}});
}

// The operation presets of the data folder, read when first shown.
tt::PresetLibrary& preset_library() {
  // Built once, on the first call, and kept until the program ends. The file sits beside the tool
  // library; when that has no path, the library is given none either. The save check in
  // show_toolpaths_tab also calls this, so the first frame of the tab builds it even with the
  // sub-tab closed.
  static tt::PresetLibrary library([] {
    std::optional<std::filesystem::path> tools = app_paths::AppPaths::tool_library_file();
    return tools ? std::optional<std::filesystem::path>(tools->parent_path() / "operation_presets.json")
                 : std::nullopt;
  }());
  return library;
}

// The "Preset library" sub-tab: what the last read or save had to say, then
// one row per preset with "Use", which starts a new operation from it on the
// selected shapes, and "Delete".
void show_preset_library(Region& ui, project_screen::FrameState& frame, tt::PresetLibrary& library) {
  core::project_store::Project& project = frame.project();
  for (const std::string& problem : library.problems()) {
    widgets::label(ui, "\u26A0 " + problem, {.points = 12.0f, .color = {230, 149, 0, 255}, .wrap = true});
  }
  if (library.presets().empty()) {
    widgets::label(ui, "No presets yet. Right-click an operation and choose \u201CSave as preset\u2026\u201D.",
                   {.points = 12.0f, .wrap = true});
    return;
  }
  // Clicks are remembered as indices and carried out after the loop, because removing a preset
  // inside it would change the list being walked.
  std::optional<std::size_t> use, remove;
  for (std::size_t i = 0; i < library.presets().size(); ++i) {
    const tt::OperationPreset& preset = library.presets()[i];
    // Holds the reason when the preset does not suit the project's unit, and is empty when it can
    // be used; the reason becomes the disabled button's tooltip.
    const std::optional<std::string> unusable = tt::preset_unusable(preset, project.unit);
    ui.horizontal([&](Region& row) {
      Response used = widgets::pill_button(row, "Use").with_enabled(!unusable).add(row);
      note("preset_use_" + std::to_string(i), used.rect);
      if (unusable) {
        row.show_hover_text(used, *unusable);
      } else {
        row.request_cursor(used, CursorShape::pointing_hand);
        row.show_hover_text(used, "Start a new operation with these settings on the selected shapes");
      }
      if (used.clicked) use = i;
      Response deleted = widgets::pill_button(row, "Delete").add(row);
      note("preset_delete_" + std::to_string(i), deleted.rect);
      if (deleted.clicked) remove = i;
      const std::string text = preset.name + " (" + std::string(core_types::units::short_name(preset.unit)) + ")";
      note("preset_row_" + std::to_string(i), widgets::label(row, text).rect);
    });
    ui.add_space(4.0f);
  }
  // At most one of the two runs in a frame, so the stored index still fits the list it was taken
  // from.
  if (use) {
    const std::vector<std::size_t> selection = project_screen::effective_selection(
        frame.memory, frame.ui.selected_shape, project.drawing().shapes().size());
    (void)tt::new_operation_from_preset(frame.store, frame.toolpaths, frame.memory, library.presets()[*use],
                                        selection, frame.toolpath_panel_open);
  } else if (remove) {
    (void)library.remove(*remove);
  }
}

}  // namespace

void show_toolpaths_tab(Region& ui, project_screen::FrameState& frame) {
  core::project_store::Project& project = frame.project();
  const bool laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  // Both flags follow the machine: a laser project has the framed list and leaves out the start
  // positions.
  ListContext list{frame, laser, laser, ui.id()};

  widgets::Frame header;
  header.inner_margin = {0, 6, 6, 6};
  header.rounding = widgets::Rounding::same(4.0f);
  header.show(ui, [&](Region& h) {
    widgets::sidebar_section_label(h, laser ? "New operation" : "New toolpath");
    h.add_space(4.0f);
    show_new_toolpath_row(h, frame.memory, laser, frame.ui.selected_shape, frame.toolpath_panel_open);
    h.add_space(4.0f);
    widgets::sidebar_section_label(h, "Setup & output");
    h.add_space(4.0f);
    show_action_row(h, frame.memory, laser, project);
  });

  if (laser) {
    widgets::sidebar_group(ui, [&](Region& group) {
      group.add_space(4.0f);
      std::size_t tab = tt::laser_sub_tab(frame.memory);
      const std::vector<std::string> labels = {"Operations", "Preset library"};
      const widgets::TabPick pick = widgets::sidebar_section_tab_bar_pick(group, tab, labels, labels.size());
      if (pick.first) tab = pick.second;
      group.add_space(4.0f);
      if (tab == 0) {
        // GetWindowPos gives the top left corner, so the bottom edge is its y plus the window's
        // height.
        const ImVec2 window_max = ImGui::GetWindowPos();
        const float window_bottom = window_max.y + ImGui::GetWindowSize().y;
        const float bottom = tt::laser_list_bottom(frame.memory, ui.max_rect().max.y, window_bottom);
        // The list takes the height from the group's cursor down to that bottom, so whatever is
        // added above it shortens the box.
        const float height = tt::laser_list_height(bottom, group.cursor().y);
        widgets::Frame box;
        box.stroke = {1.0f, group.dark() ? Color{56, 58, 68, 255} : Color{220, 223, 230, 255}};
        box.fill = group.dark() ? Color{40, 41, 49, 255} : Color{255, 255, 255, 255};
        box.inner_margin = widgets::Margin::same(7);
        box.rounding = widgets::Rounding::same(6.0f);
        group.cell({std::max(1.0f, group.available_width()), height}, widgets::Direction::top_down,
                   [&](Region& cell) { box.show(cell, [&](Region& body) { show_list_body(body, list); }); });
      } else {
        group.add_space(8.0f);
        show_preset_library(group, frame, preset_library());
      }
      // Written back on each frame, after the body. The jump to the preset library further down
      // must come later, or this line would overwrite it.
      frame.memory.set(slots::toolpaths_tab_laser_sub_tab, tab);
    });
  } else {
    widgets::sidebar_nested_section(ui, [&](Region& section, float) { show_list_body(section, list); });
  }

  // The requests wait until the rows are done, because show_row holds pointers into the toolpath
  // map. The new order is therefore first drawn in the next frame.
  tt::apply_pending_reorder(frame.store, frame.toolpaths, frame.memory);
  tt::apply_pending_row_action(frame.store, frame.toolpaths, frame.memory, frame.toolpath_panel_open);
  // A saved preset shows in the preset library; a refusal says why there.
  if (tt::take_preset_save_request(frame.memory, preset_library(), frame.toolpaths, project.unit)) {
    // The sub-tab was already drawn for this frame, so the switch to the preset library shows in
    // the next one.
    frame.memory.set(slots::toolpaths_tab_laser_sub_tab, 1);
  }

  // The material size request opens the material popup of the project
  // screen.
  if (frame.memory.get_or<bool>(slots::show_material_size_dialog, false)) {
    // The flag is cleared at once, so one click opens the popup once and does not reset its state
    // on later frames.
    frame.memory.remove(slots::show_material_size_dialog);
    frame.memory.set(slots::popup_state<material_popup::EditMaterialPopup>.below(slots::edit_material_popup.id()),
                     material_popup::make_material_popup(project));
    frame.memory.set(slots::edit_material_popup, true);
  }
}

}  // namespace app::toolpaths_tab_view
