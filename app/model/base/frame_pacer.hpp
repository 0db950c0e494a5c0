#pragma once
// When the main window draws its next frame.
//
// The interface is redrawn only when something may have changed: for a few
// frames after any input (ImGui needs a frame or two to settle hover and
// focus), at most at the full frame rate, and otherwise once in a while.
// Vsync alone does not limit the frame rate everywhere (not under a virtual
// display, nor while the window is hidden), so the cap is kept here too.

#include <optional>

namespace app {

class FramePacer {
 public:
  struct Config {
    double max_frames_per_second = 60.0;
    int frames_after_input = 3;
    double idle_frame_interval = 1.0;  // seconds
  };

  FramePacer() : FramePacer(Config{}) {}
  explicit FramePacer(Config config) : config_(config) {}

  // Input arrived, or something else asks for the picture to be redrawn.
  void request_frames() { busy_frames_left_ = config_.frames_after_input; }

  // A repaint wanted `delay` seconds after `now`; a repaint due already
  // waits only for the frame rate cap.
  void request_repaint_after(double now, double delay);

  // A frame was started at `now` (seconds on any steady clock). Repaint
  // requests it met are spent.
  void frame_drawn(double now);

  // Seconds to wait for events before the next frame is due; 0 = draw now.
  double seconds_until_next_frame(double now) const;

 private:
  Config config_;
  std::optional<double> last_frame_;
  int busy_frames_left_ = 0;
  std::optional<double> repaint_at_;
};

}  // namespace app
