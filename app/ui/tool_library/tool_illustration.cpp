/*
 * Paints cutter pictures and reserves the screen areas they appear in. The geometry comes from the
 * model as a list of steps in plain numbers; this code supplies the box, the theme's colors and
 * the angle and tip, then turns the steps into painter calls. All the pictures end in paint_steps,
 * so a new kind of step has to be handled there. The show functions take up space in the current
 * ImGui layout, while the paint functions only draw where they are told.
 */
#include "app/ui/tool_library/tool_illustration.hpp"

#include <imgui.h>

#include <vector>

#include "app/ui/theme/theme.hpp"

namespace app::tool_library_ui {

namespace tl = tool_library;
using widgets::Vec2;

namespace {

theme::Color32 color_of(tl::Rgba c) { return {c.r, c.g, c.b, c.a}; }
tl::Rgba rgba_of(theme::Color32 c) { return {c.r, c.g, c.b, c.a}; }

// Read from the theme at each call, so the pictures follow a change of theme at the next frame.
tl::Rgba base_color() { return rgba_of(theme::current_style().visuals.noninteractive.fg_stroke.color); }
tl::Rgba accent_color() { return theme::is_dark() ? tl::Rgba{96, 165, 250, 255} : tl::Rgba{51, 176, 255, 255}; }

// Reserves a hover-only area of `side` points and returns its box shrunk by
// `inset` on every side.
tl::Box reserve(float side, float inset) {
  // The corner is read first because the button moves the cursor on. For a side of 78 and an inset
  // of 4 at (100, 50), the box runs from (104, 54) to (174, 124).
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##cutter_picture", ImVec2(side, side), ImGuiButtonFlags_None);
  return {at.x + inset, at.y + inset, at.x + side - inset, at.y + side - inset};
}

}  // namespace

// Steps are painted in list order, so later ones cover earlier ones. Rectangles and lines read two
// points and a dot reads one, without checking the count.
void paint_steps(widgets::Painter& painter, std::span<const tl::Step> steps) {
  for (const tl::Step& s : steps) {
    const theme::Color32 c = color_of(s.color);
    switch (s.kind) {
      case tl::Step::Kind::filled_rect:
        painter.rect_filled({{s.points[0].x, s.points[0].y}, {s.points[1].x, s.points[1].y}}, c,
                            widgets::Rounding::same(s.rounding));
        break;
      case tl::Step::Kind::stroked_rect:
        painter.rect_stroke({{s.points[0].x, s.points[0].y}, {s.points[1].x, s.points[1].y}}, c,
                            widgets::Rounding::same(s.rounding), s.width);
        break;
      case tl::Step::Kind::line:
        painter.line({s.points[0].x, s.points[0].y}, {s.points[1].x, s.points[1].y}, c, s.width);
        break;
      // The painter fills convex outlines only, so a path step must not bend inwards.
      case tl::Step::Kind::filled_path: {
        std::vector<Vec2> points;
        for (const tl::Point& p : s.points) points.push_back({p.x, p.y});
        painter.convex_filled(points, c);
        break;
      }
      case tl::Step::Kind::dot:
        painter.circle_stroke({s.points[0].x, s.points[0].y}, 0.0f, c, s.width);
        break;
    }
  }
}

// Only the centre of `rect` matters; a larger rectangle does not enlarge the glyph.
void paint_cutter_glyph(widgets::Painter& painter, const widgets::Rect& rect, theme::Color32 color) {
  const auto steps =
      tl::cutter_glyph((rect.min.x + rect.max.x) / 2.0f, (rect.min.y + rect.max.y) / 2.0f, rgba_of(color));
  paint_steps(painter, steps);
}

namespace {

void paint_vbit_depth_box(widgets::Painter& painter, const tl::Box& box, double included_angle_deg,
                          double tip_diameter) {
  const tl::Rgba base = base_color();
  const auto steps = tl::vbit_cutter(box, {base, tl::multiply_linear(base, 0.1f), accent_color(), true, 0.5f,
                                           included_angle_deg, tip_diameter});
  paint_steps(painter, steps);
}

}  // namespace

void show_vbit_depth_diagram(double included_angle_deg, double tip_diameter) {
  paint_vbit_depth_box(widgets::frame_context().painter(), reserve(78.0f, 4.0f), included_angle_deg, tip_diameter);
}

void paint_vbit_depth_diagram(widgets::Painter& painter, const widgets::Rect& area, double included_angle_deg,
                              double tip_diameter) {
  // The same margin that show_vbit_depth_diagram reserves, so both ways of drawing give a 70 x 70
  // picture in a 78 x 78 area.
  constexpr float kInset = 4.0f;
  paint_vbit_depth_box(painter,
                       {area.min.x + kInset, area.min.y + kInset, area.max.x - kInset, area.max.y - kInset},
                       included_angle_deg, tip_diameter);
}

void show_tool_type_illustration(tl::ToolType type, double included_angle_deg, double tip_diameter) {
  // Indexed by the value of the kind, so the order must match ToolType, and a new kind needs a
  // name here.
  static constexpr const char* kNames[] = {"End Mill", "Ball Nose", "V-Bit", "Tapered Ball Nose", "Drill"};
  const tl::Box box = reserve(168.0f, 8.0f);
  // Asks about the area just reserved, so no other item may come between the two calls.
  const bool hovered = ImGui::IsItemHovered();
  paint_steps(widgets::frame_context().painter(),
              tl::kind_illustration(box, type, base_color(), accent_color(), included_angle_deg, tip_diameter));
  if (hovered) widgets::frame_context().show_tooltip(kNames[static_cast<std::size_t>(type)]);
}

}  // namespace app::tool_library_ui
