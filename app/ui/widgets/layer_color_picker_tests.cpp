/*
 * Drives the swatch button and its picker through headless frames and clicks, then checks the
 * caller's bytes, the stored open state and the recorded shapes. The fixture draws the same button
 * over the same memory and bytes in every frame. Clicks on the button aim at the rectangle of its
 * last response, so a test has to run a frame before its first click.
 */
#include "app/ui/widgets/layer_color_picker.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::widgets::layer_color_picker {
namespace layer_color_picker_tests {

using Kind = Shape::Kind;

struct PickerFixture {
  HeadlessUi ui;
  ui_memory::UiMemory memory;
  std::array<std::uint8_t, 3> rgb{12, 34, 56};
  Response button;

  void draw(Region& r) { button = color_edit_button_srgb_with_rounding(r, memory, rgb, Rounding::same(6)); }
  void frame() {
    ui.frame([&](Region& r) { draw(r); });
  }
  void click(Vec2 at) {
    ui.click(at, [&](Region& r) { draw(r); });
  }
  // Looks up the state by the id of the last response, so it means nothing before the first frame.
  bool open() const { return popup_open(memory, popup_id(button.id)); }
  // The copy button: first in the picker, inside the popup frame's 6 + 1.
  Vec2 copy_button_centre() const { return button.rect.max + Vec2{7.0f + 9.0f, 7.0f + 9.0f}; }
  std::vector<std::size_t> mesh_sizes() {
    std::vector<std::size_t> sizes;
    for (const Shape& s : ui.painter().of_kind(Kind::mesh)) sizes.push_back(s.path.size());
    return sizes;
  }
};

TEST(LayerColorPicker, ClosedButtonKeepsItsBytesAndPaintsTheSwatch) {
  PickerFixture f;
  f.frame();
  // The second frame starts from the bytes the first one wrote back, so a rounding drift would
  // show.
  f.frame();
  EXPECT_EQ(f.rgb, (std::array<std::uint8_t, 3>{12, 34, 56}));
  EXPECT_FALSE(f.open());
  const Shape swatch = f.ui.painter().of_kind(Kind::rect_filled).at(0);
  EXPECT_EQ(swatch.color, (Color32{12, 34, 56, 255}));
  EXPECT_EQ(swatch.rounding, Rounding::same(6));
  EXPECT_TRUE(f.mesh_sizes().empty());
}

TEST(LayerColorPicker, OpensWithBothMeshesCopiesAndClosesOnTheButton) {
  PickerFixture f;
  f.frame();
  f.click(f.button.rect.center());
  ASSERT_TRUE(f.open());
  f.frame();
  // The meshes come in painting order: the saturation-value area, then the hue strip.
  EXPECT_EQ(f.mesh_sizes(), (std::vector<std::size_t>{1369, 74}));

  f.click(f.copy_button_centre());
  EXPECT_TRUE(f.open());
  EXPECT_STREQ(ImGui::GetClipboardText(), "12, 34, 56");
  EXPECT_EQ(f.rgb, (std::array<std::uint8_t, 3>{12, 34, 56}));

  // A click on the button while open closes it, and is not a click outside
  // that the button's own toggle would undo.
  f.click(f.button.rect.center());
  EXPECT_FALSE(f.open());
  // One more frame shows that the closed state was stored.
  f.frame();
  EXPECT_FALSE(f.open());
  EXPECT_TRUE(f.mesh_sizes().empty());
}

TEST(LayerColorPicker, AClickOutsideCloses) {
  PickerFixture f;
  f.frame();
  f.click(f.button.rect.center());
  ASSERT_TRUE(f.open());
  f.click({700, 550});
  EXPECT_FALSE(f.open());
}

TEST(LayerColorPicker, DraggingTheHueOfAGreyKeepsTheBytesAndTheHue) {
  PickerFixture f;
  f.rgb = {128, 128, 128};
  f.frame();
  f.click(f.button.rect.center());
  f.frame();
  // The hue strip is the last mesh: its vertices span the strip.
  const Shape strip = f.ui.painter().of_kind(Kind::mesh).at(1);
  const Vec2 left = strip.path.front();
  const Vec2 right = strip.path.back();
  // The middle of the strip stands for a hue of 0.5. A grey has no saturation, so its bytes cannot
  // show the new hue; only the remembered colour can.
  f.click({left.x + 0.5f * (right.x - left.x), (left.y + right.y) * 0.5f});
  EXPECT_EQ(f.rgb, (std::array<std::uint8_t, 3>{128, 128, 128}));
  const HsvaColor remembered = working_color(f.memory, Rgba8{128, 128, 128, 255});
  EXPECT_NEAR(remembered.h, 0.5f, 0.01f);
}

}  // namespace layer_color_picker_tests
}  // namespace app::widgets::layer_color_picker
