// Rectangle packing: the free-rectangle update, exact gaps and fits, the
// start corner and obstacles.

#include <gtest/gtest.h>

#include "core/geometry/nesting/nesting_test_support.hpp"
#include "core/geometry/nesting/rect_pack.hpp"

namespace core::nesting::rect_pack {
namespace rect_pack_tests {

using testing::rect_part;

// Arrays compare element by element, which lets EXPECT_EQ check whole lists, order included.
std::vector<std::array<double, 4>> as_arrays(const std::vector<FreeRect>& rects) {
  std::vector<std::array<double, 4>> out;
  for (const FreeRect& r : rects) out.push_back({r.x, r.y, r.w, r.h});
  return out;
}

TEST(SplitFree, CasesOfThePlacedRectangle) {
  struct Case {
    const char* name;
    std::vector<FreeRect> free;
    FreeRect placed;
    std::vector<std::array<double, 4>> expected;
  };
  // In the fifth case the first rectangle is cut into {0,0,10,4} and {0,6,10,4}. The second only
  // touches the placed one at y = 4 and is kept, then falls as the later of two equals.
  const std::vector<Case> cases{
      {"in the middle: left, right, below, above",
       {{0, 0, 10, 10}},
       {4, 4, 2, 2},
       {{0, 0, 4, 10}, {6, 0, 4, 10}, {0, 0, 10, 4}, {0, 6, 10, 4}}},
      {"in the corner: right and above", {{0, 0, 10, 10}}, {0, 0, 3, 2}, {{3, 0, 7, 10}, {0, 2, 10, 8}}},
      {"touching only: unchanged", {{0, 0, 10, 10}, {10, 0, 5, 5}}, {10, 5, 5, 5}, {{0, 0, 10, 10}, {10, 0, 5, 5}}},
      {"overlap within 1e-7: unchanged", {{0, 0, 10, 10}}, {10 - 5e-8, 0, 5, 5}, {{0, 0, 10, 10}}},
      {"pieces inside others are removed, earlier of equals stays",
       {{0, 0, 10, 10}, {0, 0, 10, 4}},
       {0, 4, 10, 2},
       {{0, 0, 10, 4}, {0, 6, 10, 4}}},
      {"covering everything leaves nothing", {{0, 0, 10, 10}}, {-1, -1, 12, 12}, {}},
  };
  for (const Case& c : cases) {
    std::vector<FreeRect> free = c.free;
    split_free(free, c.placed);
    EXPECT_EQ(as_arrays(free), c.expected) << c.name;
  }
}

// Only the far corner is set; the positions expected below count on a sheet that starts at (0, 0)
// and has no margin unless a test sets one.
NestSettings sheet(double w, double h, double gap) {
  NestSettings s;
  s.sheet_max_x = w;
  s.sheet_max_y = h;
  s.gap = gap;
  s.true_shape = false;
  return s;
}

// The widened free width is 95 + 5 = 100 and each copy takes 20 + 5 = 25, so exactly four fit and
// the last one ends at 95.
TEST(RectPack, NeighboursAreExactlyTheGapApartAndTouchTheEdges) {
  std::vector<NestPart> parts{rect_part(20, 10, 4)};
  NestSettings s = sheet(95, 50, 5);
  NestResult r = pack_rectangles(parts, s);
  ASSERT_EQ(r.placements.size(), 4u);
  std::vector<double> xs;
  for (const Placement& p : r.placements) {
    EXPECT_EQ(p.min_y, 0.0);
    xs.push_back(p.min_x);
  }
  // Sorted so that the check does not depend on the order in which placements are returned.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{0, 25, 50, 75}));
  EXPECT_EQ(r.placements[0].max_x - r.placements[0].min_x, 20.0);
}

// The margin leaves 80 x 30, widened by the gap to 84 x 34, which is exactly the size of one copy
// with its gap. The part's box starts at (-3, 4), so its centre moves from (37, 19) to (50, 25), a
// shift of (13, 6). The second copy would fit alone, hence NoRoom.
TEST(RectPack, CopyAsLargeAsTheUsableRectangleFits) {
  std::vector<NestPart> parts{rect_part(80, 30, 2, -3, 4)};
  NestSettings s = sheet(100, 50, 4);
  s.margin = 10;
  NestResult r = pack_rectangles(parts, s);
  ASSERT_EQ(r.placements.size(), 1u);
  const Placement& p = r.placements[0];
  const std::array<double, 4> box{p.min_x, p.min_y, p.max_x, p.max_y};
  EXPECT_EQ(box, (std::array<double, 4>{10, 10, 90, 40}));
  EXPECT_EQ(p.dx, 13.0);
  EXPECT_EQ(p.dy, 6.0);
  ASSERT_EQ(r.unplaced.size(), 1u);
  EXPECT_EQ(r.unplaced[0].copy, 1u);
  EXPECT_EQ(r.unplaced[0].reason, UnplacedReason::NoRoom);
  EXPECT_DOUBLE_EQ(r.utilization, 1.0);
}

// From the right the first copy starts at 100 - 10 = 90, from the top at 50 - 5 = 45. The gap of 1
// must not push it off the edge.
TEST(RectPack, StartCornerDecidesWhereTheFirstCopyGoes) {
  struct Case {
    StartCorner corner;
    double min_x, min_y;
  };
  for (const Case& c : std::vector<Case>{{StartCorner::BottomLeft, 0, 0},
                                         {StartCorner::BottomRight, 90, 0},
                                         {StartCorner::TopLeft, 0, 45},
                                         {StartCorner::TopRight, 90, 45}}) {
    NestSettings s = sheet(100, 50, 1);
    s.start_corner = c.corner;
    NestResult r = pack_rectangles(std::vector<NestPart>{rect_part(10, 5, 1)}, s);
    ASSERT_EQ(r.placements.size(), 1u);
    EXPECT_EQ(r.placements[0].min_x, c.min_x) << static_cast<int>(c.corner);
    EXPECT_EQ(r.placements[0].min_y, c.min_y) << static_cast<int>(c.corner);
  }
}

TEST(RectPack, PartsKeepTheGapFromObstacleBoxes) {
  std::vector<NestPart> parts{rect_part(10, 10, 20)};
  NestSettings s = sheet(60, 40, 2);
  // A triangle: its bounding box, not its outline, is kept clear.
  s.obstacles.push_back(PolygonF64{{{20, 10}, {35, 10}, {20, 25}}, {}});
  NestResult r = pack_rectangles(parts, s);
  ASSERT_FALSE(r.placements.empty());
  // The obstacle's box is 20..35 by 10..25. With the gap of 2 a copy has to end by x = 18 or y =
  // 8, or start from x = 37 or y = 27; 1e-9 allows for rounding.
  for (const Placement& p : r.placements) {
    const bool clear = p.max_x <= 20 - 2 + 1e-9 || p.min_x >= 35 + 2 - 1e-9 || p.max_y <= 10 - 2 + 1e-9 ||
                       p.min_y >= 25 + 2 - 1e-9;
    EXPECT_TRUE(clear) << p.min_x << "," << p.min_y;
  }
}

TEST(RectPack, GrainNeverTurnsAndQuarterTurnsTurnOnlyWhenBetter) {
  // Bottom-left: a standing part is laid flat (its top is lower), a lying
  // one stays at 0 degrees because the turn is not strictly better.
  NestSettings s = sheet(40, 30, 0);
  s.rotation = Rotation::QuarterTurns;
  // Unturned the top is at 30, turned it is at 10, so the turn wins.
  NestResult standing = pack_rectangles(std::vector<NestPart>{rect_part(10, 30, 1)}, s);
  ASSERT_EQ(standing.placements.size(), 1u);
  EXPECT_EQ(standing.placements[0].angle_deg, 90.0);
  // Both ways put the top at 10 with the same x and leftover, so the first one tried stays.
  NestResult square = pack_rectangles(std::vector<NestPart>{rect_part(10, 10, 1)}, s);
  ASSERT_EQ(square.placements.size(), 1u);
  EXPECT_EQ(square.placements[0].angle_deg, 0.0);
  // On a 10-wide sheet only the turn fits; Grain refuses it.
  NestSettings narrow = sheet(10, 40, 0);
  narrow.rotation = Rotation::Grain;
  // The part is 30 wide on a sheet 10 wide. As turning is not allowed, the turned size does not
  // count as a fit and the reason is TooLarge rather than NoRoom.
  NestResult grain = pack_rectangles(std::vector<NestPart>{rect_part(30, 10, 1)}, narrow);
  ASSERT_EQ(grain.unplaced.size(), 1u);
  EXPECT_EQ(grain.unplaced[0].reason, UnplacedReason::TooLarge);
}

}  // namespace rect_pack_tests
}  // namespace core::nesting::rect_pack
