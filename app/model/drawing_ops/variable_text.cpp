/*
 * Turns the text settings of a repeat panel into a plan and writes the text of each copy from it.
 * plan_from_ui reads the numbers and, through VariableList::parse, the list; resolve_shape hands a
 * shape's text to resolve_text, which fills placeholders from copy_number_text and from the list
 * row with the copy's index, counted from 0. The summary, warning and fit functions work beside
 * this path, comparing a row count with the places of a RepeatLayout. Nothing is kept between
 * calls: unreadable numbers become defaults, and unknown placeholders stay as written.
 */
#include "app/model/drawing_ops/variable_text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <variant>

#include "core_types/ascii_case.hpp"
#include "core_types/blank_text.hpp"

namespace app::drawing_ops {

using core::drawing::Shape;
using core_types::blank_text::is_blank;
using core_types::blank_text::trim;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
  // which limit was passed.
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? kMax : kMin;
  return out;
}

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // Neither factor is zero when a product overflows, so comparing signs is enough to pick the
  // limit.
  if (__builtin_mul_overflow(a, b, &out)) return ((a < 0) != (b < 0)) ? kMin : kMax;
  return out;
}

std::string decimal(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room; it writes no
  // terminator, hence the string is built from the end pointer.
  char buffer[24];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, done.ptr);
}

// A cell position from 1 written as decimal digits after an optional "+".
std::optional<std::size_t> cell_position(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  // Anything but digits gives nothing, which makes resolve_text try the token as a column name.
  for (char c : token)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // A number too large to hold is still a position, just one past any row, so it yields an empty
  // cell and not a name lookup.
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::size_t>::max();
  if (ec != std::errc() || ptr != token.data() + token.size() || value < 1) return std::nullopt;
  return static_cast<std::size_t>(value);
}

// Positions count from 1. A row shorter than the position gives empty text, so the placeholder
// vanishes from the copy; trimming happens here because parse keeps the cells as written.
std::string cell_at(const std::vector<std::string>& row, std::size_t position) {
  if (position == 0 || position > row.size()) return {};
  return std::string(trim(row[position - 1]));
}

// Signed whole number: an optional sign and decimal digits.
std::optional<std::int64_t> read_signed(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  if (negative) {
    if (magnitude > static_cast<std::uint64_t>(kMax) + 1u) return std::nullopt;
    // The magnitude of kMin is one more than kMax and has no positive int64 form, so it is
    // returned directly and not negated.
    return magnitude == static_cast<std::uint64_t>(kMax) + 1u ? kMin : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(kMax)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Splits the text in one pass, with in_quotes deciding whether commas and line feeds separate or
// belong to the cell. For example, a,"b,c" gives the cells a and b,c, while "5"" pipe" gives 5"
// pipe. A quote left open takes the rest of the text into its cell.
VariableList VariableList::parse(std::string_view text, bool first_row_has_names) {
  VariableList out;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool in_quotes = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell.push_back('"');
          // Both quotes are consumed together, otherwise the second would be read as the closing
          // one.
          i += 2;
          continue;
        }
        in_quotes = false;  // the next character is read outside quotes
        ++i;
        continue;
      }
      cell.push_back(c);
      ++i;
      continue;
    }
    if (c == '\n') {
      row.push_back(std::move(cell));
      // A moved-from string has an unspecified value, so it is cleared before the next cell is
      // collected.
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else if (c == '\r') {
      // dropped
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '"' && is_blank(cell)) {
      // Blanks before an opening quote are discarded. A quote after other characters does not get
      // here and stays an ordinary character, as in 5".
      cell.clear();
      in_quotes = true;
    } else {
      cell.push_back(c);
    }
    ++i;
  }
  // Stores a last line that has no line feed. After a final line feed both are empty and no extra
  // row appears, but "a," still gets its empty second cell.
  if (!(cell.empty() && row.empty())) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  // Blank rows go before the names are taken, so leading empty lines cannot become the header and
  // the remaining rows match copies 0, 1, 2 without gaps.
  for (auto& r : rows) {
    const bool holds_something = std::any_of(r.begin(), r.end(), [](const std::string& s) { return !is_blank(s); });
    if (holds_something) out.rows.push_back(std::move(r));
  }
  if (first_row_has_names && !out.rows.empty()) {
    for (const std::string& name : out.rows.front()) out.headers.emplace_back(trim(name));
    out.rows.erase(out.rows.begin());
  }
  return out;
}

// With start -5, step 3 and digits 3, copy 1 has the number -2 and the text "-002": the sign comes
// on top of the padded digits.
std::string copy_number_text(const VariableTextPlan& plan, std::size_t copy_index) {
  const std::int64_t index = copy_index > static_cast<std::size_t>(kMax) ? kMax : static_cast<std::int64_t>(copy_index);
  const std::int64_t number = saturating_add(plan.start, saturating_mul(index, plan.step));
  const std::uint32_t digits = std::clamp<std::uint32_t>(plan.digits, 1, 12);
  // Adding 1 before negating keeps kMin from overflowing; for -5 this is 4, then 5.
  const std::uint64_t magnitude =
      number < 0 ? static_cast<std::uint64_t>(-(number + 1)) + 1u : static_cast<std::uint64_t>(number);
  std::string text = decimal(magnitude);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  if (number < 0) text.insert(0, 1, '-');
  return text;
}

// Scans left to right once. Replacements go straight to the output and are not scanned again, so a
// cell containing "{n}" appears literally.
std::string resolve_text(std::string_view source, const VariableTextPlan& plan, std::size_t copy_index) {
  const std::vector<std::string>* row = nullptr;
  // Copies past the last row have no row; they still get their number, and their other
  // placeholders stay as written.
  if (plan.list && copy_index < plan.list->rows.size()) row = &plan.list->rows[copy_index];

  std::string out;
  out.reserve(source.size());
  std::size_t at = 0;
  while (at < source.size()) {
    const std::size_t open = source.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = source.find('}', open + 1);
    // An unclosed brace ends the scan with the position still before it, so the tail is appended
    // unchanged after the loop.
    if (close == std::string_view::npos) break;
    out.append(source.substr(at, open - at));
    const std::string_view token = trim(source.substr(open + 1, close - open - 1));
    // Tested ahead of the list, so a column named "n" can be reached only by its position.
    if (token == "n" || token == "N") {
      out += copy_number_text(plan, copy_index);
    } else if (row != nullptr) {
      if (const auto position = cell_position(token)) {
        out += cell_at(*row, *position);
      } else {
        const auto& names = plan.list->headers;
        // The first matching header wins when names repeat.
        const auto match = std::find_if(names.begin(), names.end(),
                                        [&](const std::string& name) { return core_types::ascii_case::equal(name, token); });
        if (match != names.end())
          out += cell_at(*row, static_cast<std::size_t>(match - names.begin()) + 1);
        else
          out.append(source.substr(open, close - open + 1));
      }
    } else {
      out.append(source.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  if (at < source.size()) out.append(source.substr(at));
  return out;
}

std::optional<Shape> resolve_shape(const Shape& shape, const VariableTextPlan& plan, std::size_t copy_index) {
  const auto* text = std::get_if<core::drawing::Text>(&shape.geometry);
  if (text == nullptr) return std::nullopt;
  std::string out = resolve_text(text->text, plan, copy_index);
  if (out == text->text) return std::nullopt;
  // The whole shape is copied only once its text is known to change.
  Shape copy = shape;
  std::get<core::drawing::Text>(copy.geometry).text = std::move(out);
  return copy;
}

bool shapes_have_placeholders(std::span<const std::size_t> indices, std::span<const Shape> shapes) {
  return std::any_of(indices.begin(), indices.end(), [&](std::size_t index) {
    // Indices outside the shapes are skipped, not treated as errors.
    if (index >= shapes.size()) return false;
    const auto* text = std::get_if<core::drawing::Text>(&shapes[index].geometry);
    if (text == nullptr) return false;
    const std::size_t open = text->text.find('{');
    return open != std::string::npos && text->text.find('}', open + 1) != std::string::npos;
  });
}

std::uint64_t repeat_places(const RepeatLayout& layout) {
  if (layout.circle) return layout.items;
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(layout.rows, layout.columns, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

VariableTextPlan plan_from_ui(const VariableTextUi& ui) {
  VariableTextPlan plan;
  plan.start = read_signed(ui.start_text).value_or(1);
  plan.step = read_signed(ui.step_text).value_or(1);
  const std::uint64_t digits = read_unsigned(ui.digits_text).value_or(1);
  plan.digits = digits == 0 ? 1u : static_cast<std::uint32_t>(std::min<std::uint64_t>(digits, 12));
  // Only carried along here; copy_number_text relies solely on the index it is given.
  plan.across_rows = ui.across_rows;
  if (ui.values_from_list) {
    VariableList list = VariableList::parse(ui.list_text, ui.first_row_has_names);
    // A list without rows leaves the plan without one, for instance when the only row was taken as
    // names.
    if (!list.rows.empty()) plan.list = std::move(list);
  }
  return plan;
}

std::string list_summary(const VariableList& list) {
  const std::size_t count = list.rows.size();
  std::string out = decimal(count) + " row" + (count == 1 ? "" : "s") + " in the list. Placeholders ";
  // The widest row sets the column count, so cells beyond the headers are offered too, by number,
  // as are columns with an empty name.
  std::size_t columns = 0;
  for (const auto& row : list.rows) columns = std::max(columns, row.size());
  for (std::size_t c = 0; c < columns; ++c) {
    if (c > 0) out += ' ';
    const bool named = c < list.headers.size() && !list.headers[c].empty();
    out += '{';
    out += named ? list.headers[c] : decimal(c + 1);
    out += '}';
  }
  return out;
}

std::optional<std::string> place_count_warning(std::size_t row_count, const RepeatLayout& layout) {
  const std::uint64_t places = repeat_places(layout);
  const std::uint64_t rows = row_count;
  if (rows == places) return std::nullopt;
  const std::string phrase = layout.circle ? "The circle has" : "The grid has";
  if (rows < places) return phrase + " " + decimal(places) + " places. Only " + decimal(rows) + " copies are made.";
  // Rows exceed places here, so the subtraction cannot wrap: 8 rows on a 2 × 3 grid leave out the
  // last 2.
  return phrase + " " + decimal(places) + " places. The last " + decimal(rows - places) + " rows are left out.";
}

std::optional<std::uint64_t> fit_request(std::size_t row_count, const RepeatLayout& layout) {
  const std::uint64_t rows = row_count;
  if (layout.circle) {
    // A circle is never asked to hold fewer than 2 items, even for a single row.
    const std::uint64_t needed = std::max<std::uint64_t>(rows, 2);
    if (needed == layout.items) return std::nullopt;
    return needed;
  }
  // Zero columns count as one, which keeps the division below defined.
  const std::uint64_t columns = std::max<std::uint64_t>(layout.columns, 1);
  // Rounds up without a sum that could overflow: 7 rows in 3 columns need 2 + 1 = 3.
  const std::uint64_t needed = rows / columns + (rows % columns != 0 ? 1 : 0);
  if (needed == layout.rows) return std::nullopt;
  return needed;
}

std::string fit_button_label(const RepeatLayout& layout, std::uint64_t count) {
  return std::string(layout.circle ? "Fit items to list (" : "Fit rows to list (") + decimal(count) + ")";
}

}  // namespace app::drawing_ops
