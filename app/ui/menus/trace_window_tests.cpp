#include "app/ui/menus/trace_window.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/model/menus/artwork_commands.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/shell/testing/windowless_app.hpp"
#include "app/model/trace_dialog/trace_dialog.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "app/ui/widgets/layout.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::menus_view {
namespace trace_window_tests {

using widgets::CursorShape;
using widgets::HeadlessUi;
using widgets::Region;
using widgets::Vec2;

// The trace window open on a 5000 x 2500 white picture in an 800 x 600
// headless screen, and the controls it noted in the last frame.
struct TraceWindow : model_testing::WindowlessApp {
  HeadlessUi ui{false, {800.0f, 600.0f}};
  menus::ArtworkCommands artwork;
  std::map<std::string, test_state::Rect> controls;

  TraceWindow() {
    test_state::set_recording(true);
    (void)test_state::take_controls();
    artwork.trace = std::make_unique<trace_dialog::TraceSession>();
    const trace_dialog::TraceImage white{std::vector<std::uint8_t>(std::size_t{5000} * 2500, 255), 5000, 2500};
    artwork.trace->dialog =
        trace_dialog::open_trace_dialog(white, trace_dialog::Placement{60, 30, 480, 240, 0}, "t", true, 3);
  }
  ~TraceWindow() { test_state::set_recording(false); }

  void frame() {
    ui.frame([&](Region&) { show_trace_dialog_if_open(app, artwork); });
    controls.clear();
    for (test_state::NamedRect& named : test_state::take_controls()) controls[named.name] = named.rect;
  }
  // The pointer over the middle of a noted control for two frames, once the
  // first preview trace has come back (its result line moves the buttons).
  void settle() {
    frame();
    for (int i = 0; i < 6000 && (artwork.trace->preview_job || !artwork.trace->dialog.result); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
    ASSERT_TRUE(artwork.trace->dialog.result.has_value());
    frame();
  }
  void hover(const std::string& control) {
    settle();
    ASSERT_TRUE(controls.contains(control)) << control;
    const test_state::Rect r = controls.at(control);
    ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
    frame();
    frame();
  }
};

// Hovering the window's clickable items shows the pointing hand, and the
// speckle slider explains its pixels; a slider is no button, so no hand.
TEST(TraceWindowHover, ButtonsShowTheHandAndTheSpeckleSliderItsText) {
  struct Case {
    const char* control;
    CursorShape cursor;
    std::vector<std::string> tooltips;
  };
  for (const Case& c :
       {Case{"dialog_button_Trace", CursorShape::pointing_hand, {}},
        Case{"dialog_button_Cancel", CursorShape::pointing_hand, {}},
        Case{"trace_speckle_slider",
             CursorShape::none,
             {"Spots smaller than this are left out (the picture is traced at 2000 \u00d7 1000 px)."}}}) {
    TraceWindow w;
    w.hover(c.control);
    EXPECT_EQ(w.ui.context().cursor_request(), c.cursor) << c.control;
    EXPECT_EQ(w.ui.context().tooltips(), c.tooltips) << c.control;
  }
}

// "Smooth curves" and "Trace light areas" are the widget kit's switches,
// painted as tracks in that order; a click on a track flips its setting.
TEST(TraceWindowSwitches, ClickingATrackFlipsItsSetting) {
  struct Case {
    std::size_t track;
    bool smooth;
    bool invert;
  };
  for (const Case c : {Case{0, false, false}, Case{1, true, true}}) {
    TraceWindow w;
    w.settle();
    std::vector<widgets::Rect> tracks;
    for (const widgets::Shape& shape : w.ui.painter().of_kind(widgets::Shape::Kind::rect_filled)) {
      if (std::abs(shape.rect.width() - widgets::kSwitchWidth) < 0.01f &&
          std::abs(shape.rect.height() - widgets::kSwitchHeight) < 0.01f) {
        tracks.push_back(shape.rect);
      }
    }
    ASSERT_EQ(tracks.size(), 2u);
    w.ui.click(tracks[c.track].center(), [&](Region&) { show_trace_dialog_if_open(w.app, w.artwork); });
    EXPECT_EQ(w.artwork.trace->dialog.settings.smooth, c.smooth) << c.track;
    EXPECT_EQ(w.artwork.trace->dialog.settings.invert, c.invert) << c.track;
  }
}

}  // namespace trace_window_tests
}  // namespace app::menus_view
