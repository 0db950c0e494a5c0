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

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"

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

// "Stop" while playing; "Restart" once playback has run to the last move;
// else "Start".
std::string_view start_button_label(const sim::ToolpathSimulator& simulator);
bool start_button_enabled(const sim::ToolpathSimulator& simulator);
// The start button's click or Space: stops a running playback; otherwise
// rewinds when at the end and starts. Nothing without moves.
void press_start(sim::ToolpathSimulator& simulator);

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
// that cut through the bottom of the material (an unrestricted V-carve at
// the depth `planned_depth` gives for it).
std::vector<std::string> planning_warnings(const core::project_store::Project& project,
                                           const toolpath_sync::ToolpathStore& store,
                                           const std::function<std::optional<float>(const toolpath_model::Toolpath&)>&
                                               planned_depth);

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

// Widths measured in one frame and used to lay out the next. A changed
// measurement asks for one more repaint, so the rows settle after a frame
// or two.
inline constexpr std::string_view kPlaybackPart = "playback";
inline constexpr std::string_view kStatusPart = "status";

// The width remembered for exactly this list of labels, else the default.
float bar_width(const ui_memory::UiMemory& memory, const std::vector<std::string_view>& labels,
                const std::function<float(std::string_view)>& text_width);
// After drawing a bar `given` wide that measured `measured`: remembers the
// measurement when it differs by more than 0.5. True when it did (ask for
// a repaint).
bool remember_bar_width(ui_memory::UiMemory& memory, const std::vector<std::string_view>& labels, float measured,
                        float given);

// The remembered width of the playback or status part; infinite when none
// is remembered or the part wrapped.
float part_width(const ui_memory::UiMemory& memory, std::string_view part);
// After drawing a part: its width, or infinite when it wrapped to 38.4
// points or more, remembered when it changed by more than 0.5. True when
// it did (ask for a repaint).
bool remember_part_width(ui_memory::UiMemory& memory, std::string_view part, float width, float height);

// How the first toolbar row is laid out at `available` width.
struct PlaybackRowPlan {
  bool short_labels = false;  // the arrangement tabs' short forms
  bool one_row = false;       // playback and tabs share one row
  float bar = 0.0f;           // the tab bar's width
};
PlaybackRowPlan plan_playback_row(float available, float full_bar, float short_bar, float spacing,
                                  float playback_width);

// Whether the status line and the start-position controls share a row.
bool status_shares_row(float available, float controls_width, float spacing, float status_width);

// The start-position controls' width: the selection switch with its label,
// the optimisation switch too while selection is on, and 4 around.
float start_position_inline_width(float spacing, bool select_active,
                                  const std::function<float(std::string_view)>& text_width);

}  // namespace app::simulator_toolbar
