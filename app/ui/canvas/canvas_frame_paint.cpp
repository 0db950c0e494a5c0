/*
 * Turns the canvas model's results into painter calls for the rulers, the overlays and the
 * keep-out zones. Overlays take two steps: plan_frame_overlays gathers screen positions from the
 * project, UI memory and view without painting, and paint_frame_overlays draws that plan without
 * looking at the project again. Rulers and keep-out zones are likewise laid out by the model first
 * and then painted. Hover items and clipping are used only inside a toolkit frame, so the painting
 * code can also run with just a painter.
 */
#include "app/ui/canvas/canvas_frame_paint.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/slots/canvas_slots.hpp"

namespace app::canvas_ui {
namespace {

using canvas::Point;
using canvas::Rect;
using widgets::Vec2;

Vec2 v(Point p) { return {p.x, p.y}; }

Color32 rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return {r, g, b, a}; }
Color32 from(const canvas::Rgba8& c) { return {c[0], c[1], c[2], c[3]}; }

// A colour given with its alpha already multiplied in, as straight alpha.
Color32 unpremultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const auto part = [a](std::uint8_t c) {
    // Adding a / 2 rounds to the nearest value, and an alpha of 0 gives 0 instead of dividing by
    // zero. With c = 32 and a = 185 the result is 8252 / 185 = 44. With c = 180 and a = 128 it is
    // 359, which is capped at 255 because the narrowing cast would wrap it to 103.
    return static_cast<std::uint8_t>(std::min(255, a == 0 ? 0 : (c * 255 + a / 2) / a));
  };
  return {part(r), part(g), part(b), a};
}

// Used for the reference marker and also for the dot at the centre of the selection bounds.
constexpr Color32 kReferenceRed{255, 0, 0, 255};
constexpr Color32 kBoundsOrange{255, 165, 0, 255};
constexpr Color32 kDrillBlue{0, 127, 255, 255};
constexpr Color32 kStartGreen{0, 200, 100, 255};

// A hover-only item over a strip, so that the pointer over a ruler does not
// reach the canvas below; nothing without a toolkit frame.
void hover_only_region(const char* id, const Rect& r) {
  // The size test is written as a negated "greater than" so that NaN is turned away along with
  // zero and negative sizes. ImGui asserts on an invisible button with a zero side.
  if (!ImGui::GetCurrentContext() || !ImGui::GetCurrentContext()->WithinFrameScope ||
      !(r.width() > 0.0f && r.height() > 0.0f)) {
    return;
  }
  // The layout cursor is put back afterwards, so whatever the window lays out next is not moved by
  // the strip.
  const ImVec2 saved = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({r.left, r.top});
  // The id is what tells the two strips apart within a window, so each caller needs its own.
  ImGui::InvisibleButton(id, {r.width(), r.height()}, ImGuiButtonFlags_None);
  ImGui::SetCursorScreenPos(saved);
}

void paint_strip(widgets::Painter& painter, const canvas::RulerStrip& strip, bool dark) {
  if (!(strip.rect.width() > 0.0f && strip.rect.height() > 0.0f)) return;
  const Color32 tick = dark ? Color32::hex(0x828282) : Color32::hex(0x666666);
  const Color32 label = dark ? Color32::hex(0xFFFFFF) : Color32::hex(0x1A1A1B);
  // PushClipRect works on the current window, so clipping needs a context, an open frame and a
  // window. Without them the strip is painted unclipped.
  const bool clip = ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope &&
                    ImGui::GetCurrentWindowRead();
  // The last argument intersects this clip with the one in force, so a strip cannot paint outside
  // its parent's area.
  if (clip) ImGui::PushClipRect({strip.rect.left, strip.rect.top}, {strip.rect.right, strip.rect.bottom}, true);
  for (const auto& [a, b] : strip.borders) painter.line(v(a), v(b), tick, 1.0f);
  for (const canvas::RulerTick& t : strip.ticks) {
    painter.line(v(t.from), v(t.to), tick, t.major ? canvas::kMajorTickWidth : canvas::kMinorTickWidth);
  }
  for (const canvas::RulerLabel& l : strip.labels) {
    const Vec2 size = widgets::text_size(l.text, canvas::kRulerLabelSize);
    // The painter places text by its top left corner, so half the measured size is taken off the
    // centre: a label of 20 by 12 centred on (100, 10) starts at (90, 4).
    painter.text({l.center.x - size.x * 0.5f, l.center.y - size.y * 0.5f}, canvas::kRulerLabelSize, label, l.text);
  }
  // Tests the same flag as the push, which keeps ImGui's clip stack balanced.
  if (clip) ImGui::PopClipRect();
}

}  // namespace

void draw_dashed_line_gfx(widgets::Painter& painter, Color32 color, Point start, Point end, float dash, float gap,
                          float width) {
  for (const auto& [a, b] : canvas::dashed_line_pieces(start, end, dash, gap)) painter.line(v(a), v(b), color, width);
}

std::pair<Rect, Rect> draw_rulers(widgets::Painter& painter, const canvas::RulerInputs& in, bool dark) {
  // One layout serves the hover items, the painting and the returned top and left rectangles, so
  // the area that holds back the pointer is the area that is drawn.
  const canvas::RulerLayout layout = canvas::ruler_layout(in);
  hover_only_region("ruler_top", layout.top.rect);
  hover_only_region("ruler_left", layout.left.rect);
  paint_strip(painter, layout.top, dark);
  paint_strip(painter, layout.left, dark);
  return {layout.top.rect, layout.left.rect};
}

FrameOverlayPlan plan_frame_overlays(const core::project_store::Project& project, ui_memory::UiMemory& memory,
                                     const toolpath_model::ToolpathMap& toolpaths,
                                     const canvas::CoordinateTransformer& transformer, std::optional<Point> pointer,
                                     bool primary_down, bool shift, const canvas::StartPointOf& start_point) {
  FrameOverlayPlan plan;
  // Gathered before the view test, so a plan made without a view can still hold alignment guides.
  // Everything after the test needs the mapping from material to screen and stays at its default
  // without one.
  plan.alignment_guides = canvas::alignment_guide_lines(memory, primary_down, transformer);
  if (!transformer.has_view()) return plan;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  if (project.show_reference_point) plan.reference_marker = transformer.to_screen({0.0f, 0.0f});
  if (const std::optional<canvas::WorldBox> box = canvas::mirror_or_repeat_bounds(memory, shapes)) {
    const Point a = transformer.to_screen({box->min_x, box->max_y});
    const Point b = transformer.to_screen({box->max_x, box->min_y});
    // Taking the smaller and larger of each coordinate gives an ordered rectangle whichever way
    // the axes run: corners at y = 80 and y = 40 become top 40 and bottom 80.
    plan.selection_bounds = Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  const std::map<std::string, bool> visibility(project.toolpath_visibility().begin(),
                                               project.toolpath_visibility().end());
  plan.drill_markers =
      canvas::drill_marker_positions(toolpaths, visibility, shapes, project.layer_visibility, transformer);
  plan.start_markers = canvas::start_marker_positions(project, toolpaths, memory, transformer, start_point);
  const Rect& c = transformer.canvas_rect;
  const Rect m{transformer.material_rect.left + transformer.offset.x, transformer.material_rect.top + transformer.offset.y,
               transformer.material_rect.right + transformer.offset.x,
               transformer.material_rect.bottom + transformer.offset.y};
  // The overlap of the canvas and the material, after the view's offset is added to the latter. If
  // they do not meet, the rectangle comes out inverted: a canvas ending at 800 and a material
  // starting at 900 give left 900 and right 800. paint_frame_overlays tests for this.
  plan.guideline_clip = {std::max(c.left, m.left), std::max(c.top, m.top), std::min(c.right, m.right),
                         std::min(c.bottom, m.bottom)};
  if (project.show_guidelines) {
    for (const core::project_store::Guideline& g : project.guidelines()) {
      plan.guidelines.push_back(canvas::guideline_on_screen(g, transformer));
    }
  }
  // Not tied to show_guidelines, so the line being placed can be planned while the stored ones are
  // hidden. A draft flag that was never set counts as false.
  plan.placing_guideline =
      canvas::placing_guideline(memory.get_or<bool>(slots::draft_guideline_active, false),
                                pointer, project.snap_to_grid, project.unit, shift, transformer);
  return plan;
}

void paint_frame_overlays(widgets::Painter& painter, const FrameOverlayPlan& plan, bool dark) {
  // The arms and radii of the markers here are fixed in screen points, so they keep their size at
  // every zoom.
  if (plan.reference_marker) {
    const Point o = *plan.reference_marker;
    painter.line({o.x - 10.0f, o.y}, {o.x + 10.0f, o.y}, kReferenceRed, 2.0f);
    painter.line({o.x, o.y - 10.0f}, {o.x, o.y + 10.0f}, kReferenceRed, 2.0f);
    painter.circle_filled(v(o), 3.0f, kReferenceRed);
    painter.circle_stroke(v(o), 3.0f, kReferenceRed, 1.0f);
  }
  if (plan.selection_bounds) {
    const Rect& r = *plan.selection_bounds;
    const Point corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    // The modulo joins the last corner back to the first. Each side is a dashed line of its own,
    // so the pattern does not carry on around a corner.
    for (int i = 0; i < 4; ++i) draw_dashed_line_gfx(painter, kBoundsOrange, corners[i], corners[(i + 1) % 4], 5, 5, 1.0f);
    painter.circle_filled(v(r.center()), 3.0f, kReferenceRed);
  }
  const Color32 guide = dark ? rgba(200, 210, 255, 90) : rgba(48, 56, 92, 215);
  for (const auto& [a, b] : plan.alignment_guides) painter.line(v(a), v(b), guide, dark ? 1.0f : 1.25f);
  for (const Point p : plan.drill_markers) {
    painter.circle_stroke(v(p), 10.0f, kDrillBlue, 2.0f);
    painter.line({p.x - 5.0f, p.y}, {p.x + 5.0f, p.y}, kDrillBlue, 2.0f);
    painter.line({p.x, p.y - 5.0f}, {p.x, p.y + 5.0f}, kDrillBlue, 2.0f);
  }
  for (const Point p : plan.start_markers) {
    painter.line({p.x - 8.0f, p.y}, {p.x + 8.0f, p.y}, kStartGreen, 2.0f);
    painter.line({p.x, p.y - 8.0f}, {p.x, p.y + 8.0f}, kStartGreen, 2.0f);
  }
  // From here on only guidelines are painted, so any other overlay has to be drawn above this
  // return.
  if (plan.guidelines.empty() && !plan.placing_guideline) return;
  const Rect& clip = plan.guideline_clip;
  // An empty or inverted clip means that no part of the material is on the canvas, so there is
  // nothing to show guidelines on.
  if (!(clip.right > clip.left && clip.bottom > clip.top)) return;
  const bool clipping = ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope &&
                        ImGui::GetCurrentWindowRead();
  if (clipping) ImGui::PushClipRect({clip.left, clip.top}, {clip.right, clip.bottom}, true);
  const Color32 line = dark ? Color32::hex(0xB4B4B4) : Color32::hex(0x343A48);
  const float line_width = dark ? 0.5f : 0.8f;
  for (const auto& [a, b] : plan.guidelines) draw_dashed_line_gfx(painter, line, a, b, 8, 4, line_width);
  if (plan.placing_guideline) {
    // These colours are given premultiplied. The dark one comes out as white at alpha 128, since
    // 180 is more than that alpha allows and is capped, and the light one as (44, 50, 63) at alpha
    // 185.
    const Color32 placing = dark ? unpremultiplied(180, 180, 180, 128) : unpremultiplied(32, 36, 46, 185);
    const auto& [a, b] = *plan.placing_guideline;
    draw_dashed_line_gfx(painter, placing, a, b, 8, 4, line_width);
    // Painted before the clip is popped, so an end dot at the edge of the material is cut off
    // there like the line itself.
    painter.circle_filled(v(a), 3.0f, placing);
    painter.circle_filled(v(b), 3.0f, placing);
  }
  if (clipping) ImGui::PopClipRect();
}

void draw_keep_out_zones(widgets::Painter& painter, const core::project_store::Project& project,
                         const canvas::CoordinateTransformer& transformer, const Rect& clip,
                         const canvas::KeepOutOutlines& outlines) {
  // Works out the paint and hands it to the overload below, which a caller that already holds a
  // KeepOutPaint can use directly.
  draw_keep_out_zones(painter, canvas::keep_out_paint(project, transformer, clip, outlines));
}

void draw_keep_out_zones(widgets::Painter& painter, const canvas::KeepOutPaint& paint) {
  const Color32 fill = from(paint.fill);
  const Color32 hatch = from(paint.hatch);
  for (const canvas::KeepOutPolygonPaint& polygon : paint.polygons) {
    // The fill and the hatch are independent: a polygon without triangles skips the mesh but still
    // gets its hatch lines.
    if (!polygon.triangles.empty()) {
      std::vector<widgets::ColoredVertex> vertices;
      std::vector<std::uint32_t> indices;
      vertices.reserve(polygon.triangles.size());
      for (const Point p : polygon.triangles) {
        // The index is taken before the vertex is added, so it is that vertex's own position. The
        // points are not shared, and each run of three forms a triangle: 0, 1, 2, then 3, 4, 5.
        indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back({v(p), fill});
      }
      painter.mesh(vertices, indices);
    }
    // Drawn after the mesh so that the hatch lies on top of its own polygon's fill.
    for (const auto& [a, b] : polygon.hatch) painter.line(v(a), v(b), hatch, canvas::kKeepOutHatchWidth);
  }
}

}  // namespace app::canvas_ui
