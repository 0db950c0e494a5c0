#include "app/ui/theme/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "app/ui/theme/interface_font_file.hpp"
#include "app/ui/widgets/headless_ui.hpp"

// The theme's interface font as it stands in the one atlas the headless
// contexts of the widget tests share.
namespace app::theme {
namespace interface_font_tests {

// Every built size of the interface font draws the symbols the interface
// writes with a glyph of their own, not the "?" that stands for a missing
// one: those of Inter and the stopwatch merged in from Symbola.
TEST(InterfaceFont, EverySizeHoldsTheSymbolsTheInterfaceWrites) {
  const widgets::HeadlessUi ui;
  for (const float size : kFontSizes) {
    const ImFont* font = interface_font(size);
    ASSERT_NE(font, nullptr) << size;
    for (const ImWchar c : {ImWchar(u'A'), ImWchar(u'⚠'), ImWchar(u'✓'), ImWchar(u'▶'), ImWchar(u'▼'), ImWchar(u'⏱'),
                            ImWchar(u'○'), ImWchar(u'●')}) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << size << " U+" << std::hex << int(c);
    }
  }
}

// The atlas reads the font files where the program holds them, for every
// size, and never owns them: copying them once per size made most of the
// font's cost at start, and an atlas owning them would free the program's
// own bytes when it is cleared, as installing the font again does first.
TEST(InterfaceFont, TheFontFilesAreReadInPlaceAndNeverFreedByTheAtlas) {
  const widgets::HeadlessUi ui;
  const auto files = embedded::interface_font_files();
  const auto in_a_file = [&](const ImFontConfig& config) {
    const auto* data = static_cast<const char*>(config.FontData);
    for (const embedded::EmbeddedFile& file : files) {
      const char* begin = file.contents.data();
      if (std::less_equal<>()(begin, data) && std::less<>()(data, begin + file.contents.size())) return true;
    }
    return false;
  };
  const auto expect_read_in_place = [&](const char* install) {
    const ImVector<ImFontConfig>& added = ImGui::GetIO().Fonts->ConfigData;
    ASSERT_EQ(added.Size, static_cast<int>(2 * kFontSizes.size())) << install;
    for (const ImFontConfig& config : added) {
      EXPECT_TRUE(in_a_file(config)) << install << ": " << config.Name << " reads a copy";
      EXPECT_FALSE(config.FontDataOwnedByAtlas) << install << ": " << config.Name;
    }
  };
  expect_read_in_place("first install");
  apply_to_context(false);
  expect_read_in_place("installed again");
  EXPECT_NE(interface_font(13.0f)->FindGlyphNoFallback(ImWchar(u'A')), nullptr);
}

// The program starts with the sizes its first screens draw with, and adds
// the rest later: a size asked for before that is drawn with the nearest
// held one and holds the frame back; afterwards every size is its own, and
// the fonts built first keep their objects, the toolkit's default with them.
TEST(InterfaceFont, TheSizesTheFirstScreensLackAreAddedLaterToTheSameAtlas) {
  const widgets::HeadlessUi ui;
  struct Restore {
    ~Restore() { apply_to_context(false); }
  } restore;
  apply_first_screens_font_to_context(false);
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int first_screens_pixels = atlas.TexWidth * atlas.TexHeight;
  ImFont* body = interface_font(13.0f);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(ImGui::GetIO().FontDefault, body);
  EXPECT_TRUE(font_frame_may_be_shown());
  EXPECT_FALSE(font_rest_due());

  EXPECT_EQ(interface_font(16.0f), interface_font(18.0f));
  EXPECT_FALSE(font_frame_may_be_shown());
  EXPECT_TRUE(font_rest_due());

  add_remaining_font_sizes();
  EXPECT_TRUE(font_frame_may_be_shown());
  EXPECT_FALSE(font_rest_due());
  EXPECT_EQ(atlas.Fonts.Size, static_cast<int>(kFontSizes.size()));
  EXPECT_GT(atlas.TexWidth * atlas.TexHeight, first_screens_pixels);
  EXPECT_EQ(interface_font(13.0f), body);
  EXPECT_EQ(ImGui::GetIO().FontDefault, body);
  for (const float size : kFontSizes) {
    const ImFont* font = interface_font(size);
    ASSERT_NE(font, nullptr) << size;
    EXPECT_EQ(font->FontSize, size);
    for (const ImWchar c : {ImWchar(u'A'), ImWchar(u'✓'), ImWchar(u'⏱')}) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << size << " U+" << std::hex << int(c);
    }
  }
  EXPECT_TRUE(font_frame_may_be_shown());
}

}  // namespace interface_font_tests
}  // namespace app::theme
