#pragma once
// Numbered and list-driven text in repeated copies: the list format, the
// substitution of placeholders in one text shape, and the figures the
// repeat panels' "Variable Text" group shows (summary, place-count warning,
// fit button) without drawing them.
//
// A placeholder is "{token}": "{n}" is the copy's number, "{1}", "{2}" …
// a cell of the copy's list row, any other token a column name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/shapes/shape.hpp"

namespace app::drawing_ops {

// A parsed list: one row per copy, cells as written; `headers` holds the
// trimmed column names when the first row was taken as names.
struct VariableList {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;

  // Comma-separated cells, double quotes around a cell keep its commas and
  // line feeds ("" inside quotes is one quote); rows of nothing but blanks
  // are dropped.
  static VariableList parse(std::string_view text, bool first_row_has_names);

  bool operator==(const VariableList&) const = default;
};

// What a repeat operation receives: copy k gets the number start + k·step
// with at least `digits` digits, and row k of the list when there is one.
struct VariableTextPlan {
  std::optional<VariableList> list;
  std::int64_t start = 1;
  std::int64_t step = 1;
  std::uint32_t digits = 1;
  bool across_rows = true;  // grid numbering: across rows, else down columns
};

// The number text of one copy (saturating arithmetic; digits 0 count as 1,
// more than 12 as 12; a negative number is "-" and its padded magnitude).
std::string copy_number_text(const VariableTextPlan& plan, std::size_t copy_index);

// The text with its placeholders replaced for this copy.
std::string resolve_text(std::string_view text, const VariableTextPlan& plan, std::size_t copy_index);

// The text shape with its placeholders replaced for this copy; nothing for
// a shape of another kind or when the text stays the same.
std::optional<core::drawing::Shape> resolve_shape(const core::drawing::Shape& shape, const VariableTextPlan& plan,
                                                  std::size_t copy_index);

// True when some listed shape is a text holding a "{" with a "}" after it.
bool shapes_have_placeholders(std::span<const std::size_t> indices, std::span<const core::drawing::Shape> shapes);

// ---- the "Variable Text" group's settings and figures ----------------------

// The group's settings as kept between frames.
struct VariableTextUi {
  std::string start_text = "1";
  std::string step_text = "1";
  std::string digits_text = "1";
  std::string list_text;
  std::optional<std::string> message;
  bool across_rows = true;
  bool values_from_list = false;
  bool first_row_has_names = false;
  bool operator==(const VariableTextUi&) const = default;
};

// The repeat the group belongs to: a grid of rows × columns or a circle of
// `items` (then rows and columns are unused).
struct RepeatLayout {
  bool circle = false;
  std::uint64_t rows = 1;
  std::uint64_t columns = 1;
  std::uint64_t items = 2;
};

// rows × columns for a grid, the item count for a circle; saturating.
std::uint64_t repeat_places(const RepeatLayout& layout);

// The plan the settings give: start and step signed whole numbers (1 when
// unreadable), digits 1 when unreadable or 0 and at most 12, the list only
// when values from a list are on and it has a row.
VariableTextPlan plan_from_ui(const VariableTextUi& ui);

// "3 rows in the list. Placeholders {Name} {Size} {3}".
std::string list_summary(const VariableList& list);

// The warning when the row count and the places differ; none when equal.
std::optional<std::string> place_count_warning(std::size_t row_count, const RepeatLayout& layout);

// The count the fit button would put into the rows (grid) or items
// (circle) text, when it differs from the current one.
std::optional<std::uint64_t> fit_request(std::size_t row_count, const RepeatLayout& layout);

// "Fit rows to list (3)" or "Fit items to list (2)".
std::string fit_button_label(const RepeatLayout& layout, std::uint64_t count);

}  // namespace app::drawing_ops
