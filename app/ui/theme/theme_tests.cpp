#include "app/ui/theme/theme.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/ui/widgets/headless_ui.hpp"

namespace app::theme {
namespace theme_tests {

// Every built size of the interface font draws the symbols the interface
// writes with a glyph of their own, not the "?" that stands for a missing
// one: those of Inter and the stopwatch merged in from Symbola.
TEST(InterfaceFont, EverySizeHoldsTheSymbolsTheInterfaceWrites) {
  const widgets::HeadlessUi ui;
  for (const float size : kFontSizes) {
    const ImFont* font = interface_font(size);
    ASSERT_NE(font, nullptr) << size;
    for (const ImWchar c : {ImWchar(u'A'), ImWchar(u'⚠'), ImWchar(u'✓'), ImWchar(u'▶'), ImWchar(u'▼'), ImWchar(u'⏱')}) {
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << size << " U+" << std::hex << int(c);
    }
  }
}

}  // namespace theme_tests
}  // namespace app::theme
