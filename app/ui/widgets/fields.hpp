#pragma once
// Text fields, headings, shortened list-row labels and the bodies of the
// side panels' scroll areas. The editors edit the caller's text in place;
// ImGui keeps the cursor and selection of a focused editor under its id.
// In the dark theme the program draws its own box round ImGui's editor; in
// the light theme the editor keeps ImGui's own look.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::widgets {

// The dark box of single-line fields: #282931, 1 point #383A44, radius 8,
// margins 5, 5, 2, 2.
Frame text_field_frame();
// The box of the multi-line editor in the region's theme.
Frame multiline_field_frame(bool dark);
// ImGui's own text margins inside our boxes.
inline constexpr float kEditorMarginX = 4.0f;
inline constexpr float kEditorMarginY = 2.0f;

Response shape_menu_text_edit_sized_with_hint(Region& region, Vec2 size, std::string& text,
                                              std::optional<std::string_view> hint = std::nullopt);
// A field of width × 24 with the unit painted inside its right end.
Response unit_text_field(Region& region, std::string& text, std::string_view unit, float width);
// A field as wide as the region; `password` masks what it shows; `identity`
// names the editor (its cursor and focus follow the name, not the place).
Response shape_menu_text_edit_singleline_inner(Region& region, std::string& text, bool password = false,
                                               std::optional<std::string_view> identity = std::nullopt);
Response shape_menu_text_multiline(Region& region, std::string& text, int rows,
                                   std::optional<std::string_view> hint = std::nullopt);

void section_heading(Region& region, std::string_view text);
void left_toolbar_section_heading(Region& region, std::string_view text);

Response sidebar_list_row_truncated_clickable_label(Region& region, bool selected, std::string_view text,
                                                     float width);

// Side panel scroll bodies, run inside the panel's scroll area (the
// current ImGui window). The left one has margins of 2 (compact) or 8; the
// right one writes "right_panel_scroll_viewport_bottom_y_v1" (the region's
// maximum bottom plus the area's scroll offset) and has margins 4 and 8.
Frame left_panel_scroll_frame(bool compact);
void left_panel_scroll_body(Region& region, bool compact, const std::function<void(Region&, bool)>& toolbar);
void right_panel_scroll_body(Region& region, ui_memory::UiMemory& memory, const std::function<void(Region&)>& sidebar);

}  // namespace app::widgets
