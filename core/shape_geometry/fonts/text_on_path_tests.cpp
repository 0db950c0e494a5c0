/*
 * Checks the direction, position and frame of the path that wrap_text_around_shape returns, and
 * the inputs it refuses. Expected values are worked out in the text's frame, or the returned
 * points are taken back to the world with text_world_point and compared with the host. The small
 * helpers measure area and walk the path on their own, so the checks do not lean on the code under
 * test.
 */
#include "core/shape_geometry/fonts/text_on_path.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/precision.hpp"
#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/text_layout.hpp"
#include "core/shape_geometry/outline.hpp"

namespace core::fonts::text_on_path {
namespace text_on_path_tests {

using namespace core::drawing;

Text text_at(std::string s, float x, float y) {
  Text t;
  t.text = std::move(s);
  t.font_size = 5.0f;
  t.center_x = x;
  t.center_y = y;
  return t;
}

// Negative for a clockwise ring, which is the direction the closed-host tests expect.
float signed_area(const Ring& pts) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum / 2.0f;
}

// The point at `distance` along the closed path.
Point point_along(const Ring& pts, float distance) {
  // The edge from the last point back to the first is walked too, matching how the start distance
  // is counted on a closed path.
  float walked = 0.0f;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Point a = pts[i], b = pts[(i + 1) % pts.size()];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    // Zero-length edges are passed over, as the division by len would fail on them.
    if (walked + len >= distance && len > 0.0f) {
      const float t = (distance - walked) / len;
      return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    walked += len;
  }
  // Reached when the distance exceeds the whole perimeter, for example through rounding.
  return pts.back();
}

// The circle's samples run counterclockwise, so the returned path must hold the same number of
// points in the opposite order.
TEST(WrapTextAroundShape, CounterClockwiseCircleIsReversed) {
  core::geometry::ClipperMultiplierScope mm(core::geometry::kMillimeterClipperMultiplier);
  FontManager fonts;
  const Shape circle("c", 0, Circle{0.0f, 0.0f, 10.0f});
  const ShapeGeometry text = text_at("WRAP", 0.0f, 20.0f);
  auto wrapped = wrap_text_around_shape(fonts, text, circle);
  ASSERT_TRUE(wrapped);
  const auto& path = wrapped->first;
  EXPECT_TRUE(path.closed);
  EXPECT_FALSE(path.flipped);
  auto outline = core::geometry::outline::shape_outline(circle);
  ASSERT_EQ(path.points.size(), outline->points.size());
  EXPECT_LT(signed_area(path.points), 0.0f);
  // Its first point is the circle's last sample, just below (10, 0).
  EXPECT_NEAR(path.points.front().x, outline->points.back().x, 1e-5f);
  // For an unrotated, unscaled text the pivot cancels out of the mapping, leaving the outline's y
  // less the text's centre y of 20.
  EXPECT_NEAR(path.points.front().y, outline->points.back().y - 20.0f, 1e-5f);
}

TEST(WrapTextAroundShape, TextIsCentredOnTheNearestOutlinePoint) {
  FontManager fonts;
  // A square's top edge lies 20 below the text's centre, so in the text's
  // frame the nearest outline point is straight below the pivot at y = −10.
  const Shape square("s", 0, Square{0.0f, 0.0f, 40.0f, 20.0f});
  // The two strings cover both branches of the start: one moved back by half a span, and one left
  // at the nearest point.
  for (const char* s : {"WRAP", "W"}) {
    const ShapeGeometry text = text_at(s, 0.0f, 20.0f);
    auto wrapped = wrap_text_around_shape(fonts, text, square);
    ASSERT_TRUE(wrapped);
    const auto& [path, start] = *wrapped;
    EXPECT_LT(signed_area(path.points), 0.0f);
    auto params = text_layout::TextLayoutParams::from_text_geometry(text);
    const auto pivot = text_layout::layout_text_glyphs(fonts, *params).pivot;
    // A single character has no span: its anchor sits at the point.
    const float half_span = text_layout::anchor_span_for_params(fonts, *params).value_or(0.0f) / 2.0f;
    // Makes sure that the longer string really has a span; with none, the centring would not be
    // exercised.
    EXPECT_EQ(half_span > 0.0f, std::string_view(s).size() > 1);
    // Adding half the span undoes the step back from the nearest point, so the walk must end on
    // that point, directly below the pivot.
    const Point middle = point_along(path.points, start + half_span);
    EXPECT_NEAR(middle.x, pivot.x, 1e-3f) << s;
    // The top edge at y = 10 less the text's centre y of 20 gives -10.
    EXPECT_NEAR(middle.y, -10.0f, 1e-3f) << s;
  }
}

// Two points have no inner point to turn at, so no reversal applies. The quarter turn and the
// doubled x scale make the check fail if the mapping rotates the wrong way or mixes up the axes.
TEST(WrapTextAroundShape, TwoPointLineKeepsItsDirectionInTheTextFrame) {
  FontManager fonts;
  Polyline line;
  line.points = {{10, 0}, {-10, 0}};
  Text text = text_at("AB", 0.0f, 5.0f);
  text.rotation = 90.0f;
  text.scale_x = 2.0f;
  auto wrapped = wrap_text_around_shape(fonts, text, Shape("l", 0, line));
  ASSERT_TRUE(wrapped);
  const auto& pts = wrapped->first.points;
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_FALSE(wrapped->first.closed);
  // Back into the world through the text's transform, the path lies on the
  // line in the line's direction.
  auto params = text_layout::TextLayoutParams::from_text_geometry(text);
  const auto pivot = text_layout::layout_text_glyphs(fonts, *params).pivot;
  // text_world_point applies the transform that the wrapping undid, so the round trip must give
  // the host's own points in their order.
  const auto a = text_layout::text_world_point(*params, pivot, pts[0]);
  const auto b = text_layout::text_world_point(*params, pivot, pts[1]);
  EXPECT_NEAR(a.x, 10.0f, 1e-4f);
  EXPECT_NEAR(a.y, 0.0f, 1e-4f);
  EXPECT_NEAR(b.x, -10.0f, 1e-4f);
  EXPECT_NEAR(b.y, 0.0f, 1e-4f);
}

// The single corner turns by +π/2, so the path is reversed and must begin at the host's last
// point, (0, 10).
TEST(WrapTextAroundShape, OpenPathTurningLeftIsReversed) {
  FontManager fonts;
  Polyline line;
  line.points = {{-10, 0}, {0, 0}, {0, 10}};  // turns left
  auto wrapped = wrap_text_around_shape(fonts, text_at("AB", 0.0f, 5.0f), Shape("l", 0, line));
  ASSERT_TRUE(wrapped);
  auto params = text_layout::TextLayoutParams::from_text_geometry(text_at("AB", 0.0f, 5.0f));
  const auto pivot = text_layout::layout_text_glyphs(fonts, *params).pivot;
  const auto first = text_layout::text_world_point(*params, pivot, wrapped->first.points.front());
  EXPECT_NEAR(first.x, 0.0f, 1e-4f);
  EXPECT_NEAR(first.y, 10.0f, 1e-4f);
}

// One case for each refusal: a geometry that is not text, a text as host, and a host of a single
// point.
TEST(WrapTextAroundShape, NothingToWrap) {
  FontManager fonts;
  const Shape circle("c", 0, Circle{0.0f, 0.0f, 10.0f});
  EXPECT_FALSE(wrap_text_around_shape(fonts, Circle{}, circle));
  EXPECT_FALSE(wrap_text_around_shape(fonts, text_at("AB", 0, 0), Shape("t", 0, text_at("host", 0, 0))));
  Polyline dot;
  dot.points = {{1, 1}};
  EXPECT_FALSE(wrap_text_around_shape(fonts, text_at("AB", 0, 0), Shape("p", 0, dot)));
}

}  // namespace text_on_path_tests
}  // namespace core::fonts::text_on_path
