/*
 * Checks the way from grey pixels to stored shapes stage by stage: reversing rows and shrinking,
 * tracing, flattening segments, then adding outlines with their group and undo step. Pictures come
 * from blank and paint, segments from move, line and close, and projects from
 * project_with_circles, so the expected values can be worked out by hand. The last test joins
 * tracing and storing, passing the traced rings on unscaled.
 */
#include "app/model/importers/bitmap_trace.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace bitmap_trace_tests {

using namespace app::importers::bitmap_trace;
namespace ps = core::project_store;

TraceImage blank(std::uint32_t w, std::uint32_t h, std::uint8_t value = 255) {
  return TraceImage{std::vector<std::uint8_t>(std::size_t{w} * h, value), w, h};
}

// x1 and y1 are left out, so 10 to 30 paints 20 pixels a side. Nothing is clipped: the rectangle
// must lie inside the picture.
void paint(TraceImage& p, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t v) {
  for (std::uint32_t y = y0; y < y1; ++y)
    for (std::uint32_t x = x0; x < x1; ++x) p.pixels[std::size_t{y} * p.width + x] = v;
}

TEST(TraceImageRows, FromBottomUpKeepsWholeRowsReversed) {
  // Ten bytes at width 4 hold two whole rows; 9 and 10 belong to no whole row and are dropped.
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const TraceImage t = TraceImage::from_bottom_up(4, 2, bytes);
  EXPECT_EQ(t.pixels, (std::vector<std::uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_EQ(t.width, 4u);
  EXPECT_EQ(t.height, 2u);
  // Width 0 reads rows of one byte.
  EXPECT_EQ(TraceImage::from_bottom_up(0, 3, std::vector<std::uint8_t>{1, 2, 3}).pixels,
            (std::vector<std::uint8_t>{3, 2, 1}));
}

TEST(TraceImageFit, ShrinksToTheLargestSide) {
  struct Case {
    std::uint32_t w, h, side, fw, fh;
  };
  // The scales are 0.5 for the first, 0.16 for the second, where the height of 1 would round to 0
  // and is held at 1, and 0.12 for the last. The third already fits and comes back as it was.
  for (const Case c : {Case{4000, 1000, 2000, 2000, 500}, Case{3000, 1, 480, 480, 1}, Case{2000, 1500, 2000, 2000, 1500},
                       Case{1000, 4000, 480, 120, 480}}) {
    const TraceImage f = TraceImage::fit(blank(c.w, c.h, 77), c.side);
    EXPECT_EQ(f.width, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(f.height, c.fh) << c.w << "x" << c.h;
    ASSERT_EQ(f.pixels.size(), std::size_t{f.width} * f.height);
    // The weights are normalised: a flat picture stays flat.
    EXPECT_TRUE(std::all_of(f.pixels.begin(), f.pixels.end(), [](std::uint8_t v) { return v == 77; }));
  }
  // Bytes that do not fill the picture: unchanged.
  TraceImage short_one = blank(3000, 10);
  // One byte too few makes fit return the picture as it is, though 3000 is well over 480.
  short_one.pixels.pop_back();
  EXPECT_EQ(TraceImage::fit(short_one, 480), short_one);
}

TEST(TraceImageFit, AveragesNeighboursWithTheTriangleFilter) {
  // 4 × 1 halved: ratio 2, support 2. Output 0 is centred at 1 and takes
  // sources 0, 1, 2 with weights 0.75, 0.75, 0.25; output 1 is centred at 3
  // and takes sources 1, 2, 3 with 0.25, 0.75, 0.75.
  const TraceImage f = TraceImage::fit(TraceImage{{0, 100, 200, 40}, 4, 1}, 2);
  ASSERT_EQ(f.width, 2u);
  ASSERT_EQ(f.height, 1u);
  EXPECT_EQ(f.pixels[0], 71);   // (0·0.75 + 100·0.75 + 200·0.25) / 1.75 = 71.4
  EXPECT_EQ(f.pixels[1], 117);  // (100·0.25 + 200·0.75 + 40·0.75) / 1.75 = 117.1
}

TEST(TraceOutlines, EmptyPicturesAreRefused) {
  TraceImage short_one = blank(4, 4);
  // 15 bytes for 4 × 4 pixels: the sides are not zero, so the byte count alone causes the refusal.
  short_one.pixels.resize(15);
  for (const TraceImage& p : {blank(0, 4), blank(4, 0), short_one}) {
    auto r = trace_outlines(p, TraceSettings{});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "The picture is empty.");
  }
}

TEST(TraceOutlines, CountsRegionsAndHoles) {
  TraceImage square = blank(40, 40);
  // 20 × 20 is 400 pixels, far above the default speck limit of 16.
  paint(square, 10, 10, 30, 30, 0);
  TraceImage ring = square;
  // The hole is 8 × 8, or 64 pixels, so it is not taken for a speck and adds a second outline.
  paint(ring, 16, 16, 24, 24, 255);
  TraceImage dot = blank(40, 40);
  // 4 pixels: below 4² = 16, so dropped at speckle 4, but not below 2² = 4, so kept at speckle 2.
  paint(dot, 5, 5, 7, 7, 0);
  struct Case {
    const char* name;
    TraceImage picture;
    TraceSettings settings;
    std::size_t outlines;
  };
  // The settings are listed as speckle, threshold, invert, smooth. The two threshold cases fix the
  // border: grey 100 is light at threshold 100, which leaves nothing to trace, and dark at 101,
  // which makes the whole picture one region.
  const std::vector<Case> cases = {
      {"filled square", square, TraceSettings{}, 1},
      {"square, straight edges", square, TraceSettings{4, 128, false, false}, 1},
      {"ring", ring, TraceSettings{}, 2},
      {"all light", blank(40, 40), TraceSettings{}, 0},
      {"all light inverted", blank(40, 40), TraceSettings{4, 128, true, true}, 1},
      {"all dark", blank(40, 40, 0), TraceSettings{}, 1},
      {"a 2 × 2 speck is dropped at 4", dot, TraceSettings{4, 128, false, true}, 0},
      {"and kept at 2", dot, TraceSettings{2, 128, false, true}, 1},
      {"threshold at the grey", blank(40, 40, 100), TraceSettings{4, 100, false, true}, 0},
      {"threshold above the grey", blank(40, 40, 100), TraceSettings{4, 101, false, true}, 1},
  };
  for (const Case& c : cases) {
    auto r = trace_outlines(c.picture, c.settings);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.message();
    EXPECT_EQ(r->size(), c.outlines) << c.name;
  }
}

TEST(TraceOutlines, AStoppedTraceEndsWithoutOutlines) {
  TraceImage square = blank(40, 40);
  paint(square, 10, 10, 30, 30, 0);
  // Set before the call, so the trace ends at its first check, after the bitmap is packed and
  // before potrace runs. Clearing the flag lets the same picture through, which shows that the
  // flag alone stopped it.
  std::atomic<bool> stop{true};
  const auto stopped = trace_outlines(square, TraceSettings{}, &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.message(), kTraceStopped);
  stop = false;
  const auto traced = trace_outlines(square, TraceSettings{}, &stop);
  ASSERT_TRUE(traced.ok()) << traced.message();
  EXPECT_EQ(traced->size(), 1u);
}

TEST(TraceOutlines, OutlinesAreInPicturePixelsYDown) {
  // A dark square in the top-left quarter.
  TraceImage p = blank(40, 40);
  // The square touches the top edge so that a vertical flip would show: it would then reach y = 40
  // instead of 20.
  paint(p, 0, 0, 20, 20, 0);
  auto r = trace_outlines(p, TraceSettings{4, 128, false, false});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  float max_x = 0, max_y = 0;
  for (const Point& q : r->front()) {
    max_x = std::max(max_x, q.x);
    max_y = std::max(max_y, q.y);
  }
  EXPECT_NEAR(max_x, 20.0f, 1.0f);
  EXPECT_NEAR(max_y, 20.0f, 1.0f);
  // The outline does not repeat its first point; add_traced_outlines adds the repeat when storing.
  EXPECT_NE(r->front().front(), r->front().back());
}

using K = PathSegment::Kind;
PathSegment move(float x, float y) { return {K::Move, {x, y}, {}, {}}; }
PathSegment line(float x, float y) { return {K::Line, {x, y}, {}, {}}; }
PathSegment close() { return {K::Close, {}, {}, {}}; }

TEST(CollectOutlines, FinishesSubpathsByTheRules) {
  struct Case {
    const char* name;
    std::vector<PathSegment> segments;
    std::vector<Outline> expected;
  };
  // The second case has three points, but the last equals the first; without it two remain, too
  // few for an outline. In the fourth the same repeat is removed and three points are left. The
  // curve in the last case has no start point, so it adds nothing.
  const std::vector<Case> cases = {
      {"two points", {move(0, 0), line(1, 0), close()}, {}},
      {"three, last repeating the first", {move(0, 0), line(1, 0), line(0, 0), close()}, {}},
      {"a b c a", {move(0, 0), line(1, 0), line(1, 1), line(0, 0), close()}, {{{0, 0}, {1, 0}, {1, 1}}}},
      {"unclosed ends with the path", {move(0, 0), line(1, 0), line(1, 1)}, {{{0, 0}, {1, 0}, {1, 1}}}},
      {"a move starts a new outline",
       {move(0, 0), line(1, 0), line(1, 1), move(5, 5), line(6, 5), line(6, 6), close()},
       {{{0, 0}, {1, 0}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}}}},
      {"curve on nothing is ignored", {{K::Cubic, {1, 1}, {2, 2}, {3, 3}}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Outline> out;
    collect_outlines(c.segments, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(CollectOutlines, CurvesGiveEightPointsEndingAtTheirEnd) {
  std::vector<Outline> out;
  collect_outlines(std::vector<PathSegment>{move(0, 0), {K::Quad, {4, 8}, {8, 0}, {}}, close()}, out);
  ASSERT_EQ(out.size(), 1u);
  // The start and eight curve points; the end (8, 0) differs from the start, so none is dropped.
  ASSERT_EQ(out[0].size(), 9u);
  EXPECT_EQ(out[0].back(), (Point{8, 0}));
  // Point 4 is at t = 4/8, where the control's weight is 0.5 and both ends have y = 0: 0.5 · 8 =
  // 4.
  EXPECT_FLOAT_EQ(out[0][4].y, 4.0f);  // B(1/2) of the quadratic

  out.clear();
  collect_outlines(std::vector<PathSegment>{move(0, 0), {K::Cubic, {0, 8}, {8, 8}, {8, 0}}, close()}, out);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 9u);
  EXPECT_EQ(out[0].back(), (Point{8, 0}));
  // Both controls have y = 8 and weight 0.375 at t = 1/2: 3 + 3 = 6.
  EXPECT_FLOAT_EQ(out[0][4].y, 6.0f);  // B(1/2) of the cubic
}

// The circles stand for shapes already in the drawing, so the tests can tell that adding and
// undoing leave them in place.
ps::Project project_with_circles(std::size_t count) {
  ps::Project p;
  for (std::size_t i = 0; i < count; ++i) p.drawing().add_circle("c", 0, 0, 1, false, 0, 0, p.undo_manager());
  p.current_layer = 0;
  return p;
}

TEST(AddTracedOutlines, AddsClosedRingsOfOneGroupInOneStep) {
  ps::Project p = project_with_circles(2);
  // Read before the call, as adding the outlines takes this id and moves the counter on by one.
  const std::uint32_t group = p.drawing().next_vector_group_id();
  const std::size_t steps = p.undo_manager().undo_stack.size();
  // The signed areas are 100 for the square and -50 for the triangle, which give the two clockwise
  // flags tested below. The third outline has two points and is skipped, so two of three are
  // added.
  const std::vector<Outline> outlines = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},   // counter-clockwise (y up)
                                         {{0, 0}, {0, 10}, {10, 10}},           // clockwise
                                         {{0, 0}, {1, 1}}};                     // too short
  EXPECT_EQ(add_traced_outlines(p, outlines, "Photo trace"), 2u);
  ASSERT_EQ(p.drawing().shapes().size(), 4u);
  // Shapes 0 and 1 are the circles; the new ones follow in the order of their outlines.
  for (std::size_t i = 2; i < 4; ++i) {
    const auto& shape = p.drawing().shapes()[i];
    EXPECT_EQ(shape.name, "Photo trace");
    EXPECT_EQ(shape.vector_group_id, group);
    const auto& poly = std::get<core::drawing::Polyline>(shape.geometry);
    EXPECT_EQ(poly.points.front(), poly.points.back()) << "closed ring " << i;
  }
  // Four corners and the repeated first point.
  EXPECT_EQ(std::get<core::drawing::Polyline>(p.drawing().shapes()[2].geometry).points.size(), 5u);
  EXPECT_FALSE(std::get<core::drawing::Polyline>(p.drawing().shapes()[2].geometry).clockwise);
  EXPECT_TRUE(std::get<core::drawing::Polyline>(p.drawing().shapes()[3].geometry).clockwise);
  EXPECT_EQ(p.drawing().next_vector_group_id(), group + 1);
  EXPECT_EQ(p.undo_manager().undo_stack.size(), steps + 1);
  // One undo has to take away both outlines together, leaving the two circles.
  ASSERT_TRUE(p.drawing().undo_last_action(p.undo_manager()));
  EXPECT_EQ(p.drawing().shapes().size(), 2u);
}

TEST(AddTracedOutlines, NothingUsableChangesNothing) {
  ps::Project p = project_with_circles(1);
  const std::uint32_t group = p.drawing().next_vector_group_id();
  const std::size_t steps = p.undo_manager().undo_stack.size();
  // Cleared by hand, so that only the calls below could set it again.
  p.has_unsaved_changes = false;
  EXPECT_EQ(add_traced_outlines(p, {}, "x"), 0u);
  // Here the list is not empty, but its one outline has two points and is dropped inside the loop,
  // so no shape is left to add.
  EXPECT_EQ(add_traced_outlines(p, {{{0, 0}, {1, 1}}}, "x"), 0u);
  EXPECT_EQ(p.drawing().next_vector_group_id(), group);
  EXPECT_EQ(p.undo_manager().undo_stack.size(), steps);
  EXPECT_FALSE(p.has_unsaved_changes);
}

TEST(AddTracedOutlines, LongOutlinesAreThinnedTo32000Points) {
  ps::Project p;
  Outline big;
  // 40000 points are over the limit, so the ring is thinned to 31999 and closed with its first
  // point, giving exactly 32000.
  for (int i = 0; i < 40000; ++i) {
    const double a = 2.0 * M_PI * i / 40000.0;
    big.push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
  }
  ASSERT_EQ(add_traced_outlines(p, {big}, "Big"), 1u);
  const auto& poly = std::get<core::drawing::Polyline>(p.drawing().shapes()[0].geometry);
  EXPECT_EQ(poly.points.size(), 32000u);
  EXPECT_EQ(poly.points.front(), poly.points.back());
}

TEST(TraceAndAdd, AFilledSquareBecomesOneClosedShape) {
  TraceImage square = blank(40, 40);
  paint(square, 10, 10, 30, 30, 0);
  auto r = trace_outlines(square, TraceSettings{});
  ASSERT_TRUE(r.ok());
  ps::Project p;
  ASSERT_EQ(add_traced_outlines(p, *r, "Square trace"), 1u);
  const auto& poly = std::get<core::drawing::Polyline>(p.drawing().shapes()[0].geometry);
  EXPECT_EQ(poly.points.front(), poly.points.back());
  // Smoothing is on by default, so the number of points is not fixed; a closed ring with at least
  // four points of its own is enough here.
  EXPECT_GE(poly.points.size(), 5u);
}

}  // namespace bitmap_trace_tests
