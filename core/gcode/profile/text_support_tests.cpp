#include "core/gcode/profile/text_support.hpp"

#include <gtest/gtest.h>

namespace core::gcode::profile::text_profile {
namespace text_support_tests {

namespace P = core_types::path;
using core::fonts::text_layout::contours_bounds;
using core::fonts::text_layout::GlyphLayout;

TEST(WorldGlyphOutlines, ZeroScaleCountsAsOneAboutThePivot) {
  P::Path2D square;
  square.move_to(0, 0).line_to(4, 0).quad_to(5, 1, 4, 2).line_to(0, 2).close();
  P::Path2D dot;
  dot.move_to(1, 1).line_to(2, 1).line_to(2, 1.5f).close();
  const std::vector<GlyphLayout> glyphs{{{square, dot}, 0}, {{}, 5}};
  // Pivot (2, 1), scale (0, 2): x keeps its extent, y doubles about y = 1.
  GlyphPlacement placement;
  placement.pivot_x = 2;
  placement.pivot_y = 1;
  placement.scale_x = 0;
  placement.scale_y = 2;
  std::vector<P::Path2D> out{P::Path2D{}};  // appended after what is there
  append_world_glyph_outlines(glyphs, placement, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].empty());
  EXPECT_TRUE(out[2].empty());
  EXPECT_EQ(out[1].commands().size(), 9u);  // both contours in one outline
  const auto box = contours_bounds(std::span(&out[1], 1));
  EXPECT_EQ(box.min.x, 0.0f);
  EXPECT_EQ(box.max.x, 5.0f);
  EXPECT_EQ(box.min.y, -1.0f);
  EXPECT_EQ(box.max.y, 3.0f);

  // A quarter turn and an offset.
  placement = GlyphPlacement{0, 0, 10, 20, 1, 1, 0, 1};
  out.clear();
  append_world_glyph_outlines(std::span(glyphs).first(1), placement, out);
  EXPECT_EQ(std::get<P::LineTo>(out[0].commands()[1]), (P::LineTo{10, 24}));
}

TEST(NearSegments, StrictlyCloserThanTheTolerance) {
  const std::vector<Segment> segments{{0, 0, 10, 0}, {20, 20, 20, 20}};
  struct Case {
    double x, y;
    bool near;
  };
  const Case cases[] = {
      {5, 0.5, true},
      {5, 1.0, false},      // exactly tol away
      {10.8, 0.8, false},   // inside the widened box, farther than tol from the end
      {10.6, 0.6, true},    // near the end point
      {20.5, 20.0, true},   // a segment of zero length is its point
      {-1.0, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(point_near_segments(c.x, c.y, segments, 1.0), c.near);
  }
  EXPECT_FALSE(point_near_segments(0, 0, {}, 1.0));
}

}  // namespace text_support_tests
}  // namespace core::gcode::profile::text_profile
