#include "core_types/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace core_types::number_text {

namespace {

// Sign, the 309 integer digits of the largest double and the point.
constexpr std::size_t kSlack = 320;
// Decimals up to this count are written through a buffer on the stack.
constexpr std::size_t kShortDecimals = 80;

void append_unsigned_zero(std::string& out, std::string_view text) {
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string_view::npos) text.remove_prefix(1);
  out.append(text);
}

}  // namespace

bool append_fixed(std::string& out, double value, std::uint64_t decimals) {
  if (!std::isfinite(value)) return false;
  if (decimals > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
  const int precision = static_cast<int>(decimals);
  if (decimals <= kShortDecimals) {
    char buf[kSlack + kShortDecimals];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return false;
    append_unsigned_zero(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    return true;
  }
  std::string buf(kSlack + static_cast<std::size_t>(decimals), '\0');
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, precision);
  if (r.ec != std::errc()) return false;
  append_unsigned_zero(out, std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())));
  return true;
}

}  // namespace core_types::number_text
