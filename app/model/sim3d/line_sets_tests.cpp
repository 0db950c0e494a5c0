/*
 * Exercises set numbering, bounds and the upload decision on plain data, carrying one owner
 * through several calls where the outcome depends on what an earlier call stored.
 */
#include "app/model/sim3d/line_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "app/model/sim3d/gpu_blocks.hpp"

namespace app::sim3d {
namespace line_sets_tests {

LineInstance line(Vec3f a, Vec3f b) { return {a, b, {255, 255, 255, 255}, 1.0f, 0}; }

TEST(LineSet, IdsNeverRepeatAndBoundsSkipNaN) {
  // Each NaN drops out alone: y keeps 2, 5 and -1, and z keeps 3, 6 and 0.
  const LineSet a = LineSet::make({line({1, 2, 3}, {-4, NAN, 6}), line({0, 5, NAN}, {2, -1, 0})});
  const LineSet b = LineSet::make({});
  EXPECT_GT(a.id, 0u);
  EXPECT_GT(b.id, a.id);
  ASSERT_TRUE(a.bounds.has_value());
  EXPECT_EQ(a.bounds->min, (Vec3f{-4, -1, 0}));
  EXPECT_EQ(a.bounds->max, (Vec3f{2, 5, 6}));
  EXPECT_FALSE(b.bounds.has_value());
  EXPECT_EQ(a.size(), 2u);
}

TEST(PrepareLines, ASetGoesUpOncePerIdAndThePlayheadLimitsTheDraw) {
  OwnerLines owner;
  LinesCall call;
  call.set = LineSet::make(std::vector<LineInstance>(10, line({0, 0, 0}, {1, 0, 0})));
  struct Step {
    std::size_t draw_limit;
    bool upload;
    std::size_t draw_count;
  };
  // Only the first step uploads. A limit of 0 draws nothing but leaves the ten instances in place,
  // and 25 is cut to ten.
  for (const Step& s : {Step{4, true, 4}, Step{0, false, 0}, Step{25, false, 10}}) {
    call.draw_limit = s.draw_limit;
    const LinesPrepare p = prepare_lines(owner, call);
    EXPECT_EQ(p.upload, s.upload) << s.draw_limit;
    EXPECT_EQ(p.draw_count, s.draw_count) << s.draw_limit;
  }
  call.set = LineSet::make(std::vector<LineInstance>(3, line({0, 0, 0}, {1, 0, 0})));
  // The limit is still 25 from the last step, so the count of 3 comes from the new set.
  const LinesPrepare replaced = prepare_lines(owner, call);
  EXPECT_TRUE(replaced.upload);
  EXPECT_EQ(replaced.draw_count, 3u);
}

TEST(PrepareLines, AnOversizedSetIsUploadedEmpty) {
  // The limit itself is still drawn in full; one more instance empties the whole set.
  for (const std::size_t n : {kMaxLineInstances, kMaxLineInstances + 1}) {
    OwnerLines owner;
    LinesCall call;
    call.set = LineSet::make(std::vector<LineInstance>(n));
    call.draw_limit = n;
    EXPECT_EQ(prepare_lines(owner, call).draw_count, n > kMaxLineInstances ? 0u : n) << n;
  }
}

}  // namespace line_sets_tests
}  // namespace app::sim3d
