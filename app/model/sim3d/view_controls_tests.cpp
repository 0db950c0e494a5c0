/*
 * Checks where the stock box is placed, when a cached frame is reused, and what the view keys do
 * to the camera. Frame tests mark the cached frame with a scale that a fresh fit would not give,
 * so the returned scale tells which one came back. Key tests start from a camera moved away from
 * every default and feed it a made-up input snapshot, so that both a reset and an untouched value
 * can be seen.
 */
#include "app/model/sim3d/view_controls.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "core_types/units.hpp"

namespace app::sim3d {
namespace view_controls_tests {

using core_types::units::ReferencePoint;
using input::Key;

TEST(StockBox, TheReferencePointPlacesTheMaterial) {
  struct Case {
    ReferencePoint point;
    float x0, y0;
  };
  for (const Case& c : {Case{ReferencePoint::TopLeft, 0, -200}, Case{ReferencePoint::TopRight, -300, -200},
                        Case{ReferencePoint::Center, -150, -100}, Case{ReferencePoint::BottomLeft, 0, 0},
                        Case{ReferencePoint::BottomRight, -300, 0}}) {
    // The top is at 2 and the thickness 12, so z runs from -10 to 2 whichever reference point is
    // used.
    const Box3 box = stock_box(300, 200, 12, c.point, 2);
    EXPECT_FLOAT_EQ(box.min[0], c.x0);
    EXPECT_FLOAT_EQ(box.min[1], c.y0);
    EXPECT_FLOAT_EQ(box.max[0], c.x0 + 300);
    EXPECT_FLOAT_EQ(box.max[1], c.y0 + 200);
    EXPECT_FLOAT_EQ(box.min[2], -10);
    EXPECT_FLOAT_EQ(box.max[2], 2);
  }
}

TEST(StockBox, AnEmptyMaterialStillHasAThinBox) {
  // Covers zero and negative input: each side falls back to 0.001 rather than to nothing or to a
  // reversed box.
  const Box3 box = stock_box(0, -5, 0, ReferencePoint::BottomLeft, 0);
  EXPECT_FLOAT_EQ(box.max[0] - box.min[0], 0.001f);
  EXPECT_FLOAT_EQ(box.max[1] - box.min[1], 0.001f);
  EXPECT_FLOAT_EQ(box.max[2] - box.min[2], 0.001f);
}

// The pane is 500 x 500, so its centre is (250, 250), and a cached frame must carry exactly that
// centre to be served.
class FrameFor : public ::testing::Test {
 protected:
  Box3 stock = stock_box(100, 100, 10, ReferencePoint::BottomLeft, 0);
  PaneRect rect{0, 0, 500, 500};
  SimCamera camera;
  // A cached frame told apart from a fresh fit by its scale.
  StockFrame cached_for(const Quatf& orientation, const Vec2f& centre) {
    StockFrame f;
    f.orientation = orientation;
    f.screen_center = centre;
    f.scale = 123.0f;
    return f;
  }
};

TEST_F(FrameFor, TheCacheServesTheSameCentreAndOrientationOrItsNegation) {
  // A preset other than the default, so that the match does not rest on the camera's starting
  // orientation.
  camera.orientation = view_preset(1);
  const Quatf q = camera.orientation;
  EXPECT_FLOAT_EQ(frame_for(cached_for(q, {250, 250}), camera, rect, stock).scale, 123.0f);
  EXPECT_FLOAT_EQ(frame_for(cached_for({-q[0], -q[1], -q[2], -q[3]}, {250, 250}), camera, rect, stock).scale,
                  123.0f);
}

TEST_F(FrameFor, AnotherCentreOrTurnFitsAfresh) {
  const float fresh = StockFrame::fit(camera, stock.min, stock.max, rect).scale;
  // 100 units across a pane of 500 would fill it at a scale of 5; the fit gives 4.5 and so leaves
  // a margin. It is also far from the marker 123.
  EXPECT_FLOAT_EQ(fresh, 4.5f);
  EXPECT_FLOAT_EQ(frame_for(std::nullopt, camera, rect, stock).scale, fresh);
  // One unit off in y is enough to reject the cache, as the comparison is exact.
  EXPECT_FLOAT_EQ(frame_for(cached_for(camera.orientation, {250, 251}), camera, rect, stock).scale, fresh);
  // (0, 0, 0, -1) is the same turn as the top view.
  EXPECT_FLOAT_EQ(frame_for(cached_for({0, 0, 0, -1}, {250, 250}), camera, rect, stock).scale, 123.0f);
  // The cache keeps the turn of preset 0 while the camera goes to preset 2, so neither the
  // orientation nor its negation matches. The expected scale is fitted again because it depends on
  // the view.
  camera.orientation = view_preset(2);
  EXPECT_FLOAT_EQ(frame_for(cached_for(view_preset(0), {250, 250}), camera, rect, stock).scale,
                  StockFrame::fit(camera, stock.min, stock.max, rect).scale);
}

// All keys land in one snapshot, in the order given, as if pressed within the same frame.
input::InputSnapshot presses(std::vector<Key> keys, input::Modifiers modifiers = {}) {
  input::InputSnapshot in;
  for (Key k : keys) in.keys.push_back({k, true, false, modifiers});
  return in;
}

// A turned, zoomed and panned camera on the isometric view.
ViewControls moved() {
  ViewControls c;
  c.view_preset = 1;
  c.camera.orientation = {0.1f, 0.2f, 0.3f, 0.927f};
  c.camera.zoom = 3.0f;
  c.camera.pan = {40.0f, -7.0f};
  return c;
}

TEST(ViewKeys, DigitsAndTabsPickAViewFittedAndTheHigherNumberWins) {
  struct Case {
    std::vector<Key> keys;
    std::optional<std::uint8_t> tab;
    std::uint8_t preset;
  };
  // Digits are one higher than the preset they pick: digit3 gives 2. The third case sets a key
  // against a tab and the key wins; the fourth lists 4 before 2, which shows that the number
  // decides and not the order of the events.
  for (const Case& c : {Case{{Key::digit3}, std::nullopt, 2}, Case{{}, 3, 3}, Case{{Key::digit1}, 3, 0},
                        Case{{Key::digit4, Key::digit2}, std::nullopt, 3}, Case{{Key::digit1}, std::nullopt, 0}}) {
    ViewControls v = moved();
    EXPECT_TRUE(apply_view_keys(v, presses(c.keys), false, false, c.tab));
    EXPECT_EQ(v.view_preset, c.preset);
    EXPECT_EQ(v.camera.orientation, view_preset(c.preset));
    EXPECT_FLOAT_EQ(v.camera.zoom, 1.0f);
    EXPECT_EQ(v.camera.pan, (Vec2f{0, 0}));
    EXPECT_TRUE(v.refit_requested);
    EXPECT_FALSE(v.fit_material_only);
  }
}

TEST(ViewKeys, HomeReturnsToTheChosenViewAndFKeepsTheTurn) {
  ViewControls home = moved();
  EXPECT_TRUE(apply_view_keys(home, presses({Key::home}), false, false));
  // The preset chosen in moved() is 1, so a Home that went back to the top view would fail here.
  EXPECT_EQ(home.camera.orientation, view_preset(1));
  EXPECT_FLOAT_EQ(home.camera.zoom, 1.0f);
  EXPECT_TRUE(home.refit_requested);

  ViewControls fit = moved();
  EXPECT_TRUE(apply_view_keys(fit, presses({Key::f}), false, false));
  EXPECT_EQ(fit.camera.orientation, moved().camera.orientation);
  EXPECT_FLOAT_EQ(fit.camera.zoom, 1.0f);
  EXPECT_EQ(fit.camera.pan, (Vec2f{0, 0}));
  // Outside the laser view F resets zoom and pan directly and leaves the refit flag down.
  EXPECT_FALSE(fit.refit_requested);
}

TEST(ViewKeys, InTheLaserTopViewFFitsTheSheetAloneAndDigitsDoNothing) {
  // The default preset is 0, the top view, which the sheet-only fit requires.
  ViewControls laser;
  laser.camera.zoom = 2.0f;
  EXPECT_TRUE(apply_view_keys(laser, presses({Key::f}), false, true));
  EXPECT_TRUE(laser.refit_requested);
  EXPECT_TRUE(laser.fit_material_only);
  // Here F only raises the flags; the zoom is left for whoever carries out the refit.
  EXPECT_FLOAT_EQ(laser.camera.zoom, 2.0f);

  ViewControls digits;
  // Passes a digit and a valid tab together, so both ways of picking a view are seen to be ignored
  // in the laser view.
  EXPECT_FALSE(apply_view_keys(digits, presses({Key::digit3}), false, true, 2));
  EXPECT_EQ(digits.view_preset, 0);
  EXPECT_FALSE(digits.refit_requested);
}

TEST(ViewKeys, ModifiersATextFieldOrAReleaseLeaveTheViewAlone) {
  input::InputSnapshot released = presses({Key::digit2, Key::home, Key::f});
  // Key and modifiers still match after this, so the released state alone must reject the events.
  for (input::KeyEvent& e : released.keys) e.pressed = false;
  struct Case {
    input::InputSnapshot in;
    bool keyboard_taken;
  };
  // Each case sends a digit, Home and F together but has one reason to be ignored: the first
  // modifier, the second modifier, a text field holding the keyboard, or a release. Any key that
  // slipped through would change the preset, the zoom or the refit flag.
  for (const Case& c : {Case{presses({Key::digit2, Key::home, Key::f}, {true}), false},
                        Case{presses({Key::digit2, Key::home, Key::f}, {false, true}), false},
                        Case{presses({Key::digit2, Key::home, Key::f}), true}, Case{released, false}}) {
    ViewControls v = moved();
    EXPECT_FALSE(apply_view_keys(v, c.in, c.keyboard_taken, false));
    EXPECT_EQ(v.view_preset, 1);
    EXPECT_FLOAT_EQ(v.camera.zoom, 3.0f);
    EXPECT_FALSE(v.refit_requested);
  }
}

}  // namespace view_controls_tests
}  // namespace app::sim3d
