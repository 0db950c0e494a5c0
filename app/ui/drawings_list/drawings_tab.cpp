/*
 * Draws a sidebar tab of three stacked sections: a scrolling list of shapes and groups, then
 * layers, then sheets. show_drawings_tab splits the height and fetches the cached row data,
 * show_vectors_panel opens the scrolling child window, and show_visible_rows decides which rows to
 * hand to show_row. Clicks, duplicates and deletes are stored in the frame's ListPass, and drops
 * are queued; show_vectors_panel carries both out once the child window has ended. The measured
 * row pitch, the list cache and the canvas selection live in UiMemory between frames. Controls
 * report their rectangles to test_state along the way.
 */
#include "app/ui/drawings_list/drawings_tab.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/model/drawings_list/layers_rules.hpp"
#include "app/model/drawings_list/row_actions.hpp"
#include "app/model/shape_geometry/polygon_vertices.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawings_list_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/vector_library/add_to_library.hpp"
#include "app/ui/drawings_list/layers_panel.hpp"
#include "app/ui/sheets/sheets_panel.hpp"
#include "app/ui/toolpaths_tab/new_toolpath_menu.hpp"
#include "app/ui/vector_library/add_to_library_view.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/drag_previews.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/sidebar_groups.hpp"

namespace app::drawings_list_view {

namespace dl = drawings_list;
namespace d = core::drawing;
using project_screen::FrameState;
using ui_memory::Id;
using widgets::Color32;
using widgets::CursorShape;
using widgets::Rect;
using widgets::Region;
using widgets::Response;
using widgets::Sense;
using widgets::Vec2;

namespace drawings_tab_detail {

// The drag source, the drop target and dragged_row all match on this type string, so drags of
// other kinds are ignored here. ImGui allows at most 32 characters for it.
constexpr char kVectorRowPayload[] = "VECTOR_DND_REORDER";
constexpr float kRowFillHeight = 15.3f;

void note(const std::string& name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// --- icons -----------------------------------------------------------------------------

void paint_vector_icon(widgets::Painter& painter, const Rect& box, VectorIcon icon, Color32 color) {
  // Icons are laid out in units of half the box width around its center, with y pointing down. In
  // a 14 wide box h is 7, so at(0.9, 0) lies 6.3 to the right of the center. The vertical scale
  // comes from the width too, so the shapes fit a square box.
  const float h = box.width() * 0.5f;
  const Vec2 c = box.center();
  const auto at = [&](float x, float y) { return Vec2{c.x + x * h, c.y + y * h}; };
  const float w = color.a == 0 ? 0.0f : 1.3f;
  // Samples n points with both ends of the span included, hence the division by n - 1 and the need
  // for n of at least 2. With 25 points over 360 degrees the step is 15 and the last point falls
  // on the first, so the ellipse is drawn as an open polyline. The arc runs from 180 to 360
  // degrees, which is the upper half because y points down; dy then lowers it.
  const auto ring = [&](std::size_t n, float rx, float ry, float start_deg, float span_deg, float dy) {
    std::vector<Vec2> points;
    for (std::size_t k = 0; k < n; ++k) {
      const float t = (start_deg + span_deg * static_cast<float>(k) / static_cast<float>(n - 1)) *
                      std::numbers::pi_v<float> / 180.0f;
      points.push_back(at(rx * std::cos(t), ry * std::sin(t) + dy));
    }
    return points;
  };
  // Starting at -90 degrees puts the first corner at the top, and the rest follow 60 degrees
  // apart. The first corner is not repeated, so callers must ask for a closed polyline.
  const auto hexagon = [&] {
    std::vector<Vec2> points;
    for (int k = 0; k < 6; ++k) {
      const float t = (static_cast<float>(k) / 6.0f * 360.0f - 90.0f) * std::numbers::pi_v<float> / 180.0f;
      points.push_back(at(0.85f * std::cos(t), 0.85f * std::sin(t)));
    }
    return points;
  };
  const auto open = [&](std::initializer_list<Vec2> points) {
    const std::vector<Vec2> list(points);
    painter.polyline(list, color, w, false);
  };
  switch (icon) {
    case VectorIcon::group:
      painter.rect_stroke({at(-0.9f, -0.9f), at(0.35f, 0.35f)}, color, widgets::Rounding::same(1.0f), w);
      painter.rect_stroke({at(-0.35f, -0.35f), at(0.9f, 0.9f)}, color, widgets::Rounding::same(1.0f), w);
      break;
    case VectorIcon::rectangle:
      painter.rect_stroke({at(-0.8f, -0.8f), at(0.8f, 0.8f)}, color, widgets::Rounding::same(1.0f), w);
      break;
    case VectorIcon::circle: painter.circle_stroke(c, 0.8f * h, color, w); break;
    case VectorIcon::ellipse: painter.polyline(ring(25, 0.9f, 0.55f, 0.0f, 360.0f, 0.0f), color, w, false); break;
    case VectorIcon::polygon: painter.polyline(hexagon(), color, w, true); break;
    case VectorIcon::star: {
      std::vector<Vec2> points;
      // Corners alternate between radius 0.9 and 0.4 every 36 degrees, which gives five tips with
      // the first one pointing up. The whole star is shifted down by 0.08.
      for (int k = 0; k < 10; ++k) {
        const float r = k % 2 == 0 ? 0.9f : 0.4f;
        const float t = (static_cast<float>(k) / 10.0f * 360.0f - 90.0f) * std::numbers::pi_v<float> / 180.0f;
        points.push_back(at(r * std::cos(t), r * std::sin(t) + 0.08f));
      }
      painter.polyline(points, color, w, true);
      break;
    }
    case VectorIcon::polyline: open({at(-0.9f, 0.6f), at(-0.3f, -0.6f), at(0.3f, 0.6f), at(0.9f, -0.6f)}); break;
    case VectorIcon::arc: painter.polyline(ring(17, 0.85f, 0.85f, 180.0f, 180.0f, 0.3f), color, w, false); break;
    case VectorIcon::path:
      open({at(-0.9f, 0.7f), at(-0.9f, -0.2f), at(-0.4f, -0.75f), at(0.2f, -0.75f), at(0.9f, 0.0f), at(0.9f, 0.7f)});
      break;
    case VectorIcon::text:
      painter.line(at(-0.75f, -0.8f), at(0.75f, -0.8f), color, w);
      painter.line(at(0.0f, -0.8f), at(0.0f, 0.85f), color, w);
      break;
    case VectorIcon::image:
      painter.rect_stroke({at(-0.9f, -0.75f), at(0.9f, 0.75f)}, color, widgets::Rounding::same(1.0f), w);
      open({at(-0.7f, 0.55f), at(-0.2f, -0.05f), at(0.15f, 0.3f), at(0.4f, 0.05f), at(0.7f, 0.55f)});
      break;
    case VectorIcon::region: {
      const std::vector<Vec2> points = hexagon();
      // The fill goes down first so that the full-strength outline stays on top of it.
      painter.convex_filled(points, widgets::scale_color(color, 0.35f));
      painter.polyline(points, color, w, true);
      break;
    }
    case VectorIcon::model: {
      const std::vector<Vec2> points{at(0.0f, -0.9f), at(0.8f, -0.45f), at(0.8f, 0.45f),
                                     at(0.0f, 0.9f),  at(-0.8f, 0.45f), at(-0.8f, -0.45f)};
      painter.polyline(points, color, w, true);
      // Three spokes from the center to alternate corners turn the hexagon into a cube seen corner
      // on.
      for (const Vec2 end : {at(-0.8f, -0.45f), at(0.8f, -0.45f), at(0.0f, 0.9f)}) painter.line(c, end, color, w);
      break;
    }
  }
}

// --- one row ---------------------------------------------------------------------------

// What the list does once every row is drawn, so that no row is drawn from
// a half-changed drawing.
struct ListPass {
  FrameState& frame;
  const dl::VectorSidebarAux& aux;
  // May be null, in which case the row menu leaves out the library entry.
  native_dialogs::NativeDialogs* dialogs;
  // Copied from memory before the first row is drawn, so every row of the pass is compared with
  // the same selection.
  std::vector<std::size_t> canvas_selection;
  // Holds a single action: a later assignment in the same pass replaces an earlier one. It runs
  // after the rows are gone, so it must not capture locals of show_row by reference.
  std::function<void()> after_list;
  // Set by the row menu and turned into frame.toolpath_panel_open once the list is finished.
  bool toolpath_opened = false;
};

// Draws the label in a small borderless window beside the mouse. It takes no input, so the rows
// beneath it can still be hovered as drop targets, and it is raised to the front on each frame it
// is shown. The id after ## keeps the window name distinct per row without being displayed.
void show_ghost(std::string_view label, std::uint32_t id) {
  const ImVec2 at = ImGui::GetMousePos();
  ImGui::SetNextWindowPos({at.x + 8.0f, at.y - 10.0f});
  ImGui::SetNextWindowBgAlpha(0.0f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  const std::string name = fmt::format("##vector_row_ghost_{}", id);
  if (ImGui::Begin(name.c_str(), nullptr, kFlags)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    Region ghost = Region::root();
    widgets::sidebar_simple_list_row_drag_preview(ghost, label);
  }
  // ImGui requires End even when Begin returned false, so this stays outside the condition.
  ImGui::End();
}

// Reads the rectangle of the item ImGui submitted last, so call it before anything else is
// submitted.
void note_last_item(const std::string& name) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  note(name, {{min.x, min.y}, {max.x, max.y}});
}

// The layer buttons of "Move to layer"; true when one moved the shapes.
bool move_to_layer_items_shown(FrameState& frame, const std::vector<std::size_t>& shapes) {
  const core::project_store::Project& project = frame.project();
  const std::optional<std::size_t> keep_out = project.keep_out_layer();
  bool moved = false;
  for (const auto& [layer, name] : dl::move_to_layer_items(project)) {
    // Keyed by layer index, so two layers with the same name still get different ImGui ids.
    ImGui::PushID(static_cast<int>(layer));
    if (ImGui::MenuItem(name.c_str())) {
      (void)dl::move_shapes_to_layer(frame.store, frame.toolpaths, frame.memory, shapes, layer);
      moved = true;
    }
    // An empty keep_out equals no layer index, so without such a layer the hint does not appear.
    // The hover test refers to the menu item just submitted and has to stay next to it.
    if (keep_out == layer && ImGui::IsItemHovered()) {
      ImGui::SetTooltip("%s", std::string(dl::kKeepOutLayerHint).c_str());
    }
    note_last_item("vector_menu_layer_" + name);
    ImGui::PopID();
  }
  return moved;
}

// The popup attaches to the last submitted item, so show_row calls this right after the row's
// label. The name carries the kind as well as the value: group 3 becomes g_3 and shape 3 becomes
// s_3, which keeps their menus apart although the numbers match.
void show_row_menu(ListPass& pass, const dl::VectorRowKey& key, const std::vector<std::size_t>& shapes) {
  const std::string popup = fmt::format("VECTOR_ROW_CTX##{}_{}", key.is_group() ? "g" : "s", key.value);
  if (!ImGui::BeginPopupContextItem(popup.c_str())) return;
  ui_memory::UiMemory& memory = pass.frame.memory;
  const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false) ||
                      memory.get_or<bool>(slots::escape_close_context_menus, false);
  if (escape) {
    // Marks the key press as used, so code that checks this slot can tell that Escape was already
    // spent on the menu. The early return still needs EndPopup, because the popup was begun.
    memory.set<bool>(slots::escape_consumed, true);
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return;
  }
  FrameState& frame = pass.frame;
  // The value is a group id just for group keys, so the kind is tested before the lookup. Groups
  // listed in material_test_groups get no entry but Delete.
  const bool material_test =
      key.is_group() && frame.project().drawing().material_test_groups.contains(static_cast<std::uint32_t>(key.value));
  if (!material_test) {
    const bool cuttable =
        toolpaths_tab_view::new_toolpath_from_selection_menu(memory, frame.project(), shapes, pass.toolpath_opened);
    if (cuttable) note_last_item("vector_menu_new_toolpath");
    // The entry reports through toolpath_opened. The popup closes here, while the panel itself is
    // opened after the list is done.
    if (pass.toolpath_opened) ImGui::CloseCurrentPopup();
    if (cuttable && pass.dialogs != nullptr) {
      vector_library_view::show_add_to_vector_library_menu(memory, frame.project(), shapes, *pass.dialogs, true);
      if (vector_library::add_to_library::menu_applies(frame.project(), shapes)) note_last_item("vector_menu_library");
    }
    if (move_to_layer_menu_button(frame, shapes)) ImGui::CloseCurrentPopup();
    if (ImGui::MenuItem("Duplicate")) {
      if (key.is_group()) {
        // The indices are captured by copy, because a shape row's vector is a local of show_row
        // and is gone when the action runs. The frame outlives the pass and can be captured by
        // reference.
        pass.after_list = [&frame, shapes] { dl::duplicate_group_at(frame, shapes); };
      } else {
        // A shape row carries exactly one index, its own, so front() is valid here.
        pass.after_list = [&frame, shapes] { dl::duplicate_shape_at(frame, shapes.front()); };
      }
    }
    note_last_item("vector_menu_duplicate");
  }
  if (ImGui::MenuItem("Delete")) {
    if (key.is_group()) {
      pass.after_list = [&frame, shapes] { dl::delete_group_at(frame, shapes, frame.ui.qr_code_draft); };
    } else {
      pass.after_list = [&frame, shapes] { dl::delete_shape_row(frame, shapes.front()); };
    }
  }
  note_last_item("vector_menu_delete");
  ImGui::EndPopup();
}

// Resolves the key to its label, icon and member indices, then lays out grip, icon, label, count
// and filler from left to right. The rectangle returned by the surrounding frame becomes the drop
// target. The position serves for the noted names, while ids come from the key.
void show_row(Region& list, ListPass& pass, const dl::VectorRowKey& key, std::size_t position) {
  FrameState& frame = pass.frame;
  // A group's members are read where the list keeps them: a group may
  // hold every shape of a large import.
  static const std::vector<std::size_t> kNoMembers;
  // For a shape row this holds its one index and members points at it. For a group row members is
  // redirected to the list in aux, which avoids copying it.
  std::vector<std::size_t> one;
  const std::vector<std::size_t>* members = &one;
  std::string label;
  VectorIcon icon = VectorIcon::group;
  std::string hover;
  if (key.is_group()) {
    const auto id = static_cast<std::uint32_t>(key.value);
    const auto found = pass.aux.group_labels.find(id);
    // A group without a stored label is shown as Group, and one without a member list counts as
    // empty and shows 0.
    label = found == pass.aux.group_labels.end() ? "Group" : found->second;
    const auto held = pass.aux.group_members.find(id);
    members = held == pass.aux.group_members.end() ? &kNoMembers : &held->second;
    hover = dl::group_hover_text(members->size());
  } else {
    // The value of a shape key is an index into the drawing's shapes and is not range checked, so
    // the rows must have been built from the drawing as it stands now.
    const auto index = static_cast<std::size_t>(key.value);
    one.push_back(index);
    label = dl::shape_row_label(frame.project().drawing(), pass.aux, index);
    icon = vector_icon_of(frame.project().drawing().shapes()[index]);
    hover = std::string(vector_icon_hover_text(icon));
  }
  const std::vector<std::size_t>& shapes = *members;
  const bool selected = dl::vector_row_selected(frame, pass.canvas_selection, shapes);

  // Built from kind and value rather than position, so the drag stays with its row when scrolling
  // or reordering moves it.
  const std::uint32_t drag_id =
      list.make_id(fmt::format("{}/{}", key.is_group() ? "vector_row_group" : "vector_row_shape", key.value));
  // The zero threshold replaces ImGui's usual drag distance, so the row counts as dragged as soon
  // as the button is held on its grip.
  const bool dragged = ImGui::GetActiveID() == drag_id && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);

  widgets::Frame drop_frame;
  drop_frame.inner_margin = widgets::Margin::symmetric(4, 3);
  drop_frame.rounding = widgets::Rounding::same(6.0f);
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  const bool compatible = payload && payload->IsDataType(kVectorRowPayload);
  const Rect row_rect = drop_frame.show(list, [&](Region& content) {
    content.horizontal([&](Region& row) {
      row.set_item_spacing_x(4.0f);
      // Taken before anything is placed; the label width and the closing filler are both measured
      // back from this edge.
      const float row_right = row.max_rect().max.x;
      // While dragged only the grip's space stays; the drag itself is an
      // item on the same rectangle, kept alive every frame.
      const Rect grip_rect =
          dragged ? row.allocate_space(widgets::kDragHandleSize) : widgets::drag_handle(row, true).rect;
      // The drag item below covers the same rectangle, so the item just placed has to let it
      // receive the mouse.
      ImGui::SetItemAllowOverlap();
      Response grip = row.interact(grip_rect, Sense::drag, drag_id);
      if (!dragged) row.request_cursor(grip, CursorShape::grab);
      note(fmt::format("vector_row_grip_{}", position), grip_rect);
      // Applies to the drag item submitted just above. ImGui's own tooltip is turned off because
      // show_ghost draws the preview.
      if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
        // ImGui copies the raw bytes of the key, so the key type has to stay trivially copyable.
        // Readers check the size and copy the bytes back out.
        ImGui::SetDragDropPayload(kVectorRowPayload, &key, sizeof key);
        ImGui::EndDragDropSource();
      }
      if (dragged) show_ghost(label, drag_id);
      row.add_space(4.0f);
      vector_row_icon(row, icon, hover);
      const std::string count = key.is_group() ? std::to_string(shapes.size()) : std::string();
      const float count_width = key.is_group() ? widgets::text_width(count, 11.0f) + row.spacing().x : 0.0f;
      // The label gets what remains after the count is reserved. With the right edge at 220, the
      // cursor at 48 and 16 for the count, it is 156 wide; the lower bound of 1 covers a very
      // narrow column.
      const float width = std::max(1.0f, row_right - row.cursor().x - count_width);
      Response text = widgets::sidebar_list_row_truncated_clickable_label(row, selected, label, width);
      row.request_cursor(text, CursorShape::pointing_hand);
      show_row_menu(pass, key, shapes);
      if (key.is_group()) vector_row_count(row, count);
      if (text.clicked) {
        ImGui::ClearActiveID();
        // The key is copied, while aux is held by reference: it belongs to the caller of
        // show_vectors_panel, which runs the action before returning.
        pass.after_list = [&frame, &aux = pass.aux, key] { dl::click_vector_row(frame, aux, key, frame.ui.qr_code_draft); };
      }
      // Fills the row out to its right edge, so the frame, and with it the drop target, spans the
      // full width.
      const float rest = row_right - row.cursor().x;
      if (rest > 0.0f) row.allocate_space({rest, std::max(row.style().spacing.interact_height, kRowFillHeight)});
    });
  });
  // The XOR gives the target an id other than the drag item's. ImGui therefore does not rule out a
  // row as its own target, and the key comparison below discards such a drop.
  if (compatible && ImGui::BeginDragDropTargetCustom(
                        ImRect(row_rect.min.x, row_rect.min.y, row_rect.max.x, row_rect.max.y), drag_id ^ 0x5a5a5a5au)) {
    if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(kVectorRowPayload)) {
      if (dropped->DataSize == static_cast<int>(sizeof(dl::VectorRowKey))) {
        dl::VectorRowKey from;
        std::memcpy(&from, dropped->Data, sizeof from);
        // The move is queued and not applied, because the rows still to be drawn read the same
        // list. show_vectors_panel applies it at the end.
        if (!(from == key)) dl::queue_vector_dnd_reorder(from, key);
      }
    }
    ImGui::EndDragDropTarget();
  }
  note(fmt::format("vector_row_{}", position), row_rect);
}

// The row a drag of this list carries, while one is under way: it is drawn
// wherever it stands so that its drag stays alive.
std::optional<std::size_t> dragged_row(const std::vector<dl::VectorRowKey>& rows) {
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  if (payload == nullptr || !payload->IsDataType(kVectorRowPayload) ||
      payload->DataSize != static_cast<int>(sizeof(dl::VectorRowKey))) {
    return std::nullopt;
  }
  dl::VectorRowKey key;
  std::memcpy(&key, payload->Data, sizeof key);
  // The payload outlives a single frame, so the key may no longer be among the rows; the result is
  // then empty.
  const auto found = std::find(rows.begin(), rows.end(), key);
  if (found == rows.end()) return std::nullopt;
  return static_cast<std::size_t>(found - rows.begin());
}

// Draws the rows the scrolled view shows and stands empty space for the
// others, so that the list scrolls over all of them while a frame costs
// what is in view. The rows are evenly spaced; their pitch is measured on
// the rows drawn and kept for the next frame.
void show_visible_rows(Region& inner, ListPass& pass, const std::vector<dl::VectorRowKey>& rows) {
  ui_memory::UiMemory& memory = pass.frame.memory;
  // Zero means that no row has been measured yet.
  const float kept_pitch = memory.get_or<float>(slots::vector_row_pitch, 0.0f);
  const float view_top = ImGui::GetWindowPos().y;
  const float view_bottom = view_top + ImGui::GetWindowHeight();
  const dl::RowSpan span =
      dl::visible_row_span(rows.size(), kept_pitch, ImGui::GetScrollY(), ImGui::GetWindowHeight());
  const std::optional<std::size_t> dragged = dragged_row(rows);
  float pitch = kept_pitch;
  std::size_t next = 0;
  // Stands in for the rows from next up to the given one and moves next forward, not back. With a
  // pitch of 24, going from row 3 to row 10 adds 168. Without a pitch no space is added, though
  // next still advances.
  const auto skip_to = [&](std::size_t row) {
    if (row > next && pitch > 0.0f) inner.add_space(pitch * static_cast<float>(row - next));
    next = std::max(next, row);
  };
  const auto draw = [&](std::size_t row) {
    skip_to(row);
    const float top = inner.cursor().y;
    show_row(inner, pass, rows[row], row);
    inner.add_space(4.0f);
    // Includes the gap of 4 below the row, so multiples of the pitch match the real row positions.
    pitch = inner.cursor().y - top;
    next = row + 1;
  };
  // Rows have to be drawn in ascending order, so a dragged row above the span comes first. With a
  // span of 10 to 20 and row 3 dragged, this leaves space for rows 0 to 2, draws row 3, and the
  // loop then skips rows 4 to 9.
  if (dragged && *dragged < span.first) draw(*dragged);
  for (std::size_t row = std::max(span.first, next); row < span.end; ++row) {
    // Without a kept pitch the span holds every row: the view's bottom ends it.
    if (row > span.first && inner.cursor().y > view_bottom) break;
    draw(row);
  }
  // Reached when the dragged row lies below the last drawn one. Had the loop drawn it already,
  // next would be past it and it would not be drawn twice.
  if (dragged && *dragged >= next) draw(*dragged);
  // Space for the remaining rows gives the scroll range its full length. On the very first frame
  // the pitch measured by the rows above already serves here.
  skip_to(rows.size());
  if (pitch > 0.0f && pitch != kept_pitch) memory.set<float>(slots::vector_row_pitch, pitch);
}

}  // namespace drawings_tab_detail


// Picks the icon from the geometry type held in the shape. A polyline is shown as a star when
// star_params_of_shape finds star parameters for it, and a geometry type not named here falls
// through to region.
VectorIcon vector_icon_of(const d::Shape& shape) {
  return std::visit(
      [&](const auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, d::Square>) return VectorIcon::rectangle;
        else if constexpr (std::is_same_v<G, d::Circle>) return VectorIcon::circle;
        else if constexpr (std::is_same_v<G, d::Ellipse>) return VectorIcon::ellipse;
        else if constexpr (std::is_same_v<G, d::Polygon>) return VectorIcon::polygon;
        else if constexpr (std::is_same_v<G, d::Polyline>)
          return drawing_ops::star_params_of_shape(shape) ? VectorIcon::star : VectorIcon::polyline;
        else if constexpr (std::is_same_v<G, d::Arc>) return VectorIcon::arc;
        else if constexpr (std::is_same_v<G, d::JoinedPath>) return VectorIcon::path;
        else if constexpr (std::is_same_v<G, d::Text>) return VectorIcon::text;
        else if constexpr (std::is_same_v<G, d::RasterImage>) return VectorIcon::image;
        else if constexpr (std::is_same_v<G, d::Model3d>) return VectorIcon::model;
        else return VectorIcon::region;
      },
      shape.geometry);
}

std::string_view vector_icon_hover_text(VectorIcon icon) {
  switch (icon) {
    case VectorIcon::group: return "Group";
    case VectorIcon::rectangle: return "Rectangle";
    case VectorIcon::circle: return "Circle";
    case VectorIcon::ellipse: return "Ellipse";
    case VectorIcon::polygon: return "Polygon";
    case VectorIcon::star: return "Star";
    case VectorIcon::polyline: return "Polyline";
    case VectorIcon::arc: return "Arc";
    case VectorIcon::path: return "Path";
    case VectorIcon::text: return "Text";
    case VectorIcon::image: return "Image";
    case VectorIcon::region: return "Region";
    case VectorIcon::model: return "3D model";
  }
  // Reached just for a value outside the enumerators. The other results are string literals, so
  // the returned view stays valid indefinitely.
  return "";
}

void vector_row_icon(Region& ui, VectorIcon icon, std::string hover_text) {
  // The space is claimed even when the icon is scrolled out of view, so skipping the painting does
  // not shift the rest of the row.
  Response r = ui.allocate({14.0f, 14.0f}, Sense::hover);
  if (ui.is_visible(r.rect)) {
    drawings_tab_detail::paint_vector_icon(ui.painter(), r.rect, icon, ui.style().visuals.noninteractive.fg_stroke.color);
  }
  ui.show_hover_text(r, std::move(hover_text));
}

void vector_row_count(Region& ui, std::string_view count) {
  // The size of 11 must equal the one show_row passes to text_width, or the width reserved for the
  // count no longer fits.
  widgets::label(ui, count, {.points = 11.0f, .color = theme::weak_text_color(ui.dark())});
}

// Offers the same layer entries in two forms: a submenu when the current window is a popup,
// otherwise a button with a popup of its own. Returns true in the frame in which a layer was
// picked, which lets a calling menu close itself. It needs a current ImGui window.
bool move_to_layer_menu_button(FrameState& frame, const std::vector<std::size_t>& shapes) {
  if (!dl::move_to_layer_offered(frame.project(), shapes.size())) return false;
  bool moved = false;
  const bool inside_menu = (GImGui->CurrentWindow->Flags & ImGuiWindowFlags_Popup) != 0;
  if (inside_menu) {
    const bool open = ImGui::BeginMenu("Move to layer");
    drawings_tab_detail::note_last_item("vector_menu_move_to_layer");
    if (open) {
      moved = drawings_tab_detail::move_to_layer_items_shown(frame, shapes);
      ImGui::EndMenu();
    }
    return moved;
  }
  // OpenPopup and BeginPopup must use the same name at the same id level, or the popup will not
  // appear.
  if (ImGui::Button("Move to layer")) ImGui::OpenPopup("move_to_layer_popup");
  if (ImGui::BeginPopup("move_to_layer_popup")) {
    moved = drawings_tab_detail::move_to_layer_items_shown(frame, shapes);
    if (moved) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
  }
  return moved;
}

void show_vectors_panel(Region& ui, FrameState& frame, const dl::VectorSidebarAux& aux,
                        native_dialogs::NativeDialogs* dialogs) {
  const std::vector<dl::VectorRowKey>& rows = aux.rows;
  // At least 1, because ImGui reads a child size of zero as all the remaining space and a negative
  // one as a distance from the far edge.
  const float l = std::max(ui.available_height(), 1.0f);
  const float width = std::max(1.0f, ui.available_width());
  const Vec2 at = ui.cursor();
  // The list takes the section's height and scrolls inside it.
  const float height = l;
  drawings_tab_detail::ListPass pass{frame, aux, dialogs, frame.memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {}),
                {}, false};
  // Without an ImGui window the drawing is skipped, but a queued reorder is still applied below.
  if (ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr) {
    ImGui::SetCursorScreenPos({at.x, at.y});
    ImGui::BeginChild("vectors_list_scroll", {width, height}, false);
    {
      Region inner = Region::root();
      if (rows.empty()) {
        widgets::label(inner, "No vectors added yet.");
      } else {
        show_visible_rows(inner, pass, rows);
      }
    }
    // ImGui requires EndChild whatever BeginChild returned.
    ImGui::EndChild();
    // The child was placed through ImGui's own cursor, so the region has to be told separately how
    // much space it took.
    ui.advance_past({at, {at.x + width, at.y + height}});
  }
  // From here on no row is being drawn, so the drawing may change. The stored action runs first
  // and the queued reorder last.
  if (pass.after_list) pass.after_list();
  if (pass.toolpath_opened) frame.toolpath_panel_open = true;
  dl::apply_pending_vector_reorder(frame);
}

// The result reports changes from the layers section alone; the vectors and sheets sections do not
// contribute to it.
bool show_drawings_tab(Region& ui, FrameState& frame, native_dialogs::NativeDialogs* dialogs) {
  const float width = std::max(1.0f, std::min(ui.available_width(), ui.max_rect().width()) - 2.0f);
  // The tab fills what is left of the column without scrolling it: no
  // more than the window shows below the cursor.
  float available = ui.available_height();
  if (ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr) {
    // With 900 available, a clip bottom at 700 and the cursor at 100, the tab gets 600. When the
    // cursor is already below the visible part, the region's own height is kept.
    const float shown = ImGui::GetCurrentWindow()->InnerClipRect.Max.y - ui.cursor().y;
    if (shown > 0.0f) available = std::min(available, shown);
  }
  const dl::DrawingsTabHeights heights =
      dl::drawings_tab_heights(std::max(available, 1.0f),
                               frame.project().sheets_stored() ? frame.project().sheets().size() : 0);
  const theme::Color32 title_color = ui.style().visuals.text;
  bool changed = false;
  // Each section's frame, margins included, is exactly its share high.
  const widgets::Frame nested = widgets::sidebar_nested_section_frame(ui.dark());
  // The section's insets and outer margins are taken off its content height: a share of 300 with
  // 20 of chrome leaves 280. Without this each section would exceed its share.
  const float chrome = nested.inset_top() + nested.inset_bottom() + nested.outer_margin.sum_y();
  const auto section = [&](float height, auto&& body) {
    ui.cell({width, height}, widgets::Direction::top_down, [&](Region& cell) {
      widgets::sidebar_nested_section(cell, [&](Region& content, float) {
        content.set_item_spacing({content.spacing().x, 0.0f});
        content.set_min_height(std::max(1.0f, height - chrome));
        content.add_space(4.0f);
        body(content);
      });
    });
  };
  // The sections are spaced by the 8-point gaps alone.
  const Vec2 spacing = ui.spacing();
  // Set to zero for the sections and put back before returning, since the region belongs to the
  // caller.
  ui.set_item_spacing({spacing.x, 0.0f});
  section(heights.vectors, [&](Region& content) {
    widgets::label(content, "Vectors", {.points = 13.0f, .color = title_color});
    content.add_space(8.0f);
    // Created on first use and kept in memory for later frames. The local shared pointer also
    // keeps the cache alive while the panel and its stored action use the row data taken from it.
    std::shared_ptr<dl::VectorListCache> list = frame.memory.get_or(slots::vector_list_cache, nullptr);
    if (!list) {
      list = std::make_shared<dl::VectorListCache>();
      frame.memory.set(slots::vector_list_cache, list);
    }
    show_vectors_panel(content, frame, list->of(frame.project().drawing()), dialogs);
  });
  ui.add_space(8.0f);
  section(heights.layers, [&](Region& content) { changed = show_layers_panel(content, frame, content.available_width()); });
  ui.add_space(8.0f);
  section(heights.sheets, [&](Region& content) {
    const float inner = content.available_width();
    // The width can be infinite or undefined in an unbounded layout, and 240 then stands in for
    // it.
    sheets_view::show_sheets_panel(content, frame.store, frame.memory, std::isfinite(inner) ? inner : 240.0f);
  });
  ui.set_item_spacing(spacing);
  return changed;
}

}  // namespace app::drawings_list_view
