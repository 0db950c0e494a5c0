/*
 * Computes the wait until the next frame, shorter while busy frames remain.
 */
#include "app/model/frame_pacer.hpp"

#include <algorithm>

namespace app {

double FramePacer::seconds_until_next_frame(double now) const {
  if (!last_frame_) return 0.0;
  const double interval =
      busy_frames_left_ > 0 ? 1.0 / config_.max_frames_per_second : config_.idle_frame_interval;
  // An overdue frame gives zero, never a negative wait.
  return std::max(0.0, *last_frame_ + interval - now);
}

}  // namespace app
