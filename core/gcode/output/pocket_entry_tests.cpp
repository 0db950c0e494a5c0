/*
 * Checks that `pocket_body` refuses pockets whose estimated rows or rings pass the limit, and
 * still cuts those that stay under it. A table pairs a very fine cutter with large outlines,
 * covering zigzag and offset clearing and several kinds of source. Long strips show that the count
 * depends on the direction of the rows and on the narrower side, not on the area.
 */
#include "core/gcode/output/pocket_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gcode/pocket/pocket_test_config.hpp"

namespace core::gcode::output::pocket_entry {
namespace pocket_entry_tests {

using gcode::GCodeConfig;

// Whole bodies, newline included, because refusals are compared for equality.
const std::string kTooManyRows =
    "(Skipped: this pocket would need more than 100000 rows, so check the step-over)\n";
const std::string kTooManyRings =
    "(Skipped: this pocket would need more than 100000 rings, so check the step-over)\n";

// A 0.01 mm cutter: its rows and rings lie 0.001 mm apart.
GCodeConfig fine(bool zigzag, bool vertical = false) {
  GCodeConfig c = core::gcode::pocket::test_config::pocket_mm_config(0.01f);
  c.finish_depth = 1;
  c.zigzag = zigzag;
  c.pocket_zigzag_vertical = vertical;
  return c;
}

// The first point is repeated at the end, as `PolylineSource` and `JoinedPathSource` hold closed
// outlines.
std::vector<PointF32> box(float w, float h) { return {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}; }

core::geometry::PolygonF64 box_polygon(double w, double h) {
  core::geometry::PolygonF64 p;
  p.exterior = core::gcode::pocket::test_config::rect(0, 0, w, h);
  return p;
}

TEST(PocketBodyLimits, RowsAndRingsPastTheirLimitAreRefusedBeforeAnyIsMade) {
  struct Case {
    const char* name;
    GCodeConfig config;
    PocketRequest request;
    std::string refusal;  // empty: the pocket is cut
  };
  // At 0.001 mm apart, a 2000 mm square needs 2,000,000 rows or, from 1000 mm inward, 1,000,000
  // rings, both past 100,000. The 10 mm strip needs only 5,000 rings.
  const Case cases[] = {
      {"zigzag over a 2 m polyline", fine(true), PolylineSource{box(2000, 2000), {}, {}}, kTooManyRows},
      {"offset over a 2 m polyline", fine(false), PolylineSource{box(2000, 2000), {}, {}}, kTooManyRings},
      {"offset over a 2 m joined path", fine(false), JoinedPathSource{box(2000, 2000)}, kTooManyRings},
      {"zigzag over a 2 m region", fine(true), PolygonPocket{box_polygon(2000, 2000)}, kTooManyRows},
      {"offset over a 2 m rectangle", fine(false), RectangleSource{1000, 1000, 2000, 2000}, kTooManyRings},
      {"zigzag over a regular polygon 2 m across", fine(true), RegularPolygonSource{1'000'000, 0, 0, 1000, 0, {}, {}},
       kTooManyRows},
      // A strip 2 m long and 10 mm wide: 10,000 rows along it, 2,000,000 across.
      {"rows along a long strip", fine(true), PolylineSource{box(2000, 10), {}, {}}, ""},
      {"rows across a long strip", fine(true, true), PolylineSource{box(2000, 10), {}, {}}, kTooManyRows},
      {"rows across a long strip turned upright", fine(true), RectangleSource{0, 0, 2000, 10, 90}, kTooManyRows},
      {"rings of a long strip", fine(false), PolylineSource{box(2000, 10), {}, {}}, ""},
  };
  for (const Case& c : cases) {
    const std::string body = pocket_body(c.config, c.request);
    if (c.refusal.empty()) {
      // The absence of a refusal alone would also hold for an empty body, so a cutting move is
      // required as well.
      EXPECT_EQ(body.find("(Skipped"), std::string::npos) << c.name;
      EXPECT_NE(body.find("G1 "), std::string::npos) << c.name;
    } else {
      // Equality, rather than a search, proves that no motion comes with the refusal.
      EXPECT_EQ(body, c.refusal) << c.name;
    }
  }
}

}  // namespace pocket_entry_tests
}  // namespace core::gcode::output::pocket_entry
