/*
 * Checks what the Shape constructor does to the geometry it is given, and how two shapes compare.
 * The rotation tests build a geometry value, pass it through the constructor and read it back from
 * the geometry variant, so they assert the stored form and not the input. The equality tests start
 * from equal or nearly equal shapes and vary one thing, covering kinds, float semantics, map
 * order, meshes and font paths. A last group covers a fresh shape's defaults and the path lookup
 * for curved text.
 */
#include "core/shapes/shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Geometry values are built with designated initializers naming only the
// fields a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace core::drawing {
namespace shape_tests {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Shape square_with_rotation(float rotation) {
  return Shape("Square", 0, Square{.center_x = 1, .center_y = 2, .width = 3, .height = 4, .rotation = rotation});
}

// Each call creates a separate mesh, even for the same x0, which the identity test below relies
// on. EXPECT_TRUE records a failure but does not return, so x0 must be a value that Mesh::create
// accepts.
mesh::storage::MeshData triangle_mesh(float x0) {
  auto mesh = mesh::Mesh::create({{x0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  EXPECT_TRUE(mesh.ok());
  return mesh::storage::MeshData(std::move(mesh).value());
}

// Whole turns are removed towards zero, so 450 is stored as 90 and -370 as -10, not 350. A result
// closer than 0.0001 to zero or to a full turn becomes zero, as does NaN or an infinity.
TEST(ShapeRotation, NewShapeWrapsRotationKeepingItsSign) {
  struct Case {
    float given;
    float stored;
  };
  // Floats near 360 are about 0.00003 apart, which decides the cases at the limit. 360.0001f is
  // really about 360.00009, leaving a remainder below 0.0001 that becomes zero. The last case is
  // written as a subtraction because 360.001f minus 360 is not the same float as 0.001f, and the
  // comparison below is exact.
  const Case cases[] = {
      {450.0f, 90.0f},     {-30.0f, -30.0f}, {-370.0f, -10.0f}, {359.99995f, 0.0f}, {-359.99995f, 0.0f},
      {0.00005f, 0.0f},    {-0.00005f, 0.0f}, {720.0f, 0.0f},     {kNaN, 0.0f},       {kInf, 0.0f},
      {-kInf, 0.0f},       {-0.0f, 0.0f},     {359.9f, 359.9f},   {-359.9f, -359.9f}, {0.0002f, 0.0002f},
      {1080.5f, 0.5f},
      // Either side of the limits of a rotation kept as given.
      {0.0001f, 0.0001f},  {-0.0001f, -0.0001f}, {0.0000999f, 0.0f}, {359.9998f, 359.9998f}, {359.9999f, 0.0f},
      {-359.9999f, 0.0f},  {360.0f, 0.0f},       {-360.0f, 0.0f},    {360.0001f, 0.0f},      {360.001f, 360.001f - 360.0f},
  };
  for (const Case& c : cases) {
    Shape s = square_with_rotation(c.given);
    float stored = std::get<Square>(s.geometry).rotation;
    EXPECT_EQ(stored, c.stored) << "given " << c.given;
    // Values that become zero become +0.
    if (c.stored == 0.0f) {
      // -0.0f equals 0.0f, so the comparison above cannot tell them apart; the sign bit has to be
      // checked separately. An input such as -360 could otherwise leave a negative zero behind.
      EXPECT_FALSE(std::signbit(stored)) << "given " << c.given;
    }
  }
}

TEST(ShapeRotation, WrapsEveryKindThatHasAStoredRotation) {
  auto model = mesh::model::Model3d{};
  model.rotation = 450.0f;
  // The order matters: the arc check after the loop picks its shape by index 3.
  const ShapeGeometry kinds[] = {
      Ellipse{.rotation = 450.0f},
      Polygon{.rotation = 450.0f},
      Polyline{.rotation = 450.0f},
      Arc{.start_angle = 9.0f, .end_angle = 20.0f, .rotation = 450.0f},
      Text{.rotation = 450.0f},
      Region{.rotation = 450.0f},
      Model3d{model},
  };
  for (const ShapeGeometry& g : kinds) {
    Shape s("s", 0, g);
    float rotation = std::visit(
        [](const auto& k) -> float {
          using K = std::decay_t<decltype(k)>;
          // Model3d keeps its rotation in the model it points to, so it needs its own branch. A
          // kind without a rotation yields -1, which fails the comparison with 90 instead of
          // passing unnoticed.
          if constexpr (std::is_same_v<K, Model3d>) return k.model->rotation;
          else if constexpr (requires { k.rotation; }) return k.rotation;
          else return -1.0f;
        },
        s.geometry);
    EXPECT_EQ(rotation, 90.0f) << "kind " << g.index();
  }
  // Arc angles are radians and stay as they are.
  const Arc arc = std::get<Arc>(Shape("a", 0, kinds[3]).geometry);
  // Both angles exceed a full turn of about 6.28 radians, so wrapping them by mistake would change
  // them.
  EXPECT_EQ(arc.start_angle, 9.0f);
  EXPECT_EQ(arc.end_angle, 20.0f);
}

// The raster image has a rotation field and still keeps 450, so wrapping depends on the kind and
// not on the mere presence of such a field.
TEST(ShapeRotation, RasterImageAndCircleAreLeftAlone) {
  RasterImage image{.min_x = 0, .min_y = 0, .width = 4, .height = 2, .rotation = 450.0f};
  EXPECT_EQ(std::get<RasterImage>(Shape("img", 0, image).geometry).rotation, 450.0f);
  Circle circle{.center_x = 1, .center_y = 2, .radius = 3};
  EXPECT_EQ(std::get<Circle>(Shape("c", 0, circle).geometry), circle);
}

// The arc's angles exceed one turn in radians and the line's end point lies beyond 360, so
// wrapping applied to the wrong numbers would show up here.
TEST(ShapeRotation, JoinedPathWrapsArcSegmentsOnly) {
  JoinedPath path;
  path.segments.push_back(ArcSegment{.radius = 1, .start_angle = 7.0f, .end_angle = 8.0f, .rotation = 720.0f});
  path.segments.push_back(LineSegment{{0, 0}, {400, 720}});
  Shape s("p", 0, path);
  const auto& g = std::get<JoinedPath>(s.geometry);
  const auto& arc = std::get<ArcSegment>(g.segments[0]);
  EXPECT_EQ(arc.rotation, 0.0f);
  EXPECT_EQ(arc.start_angle, 7.0f);
  EXPECT_EQ(std::get<LineSegment>(g.segments[1]), (LineSegment{{0, 0}, {400, 720}}));
}

TEST(Shape, NewShapeHasRevisionZeroAndNoGroup) {
  Shape s("Ring", 3, Circle{.radius = 2});
  EXPECT_EQ(s.name, "Ring");
  EXPECT_EQ(s.layer_index, 3u);
  EXPECT_EQ(s.geometry_revision, 0u);
  EXPECT_FALSE(s.vector_group_id.has_value());
  EXPECT_FALSE(s.node_edit_smooth.has_value());
  s.set_name("Hole");
  EXPECT_EQ(s.name, "Hole");
}

TEST(ShapeEquality, ComparesEveryField) {
  Shape a = square_with_rotation(10.0f);
  Shape b = a;
  EXPECT_EQ(a, b);
  // b is restored from a before each further change, so each inequality can come only from the
  // field just set.
  b.geometry_revision = 7;
  EXPECT_NE(a, b);
  b = a;
  b.vector_group_id = 1;
  EXPECT_NE(a, b);
  b = a;
  b.node_edit_smooth = 4;
  EXPECT_NE(a, b);
  // Same numbers, different kind.
  Shape c("Square", 0, Ellipse{.center_x = 1, .center_y = 2});
  Shape d("Square", 0, Circle{.center_x = 1, .center_y = 2});
  EXPECT_NE(c, d);
}

TEST(ShapeEquality, FloatsCompareAsIeeeValues) {
  Shape zero("s", 0, Circle{.center_x = 0.0f});
  Shape negative_zero("s", 0, Circle{.center_x = -0.0f});
  EXPECT_EQ(zero, negative_zero);
  // NaN is unequal to itself, so a shape with a NaN point differs even from its own copy. Code
  // that detects changes by comparing shapes will see such a shape as changed.
  Shape nan("s", 0, Polyline{.points = {{kNaN, 0}, {1, 1}}});
  Shape copy = nan;
  EXPECT_NE(nan, copy);
}

TEST(ShapeEquality, CornerMapsCompareByContent) {
  Polygon first{.sides = 6};
  first.corner_fillets[0] = 1.5f;
  first.corner_fillets[4] = 2.0f;
  first.corner_fillets[2] = 0.5f;
  first.fillet_type[3] = FilletType::DogBone;
  first.fillet_type[1] = FilletType::TBoneExit;
  // Same entries as the first polygon, inserted in another order. Equality must look entries up by
  // key; walking both maps side by side could pair different corners.
  Polygon second{.sides = 6};
  second.corner_fillets.reserve(64);  // a different bucket layout as well
  second.corner_fillets[2] = 0.5f;
  second.corner_fillets[0] = 1.5f;
  second.corner_fillets[4] = 2.0f;
  second.fillet_type[1] = FilletType::TBoneExit;
  second.fillet_type[3] = FilletType::DogBone;
  EXPECT_EQ(Shape("p", 0, first), Shape("p", 0, second));
  // No shared entry changes here; one extra key is enough to make the maps differ.
  second.fillet_type[5] = FilletType::Regular;
  EXPECT_NE(Shape("p", 0, first), Shape("p", 0, second));
}

TEST(ShapeEquality, SharedMeshComparesByIdentity) {
  // A NaN coordinate makes a mesh unequal to any other mesh, but a shared
  // mesh is equal to itself without looking at its points.
  Model3d kind{};
  kind.model->mesh = triangle_mesh(kNaN);
  Shape a("model", 0, kind);
  Shape b = a;
  EXPECT_TRUE(std::get<Model3d>(b.geometry).model->mesh.shares_mesh_with(std::get<Model3d>(a.geometry).model->mesh));
  EXPECT_EQ(a, b);

  // This also needs the copy to own its model. If it shared the model with a, the new mesh would
  // appear in both shapes and they would compare equal.
  Model3d rebuilt = kind;
  rebuilt.model->mesh = triangle_mesh(kNaN);
  EXPECT_NE(a, Shape("model", 0, rebuilt));

  // Separately built meshes with equal points are equal.
  Model3d one{};
  one.model->mesh = triangle_mesh(0.0f);
  Model3d two{};
  // The first x is 0 in one mesh and -0 in the other, so points compare as float values and not as
  // bytes.
  two.model->mesh = triangle_mesh(-0.0f);
  EXPECT_EQ(Shape("m", 0, one), Shape("m", 0, two));
  two.model->visible = false;
  EXPECT_NE(Shape("m", 0, one), Shape("m", 0, two));
}

// The result pairs an optional path with a start offset. A kind other than text gives no path and
// 0, while text returns its own offset, 4.5 here, even when it has no curve.
TEST(Shape, TextCurvePath) {
  auto [none, zero] = text_curve_path(Circle{.radius = 1});
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(zero, 0.0f);

  Text plain{.text = "abc", .curve_path_start = 4.5f};
  auto [no_path, start] = text_curve_path(plain);
  EXPECT_FALSE(no_path.has_value());
  EXPECT_EQ(start, 4.5f);

  Text curved = plain;
  curved.curve_path = TextCurvePath{.points = {{0, 0}, {1, 1}}, .closed = true, .flipped = true};
  auto [path, start2] = text_curve_path(curved);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, *curved.curve_path);
  EXPECT_EQ(start2, 4.5f);
}

TEST(ShapeEquality, SystemFontPathsCompareAsPaths) {
  auto text_with = [](fonts::FontType font) { return Shape("t", 0, Text{.text = "a", .font_type = font}); };
  // The doubled slash vanishes when paths are compared component by component; comparing them as
  // strings would make these fonts differ.
  fonts::SystemFont a{.family = "Arial", .path = "/fonts//arial.ttf"};
  fonts::SystemFont b{.family = "Arial", .path = "/fonts/arial.ttf"};
  EXPECT_EQ(text_with(a), text_with(b));
  b.path.reset();
  EXPECT_NE(text_with(a), text_with(b));
  b = a;
  b.face = fonts::FontFaceStyle::Bold;
  EXPECT_NE(text_with(a), text_with(b));
  EXPECT_NE(text_with(fonts::OpenSansRegular{}), text_with(fonts::OpenSansBold{}));
}

}  // namespace shape_tests
}  // namespace core::drawing
