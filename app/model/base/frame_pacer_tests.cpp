#include "app/model/base/frame_pacer.hpp"

#include <gtest/gtest.h>

namespace app {
namespace frame_pacer_tests {

constexpr double kFrame = 1.0 / 60.0;

TEST(FramePacer, FirstFrameIsDrawnAtOnce) {
  FramePacer pacer;
  EXPECT_EQ(pacer.seconds_until_next_frame(100.0), 0.0);
}

TEST(FramePacer, IdleWindowIsRedrawnOnlyOnceASecond) {
  FramePacer pacer;
  pacer.frame_drawn(10.0);
  EXPECT_DOUBLE_EQ(pacer.seconds_until_next_frame(10.0), 1.0);
  EXPECT_DOUBLE_EQ(pacer.seconds_until_next_frame(10.25), 0.75);
  EXPECT_EQ(pacer.seconds_until_next_frame(11.5), 0.0);
}

TEST(FramePacer, InputGivesAFewFramesAtMostAtTheFullRate) {
  FramePacer pacer(FramePacer::Config{.max_frames_per_second = 60.0, .frames_after_input = 3,
                                      .idle_frame_interval = 1.0});
  pacer.frame_drawn(10.0);
  pacer.request_frames();
  // Input shortly after a frame still waits for the next frame slot ...
  EXPECT_NEAR(pacer.seconds_until_next_frame(10.005), kFrame - 0.005, 1e-9);
  // ... and input long after the last frame is drawn at once.
  EXPECT_EQ(pacer.seconds_until_next_frame(10.5), 0.0);

  double now = 10.5;
  for (int frame = 0; frame < 3; ++frame) {
    pacer.frame_drawn(now);
    const double expected = frame < 2 ? kFrame : 1.0;
    EXPECT_NEAR(pacer.seconds_until_next_frame(now), expected, 1e-9) << "after frame " << frame;
    now += kFrame;
  }
}

TEST(FramePacer, InputWhileBusyStartsTheCountAgain) {
  FramePacer pacer;
  pacer.request_frames();
  pacer.frame_drawn(0.0);
  pacer.frame_drawn(kFrame);
  pacer.request_frames();
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_LT(pacer.seconds_until_next_frame(2 * kFrame), 0.5) << "frame " << frame;
    pacer.frame_drawn(2 * kFrame);
  }
  EXPECT_DOUBLE_EQ(pacer.seconds_until_next_frame(2 * kFrame), 1.0);
}

TEST(FramePacer, TheEarliestRepaintRequestSetsTheWait) {
  FramePacer pacer;
  pacer.frame_drawn(10.0);
  pacer.request_repaint_after(10.0, 0.5);
  pacer.request_repaint_after(10.1, 0.2);  // due at 10.3, earlier
  pacer.request_repaint_after(10.1, 0.6);  // later: does not postpone
  EXPECT_NEAR(pacer.seconds_until_next_frame(10.1), 0.2, 1e-9);
  // A repaint due at once still keeps to the frame rate cap.
  pacer.request_repaint_after(10.0, 0.0);
  EXPECT_NEAR(pacer.seconds_until_next_frame(10.0), kFrame, 1e-9);

  // The frame drawn at the time spends the requests; the idle interval
  // follows, unless a frame asks again.
  pacer.frame_drawn(10.3);
  EXPECT_NEAR(pacer.seconds_until_next_frame(10.3), 1.0, 1e-9);
  pacer.request_repaint_after(10.3, 0.2);
  EXPECT_NEAR(pacer.seconds_until_next_frame(10.3), 0.2, 1e-9);
}

TEST(FramePacer, ARequestDueAfterTheIdleFrameWaitsForIt) {
  FramePacer pacer;
  pacer.frame_drawn(0.0);
  pacer.request_repaint_after(0.0, 5.0);
  EXPECT_NEAR(pacer.seconds_until_next_frame(0.0), 1.0, 1e-9);
  pacer.frame_drawn(4.2);  // an idle frame leaves the later request standing
  EXPECT_NEAR(pacer.seconds_until_next_frame(4.2), 0.8, 1e-9);
}

}  // namespace frame_pacer_tests
}  // namespace app
