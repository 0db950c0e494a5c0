/*
 * Checks the three selection functions on small hand-built shape lists, where a shape's place in
 * the list is the index that the selections and expected results name.
 */
#include "app/model/toolpath_model/toolpath_selection.hpp"

#include <gtest/gtest.h>

#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpath_model {
namespace toolpath_selection_tests {

namespace d = core::drawing;
using Indices = std::vector<std::size_t>;

d::Shape raster() { return d::Shape("image", 0, d::RasterImage{}); }
d::Shape circle() { return core::drawing::testing::circle(0, 0, 1); }
// Adds no closing point, so a caller that wants a closed outline repeats the first point at the
// end.
d::Shape line(std::vector<std::pair<float, float>> points) {
  d::Polyline p;
  for (const auto& [x, y] : points) p.points.push_back({x, y});
  return d::Shape("line", 0, p);
}
d::Shape grouped(std::uint32_t id) {
  d::Shape s = circle();
  s.vector_group_id = id;
  return s;
}

TEST(RasterSelection, OneImageIsKept) {
  // 0 image, 1 circle, 2 image, 3 image.
  const std::vector<d::Shape> shapes = {raster(), circle(), raster(), raster()};
  // Results keep the selection's order, and so does the fallback choice: {3, 1, 0} with nothing
  // selected before keeps image 3, not the lower index 0.
  const struct {
    const char* what;
    Indices previous;
    Indices selection;
    Indices kept;
  } cases[] = {
      {"the image selected before", {2}, {0, 1, 2, 3}, {1, 2}},
      {"else the first new one", {}, {3, 1, 0}, {3, 1}},
      {"an earlier image no longer selected", {0}, {1, 3, 2}, {1, 3}},
      {"no image", {0}, {1}, {1}},
      {"an index past the shapes stays", {}, {9, 0, 2}, {9, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keep_one_raster_image(shapes, c.previous, c.selection), c.kept);
  }
}

TEST(VectorImportGroups, OrderedByTheirFirstShape) {
  // The ids first appear as 7, 3, 1, the reverse of the map's ascending key order, so positions
  // numbered by id would fail here.
  const std::vector<d::Shape> shapes = {circle(), grouped(7), grouped(3), grouped(7), circle(), grouped(3), grouped(1)};
  const VectorImportGroups groups = vector_import_group_metadata(shapes);
  EXPECT_EQ(groups.members.at(7), (Indices{1, 3}));
  EXPECT_EQ(groups.members.at(3), (Indices{2, 5}));
  EXPECT_EQ(groups.members.at(1), (Indices{6}));
  EXPECT_EQ(groups.positions, (std::map<std::uint32_t, std::size_t>{{7, 0}, {3, 1}, {1, 2}}));
}

TEST(VcarveSelection, OpenLinesAndImagesCannotBeCarved) {
  // Shapes 1 and 2 share their corners; only shape 2 returns to its start, so it alone of the
  // lines is not blocked.
  const std::vector<d::Shape> shapes = {circle(), line({{0, 0}, {1, 0}, {1, 1}}), line({{0, 0}, {1, 0}, {1, 1}, {0, 0}}),
                                        raster(), line({{0, 0}, {1, 0}})};
  // Index 42 is past the five shapes and must not block, nor must an empty selection.
  const struct {
    Indices selection;
    bool blocked;
  } cases[] = {{{0}, false}, {{1}, true}, {{2}, false}, {{3}, true}, {{4}, true}, {{0, 2, 42}, false}, {{}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(selection_has_non_vcarve_text(shapes, c.selection), c.blocked) << ::testing::PrintToString(c.selection);
  }
}

}  // namespace toolpath_selection_tests
}  // namespace app::toolpath_model
