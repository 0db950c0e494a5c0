// True-shape pieces: rings in the frame, the exact fit test, holes, start
// corners and obstacles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "core/geometry/nesting/nesting_test_support.hpp"
#include "core/geometry/nesting/shape_pack.hpp"
#include "core/geometry/precision.hpp"

namespace core::nesting::shape_pack {
namespace shape_pack_tests {

using testing::frame_part;
using testing::rect_part;
using testing::rect_ring;

// No test sets this flag, so a nesting call that returns nothing here fails for some other reason
// than being cancelled.
std::atomic<bool> no_cancel{false};

// Signed area by the shoelace sum: positive for a counter-clockwise ring, negative for a clockwise
// one, so one value checks both size and direction. j starts at the last point, which brings in
// the edge that closes the ring, as rings here do not repeat their first point.
double ring_area(const Ring& ring) {
  double sum = 0.0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
  }
  return sum * 0.5;
}

TEST(FrameRings, OrientationHolesAndDegenerateRings) {
  // The input runs the wrong way round on purpose: exterior clockwise, hole counter-clockwise.
  // frame_rings has to settle the directions itself rather than trust the caller's.
  RingF64 clockwise = rect_ring(0, 0, 10, 10);
  std::reverse(clockwise.begin(), clockwise.end());
  const RingF64 counter_clockwise_hole = rect_ring(2, 2, 4, 4);
  const RingF64 two_point_hole{{5, 5}, {6, 6}};
  const std::vector<PolygonF64> polygons{PolygonF64{clockwise, {counter_clockwise_hole, two_point_hole}}};
  const Frame frame{2.0, 1.0, 1.0};

  const std::vector<Ring> with_holes = frame_rings(polygons, frame, true, 0, 0, 0);
  // Exterior and square hole remain. The two-point hole is dropped, whereas an exterior without
  // area is kept as a strip, as the line further down shows.
  ASSERT_EQ(with_holes.size(), 2u);
  EXPECT_EQ(with_holes[0].size(), 4u) << "the closing point is dropped";
  // Scale 2 turns the 10 × 10 square into 20 × 20, so 400, positive because the exterior was
  // turned counter-clockwise. The 2 × 2 hole becomes 4 × 4 and comes out as −16, clockwise.
  EXPECT_EQ(ring_area(with_holes[0]), 400.0);
  EXPECT_EQ(ring_area(with_holes[1]), -16.0);

  const std::vector<Ring> solid = frame_rings(polygons, frame, false, 0, 0, 0);
  EXPECT_EQ(solid.size(), 1u);

  // An open line of two points becomes a strip one frame unit wide.
  const std::vector<Ring> line = frame_rings({PolygonF64{{{0, 0}, {10, 0}}, {}}}, frame, false, 0, 0, 0);
  ASSERT_EQ(line.size(), 1u);
  // The line spans x 0…20 after scaling, and its flat bounding box is then grown by 0.5 on each
  // side. The growth is in frame units, so it is not scaled with the part.
  EXPECT_EQ(line[0], (Ring{{-0.5, -0.5}, {20.5, -0.5}, {20.5, 0.5}, {-0.5, 0.5}}));
  // A polygon without exterior points is skipped, holes included.
  EXPECT_TRUE(frame_rings({PolygonF64{{}, {counter_clockwise_hole}}}, frame, true, 0, 0, 0).empty());
}

TEST(FrameRings, TurnAndCornerSignsMapAboutThePivot) {
  const std::vector<PolygonF64> polygons{PolygonF64{rect_ring(0, 0, 4, 2), {}}};
  // Mirrored in x (start at the right), then turned a quarter about (−4, 1).
  const std::vector<Ring> rings = frame_rings(polygons, Frame{2.0, -1.0, 1.0}, false, -4.0, 2.0, 90.0);
  ASSERT_EQ(rings.size(), 1u);
  const auto region = Region::make(rings);
  ASSERT_TRUE(region);
  const Bounds b = region->bounds;
  // Scaled and mirrored, the rectangle covers x −8…0 and y 0…4, with the pivot (−4, 2), given in
  // frame units, at its centre. The quarter turn swaps the half extents 4 and 2: x becomes −4 ± 2
  // and y becomes 2 ± 4.
  EXPECT_NEAR(b.min_x, -6.0, 1e-9);
  EXPECT_NEAR(b.max_x, -2.0, 1e-9);
  EXPECT_NEAR(b.min_y, -2.0, 1e-9);
  EXPECT_NEAR(b.max_y, 6.0, 1e-9);
  // Mirroring in one axis reverses a ring's direction, so a positive area shows that the exterior
  // is put back to counter-clockwise after the signs are applied.
  EXPECT_GT(ring_area(rings[0]), 0.0);
}

// --- grid search -------------------------------------------------------------

// The first fitting position found by testing every position in turn.
std::uint64_t first_fit_cell_by_cell(const Board& board, const Variant& v, std::uint64_t from) {
  // Number of columns the mask's left edge can take. The subtraction is unsigned, so a mask wider
  // or taller than the board would wrap round to a huge count; callers must pass a mask that lies
  // within the grid.
  const std::uint64_t px = board.cols - v.mask_cols + 1;
  const std::uint64_t py = board.rows - v.mask_rows + 1;
  for (std::uint64_t p = from; p < px * py; ++p) {
    // Positions run row by row: with px = 111, position 112 is column 1 of row 1.
    if (board.mask_fits(v, static_cast<std::uint32_t>(p % px), static_cast<std::uint32_t>(p / px))) return p;
  }
  // The count of positions stands for "none fits", the same answer first_fit gives, so the two
  // results can be compared directly. It is also returned when from is already past the last
  // position.
  return px * py;
}

// Checks first_fit against the plain scan above. Its jumps rest on the mask's runs, so a jump one
// cell too long would skip a fitting position and show up here as a larger number.
TEST(GridSearch, JumpingOverBlockedStretchesFindsTheSamePositionAsTestingEach) {
  // A star (one run per row near its tips, two across its notches) and a
  // frame whose window is kept (two runs per row through the window).
  const NestPart star = [] {
    RingF64 ring;
    for (int i = 0; i < 10; ++i) {
      // Tips at radius 30 alternate with notches at radius 12, one point every 36 degrees.
      const double r = i % 2 == 0 ? 30.0 : 12.0;
      ring.push_back(PointF64{r * std::cos(std::numbers::pi * i / 5), r * std::sin(std::numbers::pi * i / 5)});
    }
    ring.push_back(ring.front());
    return NestPart{{PolygonF64{ring, {}}}, 1};
  }();
  const NestPart frame = frame_part(50, 30, 1);
  // A fixed seed makes a failure repeat with the same boards.
  std::mt19937 rng(7);
  for (const NestPart* part : {&star, &frame}) {
    // Boards of 150 and 64 columns: rows of several words, and of exactly one.
    for (const std::uint32_t cols : {150u, 64u}) {
      // The half gap is 0 and the cell 1.5 units, so 64 columns are 96 units wide and still hold
      // either part turned by 15 degrees. The turn makes the runs start at differing columns from
      // row to row.
      auto v = build_variant(part->polygons, Frame{1.0, 1.0, 1.0}, true, 0, 0, 15.0, 0.0, 1.5, cols, 90);
      ASSERT_TRUE(v);
      // A mask too large for the grid would be left out, and the position counts below would then
      // mean nothing.
      ASSERT_FALSE(v->spans.empty());
      // At 0 the solid blocks alone obstruct. At 0.3 a mask of several hundred cells has
      // practically no chance to fit, which exercises the "none fits" answer.
      for (const double density : {0.0, 0.002, 0.01, 0.05, 0.3}) {
        Board board(0, 0, 1.5, cols, 90);
        std::bernoulli_distribution occupied(density);
        for (std::uint32_t r = 0; r < board.rows; ++r) {
          for (std::uint32_t c = 0; c < board.cols; ++c) {
            // Cell c of a row is bit c % 64 of word c / 64: column 70 is bit 6 of the row's second
            // word.
            if (occupied(rng)) board.bits[r * board.words_per_row + c / 64] |= std::uint64_t{1} << (c % 64);
          }
        }
        // Solid blocks, like placed parts.
        board.take(*Region::make({Ring{{20, 10}, {80, 10}, {80, 50}, {20, 50}}}), 0, 0);
        // The density doubles as a shift of 0 to 30 units, so the block's edges fall differently
        // on the cells from board to board.
        board.take(*Region::make({Ring{{0, 70}, {30, 70}, {30, 120}, {0, 120}}}), density * 100, 0);
        const std::uint64_t positions =
            std::uint64_t{board.cols - v->mask_cols + 1} * (board.rows - v->mask_rows + 1);
        // Besides the start and the middle, this tries the last position and one past it, where
        // first_fit must return the count without finding anything.
        for (std::uint64_t from : {std::uint64_t{0}, std::uint64_t{1}, positions / 3, positions - 1, positions}) {
          EXPECT_EQ(board.first_fit(*v, from), first_fit_cell_by_cell(board, *v, from))
              << "density " << density << ", from " << from << ", " << cols << " columns";
        }
      }
    }
  }
}

// --- slides --------------------------------------------------------------------

// The contact distance by casting every vertex against every edge.
double contact_every_pair(const Region& mover, double dx, double dy, const Region& fixed, double band_lo,
                          double band_hi, int axis) {
  // The coordinate across the move. It stays fixed while the mover slides, so a vertex can meet
  // just those edges that span its value.
  const int other = 1 - axis;
  auto at = [](const PointF64& p, int a, double ox, double oy) { return a == 0 ? p.x + ox : p.y + oy; };
  double best = std::numeric_limits<double>::infinity();
  // Casts the vertices of one region along the axis onto the edges of the other; (fx, fy) moves
  // the vertices and (ox, oy) the edges. The sign makes the distance positive when the mover lies
  // on the far side, whichever of the two owns the vertex.
  auto cast = [&](const Region& from, double fx, double fy, const Region& onto, double ox, double oy, double sign) {
    for (const Ring& target : onto.rings) {
      for (std::size_t k = 0, prev = target.size() - 1; k < target.size(); prev = k++) {
        const double o0 = at(target[prev], other, ox, oy);
        const double o1 = at(target[k], other, ox, oy);
        // An edge along the move has no single crossing point, and the division by o1 − o0 below
        // would be by zero. Its end points still count as vertices and as ends of the neighbouring
        // edges.
        if (o0 == o1) continue;
        const double a0 = at(target[prev], axis, ox, oy);
        const double a1 = at(target[k], axis, ox, oy);
        for (const Ring& ring : from.rings) {
          for (const PointF64& p : ring) {
            const double o = at(p, other, fx, fy);
            // Both limits are inclusive, so a vertex level with the end of an edge, or on the rim
            // of the band, still meets it.
            if (o < band_lo || o > band_hi || o < std::min(o0, o1) || o > std::max(o0, o1)) continue;
            // Interpolates where the edge crosses the vertex's line. A mover vertex at 50 over a
            // fixed edge at 40 gives 50 − 40 = 10; a fixed vertex at 40 under a mover edge at 50
            // gives −(40 − 50) = 10.
            const double d = sign * (at(p, axis, fx, fy) - (a0 + (o - o0) * (a1 - a0) / (o1 - o0)));
            // Rounding can put a touching vertex slightly behind the edge; down to −1e-9 that
            // counts as contact at distance 0. Anything further behind is already passed and
            // ignored.
            if (d >= -1e-9) best = std::min(best, std::max(d, 0.0));
          }
        }
      }
    }
  };
  cast(mover, dx, dy, fixed, 0.0, 0.0, 1.0);
  // Both directions are needed: the first contact may be a corner of the fixed region striking the
  // middle of a mover's edge, which the first cast cannot see.
  cast(fixed, 0.0, 0.0, mover, dx, dy, -1.0);
  return best;
}

TEST(Slide, ContactDistanceMeetsTheSameEdgesAsCastingEveryPair) {
  // Jagged rings with long and short edges and a hole, so that edges span
  // one or many slices of the band and some lie along the move.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto jagged = [&](double cx, double cy, double size, int points) {
    Ring ring;
    for (int i = 0; i < points; ++i) {
      const double a = 2.0 * std::numbers::pi * i / points;
      // Each seventh point reaches the full size, the others 0.4 to 0.9 of it, which gives the
      // jagged outline its spikes.
      const double r = size * (i % 7 == 0 ? 1.0 : 0.4 + 0.5 * unit(rng));
      ring.push_back(PointF64{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Taking over the last point's y exactly makes this edge parallel to x, so it has to be
    // skipped when the move is along x.
    ring.push_back(PointF64{cx + size, ring.back().y});  // a step along x
    return ring;
  };
  int met = 0;
  for (int trial = 0; trial < 200; ++trial) {
    Ring hole = jagged(0, 0, 8, 9);
    // The points are generated counter-clockwise, so they are reversed to run as a hole does.
    std::reverse(hole.begin(), hole.end());
    const auto fixed = Region::make({jagged(0, 0, 40, 60), hole});
    // Between 5 and 54 points before the extra step, so the mover ranges from a few long edges to
    // many short ones.
    const auto mover = Region::make({jagged(0, 0, 15 + 20 * unit(rng), 5 + trial % 50)});
    ASSERT_TRUE(fixed && mover);
    const int axis = trial % 2;
    // The mover starts beyond the fixed region along the axis, offset across.
    const double across = (unit(rng) - 0.5) * 80.0;
    const double along = 30.0 + 50.0 * unit(rng);
    const double dx = axis == 0 ? along : across;
    const double dy = axis == 0 ? across : along;
    const Bounds a = mover->bounds;
    const Bounds& b = fixed->bounds;
    // The band is the overlap of the two extents across the move. For a move along x it is taken
    // from the y bounds, with the mover's shifted to its place.
    const double band_lo = axis == 0 ? std::max(a.min_y + dy, b.min_y) : std::max(a.min_x + dx, b.min_x);
    const double band_hi = axis == 0 ? std::min(a.max_y + dy, b.max_y) : std::min(a.max_x + dx, b.max_x);
    // No shared extent means the two pass each other; such trials are left out of the count below.
    if (band_lo > band_hi) continue;
    const double expected = contact_every_pair(*mover, dx, dy, *fixed, band_lo, band_hi, axis);
    // Compared without tolerance: the faster method must reach the very same number, and infinity
    // must match infinity.
    EXPECT_EQ(contact_distance(*mover, dx, dy, *fixed, band_lo, band_hi, axis), expected) << "trial " << trial;
    met += std::isfinite(expected);
  }
  // Two infinite results also compare equal, so without this count the test could pass with hardly
  // any contact computed.
  EXPECT_GT(met, 100) << "most trials are meant to meet";
}

// A piece whose exact outline is the square itself.
Variant square_piece() {
  // Just the outline and the true bounds are filled in. There is no mask and there are no runs, so
  // the piece serves the exact test but not the grid search.
  Variant v;
  v.outline = *Region::make({Ring{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  v.true_bounds = v.outline.bounds;
  return v;
}

TEST(LayoutValid, TouchingAndOverlappingExactOutlinesAreRefused) {
  struct Case {
    const char* name;
    double dx;
    double dy;
    bool valid;
  };
  const std::vector<Case> cases{
      {"apart", 150.0, 0.0, true},
      {"edges touching along their length", 100.0, 0.0, false},
      {"corners touching", 100.0, 100.0, false},
      {"collinear edges overlapping in part", 100.0, 30.0, false},
      {"crossing", 50.0, 50.0, false},
      {"the same place", 0.0, 0.0, false},
      {"outside the usable rectangle", 950.0, 0.0, false},
  };
  const Variant v = square_piece();
  for (const Case& c : cases) {
    Layout layout;
    // The rectangle reaches well past the square on all sides, so it decides the last case alone:
    // 950 + 100 = 1050 lies beyond 1000.
    layout.usable = Bounds{-1000, -1000, 1000, 1000};
    layout.cell = 10.0;
    layout.placed.push_back(Placed{v.outline, {}});
    EXPECT_EQ(layout.valid(v, c.dx, c.dy), c.valid) << c.name;
  }
}

TEST(LayoutValid, GrownOutlinesKeepTheFullGap) {
  // Half gap 5: squares closer than the gap of 10 are refused; the arcs'
  // allowance costs them well under a tenth of it.
  const std::vector<PolygonF64> square{PolygonF64{rect_ring(0, 0, 100, 100), {}}};
  auto v = build_variant(square, Frame{1.0, 1.0, 1.0}, false, 50, 50, 0, 5.0, 10.0, 100, 100);
  ASSERT_TRUE(v);
  Layout layout;
  layout.usable = Bounds{0, 0, 1000, 1000};
  layout.cell = 10.0;
  layout.placed.push_back(Placed{v->outline, {}});
  // The squares are 11 apart, which the two grown outlines must leave free; at 109.99 they are
  // 9.99 apart, under the gap of 10, and must be refused.
  EXPECT_TRUE(layout.valid(*v, 111.0, 0.0));
  EXPECT_FALSE(layout.valid(*v, 109.99, 0.0));
  EXPECT_FALSE(layout.valid(*v, 107.08, 107.08)) << "corners 9.9 apart across the diagonal";
  // The squares are 7.5 apart on each axis, less than the gap of 10. Square grown corners would
  // overlap here; it is the round joins that let the piece pass.
  EXPECT_TRUE(layout.valid(*v, 107.5, 107.5)) << "corners 10.6 apart across the diagonal";
}

double segment_distance(const PointF64& p, const PointF64& a, const PointF64& b) {
  const double ux = b.x - a.x;
  const double uy = b.y - a.y;
  const double len2 = ux * ux + uy * uy;
  // Projects p on the segment's line as a fraction of its length; the clamp below then picks the
  // nearer end when the foot falls outside. A segment of no length gives 0, the distance to its
  // single point.
  double t = len2 > 0.0 ? ((p.x - a.x) * ux + (p.y - a.y) * uy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * ux), p.y - (a.y + t * uy));
}

// Distance to the ring's line, not to its filled area: a point inside gets a positive distance as
// well.
double ring_distance(const PointF64& p, const Ring& ring) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    best = std::min(best, segment_distance(p, ring[j], ring[i]));
  }
  return best;
}

// Every point of the exactly grown outline, its chords included, lies at
// least the half gap from the part: round corners are chords of the arc and
// may not cut inside it.
TEST(Growth, EveryPointOfTheExactOutlineKeepsTheHalfGap) {
  auto star = [](int points, double outer, double inner) {
    Ring ring;
    for (int i = 0; i < 2 * points; ++i) {
      const double a = std::numbers::pi * i / points;
      const double r = i % 2 == 0 ? outer : inner;
      ring.push_back(PointF64{r * std::cos(a), r * std::sin(a)});
    }
    return ring;
  };
  const struct {
    const char* name;
    Ring ring;
  } shapes[] = {
      {"square", Ring{{0, 0}, {100, 0}, {100, 100}, {0, 100}}},
      {"deep five-point star", star(5, 300, 100)},
      {"needle triangle", Ring{{0, 0}, {400, 10}, {0, 20}}},
      {"forty-point star", star(40, 300, 240)},
  };
  const struct {
    const char* name;
    double multiplier;
  } precisions[] = {{"millimetre", core::geometry::kMillimeterClipperMultiplier},
                    {"inch", core::geometry::kInchClipperMultiplier}};
  for (const auto& precision : precisions) {
    // exact_growth and grow both work at the thread's precision multiplier, so it has to be set
    // before either is called.
    core::geometry::ClipperMultiplierScope scope(precision.multiplier);
    for (const auto& shape : shapes) {
      for (double h : {0.2, 1.3, 6.15, 25.0, 140.0}) {
        auto grown = grow({shape.ring}, exact_growth(h));
        ASSERT_TRUE(grown) << shape.name;
        double least = std::numeric_limits<double>::infinity();
        for (const Ring& ring : grown->rings) {
          for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            // Samples each edge at 17 places, both ends included. The vertices alone would not do,
            // as a chord of a round corner comes nearest to the part in its middle.
            for (int k = 0; k <= 16; ++k) {
              const double t = k / 16.0;
              const PointF64 p{ring[j].x + t * (ring[i].x - ring[j].x), ring[j].y + t * (ring[i].y - ring[j].y)};
              least = std::min(least, ring_distance(p, shape.ring));
            }
          }
        }
        EXPECT_GE(least, h) << precision.name << ", " << shape.name << ", half gap " << h;
        // The upper limit keeps the growth from wasting sheet: for a half gap of 25 the nearest
        // point must lie under 27.55. It also fails should no point have been sampled, when least
        // is still infinite.
        EXPECT_LT(least, h * 1.1 + 0.05) << precision.name << ", " << shape.name << ", half gap " << h;
      }
    }
  }
}

TEST(LayoutValid, APieceInsideAHolePasses) {
  const Frame frame{1.0, 1.0, 1.0};
  const NestPart window = frame_part(100, 60, 1);
  auto outer = build_variant(window.polygons, frame, true, 50, 50, 0, 0.0, 5.0, 200, 200);
  auto inner = build_variant({PolygonF64{rect_ring(0, 0, 20, 20), {}}}, frame, true, 10, 10, 0, 0.0, 5.0, 200, 200);
  ASSERT_TRUE(outer && inner);
  Layout layout;
  layout.usable = Bounds{0, 0, 1000, 1000};
  layout.cell = 5.0;
  layout.placed.push_back(Placed{outer->outline, {}});
  // The window runs from 20 to 80 and the piece from 40 to 60, so no edges meet and the hole
  // counts as free. At (15, 40) the piece spans x 15…35 and crosses the window's edge at 20.
  EXPECT_TRUE(layout.valid(*inner, 40, 40));
  EXPECT_FALSE(layout.valid(*inner, 15, 40)) << "across the window's edge";
}

NestSettings sheet(double w, double h) {
  NestSettings s;
  s.sheet_max_x = w;
  s.sheet_max_y = h;
  s.true_shape = true;
  return s;
}

TEST(TrueShape, SmallPartsGoInWindowsOnlyWhenHolesAreKept) {
  // The frame fills the sheet: the small part has room only in its window.
  std::vector<NestPart> parts{frame_part(100, 60, 1), rect_part(20, 20, 1)};
  NestSettings s = sheet(100, 100);
  // The gap applies between parts and not towards the sheet's edge, since the frame of 100 is
  // still expected to fit the sheet of 100.
  s.gap = 2;
  for (bool keep : {true, false}) {
    s.parts_in_holes = keep;
    auto r = nest_cancellable(parts, s, no_cancel);
    ASSERT_TRUE(r);
    if (keep) {
      ASSERT_EQ(r->placements.size(), 2u);
      // The frame comes first in the placements, as the small part has nowhere to go until the
      // window exists.
      const Placement& small = r->placements[1];
      EXPECT_GE(small.min_x, 20.0 + 1.0);
      EXPECT_LE(small.max_x, 80.0 - 1.0);
      EXPECT_GE(small.min_y, 20.0 + 1.0);
      EXPECT_LE(small.max_y, 80.0 - 1.0);
    } else {
      ASSERT_EQ(r->placements.size(), 1u);
      ASSERT_EQ(r->unplaced.size(), 1u);
      EXPECT_EQ(r->unplaced[0].part, 1u);
      // The small part would fit an empty sheet, so the reason is lack of room and not its size.
      EXPECT_EQ(r->unplaced[0].reason, UnplacedReason::NoRoom);
    }
  }
}

TEST(TrueShape, FromTheBottomRightAQuarterTurnInTheFrameIsReportedAs270) {
  // At 30 × 10 the part is too wide for the sheet of 12 and fits only when turned upright.
  std::vector<NestPart> parts{rect_part(30, 10, 1)};
  NestSettings s = sheet(12, 40);
  s.rotation = Rotation::QuarterTurns;
  s.start_corner = StartCorner::BottomRight;
  auto r = nest_cancellable(parts, s, no_cancel);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->placements.size(), 1u);
  // Starting at the right mirrors the frame in x, and a mirror reverses the sense of turning: 90
  // degrees in the frame is −90, thus 270, on the sheet.
  EXPECT_EQ(r->placements[0].angle_deg, 270.0);
  EXPECT_NEAR(r->placements[0].max_x, 12.0, 1e-6);
  EXPECT_NEAR(r->placements[0].min_y, 0.0, 1e-6);
}

TEST(TrueShape, ObstaclesCoveringTheSheetLeaveNoRoom) {
  std::vector<NestPart> parts{rect_part(10, 10, 2), rect_part(300, 10, 1)};
  NestSettings s = sheet(100, 50);
  // The obstacle reaches 5 past the sheet on all sides, so no strip along an edge stays free.
  s.obstacles.push_back(PolygonF64{rect_ring(-5, -5, 105, 55), {}});
  auto r = nest_cancellable(parts, s, no_cancel);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->placements.empty());
  // Unplaced copies are listed one by one: two of the small part and one of the long part.
  ASSERT_EQ(r->unplaced.size(), 3u);
  EXPECT_EQ(r->unplaced[0].reason, UnplacedReason::NoRoom);
  EXPECT_EQ(r->unplaced[1].reason, UnplacedReason::NoRoom);
  // A length of 300 cannot fit a sheet of 100 × 50 even when empty, so the size is reported rather
  // than the obstacle.
  EXPECT_EQ(r->unplaced[2].reason, UnplacedReason::TooLarge);
}

TEST(TrueShape, ALineCanBeNested) {
  // An exterior of two points has no area; it can be placed because frame_rings gives it the
  // outline of a thin strip.
  std::vector<NestPart> parts{NestPart{{PolygonF64{{{0, 0}, {50, 0}}, {}}}, 3}};
  auto r = nest_cancellable(parts, sheet(100, 100), no_cancel);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->placements.size(), 3u);
}

TEST(TrueShape, ThePlanDoesNotDependOnTheNumberOfThreads) {
  // Turned L shapes, frames with windows and small squares: the search
  // gathers candidates from the grid, the corner and contacts, and many tie.
  auto l_part = [](double w, double h, double t, std::uint32_t copies) {
    // Arms of thickness t along the bottom and the left side, as a closed ring.
    return NestPart{{PolygonF64{RingF64{{0, 0}, {w, 0}, {w, t}, {t, t}, {t, h}, {0, h}, {0, 0}}, {}}}, copies};
  };
  const std::vector<NestPart> parts{l_part(40, 30, 9, 7), frame_part(35, 21, 3), rect_part(8, 8, 12),
                                    l_part(22, 22, 6, 9), rect_part(30, 5, 5)};
  NestSettings s = sheet(120, 90);
  s.margin = 2;
  s.gap = 1.5;
  s.parts_in_holes = true;
  s.rotation = Rotation::AnyAngle;
  s.start_corner = StartCorner::TopRight;
  s.obstacles.push_back(PolygonF64{rect_ring(70, 40, 85, 60), {}});
  // A coarse precision, which worker threads must use as the caller does.
  const double coarse = 2.0;
  // The run on one thread is the reference for the others.
  const auto alone = core::geometry::with_clipper_multiplier(coarse, [&] { return nest_true_shape(parts, s, no_cancel, 1); });
  ASSERT_TRUE(alone);
  ASSERT_GT(alone->placements.size(), 20u);
  // With copies left over, the comparison also covers the stage where the search finds no more
  // places, and the order in which the rest is reported.
  ASSERT_FALSE(alone->unplaced.empty()) << "the sheet is meant to run out of room";
  for (std::size_t threads : {2u, 3u, 8u}) {
    const auto shared =
        core::geometry::with_clipper_multiplier(coarse, [&] { return nest_true_shape(parts, s, no_cancel, threads); });
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->placements.size(), alone->placements.size()) << threads << " threads";
    for (std::size_t i = 0; i < alone->placements.size(); ++i) {
      const Placement& a = alone->placements[i];
      const Placement& b = shared->placements[i];
      // Exact equality is meant, even for the offsets: a tie settled differently in one step would
      // change the sheet for all the steps after it.
      EXPECT_TRUE(a.part == b.part && a.copy == b.copy && a.angle_deg == b.angle_deg && a.dx == b.dx &&
                  a.dy == b.dy && a.min_x == b.min_x && a.max_y == b.max_y)
          << threads << " threads, placement " << i;
    }
    ASSERT_EQ(shared->unplaced.size(), alone->unplaced.size());
    for (std::size_t i = 0; i < alone->unplaced.size(); ++i) {
      EXPECT_EQ(shared->unplaced[i].part, alone->unplaced[i].part);
      EXPECT_EQ(shared->unplaced[i].copy, alone->unplaced[i].copy);
      EXPECT_EQ(shared->unplaced[i].reason, alone->unplaced[i].reason);
    }
    EXPECT_EQ(shared->utilization, alone->utilization);
  }
}

}  // namespace shape_pack_tests
}  // namespace core::nesting::shape_pack
