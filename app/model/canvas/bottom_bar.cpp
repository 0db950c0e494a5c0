/*
 * Tests the bar's width for the readout and builds the readout one axis at a time, so a missing X
 * leaves Y intact.
 */
#include "app/model/canvas/bottom_bar.hpp"

#include "core_types/number_text.hpp"

namespace app::canvas {

bool bar_shows_readout(float available_width) { return available_width >= kReadoutMinBarWidth; }

std::string pointer_readout(std::optional<Point> position, core_types::units::Unit unit) {
  const std::string_view unit_text = core_types::units::short_name(unit);
  const int decimals = unit == core_types::units::Unit::Inch ? 4 : 3;
  const auto coordinate = [&](std::string& out, std::string_view name, std::optional<float> value) {
    out += name;
    out += ": ";
    // The order of the tests matters: an absent value is never dereferenced, and a false result
    // from append_fixed, as for NaN, brings the dashes.
    if (!value || !core_types::number_text::append_fixed(out, *value, decimals)) out += "---";
    out += ' ';
    out += unit_text;
  };
  std::string out;
  coordinate(out, "X", position ? std::optional<float>(position->x) : std::nullopt);
  out += "  ";
  coordinate(out, "Y", position ? std::optional<float>(position->y) : std::nullopt);
  return out;
}

}  // namespace app::canvas
