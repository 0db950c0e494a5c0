/*
 * Checks curved baselines with hand-worked geometry and text layout against the font manager's own
 * outlines. The CurvedBaseline tests need no font, since they feed anchors and points straight in.
 * The TextLayoutTest cases build a Text with text_geometry, convert it with params_of and often
 * compare layouts point by point through points_of. Expected outlines come from direct calls to
 * text_to_paths_with_origins with the same em size and spacing, so they do not depend on the
 * shapes in the font.
 */
#include "core/shape_geometry/fonts/text_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/shape_geometry/fonts/font_manager.hpp"
#include "core/shape_geometry/fonts/font_test_fixture.hpp"

namespace core::fonts::text_layout {
namespace text_layout_tests {

namespace P = core_types::path;
constexpr float kPi = std::numbers::pi_v<float>;

// No curve path is set, so baseline_for_anchors takes the arc branch.
TextLayoutParams curved_params(float bulge) {
  TextLayoutParams p;
  p.curved = true;
  p.curve_bulge = bulge;
  return p;
}

const ArcBaseline& arc_of(const CurvedBaseline& b) { return std::get<ArcBaseline>(b.shape); }

TEST(CurvedBaseline, ArcKeepsTheFlatSpanAlongItsLength) {
  const std::vector<float> anchors{0, 100};
  // A bulge of 20 is under the cap of 31.5 for a span of 100, so the solved arc reaches that
  // height.
  const auto b = baseline_for_anchors(anchors, curved_params(20));
  ASSERT_TRUE(b);
  EXPECT_NEAR(arc_of(*b).sweep, 1.70f, 0.005f);
  EXPECT_NEAR(arc_of(*b).radius, 58.83f, 0.01f);
  EXPECT_NEAR(arc_of(*b).rise, 20.0f, 1e-4f);
  const BaselinePoint left = b->at_flat_x(0), top = b->at_flat_x(50), right = b->at_flat_x(100);
  // The arc is as long as the flat span, so its ends draw in: half the chord is 58.83 × sin(0.85),
  // about 44.19, and 50 - 44.19 = 5.81.
  EXPECT_NEAR(left.x, 5.81f, 0.01f);
  EXPECT_NEAR(left.y, 0.0f, 1e-4f);
  EXPECT_NEAR(top.x, 50.0f, 1e-4f);
  EXPECT_NEAR(top.y, 20.0f, 1e-4f);
  EXPECT_NEAR(top.angle, 0.0f, 1e-6f);
  EXPECT_NEAR(right.x, 94.19f, 0.01f);
  EXPECT_NEAR(right.y, 0.0f, 1e-4f);
  EXPECT_NEAR(left.angle, arc_of(*b).sweep / 2, 1e-5f);  // rising at the left end

  // A bulge below mirrors the arc and negates the angles.
  const auto down = baseline_for_anchors(anchors, curved_params(-20));
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->at_flat_x(50).y, -20.0f, 1e-4f);
  EXPECT_NEAR(down->at_flat_x(0).angle, -left.angle, 1e-6f);

  // A huge bulge stops short of a half circle.
  const auto limited = baseline_for_anchors(anchors, curved_params(1000));
  ASSERT_TRUE(limited);
  EXPECT_NEAR(arc_of(*limited).rise, 31.5f, 1e-3f);
}

TEST(CurvedBaseline, NoArcWithoutSpanBulgeOrCurve) {
  const std::vector<float> one{10}, two{0, 100};
  // A single anchor has span 0, which the arc solver turns down.
  EXPECT_FALSE(baseline_for_anchors(one, curved_params(20)));
  EXPECT_FALSE(baseline_for_anchors(two, curved_params(0)));
  EXPECT_FALSE(baseline_for_anchors({}, curved_params(20)));
  TextLayoutParams straight = curved_params(20);
  straight.curved = false;
  EXPECT_FALSE(baseline_for_anchors(two, straight));
}

TEST(CurvedBaseline, PolylinePaths) {
  const std::vector<PointF32> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto loop = PolylineBaseline::from_points(square, true);
  ASSERT_TRUE(loop);
  // Four sides of 10, the closing one included.
  EXPECT_EQ(loop->total_length, 40.0f);
  // 45 wraps to 5 on a loop of 40, and -35 below reaches the same place once a full length is
  // added.
  const BaselinePoint wrapped = loop->point_and_tangent_at(45);
  EXPECT_NEAR(wrapped.x, 5.0f, 1e-5f);
  EXPECT_NEAR(wrapped.y, 0.0f, 1e-5f);
  EXPECT_NEAR(loop->point_and_tangent_at(-35).x, 5.0f, 1e-5f);
  // Corners take the diagonal; the first point's includes the closing side.
  EXPECT_NEAR(loop->point_and_tangent_at(10).angle, kPi / 4, 1e-6f);
  // The closing side arrives along (0, -1) and the first leaves along (1, 0); their sum points to
  // -π/4.
  EXPECT_NEAR(loop->angles.front(), -kPi / 4, 1e-6f);
  // Half way along a side the tangent has turned half way.
  EXPECT_NEAR(loop->point_and_tangent_at(5).angle, 0.0f, 1e-6f);

  // Both sides are 5 long, with directions (0.6, 0.8) and (0.6, -0.8), so 12 is 2 past the end at
  // 10 and carries on downwards.
  const std::vector<PointF32> open{{0, 0}, {3, 4}, {6, 0}};
  const auto line = PolylineBaseline::from_points(open, false);
  ASSERT_TRUE(line);
  const BaselinePoint before = line->point_and_tangent_at(-3);
  EXPECT_NEAR(before.x, -3 * 0.6f, 1e-5f);
  EXPECT_NEAR(before.y, -3 * 0.8f, 1e-5f);
  const BaselinePoint after = line->point_and_tangent_at(12);
  EXPECT_NEAR(after.x, 6 + 2 * 0.6f, 1e-5f);
  EXPECT_NEAR(after.y, -2 * 0.8f, 1e-5f);

  const std::vector<PointF32> single{{1, 1}};
  EXPECT_FALSE(PolylineBaseline::from_points(single, false));
  EXPECT_FALSE(PolylineBaseline::from_points(single, true));  // no length
  EXPECT_FALSE(PolylineBaseline::from_points({}, true));

  // A flipped path: the glyph 2 past the first anchor sits 8 along, turned over.
  TextLayoutParams p = curved_params(0);
  // With bulge 0 no arc is possible, so getting a baseline shows that the path is used instead.
  p.curve_path = core::drawing::TextCurvePath{{{0, 0}, {100, 0}}, false, true};
  p.curve_path_start = 10;
  const std::vector<float> anchors{5, 7, 30};
  const auto flipped = baseline_for_anchors(anchors, p);
  ASSERT_TRUE(flipped);
  const BaselinePoint at = flipped->at_flat_x(7);
  EXPECT_NEAR(at.x, 8.0f, 1e-5f);
  EXPECT_NEAR(at.angle, kPi, 1e-6f);
}

class TextLayoutTest : public test::FontFixture {};

// Font size 10 gives an em of 10 × 1.515 = 15.15, the number the direct font calls below use.
core::drawing::Text text_geometry(std::string text) {
  core::drawing::Text t;
  t.text = std::move(text);
  t.font_type = OpenSansRegular{};
  t.font_size = 10;
  t.line_height = 1.2f;
  return t;
}

// The dereference relies on the geometry holding a Text, the one kind for which parameters exist.
TextLayoutParams params_of(const core::drawing::Text& t) {
  return *TextLayoutParams::from_text_geometry(core::drawing::ShapeGeometry{t});
}

// Collects points in glyph, path and command order, so two layouts of one text can be compared
// index by index. Cubic segments add nothing to the list.
std::vector<PointF32> points_of(const TextLayoutResult& r) {
  std::vector<PointF32> out;
  for (const GlyphLayout& g : r.glyphs) {
    for (const Path2D& path : g.paths) {
      for (const P::PathCommand& c : path.commands()) {
        if (const auto* m = std::get_if<P::MoveTo>(&c)) out.push_back({m->x, m->y});
        if (const auto* l = std::get_if<P::LineTo>(&c)) out.push_back({l->x, l->y});
        if (const auto* q = std::get_if<P::QuadTo>(&c)) out.insert(out.end(), {{q->cx, q->cy}, {q->x, q->y}});
      }
    }
  }
  return out;
}

TEST_F(TextLayoutTest, ParamsAndTheEmSize) {
  EXPECT_FALSE(TextLayoutParams::from_text_geometry(core::drawing::ShapeGeometry{core::drawing::Circle{}}));
  FontManager fonts;
  const TextLayoutResult r = layout_text_glyphs(fonts, params_of(text_geometry("Ab")));
  ASSERT_EQ(r.glyphs.size(), 2u);
  const GlyphOutlines direct = fonts.text_to_paths_with_origins("Ab", OpenSansRegular{}, 0, 15.15f, 0, 1.2f);
  EXPECT_EQ(r.glyphs[0].paths, direct.paths[0]);
  EXPECT_EQ(r.glyphs[1].origin_x, direct.origins[1]);
}

TEST_F(TextLayoutTest, StraightLinesPivotAndRotation) {
  FontManager fonts;
  core::drawing::Text t = text_geometry("AA\nAA");
  const TextLayoutResult local = layout_text_glyphs(fonts, params_of(t));
  ASSERT_EQ(local.glyphs.size(), 4u);
  // The pivot lies between the lines (the second baseline at -12).
  EXPECT_LT(local.pivot.y, 0.0f);
  EXPECT_GT(local.pivot.y, -12.0f);

  t.rotation = 90;
  t.center_x = 100;
  t.center_y = 50;
  const TextLayoutParams turned = params_of(t);
  const TextLayoutResult world = layout_text_world_glyphs(fonts, turned);
  EXPECT_EQ(world.pivot, local.pivot);
  const auto a = points_of(local), b = points_of(world);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A quarter turn sends an offset (u, v) from the pivot to (-v, u), and the centre (100, 50) is
    // added after it.
    EXPECT_NEAR(b[i].x, local.pivot.x + 100 - (a[i].y - local.pivot.y), 1e-3f);
    EXPECT_NEAR(b[i].y, local.pivot.y + 50 + (a[i].x - local.pivot.x), 1e-3f);
  }
}

TEST_F(TextLayoutTest, ScalesMirrorAndZeroCountsAsOne) {
  FontManager fonts;
  core::drawing::Text t = text_geometry("Ag");
  const TextLayoutResult plain = layout_text_world_glyphs(fonts, params_of(t));
  t.scale_x = -1;
  const TextLayoutResult mirrored = layout_text_world_glyphs(fonts, params_of(t));
  const auto a = points_of(plain), m = points_of(mirrored);
  ASSERT_EQ(a.size(), m.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Mirroring about the pivot gives pivot - (x - pivot), hence twice the pivot less x.
    EXPECT_NEAR(m[i].x, 2 * plain.pivot.x - a[i].x, 1e-4f);
    EXPECT_EQ(m[i].y, a[i].y);
  }

  t.scale_x = 0;
  t.scale_y = 0;
  // Both scales count as 1, so the points equal the unscaled ones exactly, without a tolerance.
  EXPECT_EQ(points_of(layout_text_world_glyphs(fonts, params_of(t))), a);
  const ScaledBounds unit = text_local_scaled_bounds(fonts, params_of(text_geometry("Ag")));
  const ScaledBounds zero = text_local_scaled_bounds(fonts, params_of(t));
  EXPECT_EQ(zero.min, unit.min);
  EXPECT_EQ(zero.max, unit.max);
  // 0.0000005 is 1 for the bounds but a real scale in the world.
  t.scale_x = t.scale_y = 0.0000005f;
  const ScaledBounds tiny = text_local_scaled_bounds(fonts, params_of(t));
  EXPECT_EQ(tiny.min, unit.min);
  const auto shrunk = points_of(layout_text_world_glyphs(fonts, params_of(t)));
  // At this scale the offsets from the pivot all but vanish, so even the first point lies on it
  // within the tolerance.
  EXPECT_NEAR(shrunk.front().x, plain.pivot.x, 1e-4f);

  // A negative scale swaps the corners of the bounds.
  t.scale_x = -2;
  t.scale_y = 1;
  const ScaledBounds flipped = text_local_scaled_bounds(fonts, params_of(t));
  EXPECT_NEAR(flipped.max.x - flipped.min.x, 2 * (unit.max.x - unit.min.x), 1e-3f);
  EXPECT_LT(flipped.min.x, flipped.max.x);
}

TEST_F(TextLayoutTest, CurvedTextIsOneLineOnItsBaseline) {
  FontManager fonts;
  core::drawing::Text t = text_geometry("A\nV");
  t.curved = true;
  const TextLayoutParams flat = params_of(t);
  EXPECT_EQ(flat.layout_text(), "AV");
  // No bulge: one flat line, spacing 1, both glyphs on the first baseline.
  const TextLayoutResult line = layout_text_glyphs(fonts, flat);
  ASSERT_EQ(line.glyphs.size(), 2u);
  // The last argument is the line spacing of 1 that curved text gets in place of the geometry's
  // 1.2.
  const GlyphOutlines straight = fonts.text_to_paths_with_origins("AV", OpenSansRegular{}, 0, 15.15f, 0, 1);
  EXPECT_EQ(line.glyphs[1].paths, straight.paths[1]);
  EXPECT_FALSE(curved_baseline_for_params(fonts, flat));

  t.curve_bulge = 2;
  const TextLayoutParams bent = params_of(t);
  const auto baseline = curved_baseline_for_params(fonts, bent);
  ASSERT_TRUE(baseline);
  const auto span = anchor_span_for_params(fonts, bent);
  ASSERT_TRUE(span);
  // Exact equality can be asked for because both functions derive the span from the same anchors.
  EXPECT_EQ(baseline->flat_span, *span);
  EXPECT_FLOAT_EQ(*max_curve_bulge(fonts, bent), *span * 0.315f);
  // The middle of the text is the top of the arc.
  const float middle = text_local_chord_center_x(fonts, bent);
  const PointF32 top = text_local_baseline_point_at_chord_x(fonts, bent, middle);
  // The top equals the bulge only while 2 is below the span's limit; a much smaller font size
  // would cap it.
  EXPECT_NEAR(top.y, 2.0f, 1e-4f);
  const PointF32 up = text_local_ascender_normal_at_chord_x(fonts, bent, middle);
  EXPECT_NEAR(up.x, 0.0f, 1e-5f);
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  // The glyphs turn: the pivot stays the flat layout's.
  const TextLayoutResult curved = layout_text_glyphs(fonts, bent);
  EXPECT_EQ(curved.pivot, line.pivot);
  EXPECT_NE(curved.glyphs[0].paths, line.glyphs[0].paths);

  // One glyph: no arc, but a path is followed.
  t.text = "A";
  // The bulge of 2 is still set, yet one character has no anchor span, so the outline matches the
  // flat first glyph of "AV".
  EXPECT_EQ(layout_text_glyphs(fonts, params_of(t)).glyphs[0].paths, straight.paths[0]);
  EXPECT_FALSE(anchor_span_for_params(fonts, params_of(t)));
  t.curve_path = core::drawing::TextCurvePath{{{0, 0}, {0, 100}}, false, false};
  const TextLayoutResult along = layout_text_glyphs(fonts, params_of(t));
  const ContourBounds b = contours_bounds(along.glyphs[0].paths);
  // The path runs straight up, so the turn is π/2 and a glyph point at height h lands at x = -h;
  // an A resting on the baseline therefore stays at or left of 0.
  EXPECT_LT(b.max.x, 0.01f);  // turned to run up the path, standing on its left
}

TEST_F(TextLayoutTest, CaretAnchorsOfSpacesAndBounds) {
  FontManager fonts;
  core::drawing::Text t = text_geometry("AV");
  t.letter_spacing = 1;
  const TextLayoutParams p = params_of(t);
  const float end = caret_chord_x_at_char_index(fonts, p, 2);
  EXPECT_EQ(caret_chord_x_at_char_index(fonts, p, 100), end);
  EXPECT_EQ(caret_chord_x_at_char_index(fonts, p, 0), 0.0f);
  EXPECT_FLOAT_EQ(end, fonts.measure_text("AV", OpenSansRegular{}, 15.15f, 1, 1.2f).width);
  t.alignment = core::drawing::TextAlignment::Right;
  t.text = "";
  // Empty text has width 0, so even right alignment leaves the caret at 0, whatever the index.
  EXPECT_EQ(caret_chord_x_at_char_index(fonts, params_of(t), 3), 0.0f);

  // A trailing space is anchored half way to the line end.
  t = text_geometry("A ");
  t.curved = true;
  t.curve_path = core::drawing::TextCurvePath{{{0, 0}, {1000, 0}}, false, false};
  const auto baseline = curved_baseline_for_params(fonts, params_of(t));
  ASSERT_TRUE(baseline);
  const GlyphOutlines g = fonts.text_to_paths_with_origins("A ", OpenSansRegular{}, 0, 15.15f, 0, 1);
  const float line_end = fonts.measure_line_width("A ", OpenSansRegular{}, 15.15f, 0);
  // flat_start + flat_span gives back the last anchor, here that of the space, which has no
  // outline to centre on.
  EXPECT_FLOAT_EQ(baseline->flat_start + baseline->flat_span, (g.origins[1] + line_end) / 2);

  // Bounds count curve controls and skip NaN; no point gives an empty box.
  Path2D path;
  // The control point alone reaches y = 10; the NaN x is passed over while its y of 3 still
  // counts.
  path.move_to(0, 0).quad_to(5, 10, 10, 0).line_to(std::nanf(""), 3).close();
  const std::vector<Path2D> paths{path};
  const ContourBounds box = contours_bounds(paths);
  EXPECT_TRUE(box.any);
  EXPECT_EQ(box.max, (PointF32{10, 10}));
  EXPECT_EQ(box.min, (PointF32{0, 0}));
  EXPECT_FALSE(contours_bounds({}).any);
  EXPECT_TRUE(std::isinf(contours_bounds({}).min.x));
}

}  // namespace text_layout_tests
}  // namespace core::fonts::text_layout
