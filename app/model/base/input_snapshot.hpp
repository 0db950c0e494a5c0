#pragma once
// This frame's input, as the window delivered it: every key press, button
// event and wheel step in order, the files dropped on the window and the
// modifier keys held. Built once per frame and read by every shortcut,
// Escape and wheel rule, so that none depends on how the interface toolkit
// merges or drops events.
//
// "Command" in a shortcut means the Control key here; labels written with
// the Mac symbols ("⌘N") are shown as "Ctrl+N" (shortcut_label).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::input {

// The keys the program's rules name. Letters and digits are by their
// meaning on the user's layout.
enum class Key : std::uint8_t {
  unknown,
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
  escape, enter, tab, backspace, delete_key, space,
  left, right, up, down, home, end, page_up, page_down,
};

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  bool operator==(const Modifiers&) const = default;
};

struct KeyEvent {
  Key key = Key::unknown;
  bool pressed = true;  // false for a release
  bool repeat = false;  // a press the key's auto-repeat made
  Modifiers modifiers{};
};

enum class Button : std::uint8_t { primary, secondary, middle, other };

struct ButtonEvent {
  Button button = Button::primary;
  bool pressed = true;
  Modifiers modifiers;
  // A press that is the second of a double-click (double_click_rule).
  bool double_click = false;
};

// Two presses of one button make a double-click when the second comes
// within `seconds` of the first and within `distance` window pixels of it,
// measured between the presses themselves, not between the frames that
// show them: a slow frame neither makes nor breaks a double-click. A
// third quick press starts a new pair.
struct DoubleClickRule {
  double seconds = 0.4;
  float distance = 5.0f;
};

// What a wheel step counts in. The window system reports steps with no
// unit, which count as lines; trackpads of other systems report points or
// pages.
enum class WheelUnit : std::uint8_t { lines, points, pages };

struct WheelEvent {
  double dx = 0.0;
  double dy = 0.0;  // positive: away from the user
  Modifiers modifiers{};  // held when the step came
  WheelUnit unit = WheelUnit::lines;
};

struct InputSnapshot {
  std::vector<KeyEvent> keys;
  std::vector<ButtonEvent> buttons;
  std::vector<WheelEvent> wheel;
  std::vector<std::string> dropped_paths;
  // The pointer in window pixels when the last drop came; none when the
  // window could not tell.
  std::optional<std::array<float, 2>> dropped_at;
  Modifiers held;  // at the end of the frame's events

  // A first press (not a repeat) of `key` with Control held and Alt not
  // held: Control with Alt is AltGr on many layouts, which types characters
  // rather than giving commands. Shift may be held.
  bool command_pressed(Key key) const;

  // A first press of Escape, with or without modifiers.
  bool escape_pressed() const;

  // Every wheel step of the frame added up.
  WheelEvent wheel_total() const;

  // A press of `button` this frame completed a double-click.
  bool double_clicked(Button button) const;
};

// Gathers events as the window's callbacks deliver them; `take` hands the
// frame's snapshot over and starts the next one.
class InputCollector {
 public:
  explicit InputCollector(DoubleClickRule rule = {}) : rule_(rule) {}

  void key(Key key, bool pressed, bool repeat, Modifiers modifiers);
  // `time` in seconds on a steady clock and `at` in window pixels, both as
  // the window delivered the event, decide double-clicks.
  void button(Button button, bool pressed, Modifiers modifiers, double time = 0.0,
              std::array<float, 2> at = {0.0f, 0.0f});
  void wheel(double dx, double dy, Modifiers held);
  void drop(std::vector<std::string> paths, std::optional<std::array<float, 2>> at = std::nullopt);
  // Modifiers change with key events; this records the latest state.
  void modifiers(Modifiers held);

  InputSnapshot take();

 private:
  struct LastPress {
    Button button;
    double time;
    std::array<float, 2> at;
  };
  DoubleClickRule rule_;
  InputSnapshot current_;
  // The press that a next press of the same button may pair with; none
  // after a double-click.
  std::optional<LastPress> last_press_;
};

// A shortcut label with the Mac key symbols written out: "⌘N" gives
// "Ctrl+N", "⇧⌘S" gives "Ctrl+Shift+S", "⌥⌘I" gives "Ctrl+Alt+I", "⌫" gives
// "Backspace", "⌘-click" gives "Ctrl+click". Modifiers come first, in the
// order Ctrl, Alt, Shift; other text is kept as it is.
std::string shortcut_label(std::string_view mac_label);

}  // namespace app::input
