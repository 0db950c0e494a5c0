/*
 * Shortens text to a width by a binary search for the longest run of leading characters that fits
 * with an ellipsis added. The Region overload does the same at the button text size.
 */
#include "app/ui/widgets/text_fit.hpp"

namespace app::widgets {

std::string elide_text_to_width(std::string_view text, float max_width, float points) {
  // Written as a negated comparison so that a NaN width also gives an empty string.
  if (text.empty() || !(std::max(max_width, 0.0f) > 0.0f)) return {};
  if (text_width(text, points) <= max_width) return std::string(text);
  auto fits = [&](std::size_t k) {
    std::string candidate(first_characters(text, k));
    candidate += kEllipsis;
    return text_width(candidate, points) <= max_width;
  };
  // Zero characters are taken to fit without a check, so a width too small for the ellipsis still
  // returns it.
  std::size_t lo = 0;
  std::size_t hi = character_count(text);
  while (lo < hi) {
    // Rounded up so that the range shrinks: with lo 3 and hi 4, rounding down would try 3 again
    // without end.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  std::string out(first_characters(text, lo));
  out += kEllipsis;
  return out;
}

std::string elide_text_to_width(const Region&, std::string_view text, float max_width) {
  return elide_text_to_width(text, max_width, kButtonTextPoints);
}

}  // namespace app::widgets
