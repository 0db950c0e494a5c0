/*
 * Checks which corner treatments become dog-bones when a shape is prepared for display or cutting,
 * and which are left alone. Two small builders make shapes with a single treated corner, and a
 * table runs them through the shape-level function, comparing the result with the corner expected
 * to change, or with no result at all. A second test calls the corner predicate and the
 * geometry-level function directly on a polyline with several treated corners, so that a change to
 * one entry cannot hide damage to its neighbours.
 */
#include "core/shape_geometry/acute_tbone.hpp"

#include <gtest/gtest.h>

namespace core::geometry::acute_tbone {
namespace acute_tbone_tests {

using core::drawing::FilletType;
using core::drawing::Point;

// The layer index 2 and the radius 1.5 are there to be compared later: a conversion that rebuilt
// the shape from defaults would lose them.
core::drawing::Shape polyline(std::vector<Point> points, std::uint64_t corner, FilletType type) {
  core::drawing::Polyline line;
  line.points = std::move(points);
  line.fillet_type[corner] = type;
  line.corner_fillets[corner] = 1.5f;
  return core::drawing::Shape("line", 2, line);
}

core::drawing::Shape polygon(std::uint64_t sides, std::uint64_t corner, FilletType type) {
  core::drawing::Polygon p;
  p.sides = sides;
  p.radius = 10;
  p.fillet_type[corner] = type;
  return core::drawing::Shape("poly", 0, p);
}

// An empty dog_bone_at means the function must return nothing, not an unchanged copy.
TEST(AcuteTbone, WhichShapesChange) {
  struct Case {
    const char* name;
    core::drawing::Shape shape;
    std::optional<std::uint64_t> dog_bone_at;  // none: unchanged
  };
  const Case cases[] = {
      {"acute corner (about 27°)", polyline({{0, 0}, {10, 0}, {0, 5}}, 1, FilletType::TBoneEntry), 1},
      {"right angle", polyline({{0, 0}, {10, 0}, {10, 10}}, 1, FilletType::TBoneExit), std::nullopt},
      {"open end", polyline({{0, 0}, {10, 0}, {0, 5}}, 0, FilletType::TBoneEntry), std::nullopt},
      {"last point of an open line", polyline({{0, 0}, {10, 0}, {0, 5}}, 2, FilletType::TBoneExit), std::nullopt},
      // Closed ring (0,0) (10,0) (0,5) (0,0): vertex 0 between (0,5) and (10,0) is a right angle,
      // vertex 1 is acute; index 3 stands for vertex 0.
      {"ring vertex 1", polyline({{0, 0}, {10, 0}, {0, 5}, {0, 0}}, 1, FilletType::TBoneExit), 1},
      {"ring index 3 is vertex 0", polyline({{0, 0}, {10, 0}, {0, 5}, {0, 0}}, 3, FilletType::TBoneExit), std::nullopt},
      {"dog-bones only", polyline({{0, 0}, {10, 0}, {0, 5}}, 1, FilletType::DogBone), std::nullopt},
      {"repeated point next to the corner", polyline({{0, 0}, {10, 0}, {10, 0}, {0, 5}}, 1, FilletType::TBoneEntry),
       std::nullopt},
      {"triangle", polygon(3, 2, FilletType::TBoneExit), 2},
      {"square polygon", polygon(4, 1, FilletType::TBoneEntry), std::nullopt},
      {"triangle corner beyond its sides", polygon(3, 5, FilletType::TBoneEntry), std::nullopt},
      {"rectangle",
       core::drawing::Shape("rect", 0,
                            core::drawing::Square{0, 0, 10, 10, {}, {}, 0, 0, false, {FilletType::TBoneEntry}}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto changed = shape_with_acute_tbones_as_dogbones(c.shape);
    // This has to be an ASSERT, because the checks below dereference dog_bone_at and may do so
    // only when both optionals are filled.
    ASSERT_EQ(changed.has_value(), c.dog_bone_at.has_value()) << c.name;
    if (!changed) continue;
    EXPECT_EQ(changed->name, c.shape.name) << c.name;
    EXPECT_EQ(changed->layer_index, c.shape.layer_index) << c.name;
    if (auto* line = std::get_if<core::drawing::Polyline>(&changed->geometry)) {
      EXPECT_EQ(line->fillet_type.at(*c.dog_bone_at), FilletType::DogBone) << c.name;
      // The whole radius map is compared, so the conversion may change the type of the corner but
      // not its size.
      EXPECT_EQ(line->corner_fillets, std::get<core::drawing::Polyline>(c.shape.geometry).corner_fillets);
    } else {
      EXPECT_EQ(std::get<core::drawing::Polygon>(changed->geometry).fillet_type.at(*c.dog_bone_at), FilletType::DogBone)
          << c.name;
    }
  }
}

TEST(AcuteTbone, OnlyAcuteTbonesChangeInAMixedMap) {
  core::drawing::Polyline line;
  // At corner 1 the arms are (-10,0) and (-10,5), with dot product 100, so it is acute. At corner
  // 2 they are (10,-5) and (5,15), giving 50 - 75 = -25, which is obtuse. Corner 3 is acute as
  // well, yet must stay Regular because it holds no T-bone.
  line.points = {{0, 0}, {10, 0}, {0, 5}, {5, 20}, {-5, 20}};
  line.fillet_type = {{1, FilletType::TBoneEntry}, {2, FilletType::TBoneExit}, {3, FilletType::Regular}};
  // Corner 2 between (10,0) and (5,20) seen from (0,5) is obtuse.
  EXPECT_TRUE(polyline_corner_is_acute(line.points, 1));
  EXPECT_FALSE(polyline_corner_is_acute(line.points, 2));
  auto changed = geometry_with_acute_tbones_as_dogbones(line);
  ASSERT_TRUE(changed.has_value());
  const auto& map = std::get<core::drawing::Polyline>(*changed).fillet_type;
  EXPECT_EQ(map.at(1), FilletType::DogBone);
  EXPECT_EQ(map.at(2), FilletType::TBoneExit);
  EXPECT_EQ(map.at(3), FilletType::Regular);
}

}  // namespace acute_tbone_tests
}  // namespace core::geometry::acute_tbone
