#pragma once
// The rules behind the shape editor sections of the right column: the
// shared selection records of the drawings tab, the layout of the paired
// field rows, the typed-number filters, the corner radius texts of a
// rectangle, reading the new-shape form into its drafts, and the polyline
// point entry. Plain code: the show_ functions call these and only draw.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/work_limits.hpp"

namespace app::drawing_ops {

// ---- Selection records shared by the drawings tab and the shape panels -----

namespace selection_records {

using Indices = std::vector<std::size_t>;

// The canvas selection becomes [index].
void select_one(ui_memory::UiMemory& memory, std::size_t index);
// The canvas selection becomes [index - 1]; callers pass an index of at
// least 1, and 0 selects 0.
void select_previous(ui_memory::UiMemory& memory, std::size_t index);
// Both the canvas selection and the list panels' selection become `list`.
void select_list_in_both(ui_memory::UiMemory& memory, const Indices& list);
// The flag takes `flag_value`, the canvas selection becomes `list`, and the
// list panels' selection too when `also_list` is set.
void apply_list_selection(ui_memory::UiMemory& memory, ui_memory::TypedId<bool> flag, bool flag_value,
                          const Indices& list, bool also_list);
// Both selections removed.
void clear_both_selections(ui_memory::UiMemory& memory);
// Every index found in `dropped` removed from the canvas selection, the
// others kept in order; nothing when the selection is absent or no list.
void drop_from_selection(ui_memory::UiMemory& memory, const Indices& dropped);
// The flag becomes false and the canvas selection is removed.
void close_with_cleared_selection(ui_memory::UiMemory& memory, ui_memory::TypedId<bool> flag);
// The layer whose name field is to take the focus; none when absent or of
// another type.
std::optional<std::size_t> focus_request(const ui_memory::UiMemory& memory);
void remove_focus_request(ui_memory::UiMemory& memory);
// Asks for the focus on the last of `layer_count` layers (none for 0).
void request_focus_on_last_layer(ui_memory::UiMemory& memory, std::size_t layer_count);
// Both draft placement entries removed.
void end_draft_placement(ui_memory::UiMemory& memory);

}  // namespace selection_records

// ---- Field layout -------------------------------------------------------------

// The widths of a two-column field row in `available` points: each column
// floor(max((available - 8) / 2, 1)) wide, each field as wide as its column
// but at most 118.
struct PairedRowWidths {
  float column = 1.0f;
  float field = 1.0f;
};
PairedRowWidths paired_row_widths(float available);

// ---- Typed numbers -----------------------------------------------------------

// Digits, the first ".", at most three digits after it and a "-" only as
// the first character of the typed text; everything else dropped.
std::string filter_signed_decimal(std::string_view text);
// The same with every "-" dropped.
std::string filter_unsigned_decimal(std::string_view text);

// A count typed as a whole number with an optional leading "+" (blanks
// around it allowed); none for anything else, such as "5.5" or "-3".
std::optional<std::uint32_t> read_count(std::string_view text);

// The most points a star may have: each point makes two corners, and a
// star has no more corners than a polygon may have sides.
inline constexpr std::uint32_t kMaxStarPoints =
    static_cast<std::uint32_t>(core_types::work_limits::kMaxPolygonSides / 2);

// ---- Rectangle corner radii ----------------------------------------------

// The five numbers of a rectangle form: X, Y, width, height, rotation, each
// text read as a number, 0 when it does not read.
struct RectangleNumbers {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float rotation = 0.0f;
};
RectangleNumbers rectangle_numbers(const state::ShapeEditForm& form);

// When all four texts read, the radii are limited against the rectangle
// and all four rewritten with `decimals`; otherwise nothing changes.
void clamp_square_corner_radius_strings(std::array<std::string, 4>& corners, int decimals,
                                        const RectangleNumbers& rectangle);

// The single-radius field edited to `typed`: the text filtered as an
// unsigned number; when it reads, all four corners take the same radius cut
// to the largest that all four can share, with `decimals`; otherwise all
// four take the filtered text. Returns the single text (the first corner's).
std::string apply_single_corner_radius(std::string_view typed, std::array<std::string, 4>& corners, int decimals,
                                       const RectangleNumbers& rectangle);

// After the "Internal Corners" switch of "New Square" toggled: the draft
// takes the form's four flags, and each corner text that reads as a number
// of at least 0 becomes that corner's radius; other radii stay.
void copy_corner_switch_to_square_draft(const state::ShapeEditForm& form, state::SquareDraft& draft);

// ---- Reading the new-shape form into the drafts --------------------------

// A stored rotation: 0 for a value that is not finite, else the remainder
// of a / 360 with a's sign, and 0 when its size is below 0.0001 or at least
// 359.9999.
float draft_rotation(float degrees);

// Each reads what reads; a text that does not read leaves its value.
void read_square_draft(const state::ShapeEditForm& form, state::SquareDraft& draft);
void read_circle_draft(const state::ShapeEditForm& form, state::CircleDraft& draft);
void read_ellipse_draft(const state::ShapeEditForm& form, state::EllipseDraft& draft);
void read_polygon_draft(const state::ShapeEditForm& form, state::PolygonDraft& draft);
// The star draft keeps its inner radius as a share of the outer one: the
// inner percent / 100, clamped to [0, 1]. Its outer radius takes only a
// value above 0.
void read_star_draft(const state::ShapeEditForm& form, state::StarDraft& draft);

// ---- The star editor's preview ----------------------------------------------

// Marks the star editor open for this frame with the star its texts
// describe.
void show_star_edit_preview(ui_memory::UiMemory& memory, const state::StarDraft& star);
// The star the canvas previews: the star being drafted, else the star of
// the open star editor (none once "star_edit_overlay" is gone).
std::optional<state::StarDraft> star_preview(const std::optional<state::StarDraft>& draft,
                                             const ui_memory::UiMemory& memory);

// ---- Polyline point entry ------------------------------------------------

using core::geometry::PointF32;

// The input mode: false "Angle/Length" (also when absent), true "End X/Y".
bool polyline_input_mode(const ui_memory::UiMemory& memory);

// "Set Start Point": when both texts read, the point is appended; the
// texts stay as typed. Returns whether a point was added.
bool set_start_point(std::string_view x_text, std::string_view y_text, std::vector<PointF32>& points);

// "Add Point" in "Angle/Length": the last point plus length x (cos a,
// sin a) with a the angle in radians; both texts emptied. Nothing without a
// point or when a text does not read.
bool add_point_by_angle(std::string& angle_text, std::string& length_text, std::vector<PointF32>& points);

// "Add Point" in "End X/Y": the typed point appended, both texts emptied.
bool add_point_by_end(std::string& x_text, std::string& y_text, std::vector<PointF32>& points);

// "Undo Last Point".
void undo_last_point(std::vector<PointF32>& points);

// "Return to Start Position" shows from 2 points on.
bool can_return_to_start(std::span<const PointF32> points);
// Appends a copy of the first point (from 2 points on).
void return_to_start(std::vector<PointF32>& points);

// The height of the points list: every row, at most 300.
float points_list_height(std::size_t rows, float row_height);

}  // namespace app::drawing_ops
