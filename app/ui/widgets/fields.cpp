/*
 * Builds text editors, headings, list-row labels and side-panel scroll bodies from ImGui input
 * widgets and the program's own regions and frames. The field functions fill an EditorOptions and
 * end in add_editor, which lets ImGui edit the caller's string. In the dark theme single-line
 * fields pass through boxed_editor first, while the multi-line field draws a frame in both themes.
 * The Response handed back describes the editor, not the box round it, so a unit or hint painted
 * afterwards is placed from that inner rectangle.
 */
#include "app/ui/widgets/fields.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "app/model/slots/app_slots.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/text_fit.hpp"

namespace app::widgets {
namespace {

using theme::Color32;

constexpr float kFieldHeight = 24.0f;

Color32 hex(std::uint32_t rgb) { return Color32::hex(rgb); }

// Settings of one add_editor call. An id of 0 takes the region's next automatic id, the hint is
// read only for single-line editors, and a multi-line editor uses height as given, without the
// one-line fallback.
struct EditorOptions {
  float width = 0.0f;
  float height = 0.0f;  // 0: one line of the font plus the margins
  bool own_frame = true;  // ImGui's frame (light) or none (inside our box)
  bool password = false;
  bool multiline = false;
  std::optional<std::string_view> hint;
  std::uint32_t id = 0;
};

// ImGui's editor at the region's cursor; the region takes its rectangle.
Response add_editor(Region& region, std::string& text, const EditorOptions& o) {
  Response r;
  // Without an ImGui context or window no space is taken and the default Response goes back.
  if (ImGui::GetCurrentContext() == nullptr || ImGui::GetCurrentWindow() == nullptr) return r;
  const float font = ImGui::GetFontSize();
  float pad_y = kEditorMarginY;
  // Splits the spare height above and below the text: 30 asked with a 13-point font gives 8.5 on
  // each side, and 13 + 17 = 30. A height below the font's gives padding 0, so the field is never
  // shorter than its line.
  if (!o.multiline && o.height > 0.0f) pad_y = std::max((o.height - font) * 0.5f, 0.0f);
  int colors = 0;
  if (!o.own_frame) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0);
    colors = 3;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kEditorMarginX, pad_y));
  if (!o.own_frame) ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  const float height = o.multiline ? o.height : font + 2.0f * pad_y;
  const Rect place = region.allocate_space({std::max(o.width, 1.0f), height});
  ImGui::SetCursorScreenPos(ImVec2(place.min.x, place.min.y));
  // All editors share the label ##editor, so the pushed id is what tells them apart within a
  // window.
  ImGui::PushID(static_cast<int>(o.id != 0 ? o.id : region.next_auto_id()));
  ImGuiInputTextFlags flags = o.password ? ImGuiInputTextFlags_Password : 0;
  bool changed = false;
  if (o.multiline) {
    changed = ImGui::InputTextMultiline("##editor", &text, ImVec2(place.width(), place.height()), flags);
  } else {
    ImGui::SetNextItemWidth(place.width());
    if (o.hint) {
      // A string_view need not end in a null character, which ImGui's C-string parameter requires,
      // hence the copy.
      const std::string hint(*o.hint);
      changed = ImGui::InputTextWithHint("##editor", hint.c_str(), &text, flags);
    } else {
      changed = ImGui::InputText("##editor", &text, flags);
    }
  }
  // ImGui's item queries refer to the last submitted item, so these reads must come before another
  // one is submitted.
  r.id = ImGui::GetItemID();
  ImGui::PopID();
  // The count must match the pushes: padding alone, or padding and border size when ImGui's frame
  // is off.
  ImGui::PopStyleVar(o.own_frame ? 1 : 2);
  if (colors) ImGui::PopStyleColor(colors);
  const ImVec2 mn = ImGui::GetItemRectMin();
  const ImVec2 mx = ImGui::GetItemRectMax();
  r.rect = {{mn.x, mn.y}, {mx.x, mx.y}};
  r.changed = changed;
  r.hovered = ImGui::IsItemHovered();
  r.focused = ImGui::IsItemActive();
  r.clicked = ImGui::IsItemClicked();
  r.enabled = region.enabled();
  if (r.hovered) region.request_cursor(r, CursorShape::text);
  return r;
}

// The dark box of `box_size` at the cursor with the editor filling it.
Response boxed_editor(Region& region, Vec2 box_size, std::string& text, EditorOptions o) {
  o.own_frame = false;
  Response editor;
  const Frame frame = text_field_frame();
  region.cell(box_size, Direction::left_to_right, [&](Region& cell) {
    frame.show(cell, [&](Region& inner) {
      // The insets hold margin and stroke, so a box 24 high leaves 24 - 3 - 3 = 18 inside. Without
      // taking them off, the frame would make the finished box larger than box_size.
      const float inner_h = box_size.y - frame.inset_top() - frame.inset_bottom();
      inner.set_min_size({box_size.x - frame.inset_left() - frame.inset_right(), inner_h});
      inner.set_row_height(inner_h);
      o.width = inner.available_width();
      editor = add_editor(inner, text, o);
    });
  });
  return editor;
}

}  // namespace

Frame text_field_frame() {
  Frame f;
  f.stroke = {1.0f, hex(0x383A44)};
  f.inner_margin = {5, 5, 2, 2};
  f.fill = hex(0x282931);
  f.rounding = Rounding::same(8.0f);
  return f;
}

Frame multiline_field_frame(bool dark) {
  if (dark) return text_field_frame();
  Frame f;
  f.stroke = {1.0f, hex(0xDCDFE6)};
  f.inner_margin = {5, 5, 3, 3};
  f.fill = hex(0xFFFFFF);
  f.rounding = Rounding::same(4.0f);
  return f;
}

Response shape_menu_text_edit_sized_with_hint(Region& region, Vec2 size, std::string& text,
                                              std::optional<std::string_view> hint) {
  EditorOptions o;
  o.hint = hint;
  // The dark box is raised to 24 when less is asked; the light editor follows size.y, where 0
  // means one line plus margins.
  if (region.dark()) return boxed_editor(region, {size.x, std::max(size.y, kFieldHeight)}, text, o);
  o.width = size.x;
  o.height = size.y;
  return add_editor(region, text, o);
}

Response unit_text_field(Region& region, std::string& text, std::string_view unit, float width) {
  Response r = shape_menu_text_edit_sized_with_hint(region, {width, kFieldHeight}, text);
  if (!unit.empty() && region.is_visible(r.rect)) {
    // The box in the dark theme is the editor's rectangle grown by the frame.
    const Frame f = text_field_frame();
    // In both themes the unit ends 8 inside the field's right edge. For a field from 0 to 100 the
    // dark editor ends at 94, the inset of 6 brings back 100, and the text ends at 92.
    const float right = region.dark() ? r.rect.max.x + f.inset_right() : r.rect.max.x;
    const Vec2 ts = text_size(unit, 11.0f);
    region.painter().text({right - 8.0f - ts.x, r.rect.center().y - ts.y * 0.5f}, 11.0f,
                          theme::weak_text_color(region.dark()), unit);
  }
  return r;
}

Response shape_menu_text_edit_singleline_inner(Region& region, std::string& text, bool password,
                                               std::optional<std::string_view> identity) {
  EditorOptions o;
  o.password = password;
  if (identity) o.id = region.make_id(*identity);
  if (region.dark()) return boxed_editor(region, {region.available_width(), kFieldHeight}, text, o);
  o.width = region.available_width();
  return add_editor(region, text, o);
}

Response shape_menu_text_multiline(Region& region, std::string& text, int rows,
                                   std::optional<std::string_view> hint) {
  Response editor;
  const float line = ImGui::GetCurrentContext() != nullptr ? ImGui::GetTextLineHeight() : 13.0f;
  // Counted before the editor runs, so a line break typed in this frame makes the field taller in
  // the next one.
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  multiline_field_frame(region.dark()).show(region, [&](Region& inner) {
    const float avail = inner.available_width();
    // An unbounded or empty width is not forced on the region.
    if (std::isfinite(avail) && avail > 0.0f) inner.set_width(avail);
    EditorOptions o;
    o.own_frame = false;
    o.multiline = true;
    o.width = inner.available_width();
    // The row count is a minimum: with rows at 3, a one-line text gets 3 lines and a text with
    // five line breaks gets 6.
    o.height = float(std::max(rows, lines)) * line + 2.0f * kEditorMarginY;
    editor = add_editor(inner, text, o);
  });
  // ImGui has no hint for a multi-line field: it is painted where the first
  // line begins while the field is empty.
  if (hint && text.empty() && region.is_visible(editor.rect)) {
    // Uses the editor's font size and margins, so typed text starts where the hint stood. The text
    // is tested after the edit, so the first typed character hides the hint in the same frame.
    const float points = ImGui::GetCurrentContext() != nullptr ? ImGui::GetFontSize() : 13.0f;
    region.painter().text({editor.rect.min.x + kEditorMarginX, editor.rect.min.y + kEditorMarginY}, points,
                          theme::weak_text_color(region.dark()), *hint);
  }
  return editor;
}

namespace {

// The layout adds its own item spacing after the label, so the gap below a heading is that spacing
// plus 8.
void heading(Region& region, std::string_view text, Color32 color) {
  region.add_space(4.0f);
  LabelStyle style;
  style.color = color;
  label(region, text, style);
  region.add_space(8.0f);
}

}  // namespace

void section_heading(Region& region, std::string_view text) {
  heading(region, text, theme::secondary_label_color(region.dark()));
}

void left_toolbar_section_heading(Region& region, std::string_view text) {
  heading(region, text, region.style().visuals.text);
}

Response sidebar_list_row_truncated_clickable_label(Region& region, bool selected, std::string_view text,
                                                     float width) {
  const float w = std::max(width, 1.0f);
  const std::string shown = elide_text_to_width(region, text, w);
  const bool truncated = shown != text;
  Response r = region.allocate({w, region.style().spacing.interact_height}, Sense::click);
  r.truncated = truncated;
  if (region.is_visible(r.rect)) {
    // Chosen after allocate, because the visuals depend on the hover and focus found there.
    const theme::WidgetVisuals vis = selectable_visuals(region.style(), r, selected);
    Painter& p = region.painter();
    if (selected || r.hovered || r.focused) {
      // The background may reach past the row without changing the layout, and is painted first so
      // that the text lies on top.
      const Rect bg = r.rect.expand(vis.expansion);
      const Rounding round = Rounding::same(vis.corner_radius);
      p.rect_filled(bg, vis.weak_bg_fill, round);
      if (vis.bg_stroke.width > 0.0f && vis.bg_stroke.color.a > 0) p.rect_stroke(bg, vis.bg_stroke.color, round, vis.bg_stroke.width);
    }
    if (truncated) region.show_hover_text(r, std::string(text));
    const Vec2 ts = text_size(shown, 13.0f);
    p.text({r.rect.min.x, r.rect.center().y - ts.y * 0.5f}, 13.0f, vis.fg_stroke.color, shown);
  }
  return r;
}

Frame left_panel_scroll_frame(bool compact) {
  Frame f;
  const std::int8_t side = compact ? 2 : 8;
  f.inner_margin = {side, side, 0, 0};
  return f;
}

void left_panel_scroll_body(Region& region, bool compact, const std::function<void(Region&, bool)>& toolbar) {
  left_panel_scroll_frame(compact).show(region, [&](Region& inner) {
    // Claims the full width, so a narrow toolbar does not shrink the frame.
    inner.set_width(inner.available_width());
    toolbar(inner, compact);
  });
}

void right_panel_scroll_body(Region& region, ui_memory::UiMemory& memory, const std::function<void(Region&)>& sidebar) {
  const float scroll = ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentWindow() != nullptr
                           ? ImGui::GetScrollY()
                           : 0.0f;
  // Stored before the sidebar runs, so a read of the slot from inside it gets this frame's value.
  // A bottom of 300 scrolled by 50 gives 350.
  memory.set(slots::right_panel_viewport_bottom, region.max_rect().max.y + scroll);
  Frame f;
  f.inner_margin = {4, 8, 0, 0};
  f.show(region, [&](Region& inner) { sidebar(inner); });
}

}  // namespace app::widgets
