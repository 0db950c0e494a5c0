#pragma once
// Sections shared by the shape editors and draft panels of the right
// column: a heading over two labelled number fields side by side, and the
// Name, Position, Size, Rotation, Corner Radius, count, star and polyline
// sections built on it. Each edits the caller's texts in place; "changed"
// arguments are set (never cleared) when a section's text changed.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/shape_editor_fields.hpp"
#include "app/model/drawing_ops/shape_editor_forms.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/ui/widgets/layout.hpp"

namespace app::drawing_ops {

enum class DecimalField { signed_number, unsigned_number };

// Where the two fields of a paired row were placed.
struct PairedRowPlaces {
  widgets::Rect left_field;
  widgets::Rect right_field;
};

// A heading (none when empty), then two columns each holding its label
// (wrapped in the column, both labels given the same height so the fields
// line up) above its field. The labels are templates whose "{}" takes the
// unit. Typed text is filtered as a signed or unsigned decimal. Returns
// whether either text changed.
bool paired_field_row(widgets::Region& ui, std::string_view heading, std::string_view left_label,
                      std::string_view right_label, std::string& left_text, std::string& right_text,
                      DecimalField kind, std::string_view unit, PairedRowPlaces* places = nullptr);

// A single-line number field of `width` × 24 whose typed text is filtered;
// noted under `control`. Returns whether the text changed.
bool decimal_field(widgets::Region& ui, std::string& text, DecimalField kind, float width, std::string_view control);

// Heading "Name" over a field as wide as the section; never a change.
void name_section(widgets::Region& ui, std::string& name);
// Heading "Rotation", "Angle (degrees):" and a signed field.
void rotation_section(widgets::Region& ui, std::string& rotation, bool& changed);
// "Position": X and Y, signed.
void position_section(widgets::Region& ui, std::string& x, std::string& y, std::string_view unit, bool& changed);
// "Size": width and height, unsigned.
void size_section(widgets::Region& ui, std::string& width, std::string& height, std::string_view unit, bool& changed);

// The circle's and polygon's "Size": "Diameter ({}):" or "Radius ({}):"
// over an unsigned field with the "Use Diameter" switch beside it, or under
// it when the row is too narrow. A toggle sets the checkbox-interaction
// flag and stores it below `form`; the number is not converted.
void diameter_size_section(widgets::Region& ui, ui_memory::UiMemory& memory, ui_memory::Id form,
                           bool& use_diameter, std::string_view unit, std::string& size,
                           bool& checkbox_interaction);
// The ellipse editor's "Size": the "Use Diameter" switch, then the two
// sizes as radii or diameters.
void ellipse_editor_size_section(widgets::Region& ui, ui_memory::UiMemory& memory, ui_memory::Id form,
                                 bool& use_diameter, std::string_view unit, std::string& size_x,
                                 std::string& size_y, bool& checkbox_interaction);
// The ellipse editor's "Rotation": "Degrees:" and a signed field; no flag.
void ellipse_editor_rotation_section(widgets::Region& ui, std::string& rotation);

// The four corner radii of a rectangle: one radius beside "Internal
// Corners" while the corners share it, else a field per corner; "Set
// Individual Corners" switches between them. `panel` scopes the remembered
// single text and switch. True only when "Internal Corners" was toggled,
// which gives all four corners the switch's value.
bool draw_corner_radius_inputs(widgets::Region& ui, ui_memory::UiMemory& memory, ui_memory::Id panel,
                               std::array<std::string, 4>& corners, std::array<bool, 4>& internal, int decimals,
                               const RectangleNumbers& rectangle);
// What the rectangle editor stores when it fills the form: the single
// text and whether the corners start separate.
void remember_corner_radius_choice(ui_memory::UiMemory& memory, ui_memory::Id panel,
                                   const std::array<std::string, 4>& corners, bool individual);
// "Corner Radius" of the editor: a toggle of "Internal Corners" sets the
// changed flag.
void corner_radius_section(widgets::Region& ui, ui_memory::UiMemory& memory, ui_memory::Id panel,
                           state::ShapeEditForm& form, int decimals, bool& changed);
// "Corner Radius" of "New Square": a toggle goes straight into the draft.
void draft_corner_radius_section(widgets::Region& ui, ui_memory::UiMemory& memory, ui_memory::Id panel,
                                 state::ShapeEditForm& form, int decimals, std::optional<state::SquareDraft>& draft);

// Heading (e.g. "Sides", "Points"), "Count:" and an unsigned field; no flag.
void count_section(widgets::Region& ui, std::string_view heading, std::string& count);
// Position, Size (outer radius and inner percent), Points and Rotation of
// both star panels.
void show_star_param_fields(widgets::Region& ui, state::ShapeEditForm& form, std::string_view unit, bool& changed);

// ---- Polylines -------------------------------------------------------------

// "Input Mode": "Angle/Length" or "End X/Y", kept under
// "polyline_input_mode".
void polyline_input_mode_section(widgets::Region& ui, ui_memory::UiMemory& memory);
// "Next Point" in the given mode with "Add Point", "Undo Last Point" and,
// from 2 points, "Return to Start Position".
void polyline_next_point_section(widgets::Region& ui, bool end_mode, PolylineEntryTexts& texts,
                                 std::vector<core::geometry::PointF32>& points);
// "Starting Point" with "Set Start Point".
void polyline_starting_point_section(widgets::Region& ui, PolylineEntryTexts& texts,
                                     std::vector<core::geometry::PointF32>& points);
// "Path winding" with its two choices.
void path_winding_section(widgets::Region& ui, bool& clockwise);
// "Points ({})": a scrolled list, at most 300 tall, of X and Y fields per
// point. Returns the list's rectangle.
widgets::Rect polyline_points_section(widgets::Region& ui, ui_memory::UiMemory& memory, PolylineEditTexts& texts,
                                      bool& changed);

}  // namespace app::drawing_ops
