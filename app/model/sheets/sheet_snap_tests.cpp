#include "app/model/sheets/sheet_snap.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/model/sheets/sheets_view.hpp"
#include "core/document/project/project.hpp"

namespace app::sheets::sheet_snap {
namespace sheet_snap_tests {

using core::project_store::SheetRect;

// Far below on the other axis, so that only x can snap.
constexpr float kFar = 1000.0f;

TEST(SheetSnap, AnEdgeWithinTheThresholdMovesTheSheetAndExactlyAtItCounts) {
  const SheetRect other{0, kFar, 100, 50};
  struct Case {
    const char* name;
    float dragged_x;
    float threshold;
    float expected_x;
  };
  const Case cases[] = {
      {"left edge 3 from the other's right, threshold 5", 103, 5, 100},
      {"the same with threshold 2", 103, 2, 103},
      {"exactly at the threshold", 103, 3, 100},
      {"right edge 2 short of the other's left", -42, 5, -40},
  };
  for (const Case& c : cases) {
    const SnapResult r = snap({c.dragged_x, 0, 40, 20}, {other}, c.threshold);
    EXPECT_FLOAT_EQ(r.x, c.expected_x) << c.name;
    EXPECT_FLOAT_EQ(r.y, 0) << c.name;
  }
}

TEST(SheetSnap, OfTwoEquallyNearCandidatesTheFirstFoundWins) {
  // Left edge at 10 is 3 from the first sheet's right (7); right edge at 20
  // is 3 from the second sheet's left (23).
  const std::vector<SheetRect> others{{0, kFar, 7, 5}, {23, kFar, 5, 5}};
  EXPECT_FLOAT_EQ(snap({10, 0, 10, 10}, others, 5).x, 7);
  const std::vector<SheetRect> swapped{others[1], others[0]};
  EXPECT_FLOAT_EQ(snap({10, 0, 10, 10}, swapped, 5).x, 13);
  // Within one sheet, the earlier pair: left-to-left (3, moving left)
  // before right-to-left (3, moving right).
  EXPECT_FLOAT_EQ(snap({3, 0, 10, 10}, {{0, kFar, 6, 5}}, 5).x, 0);
}

TEST(SheetSnap, TheSheetsViewsDragFollowsTheFirstFoundRule) {
  const std::vector<SheetRect> others{{0, kFar, 7, 5}, {23, kFar, 5, 5}};
  EXPECT_FLOAT_EQ(sheets::snap({10, 0, 10, 10}, others, 5).first.first, 7);
}

TEST(SheetSnap, OnlyAVerticalAlignmentGivesOneHorizontalGuideAndKeepsX) {
  const SheetRect other{0, 0, 100, 50};
  // Tops 2 apart; x far from every edge and centre.
  const SnapResult r = snap({300, 2, 40, 20}, {other}, 5);
  EXPECT_FLOAT_EQ(r.x, 300);
  EXPECT_FLOAT_EQ(r.y, 0);
  ASSERT_EQ(r.guides.size(), 1u);
  EXPECT_EQ(r.guides[0], (Guide{1, 0, 0, 340}));
}

TEST(SheetSnap, GuidesSpanBothSheetsWithTheVerticalOneFirst) {
  const SheetRect other{0, 0, 100, 50};
  const SnapResult r = snap({102, 48, 40, 20}, {other}, 5);  // left to right edge, top to bottom edge
  EXPECT_FLOAT_EQ(r.x, 100);
  EXPECT_FLOAT_EQ(r.y, 50);
  ASSERT_EQ(r.guides.size(), 2u);
  EXPECT_EQ(r.guides[0], (Guide{0, 100, 0, 70}));
  EXPECT_EQ(r.guides[1], (Guide{1, 50, 0, 140}));
}

TEST(SheetSnap, EqualSizeSheetsSnapTheirCentreLinesAndTheNearestWins) {
  const SheetRect other{0, kFar, 100, 50};
  // Dragged of the same width offset by 1: left-left, right-right and
  // centre-centre are all 1 apart; the first (left-left) is kept.
  EXPECT_FLOAT_EQ(snap({1, 0, 100, 50}, {other}, 5).x, 0);
  // A narrower sheet whose centre is nearer than any edge pair.
  const SnapResult r = snap({31, 0, 40, 50}, {other}, 5);  // centre 51 vs 50; edges 31/71 vs 0/100
  EXPECT_FLOAT_EQ(r.x, 30);
  ASSERT_EQ(r.guides.size(), 1u);
  EXPECT_FLOAT_EQ(r.guides[0].position, 50);
}

TEST(SheetSnap, WithNoOtherSheetsNothingMoves) {
  const SnapResult r = snap({5, 6, 7, 8}, {}, 100);
  EXPECT_EQ(r, (SnapResult{5, 6, {}}));
}

}  // namespace sheet_snap_tests
}  // namespace app::sheets::sheet_snap
