/*
 * Works out the wait from the last frame, the busy frames left and the earliest repaint request.
 */
#include "app/model/base/frame_pacer.hpp"

#include <algorithm>

namespace app {

void FramePacer::request_repaint_after(double now, double delay) {
  const double when = now + std::max(0.0, delay);
  if (!repaint_at_ || when < *repaint_at_) repaint_at_ = when;
}

void FramePacer::frame_drawn(double now) {
  last_frame_ = now;
  if (busy_frames_left_ > 0) --busy_frames_left_;
  // A request due later than this frame stays.
  if (repaint_at_ && *repaint_at_ <= now) repaint_at_.reset();
}

double FramePacer::seconds_until_next_frame(double now) const {
  if (!last_frame_) return 0.0;
  const double min_interval = 1.0 / config_.max_frames_per_second;
  const double interval = busy_frames_left_ > 0 ? min_interval : config_.idle_frame_interval;
  double next = *last_frame_ + interval;
  // With the last frame and the request both at 10.0, 60 frames per second gives 10.0167.
  if (repaint_at_) next = std::min(next, std::max(*repaint_at_, *last_frame_ + min_interval));
  return std::max(0.0, next - now);
}

}  // namespace app
