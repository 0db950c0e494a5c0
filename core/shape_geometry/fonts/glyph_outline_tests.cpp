#include "core/shape_geometry/fonts/glyph_outline.hpp"

#include <gtest/gtest.h>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace core::fonts {
namespace glyph_outline_tests {

namespace P = core_types::path;
using P::Path2D;

// Every point of the commands in order (controls before ends); close adds none.
std::vector<OutlinePoint> points_of(const Path2D& path) {
  std::vector<OutlinePoint> out;
  for (const P::PathCommand& c : path.commands()) {
    if (const auto* m = std::get_if<P::MoveTo>(&c)) out.push_back({m->x, m->y});
    if (const auto* l = std::get_if<P::LineTo>(&c)) out.push_back({l->x, l->y});
    if (const auto* q = std::get_if<P::QuadTo>(&c)) out.insert(out.end(), {{q->cx, q->cy}, {q->x, q->y}});
    if (const auto* k = std::get_if<P::CubicTo>(&c)) {
      out.insert(out.end(), {{k->c1x, k->c1y}, {k->c2x, k->c2y}, {k->x, k->y}});
    }
  }
  return out;
}

// The same points of the font's curves: each contour's first start, then
// every curve's controls and end.
std::vector<OutlinePoint> points_of(const std::vector<OutlineCurve>& curves) {
  std::vector<OutlinePoint> out;
  for (const OutlineCurve& c : curves) {
    std::visit(
        [&](const auto& curve) {
          using T = std::decay_t<decltype(curve)>;
          const bool new_contour = out.empty() || !(out.back() == curve.start);
          if (new_contour) out.push_back(curve.start);
          if constexpr (std::is_same_v<T, OutlineQuad>) out.push_back(curve.control);
          if constexpr (std::is_same_v<T, OutlineCubic>) out.insert(out.end(), {curve.control1, curve.control2});
          out.push_back(curve.end);
        },
        c);
  }
  return out;
}

TEST(OutlineToPaths, BreaksContoursOnlyAtJumpsOverOneThousandth) {
  const std::vector<OutlineCurve> curves{
      OutlineLine{{0, 0}, {10, 0}},
      OutlineQuad{{10.0005f, 0}, {12, 5}, {10, 10}},  // a jump under 0.001 continues
      OutlineLine{{10, 10}, {0, 0}},
      OutlineCubic{{20, 20}, {21, 21}, {22, 21}, {23, 20}},  // a jump starts a new contour
  };
  // s = 2: twice the font units, moved to (1, -1).
  const std::vector<Path2D> paths = outline_to_paths(curves, 2, 1, 1, -1);
  Path2D first, second;
  first.move_to(1, -1).line_to(21, -1).quad_to(25, 9, 21, 19).line_to(1, -1).close();
  second.move_to(41, 39).cubic_to(43, 41, 45, 41, 47, 39).close();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], first);
  EXPECT_EQ(paths[1], second);
  // A contour ending exactly on its start is still closed once.
  const std::vector<OutlineCurve> triangle{OutlineLine{{0, 0}, {1, 0}}, OutlineLine{{1, 0}, {0, 1}},
                                           OutlineLine{{0, 1}, {0, 0}}};
  const std::vector<Path2D> closed = outline_to_paths(triangle, 1, 1, 0, 0);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].commands().size(), 5u);
  EXPECT_TRUE(std::holds_alternative<P::Close>(closed[0].commands().back()));
  EXPECT_TRUE(outline_to_paths({}, 1, 1, 0, 0).empty());
}

class GlyphOutlineTest : public test::FontFixture {};

TEST_F(GlyphOutlineTest, CapitalAIsItsOutlineScaledWithThePenAtZero) {
  FontManager fonts;
  const FontFace& face = *fonts.face_for(OpenSansRegular{})->face;
  ASSERT_EQ(face.units_per_em(), 2048);
  const std::vector<OutlineCurve> curves = face.outline(face.glyph_index(U'A'));
  ASSERT_FALSE(curves.empty());

  const GlyphOutlines laid = fonts.text_to_paths_with_origins("A", OpenSansRegular{}, 0, 15.15f, 0, 1);
  ASSERT_EQ(laid.origins, std::vector<float>{0.0f});
  ASSERT_EQ(laid.paths.size(), 1u);
  const std::vector<Path2D>& contours = laid.paths[0];
  ASSERT_EQ(contours.size(), 2u);  // the outline and the counter
  std::vector<OutlinePoint> got;
  for (const Path2D& c : contours) {
    ASSERT_TRUE(std::holds_alternative<P::MoveTo>(c.commands().front()));
    EXPECT_TRUE(std::holds_alternative<P::Close>(c.commands().back()));
    const auto pts = points_of(c);
    got.insert(got.end(), pts.begin(), pts.end());
  }
  const std::vector<OutlinePoint> font_units = points_of(curves);
  ASSERT_EQ(got.size(), font_units.size());
  const float s = 15.15f / 2048.0f;
  float min_y = 1e9f;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, s * font_units[i].x);
    EXPECT_EQ(got[i].y, s * font_units[i].y);
    min_y = std::min(min_y, got[i].y);
  }
  EXPECT_EQ(min_y, 0.0f);  // the A stands on the baseline
  EXPECT_EQ(fonts.text_to_paths("A", OpenSansRegular{}, 0, 15.15f, 0, 1), contours);
}

TEST_F(GlyphOutlineTest, LinesAlignmentKerningAndSpaces) {
  FontManager fonts;
  const FontType font = OpenSansRegular{};
  // Two lines 1.2 apart at size 10: the second baseline at y = -12.
  const GlyphOutlines two = fonts.text_to_paths_with_origins("A\nA", font, 0, 10, 0, 1.2f);
  ASSERT_EQ(two.paths.size(), 2u);
  EXPECT_EQ(two.origins, (std::vector<float>{0, 0}));
  const auto upper = points_of(two.paths[0][0]);
  const auto lower = points_of(two.paths[1][0]);
  ASSERT_EQ(upper.size(), lower.size());
  for (std::size_t i = 0; i < upper.size(); ++i) EXPECT_NEAR(lower[i].y, upper[i].y - 12, 1e-5);

  // Open Sans at an em of 2048: A advances 1296, V 1219, A V kerns by -82.
  const GlyphOutlines kerned = fonts.text_to_paths_with_origins("AV", font, 0, 2048, 10, 1);
  EXPECT_EQ(kerned.origins, (std::vector<float>{0, 1296 - 82 + 10}));

  // Right alignment ends the last advance at x = 0, centre puts the middle
  // there, for every line.
  const GlyphOutlines right = fonts.text_to_paths_with_origins("AV\nA", font, 2, 2048, 10, 1);
  // Line width 1296 - 82 + 10 + 1219 = 2443: V starts 1219 before the end.
  EXPECT_EQ(right.origins, (std::vector<float>{-2443, -1219, -1296}));
  const GlyphOutlines centre = fonts.text_to_paths_with_origins("AV", font, 1, 2048, 10, 1);
  EXPECT_EQ(centre.origins[0], -(1296 - 82 + 10 + 1219) / 2.0f);

  // Spaces: pen positions and no contours.
  const GlyphOutlines spaces = fonts.text_to_paths_with_origins("   ", font, 0, 10, 1, 1);
  ASSERT_EQ(spaces.origins.size(), 3u);
  EXPECT_EQ(spaces.paths, (std::vector<std::vector<Path2D>>(3)));
  EXPECT_LT(spaces.origins[0], spaces.origins[1]);
  EXPECT_TRUE(fonts.text_to_paths("   ", font, 0, 10, 1, 1).empty());

  // A text ending in a line feed has an empty last line; an empty text lays
  // out nothing.
  EXPECT_EQ(fonts.text_to_paths_with_origins("A\n", font, 0, 10, 0, 1).origins.size(), 1u);
  EXPECT_TRUE(fonts.text_to_paths_with_origins("", font, 0, 10, 0, 1).origins.empty());
}

}  // namespace glyph_outline_tests
}  // namespace core::fonts
