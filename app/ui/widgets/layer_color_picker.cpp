/*
 * Draws a colour swatch that toggles a floating picker and hands the picked colour back as bytes.
 * Each frame the button fetches a working colour from the interface memory, lets an open picker
 * edit it and ends with finish_frame, whose result goes to the caller. On the way the colour takes
 * three forms: the hsva the button holds, the hsvag the controls edit, and the bytes used for the
 * number fields and for painting.
 */
#include "app/ui/widgets/layer_color_picker.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets::layer_color_picker {
namespace {

Color32 color32(Rgba8 c) { return {c.r, c.g, c.b, c.a}; }

// ImGui sets this flag in NewFrame and clears it in EndFrame; widgets may be submitted only in
// between.
bool imgui_frame_running() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && g->WithinFrameScope;
}

// Empty when ImGui has no usable mouse position; the picker then leaves its colour alone.
std::optional<Vec2> pointer() {
  if (!imgui_frame_running() || !ImGui::IsMousePosValid()) return std::nullopt;
  const ImVec2 p = ImGui::GetIO().MousePos;
  return Vec2{p.x, p.y};
}

layer_color_picker::Rect model_rect(const widgets::Rect& r) { return {r.min.x, r.min.y, r.max.x, r.max.y}; }
widgets::Rect ui_rect(const layer_color_picker::Rect& r) { return {{r.min_x, r.min_y}, {r.max_x, r.max_y}}; }

// Vertices are converted in their order, so the mesh's indices hold for the new list as they are.
void paint_mesh(Painter& painter, const Mesh& mesh) {
  std::vector<ColoredVertex> vertices;
  vertices.reserve(mesh.vertices.size());
  for (const MeshVertex& v : mesh.vertices) vertices.push_back({{v.x, v.y}, color32(v.color)});
  painter.mesh(vertices, mesh.indices);
}

// An outline centred on the edge, square corners; none for a width of 0 or less.
void outline(Painter& painter, const widgets::Rect& r, const theme::Stroke& stroke) {
  if (stroke.width > 0.0f) painter.rect_stroke(r, stroke.color, Rounding{}, stroke.width);
}

// The copy button: the clipboard pictogram on a small button.
Response copy_button(Region& row) {
  const float side = row.style().spacing.interact_height;
  Response r = row.allocate({side, side}, Sense::click);
  if (row.is_visible(r.rect)) {
    const theme::WidgetVisuals v = widget_visuals(row.style(), r);
    row.painter().rect_filled(r.rect, v.weak_bg_fill, Rounding::same(v.corner_radius));
    if (imgui_frame_running()) {
      // The icon keeps 2 points free on each side: a button of 18 holds an icon of 14.
      const float icon = side - 4.0f;
      theme::paint_clipboard_icon(ImGui::GetWindowDrawList(), ImVec2(r.rect.min.x + 2.0f, r.rect.min.y + 2.0f), icon,
                                  v.fg_stroke.color);
    }
  }
  row.show_hover_text(r, "Click to copy color values");
  return r;
}

// One integer drag field 0..255 with a prefix, changing by 0.5 per point.
bool byte_field(Region& row, const char* id, const char* format, std::uint8_t& value, float width) {
  // Without a frame the field still takes its space, so the rest of the row lies where it
  // otherwise would.
  if (!imgui_frame_running()) {
    row.allocate_space({width, row.style().spacing.interact_height});
    return false;
  }
  // ImGui draws at its own cursor and knows nothing of the region's. The cursor is set from the
  // region before the field, and the region is moved past the drawn rectangle after it, or the
  // next item would overlap the field.
  const Vec2 at = row.cursor();
  ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
  ImGui::SetNextItemWidth(width);
  int v = value;
  // The clamp flag also holds numbers typed into the field to 0..255, which dragging limits alone
  // do not.
  const bool changed = ImGui::DragInt(id, &v, 0.5f, 0, 255, format, ImGuiSliderFlags_AlwaysClamp);
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  row.advance_past({{min.x, min.y}, {max.x, max.y}});
  if (changed) value = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  return changed;
}

}  // namespace

// --- painting ------------------------------------------------------------------

void show_color_at(Painter& painter, Rgba8 color, const widgets::Rect& rect, Rounding rounding) {
  // Alpha is forced to full, so a translucent colour shows its plain red, green and blue.
  color.a = 255;
  painter.rect_filled(rect, color32(color), rounding);
}

void background_checkers(Painter& painter, const widgets::Rect& rect) {
  for (const ColoredRect& square : checkerboard(model_rect(rect))) {
    painter.rect_filled(ui_rect(square.rect), color32(square.color), Rounding{});
  }
}

// --- the picker body -------------------------------------------------------------

void color_picker_hsvag_2d(Region& ui, HsvagColor& color, float width) {
  const theme::Style& style = ui.style();
  const float strip_height = style.spacing.interact_height;

  // Byte row.
  Rgba8 bytes = to_rgba8(color);
  bool bytes_changed = false;
  ui.horizontal([&](Region& row) {
    const Response copy = copy_button(row);
    if (copy.clicked && imgui_frame_running()) ImGui::SetClipboardText(copy_text(bytes).c_str());
    // The copy button is as wide as the strip is high, and three gaps separate the four items: a
    // width of 275, a height of 18 and gaps of 8 leave (275 - 18 - 24) / 3, about 77.7 points a
    // field.
    const float field = std::max((width - strip_height - 3.0f * row.spacing().x) / 3.0f, 1.0f);
    bytes_changed |= byte_field(row, "##red", "R %d", bytes.r, field);
    bytes_changed |= byte_field(row, "##green", "G %d", bytes.g, field);
    bytes_changed |= byte_field(row, "##blue", "B %d", bytes.b, field);
  });
  // Only an edited field rebuilds the colour from bytes. Doing so every frame would lose what
  // bytes cannot hold, such as the hue of a grey.
  if (bytes_changed) color = from_bytes(bytes);

  // Preview.
  Response preview = ui.allocate({width, strip_height}, Sense::hover);
  if (ui.is_visible(preview.rect)) show_color_at(ui.painter(), to_rgba8(color), preview.rect, Rounding{});
  ui.show_hover_text(preview, "Selected color");

  // Taken after the byte fields and before the strip below, so a hue picked on the strip reaches
  // this area in the next frame.
  const HsvagColor reference{color.h, color.s, color.v, 1.0f};
  const std::optional<Vec2> at = pointer();

  // Saturation-value area.
  Response area = ui.allocate({width, width}, Sense::click_and_drag);
  // The press, the hold and the release all pick, so a short click sets the colour without any
  // dragging.
  if ((area.pressed || area.dragged || area.clicked) && at) {
    pick_saturation_value(color, model_rect(area.rect), at->x, at->y);
  }
  if (ui.is_visible(area.rect)) {
    Painter& painter = ui.painter();
    const theme::WidgetVisuals v = widget_visuals(style, area);
    paint_mesh(painter, saturation_value_mesh(model_rect(area.rect), reference.h));
    outline(painter, area.rect, v.bg_stroke);
    const HsvagColor marker{reference.h, color.s, color.v, 1.0f};
    // Value grows upwards while screen y grows downwards, hence the subtraction. In a square of
    // 275 points, s = 0.25 and v = 1 put the marker on the top edge, 68.75 points from the left.
    const Vec2 centre{area.rect.min.x + color.s * area.rect.width(), area.rect.max.y - color.v * area.rect.height()};
    const float radius = area.rect.width() / 12.0f;
    painter.circle_filled(centre, radius, color32(to_rgba8(marker)));
    if (v.fg_stroke.width > 0.0f) painter.circle_stroke(centre, radius, color32(contrast_color(marker)), v.fg_stroke.width);
  }

  // Hue strip.
  Response strip = ui.allocate({width, strip_height}, Sense::click_and_drag);
  if ((strip.pressed || strip.dragged || strip.clicked) && at) pick_hue(color, model_rect(strip.rect), at->x);
  if (ui.is_visible(strip.rect)) {
    Painter& painter = ui.painter();
    const theme::WidgetVisuals v = widget_visuals(style, strip);
    background_checkers(painter, strip.rect);
    paint_mesh(painter, hue_strip_mesh(model_rect(strip.rect)));
    outline(painter, strip.rect, v.bg_stroke);
    const HsvagColor marker{color.h, 1.0f, 1.0f, 1.0f};
    const float x = strip.rect.min.x + color.h * strip.rect.width();
    // The tip lies at mid height and the base on the lower edge: a strip 18 points high gives q =
    // 4.5 and a base 9 points wide.
    const float q = strip.rect.height() / 4.0f;
    const Vec2 triangle[] = {{x, strip.rect.center().y}, {x + q, strip.rect.max.y}, {x - q, strip.rect.max.y}};
    painter.convex_filled(triangle, color32(to_rgba8(marker)));
    if (v.fg_stroke.width > 0.0f) {
      painter.polyline(triangle, color32(contrast_color(marker)), v.fg_stroke.width, true);
    }
  }
  ui.show_hover_text(strip, "Hue");
  // No control here edits alpha, so the colour always leaves the picker opaque.
  color.a = 1.0f;
}

bool color_picker_hsva_2d(Region& ui, HsvaColor& color, float width) {
  HsvagColor shown = to_hsvag(color);
  Region column = ui.child(Direction::top_down);
  color_picker_hsvag_2d(column, shown, width);
  ui.end_child(column);
  // Change is judged by comparing the colour after the conversion there and back, not by whether a
  // control was touched.
  const HsvaColor result = to_hsva(shown);
  if (result == color) return false;
  color = result;
  return true;
}

// --- the button ----------------------------------------------------------------

std::uint32_t popup_id(std::uint32_t button_id) { return ImHashStr("popup", 0, button_id); }

// A popup without a stored entry counts as closed.
bool popup_open(const ui_memory::UiMemory& memory, std::uint32_t popup) {
  return memory.get_or(slots::color_picker_popup_open.at(popup), false);
}

Response color_edit_button_srgb_with_rounding(Region& ui, ui_memory::UiMemory& memory, std::array<std::uint8_t, 3>& rgb,
                                              Rounding rounding) {
  HsvaColor working = working_color(memory, Rgba8{rgb[0], rgb[1], rgb[2], 255});
  // The id is drawn ahead of the allocation because the open state, which decides the swatch's
  // look, is stored under it. Passing it on to allocate keeps a second id from being used up.
  const std::uint32_t button_id = ui.next_auto_id();
  const std::uint32_t popup = popup_id(button_id);
  bool open = popup_open(memory, popup);

  const theme::Style& style = ui.style();
  Response r = ui.allocate({style.spacing.interact_width, style.spacing.interact_height}, Sense::click, button_id);
  if (ui.is_visible(r.rect)) {
    const theme::WidgetVisuals v = open ? style.visuals.open : widget_visuals(style, r);
    // The swatch is painted before the picker runs, so a colour picked in this frame shows on it
    // in the next one.
    show_color_at(ui.painter(), to_rgba8(to_linear(working)), r.rect.expand(v.expansion), rounding);
  }
  if (r.clicked) open = !open;

  if (open && imgui_frame_running()) {
    // The popup id in the name gives every button's picker an ImGui window of its own.
    const std::string name = "##color_picker_" + std::to_string(popup);
    ImGui::SetNextWindowPos(ImVec2(r.rect.max.x, r.rect.max.y));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    // Begin reads the padding, so it must be pushed before; it is popped at once because only this
    // window goes without. The margin inside comes from the Frame below.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::Begin(name.c_str(), nullptr, kFlags);
    ImGui::PopStyleVar();
    // Raised every frame while open, or a window focused later could cover the picker.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    widgets::Rect area;
    {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // The content's size is not known beforehand, so the region has no right or bottom limit and
      // its used rectangle tells the size afterwards.
      const float inf = std::numeric_limits<float>::infinity();
      Region inner(widgets::Rect{{at.x, at.y}, {inf, inf}}, Direction::top_down, theme::current_style(), popup);
      const theme::Visuals& vis = inner.style().visuals;
      Frame frame;
      frame.fill = vis.window_fill;
      frame.stroke = vis.window_stroke;
      frame.rounding = Rounding::same(vis.menu_radius);
      frame.shadow = vis.popup_shadow;
      frame.inner_margin = Margin::same(6);
      frame.show(inner, [&](Region& content) {
        if (color_picker_hsva_2d(content, working, kPickerWidth)) r.changed = true;
      });
      area = inner.min_rect();
      ImGui::Dummy(ImVec2(std::max(area.width(), 0.0f), std::max(area.height(), 0.0f)));
    }
    ImGui::End();
    // In the frame of the opening click the mouse was pressed on the button, outside the picker's
    // area, and the test below would close the popup at once.
    if (!r.clicked) {
      const ImGuiIO& io = ImGui::GetIO();
      // The place of the press counts, not that of the release, so a drag that starts in the
      // picker and ends outside leaves it open.
      const Vec2 pressed_at{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
      const bool click_outside = ImGui::IsMouseReleased(0) && !area.contains(pressed_at);
      const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
      if (escape) keyboard_shortcuts::mark_escape_consumed(memory);
      if (click_outside || escape) open = false;
    }
  }
  memory.set(slots::color_picker_popup_open.at(popup), open);

  const Rgba8 result = finish_frame(memory, working);
  rgb = {result.r, result.g, result.b};
  return r;
}

}  // namespace app::widgets::layer_color_picker
