#include "core/shapes/kinds/tool_compensation.hpp"

#include <algorithm>

namespace core::gcode::tool_compensation {
namespace {

// Whether `text` lower-cased in its ASCII letters equals `lower`.
bool equals_ascii_lowercase(std::string_view text, std::string_view lower) {
  return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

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
  if (equals_ascii_lowercase(text, "inside")) return ProfileType::Inside;
  if (equals_ascii_lowercase(text, "outside")) return ProfileType::Outside;
  if (equals_ascii_lowercase(text, "pocket")) return ProfileType::Pocket;
  return ProfileType::OnLine;
}

std::string_view to_str(PocketStrategy strategy) {
  return strategy == PocketStrategy::Offset ? "Offset (Spiral)" : "Zigzag (Raster)";
}

std::string_view stored_text(PocketStrategy strategy) {
  return strategy == PocketStrategy::Offset ? "Spiral" : "Zigzag";
}

PocketStrategy pocket_strategy_from_str(std::string_view text) {
  if (equals_ascii_lowercase(text, "offset") || equals_ascii_lowercase(text, "spiral")) {
    return PocketStrategy::Offset;
  }
  return PocketStrategy::Zigzag;
}

}  // namespace core::gcode::tool_compensation
