/*
 * Checks the raster image at two levels: the free functions for grid size, rejection and grey
 * values, and the slot for what it asks of its texture host as the playhead or the list changes.
 * Nearly every test starts from rows(), 21 lines half a unit apart and 20 wide, which make a 40 by
 * 21 grid. RecordingHost writes each call down as text, so the tests can compare the order of
 * uploads and releases as well as their sizes.
 */
#include "app/model/sim_state/raster_slot.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"

namespace app::sim {
namespace raster_slot_tests {

class RecordingHost final : public RasterTextureHost {
 public:
  std::vector<std::string> calls;
  // Texture numbers count up from 1, so a released number tells which creation it belongs to.
  std::uint64_t next = 1;
  std::uint64_t create_texture(std::uint64_t cols, std::uint64_t rows, std::span<const std::uint8_t> rgba) override {
    calls.push_back("create " + std::to_string(cols) + "x" + std::to_string(rows) + " " +
                    std::to_string(rgba.size()));
    return next++;
  }
  void update_rows(std::uint64_t texture, std::uint64_t first_row, std::uint64_t cols,
                   std::span<const std::uint8_t> rgba) override {
    // The row count is worked out from the bytes handed over, so a span of the wrong length shows
    // up in the text.
    calls.push_back("update " + std::to_string(texture) + " from " + std::to_string(first_row) + " rows " +
                    std::to_string(rgba.size() / (cols * 4)));
  }
  void release_texture(std::uint64_t texture) override { calls.push_back("release " + std::to_string(texture)); }
};

ToolpathSegment raster_line(float y, float x0, float x1, std::uint32_t s) {
  ToolpathSegment seg;
  seg.kind = SimMoveKind::Linear;
  seg.spindle = s;
  seg.start = {x0, y, 0.0f};
  seg.end = {x1, y, 0.0f};
  return seg;
}

// Rows y = 0, 0.5, ..., 10 over x 0..20 at the given S.
std::vector<ToolpathSegment> rows(std::uint32_t s) {
  std::vector<ToolpathSegment> out;
  for (int i = 0; i <= 20; ++i) out.push_back(raster_line(0.5f * static_cast<float>(i), 0.0f, 20.0f, s));
  return out;
}

// Reads the red byte only; painting writes the same grey to all three colours.
std::uint8_t grey_at(const RasterSimImage& image, std::uint64_t row, std::uint64_t col) {
  return image.pixels[(row * image.cols + col) * 4];
}

// Pitch 0.5 is also the cell: 20 / 0.5 = 40 columns, (10 + 0.5) / 0.5 = 21 rows, and the top edge
// lies half a pitch above y 10. Exact comparison works because these values are exact in binary.
TEST(RasterImage, SizeFollowsThePitch) {
  const std::optional<RasterSimImage> image = build_raster_image(rows(1000), 1000.0f);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->cell, 0.5f);
  EXPECT_EQ(image->cols, 40u);
  EXPECT_EQ(image->rows, 21u);
  EXPECT_EQ(image->line_px, 1u);
  EXPECT_EQ(image->y_top, 10.25f);
}

TEST(RasterImage, RowsWithinATenThousandthAreOne) {
  std::vector<ToolpathSegment> s = rows(1000);
  // This line lies 0.00005 above the row at y 10, inside the tolerance. Counted as a row of its
  // own, it would change the row count.
  s.push_back(raster_line(10.00005f, 0.0f, 20.0f, 1000));
  const std::optional<RasterSimImage> image = build_raster_image(s, 1000.0f);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->rows, 21u);
}

TEST(RasterImage, WhatIsNotARaster) {
  std::vector<ToolpathSegment> sloped = rows(1000);
  // The slope of 0.01 is a hundred times the tolerance; one such move rejects all 21.
  sloped[3].end[1] += 0.01f;
  EXPECT_FALSE(build_raster_image(sloped, 1000.0f));
  // S 0 leaves no lit move at all, which answers none just as an empty list does.
  std::vector<ToolpathSegment> unlit = rows(0);
  EXPECT_FALSE(build_raster_image(unlit, 1000.0f));
  EXPECT_FALSE(build_raster_image({}, 1000.0f));
}

// S 250 of 1000 gives level 0.25 and v = 1 - 0.85 * 0.25 = 0.7875; times 255 that is 200.8, cut to
// 200. The other values follow the same formula.
TEST(RasterImage, GreyByPowerAndFill) {
  struct Case {
    std::uint32_t s;
    std::optional<float> fill;
    std::uint8_t grey;
  };
  const std::vector<Case> cases = {
      {1000, std::nullopt, 38},  // full power at full fill
      {0, std::nullopt, 255},    // nothing painted
      {500, 50.0f, 87},          // half the reference at 50 %: full level, lighter by the fill
      {250, std::nullopt, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    // A new white image for each case keeps one case's grey out of the next.
    std::optional<RasterSimImage> image = build_raster_image(rows(1000), 1000.0f);
    ASSERT_TRUE(image);
    ToolpathSegment seg = raster_line(5.0f, 0.0f, 20.0f, c.s);
    seg.fill_power = c.fill;
    paint_raster_segment(*image, seg);
    // y 5 falls in row 10: (10.25 - 5) / 0.5 - 0.5.
    EXPECT_EQ(grey_at(*image, 10, 5), c.grey);
    EXPECT_EQ(grey_at(*image, 9, 5), 255) << "the next row up stays white";
  }
}

TEST(RasterSlot, PaintsUpToThePlayheadAndResetsWhenItMovesBack) {
  RecordingHost host;
  // Declared after the host so that it is destroyed first: its destructor releases the texture
  // through the host.
  RasterImageSlot slot;
  const SegmentList list = make_segment_list(rows(1000));
  ASSERT_TRUE(slot.prepare(host, list, 5, 1000.0f));
  std::optional<RasterSimImage> image = slot.image();
  ASSERT_TRUE(image);
  EXPECT_EQ(grey_at(*image, 20, 0), 38) << "the first line (y 0) is the bottom row";
  EXPECT_EQ(grey_at(*image, 0, 0), 255);
  ASSERT_TRUE(slot.prepare(host, list, 21, 1000.0f));
  ASSERT_TRUE(slot.prepare(host, list, 0, 1000.0f));
  image = slot.image();
  ASSERT_TRUE(image);
  // Checks every byte, so the alpha must have stayed 255 too.
  for (std::size_t i = 0; i < image->pixels.size(); ++i) ASSERT_EQ(image->pixels[i], 255) << i;
  // The first call uploads everything, 40 * 21 * 4 = 3360 bytes. Moves 5 to 20 then cover y 2.5 to
  // 10, which are rows 15 up to 0, so 16 rows are sent. Going back to 0 whitens and sends all 21.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"create 40x21 3360", "update 1 from 0 rows 16",
                                                  "update 1 from 0 rows 21"}));
}

// The rectangle is answered even with no move visible. Corner 0 is the top left and corner 2 the
// bottom right, where 10.25 - 21 * 0.5 = -0.25.
TEST(RasterSlot, QuadCoversTheImage) {
  RecordingHost host;
  RasterImageSlot slot;
  const std::optional<RasterQuad> quad = slot.prepare(host, make_segment_list(rows(1000)), 0, 1000.0f);
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->corners[0], (Vec3{0.0f, 10.25f, 0.0f}));
  EXPECT_EQ(quad->corners[2], (Vec3{20.0f, -0.25f, 0.0f}));
}

TEST(RasterSlot, ANewListNeverShowsTheOldImage) {
  RecordingHost host;
  RasterImageSlot slot;
  ASSERT_TRUE(slot.prepare(host, make_segment_list(rows(1000)), 21, 1000.0f));
  // The first list is gone; the next may be made at the same address with
  // the same length.
  const SegmentList second = make_segment_list(rows(250));
  ASSERT_TRUE(slot.prepare(host, second, 21, 1000.0f));
  const std::optional<RasterSimImage> image = slot.image();
  ASSERT_TRUE(image);
  EXPECT_EQ(grey_at(*image, 10, 5), 200);
  EXPECT_EQ(host.calls.back(), "create 40x21 3360");
  // The old texture goes before the new one is made, so the two are never held together.
  EXPECT_EQ(host.calls[host.calls.size() - 2], "release 1");
}

TEST(RasterSlot, NotARasterAnswersNoneWithoutRebuilding) {
  RecordingHost host;
  RasterImageSlot slot;
  std::vector<ToolpathSegment> sloped = rows(1000);
  sloped[0].end[1] = 3.0f;
  const SegmentList list = make_segment_list(sloped);
  EXPECT_FALSE(slot.prepare(host, list, 21, 1000.0f));
  // The slot is built although it has no image: the answer "not a raster" is remembered for this
  // list.
  EXPECT_FALSE(slot.empty());
  EXPECT_FALSE(slot.prepare(host, list, 21, 1000.0f));
  EXPECT_TRUE(host.calls.empty());
}

TEST(RasterSlot, ACopyStartsEmptyAndClearReleases) {
  RecordingHost host;
  RasterImageSlot slot;
  ASSERT_TRUE(slot.prepare(host, make_segment_list(rows(1000)), 3, 1000.0f));
  // The copy has no texture, so its destructor asks nothing of the host.
  const RasterImageSlot copy(slot);
  EXPECT_TRUE(copy.empty());
  EXPECT_FALSE(slot.empty());
  slot.clear();
  EXPECT_TRUE(slot.empty());
  EXPECT_EQ(host.calls.back(), "release 1");
}

}  // namespace raster_slot_tests
}  // namespace app::sim
