/*
 * Shows the project's other sheets as ghosts around the active one, lets the user drag them by
 * their name labels, and handles the pointer over them. The label and pointer handlers and the
 * painter each rebuild the ghost list from the project and the view transform, so they agree as
 * long as neither changes in between. `handle_sheet_labels` reports whether a label is in use, and
 * `handle_ghost_pointer` stands back when told so. Drag state, snap guides and cached paths live
 * in `UiMemory`, from which the painter reads the guides.
 */
#include "app/ui/sheets/sheets_canvas.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/sheets/sheets_view.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/theme/theme_style.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::sheets_view {

using core::project_store::Project;
using ui_memory::Id;
namespace model = app::sheets;

namespace {

// Label text has this size on screen at every zoom.
constexpr float kLabelPoints = 12.0f;

ImU32 accent(bool dark) { return dark ? IM_COL32(59, 130, 246, 255) : IM_COL32(0, 149, 255, 255); }
ImU32 im(theme::Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// `material_rect` lacks the view's offset, so it is added to each edge: a left edge of 10 with an
// offset of 5 lies at 15.
canvas::Rect active_screen(const canvas::CanvasFrameContext& ctx) {
  const canvas::Rect& m = ctx.transformer.material_rect;
  const canvas::Point o = ctx.transformer.offset;
  return {m.left + o.x, m.top + o.y, m.right + o.x, m.bottom + o.y};
}

// Material 100 wide drawn 400 pixels wide gives 4. Without a width the result is 0, which the
// label code takes as "no dragging".
float pixels_per_unit(const canvas::CanvasFrameContext& ctx) {
  const canvas::Rect& m = ctx.transformer.material_rect;
  return ctx.transformer.material_width > 0.0f ? (m.right - m.left) / ctx.transformer.material_width : 0.0f;
}

// The name label's hit area: left-bottom at (left, top - 4), grown by 3.
canvas::Rect label_rect(const model::GhostSheet& ghost) {
  // An empty name is measured as a space, so its label keeps some width to grab.
  const ImVec2 size = ImGui::CalcTextSize(ghost.name.empty() ? " " : ghost.name.c_str());
  // The text is measured at the current font size and scaled to the label's: at a font size of 16
  // the scale is 0.75, and 80 pixels become 60.
  const float scale = kLabelPoints / std::max(1.0f, ImGui::GetFontSize());
  const float w = size.x * scale;
  const float h = size.y * scale;
  // For a sheet top at 100 and text 12 high, the area runs from 81 to 99, so even with its margin
  // it ends 1 pixel above the sheet.
  return {ghost.screen.left - 3.0f, ghost.screen.top - 4.0f - h - 3.0f, ghost.screen.left + w + 3.0f,
          ghost.screen.top - 4.0f + 3.0f};
}

// Rectangles that only touch at an edge count as overlapping.
bool overlaps(const canvas::Rect& a, const canvas::Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void note(const std::string& name, const canvas::Rect& r) {
  test_state::note_control(name, {r.left, r.top, r.width(), r.height()});
}

}  // namespace

// Returns true while a visible label is hovered or dragged.
bool handle_sheet_labels(const canvas::CanvasFrameContext& ctx, Project& project, ui_memory::UiMemory& memory,
                         bool dialog_open) {
  if (!project.show_all_sheets || project.sheet_count() < 2 || dialog_open) {
    // Drops the stored rectangles, so none remain from a frame that still had labels.
    memory.remove(slots::sheets_view_label_rects);
    return false;
  }
  const canvas::Rect canvas_rect = ctx.layout.canvas;
  const float s = pixels_per_unit(ctx);
  std::vector<canvas::Rect> labels;
  bool active_label = false;
  for (const model::GhostSheet& ghost : model::ghost_sheets(project, ctx.transformer)) {
    const canvas::Rect r = label_rect(ghost);
    if (!overlaps(r, canvas_rect)) continue;
    labels.push_back(r);
    note("sheets_view_label_" + std::to_string(ghost.sheet_index), r);
    // The two pushed IDs keep each sheet's button and menu apart, though all use the same names.
    // The skip above comes before the pushes, so the ID stack stays balanced.
    ImGui::PushID("sheets_view_label");
    ImGui::PushID(static_cast<int>(ghost.sheet_index));
    ImGui::SetCursorScreenPos({r.left, r.top});
    // ImGui does not accept a button of zero size, so each side is at least 1.
    ImGui::InvisibleButton("label", {std::max(1.0f, r.width()), std::max(1.0f, r.height())});
    const bool hovered = ImGui::IsItemHovered();
    // The zero threshold makes the drag count from the press, so the first few pixels are not lost
    // to ImGui's usual drag distance.
    const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);
    if (dragging && s > 0.0f) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
      const ImVec2 d = ImGui::GetIO().MouseDelta;
      // Passes on this frame's mouse movement in pixels together with the scale to turn it into
      // sheet units. Shift is read anew each frame, so it can be pressed or let go during the
      // drag.
      model::drag_sheet_label(project, memory, ghost.sheet_index, {d.x, d.y}, s, ImGui::GetIO().KeyShift);
    } else if (hovered) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    // True for the one frame in which the button is let go. A press that left no raw drag position
    // for this sheet ends without touching the project.
    if (ImGui::IsItemDeactivated() && memory.contains(slots::sheets_view_drag_raw.at(ghost.sheet_index))) {
      model::end_sheet_label_drag(project, memory, ghost.sheet_index);
    }
    if (hovered && !dragging) {
      widgets::frame_context().show_tooltip(
          "Drag to move " + ghost.name +
          "; hold Shift to line it up with another sheet. Double-click the sheet to edit it; right-click here to "
          "put sheets back in a row.");
    }
    // Opens on a right-click on the last item, which is the label's invisible button.
    if (ImGui::BeginPopupContextItem("label_menu")) {
      if (ImGui::MenuItem("Back in the row", nullptr, false, model::back_in_row_enabled(project, ghost.sheet_index))) {
        // An empty position stands for "no place of its own", which puts the sheet back in the
        // row.
        project.set_sheet_layout_position(ghost.sheet_index, std::nullopt);
        project_screen::finish_edit(project, memory, project_screen::Changed::project);
      }
      if (ImGui::MenuItem("Put every sheet back in a row", nullptr, false, project.sheets_moved_from_row())) {
        project.reset_sheet_layout();
        project_screen::finish_edit(project, memory, project_screen::Changed::project);
      }
      ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
    active_label = active_label || hovered || dragging;
  }
  memory.set(slots::sheets_view_label_rects, labels);
  return active_label;
}

void handle_ghost_pointer(const canvas::CanvasFrameContext& ctx, Project& project, ui_memory::UiMemory& memory,
                          bool toolpath_panel_open, bool canvas_hovered, bool label_active) {
  // A label in use has priority over the sheets, so one press cannot both drag a label and act on
  // a ghost.
  if (label_active || !canvas_hovered || !ImGui::IsMousePosValid()) return;
  const std::vector<model::GhostSheet> ghosts = model::ghost_sheets(project, ctx.transformer);
  if (ghosts.empty()) return;
  const ImVec2 at = ImGui::GetIO().MousePos;
  const std::optional<std::size_t> under = model::ghost_under(ghosts, active_screen(ctx), {at.x, at.y});
  if (!under) return;
  const std::optional<std::string> hint = model::ghost_pointer(
      project, memory, *under, ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left), toolpath_panel_open);
  // The hint stays hidden during a drag, when it would only cover the view.
  if (hint && !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) widgets::frame_context().show_tooltip(*hint);
}

void paint_other_sheets(const canvas::CanvasFrameContext& ctx, const Project& project, const state::UiState& ui,
                        ui_memory::UiMemory& memory, bool dark, bool dialog_open, std::uint64_t view_generation) {
  const std::vector<model::GhostSheet> ghosts = model::ghost_sheets(project, ctx.transformer);
  // Without ghosts nothing is painted, the active sheet's own name included. This return must stay
  // ahead of the clip push, which is undone only at the end.
  if (ghosts.empty()) return;
  ImDrawList* list = ImGui::GetWindowDrawList();
  const canvas::Rect canvas_rect = ctx.layout.canvas;
  list->PushClipRect({canvas_rect.left, canvas_rect.top}, {canvas_rect.right, canvas_rect.bottom}, true);

  std::optional<std::size_t> hovered;
  // The flags ask for any popup at any level, so the empty name is not looked up. While one is
  // open, no sheet lights up behind it.
  const bool popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (!dialog_open && !popup_open && ImGui::IsMousePosValid()) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    hovered = model::ghost_under(ghosts, active_screen(ctx), {at.x, at.y});
    // The sheets' areas go first; labels are tried only if the pointer is on none of them, and the
    // first hit wins.
    if (!hovered) {
      for (const model::GhostSheet& ghost : ghosts) {
        if (label_rect(ghost).contains({at.x, at.y})) {
          hovered = ghost.sheet_index;
          break;
        }
      }
    }
  }
  const theme::Style style = theme::style_for_theme(dark ? theme::Theme::Dark : theme::Theme::Light);
  const float font = ImGui::GetFontSize();
  for (const model::GhostSheet& ghost : ghosts) {
    if (!overlaps(ghost.screen, canvas_rect)) continue;
    const bool hot = hovered == ghost.sheet_index;
    const ImVec2 a{ghost.screen.left, ghost.screen.top};
    const ImVec2 b{ghost.screen.right, ghost.screen.bottom};
    list->AddRectFilled(a, b, dark ? IM_COL32(12, 12, 14, 140) : IM_COL32(140, 140, 140, 140));
    list->AddRect(a, b, hot ? accent(dark) : im(style.visuals.noninteractive.bg_stroke.color), 0.0f, 0,
                  hot ? 1.5f : 1.0f);
    const auto paths = model::cached_ghost_paths(memory, project, ghost.sheet_index, view_generation);
    if (!paths) continue;
    for (const model::GhostPath& path : *paths) {
      // A single point makes no line.
      if (path.points.size() < 2 || !model::ghost_path_shown(project, path)) continue;
      std::vector<canvas::Point> on_screen;
      on_screen.reserve(path.points.size());
      for (const canvas::Point p : path.points) {
        // The points are relative to their own sheet, so the sheet's offset is added before the
        // view transform.
        on_screen.push_back(
            ctx.transformer.to_screen({p.x + ghost.display_offset.first, p.y + ghost.display_offset.second}));
      }
      if (!model::ghost_path_on_canvas(on_screen, canvas_rect)) continue;
      std::vector<ImVec2> points;
      points.reserve(on_screen.size());
      for (const canvas::Point s : on_screen) points.push_back({s.x, s.y});
      // Used when the path's layer has no entry in the colour list.
      theme::Color32 colour = theme::text_color(dark);
      if (path.layer < ui.layer_colors.size()) {
        const auto& c = ui.layer_colors[path.layer];
        colour = {c[0], c[1], c[2], c[3]};
      }
      colour = theme::gfx_shape_display_color(!dark, colour);
      // Dims all four channels to 60 %, alpha too: 200 becomes 120 and 255 becomes 153.
      const auto scaled = [](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(v) * 0.6f)));
      };
      const ImU32 line = IM_COL32(scaled(colour.r), scaled(colour.g), scaled(colour.b), scaled(colour.a));
      // The closed flag joins the last point to the first, and a colour with alpha 0 gets no line
      // width.
      list->AddPolyline(points.data(), static_cast<int>(points.size()), line,
                        path.closed ? ImDrawFlags_Closed : ImDrawFlags_None, colour.a == 0 ? 0.0f : 1.0f);
    }
    // Works out to the label size for any font size from 1 up, so the text sits inside the area
    // that `label_rect` makes clickable.
    const float text_h = font * kLabelPoints / std::max(1.0f, font);
    list->AddText(nullptr, kLabelPoints, {ghost.screen.left, ghost.screen.top - 4.0f - text_h},
                  hot ? accent(dark) : im(theme::weak_text_color(dark)), ghost.name.c_str());
  }

  // Snap guides, from layout to world relative to the active sheet.
  const std::vector<core::project_store::SheetRect> layout = project.sheet_layout();
  if (project.active_index() < layout.size()) {
    const auto& active = layout[project.active_index()];
    float cx = 0.0f;
    float cy = 0.0f;
    using core_types::units::ReferencePoint;
    // Layout positions count from a sheet's bottom-left corner, world positions from the reference
    // point. For a centred sheet of 100 × 60 the shift is (-50, -30), so its own corner lands
    // there; with bottom-left both agree.
    switch (project.reference_point) {
      case ReferencePoint::TopLeft: cy = -active.height; break;
      case ReferencePoint::TopRight: cx = -active.width; cy = -active.height; break;
      case ReferencePoint::Center: cx = -active.width / 2.0f; cy = -active.height / 2.0f; break;
      case ReferencePoint::BottomLeft: break;
      case ReferencePoint::BottomRight: cx = -active.width; break;
    }
    for (const model::Guide& guide : model::snap_guides(memory)) {
      const auto world = [&](float x, float y) {
        return ctx.transformer.to_screen({x - active.x + cx, y - active.y + cy});
      };
      // A vertical guide has a fixed x and runs along y; a horizontal one swaps the two.
      const canvas::Point from = guide.vertical ? world(guide.at, guide.from) : world(guide.from, guide.at);
      const canvas::Point to = guide.vertical ? world(guide.at, guide.to) : world(guide.to, guide.at);
      const float length = std::hypot(to.x - from.x, to.y - from.y);
      // Dashes of 6 pixels with gaps of 4: a length of 25 gives 0–6, 10–16 and a shortened 20–25.
      // At length 0 the loop does not run, so the divisions below never see a zero.
      for (float d = 0.0f; d < length; d += 10.0f) {
        const float e = std::min(length, d + 6.0f);
        const float t0 = d / length;
        const float t1 = e / length;
        list->AddLine({from.x + (to.x - from.x) * t0, from.y + (to.y - from.y) * t0},
                      {from.x + (to.x - from.x) * t1, from.y + (to.y - from.y) * t1}, accent(dark), 1.0f);
      }
    }
  }
  // An active sheet without a name gets no label.
  const std::string name = project.sheet_name(project.active_index()).value_or(std::string());
  if (!name.empty()) {
    const canvas::Rect a = active_screen(ctx);
    list->AddText(nullptr, kLabelPoints, {a.left, a.top - 4.0f - kLabelPoints}, accent(dark), name.c_str());
  }
  list->PopClipRect();
}

}  // namespace app::sheets_view
