#include "core/gcode/vcarve/region_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::gcode::vcarve {
namespace region_order_tests {

constexpr float kSafe = 5.0f;
constexpr const char* kRetract = "G0 Z5.000";

// A cut at (x, y) that starts and ends at safe height, so it gets no retracts.
std::string safe_cut(const std::string& x, const std::string& y) {
  return "G0 Z5\nG0 X" + x + " Y" + y + "\nG1 Z-1 F100\nG0 Z5\n";
}

TEST(TravelOrder, EmptyListAppendsNothing) {
  std::string program = "G0 X1 Y1\n";
  append_in_travel_order(program, {}, kRetract, kSafe);
  EXPECT_EQ(program, "G0 X1 Y1\n");
}

TEST(TravelOrder, CommentOnlyBlocksComeFirstWithoutRetracts) {
  std::string program;
  append_in_travel_order(program, {safe_cut("1", "0"), "(note one)\n", "(note two)\n"}, kRetract, kSafe);
  EXPECT_EQ(program, "(note one)\n(note two)\n" + safe_cut("1", "0"));
}

TEST(TravelOrder, OrderStartsWhereTheProgramStands) {
  const std::vector<std::string> blocks{safe_cut("9", "0"), safe_cut("1", "0")};
  std::string from_origin = "G0 Z5\n";  // no XY yet: the order starts at (0, 0)
  append_in_travel_order(from_origin, blocks, kRetract, kSafe);
  EXPECT_EQ(from_origin, "G0 Z5\n" + blocks[1] + blocks[0]);

  std::string from_right = "G0 X10 Y0\n";
  append_in_travel_order(from_right, blocks, kRetract, kSafe);
  EXPECT_EQ(from_right, "G0 X10 Y0\n" + blocks[0] + blocks[1]);
}

TEST(TravelOrder, EqualCostsKeepTheGivenOrder) {
  // Given A then B costs 2 + 1; nearest-next takes B (entry 1 away) then A
  // (2 away from B's exit): also 3, so the given order stays.
  const std::string a = "G0 Z5\nG0 X2 Y0\nG1 Z-1 F100\nG1 X1 Y1\nG0 Z5\n";
  const std::string b = "G0 Z5\nG0 X1 Y0\nG1 Z-1 F100\nG1 X2 Y2\nG0 Z5\n";
  std::string program;
  append_in_travel_order(program, {a, b}, kRetract, kSafe);
  EXPECT_EQ(program, a + b);
}

TEST(TravelOrder, ScanReadsSafeStartAndEnd) {
  struct Case {
    const char* name;
    const char* text;
    bool has_position, starts_safe, ends_safe;
  } cases[] = {
      {"safe Z before the first XY", "G0 Z5\nG0 X1 Y1\nG1 Z-1 F100\n", true, true, false},
      {"Z only on the first XY line", "G0 X1 Y1 Z5\nG1 Z-1 F100\nG0 Z5\n", true, false, true},
      {"within a thousandth of safe", "G0 Z4.9995\nG0 X1 Y1\nG0 Z4.9995\n", true, true, true},
      {"two thousandths below safe", "G0 Z4.998\nG0 X1 Y1\nG0 Z4.998\n", true, false, false},
      {"Z never set", "G0 X1 Y1\nG1 X2 Y2 F100\n", true, false, false},
      {"X alone is no position", "G0 Z5\nG0 X1\n", false, true, true},
      {"comments are not read", "(G0 Z5)\nG0 X1 Y1\n", true, false, false},
  };
  for (const auto& c : cases) {
    const TravelSummary s = scan_travel(c.text, kSafe);
    EXPECT_EQ(s.has_position, c.has_position) << c.name;
    EXPECT_EQ(s.starts_safe, c.starts_safe) << c.name;
    EXPECT_EQ(s.ends_safe, c.ends_safe) << c.name;
  }
  const TravelSummary s = scan_travel("G0 X1 Y2\nG1 X3 F100\nG1 Y4 Z-1\n", kSafe);
  EXPECT_EQ(s.entry.x, 1.0);
  EXPECT_EQ(s.entry.y, 2.0);
  EXPECT_EQ(s.exit.x, 3.0);
  EXPECT_EQ(s.exit.y, 4.0);
}

TEST(TravelOrder, RetractsGoWhereTheBlockIsNotSafe) {
  const std::string low_end = "G0 Z5\nG0 X1 Y0\nG1 Z-1 F100\n";
  const std::string low_start = "G0 X3 Y0\nG1 Z-1 F100\nG0 Z5\n";
  std::string program;
  append_in_travel_order(program, {low_end, low_start}, kRetract, kSafe);
  EXPECT_EQ(program, low_end + "G0 Z5.000\n" + "G0 Z5.000\n" + low_start);
}

// Block 0 at x 1, block 1 at x −1.5, then a row far to the right. Nearest-next
// (and the given order) visit 0 before 1; moving block 1 to the front saves
// 2.5. Only orders below 501 blocks get that improvement.
std::vector<std::string> greedy_trap(std::size_t count) {
  std::vector<std::string> blocks{safe_cut("1", "0"), safe_cut("-1.5", "0")};
  for (std::size_t k = 2; k < count; ++k) blocks.push_back(safe_cut(std::to_string(98 + k), "0"));
  return blocks;
}

TEST(TravelOrder, ImprovementRunsOnlyBelow501Blocks) {
  for (std::size_t count : {3u, 500u, 501u}) {
    const auto blocks = greedy_trap(count);
    std::string program;
    append_in_travel_order(program, blocks, kRetract, kSafe);
    const bool improved = program.find(blocks[1]) < program.find(blocks[0]);
    EXPECT_EQ(improved, count < 501) << count << " blocks";
  }
}

TEST(TravelOrder, ImproveMovesRunsAndLeavesShortOrders) {
  const std::vector<BlockEnds> ends{{{1, 0}, {1, 0}}, {{-1.5, 0}, {-1.5, 0}}, {{100, 0}, {100, 0}}};
  std::vector<std::size_t> order{0, 1, 2};
  improve_travel_order(order, ends, {0, 0});
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 0, 2}));

  std::vector<std::size_t> two{1, 0};
  improve_travel_order(two, ends, {0, 0});
  EXPECT_EQ(two, (std::vector<std::size_t>{1, 0}));

  // The far block moves behind the pair, which keeps its inner order.
  const std::vector<BlockEnds> pair{{{10, 0}, {10, 0}}, {{1, 0}, {2, 0}}, {{3, 0}, {4, 0}}, {{11, 0}, {11, 0}}};
  std::vector<std::size_t> four{0, 1, 2, 3};
  improve_travel_order(four, pair, {0, 0});
  EXPECT_EQ(four, (std::vector<std::size_t>{1, 2, 0, 3}));
}

}  // namespace region_order_tests
}  // namespace core::gcode::vcarve
