#include "app/model/canvas_draw/canvas_picture_key.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace app::canvas_draw {
namespace canvas_picture_key_tests {

// The values a key is made from, to change one at a time.
struct KeyInputs {
  std::uint64_t upload = 7;
  std::array<float, 16> matrix{2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f,
                               0.0f, 0.0f, 1.0f, 0.0f, 30.0f, 40.0f, 0.0f, 1.0f};
  std::array<float, 2> viewport{800.0f, 600.0f};
  PixelRect pixels{514, 236, 1600, 1200};

  CanvasPictureKey key() const { return CanvasPictureKey(upload, matrix, viewport, pixels); }
};

// Every value the picture is drawn from makes another key: a key that
// missed one would keep a picture that no longer shows the scene.
TEST(CanvasPictureKey, EachInputOfThePictureChangesTheKey) {
  const KeyInputs base;
  struct Change {
    std::string what;
    std::function<void(KeyInputs&)> apply;
  };
  std::vector<Change> changes = {
      {"a new upload of the chunks", [](KeyInputs& k) { ++k.upload; }},
      {"the rectangle's width in points", [](KeyInputs& k) { k.viewport[0] = 801.0f; }},
      {"the rectangle's height in points", [](KeyInputs& k) { k.viewport[1] = 599.5f; }},
      {"the rectangle's width in pixels", [](KeyInputs& k) { k.pixels.width = 1601; }},
      {"the rectangle's height in pixels", [](KeyInputs& k) { k.pixels.height = 1199; }},
      {"the rectangle's left edge in pixels", [](KeyInputs& k) { k.pixels.x = 515; }},
      {"the rectangle's bottom edge in pixels", [](KeyInputs& k) { k.pixels.y = 230; }},
      {"a pan by a tiny step", [](KeyInputs& k) { k.matrix[12] = std::nextafter(30.0f, 31.0f); }},
  };
  for (std::size_t i = 0; i < 16; ++i) {
    changes.push_back({"matrix entry " + std::to_string(i), [i](KeyInputs& k) { k.matrix[i] += 0.25f; }});
  }
  for (const Change& change : changes) {
    KeyInputs changed = base;
    change.apply(changed);
    EXPECT_FALSE(changed.key() == base.key()) << change.what;
  }
}

// Made again from the same values, the key is the same, numbers that are
// not numbers included, so an unchanged view keeps its picture.
TEST(CanvasPictureKey, TheSameValuesMakeTheSameKey) {
  KeyInputs odd;
  odd.matrix[0] = std::numeric_limits<float>::quiet_NaN();
  odd.viewport[1] = std::numeric_limits<float>::infinity();
  for (const KeyInputs& inputs : {KeyInputs{}, odd}) {
    const KeyInputs copy = inputs;
    EXPECT_TRUE(copy.key() == inputs.key());
  }
}

}  // namespace canvas_picture_key_tests
}  // namespace app::canvas_draw
