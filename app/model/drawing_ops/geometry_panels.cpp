/*
 * Reads typed lengths, numbers new shapes one above the largest number in use, and tidies index
 * lists kept in interface memory. Both readers trim blanks, drop one leading plus, which
 * std::from_chars does not accept, and demand that the parse uses up the whole text.
 */
#include "app/model/drawing_ops/geometry_panels.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core_types/blank_text.hpp"

namespace app::drawing_ops {

std::optional<double> positive_length(std::string_view text) {
  text = core_types::blank_text::trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Catches trailing text, as in 2.5mm, and numbers such as 1e999 that do not fit a double.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars also reads inf and nan, so they are turned away here along with zero and negative
  // numbers.
  if (!std::isfinite(value) || !(value > 0.0)) return std::nullopt;
  return value;
}

std::uint64_t next_name_number(std::span<const core::drawing::Shape> shapes, std::string_view prefix) {
  std::uint64_t largest = 0;
  bool any = false;
  for (const core::drawing::Shape& shape : shapes) {
    std::string_view name = shape.name;
    if (!name.starts_with(prefix)) continue;
    std::string_view rest = core_types::blank_text::trim(name.substr(prefix.size()));
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    if (rest.empty() || rest.front() < '0' || rest.front() > '9') continue;
    std::uint32_t n = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (error != std::errc() || end != rest.data() + rest.size()) continue;
    largest = any ? std::max<std::uint64_t>(largest, n) : n;
    any = true;
  }
  // The sum is 64 bits wide, so a shape numbered 4294967295 gives 4294967296 instead of wrapping
  // to 0.
  return any ? largest + 1 : 1;
}

std::vector<std::size_t> sorted_list_in_memory(ui_memory::UiMemory& memory,
                                               const ui_memory::TypedId<std::vector<std::size_t>>& slot) {
  std::vector<std::size_t> list = memory.get_or(slot, {});
  std::sort(list.begin(), list.end());
  // unique drops only neighbouring equals, hence the sort first: 5, 2, 5 becomes 2, 5, 5 and then
  // 2, 5.
  list.erase(std::unique(list.begin(), list.end()), list.end());
  memory.set(slot, list);
  return list;
}

}  // namespace app::drawing_ops
