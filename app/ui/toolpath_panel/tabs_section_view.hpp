#pragma once
// The "Bridges / Tabs" groups: holding tabs of a CNC profile and bridges of
// a laser line, with the tab style picture, and the small field helpers the
// laser groups share with them.

#include <optional>
#include <string_view>

#include "app/model/toolpath_panel/tabs_section.hpp"
#include "app/ui/toolpath_panel/cnc_section_view.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::toolpath_panel_view {

// The CNC group, with its outputs handed on (placement keys, clearing,
// the copy into an edited toolpath).
void show_cnc_tabs_section(widgets::Region& ui, CncSectionContext& cx);

// The laser line's group; the edits are returned for the laser tab step.
toolpath_panel::TabEdits show_laser_tabs_section(widgets::Region& ui, CncSectionContext& cx,
                                                 std::size_t manual_count);

// The 78 x 78 picture of a "Regular" or "3D" tab.
widgets::Response cnc_tab_style_diagram(widgets::Region& ui, std::string_view style);

namespace panel_fields {

// A number field the full available width over `value`, its typed text
// kept while edited, held in [low, high]; true when the value changed.
bool value_field(widgets::Region& ui, ui_memory::UiMemory& memory, std::string_view control, float& value,
                 int decimals, float low, float high, std::string_view hover = {});
// The same for a whole number.
bool count_field(widgets::Region& ui, ui_memory::UiMemory& memory, std::string_view control, std::int32_t& value,
                 std::int32_t low, std::int32_t high, bool enabled = true);

void note(std::string_view name, const widgets::Rect& r);
void hover_label(widgets::Region& ui, std::string_view text, std::string_view hover);
void weak_label(widgets::Region& ui, std::string_view text);
void colored_label(widgets::Region& ui, std::string_view text, widgets::Color32 color);
// A label (with hover text) and a switch after it, the switch noted as
// `control`; true when the switch changed the flag.
bool switch_row(widgets::Region& ui, std::string_view text, std::string_view hover, bool& on,
                std::string_view control);
// An ImGui slider of `value` in [low, high] the given width; true when moved.
bool slider(widgets::Region& ui, std::string_view control, float& value, float low, float high, const char* format,
            float width);
// A two-option tab bar, each half noted for tests as `control` + "_first" / "_second".
std::optional<bool> two_options(widgets::Region& ui, std::string_view control, bool first_selected,
                                std::string_view first, std::string_view second);

}  // namespace panel_fields

}  // namespace app::toolpath_panel_view
