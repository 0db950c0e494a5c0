#pragma once
// What the simulator's toolbar shows and does, without a window: the start
// button's label and its press, the speed range, the names of the Load
// menu, the status line and the widths of the tab bars.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_sync.hpp"

namespace core::project_store {
class Project;
}

namespace app::sim {
struct ToolpathSimulator;
}
namespace app::input {
struct InputSnapshot;
enum class Key : std::uint8_t;
}

namespace app::simulator_toolbar {

inline constexpr float kMinSpeed = 0.1f;
inline constexpr float kMaxSpeed = 5.0f;
inline constexpr std::string_view kLoadPopup = "simulator_load_gcode_popup";

// "Stop" while playing; "Restart" once playback has run to the last move;
// else "Start".
std::string_view start_button_label(const sim::ToolpathSimulator& simulator);
bool start_button_enabled(const sim::ToolpathSimulator& simulator);
// The start button's click or Space: stops a running playback; otherwise
// rewinds when at the end and starts. Nothing without moves.
void press_start(sim::ToolpathSimulator& simulator);

// The progress bar's text: the load's estimate at the playhead.
std::string progress_text(const sim::ToolpathSimulator& simulator);

// A first press of `key` without modifiers this frame, unless a text field
// has the keyboard.
bool take_key(const input::InputSnapshot& input, input::Key key, bool keyboard_taken);

// The speed slider's range; anything not finite reads 1.
float clamp_speed(float speed);

// The stored toolpaths' names and those of the store not stored yet, in
// creation order.
std::vector<std::string> simulator_load_menu_names(const core::project_store::Project& project,
                                                   const toolpath_sync::ToolpathStore& store);

struct LoadMenuTexts {
  std::string_view load_all;
  std::string_view none;
  std::string_view section;
};
LoadMenuTexts load_menu_texts(bool laser);

// The parts of the status line, each drawn with a separator before the
// next, with their hover texts.
struct StatusPart {
  std::string text;
  std::string hover;
  bool warning = false;  // drawn in orange
};
std::vector<StatusPart> status_parts(const sim::ToolpathSimulator& simulator);

// The planning warnings above the status line, each shown as "⚠ {}": the
// store's passes out of cut order, then, in a router project, the toolpaths
// that cut through the bottom of the material.
std::vector<std::string> planning_warnings(const core::project_store::Project& project,
                                           const toolpath_sync::ToolpathStore& store);

// The arrangement tabs and the view tabs, full and short.
struct TabText {
  std::string_view label;
  std::string_view hint;
  std::string_view short_label;
  std::string_view short_hint;
};
const std::array<TabText, 5>& arrangement_tabs();
const std::array<TabText, 4>& view_tabs();

// A tab bar's width when none is remembered: per label the larger of 28 and
// its width + 12, one point between labels, 4 around.
float default_bar_width(const std::vector<std::string_view>& labels,
                        const std::function<float(std::string_view)>& text_width);

}  // namespace app::simulator_toolbar
