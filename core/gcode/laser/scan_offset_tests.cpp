/*
 * Checks the scan offset from the table lookup up to whole rewritten bodies. The lookup cases
 * compare single numbers, the slot cases go through one process-wide table that has to be emptied
 * again after each, and the body cases compare complete G-code text, so number format, word order
 * and line ends count as much as the positions. The body cases share a table giving 0.2 mm at 6000
 * mm/min, which moves each lit scan line at that speed by 0.1 mm against its heading.
 */
#include "core/gcode/laser/scan_offset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace core::laser::scan_offset {
namespace scan_offset_tests {

ScanOffsetTable table(std::vector<ScanOffsetPoint> points) { return ScanOffsetTable{std::move(points)}; }

// Every line gets a line feed, the last one too, so bodies built here end in one; a test for a
// missing final line feed has to remove it itself.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(ScanOffsetTable, OffsetAtSpeed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    ScanOffsetTable table;
    float speed;
    float offset;
  };
  // The expected values follow from the points: 4000 lies halfway between 2000 and 6000, so 0.1
  // and 0.3 give 0.2; 12000 is twice the last speed, so 0.3 becomes 0.6; 1000 is half the first
  // speed, so 0.1 becomes 0.05.
  const Case cases[] = {
      {"half the only speed", table({{6000, 0.2f}}), 3000, 0.1f},
      {"the only speed", table({{6000, 0.2f}}), 6000, 0.2f},
      {"twice the only speed keeps the ratio", table({{6000, 0.2f}}), 12000, 0.4f},
      {"between two points, given out of order", table({{6000, 0.3f}, {2000, 0.1f}}), 4000, 0.2f},
      {"below the first of two", table({{6000, 0.3f}, {2000, 0.1f}}), 1000, 0.05f},
      {"above the last of two", table({{6000, 0.3f}, {2000, 0.1f}}), 12000, 0.6f},
      {"unusable points are skipped", table({{0, 5}, {-100, 5}, {1000, nan}, {3000, inf}, {6000, 0.2f}}), 3000, 0.1f},
      {"only unusable points", table({{0, 5}, {1000, nan}}), 3000, 0.0f},
      {"no points", table({}), 3000, 0.0f},
      {"speed zero", table({{6000, 0.2f}}), 0, 0.0f},
      {"negative speed", table({{6000, 0.2f}}), -6000, 0.0f},
  };
  // Compared to within a few float steps, since interpolation rounds; the name tells which row
  // failed.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(offset_at(c.table, c.speed), c.offset) << c.name;
}

class CurrentScanOffset : public ::testing::Test {
 protected:
  // The slot outlives a test, so a table left in it would reach whatever runs next in the process;
  // the first expectation below relies on finding it empty.
  void TearDown() override { set_current_scan_offset(std::nullopt); }
};

TEST_F(CurrentScanOffset, OnlyATableWithAnOffsetCounts) {
  EXPECT_FALSE(current_scan_offset().has_value());
  set_current_scan_offset(table({{3000, 0.0f}, {6000, 0.0f}}));
  EXPECT_FALSE(current_scan_offset().has_value());
  set_current_scan_offset(table({{3000, 0.0f}, {6000, 0.2f}}));
  // Has to stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(current_scan_offset().has_value());
  EXPECT_EQ(current_scan_offset()->points.size(), 2u);
  set_current_scan_offset(std::nullopt);
  EXPECT_FALSE(current_scan_offset().has_value());
}

const ScanOffsetTable kTable = table({{6000, 0.2f}});

// Two lines scanned along X, the second backward, with a rapid before each.
const std::string kMillimetreBody = joined({
    "M3 S0",
    "G0 X0.000 Y0.000 S0 F3000.000",
    "G1 X10.000 Y0.000 S500 F6000.000",
    "G0 X10.000 Y1.000 S0",
    "G1 X0.000 Y1.000 S500 F6000.000",
    "M5",
});

// The forward line runs from -0.1 to 9.9 and the backward one from 10.1 to 0.1, which together
// close the 0.2 mm. Each rapid ends where a lit line starts, so its target has to move along with
// that line.
TEST(ApplyScanOffset, LinesMoveTowardsEachOther) {
  EXPECT_EQ(apply_scan_offset(kMillimetreBody, kTable, 0.0f, 1.0f), joined({
                                                                        "M3 S0",
                                                                        "G0 X-0.100 Y0.000 S0 F3000.000",
                                                                        "G1 X9.900 Y0.000 S500 F6000.000",
                                                                        "G0 X10.100 Y1.000 S0",
                                                                        "G1 X0.100 Y1.000 S500 F6000.000",
                                                                        "M5",
                                                                    }));
}

// The table is in millimetres, the body in inches: F236.2205 divided by the scale 0.03937 is 6000
// mm/min, giving 0.2 mm. Half of that, 0.1 mm, is 0.0039 inch, written with 4 decimals.
TEST(ApplyScanOffset, InchBodyLooksUpMillimetresAndShiftsInches) {
  const std::string body = joined({
      "G0 X0.0000 Y0.0000 S0 F118.1102",
      "G1 X1.0000 Y0.0000 S500 F236.2205",
      "G0 X1.0000 Y0.0400 S0",
      "G1 X0.0000 Y0.0400 S500 F236.2205",
  });
  EXPECT_EQ(apply_scan_offset(body, kTable, 0.0f, 0.03937008f), joined({
                                                                    "G0 X-0.0039 Y0.0000 S0 F118.1102",
                                                                    "G1 X0.9961 Y0.0000 S500 F236.2205",
                                                                    "G0 X1.0039 Y0.0400 S0",
                                                                    "G1 X0.0039 Y0.0400 S500 F236.2205",
                                                                }));
}

// With the scan along Y, the rapid "G0 X1" names no Y but must end at the shifted start of the
// backward line, so it gains the word Y10.100.
TEST(ApplyScanOffset, ScanAngleChoosesTheAxis) {
  const std::string along_y = joined({
      "G0 X0 Y0",
      "G1 Y10 S500 F6000",
      "G0 X1",
      "G1 Y0 S500",
  });
  EXPECT_EQ(apply_scan_offset(along_y, kTable, 90.0f, 1.0f), joined({
                                                                 "G0 X0.000 Y-0.100",
                                                                 "G1 Y9.900 S500 F6000",
                                                                 "G0 X1.000 Y10.100",
                                                                 "G1 Y0.100 S500",
                                                             }));
  // Across the scan the same lines are crossing moves and keep their place.
  const std::string along_x = joined({"G0 X0 Y0", "G1 X10 S500 F6000", "G0 Y1", "G1 X0 S500"});
  EXPECT_EQ(apply_scan_offset(along_x, kTable, 90.0f, 1.0f), along_x);
}

// Each run corrects the lines along its own angle only: the X lines keep Y0 and Y1 and the Y lines
// keep X5 and X6, so running once per hatch direction does not shift a line twice.
TEST(ApplyScanOffset, CrossHatchCorrectedTwiceShiftsBothDirections) {
  const std::string body = joined({
      "G0 X0 Y0",
      "G1 X10 S500 F6000",
      "G0 Y1",
      "G1 X0 S500",
      "G0 X5 Y20",
      "G1 Y30 S500",
      "G0 X6",
      "G1 Y20 S500",
  });
  const std::string once = apply_scan_offset(body, kTable, 0.0f, 1.0f);
  const std::string twice = apply_scan_offset(once, kTable, 90.0f, 1.0f);
  EXPECT_EQ(twice, joined({
                       "G0 X-0.100 Y0.000",
                       "G1 X9.900 S500 F6000",
                       "G0 X10.100 Y1.000",
                       "G1 X0.100 S500",
                       "G0 X5.000 Y19.900",
                       "G1 Y29.900 S500",
                       "G0 X6.000 Y30.100",
                       "G1 Y20.100 S500",
                   }));
}

// The line "G1 Y5" relies on X10 still being in force, but the shifted cut before it stops at 9.9.
// X10.000 has to be written out, or the crossing move would run at the wrong X. The last line
// names both axes and can stay as it is.
TEST(ApplyScanOffset, ANeighbourShiftedAwayIsWrittenBack) {
  const std::string body = joined({"G0 X0 Y0", "G1 X10 S500 F6000", "G1 Y5 ; note", "X20 Y5 S0"});
  EXPECT_EQ(apply_scan_offset(body, kTable, 0.0f, 1.0f), joined({
                                                             "G0 X-0.100 Y0.000",
                                                             "G1 X9.900 S500 F6000",
                                                             "G1 X10.000 Y5.000 ; note",
                                                             "X20 Y5 S0",
                                                         }));
}

TEST(ApplyScanOffset, BodiesLeftAsTheyAre) {
  struct Case {
    const char* name;
    std::string body;
  };
  // The arc and incremental bodies hold a lit cut at 6000 that would otherwise shift, so they show
  // that one such word leaves the whole body alone. The second also has carriage returns and a
  // lower-case g3, and all of it must come back unchanged.
  const Case cases[] = {
      {"an arc", "G0 X0 Y0\nG1 X10 S500 F6000\nG2 X12 Y2 I0 J2\nG1 X0 S500\n"},
      {"a counter-clockwise arc", "G0 X0 Y0\r\nG1 X10 S500 F6000\r\ng3 X12 Y2 R2\r\n"},
      {"incremental moves", "G91\nG1 X10 S500 F6000\nG1 X-10 S500"},
      {"unlit cuts and rapids", "G0 X0 Y0\nG1 X10 S0 F6000\nG0 Y1\nG0 X0\n"},
      {"no moves", "M3 S0\nM5\n"},
      {"an empty body", ""},
      {"comments are not read", "(G2 X1)\nG0 X0 Y0 ; G91\nG1 X10 S0 F6000\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(apply_scan_offset(c.body, kTable, 0.0f, 1.0f), c.body) << c.name;
  EXPECT_EQ(apply_scan_offset(kMillimetreBody, table({{6000, 0.0f}}), 0.0f, 1.0f), kMillimetreBody)
      << "a zero offset";
}

TEST(ApplyScanOffset, KeepsTheBodysLastLineEnd) {
  std::string body = kMillimetreBody;
  body.pop_back();
  const std::string out = apply_scan_offset(body, kTable, 0.0f, 1.0f);
  EXPECT_EQ(out.back(), '5');
  // A body that is shifted comes out with plain line feeds, unlike one handed back untouched,
  // which keeps its carriage returns.
  EXPECT_EQ(apply_scan_offset("G0 X0 Y0\r\nG1 X10 S9 F6000\r\n", kTable, 0.0f, 1.0f),
            "G0 X-0.100 Y0.000\nG1 X9.900 S9 F6000\n");
}

}  // namespace scan_offset_tests
}  // namespace core::laser::scan_offset
