/*
 * Pins the card's layout, hover colours and badge text to worked values, including widths where
 * the scale reaches its limits. The functions are pure, so the tests need no setup beyond literals
 * and a default Project.
 */
#include "app/model/welcome/splash_layout.hpp"

#include <gtest/gtest.h>

namespace app::welcome_screen {
namespace splash_layout_tests {

using theme::Color32;

// At 1000 wide the card is 360, leaving (1000 - 360) / 2 = 320 on each side. The illustration is
// 360 - 24 = 336 by 0.66 × 240 - 12 = 146.4, and the smaller side gives 146.4 / 150 = 0.976.
TEST(ProjectCard, GeometryAndScale) {
  const CardLayout full = card_layout(1000.0f);
  EXPECT_EQ(full.width, 360.0f);
  EXPECT_EQ(full.height, 240.0f);
  EXPECT_EQ(full.pad, 320.0f);
  EXPECT_FLOAT_EQ(full.illustration.width, 336.0f);
  EXPECT_FLOAT_EQ(full.illustration.height, 146.4f);
  EXPECT_FLOAT_EQ(illustration_scale(full.illustration.width, full.illustration.height), 0.976f);

  EXPECT_EQ(card_layout(300.0f).pad, 0.0f);
  EXPECT_EQ(card_layout(300.0f).width, 300.0f);
  EXPECT_EQ(card_layout(361.1f).pad, 0.5625f) << "rounded to 1/32";

  // 170.4 is where the illustration's width equals its height of 146.4; below it the width
  // decides. 114 gives 90 / 150, exactly the lower limit, and 60 gives 0.24, which is raised to
  // 0.6.
  const struct {
    float main_width, scale;
  } scales[] = {{170.4f, 0.976f}, {150.0f, 126.0f / 150.0f}, {114.0f, 0.6f}, {60.0f, 0.6f}};
  for (const auto& s : scales) {
    const CardLayout card = card_layout(s.main_width);
    EXPECT_NEAR(illustration_scale(card.illustration.width, card.illustration.height), s.scale, 1e-5) << s.main_width;
  }
  EXPECT_EQ(illustration_scale(400.0f, 400.0f), 1.3f);
}

// Hovering moves each channel 5%: 40 + 0.05 × 215 = 50.75 gives 51, and 255 - 12.75 = 242.25 gives
// 242. Alpha is 242 in both states.
TEST(ProjectCard, HoverLook) {
  const theme::Stroke rule{1.0f, Color32{1, 2, 3, 255}};
  const Color32 text{9, 9, 9, 255};
  const CardLook dark = card_look(true, true, rule, text);
  EXPECT_EQ(dark.fill, (Color32{51, 52, 59, 242}));
  EXPECT_EQ(dark.outline, (theme::Stroke{2.0f, Color32{59, 130, 246, 255}}));
  EXPECT_EQ(dark.title, (Color32{59, 130, 246, 255}));
  const CardLook light = card_look(false, true, rule, text);
  EXPECT_EQ(light.fill, (Color32{242, 242, 242, 242}));
  EXPECT_EQ(light.outline, (theme::Stroke{2.0f, Color32{0, 149, 255, 255}}));
  const CardLook rest = card_look(false, false, rule, text);
  EXPECT_EQ(rest.fill, (Color32{255, 255, 255, 242}));
  EXPECT_EQ(rest.outline, rule);
  EXPECT_EQ(rest.title, text);
}

// 0.75 lies exactly between 0.7 and 0.8 and is printed as 0.8.
TEST(ProjectBadge, KindAndMaterialLine) {
  core::project_store::Project project;
  EXPECT_STREQ(machine_kind_word(project), "CNC");
  EXPECT_EQ(material_summary(project), "Material: w: 100.0mm, h: 100.0mm, d: 10.0mm");
  project.width() = 12.345f;
  project.height() = 6.0f;
  project.thickness() = 0.75f;
  project.unit = core_types::units::Unit::Inch;
  EXPECT_EQ(material_summary(project), "Material: w: 12.3in, h: 6.0in, d: 0.8in");
  project.machine_type = core_types::machine::MachineType::LaserCutter;
  EXPECT_STREQ(machine_kind_word(project), "Laser");
}

}  // namespace splash_layout_tests
}  // namespace app::welcome_screen
