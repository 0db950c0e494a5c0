/*
 * Draws the layers section, from the heading with its add button through the scrolling rows to the
 * keep-out controls, and applies what the user does there. One PanelPass goes through the whole
 * frame: it starts from the working names, colours and current layer in frame.ui, the rows and
 * switches edit it, and its changed flag becomes the result. Visibility and locks go another way,
 * straight into the project and through finish_edit, without setting that flag. A delete takes
 * effect at once and ends the row loop, while a dropped row is merely noted and moved after
 * everything has been drawn.
 */
#include "app/ui/drawings_list/layers_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawings_list/layers_rules.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/drawings_list_slots.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/drag_previews.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/layer_color_picker.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::drawings_list_view {

namespace dl = drawings_list;
namespace ps = core::project_store;
using project_screen::FrameState;
using widgets::Color32;
using widgets::CursorShape;
using widgets::Rect;
using widgets::Region;
using widgets::Response;
using widgets::Sense;
using widgets::Vec2;

namespace layers_panel_detail {

// The drag source, the drop target and the test for a running drag all compare this type, which
// keeps other drags, such as one of a vector row, from acting on layers.
constexpr char kLayerPayload[] = "LAYER_DND_REORDER";
constexpr float kRowHeight = 26.0f;
constexpr std::string_view kKeepOutTooltip =
    "Mark areas to keep clear of, such as clamps, screws or used parts of a sheet. Shapes on the Keep-out layer are "
    "never cut, and nesting places parts round them.";
constexpr std::string_view kZoneHeightTooltip =
    "How tall the zones stand above the stock top, such as a clamp's height. Toolpaths are checked in the simulator "
    "and before saving: any move over a zone lower than this is flagged. Leave it at Any to flag every move over a "
    "zone, rapids included.";

// Turns corner coordinates into position and size for the test record. The tests find controls by
// these names, so a renamed control needs its tests changed too.
void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// What one frame of the panel gathers. The move holds the source and target index of a dropped
// row, and the deleted flag says that the row indices no longer match the working layers.
struct PanelPass {
  FrameState& frame;
  dl::WorkingLayers working;
  bool changed = false;
  std::optional<std::pair<std::size_t, std::size_t>> move{};
  bool deleted = false;
};

// Marks the keep-out swatch with three slanting lines trimmed to a circle. A 12 × 12 swatch gives
// a radius of 6 - 1 = 5 and offsets of -3, 0 and 3, so the half lengths are 4, 5 and 4. A swatch
// too small for a radius above 1 gets no lines.
void paint_keep_out_hatch(widgets::Painter& painter, const Rect& swatch) {
  const float r = std::min(swatch.width(), swatch.height()) * 0.5f - 1.0f;
  if (r <= 1.0f) return;
  const Vec2 c = swatch.center();
  // Two unit vectors at right angles. Screen y grows downwards, so the lines rise to the right.
  const Vec2 along{0.7071f, -0.7071f};
  const Vec2 across{0.7071f, 0.7071f};
  for (const float offset : {-0.6f * r, 0.0f, 0.6f * r}) {
    const float half = std::sqrt(std::max(r * r - offset * offset, 0.0f));
    const Vec2 mid = c + across * offset;
    painter.line(mid - along * half, mid + along * half, {210, 210, 210, 210}, 1.0f);
  }
}

// Draws one layer's row and applies its controls. The index is the layer's real position and has
// to lie within names, but the project's flag lists and the colours may be shorter, so each is
// checked before it is read.
void show_layer_row(Region& list, PanelPass& pass, const std::vector<std::string>& names, std::size_t index,
                    std::optional<std::size_t> keep_out) {
  FrameState& frame = pass.frame;
  ps::Project& project = frame.project();
  // An empty keep_out equals no index, so without a keep-out layer every row is an ordinary one.
  const bool is_keep_out = keep_out == index;
  const std::uint32_t row_id = list.make_id(fmt::format("layer_row/{}", index));
  const std::uint32_t drag_id = list.make_id(fmt::format("layer_drag/{}", index));
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  const bool layer_dragging = payload && payload->IsDataType(kLayerPayload);
  // The payload is read only if its type and size fit. The 0 used otherwise has no effect, since
  // the value matters only while a layer is dragged.
  const std::size_t dragged_from =
      layer_dragging && payload->DataSize == sizeof(std::size_t) ? *static_cast<const std::size_t*>(payload->Data) : 0;

  const float width = std::max(1.0f, list.available_width());
  const Rect row_rect = Rect::from_min_size(list.cursor(), {width, kRowHeight});
  Response row = list.interact(row_rect, Sense::click, row_id);
  // The row's own controls lie on top of it and take their clicks first.
  ImGui::SetItemAllowOverlap();
  // Tested against the rectangle, because the row's response would lose the hover to the controls
  // lying on it. The flag keeps the hover alive during a drag, when the grip is ImGui's active
  // item.
  const bool hovered = row_rect.contains({ImGui::GetMousePos().x, ImGui::GetMousePos().y}) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  const theme::Visuals& visuals = list.style().visuals;
  if (pass.working.current == index) {
    list.painter().rect_filled(row_rect, visuals.selection_fill, widgets::Rounding::same(6.0f));
    list.painter().rect_filled({{row_rect.min.x, row_rect.min.y + 4.0f}, {row_rect.min.x + 3.0f, row_rect.min.y + 22.0f}},
                               visuals.selection_stroke.color, widgets::Rounding::same(2.0f));
  } else if (hovered && !layer_dragging) {
    list.painter().rect_filled(row_rect, widgets::scale_color(visuals.hovered.bg_fill, 0.5f),
                               widgets::Rounding::same(6.0f));
  }
  if (layer_dragging && hovered && dragged_from != index) {
    // The line shows where the layer will land. Dragging layer 0 over row 2 puts it behind that
    // row, so the line is at the lower edge; dragging upwards, it is at the upper edge.
    const float y = dragged_from < index ? row_rect.max.y - 1.0f : row_rect.min.y + 1.0f;
    list.painter().line({row_rect.min.x, y}, {row_rect.max.x, y}, visuals.selection_stroke.color, 2.0f);
  }
  if (row.clicked) {
    pass.working.current = index;
    pass.changed = true;
    // Releases ImGui's active item, so a name field that was being edited stops taking the
    // keyboard.
    ImGui::ClearActiveID();
  }

  Region content = list.child_in(row_rect.shrink(0.0f), widgets::Direction::left_to_right);
  content.set_row_height(kRowHeight);
  content.set_item_spacing_x(4.0f);
  content.add_space(4.0f);
  // A single layer has nowhere to move, so it gets no handle.
  if (names.size() >= 2) {
    const Response handle = widgets::drag_handle(content, true);
    ImGui::SetItemAllowOverlap();
    // The grip lies on the handle's rectangle with an id of its own. ImGui ties a drag source to
    // the item submitted last, so no other item may come between this and BeginDragDropSource.
    Response grip = content.interact(handle.rect, Sense::drag, drag_id);
    content.show_hover_text(grip, "Drag to reorder layers");
    note(fmt::format("layer_handle_{}", index), handle.rect);
    content.request_cursor(grip, CursorShape::grab);
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
      // ImGui copies the bytes, so passing the address of a parameter is fine although the drag
      // lasts many frames.
      ImGui::SetDragDropPayload(kLayerPayload, &index, sizeof index);
      ImGui::EndDragDropSource();
      const ImVec2 at = ImGui::GetMousePos();
      ImGui::SetNextWindowPos({at.x + 8.0f, at.y - 10.0f});
      const std::string ghost = fmt::format("##layer_ghost_{}", drag_id);
      // The preview is a window of its own in place of ImGui's tooltip. It takes no input, so the
      // rows beneath can still be hovered as drop targets.
      if (ImGui::Begin(ghost.c_str(), nullptr,
                       ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav)) {
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        Region floating = Region::root();
        widgets::sidebar_simple_list_row_drag_preview(floating, names[index]);
      }
      // ImGui wants End after Begin even when Begin returned false.
      ImGui::End();
    }
  }

  // A layer without a stored flag counts as visible, and likewise as unlocked further down.
  const bool visible = index >= project.layer_visibility.size() || project.layer_visibility[index];
  Response eye = widgets::draw_layer_visibility_eye_icon(content, visible, 18.0f);
  content.show_hover_text(eye, visible ? "Hide layer" : "Show layer");
  note(fmt::format("layer_eye_{}", index), eye.rect);
  if (eye.clicked) {
    // The flag lists may be shorter than the layers, so they are lengthened before the write by
    // index.
    dl::extend_layer_flags(project, names.size());
    project.layer_visibility[index] = !visible;
    project_screen::finish_edit(frame, project_screen::Changed::project);
  }

  const ps::LayerColor fallback = state::default_layer_color(frame.theme);
  const ps::LayerColor color = index < pass.working.colors.size() ? pass.working.colors[index] : fallback;
  std::array<std::uint8_t, 3> rgb{color[0], color[1], color[2]};
  // A round swatch: the picker button at an interaction size of 12 × 12.
  const theme::Spacing spacing = content.style().spacing;
  content.style_mut().spacing.interact_width = 12.0f;
  content.style_mut().spacing.interact_height = 12.0f;
  Response swatch = widgets::layer_color_picker::color_edit_button_srgb_with_rounding(
      content, frame.memory, rgb, widgets::Rounding::same(6.0f));
  content.style_mut().spacing = spacing;
  content.show_hover_text(swatch, is_keep_out ? "Keep-out layer colour" : "Layer colour");
  if (is_keep_out) paint_keep_out_hatch(content.painter(), swatch.rect);
  if (swatch.changed) {
    // Gaps are filled with the theme's default. With one stored colour and a change to layer 2,
    // the list grows to three and layer 1 gets the default. The picker edits three channels, so
    // the fourth is carried over.
    if (pass.working.colors.size() <= index) pass.working.colors.resize(index + 1, fallback);
    pass.working.colors[index] = {rgb[0], rgb[1], rgb[2], color[3]};
    pass.changed = true;
  }

  // Leaves room for two gaps of 4 and the two 18 wide slots for lock and delete, 44 in all. With
  // 200 left, the name gets 156, and it never falls below 16.
  const float name_width = std::max(16.0f, content.available_width() - (2.0f * 4.0f + 36.0f));
  content.cell({name_width, 24.0f}, widgets::Direction::top_down, [&](Region& cell) {
    if (drawing_ops::selection_records::focus_request(frame.memory) == index) {
      // ImGui gives the focus to the next widget submitted, so this has to come before the text
      // field. The request is then removed, or it would pull the focus back every frame.
      ImGui::SetKeyboardFocusHere();
      drawing_ops::selection_records::remove_focus_request(frame.memory);
    }
    std::string name = index < pass.working.names.size() ? pass.working.names[index] : std::string();
    Response field = widgets::shape_menu_text_edit_singleline_inner(cell, name, false, fmt::format("name/{}", index));
    if (is_keep_out) {
      cell.show_hover_text(field, "Keep-out layer: shapes here mark areas to keep clear of. They are never cut.");
    }
    note(fmt::format("layer_name_{}", index), field.rect);
    // Clicking into a name goes to the field and not to the row, so the layer is made current here
    // as well.
    if (field.focused && pass.working.current != index) {
      pass.working.current = index;
      pass.changed = true;
    }
    if (field.changed && index < pass.working.names.size()) {
      pass.working.names[index] = name;
      pass.changed = true;
    }
  });

  const bool locked = index < project.layer_locked.size() && project.layer_locked[index];
  if (locked || (hovered && !layer_dragging)) {
    Response lock = widgets::draw_padlock_button(content, locked, {18.0f, 18.0f});
    content.show_hover_text(lock, locked ? "Unlock layer" : "Lock layer");
    if (lock.clicked) {
      dl::extend_layer_flags(project, names.size());
      project.layer_locked[index] = !locked;
      project_screen::finish_edit(frame, project_screen::Changed::project);
      // Locking clears the whole selection, whichever layer it is on, so no shape of the locked
      // layer stays selected for editing.
      if (!locked) {
        frame.ui.selected_shape.reset();
        drawing_ops::selection_records::clear_both_selections(frame.memory);
      }
    }
  } else {
    // An empty slot of the same size keeps the columns from jumping when the button appears on
    // hover. The delete slot below does the same.
    content.allocate_space({18.0f, 18.0f});
  }
  // The first layer and the keep-out layer offer no delete button, so at least one layer remains.
  if (index > 0 && names.size() >= 2 && !is_keep_out && hovered && !layer_dragging) {
    Response remove = widgets::layer_delete_icon_button(content, 18.0f, 24.0f);
    note(fmt::format("layer_delete_{}", index), remove.rect);
    if (remove.clicked && dl::delete_layer_everywhere(frame.store, frame.toolpaths, pass.working, index)) {
      pass.changed = true;
      pass.deleted = true;
    }
  } else {
    content.allocate_space({18.0f, 18.0f});
  }
  list.end_child(content);
  list.advance_past(row_rect);
  note(fmt::format("layer_row_{}", index), row_rect);
  // Checked again because a delete above has already shortened the working names: with the last of
  // three rows deleted, index 2 is past the end.
  if (index < pass.working.names.size()) note("layer_" + pass.working.names[index], row_rect);

  // The target needs an id that differs from the row's own, hence the changed bits.
  if (layer_dragging && ImGui::BeginDragDropTargetCustom(
                            ImRect(row_rect.min.x, row_rect.min.y, row_rect.max.x, row_rect.max.y), row_id ^ 0x3c3c3c3cu)) {
    if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(kLayerPayload)) {
      std::size_t from = 0;
      std::memcpy(&from, dropped->Data, sizeof from);
      // Moving the layer now would shift the rows still to be drawn, so the drop is just noted.
      pass.move = std::pair{from, index};
    }
    ImGui::EndDragDropTarget();
  }
}

// Draws the keep-out switch and, while it is on, the number of zones and their height.
void show_keep_out(Region& ui, PanelPass& pass) {
  FrameState& frame = pass.frame;
  ps::Project& project = frame.project();
  bool on = project.keep_out_enabled;
  ui.horizontal([&](Region& row) {
    row.set_min_height(24.0f);
    Response label = widgets::label(row, "Keep-out zones");
    row.show_hover_text(label, std::string(kKeepOutTooltip));
    const float rest = row.available_width();
    Region right = row.child_in(Rect::from_min_size(row.cursor(), {rest, 24.0f}), widgets::Direction::right_to_left);
    Response toggle = widgets::visibility_switch(right, on, true);
    right.show_hover_text(toggle, std::string(kKeepOutTooltip));
    note("layers_keep_out", toggle.rect);
    row.end_child(right);
    if (toggle.changed) {
      // This can add the keep-out layer and make it current, so the working layers have changed
      // and the caller has to be told.
      dl::set_keep_out_zones(frame.store, pass.working, frame.theme, on, frame.memory, frame.ui.selected_shape);
      pass.changed = true;
    }
  });
  // Reads the project again and not the earlier copy, so the lines below appear in the same frame
  // the switch is turned on.
  if (!project.keep_out_enabled) return;
  widgets::label(ui, dl::keep_out_zone_count_text(project.keep_out_shape_indices().size()),
                 {.color = theme::weak_text_color(ui.dark())});
  ui.add_space(4.0f);
  ui.horizontal([&](Region& row) {
    row.set_min_height(24.0f);
    Response label = widgets::label(row, "Zone height");
    row.show_hover_text(label, std::string(kZoneHeightTooltip));
    const float rest = row.available_width();
    Region right = row.child_in(Rect::from_min_size(row.cursor(), {rest, 24.0f}), widgets::Direction::right_to_left);
    widgets::label(right, core_types::units::short_name(project.unit));
    // While the field has the focus, the typed text is kept in memory and shown in place of the
    // stored height. Otherwise a half-typed number would be reformatted under the user's cursor.
    std::string text =
        frame.memory.get_or(slots::keep_out_clearance_text, dl::zone_height_text(project.keep_out_clearance));
    Response field = widgets::shape_menu_text_edit_sized_with_hint(right, {56.0f, 24.0f}, text, "Any");
    right.show_hover_text(field, std::string(kZoneHeightTooltip));
    note("layers_zone_height", field.rect);
    row.end_child(right);
    if (field.changed) (void)dl::apply_zone_height_text(project, frame.memory, text);
    if (field.focused) {
      frame.memory.set(slots::keep_out_clearance_text, text);
    } else {
      // Once the focus is gone the typed text is dropped, and the next frame shows the stored
      // height again. Text that could not be applied disappears this way.
      frame.memory.remove(slots::keep_out_clearance_text);
    }
  });
}

}  // namespace layers_panel_detail


// Returns true when the working names, colours or current layer changed. Eye and lock clicks are
// not reported, as they have already been written to the project.
bool show_layers_panel(Region& ui, FrameState& frame, float width) {
  layers_panel_detail::PanelPass pass{frame, {frame.ui.layer_names, frame.ui.layer_colors, frame.ui.active_layer}};
  ps::Project& project = frame.project();
  ui.set_width(std::max(width, 1.0f));
  // No vertical spacing is added between items, so that the fixed heights summed up below are what
  // the panel really takes.
  ui.set_item_spacing({ui.spacing().x, 0.0f});

  ui.horizontal([&](Region& row) {
    row.set_min_height(20.0f);
    widgets::label(row, "Layers", {.points = 13.0f, .color = row.style().visuals.text});
    const float rest = row.available_width();
    Region right = row.child_in(Rect::from_min_size(row.cursor(), {rest, 20.0f}), widgets::Direction::right_to_left);
    Response add = widgets::list_add_button(right, "Add layer", 20.0f);
    layers_panel_detail::note("layers_add", add.rect);
    row.end_child(right);
    if (add.clicked) {
      // Adding comes before the names are copied, so the new layer already has its row in this
      // frame.
      dl::add_layer(pass.working, project, frame.theme, frame.memory);
      pass.changed = true;
    }
  });
  ui.add_space(4.0f);

  // A copy, because the rows edit the working names while the loop runs over them.
  const std::vector<std::string> names = pass.working.names;
  const std::optional<std::size_t> keep_out = project.keep_out_layer();
  // Below the rows: the separator with its spaces, the keep-out row and,
  // while keep-out is on, the zone count and the zone height.
  const float below = 17.0f + 24.0f + (project.keep_out_enabled ? 16.0f + 4.0f + 24.0f : 0.0f);
  // With 300 available and keep-out on, the list gets 300 - 8 - 85 = 207. The lower limit of 1
  // matters because ImGui reads a child height of 0 as all the remaining space.
  const float m = std::max(ui.available_height() - 8.0f - below, 1.0f);
  // The rows take the room the keep-out rows leave and scroll inside it.
  const float height = m;
  const Vec2 at = ui.cursor();
  const float list_width = std::max(1.0f, ui.available_width());
  ImGui::SetCursorScreenPos({at.x, at.y});
  ImGui::BeginChild("layers_list_scroll", {list_width, height}, false);
  {
    Region list = Region::root();
    list.set_item_spacing({list.spacing().x, 1.0f});
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The hidden keep-out row is skipped without renumbering, so the rows after it keep their
      // real layer indices.
      if (keep_out == i && !project.keep_out_enabled) continue;
      layers_panel_detail::show_layer_row(list, pass, names, i, keep_out);
      list.add_space(1.0f);
      // After a delete the copied names and the indices no longer fit the working layers. The
      // remaining rows are left for the next frame.
      if (pass.deleted) break;
    }
  }
  ImGui::EndChild();
  ui.advance_past({at, {at.x + list_width, at.y + height}});

  ui.add_space(8.0f);
  const Rect line = ui.allocate_space({ui.available_width(), 1.0f});
  const theme::Stroke stroke = ui.style().visuals.noninteractive.bg_stroke;
  ui.painter().line({line.min.x, line.center().y}, {line.max.x, line.center().y}, stroke.color, stroke.width);
  ui.add_space(8.0f);
  layers_panel_detail::show_keep_out(ui, pass);

  if (pass.move) {
    // The working layers are written first, so that a name or colour edited in this frame is in
    // the project before the move reorders it.
    dl::write_working_layers(pass.working, project);
    if (dl::move_layer_everywhere(frame.store, frame.toolpaths, pass.working, frame.theme, pass.move->first,
                                  pass.move->second)) {
      pass.changed = true;
    }
  }
  return pass.changed;
}

}  // namespace app::drawings_list_view
