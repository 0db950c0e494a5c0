#include "app/model/base/window_size.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace window_size_tests {

TEST(InitialWindowSize, FollowsTheFirstDisplayWithAMinimum) {
  struct Case {
    std::vector<PixelSize> displays;
    PixelSize expected;
  };
  const Case cases[] = {
      {{{1280, 800}}, {800, 600}},              // both at the minimum
      {{{2560, 1440}}, {1536, 1008}},           // 60% x 70%
      {{{1920, 1080}}, {1152, 756}},            // 0.7 x 1080 must not round down to 755
      {{{1280, 1440}}, {800, 1008}},            // width at the minimum only
      {{{2560, 800}}, {1536, 600}},             // height at the minimum only
      {{{1024, 768}, {3840, 2160}}, {800, 600}},  // only the first display counts
      {{{0, 0}}, {800, 600}},                   // a display without a size
      {{}, {1152, 756}},                        // no display known
  };
  for (const Case& c : cases) {
    PixelSize got = initial_window_size(c.displays);
    SCOPED_TRACE(::testing::Message() << c.displays.size() << " display(s)"
                                      << (c.displays.empty() ? "" : ", first ")
                                      << (c.displays.empty() ? 0 : c.displays[0].width) << " x "
                                      << (c.displays.empty() ? 0 : c.displays[0].height));
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

}  // namespace window_size_tests
}  // namespace app
