#pragma once
// The cut side of a milling toolpath and how a pocket is cleared, with the
// texts the panels show and the stored toolpath settings keep.

#include <cstdint>
#include <string_view>

namespace core::gcode::tool_compensation {

enum class ProfileType : std::uint8_t {
  Inside,   // the cutter runs inside the outline
  Outside,  // the cutter runs outside the outline
  OnLine,   // the cutter centre follows the outline
  Pocket,   // the area inside the outline is cleared
};

// "Inside", "Outside", "On-line", "Pocket"; also the stored texts.
std::string_view to_str(ProfileType type);

// Ignores ASCII letter case: "inside", "outside" and "pocket" give those
// sides; every other text (also "On-line" and unknown texts) gives OnLine.
ProfileType profile_type_from_str(std::string_view text);

enum class PocketStrategy : std::uint8_t {
  Offset,  // concentric offset rings (spiral)
  Zigzag,  // parallel rows (raster)
};

// "Offset (Spiral)", "Zigzag (Raster)".
std::string_view to_str(PocketStrategy strategy);

// The texts stored toolpath settings keep: "Spiral", "Zigzag".
std::string_view stored_text(PocketStrategy strategy);

// Ignores ASCII letter case: "offset" and "spiral" give Offset, every other
// text Zigzag.
PocketStrategy pocket_strategy_from_str(std::string_view text);

}  // namespace core::gcode::tool_compensation
