/*
 * Compares the mesh a shape's geometry gets on the canvas with the mesh of the tessellator call it
 * should end in, so most checks tell which drawing path a shape takes rather than where single
 * vertices lie. Shapes go through draw, and both sides use a tessellator from at_ten_pixels,
 * because whole meshes are compared and must come from the same view. The joined path tests look
 * at the points instead, and the last test compares cache keys of font previews.
 */
#include "app/model/canvas_draw/canvas_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/model/canvas_draw/filleted_outlines.hpp"
#include "core/shapes/font_type.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::canvas_draw {
namespace canvas_geometry_tests {

namespace d = core::drawing;

constexpr Rgba kColour{0.2f, 0.4f, 0.6f, 0.8f};

ShapeTessellator at_ten_pixels() {
  ShapeTessellator t;
  t.set_view({10.0f, 10.0f}, 1.0f, 1);
  return t;
}

// Each call takes a new tessellator and a default transformer, so no tessellator state passes from
// one drawing to the next.
TessellatedMesh draw(const d::ShapeGeometry& g, bool dashed = false, Rgba colour = kColour) {
  return tessellate_shape_geometry_for_canvas(at_ten_pixels(), GfxCoordinateTransformer{}, g, colour, dashed);
}

// Centre (5, 5) and size 10 by 6 are repeated as plain numbers in the expected meshes below;
// change them together.
d::Square square_with_radii(std::array<float, 4> radii) {
  d::Square s;
  s.center_x = 5;
  s.center_y = 5;
  s.width = 10;
  s.height = 6;
  s.corner_radius = radii;
  return s;
}

// A corner radius counts only above 0.001.
TEST(CanvasGeometry, SquareCornerRadiiAboveOneThousandthAreFilleted) {
  const ShapeTessellator t = at_ten_pixels();
  const TessellatedMesh plain = t.tessellate_square(5, 5, 10, 6, 0, kColour, false);
  // One radius of 0.0005 lies below the limit, so the mesh must equal that of a square with no
  // radius at all.
  EXPECT_EQ(draw(square_with_radii({0, 0, 0.0005f, 0})), plain);

  const d::Square filleted = square_with_radii({0, 0, 0.002f, 0});
  const TessellatedMesh expected =
      tessellate_square_with_fillets(t, SquareFillets{filleted.corner_radius}, 5, 5, 10, 6, 0, kColour, false);
  const TessellatedMesh drawn = draw(filleted);
  EXPECT_EQ(drawn, expected);
  // Without this the test would also pass if the fillet call gave the plain square for a radius of
  // 0.002.
  EXPECT_NE(drawn, plain);
}

// The centre keeps its default; the tests expect the arc to end at (cos 2, sin 2), which holds for
// the unit circle around the origin.
d::ArcSegment arc_zero_to_two(bool clockwise) {
  d::ArcSegment a;
  a.radius = 1;
  a.start_angle = 0;
  a.end_angle = 2;
  a.clockwise = clockwise;
  return a;
}

// With clockwise set the arc sweeps 2 rad (16 steps); clear, 2 − 2π rad
// (33 steps). Opening the path it brings its first point, after a line not.
TEST(CanvasGeometry, JoinedPathArcStepsFollowTheSweepDirection) {
  struct Case {
    bool clockwise;
    bool after_line;
    std::size_t arc_points;
    float middle_y_sign;  // the arc's middle above or below the x axis
  };
  const Case cases[] = {{true, false, 17, 1}, {true, true, 16, 1}, {false, false, 34, -1}, {false, true, 33, -1}};
  for (const Case& c : cases) {
    d::JoinedPath path;
    // The line ends at (1, 0), just where the arc starts, so the arc's first point would be a
    // duplicate and is left out.
    if (c.after_line) path.segments.push_back(d::LineSegment{{3, 0}, {1, 0}});
    path.segments.push_back(arc_zero_to_two(c.clockwise));
    const std::vector<PointF32> points = joined_path_points(path);
    const std::size_t lead = c.after_line ? 2 : 0;
    // Stops the case on a wrong count, as the index of the middle point below relies on it.
    ASSERT_EQ(points.size(), lead + c.arc_points) << c.clockwise << c.after_line;
    EXPECT_NEAR(points.back().x, std::cos(2.0f), 1e-5);
    EXPECT_NEAR(points.back().y, std::sin(2.0f), 1e-5);
    // Alone, the clockwise arc has its middle at index 8 of 17, an angle of 1 rad with a sine of
    // about 0.84. The other way index 17 of 34 lies near -2.21 rad, with a sine of about -0.81, so
    // the sign tells the two sweeps apart even though both end at the same point.
    const PointF32 middle = points[lead + c.arc_points / 2];
    EXPECT_GT(middle.y * c.middle_y_sign, 0.5f) << c.clockwise << c.after_line;
  }
  EXPECT_TRUE(joined_path_points(d::JoinedPath{}).empty());
}

TEST(CanvasGeometry, ARotatedJoinedPathArcTurnsBothAngles) {
  d::ArcSegment a = arc_zero_to_two(true);
  // The rotation is in degrees while the arc's angles are in radians: the start at angle 0, point
  // (1, 0), turns to (0, 1).
  a.rotation = 90;
  d::JoinedPath path;
  path.segments.push_back(a);
  const std::vector<PointF32> points = joined_path_points(path);
  ASSERT_FALSE(points.empty());
  EXPECT_NEAR(points.front().x, 0.0f, 1e-5);
  EXPECT_NEAR(points.front().y, 1.0f, 1e-5);
}

// A T-bone at a corner sharper than a right angle cannot be cut as one; it
// is drawn as the dog-bone it will be cut as.
TEST(CanvasGeometry, AnAcuteTBoneIsDrawnAsADogBone) {
  d::Polyline line;
  line.points = {{0, 0}, {10, 0}, {0, 3}};
  // Corner 1 is the point (10, 0), between the edges to (0, 0) and (0, 3): its angle is
  // atan(3/10), about 17 degrees, well below a right angle.
  line.corner_fillets[1] = 0.5f;
  line.fillet_type[1] = FilletType::TBoneEntry;
  const ShapeTessellator t = at_ten_pixels();
  CornerMap<FilletType> dogbone;
  dogbone[1] = FilletType::DogBone;
  const std::vector<PointF32> world = d::polyline_world_points(line.points, 0);
  const TessellatedMesh as_dogbone =
      tessellate_polyline_with_fillets(t, world, line.corner_fillets, dogbone, kColour, false);
  const TessellatedMesh as_tbone =
      tessellate_polyline_with_fillets(t, world, line.corner_fillets, line.fillet_type, kColour, false);
  // Given the T-bone type directly, the tessellator does draw something else, so the equality
  // below shows that the type was replaced before that call.
  ASSERT_NE(as_dogbone, as_tbone);
  EXPECT_EQ(draw(line), as_dogbone);
}

TEST(CanvasGeometry, APolylineIsClosedOnlyWhenItsLastPointRepeatsTheFirst) {
  const ShapeTessellator t = at_ten_pixels();
  const std::vector<PointF32> triangle{{0, 0}, {4, 0}, {0, 3}};
  d::Polyline closed;
  // The last point is 0.0000005 away from the first, so the match must allow a small tolerance and
  // not ask for equal floats.
  closed.points = {{0, 0}, {4, 0}, {0, 3}, {0, 0.0000005f}};
  d::Polyline open;
  open.points = triangle;
  const std::vector<PointF32> closed_world = d::polyline_world_points(closed.points, 0);
  // The closed call is given all four points, the repeated one included.
  EXPECT_EQ(draw(closed), t.tessellate_closed_polyline(closed_world, kColour, false));
  EXPECT_EQ(draw(open), t.tessellate_polyline(triangle, kColour, false));
}

TEST(CanvasGeometry, APolygonWithOnlyRegularFilletTypesTakesThePlainFilletPath) {
  const ShapeTessellator t = at_ten_pixels();
  d::Polygon p;
  p.sides = 5;
  p.radius = 4;
  p.corner_fillets[0] = 0.6f;
  p.fillet_type[0] = FilletType::Regular;
  // Repeats the five sides and the radius of 4 set on the polygon; the zeros match what it leaves
  // at its defaults.
  const PolygonNumbers numbers{5, 0, 0, 4, 0};
  EXPECT_EQ(draw(p), tessellate_polygon_with_fillets(t, numbers, p.corner_fillets, kColour, false));
  // Only the type changes, so it alone moves the same polygon to the call that takes fillet types.
  p.fillet_type[0] = FilletType::DogBone;
  EXPECT_EQ(draw(p),
            tessellate_polygon_with_all_fillets(t, numbers, p.corner_fillets, p.fillet_type, kColour, false));
}

// The outline's alpha is the colour's times the opacity kept within [0, 1].
TEST(CanvasGeometry, ARasterImageFramesItsPlacementWithItsOpacity) {
  struct Case {
    float opacity;
    float alpha;
  };
  // With the colour's alpha of 0.8, an opacity of 1.7 counts as 1 and gives 0.8, 0.5 gives 0.4 and
  // -0.2 gives 0. NAN compares false with both bounds, so plain comparisons would let it through;
  // it has to end as 0.
  for (const Case c : {Case{1.7f, 0.8f}, Case{0.5f, 0.4f}, Case{-0.2f, 0.0f}, Case{NAN, 0.0f}}) {
    d::RasterImage image;
    image.min_x = 2;
    image.min_y = 1;
    image.width = 6;
    image.height = 4;
    image.opacity = c.opacity;
    const TessellatedMesh mesh = draw(image);
    // Holds for an alpha of 0 too: a fully transparent image still gets its outline. It also
    // guards the front() below.
    ASSERT_FALSE(mesh.vertices.empty()) << c.opacity;
    EXPECT_FLOAT_EQ(mesh.vertices.front().color[3], c.alpha) << c.opacity;
    Rgba faded = kColour;
    faded[3] = c.alpha;
    // The image is placed by its minimum corner, the square by its centre: 2 + 6/2 = 5 and 1 + 4/2
    // = 3.
    EXPECT_EQ(mesh, at_ten_pixels().tessellate_square(5, 3, 6, 4, 0, faded, false)) << c.opacity;
  }
}

TEST(CanvasGeometry, A3dModelShowsItsFootprintOnlyWhenDashed) {
  d::Model3d model;
  model.model->center = {10, 20};
  model.model->size = {8, 4, 2};
  model.model->rotation = 30;
  EXPECT_TRUE(draw(model, false).empty());
  // The footprint uses the first two sizes, 8 and 4, with the model's centre and rotation; the
  // third size has no part in it.
  EXPECT_EQ(draw(model, true), at_ten_pixels().tessellate_square(10, 20, 8, 4, 30, kColour, true));
}

// Every part of the key tells hovered previews apart: another shape,
// revision, font, family, path, face, style or zoom bucket.
TEST(FontPreviewCacheKey, EachInputGivesItsOwnKey) {
  core::fonts::SystemFont serif;
  serif.family = "Serif";
  core::fonts::SystemFont serif_file = serif;
  serif_file.path = std::filesystem::path("/fonts/serif.ttf");
  core::fonts::SystemFont serif_bold = serif;
  serif_bold.face = core::fonts::FontFaceStyle::Bold;
  core::fonts::SystemFont sans = serif;
  sans.family = "Sans";
  // The first key is the base. The others change one argument of it, and the fonts differ from
  // serif in family, path, face or the font type itself.
  const std::uint64_t keys[] = {
      font_preview_cache_key(1, 5, serif, 9, 600),
      font_preview_cache_key(2, 5, serif, 9, 600),
      font_preview_cache_key(1, 6, serif, 9, 600),
      font_preview_cache_key(1, 5, sans, 9, 600),
      font_preview_cache_key(1, 5, serif_file, 9, 600),
      font_preview_cache_key(1, 5, serif_bold, 9, 600),
      font_preview_cache_key(1, 5, core::fonts::OpenSansRegular{}, 9, 600),
      font_preview_cache_key(1, 5, core::fonts::OpenSansBold{}, 9, 600),
      font_preview_cache_key(1, 5, serif, 10, 600),
      font_preview_cache_key(1, 5, serif, 9, 601),
  };
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    // Compares each pair once, 45 for the ten keys. Only inequality is asked for, so the key
    // values themselves may change.
    for (std::size_t j = i + 1; j < std::size(keys); ++j) EXPECT_NE(keys[i], keys[j]) << i << " and " << j;
  }
}

}  // namespace canvas_geometry_tests
}  // namespace app::canvas_draw
