/*
 * Collects the window's input callbacks into one InputSnapshot per frame and answers the questions
 * shortcut, Escape and wheel rules ask of it. The collector's callbacks write into `current_`;
 * `take` moves that out and starts a fresh one that keeps just the held modifiers. `last_press_`
 * lives in the collector, outside the snapshot, so a double-click can span frames.
 * `shortcut_label` stands apart and works on text alone.
 */
#include "app/model/base/input_snapshot.hpp"

#include <cmath>
#include <utility>

namespace app::input {

bool InputSnapshot::command_pressed(Key key) const {
  for (const KeyEvent& event : keys) {
    // The modifiers are those recorded with the press, not `held`, so letting go of Control later
    // in the frame does not undo the command.
    if (event.key == key && event.pressed && !event.repeat && event.modifiers.ctrl && !event.modifiers.alt) {
      return true;
    }
  }
  return false;
}

bool InputSnapshot::escape_pressed() const {
  for (const KeyEvent& event : keys) {
    if (event.key == Key::escape && event.pressed && !event.repeat) return true;
  }
  return false;
}

WheelEvent InputSnapshot::wheel_total() const {
  // Only the distances are summed; `modifiers` and `unit` keep their defaults whatever the steps
  // carried.
  WheelEvent total;
  for (const WheelEvent& step : wheel) {
    total.dx += step.dx;
    total.dy += step.dy;
  }
  return total;
}

void InputCollector::key(Key key, bool pressed, bool repeat, Modifiers modifiers) {
  current_.keys.push_back({key, pressed, repeat, modifiers});
  current_.held = modifiers;
}

bool InputSnapshot::double_clicked(Button button) const {
  for (const ButtonEvent& event : buttons) {
    if (event.button == button && event.pressed && event.double_click) return true;
  }
  return false;
}

void InputCollector::button(Button button, bool pressed, Modifiers modifiers, double time,
                            std::array<float, 2> at) {
  bool double_click = false;
  if (pressed) {
    // Both limits are inclusive. With 0.4 s and 5 pixels, presses at 1.0 (10, 10) and 1.3 (12, 11)
    // are 0.3 s and about 2.2 pixels apart and pair. A time earlier than the last press gives a
    // negative difference, which would pass the first test, hence the second.
    if (last_press_ && last_press_->button == button && time - last_press_->time <= rule_.seconds &&
        time >= last_press_->time && std::hypot(at[0] - last_press_->at[0], at[1] - last_press_->at[1]) <= rule_.distance) {
      double_click = true;
      last_press_.reset();
    } else {
      // A press of another button also replaces the remembered one, so primary, secondary, primary
      // makes no pair.
      last_press_ = LastPress{button, time, at};
    }
  }
  current_.buttons.push_back({button, pressed, modifiers, double_click});
  current_.held = modifiers;
}

void InputCollector::wheel(double dx, double dy, Modifiers held) {
  current_.wheel.push_back({dx, dy, held, WheelUnit::lines});
}

void InputCollector::drop(std::vector<std::string> paths, std::optional<std::array<float, 2>> at) {
  for (std::string& path : paths) current_.dropped_paths.push_back(std::move(path));
  // Paths of several drops in a frame add up, but the position is the last drop's, even when that
  // one has none.
  current_.dropped_at = at;
}

void InputCollector::modifiers(Modifiers held) { current_.held = held; }

InputSnapshot InputCollector::take() {
  InputSnapshot out = std::move(current_);
  // A moved-from optional still holds a value, so without this reset `dropped_at` would leak into
  // the next frame.
  current_ = InputSnapshot{};
  // Keys held across the frame boundary stay held.
  current_.held = out.held;
  return out;
}

std::string shortcut_label(std::string_view mac_label) {
  struct Symbol {
    std::string_view text;
    std::string_view name;
  };
  // Modifier symbols, in the order their names are written.
  static constexpr Symbol kModifiers[] = {{"\u2318", "Ctrl"}, {"\u2303", "Ctrl"}, {"\u2325", "Alt"},
                                          {"\u21E7", "Shift"}};
  static constexpr Symbol kKeys[] = {{"\u232B", "Backspace"}, {"\u2326", "Delete"}, {"\u238B", "Esc"},
                                     {"\u21A9", "Enter"},     {"\u23CE", "Enter"},  {"\u21E5", "Tab"},
                                     {"\u2190", "Left"},      {"\u2192", "Right"},  {"\u2191", "Up"},
                                     {"\u2193", "Down"}};
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  std::string rest;
  std::string_view text = mac_label;
  while (!text.empty()) {
    bool matched = false;
    for (const Symbol& symbol : kModifiers) {
      if (text.starts_with(symbol.text)) {
        // Whatever is not named Ctrl or Alt counts as Shift, so a new modifier row needs its own
        // branch here.
        if (symbol.name == "Ctrl") ctrl = true;
        else if (symbol.name == "Alt") alt = true;
        else shift = true;
        text.remove_prefix(symbol.text.size());
        // "⌘-click": the hyphen joins the modifier to a word and is not the
        // minus key, which stands alone ("⌘-").
        if (text.size() > 1 && text.front() == '-') text.remove_prefix(1);
        matched = true;
        break;
      }
    }
    if (matched) continue;
    for (const Symbol& symbol : kKeys) {
      if (text.starts_with(symbol.text)) {
        rest += symbol.name;
        text.remove_prefix(symbol.text.size());
        matched = true;
        break;
      }
    }
    if (matched) continue;
    // Other text is copied byte by byte. The bytes inside a UTF-8 character cannot start a symbol,
    // so "É" comes through whole.
    rest.push_back(text.front());
    text.remove_prefix(1);
  }
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  return out + rest;
}

}  // namespace app::input
