#pragma once
// The right column drawn headless from a test frame, for the toolpath panel's
// view tests: each frame keeps the named controls it drew and a click
// presses the centre of one across drawn frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/ui/right_column/right_column_host.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::right_column_view::testing {

// A 6 mm end mill as the recent tools list holds it.
inline core::settings::RecentTool six_mm_end_mill() {
  core::settings::RecentTool t;
  t.tool.name = "6 mm end mill";
  t.tool.diameter = 6.0f;
  t.tool.feed_rate = 1000.0f;
  t.tool.step_over = 2.4f;
  t.tool.step_down = 3.0f;
  t.tool.plunge_rate = 300.0f;
  t.tool.spindle_speed = 18000.0f;
  return t;
}

// The right column host drawn `width` wide on a tall headless screen, with
// the controls test state recorded while it lives.
struct ColumnFixture {
  // Tall enough that the scroll body shows every group of a profile.
  app::widgets::HeadlessUi ui{false, {800.0f, 2400.0f}};
  app::project_screen::testing::Frame f;
  app::right_column_view::ColumnPanels panels;
  std::map<std::string, app::test_state::Rect> controls;
  float width = 300.0f;

  ColumnFixture() {
    app::test_state::set_recording(true);
    (void)app::test_state::take_controls();
  }
  // A save starts warm-ups that fill the process's generation caches, which
  // end before the program's registry does: the fixture waits for them
  // instead of leaving them running into the end of the process.
  ~ColumnFixture() {
    app::toolpath_panel::warmup_jobs().finish_running();
    app::test_state::set_recording(false);
  }
  ColumnFixture(const ColumnFixture&) = delete;
  ColumnFixture& operator=(const ColumnFixture&) = delete;

  void frame() {
    ui.frame([&](app::widgets::Region& r) {
      r.set_max_width(width);
      app::project_screen::FrameState state = f.state();
      app::right_column_view::show_right_column_host(r, state, panels);
    });
    controls.clear();
    for (app::test_state::NamedRect& named : app::test_state::take_controls()) controls[named.name] = named.rect;
  }
  // Presses and releases the left button on the centre of the named control,
  // a frame drawn after each step; the pointer stays over it.
  void press(const std::string& control) {
    ASSERT_TRUE(controls.contains(control)) << control;
    const app::test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

}  // namespace app::right_column_view::testing
