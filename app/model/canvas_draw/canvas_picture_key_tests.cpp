#include "app/model/canvas_draw/canvas_picture_key.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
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
  std::optional<ChunksAppended> appended;

  CanvasPictureKey key() const { return CanvasPictureKey(upload, matrix, viewport, pixels, appended); }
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
      {"what the upload added", [](KeyInputs& k) { k.appended = ChunksAppended{6, {2, 9}}; }},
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

// A frame's picture is the kept one with chunks drawn over it only when
// its upload added chunks to exactly the kept picture's upload and nothing
// else differs: any other difference would leave pixels of the old view,
// rectangle or scene in the picture.
TEST(CanvasPictureKey, APictureIsDrawnOnOnlyWhenTheUploadOnlyAddedToIt) {
  KeyInputs picture;
  picture.upload = 7;
  KeyInputs grown = picture;
  grown.upload = 8;
  grown.appended = ChunksAppended{7, {3, 12}};
  ASSERT_EQ(grown.key().drawn_over_from(picture.key()), (ChunkPosition{3, 12}));

  struct Case {
    std::string what;
    std::function<void(KeyInputs& frame, KeyInputs& kept)> apply;
  };
  const std::vector<Case> cases = {
      {"an upload that does not say it only added", [](KeyInputs& f, KeyInputs&) { f.appended.reset(); }},
      {"added to an older upload", [](KeyInputs&, KeyInputs& k) { k.upload = 6; }},
      {"added to a later upload", [](KeyInputs&, KeyInputs& k) { k.upload = 9; }},
      {"the picture's own upload", [](KeyInputs& f, KeyInputs&) { f.upload = 7; }},
      {"a pan as well", [](KeyInputs& f, KeyInputs&) { f.matrix[13] = std::nextafter(40.0f, 41.0f); }},
      {"a zoom as well", [](KeyInputs& f, KeyInputs&) { f.matrix[0] = 2.5f; }},
      {"a wider rectangle in points", [](KeyInputs& f, KeyInputs&) { f.viewport[0] = 801.0f; }},
      {"a taller rectangle in pixels", [](KeyInputs& f, KeyInputs&) { f.pixels.height = 1201; }},
      {"the rectangle moved", [](KeyInputs& f, KeyInputs&) { f.pixels.x = 513; }},
  };
  for (const Case& c : cases) {
    KeyInputs frame = grown;
    KeyInputs kept = picture;
    c.apply(frame, kept);
    EXPECT_EQ(frame.key().drawn_over_from(kept.key()), std::nullopt) << c.what;
  }
  // The picture's key does not grow into the frame's.
  EXPECT_EQ(picture.key().drawn_over_from(grown.key()), std::nullopt);
}

}  // namespace canvas_picture_key_tests
}  // namespace app::canvas_draw
