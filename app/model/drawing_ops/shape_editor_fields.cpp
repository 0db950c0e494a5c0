/*
 * Holds the rules behind the shape editor as plain functions over UiMemory, form texts and drafts.
 * The selection functions write or remove slots in UiMemory. The form readers go through a few
 * shared parsers that yield a value only for a finite number, so a half-typed text normally leaves
 * the draft's last value standing. Corner radius texts are parsed, limited against the rectangle
 * and written back as text. Polyline entry works directly on the caller's vector of points, and
 * the entry texts are emptied only once a point has been added.
 */
#include "app/model/drawing_ops/shape_editor_fields.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/base/number_text.hpp"
#include "app/model/canvas_draw/overlay_geometry.hpp"
#include "app/model/drawing_ops/fillet_limits.hpp"
#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/drawing_ops/qr_code.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core_types/work_limits.hpp"

namespace app::drawing_ops {

using ui_memory::Id;
using ui_memory::UiMemory;

namespace selection_records {

void select_one(UiMemory& memory, std::size_t index) {
  memory.set<Indices>(slots::canvas_selected_indices, Indices{index});
}

// The index is unsigned, so 0 - 1 would wrap to the largest value. The test keeps 0 at 0, while 3
// gives 2.
void select_previous(UiMemory& memory, std::size_t index) {
  memory.set<Indices>(slots::canvas_selected_indices, Indices{index > 0 ? index - 1 : 0});
}

void select_list_in_both(UiMemory& memory, const Indices& list) {
  memory.set<Indices>(slots::canvas_selected_indices, list);
  memory.set<Indices>(slots::selected_indices, list);
}

void apply_list_selection(UiMemory& memory, ui_memory::TypedId<bool> flag, bool flag_value, const Indices& list,
                          bool also_list) {
  memory.set<bool>(flag, flag_value);
  memory.set<Indices>(slots::canvas_selected_indices, list);
  if (also_list) memory.set<Indices>(slots::selected_indices, list);
}

// The entries are removed, not set to empty lists, so a later read finds them absent.
void clear_both_selections(UiMemory& memory) {
  memory.remove(slots::canvas_selected_indices);
  memory.remove(slots::selected_indices);
}

// Indices are matched by value and the remaining ones are not renumbered: dropping {1} from {0, 1,
// 3} leaves {0, 3}. If the shapes themselves are deleted, shifting the indices is up to the
// caller.
void drop_from_selection(UiMemory& memory, const Indices& dropped) {
  memory.update<Indices>(slots::canvas_selected_indices, [&](Indices list) {
    std::erase_if(list, [&](std::size_t i) { return std::find(dropped.begin(), dropped.end(), i) != dropped.end(); });
    return list;
  });
}

// Only the canvas selection goes. The list panels' selection stays, unlike in
// clear_both_selections.
void close_with_cleared_selection(UiMemory& memory, ui_memory::TypedId<bool> flag) {
  memory.set<bool>(flag, false);
  memory.remove(slots::canvas_selected_indices);
}

std::optional<std::size_t> focus_request(const UiMemory& memory) {
  return memory.get<std::size_t>(slots::layers_panel_focus_name_request);
}

void remove_focus_request(UiMemory& memory) { memory.remove(slots::layers_panel_focus_name_request); }

void request_focus_on_last_layer(UiMemory& memory, std::size_t layer_count) {
  // With no layers, layer_count - 1 would wrap to a huge index. A request already pending is left
  // as it is.
  if (layer_count == 0) return;
  memory.set<std::size_t>(slots::layers_panel_focus_name_request, layer_count - 1);
}

void end_draft_placement(UiMemory& memory) {
  memory.remove(slots::draft_canvas_place_active);
  memory.remove(slots::draft_canvas_place_anchor);
}

}  // namespace selection_records

// A width that is not finite counts as 0 and so ends at the minimum column of 1. For 300 points
// the column is floor(292 / 2) = 146 and the field stops at 118; for 200 both are 96.
PairedRowWidths paired_row_widths(float available) {
  const float a = std::isfinite(available) ? available : 0.0f;
  const float column = std::floor(std::max((a - 8.0f) * 0.5f, 1.0f));
  return {column, std::min(column, 118.0f)};
}

std::string filter_signed_decimal(std::string_view text) {
  // A minus counts only as the very first character typed: "x-5" is 5.
  if (!text.empty() && text.front() == '-') return "-" + filter_unsigned_decimal(text.substr(1));
  // Without a leading minus the signed and unsigned rules are the same. With one, the rest goes
  // through the unsigned filter too, so "--5" becomes "-5".
  return filter_unsigned_decimal(text);
}

// Every minus is taken out before the shared decimal filter runs, so the result does not depend on
// how that filter treats one.
std::string filter_unsigned_decimal(std::string_view text) {
  std::string without_minus;
  for (const char c : text) {
    if (c != '-') without_minus.push_back(c);
  }
  return filter_decimal_text(without_minus);
}

// Blanks go first, then one "+", so " +12 " reads as 12 but "+ 12" does not read, because the
// inner blank is not a digit.
std::optional<std::uint32_t> read_count(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // This also catches a lone "+", which would otherwise skip the loop and read as 0.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit value from wrapping however long the text is: at
    // most 4294967295 x 10 + 9 is formed. A count above 32 bits gives none instead of the largest
    // value.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

namespace {

float number_or_zero(std::string_view text) {
  const std::optional<float> v = number_text::read_trimmed_number(text);
  return v && std::isfinite(*v) ? *v : 0.0f;
}

// A typed value when it reads as a finite number.
std::optional<float> finite(std::string_view text) {
  const std::optional<float> v = number_text::read_trimmed_number(text);
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

}  // namespace

RectangleNumbers rectangle_numbers(const state::ShapeEditForm& form) {
  // The values fill RectangleNumbers by position, and all five are floats, so a swapped pair would
  // still compile. Keep this order equal to the field order.
  return {number_or_zero(form.x_text), number_or_zero(form.y_text), number_or_zero(form.width_text),
          number_or_zero(form.height_text), number_or_zero(form.rotation_text)};
}

void clamp_square_corner_radius_strings(std::array<std::string, 4>& corners, int decimals,
                                        const RectangleNumbers& r) {
  // All four texts are parsed before any is rewritten, because the limit is worked out from the
  // four radii together. One unreadable corner therefore leaves the other three texts untouched.
  std::array<float, 4> radii{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<float> v = finite(corners[i]);
    if (!v) return;
    radii[i] = *v;
  }
  const std::array<float, 4> limited =
      clamp_square_corner_radii_for_ui(radii, r.x, r.y, r.width, r.height, r.rotation);
  for (std::size_t i = 0; i < 4; ++i) corners[i] = format_coord(limited[i], decimals);
}

std::string apply_single_corner_radius(std::string_view typed, std::array<std::string, 4>& corners, int decimals,
                                       const RectangleNumbers& rectangle) {
  // The filter drops any minus, so the radius cannot be negative: "-4" is taken as 4.
  const std::string filtered = filter_unsigned_decimal(typed);
  const std::optional<float> radius = finite(filtered);
  if (!radius) {
    // Unfinished input, such as an emptied field, is passed on without limiting or reformatting,
    // so typing can go on.
    corners.fill(filtered);
    return filtered;
  }
  // One typed radius stays one radius: all four corners share the largest
  // that fits, rather than the first corners giving way to the later ones.
  const float shared = clamp_equal_square_corner_radius(*radius, rectangle.x, rectangle.y, rectangle.width,
                                                        rectangle.height, rectangle.rotation);
  corners.fill(format_coord(shared, decimals));
  return corners[0];
}

// Only the flags and radii are copied, so the switch does not pull in the other form fields. Each
// corner stands alone: an unreadable or negative text skips that corner and the rest are still
// read.
void copy_corner_switch_to_square_draft(const state::ShapeEditForm& form, state::SquareDraft& draft) {
  draft.internal_corners = form.internal_corners;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<float> v = finite(form.corner_radius_texts[i]);
    if (v && *v >= 0.0f) draft.corner_radii[i] = *v;
  }
}

// read_rotation goes through here as well, so the readers below store rotations in one form: 370
// becomes 10 and -370 becomes -10.
float draft_rotation(float degrees) { return canvas_draw::wrap_rotation(degrees); }

namespace {

void read_into(std::string_view text, float& value) {
  if (const std::optional<float> v = finite(text)) value = *v;
}

// The sign is tested on the typed value, and the factor is applied afterwards. A negative or
// unreadable text leaves the old value, and 0 is accepted.
void read_non_negative(std::string_view text, float& value, float factor = 1.0f) {
  if (const std::optional<float> v = finite(text); v && *v >= 0.0f) value = *v * factor;
}

void read_rotation(std::string_view text, float& value) {
  if (const std::optional<float> v = finite(text)) value = draft_rotation(*v);
}

}  // namespace

void read_square_draft(const state::ShapeEditForm& form, state::SquareDraft& draft) {
  read_into(form.x_text, draft.center_x);
  read_into(form.y_text, draft.center_y);
  read_non_negative(form.width_text, draft.width);
  read_non_negative(form.height_text, draft.height);
  for (std::size_t i = 0; i < 4; ++i) read_non_negative(form.corner_radius_texts[i], draft.corner_radii[i]);
  read_rotation(form.rotation_text, draft.rotation);
  draft.internal_corners = form.internal_corners;
}

void read_circle_draft(const state::ShapeEditForm& form, state::CircleDraft& draft) {
  read_into(form.x_text, draft.center_x);
  read_into(form.y_text, draft.center_y);
  // The draft's own flag reads the number: a switch just toggled takes
  // effect from the next reading on.
  if (const std::optional<float> v = finite(form.radius_text)) {
    draft.radius = draft.use_diameter ? *v * 0.5f : *v;
  }
  // This has to come after the radius is read, because the line above needs the flag the draft
  // held before. With "10" typed and the switch just turned on, the radius is 10 in this reading
  // and 5 in the next if the text stays the same.
  draft.use_diameter = form.use_diameter;
}

void read_ellipse_draft(const state::ShapeEditForm& form, state::EllipseDraft& draft) {
  read_into(form.x_text, draft.center_x);
  read_into(form.y_text, draft.center_y);
  // The form shows full width and height while the draft stores radii, hence the factor: "30"
  // gives a radius of 15.
  read_non_negative(form.width_text, draft.radius_x, 0.5f);
  read_non_negative(form.height_text, draft.radius_y, 0.5f);
  read_rotation(form.rotation_text, draft.rotation);
}

void read_polygon_draft(const state::ShapeEditForm& form, state::PolygonDraft& draft) {
  read_into(form.x_text, draft.center_x);
  read_into(form.y_text, draft.center_y);
  // The draft's own flag reads the number: a switch just toggled takes
  // effect from the next reading on.
  if (const std::optional<float> v = finite(form.radius_text)) {
    draft.radius = draft.use_diameter ? *v * 0.5f : *v;
  }
  draft.use_diameter = form.use_diameter;
  // The outline is made from the draft as it is typed: no more sides than
  // a polygon may have.
  if (const std::optional<std::uint32_t> sides = read_count(form.count_text)) {
    // Clamping in 64 bits gives the three arguments one type. The result is never above the larger
    // of the typed count and 3, so the cast back to 32 bits loses nothing. A typed 2 becomes 3.
    draft.sides = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(*sides, 3, core_types::work_limits::kMaxPolygonSides));
  }
  read_rotation(form.rotation_text, draft.rotation);
}

void read_star_draft(const state::ShapeEditForm& form, state::StarDraft& draft) {
  read_into(form.x_text, draft.center_x);
  read_into(form.y_text, draft.center_y);
  if (const std::optional<float> v = finite(form.radius_text); v && *v > 0.0f) draft.outer_radius = *v;
  if (const std::optional<std::uint32_t> points = read_count(form.count_text)) {
    // A count outside the range is pulled to its nearest end, so 1 becomes 2. A text that is not a
    // whole number leaves the previous points.
    draft.points = std::clamp<std::uint32_t>(*points, 2, kMaxStarPoints);
  }
  read_rotation(form.rotation_text, draft.rotation);
  if (const std::optional<float> percent = finite(form.inner_percent_text)) {
    // As a share, it does not depend on whether the outer radius was read above: 40 gives 0.4, and
    // 150 is cut to 1.
    draft.inner_radius = std::clamp(*percent / 100.0f, 0.0f, 1.0f);  // a share of the outer radius
  }
}

void show_star_edit_preview(UiMemory& memory, const state::StarDraft& star) {
  // The flag and the star are written together, since star_preview reads the star only while the
  // flag is true. A star left behind after the flag has gone is ignored.
  memory.set<bool>(slots::star_edit_overlay, true);
  memory.set<state::StarDraft>(slots::star_edit_preview, star);
}

std::optional<state::StarDraft> star_preview(const std::optional<state::StarDraft>& draft, const UiMemory& memory) {
  // A star being drafted wins even while the star editor is marked open.
  if (draft) return draft;
  if (!memory.get_or<bool>(slots::star_edit_overlay, false)) return std::nullopt;
  return memory.get<state::StarDraft>(slots::star_edit_preview);
}

bool polyline_input_mode(const UiMemory& memory) { return memory.get_or<bool>(slots::polyline_input_mode, false); }

bool set_start_point(std::string_view x_text, std::string_view y_text, std::vector<PointF32>& points) {
  const std::optional<float> x = finite(x_text);
  const std::optional<float> y = finite(y_text);
  // Both numbers are checked before anything is appended, so a failure leaves the points as they
  // were. add_point_by_end depends on this to keep its texts for correction.
  if (!x || !y) return false;
  points.push_back({*x, *y});
  return true;
}

bool add_point_by_angle(std::string& angle_text, std::string& length_text, std::vector<PointF32>& points) {
  if (points.empty()) return false;
  const std::optional<float> angle = finite(angle_text);
  const std::optional<float> length = finite(length_text);
  if (!angle || !length) return false;
  // The angle is typed in degrees and the sum is done in double before rounding to float. From
  // (10, 0), angle 90 and length 5 lead to (10, 5), and angle 0 runs along positive x.
  const double a = static_cast<double>(*angle) * 3.14159265358979323846 / 180.0;
  const PointF32 last = points.back();
  points.push_back({static_cast<float>(last.x + static_cast<double>(*length) * std::cos(a)),
                    static_cast<float>(last.y + static_cast<double>(*length) * std::sin(a))});
  angle_text.clear();
  length_text.clear();
  return true;
}

bool add_point_by_end(std::string& x_text, std::string& y_text, std::vector<PointF32>& points) {
  // No earlier point is needed here, unlike in add_point_by_angle, so this can also add the first
  // one.
  if (!set_start_point(x_text, y_text, points)) return false;
  x_text.clear();
  y_text.clear();
  return true;
}

void undo_last_point(std::vector<PointF32>& points) {
  // Calling pop_back on an empty vector is undefined behaviour, so an undo with no points does
  // nothing.
  if (!points.empty()) points.pop_back();
}

bool can_return_to_start(std::span<const PointF32> points) { return points.size() >= 2; }

void return_to_start(std::vector<PointF32>& points) {
  // The points A, B become A, B, A. Passing a reference into the same vector is allowed for
  // push_back, even when it has to reallocate.
  if (can_return_to_start(points)) points.push_back(points.front());
}

float points_list_height(std::size_t rows, float row_height) {
  // A negative row height counts as 0. Ten rows of 18 take 180, while twenty would need 360 and
  // are held at 300.
  return std::min(static_cast<float>(rows) * std::max(row_height, 0.0f), 300.0f);
}

}  // namespace app::drawing_ops
