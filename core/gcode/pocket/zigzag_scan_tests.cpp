#include "core/gcode/pocket/zigzag_scan.hpp"

#include <gtest/gtest.h>

#include <string>

namespace core::gcode::pocket::zigzag {
namespace zigzag_scan_tests {

RingF64 rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

std::string text(const std::vector<ScanInterval>& intervals) {
  std::string s;
  for (const ScanInterval& iv : intervals) s += "(" + std::to_string(iv.x0) + "," + std::to_string(iv.x1) + ")";
  return s;
}

TEST(ZigzagScanRows, IntervalsOfOneLine) {
  const PolygonF64 square{rect(0, 0, 10, 10), {}};
  const PolygonF64 holed{rect(0, 0, 10, 10), {rect(4, 4, 6, 6)}};
  const PolygonF64 diamond{{{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}, {}};
  // A dent from above whose tip touches y = 5 from inside.
  const PolygonF64 dent{{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}, {0, 0}}, {}};
  const PolygonF64 sliver{rect(0, 0, 5e-10, 10), {}};
  struct Case {
    const char* name;
    const PolygonF64& region;
    double y;
    std::vector<ScanInterval> expected;
  };
  const Case cases[] = {
      {"square through the middle", square, 5, {{0, 10}}},
      {"along the bottom edge", square, 0, {{0, 10}}},
      {"along the top edge", square, 10, {{0, 10}}},
      {"hole in the middle", holed, 5, {{0, 4}, {6, 10}}},
      {"along the hole's lower edge", holed, 4, {{0, 4}, {4, 6}, {6, 10}}},
      {"through two vertices", diamond, 5, {{0, 10}}},
      {"touching a vertex from inside", dent, 5, {{0, 5}, {5, 10}}},
      {"gap under 1e-9", sliver, 5, {}},
      {"line above the region", square, 11, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(zigzag_horizontal_scan_intervals(c.region, c.y, 0, 10)), text(c.expected)) << c.name;
    const auto row = zigzag_scan_row_at(c.region, c.y, 0, 10);
    EXPECT_EQ(row.has_value(), !c.expected.empty()) << c.name;
  }
  EXPECT_TRUE(zigzag_horizontal_scan_intervals(PolygonF64{{}, {rect(4, 4, 6, 6)}}, 5, 0, 10).empty());
}

TEST(ZigzagScanRows, RowIntervalsByMidpoint) {
  // The outer ring's crossings come first, so unsorted the middle span would
  // not be in the middle.
  const PolygonF64 holed{rect(0, 0, 10, 10), {rect(2, 2, 3, 8), rect(6, 2, 7, 8)}};
  const auto row = zigzag_scan_row_at(holed, 5, 0, 10);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->y, 5);
  EXPECT_EQ(text(row->intervals), text({{0, 2}, {3, 6}, {7, 10}}));
}

std::vector<ZigzagScanRow> rows_of(const std::vector<std::vector<ScanInterval>>& spans) {
  std::vector<ZigzagScanRow> rows;
  for (std::size_t i = 0; i < spans.size(); ++i) rows.push_back({spans[i], static_cast<double>(i)});
  return rows;
}

ZigzagSegment seg(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

TEST(ZigzagCellOrder, Orders) {
  struct Case {
    const char* name;
    std::vector<std::vector<ScanInterval>> rows;
    std::vector<ZigzagSegment> expected;
  };
  const Case cases[] = {
      {"no rows", {}, {}},
      {"rows without intervals", {{}, {}}, {}},
      {"one cell back and forth",
       {{{0, 10}}, {{0, 10}}, {{1, 9}}},
       {seg(0, 0, 10, 0), seg(10, 1, 0, 1), seg(1, 2, 9, 2)}},
      // The island splits the cell above into two branches, which join again
      // below it in a cell neighbouring both.
      {"around an island",
       {{{0, 10}}, {{0, 4}, {6, 10}}, {{0, 4}, {6, 10}}, {{0, 10}}},
       {seg(0, 0, 10, 0), seg(10, 1, 6, 1), seg(6, 2, 10, 2), seg(10, 3, 0, 3), seg(0, 2, 4, 2),
        seg(4, 1, 0, 1)}},
      // The cell at (10.5, 12) has the nearest end, but the right branch below
      // neighbours the finished cell and starts in the next row.
      {"neighbour beats a nearer stranger",
       {{{0, 10}, {10.5, 12}}, {{0, 4}, {6, 10}}},
       {seg(0, 0, 10, 0), seg(10, 1, 6, 1), seg(4, 1, 0, 1), seg(10.5f, 0, 12, 0)}},
      // Touching spans are separate cells: the second starts afresh at its
      // nearest end instead of continuing the back-and-forth.
      {"touching spans do not link", {{{0, 5}}, {{5, 10}}}, {seg(0, 0, 5, 0), seg(5, 1, 10, 1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zigzag_segments_cell_order(rows_of(c.rows)), c.expected) << c.name;
  }
}

double loop_area(const std::vector<ZigzagSegment>& segments, const IslandLoopRange& range) {
  double a = 0.0;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    a += static_cast<double>(segments[i].start.x) * segments[i].end.y -
         static_cast<double>(segments[i].end.x) * segments[i].start.y;
  }
  return a / 2.0;
}

TEST(ZigzagIslandLoops, DirectionAndStart) {
  std::vector<ZigzagSegment> segments;
  EXPECT_TRUE(zigzag_append_island_wall_loops(segments, PolygonF64{rect(0, 0, 10, 10), {}}, true).empty());
  EXPECT_TRUE(segments.empty());

  for (bool ccw : {true, false}) {
    // The island ring given counter-clockwise: the flag alone decides.
    const PolygonF64 region{rect(-5, -5, 5, 5), {rect(0, 0, 1, 1)}};
    segments.clear();
    const auto ranges = zigzag_append_island_wall_loops(segments, region, ccw);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0], (IslandLoopRange{0, 4}));
    EXPECT_EQ(segments.front().start, (PointF32{0, 0})) << "the vertex nearest (0, 0)";
    EXPECT_EQ(segments.back().end, (PointF32{0, 0}));
    EXPECT_EQ(loop_area(segments, ranges[0]) > 0, ccw);
  }

  segments.clear();
  const PolygonF64 two_points{rect(0, 0, 10, 10), {{{1, 1}, {2, 2}, {1, 1}}}};
  EXPECT_TRUE(zigzag_append_island_wall_loops(segments, two_points, false).empty());
}

TEST(ZigzagIslandLoops, NextLoopFromThePreviousStart) {
  // From the rows' end (10, 0) the far island h3 is nearer than h2; from the
  // first loop's start (9, 0.5) h2 is.
  const RingF64 h1 = rect(8, 0.5, 9, 1.5);
  const RingF64 h2 = rect(5, 0.5, 6, 1.5);
  const RingF64 h3 = rect(12, 2, 13, 3);
  std::vector<ZigzagSegment> segments{seg(0, 0, 10, 0)};
  const auto ranges = zigzag_append_island_wall_loops(segments, PolygonF64{rect(-20, -20, 20, 20), {h3, h2, h1}},
                                                      false);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(segments[ranges[0].begin].start, (PointF32{9, 0.5f}));
  EXPECT_EQ(segments[ranges[1].begin].start, (PointF32{6, 0.5f}));
  EXPECT_EQ(segments[ranges[2].begin].start, (PointF32{12, 2}));
  EXPECT_EQ(ranges[2], (IslandLoopRange{9, 13}));
}

}  // namespace zigzag_scan_tests
}  // namespace core::gcode::pocket::zigzag
