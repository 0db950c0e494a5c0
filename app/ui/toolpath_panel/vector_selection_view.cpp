/*
 * Draws what a toolpath applies to: a name field with a count of selected vectors, and a two-tab
 * group for looking at or changing the selection. The first tab lists the selected shapes, either
 * grouped or as rows that can be dragged into a new order; the second chooses between manual and
 * by-layer selection. The panel's frame state holds the selection and the mode for this frame,
 * while UI memory keeps the open tab, the ticked layers and a reordered selection between frames.
 * Controls are noted with their rectangles under fixed names.
 */
#include "app/ui/toolpath_panel/vector_selection_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/model/shell/test_state.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/ui/toolpath_panel/tabs_section_view.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/drag_previews.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::toolpath_panel_view {

namespace vector_selection_view {
using widgets::Color32;
using widgets::Rect;
using widgets::Region;
using widgets::Response;

// ImGui matches drag payloads by this type string and allows at most 32 characters. Source, target
// and the compatibility check must use the same one.
constexpr char kRowPayload[] = "TOOLPATH_VECTOR_ROW";
constexpr Color32 kAmber{230, 149, 0, 255};
constexpr Color32 kOrange{255, 165, 0, 255};

bool laser_project(const toolpath_panel::PanelFrameState& s) {
  return s.project != nullptr && s.project->machine_type == core_types::machine::MachineType::LaserCutter;
}

std::span<const core::drawing::Shape> sheet_shapes(const toolpath_panel::PanelFrameState& s) {
  // Without a project the lists get an empty span. Otherwise the result is a view into the
  // project's drawing, not a copy, so it must not be kept past a change to the shapes.
  if (s.project == nullptr) return {};
  return s.project->drawing().shapes();
}

// The box around the two tabs.
widgets::Frame tabs_frame(const Region& ui) {
  widgets::Frame f;
  f.inner_margin = widgets::Margin::same(8);
  f.rounding = widgets::Rounding::same(8.0f);
  if (ui.dark()) {
    f.fill = ui.style().visuals.extreme_bg;
    f.stroke = theme::Stroke{1.0f, ui.style().visuals.noninteractive.bg_stroke.color};
  } else {
    f.fill = Color32{238, 240, 247, 255};
  }
  return f;
}

// Draws the dragged row's label in a small transparent window beside the mouse. `NoInputs` matters
// here: a window that took the mouse would count as the hovered one, and the rows beneath could
// not act as drop targets.
void show_ghost(const std::string& text) {
  const ImVec2 at = ImGui::GetMousePos();
  ImGui::SetNextWindowPos({at.x + 8.0f, at.y - 10.0f});
  ImGui::SetNextWindowBgAlpha(0.0f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##toolpath_vector_row_ghost", nullptr, kFlags)) {
    // The window is opened without taking focus, so it is raised by hand to stay above the panel.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    Region ghost = Region::root();
    widgets::sidebar_simple_list_row_drag_preview(ghost, text);
  }
  // ImGui wants `End` after each `Begin`, even when `Begin` returns false, so this stays outside
  // the condition.
  ImGui::End();
}

// The numbered rows; a row dropped on another moves there.
void ordered_list(Region& ui, CncSectionContext& cx, std::span<const core::drawing::Shape> shapes) {
  toolpath_panel::PanelFrameState& s = cx.state;
  const std::vector<toolpath_panel::OrderedRow> rows = toolpath_panel::ordered_rows(shapes, s.panel_selection);
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  const bool compatible = payload != nullptr && payload->IsDataType(kRowPayload);
  // A drop is only remembered inside the loop and applied after it, so all rows of this frame are
  // drawn from the same order.
  std::optional<std::pair<std::size_t, std::size_t>> move;
  for (const toolpath_panel::OrderedRow& row : rows) {
    const float width = std::max(ui.available_width(), 1.0f);
    const float height = std::max(ui.style().spacing.interact_height, widgets::kDragHandleSize.y);
    // The id comes from the position, not the shape, so after a move the same id belongs to
    // whichever shape now sits in that place.
    const std::uint32_t drag_id = ui.make_id("toolpath_vector_row/" + std::to_string(row.position));
    // Asked before the row's item is submitted, so it relies on the active id that ImGui keeps
    // from the earlier frame. With a threshold of 0 a held button counts as dragging even before
    // the mouse moves, so the handle reacts at the press.
    const bool dragged = ImGui::GetActiveID() == drag_id && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);
    const Rect rect = ui.allocate_space({width, height});
    Region content = ui.child_in(rect, widgets::Direction::left_to_right);
    content.set_item_spacing_x(4.0f);
    widgets::drag_handle_slot(content, dragged);
    const float label_width = std::max(rect.max.x - content.cursor().x, 1.0f);
    // Only the text in the row is shortened; the ghost below gets the full label.
    const std::string text = widgets::elide_text_to_width(content, row.label, label_width);
    widgets::label(content, text);
    ui.end_child(content);
    ImGui::SetItemAllowOverlap();
    // The whole row is made draggable after its content is laid out. `BeginDragDropSource`
    // attaches to the last submitted item, so nothing else may be submitted in between.
    ui.interact(rect, widgets::Sense::drag, drag_id);
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
      // ImGui copies the payload bytes, so passing the address of a value in this frame's row list
      // is enough. ImGui's own tooltip is switched off above because `show_ghost` draws the
      // preview.
      ImGui::SetDragDropPayload(kRowPayload, &row.position, sizeof row.position);
      ImGui::EndDragDropSource();
    }
    if (dragged) show_ghost(row.label);
    // Rows become targets only while a vector row is being dragged. ImGui refuses a target whose
    // id equals the drag source's, so the id is altered with an XOR to keep the two apart.
    if (compatible && ImGui::BeginDragDropTargetCustom(ImRect(rect.min.x, rect.min.y, rect.max.x, rect.max.y),
                                                       drag_id ^ 0x6b6b6b6bu)) {
      if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(kRowPayload)) {
        std::size_t from = 0;
        if (dropped->DataSize == sizeof from) std::memcpy(&from, dropped->Data, sizeof from);
        move = {from, row.position};
      }
      ImGui::EndDragDropTarget();
    }
    // Noted by shape, unlike the drag id, so the control's name follows the shape when the order
    // changes.
    panel_fields::note("toolpath_vector_row_" + std::to_string(row.shape), rect);
    ui.add_space(2.0f);
  }
  if (!move) return;
  if (auto order = toolpath_panel::reordered(s.panel_selection, move->first, move->second)) {
    // The new order goes to memory first, because the next line moves it out into the frame state.
    toolpath_panel::store_reordered_selection(cx.memory, s.vector_selection_mode, *order);
    s.panel_selection = std::move(*order);
  }
}

// A new toolpath's shapes, those imported together under one header.
void grouped_list(Region& ui, std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selection) {
  for (const toolpath_panel::GroupedRow& row : toolpath_panel::grouped_rows(shapes, selection)) {
    if (!row.group) {
      widgets::label(ui, row.label);
      continue;
    }
    const float height = ui.style().spacing.interact_height;
    const Rect place = ui.allocate_space({std::max(ui.available_width(), 1.0f), height});
    panel_fields::note("toolpath_vector_group_" + std::to_string(*row.group), place);
    // The space was reserved through the region, but ImGui draws at its own cursor, so that cursor
    // is put at the start of the reserved place.
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    // ImGui shows only the text before "##" but makes the id from the whole string. Two groups
    // with equal labels therefore open and close separately, while a changed label counts as a new
    // header.
    const std::string id = row.label + "##toolpath_vector_group_" + std::to_string(*row.group);
    ImGui::PushItemWidth(place.width());
    const bool open = ImGui::CollapsingHeader(id.c_str());
    ImGui::PopItemWidth();
    if (!open) continue;
    for (const std::string& member : row.members) {
      ui.horizontal([&](Region& line) {
        line.add_space(16.0f);
        widgets::label(line, member);
      });
    }
  }
}

// Lists the project's layers from the ticked ids in memory. A hidden layer is a plain label and
// cannot be ticked here; the others get a checkbox whose change is written back to memory.
void layer_list(Region& ui, CncSectionContext& cx) {
  const toolpath_panel::PanelFrameState& s = cx.state;
  if (s.project == nullptr) return;
  const std::vector<std::uint64_t> layers = cx.memory.get_or(slots::vector_selected_layers, {});
  for (const toolpath_panel::LayerRow& row : toolpath_panel::layer_rows(*s.project, layers)) {
    const std::string control = "toolpath_vector_layer_" + std::to_string(row.layer);
    if (row.hidden) {
      const Response r = widgets::label(ui, row.label);
      panel_fields::note(control, r.rect);
      continue;
    }
    const Rect place = ui.allocate_space({std::max(ui.available_width(), 1.0f), ui.style().spacing.interact_height});
    ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
    // ImGui flips this local copy, and `tick_layer` carries the new value to memory. The rows were
    // built before the loop, so they are made from the changed ids on the next frame.
    bool ticked = row.ticked;
    const std::string id = row.label + "##" + control;
    const bool changed = ImGui::Checkbox(id.c_str(), &ticked);
    // The checkbox may be smaller than the reserved row, so the rectangle ImGui really used is
    // noted.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    panel_fields::note(control, Rect{{min.x, min.y}, {max.x, max.y}});
    if (changed) toolpath_panel::tick_layer(cx.memory, *s.project, row.layer, ticked);
  }
}

void mode_radios(Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  ui.horizontal([&](Region& row) {
    row.set_item_spacing_x(12.0f);
    const std::array<std::pair<std::string_view, std::string_view>, 2> modes{
        {{"Manual", "manual"}, {"Layers", "layers"}}};
    for (const auto& [label, value] : modes) {
      const std::string text(label);
      const float width = widgets::text_size(text, widgets::kButtonTextPoints).x + 32.0f;
      const Rect place = row.allocate_space({width, row.style().spacing.interact_height});
      ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
      const std::string id = text + "##toolpath_vector_mode";
      if (ImGui::RadioButton(id.c_str(), s.vector_selection_mode == value)) s.vector_selection_mode = value;
      const ImVec2 min = ImGui::GetItemRectMin();
      const ImVec2 max = ImGui::GetItemRectMax();
      panel_fields::note("toolpath_vector_mode_" + std::string(value), Rect{{min.x, min.y}, {max.x, max.y}});
    }
  });
  // Runs on each frame and not just after a click. Standing after the radios, it already sees a
  // mode picked in this frame.
  toolpath_panel::apply_selection_mode(cx.memory, s.vector_selection_mode, s.panel_selection);
}

}  // namespace vector_selection_view

void show_selection_summary(widgets::Region& ui, ui_memory::UiMemory& memory, std::size_t count) {
  ui.horizontal([&](widgets::Region& row) {
    row.set_item_spacing_x(4.0f);
    const std::string text = toolpath_panel::selection_summary_text(count);
    // With nothing selected only the amber warning is drawn, and the early return leaves out the
    // dot and the "View" link.
    if (count == 0) {
      const widgets::Response r = widgets::label(row, text, widgets::LabelStyle{.color = vector_selection_view::kAmber});
      panel_fields::note("toolpath_selection_summary", r.rect);
      return;
    }
    const widgets::Color32 weak = theme::weak_text_color(row.dark());
    const widgets::Response r = widgets::label(row, text, widgets::LabelStyle{.color = weak});
    panel_fields::note("toolpath_selection_summary", r.rect);
    widgets::label(row, "\u00b7", widgets::LabelStyle{.color = weak});
    widgets::Response view = widgets::label(row, "View", widgets::LabelStyle{.color = theme::accent_color(row.dark())});
    // The label only draws the word; this second step over the same rectangle makes it clickable
    // and replaces the response that is checked below.
    view = row.interact(view.rect, widgets::Sense::click, row.make_id("toolpath_selection_view"));
    row.request_cursor(view, widgets::CursorShape::pointing_hand);
    panel_fields::note("toolpath_selection_view", view.rect);
    if (view.clicked) toolpath_panel::request_selection_view(memory);
  });
}

void show_name_group(widgets::Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  widgets::section_heading(ui, toolpath_panel::name_group_heading(vector_selection_view::laser_project(s), s.laser_frame()));
  widgets::Response r = widgets::shape_menu_text_edit_singleline_inner(ui, s.name, false, "toolpath_name_field");
  panel_fields::note("toolpath_name_field", r.rect);
  ui.add_space(4.0f);
  show_selection_summary(ui, cx.memory, s.panel_selection.size());
}

void show_vector_selection_section(widgets::Region& ui, CncSectionContext& cx) {
  toolpath_panel::PanelFrameState& s = cx.state;
  // The request is taken before the context is tested, so it is used up even when there is no
  // ImGui context to scroll.
  if (toolpath_panel::take_selection_scroll_request(cx.memory) && ImGui::GetCurrentContext() != nullptr) {
    // ImGui expects a position relative to the window, and the ratio 0 puts that position at the
    // top. With the cursor at 500 and the window at 120, the position passed is 380.
    ImGui::SetScrollFromPosY(ui.cursor().y - ImGui::GetWindowPos().y, 0.0f);
  }
  std::size_t tab = cx.memory.get_or(slots::toolpath_selection_tab, 0);
  vector_selection_view::tabs_frame(ui).show(ui, [&](widgets::Region& well) {
    well.horizontal([&](widgets::Region& row) {
      row.set_item_spacing_x(2.0f);
      // Two equal tabs share the width left after the 2-point gap: 202 available gives 100 each.
      // The lower limit keeps the width positive in a very narrow panel.
      const float width = std::max((row.available_width() - 2.0f) / 2.0f, 0.5f);
      const std::array<std::string_view, 2> labels{"Applied to", "Vector Selection"};
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const widgets::Response r = widgets::section_tab_sized(row, tab == i, labels[i], width, 26.0f, 6.0f);
        panel_fields::note(i == 0 ? "toolpath_selection_tab_applied" : "toolpath_selection_tab_vectors", r.rect);
        if (r.clicked) tab = i;
      }
    });
  });
  ui.add_space(8.0f);
  // Stored after the tab row has handled clicks, and the same variable picks the content below, so
  // a clicked tab shows its content in this frame.
  cx.memory.set(slots::toolpath_selection_tab, tab);
  if (tab == 1) {
    vector_selection_view::mode_radios(ui, cx);
    if (s.vector_selection_mode == "layers") {
      ui.add_space(8.0f);
      widgets::label(ui, "Select Layers:");
      vector_selection_view::layer_list(ui, cx);
    }
    return;
  }
  if (s.panel_selection.empty()) {
    widgets::label(ui, "No vectors selected", widgets::LabelStyle{.color = vector_selection_view::kOrange});
    return;
  }
  const std::span<const core::drawing::Shape> shapes = vector_selection_view::sheet_shapes(s);
  // Whether a toolpath is being edited helps decide the form of the list. Only the ordered one can
  // change the selection; the grouped one just displays it.
  if (toolpath_panel::shows_grouped_list(s.edited_name.has_value(), shapes, s.panel_selection)) {
    vector_selection_view::grouped_list(ui, shapes, s.panel_selection);
  } else {
    vector_selection_view::ordered_list(ui, cx, shapes);
  }
}

}  // namespace app::toolpath_panel_view
