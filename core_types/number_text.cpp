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

// Powers of ten that a double holds exactly.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kWholePowersOfTen[] = {1ull,
                                               10ull,
                                               100ull,
                                               1000ull,
                                               10000ull,
                                               100000ull,
                                               1000000ull,
                                               10000000ull,
                                               100000000ull,
                                               1000000000ull,
                                               10000000000ull,
                                               100000000000ull,
                                               1000000000000ull,
                                               10000000000000ull,
                                               100000000000000ull,
                                               1000000000000000ull};

// The common case of program coordinates, written without the general
// conversion: a few decimals and a value whose scaled form stays far inside
// the exact integers of a double. The product value × 10^decimals is rounded
// once; its rounding error, which fma gives exactly, tells a tie (or a near
// tie) apart, so the result is the exact value rounded with ties to even, as
// the general conversion writes it. Answers false when the value is outside
// that range and nothing was appended.
bool append_fixed_short(std::string& out, double value, std::size_t decimals) {
  if (decimals >= std::size(kPowersOfTen)) return false;
  const double magnitude = std::fabs(value);
  // Products of tiny values lose exactness to underflow; large ones leave the
  // range where every half unit is a double.
  if (magnitude != 0.0 && magnitude < 1e-200) return false;
  const double scale = kPowersOfTen[decimals];
  const double scaled = magnitude * scale;
  if (!(scaled < 0x1p50)) return false;
  const double error = std::fma(magnitude, scale, -scaled);  // exact: magnitude × scale = scaled + error
  double whole = std::nearbyint(scaled);                     // ties to even in the default rounding mode
  const double rest = scaled - whole;                        // exact, a multiple of the unit of `scaled`
  if (rest == 0.5 || rest == -0.5) {
    // A tie of the rounded product: the exact product lies above or below it.
    if (error > 0.0) {
      whole = scaled + 0.5;
    } else if (error < 0.0) {
      whole = scaled - 0.5;
    }
  }
  const auto units = static_cast<std::uint64_t>(whole);
  char buf[40];
  char* end = buf + sizeof buf;
  char* p = end;
  std::uint64_t integer = units / kWholePowersOfTen[decimals];
  std::uint64_t fraction = units % kWholePowersOfTen[decimals];
  for (std::size_t k = 0; k < decimals; ++k) {
    *--p = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + integer % 10);
    integer /= 10;
  } while (integer != 0);
  if (units != 0 && std::signbit(value)) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
  return true;
}

}  // namespace

bool append_fixed(std::string& out, double value, std::uint64_t decimals) {
  if (!std::isfinite(value)) return false;
  if (decimals < std::size(kPowersOfTen) && append_fixed_short(out, value, static_cast<std::size_t>(decimals))) {
    return true;
  }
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
