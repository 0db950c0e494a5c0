/*
 * Checks the collector and its snapshots from the outside: events go in through the collector's
 * callbacks, `take` ends a frame, and the expectations read the snapshot that comes out. Most
 * tests walk a table of cases and print the case's name or text on failure. The double-click test
 * also spreads presses over several frames, since the pairing state must outlive each `take`. The
 * label test needs no collector.
 */
#include "app/model/base/input_snapshot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace app::input {
namespace input_snapshot_tests {

constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kCtrlShift{.ctrl = true, .shift = true};
constexpr Modifiers kAltGr{.ctrl = true, .alt = true};

// Each case sends one event through a new collector and asks for Key::n, so a row differs from the
// accepted Ctrl+N in the one thing it is named for.
TEST(InputSnapshot, CommandShortcutsNeedAFirstPressWithControlAndWithoutAlt) {
  struct Case {
    const char* name;
    KeyEvent event;
    bool expected;
  };
  const Case cases[] = {
      {"Ctrl+N", {Key::n, true, false, kCtrl}, true},
      {"Ctrl+Shift+N", {Key::n, true, false, kCtrlShift}, true},
      {"plain N", {Key::n, true, false, {}}, false},
      {"Super+N", {Key::n, true, false, {.super = true}}, false},
      {"AltGr+N types a character", {Key::n, true, false, kAltGr}, false},
      {"auto-repeat", {Key::n, true, true, kCtrl}, false},
      {"release", {Key::n, false, false, kCtrl}, false},
      {"another key", {Key::o, true, false, kCtrl}, false},
  };
  for (const Case& c : cases) {
    // A collector per case keeps held modifiers and earlier events from reaching the next row.
    InputCollector collector;
    collector.key(c.event.key, c.event.pressed, c.event.repeat, c.event.modifiers);
    EXPECT_EQ(collector.take().command_pressed(Key::n), c.expected) << c.name;
  }
}

// Fills one frame with several kinds of event, takes it, then takes a second frame with nothing
// sent in between. Whatever shows up in the second one was carried over by `take`.
TEST(InputSnapshot, EachFrameHoldsOnlyItsOwnEventsButKeepsTheHeldModifiers) {
  InputCollector collector;
  collector.key(Key::escape, true, false, {});
  // The Escape event before this set the held modifiers to none; this call changes them without
  // adding a key event.
  collector.modifiers(kCtrl);
  collector.wheel(0.0, 1.0, kCtrl);
  // This step carries no modifiers, yet the last check of the test still finds Control held: wheel
  // steps do not touch the held state.
  collector.wheel(0.5, -3.0, {});
  collector.drop({"/a/b.quarn-cnc", "/a/c.txt"}, std::array<float, 2>{40.0f, 50.0f});

  const InputSnapshot first = collector.take();
  EXPECT_TRUE(first.escape_pressed());
  ASSERT_EQ(first.wheel.size(), 2u);  // not merged into one
  EXPECT_EQ(first.wheel[0].modifiers, kCtrl);  // each step keeps what was held at it
  EXPECT_EQ(first.wheel[1].modifiers, Modifiers{});
  EXPECT_EQ(first.wheel_total().dx, 0.5);
  // 1.0 from the first step and -3.0 from the second.
  EXPECT_EQ(first.wheel_total().dy, -2.0);
  EXPECT_EQ(first.dropped_paths, (std::vector<std::string>{"/a/b.quarn-cnc", "/a/c.txt"}));
  EXPECT_EQ(first.dropped_at, (std::array<float, 2>{40.0f, 50.0f}));

  const InputSnapshot second = collector.take();
  EXPECT_FALSE(second.escape_pressed());
  EXPECT_TRUE(second.wheel.empty());
  EXPECT_TRUE(second.dropped_paths.empty());
  EXPECT_FALSE(second.dropped_at);
  // The one thing that crosses the frame boundary.
  EXPECT_EQ(second.held, kCtrl);
}

// The rows cover both orders of Shift and Command, a symbol that names a key, a hyphen as joiner
// and as key, and text with no symbol at all.
TEST(ShortcutLabel, MacSymbolsAreWrittenOut) {
  struct Case {
    const char* mac;
    const char* expected;
  };
  const Case cases[] = {
      {"\u2318N", "Ctrl+N"},
      {"\u21E7\u2318S", "Ctrl+Shift+S"},
      {"\u2318\u21E7S", "Ctrl+Shift+S"},
      {"\u2325\u2318I", "Ctrl+Alt+I"},
      {"\u2318\u232B", "Ctrl+Backspace"},
      {"\u238B", "Esc"},
      {"\u2318+", "Ctrl++"},
      {"\u2318-click", "Ctrl+click"},  // a hyphen joining a word is no key
      {"\u2318-", "Ctrl+-"},           // the minus key
      {"\u2318-click a span to skip joining", "Ctrl+click a span to skip joining"},
      {"F5", "F5"},
      {"", ""},
      {"\u2318\u00C9", "Ctrl+\u00C9"},  // text after the symbols stays whole
  };
  for (const Case& c : cases) EXPECT_EQ(shortcut_label(c.mac), c.expected) << c.mac;
}

// Runs each list of presses through one collector, cutting it into frames where the case asks,
// then compares the double-click flag of each press in order.
TEST(InputSnapshot, DoubleClicksAreToldByTheTimeAndPlaceOfThePressesNotByFrames) {
  struct Press {
    Button button;
    double time;
    std::array<float, 2> at;
    bool new_frame_before;  // the press lands in a frame of its own
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<bool> double_clicks;  // per press
  };
  // Times and places are set against the default rule of 0.4 s and 5 pixels: 1.0 to 1.5 is too
  // slow, and 10 to 20 across is too far.
  const Case cases[] = {
      {"two quick presses in one frame", {{Button::primary, 1.0, {10, 10}, false}, {Button::primary, 1.2, {10, 10}, false}},
       {false, true}},
      {"two quick presses three slow frames apart",
       {{Button::primary, 1.0, {10, 10}, true}, {Button::primary, 1.3, {12, 11}, true}}, {false, true}},
      {"too slow", {{Button::primary, 1.0, {10, 10}, false}, {Button::primary, 1.5, {10, 10}, false}}, {false, false}},
      {"too far apart", {{Button::primary, 1.0, {10, 10}, false}, {Button::primary, 1.1, {20, 10}, false}},
       {false, false}},
      {"different buttons", {{Button::primary, 1.0, {10, 10}, false}, {Button::secondary, 1.1, {10, 10}, false}},
       {false, false}},
      {"a third quick press starts a new pair",
       {{Button::primary, 1.0, {10, 10}, false},
        {Button::primary, 1.1, {10, 10}, false},
        {Button::primary, 1.2, {10, 10}, false},
        {Button::primary, 1.3, {10, 10}, false}},
       {false, true, false, true}},
      {"a slow first press, then a quick pair", {{Button::primary, 1.0, {10, 10}, true},
                                                {Button::primary, 2.0, {10, 10}, true},
                                                {Button::primary, 2.2, {10, 10}, true}},
       {false, false, true}},
  };
  for (const Case& c : cases) {
    InputCollector collector;
    std::vector<bool> seen;
    std::vector<InputSnapshot> frames;
    for (const Press& press : c.presses) {
      // When the first press asks for a new frame this stores an empty snapshot, which adds
      // nothing to `seen`.
      if (press.new_frame_before) frames.push_back(collector.take());
      collector.button(press.button, true, {}, press.time, press.at);
      // The release 0.02 s later stands between two presses and must not break their pair.
      collector.button(press.button, false, {}, press.time + 0.02, press.at);
    }
    // The last presses are still in the collector and would be lost without this final `take`.
    frames.push_back(collector.take());
    for (const InputSnapshot& frame : frames) {
      for (const ButtonEvent& event : frame.buttons) {
        // Releases are left out so that `seen` lines up with the case's list, one flag per press.
        if (event.pressed) seen.push_back(event.double_click);
      }
    }
    EXPECT_EQ(seen, c.double_clicks) << c.name;
  }
}

}  // namespace input_snapshot_tests
}  // namespace app::input
