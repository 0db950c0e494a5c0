// The texts of the toolpath setting enumerations, as the panels show them and
// stored toolpaths keep them, and the tolerant conversions back.

#include <gtest/gtest.h>

#include "core/shapes/kinds/cnc_tabs.hpp"
#include "core/shapes/kinds/milling_direction.hpp"
#include "core/shapes/kinds/ramp.hpp"
#include "core/shapes/kinds/tool_compensation.hpp"

namespace core::gcode {
namespace setting_texts_tests {

using cnc_tabs::CncTabStyle;
using gcode::MillingDirection;
using ramp::RampMode;
using tool_compensation::PocketStrategy;
using tool_compensation::ProfileType;

TEST(SettingTexts, ProfileType) {
  // Text is not trimmed: " inside" matches none of the named sides and falls to OnLine, as empty
  // text does. "On-line" and "online" also get there by that fallback, not by a match.
  const std::pair<const char*, ProfileType> cases[] = {
      {"Inside", ProfileType::Inside}, {"OUTSIDE", ProfileType::Outside}, {"pocket", ProfileType::Pocket},
      {"On-line", ProfileType::OnLine}, {"online", ProfileType::OnLine},  {" inside", ProfileType::OnLine},
      {"", ProfileType::OnLine},
  };
  for (auto [text, want] : cases) EXPECT_EQ(tool_compensation::profile_type_from_str(text), want) << text;
  // A type added with a text that the reader does not know would come back as OnLine and fail
  // here.
  for (auto t : {ProfileType::Inside, ProfileType::Outside, ProfileType::OnLine, ProfileType::Pocket}) {
    EXPECT_EQ(tool_compensation::profile_type_from_str(tool_compensation::to_str(t)), t);
  }
  EXPECT_EQ(tool_compensation::to_str(ProfileType::OnLine), "On-line");
}

TEST(SettingTexts, PocketStrategyAndMillingDirection) {
  EXPECT_EQ(tool_compensation::pocket_strategy_from_str("Offset"), PocketStrategy::Offset);
  EXPECT_EQ(tool_compensation::pocket_strategy_from_str("SPIRAL"), PocketStrategy::Offset);
  EXPECT_EQ(tool_compensation::pocket_strategy_from_str("Zigzag"), PocketStrategy::Zigzag);
  // The panel text equals neither "offset" nor "spiral" as a whole, so it reads as Zigzag. For
  // Offset, the text that reads back is the "Spiral" of stored_text.
  EXPECT_EQ(tool_compensation::pocket_strategy_from_str("Offset (Spiral)"), PocketStrategy::Zigzag);
  EXPECT_EQ(tool_compensation::to_str(PocketStrategy::Offset), "Offset (Spiral)");
  EXPECT_EQ(tool_compensation::stored_text(PocketStrategy::Zigzag), "Zigzag");

  EXPECT_EQ(gcode::milling_direction_from_str("cLiMb"), MillingDirection::Climb);
  // The whole word must match; starting with "climb" is not enough.
  EXPECT_EQ(gcode::milling_direction_from_str("climbing"), MillingDirection::Conventional);
  EXPECT_EQ(gcode::to_str(MillingDirection::Conventional), "Conventional");
}

TEST(SettingTexts, RampModeAndTabStyle) {
  // Lists the stored texts beside their synonyms. The leading space in " spiral" is kept, so it
  // matches nothing and gives Plunge.
  const std::pair<const char*, RampMode> ramps[] = {
      {"None", RampMode::Plunge},   {"Smooth", RampMode::Ramp},  {"LINEAR", RampMode::Ramp},
      {"ramp", RampMode::Ramp},     {"ZigZag", RampMode::Zigzag}, {"zig zag", RampMode::Zigzag},
      {"Zig-Zag", RampMode::Zigzag}, {"Spiral", RampMode::Helix}, {"helix", RampMode::Helix},
      {" spiral", RampMode::Plunge}, {"", RampMode::Plunge},
  };
  for (auto [text, want] : ramps) EXPECT_EQ(ramp::ramp_mode_from_str(text), want) << text;
  // Keeps the two functions in step: a stored text that the reader lacked would turn its mode into
  // Plunge on reading.
  for (auto m : {RampMode::Plunge, RampMode::Ramp, RampMode::Zigzag, RampMode::Helix}) {
    EXPECT_EQ(ramp::ramp_mode_from_str(ramp::stored_text(m)), m);
  }

  for (const char* t : {"3D", "3d", "THREE_D", "three-d"}) {
    EXPECT_EQ(cnc_tabs::cnc_tab_style_from_str(t), CncTabStyle::ThreeD) << t;
  }
  // "3-d" and "three d" come close to accepted spellings but equal none of them, so they fall to
  // Regular.
  for (const char* t : {"Regular", "3-d", "three d", ""}) {
    EXPECT_EQ(cnc_tabs::cnc_tab_style_from_str(t), CncTabStyle::Regular) << t;
  }
}

}  // namespace setting_texts_tests
}  // namespace core::gcode
