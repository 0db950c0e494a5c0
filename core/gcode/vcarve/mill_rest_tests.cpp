#include "core/gcode/vcarve/mill_rest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/vcarve/testing/body_cuts.hpp"
#include "core/gcode/vcarve/testing/carve_settings.hpp"

namespace core::gcode::vcarve {
namespace mill_rest_tests {

using core::geometry::PointF64;
using core::geometry::PolygonF64;
using core::geometry::RingF64;
using core::project_store::ToolInfo;
using Polygons = std::vector<PolygonF64>;

RingF64 square(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

PolygonF64 field(RingF64 outline, std::vector<RingF64> holes = {}) { return {std::move(outline), std::move(holes)}; }

ToolInfo vbit(float angle, float diameter, float step_over) {
  ToolInfo t;
  t.name = "V-bit";
  t.included_angle_deg = angle;
  t.diameter = diameter;
  t.step_over = step_over;
  return t;
}

VCarveEmitConfig settings(const ToolInfo& tool, float finish, float step_down) {
  return testing::carve_settings(tool, finish, step_down);
}

bool covered(const Polygons& pieces, PointF64 p) {
  for (const PolygonF64& piece : pieces) {
    if (core::geometry::point_in_filled_area(p, piece)) return true;
  }
  return false;
}

// Area of the pieces whose centroid lies in the box.
double area_within(const Polygons& pieces, double x0, double y0, double x1, double y1) {
  double sum = 0.0;
  for (const PolygonF64& p : pieces) {
    const auto c = core::geometry::polygon_centroid(p);
    if (c && c->x >= x0 && c->x <= x1 && c->y >= y0 && c->y <= y1) sum += core::geometry::polygon_area(p);
  }
  return sum;
}

using testing::body_lines;
using testing::line_word;

struct Move {
  double x0, y0, x1, y1, z;
};

// Every feed move in the plane with the Z it runs at.
std::vector<Move> feed_moves(const std::string& text) {
  std::vector<Move> out;
  double x = NAN, y = NAN, z = NAN;
  for (const std::string& l : body_lines(text)) {
    const double nx = std::isnan(line_word(l, 'X')) ? x : line_word(l, 'X');
    const double ny = std::isnan(line_word(l, 'Y')) ? y : line_word(l, 'Y');
    const double nz = std::isnan(line_word(l, 'Z')) ? z : line_word(l, 'Z');
    if (l.rfind("G1", 0) == 0 && (nx != x || ny != y)) out.push_back({x, y, nx, ny, nz});
    x = nx;
    y = ny;
    z = nz;
  }
  return out;
}

// Feed moves whose own line carries a Z word: the variable-depth carving.
std::size_t sloped_moves(const std::string& text) {
  std::size_t n = 0;
  for (const std::string& l : body_lines(text)) n += l.rfind("G1 X", 0) == 0 && l.find(" Z") != std::string::npos;
  return n;
}

// --- regions a round tool reaches -------------------------------------------------

TEST(MillReach, FieldMillRegionKeepsTheToolCentreOffEveryWall) {
  const PolygonF64 f = field(square(0, 0, 20, 20), {square(8, 8, 12, 12)});
  const Polygons area = field_mill_region(f, 2.0);
  struct Case {
    const char* what;
    PointF64 p;
    bool inside;
  } const cases[] = {
      {"beside the outline", {1, 4}, false},  {"clear of both", {4, 4}, true},
      {"beside the hole", {7, 10}, false},    {"clear, left of the hole", {5, 10}, true},
      {"inside the hole", {10, 10}, false},   {"round past the hole's corner", {6.5, 6.5}, true},
      {"within d of the hole's corner", {6.7, 6.7}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(covered(area, c.p), c.inside) << c.what;

  // A hole of three points is not grown, though it stays a hole.
  const PolygonF64 open_triangle = field(square(0, 0, 20, 20), {{{8, 8}, {12, 8}, {10, 12}}});
  EXPECT_TRUE(covered(field_mill_region(open_triangle, 2.0), {10, 7}));
  EXPECT_FALSE(covered(field_mill_region(open_triangle, 2.0), {10, 9}));

  EXPECT_TRUE(field_mill_region(field(square(0, 0, 3, 3)), 2.0).empty());
}

// --- the mill's remainder -----------------------------------------------------------

// Every piece returned keeps to the size limits.
void expect_sizes(const Polygons& pieces, const PolygonF64& region) {
  for (const PolygonF64& p : pieces) {
    const double area = core::geometry::polygon_area(p);
    EXPECT_GE(area, 0.02);
    EXPECT_LT(area, 0.5 * core::geometry::polygon_area(region));
  }
}

TEST(MillRest, NoMillOrNoStandingShapesLeaveNothing) {
  const PolygonF64 with_holes = field(square(0, 0, 60, 40), {square(10, 10, 20, 30), square(24, 10, 34, 30)});
  EXPECT_TRUE(mill_rest_remainder(with_holes, 1.0, 1e-6).empty());
  EXPECT_FALSE(mill_rest_remainder(with_holes, 1.0, 3.0).empty());
  // An L-shaped counter: the mill misses its corners, but without holes
  // there is no rest.
  const PolygonF64 counter = field({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}});
  EXPECT_TRUE(mill_rest_remainder(counter, 1.0, 3.0).empty());
}

TEST(MillRest, ChannelsOnlyBetweenShapesWithinTwiceTheReach) {
  // a = 1, b = 3: shapes pair up to 2·max(a + b, 1.25a) = 8 apart.
  struct Case {
    double gap;
    bool channel;
  } const cases[] = {{5.0, true}, {7.9, true}, {8.5, false}, {12.0, false}};
  for (const Case& c : cases) {
    const double right = 20.0 + c.gap;
    const PolygonF64 f = field(square(0, 0, 80, 60), {square(10, 20, 20, 40), square(right, 20, right + 10, 40)});
    const Polygons rest = mill_rest_remainder(f, 1.0, 3.0);
    const double between = area_within(rest, 20.0, 20.0, right, 40.0);
    EXPECT_EQ(between > 1.0, c.channel) << "gap " << c.gap << ": " << between;
    expect_sizes(rest, f);
  }
}

TEST(MillRest, BaysOfConcaveShapesOnly) {
  // A C-shaped hole opening to the right: its mouth, 3 wide, is too narrow
  // for the 6 mm mill; a square hole of the same extent has no bay.
  const RingF64 c_shape{{20, 20}, {30, 20}, {30, 23}, {23, 23}, {23, 27}, {30, 27}, {30, 30}, {20, 30}, {20, 20}};
  const PolygonF64 concave = field(square(0, 0, 60, 50), {c_shape});
  const Polygons bay = mill_rest_remainder(concave, 0.5, 3.0);
  EXPECT_GT(area_within(bay, 23, 23, 30, 27), 5.0);
  EXPECT_TRUE(covered(bay, {27, 25}));
  expect_sizes(bay, concave);

  const PolygonF64 convex = field(square(0, 0, 60, 50), {square(20, 20, 30, 30)});
  EXPECT_EQ(area_within(mill_rest_remainder(convex, 0.5, 3.0), 15, 15, 35, 35), 0.0);
}

TEST(MillRest, PiecesOfHalfTheRegionAreDropped) {
  // Two shapes 7 apart in a frame only 0.1 wide: the channel between them is
  // most of the region; in a taller frame the same channel is kept.
  const std::vector<RingF64> holes{square(0.1, 0.1, 5, 10.1), square(12, 0.1, 16.9, 10.1)};
  const PolygonF64 tight = field(square(0, 0, 17, 10.2), holes);
  EXPECT_TRUE(mill_rest_remainder(tight, 1.0, 3.0).empty());
  const PolygonF64 tall = field(square(0, 0, 17, 40), holes);
  const Polygons rest = mill_rest_remainder(tall, 1.0, 3.0);
  EXPECT_GT(area_within(rest, 5, 0, 12, 10.1), 30.0);
  expect_sizes(rest, tall);
}

TEST(MillRest, PiecesStayOffTheStandingShapes) {
  const PolygonF64 f = field(square(0, 0, 80, 60), {square(10, 20, 20, 40), square(25, 20, 35, 40)});
  const Polygons rest = mill_rest_remainder(f, 1.0, 3.0);
  ASSERT_FALSE(rest.empty());
  // Keep-off: max(0.04 × 3, 0.05) = 0.12 from each shape.
  for (double y = 20.5; y < 40; y += 1.0) {
    EXPECT_FALSE(covered(rest, {20.1, y})) << y;
    EXPECT_FALSE(covered(rest, {24.9, y})) << y;
    EXPECT_TRUE(covered(rest, {22.5, y})) << y;
  }
}

// --- cutting the rest ------------------------------------------------------------

TEST(TipRows, FirstRowHalfASpacingUpAndRowsAlternate) {
  const ToolInfo tool = vbit(90.0f, 6.0f, 1.0f);
  const VCarveEmitConfig c = settings(tool, -1.0f, 1.0f);
  const PolygonF64 piece = field(square(0, 0, 10, 4));
  const EdgeIndex index(piece);
  std::string out;
  emit_rest_with_tip(out, piece, index, c, true, 0.2);
  const std::vector<Move> moves = feed_moves(out);
  std::vector<Move> rows;
  for (const Move& m : moves) {
    if (m.y0 == m.y1 && std::fabs(m.x1 - m.x0) > 5.0) rows.push_back(m);
  }
  ASSERT_EQ(rows.size(), 4u) << out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NEAR(rows[i].y0, 0.5 + static_cast<double>(i), 1e-9) << out;
    EXPECT_EQ(rows[i].x1 > rows[i].x0, i % 2 == 0) << i;
    // Clear of the edges by the tip's radius 0.2.
    EXPECT_GE(std::min(rows[i].x0, rows[i].x1), 0.2 - 1e-9);
    EXPECT_LE(std::max(rows[i].x0, rows[i].x1), 9.8 + 1e-9);
  }
  for (const Move& m : moves) EXPECT_DOUBLE_EQ(m.z, -1.0);

  // Lower than half a spacing: no row.
  const PolygonF64 low = field(square(0, 0, 10, 0.45));
  std::string none;
  emit_rest_with_tip(none, low, EdgeIndex(low), c, true, 0.01);
  EXPECT_EQ(none, "");
}

TEST(TipRows, LevelsDownToTheFloorFromTheCarveTop) {
  ToolInfo tool = vbit(90.0f, 6.0f, 0.5f);
  tool.clearance_step_over = 2.0f;
  struct Case {
    const char* what;
    float start;
    bool single;
    VCarveEmitQuality quality;
    std::vector<double> zs;
  } const cases[] = {
      {"every level", 0.0f, false, VCarveEmitQuality::Fine, {-1.0, -2.0, -3.0}},
      {"start 0.5 below", 0.5f, false, VCarveEmitQuality::Fine, {-1.5, -2.5, -3.5}},
      {"start stored negative", -0.5f, false, VCarveEmitQuality::Fine, {-1.5, -2.5, -3.5}},
      {"single level", 0.0f, true, VCarveEmitQuality::Fine, {-3.0}},
      {"coarse", 0.0f, false, VCarveEmitQuality::Coarse, {-3.0}},
  };
  // The piece lies well inside its region, clear of the cone at every level.
  const PolygonF64 piece = field(square(0, 0, 40, 20));
  const EdgeIndex index(field(square(-10, -10, 50, 30)));
  for (const Case& k : cases) {
    VCarveEmitConfig c = settings(tool, -(std::fabs(k.start) + 3.0f), 1.0f);
    c.start_depth = k.start;
    c.quality = k.quality;
    std::string out;
    emit_rest_with_tip(out, piece, index, c, k.single, 3.0);
    // The lowest row of every Z; the linker may reorder the rows.
    std::map<double, double, std::greater<>> lowest;
    for (const Move& m : feed_moves(out)) {
      if (m.y0 != m.y1) continue;
      auto [at, fresh] = lowest.emplace(m.z, m.y0);
      if (!fresh) at->second = std::min(at->second, m.y0);
    }
    std::vector<double> zs;
    std::vector<double> ys;
    for (const auto& [z, y] : lowest) {
      zs.push_back(z);
      ys.push_back(y);
    }
    EXPECT_EQ(zs, k.zs) << k.what << "\n" << out;
    if (zs.size() == 3) {
      // Above the floor the rows stand min(max(2, 0.5), 1.8·r) apart with
      // r the cone's radius at the level: 1.8 at the first level.
      EXPECT_NEAR(ys[0], 0.9, 1e-9) << k.what;
      EXPECT_NEAR(ys[1], 1.0, 1e-9) << k.what;
      EXPECT_NEAR(ys[2], 0.25, 1e-9) << k.what;
    }
  }
}

TEST(RestPiece, WholeThinPiecesCornersOfSmallOnesRowsForAll) {
  const ToolInfo tool = vbit(90.0f, 6.0f, 0.2f);
  const VCarveEmitConfig c = settings(tool, -1.0f, 0.5f);
  struct Case {
    const char* what;
    PolygonF64 piece;
    double a;
    bool variable;
  } const cases[] = {
      {"thinner than twice the carve radius", field(square(0, 0, 20, 1.5)), 1.0, true},
      {"narrower than 28 mm: its corners", field(square(0, 0, 20, 10)), 1.5, true},
      {"28 mm or wider: rows only", field(square(0, 0, 28, 10)), 1.5, false},
  };
  // The pieces lie in a field whose walls stand far off.
  const EdgeIndex index(field(square(-5, -5, 45, 25)));
  for (const Case& k : cases) {
    std::string out;
    emit_mill_on_rest_piece(out, k.piece, index, c, k.a);
    EXPECT_EQ(sloped_moves(out) > 0, k.variable) << k.what << "\n" << out;
    std::string rows;
    emit_rest_with_tip(rows, k.piece, index, c, false, k.a);
    ASSERT_FALSE(rows.empty()) << k.what;
    ASSERT_GE(out.size(), rows.size()) << k.what;
    EXPECT_EQ(out.substr(out.size() - rows.size()), rows) << k.what;
  }
}

}  // namespace mill_rest_tests
}  // namespace core::gcode::vcarve
