#pragma once
// A project screen for tests without a window: the frame fixture, and one
// frame's work before the panels run on it.

#include "app/model/base/input_snapshot.hpp"
#include "app/model/project_screen/project_frame.hpp"
#include "app/model/screen_state/testing/frame_fixture.hpp"

namespace app::project_screen::testing {

struct ScreenFrame : Frame {
  // One frame's work before the panels.
  void run(const input::InputSnapshot& input = {}, bool text_field_focused = false) {
    FrameState frame = state();
    before_panels(frame, input, text_field_focused);
  }
};

}  // namespace app::project_screen::testing
