/*
 * Converts the cut side and the pocket strategy to and from text, comparing whole texts without
 * regard to ASCII letter case. Reading cannot report an error: unmatched text becomes OnLine or
 * Zigzag.
 */
#include "core/shapes/kinds/tool_compensation.hpp"

#include "core_types/ascii_case.hpp"

namespace core::gcode::tool_compensation {
namespace {

using core_types::ascii_case::equal;

}  // namespace

std::string_view to_str(ProfileType type) {
  switch (type) {
    case ProfileType::Inside: return "Inside";
    case ProfileType::Outside: return "Outside";
    case ProfileType::OnLine: return "On-line";
    case ProfileType::Pocket: return "Pocket";
  }
  return "On-line";
}

ProfileType profile_type_from_str(std::string_view text) {
  if (equal(text, "inside")) return ProfileType::Inside;
  if (equal(text, "outside")) return ProfileType::Outside;
  if (equal(text, "pocket")) return ProfileType::Pocket;
  // "On-line" has no test of its own; it arrives here together with unknown text.
  return ProfileType::OnLine;
}

// For display only: "Offset (Spiral)" would read back as Zigzag, so settings are kept with
// stored_text.
std::string_view to_str(PocketStrategy strategy) {
  return strategy == PocketStrategy::Offset ? "Offset (Spiral)" : "Zigzag (Raster)";
}

std::string_view stored_text(PocketStrategy strategy) {
  return strategy == PocketStrategy::Offset ? "Spiral" : "Zigzag";
}

PocketStrategy pocket_strategy_from_str(std::string_view text) {
  if (equal(text, "offset") || equal(text, "spiral")) {
    return PocketStrategy::Offset;
  }
  return PocketStrategy::Zigzag;
}

}  // namespace core::gcode::tool_compensation
