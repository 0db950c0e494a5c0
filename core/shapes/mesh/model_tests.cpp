/*
 * Checks how a placed model is resized, oriented and moved into the material, and how it is
 * written to and read from JSON. Most cases start from a box mesh whose size is its natural size,
 * so the expected corners can be worked out by hand. Placement is judged by sending the mesh
 * points through `transform` and comparing their bounds with fixed numbers or with the model's own
 * footprint. The last group covers the record's defaults and error messages and what equality
 * means for models that share a mesh.
 */
#include "core/shapes/mesh/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/shapes/mesh/import.hpp"
#include "core_types/json/record.hpp"

namespace core::mesh::model {
namespace model_tests {

namespace json = core_types::json;
using core_types::units::Unit;

// A box from (0, 0, 0) to (dx, dy, dz), twelve triangles.
Mesh box_mesh(float dx, float dy, float dz) {
  // The bits of a corner's index choose its coordinates: bit 0 for x, bit 1 for y, bit 2 for z, so
  // corner 5 is (dx, 0, dz). The triangle table below relies on this numbering.
  std::vector<Vec3> p;
  for (int i = 0; i < 8; ++i) p.push_back({i & 1 ? dx : 0.0f, i & 2 ? dy : 0.0f, i & 4 ? dz : 0.0f});
  std::vector<Triangle> t{{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  auto m = Mesh::create(std::move(p), std::move(t));
  EXPECT_TRUE(m.ok());
  return std::move(m).value();
}

// The size is taken after the mesh is set, since it is measured from it. With one millimetre per
// mesh unit, a 10 x 20 x 30 box gets exactly that size and `transform` scales by 1.
Model3d box_model(float dx, float dy, float dz) {
  Model3d m;
  m.name = "Box";
  m.mesh = storage::MeshData(box_mesh(dx, dy, dz));
  m.reset_size(Unit::Millimeter);
  return m;
}

// Measures the transformed points themselves instead of trusting the footprint. The bounds are
// dereferenced without a check, so the model must have mesh points.
Bounds3 placed_bounds(const Model3d& m, float thickness) {
  const Affine3 a = m.transform(thickness);
  std::vector<Vec3> placed;
  for (const Vec3& p : m.mesh.mesh().positions()) placed.push_back(a.apply(p));
  return *bounds_of(placed);
}

// The smaller of the two sheet-to-size ratios wins: 100 x 50 on 300 x 300 gives 3 and 6, so the
// result is 300 x 150. A zero side is passed over, so 0 x 40 on 300 x 200 scales by 200 / 40 = 5.
// Depth keeps its value throughout.
TEST(Model3d, FitToSheet) {
  struct Case {
    std::array<float, 3> size;
    float width, height;
    std::array<float, 3> fitted;
  } cases[] = {
      {{100, 50, 20}, 300, 300, {300, 150, 20}},
      {{100, 50, 20}, 50, 300, {50, 25, 20}},
      {{0, 0, 5}, 300, 300, {0, 0, 5}},
      {{0, 40, 5}, 300, 200, {0, 200, 5}},
      {{100, 50, 20}, 0, 300, {100, 50, 20}},  // factor 0: unchanged
      {{-10, -5, 3}, 300, 300, {-10, -5, 3}},
  };
  for (const auto& c : cases) {
    Model3d m;
    m.size = c.size;
    m.fit_to_sheet(c.width, c.height);
    EXPECT_EQ(m.size, c.fitted) << c.size[0] << " " << c.size[1] << " on " << c.width << " x " << c.height;
  }
}

TEST(Model3d, NaturalSizeFollowsTheUnitAndOrientation) {
  Model3d m = box_model(10, 20, 30);
  EXPECT_EQ(m.size, (std::array<float, 3>{10, 20, 30}));
  // At 25.4 mm per mesh unit one unit is one inch, so the size in inches equals the mesh's own
  // numbers.
  m.mesh_unit_mm = 25.4f;
  m.reset_size(Unit::Inch);
  EXPECT_FLOAT_EQ(m.size[0], 10.0f);
  EXPECT_FLOAT_EQ(m.size[2], 30.0f);

  // Without triangles there is nothing to measure, and the old size is replaced by zeros instead
  // of being kept.
  Model3d empty;
  empty.size = {1, 2, 3};
  empty.reset_size(Unit::Millimeter);
  EXPECT_EQ(empty.size, (std::array<float, 3>{0, 0, 0}));
}

// With -Y up, the mesh's z runs along the length and its y becomes the depth. The doubled size
// must follow the mesh axes, so 20 x 40 x 60 turns into 20 x 60 x 40.
TEST(Model3d, SetUpKeepsTheScaleAndExchangesTheAxes) {
  Model3d m = box_model(10, 20, 30);
  m.size = {20, 40, 60};  // twice the real size
  m.set_up(ModelUp::MinusY, Unit::Millimeter);
  EXPECT_EQ(m.orientation, quaternion(ModelUp::MinusY));
  EXPECT_NEAR(m.size[0], 20.0f, 1e-4);
  EXPECT_NEAR(m.size[1], 60.0f, 1e-4);
  EXPECT_NEAR(m.size[2], 40.0f, 1e-4);
  EXPECT_EQ(model_up_of(m.orientation), ModelUp::MinusY);

  // Turning back must restore the first size, which shows that the factor of two survives both
  // changes.
  m.set_up(ModelUp::PlusZ, Unit::Millimeter);
  EXPECT_NEAR(m.size[0], 20.0f, 1e-4);
  EXPECT_NEAR(m.size[1], 40.0f, 1e-4);
  EXPECT_NEAR(m.size[2], 60.0f, 1e-4);
}

// A quaternion and its negative describe the same turn, so (0, 0, 0, -1) still counts as +Z up.
// The (0.5, 0.5, 0.5, 0.5) case does bring the mesh's +Y to the top, but with another turn about
// the vertical than the `PlusY` orientation, so it matches none of the six. NaN has to end as no
// match too.
TEST(Model3d, ModelUpOf) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Quat q;
    std::optional<ModelUp> up;
  } cases[] = {
      {{0.70710677f, 0, 0, 0.70710677f}, ModelUp::PlusY},
      {{0, 0, 0, -1}, ModelUp::PlusZ},
      {{-1, 0, 0, 0}, ModelUp::MinusZ},
      {{0, -0.70710677f, 0, 0.70710677f}, ModelUp::PlusX},
      {{0.5f, 0.5f, 0.5f, 0.5f}, std::nullopt},
      {{nan, 0, 0, 1}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(model_up_of(c.q), c.up) << c.q[0] << " " << c.q[3];
  for (ModelUp up : kAllModelUp) EXPECT_EQ(model_up_of(quaternion(up)), up) << label(up);
}

// In material 18 thick the bottom lies at -18, and a base height of 2 lifts the model's lowest
// point to -16.
TEST(Model3d, TransformPutsTheLowestPointWhereZeroSays) {
  Model3d m = box_model(10, 20, 10);
  m.center = {50, 60};
  m.zero = ModelZero::StockBottom;
  m.base_height = 2;
  EXPECT_EQ(placed_bounds(m, 18).min[2], -16.0f);

  // `base_height` is still 2 here, yet the top stays at 0 and the bottom at -10 for each
  // thickness, so neither value matters when the model hangs from the top.
  m.zero = ModelZero::StockTop;
  for (float thickness : {5.0f, 18.0f, 50.0f}) {
    const Bounds3 b = placed_bounds(m, thickness);
    EXPECT_EQ(b.min[2], -10.0f);
    EXPECT_EQ(b.max[2], 0.0f);
    EXPECT_EQ(b.min[0], 45.0f);
    EXPECT_EQ(b.max[0], 55.0f);
    EXPECT_EQ(b.min[1], 50.0f);
    EXPECT_EQ(b.max[1], 70.0f);
  }
}

TEST(Model3d, TransformScalesToSizeAndTurnsLikeTheFootprint) {
  Model3d m = box_model(10, 20, 10);
  m.center = {10, 20};
  m.rotation = 90;
  m.orientation = quaternion(ModelUp::MinusX);  // mesh x becomes depth
  // The natural size belongs to the oriented mesh, so it has to be reset after the orientation
  // changes. Halving it then makes `transform` scale by 0.5: the depth of 10 becomes 5 and the
  // lowest point lies at -5.
  m.reset_size(Unit::Millimeter);
  m.size = {m.size[0] / 2, m.size[1] / 2, m.size[2] / 2};

  const Bounds3 b = placed_bounds(m, 30);
  const auto box = m.footprint_aabb();
  EXPECT_NEAR(b.min[0], box.min_x, 1e-4);
  EXPECT_NEAR(b.max[0], box.max_x, 1e-4);
  EXPECT_NEAR(b.min[1], box.min_y, 1e-4);
  EXPECT_NEAR(b.max[1], box.max_y, 1e-4);
  EXPECT_NEAR(b.max[2] - b.min[2], m.size[2], 1e-4);
  EXPECT_NEAR(b.min[2], -m.size[2], 1e-4);
}

// The first corner is (-2, -1) from the centre. A quarter turn maps (x, y) to (-y, x), giving (1,
// -2), and adding the centre (10, 20) gives (11, 18).
TEST(Model3d, FootprintTurnsCounterClockwise) {
  Model3d m;
  m.center = {10, 20};
  m.size = {4, 2, 1};
  m.rotation = 90;
  const auto c = m.footprint_corners();
  const float expected[4][2] = {{11, 18}, {11, 22}, {9, 22}, {9, 18}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(c[i].x, expected[i][0], 1e-5) << i;
    EXPECT_NEAR(c[i].y, expected[i][1], 1e-5) << i;
  }
  const auto box = m.footprint_aabb();
  EXPECT_NEAR(box.min_x, 9, 1e-5);
  EXPECT_NEAR(box.max_x, 11, 1e-5);
  EXPECT_NEAR(box.min_y, 18, 1e-5);
  EXPECT_NEAR(box.max_y, 22, 1e-5);
}

TEST(Model3d, MirrorXMirrorsAboutTheCentreAndKeepsTheFootprint) {
  // A wedge: one point sticks out at the low-x end only.
  auto mesh = Mesh::create({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 5}}, {{0, 1, 2}, {0, 1, 3}});
  ASSERT_TRUE(mesh.ok());
  Model3d m;
  m.mesh = storage::MeshData(std::move(mesh).value());
  m.reset_size(Unit::Millimeter);
  // The mesh is 10 wide, so centred on x = 100 it spans 95 to 105. The tip at mesh x = 0 lands on
  // 95 and, once mirrored about the centre, on 105.
  m.center = {100, 0};
  const auto footprint = m.footprint_corners();
  const Vec3 tip = m.transform(20).apply({0, 0, 5});
  m.mirror_x = true;
  const Vec3 mirrored = m.transform(20).apply({0, 0, 5});
  EXPECT_EQ(tip[0], 95.0f);
  EXPECT_EQ(mirrored[0], 105.0f);
  EXPECT_EQ(mirrored[1], tip[1]);
  EXPECT_EQ(mirrored[2], tip[2]);
  EXPECT_EQ(m.footprint_corners(), footprint);
}

// With no bounds to scale from, the mesh point has no influence on the result. The height still
// comes from `size`: a depth of 10 below the material's top gives -10.
TEST(Model3d, WithoutTrianglesEverythingLandsOnTheAnchor) {
  Model3d m;
  m.center = {3, 4};
  m.size = {10, 10, 10};
  const Affine3 a = m.transform(20);
  EXPECT_EQ(a.apply({7, 8, 9}), (Vec3{3, 4, -10}));
  EXPECT_FALSE(m.oriented_bounds().has_value());
}

TEST(Model3d, ModelFormatFromPath) {
  using import::ModelFormat;
  // The extension is what follows the last dot of the last path component, in either case. A dot
  // in a directory name does not count, and neither does a name that is nothing but an extension.
  struct Case {
    const char* path;
    std::optional<ModelFormat> format;
  } cases[] = {
      {"part.STL", ModelFormat::Stl},         {"a.b.3MF", ModelFormat::ThreeMf},
      {"/x/y/thing.obj", ModelFormat::Obj},  {"dir.stl/part.Obj", ModelFormat::Obj},
      {"stl", std::nullopt},                 {".stl", std::nullopt},
      {"model.step", std::nullopt},          {"part.", std::nullopt},
      {"dir.stl/part", std::nullopt},        {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(import::model_format_from_path(c.path), c.format) << c.path;
}

// --- record ------------------------------------------------------------------

std::string mesh_record() {
  // The mesh as compact JSON text, ready to be spliced into the hand-written records below.
  auto v = json::to_value(storage::MeshData(box_mesh(1, 1, 1)));
  return json::to_compact_string(v.value());
}

// Fields with a `skip_if` rule vanish at their default value, while `mesh_unit_mm`, `sizing` and
// `zero` are written even then, because they only have a default for reading.
TEST(Model3d, RecordLeavesOutDefaultsAndReadsThemBack) {
  Model3d m = box_model(10, 20, 30);
  auto v = json::to_value(m);
  ASSERT_TRUE(v.ok()) << v.message();
  std::vector<std::string> keys;
  for (const auto& member : v->as_object()) keys.push_back(member.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "mesh", "mesh_unit_mm", "center", "size", "sizing", "zero"}));

  auto back = json::from_value<Model3d>(v.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), m);
  EXPECT_EQ(back->orientation, kIdentity);
  EXPECT_TRUE(back->visible);

  // This is the same turn as the identity, but the skip rule compares the four numbers exactly, so
  // the key is written and the signs survive the round trip.
  m.orientation = {0, 0, 0, -1};
  m.rotation = -30;
  m.mirror_y = true;
  m.base_height = 2;
  m.visible = false;
  m.sizing = ModelSizing::FitToSheet;
  m.zero = ModelZero::StockBottom;
  auto text = json::to_text(m);
  ASSERT_TRUE(text.ok()) << text.message();
  auto again = json::from_text<Model3d>(text.value());
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(again.value(), m);
  auto doc = json::parse(text.value());
  EXPECT_NE(doc->find("orientation"), nullptr);
  EXPECT_EQ(doc->find("mirror_x"), nullptr);
  EXPECT_EQ(doc->find("sizing")->as_string(), "FitToSheet");
}

// Missing fields are reported in record order, so the first case names `name` although `mesh` and
// `center` are absent too. The array case holds five values; `rotation` at index 5 can default,
// but `size` at index 6 cannot, hence the length 6 in the message.
TEST(Model3d, RecordReadingErrors) {
  const std::string mesh = mesh_record();
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"size": [1, 2, 3]})", "missing field `name`"},
      {R"({"name": "a", "center": [0, 0], "size": [1, 2, 3]})", "missing field `mesh`"},
      {R"({"name": "a", "mesh": )" + mesh + R"(, "size": [1, 2, 3]})", "missing field `center`"},
      {R"({"name": "a", "mesh": )" + mesh + R"(, "center": [0, 0], "size": [1, 2, 3], "sizing": "Fit"})",
       "unknown variant `Fit`, expected one of `KeepProportions`, `FitToSheet`, `Free`"},
      {R"({"name": "a", "mesh": )" + mesh + R"(, "center": [0, 0], "size": [1, 2, 3], "rotation": null})",
       "invalid type: null, expected f32"},
      {R"(["a", )" + mesh + R"(, 1.0, [0, 0, 0, 1], [0, 0]])",
       "invalid length 6, expected struct Model3d with 13 elements"},
  };
  for (const auto& c : cases) {
    auto doc = json::parse_document(c.text);
    ASSERT_TRUE(doc.ok()) << c.text;
    auto r = json::from_value<Model3d>(doc.value());
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.message);
  }

  // The array form with defaults for the values left off its end.
  auto doc = json::parse_document(R"(["a", )" + mesh + R"(, 2.0, [0, 0, 0, 1], [5, 6], 0, [1, 2, 3]])");
  // Seven values reach exactly to `size`, the last field without a default; the six after it are
  // filled in.
  auto r = json::from_value<Model3d>(doc.value());
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->mesh_unit_mm, 2.0f);
  EXPECT_EQ(r->center, (std::array<float, 2>{5, 6}));
  EXPECT_EQ(r->zero, ModelZero::StockTop);
  EXPECT_TRUE(r->visible);
}

// NaN is unequal to itself, so comparing the points by value would make a copy differ from its
// source. Equality holds because both refer to one mesh.
TEST(Model3d, CopiesShareTheMeshAndCompareItByIdentity) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto mesh = Mesh::create({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  Model3d m;
  m.mesh = storage::MeshData(std::move(mesh).value());
  Model3d copy = m;
  EXPECT_TRUE(copy.mesh.shares_mesh_with(m.mesh));
  EXPECT_EQ(copy, m);
  // Wrapping the same points again creates a separate mesh, which is enough to make the models
  // unequal.
  copy.mesh = storage::MeshData(m.mesh.mesh());
  EXPECT_NE(copy, m);

  Model3d a = box_model(1, 2, 3);
  Model3d b = a;
  b.visible = false;
  EXPECT_NE(a, b);
}

}  // namespace model_tests
}  // namespace core::mesh::model
