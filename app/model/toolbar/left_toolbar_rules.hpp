#pragma once
// The left toolbar's rules, without a window: the three layouts and their
// measures, the glyph colours, which buttons each group shows in which
// order, the tooltip texts, and what a click on each button does to the
// interface state. The toolbar keeps nothing of its own; it works on the
// project screen's borrowed state (FrameState) and on keys in interface
// memory.
//
// Every click first ends whatever tool or panel was active through
// `close_all_menus_and_clear_state`, then starts its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/drawing_ops/nest_panel.hpp"
#include "app/model/screen_state/frame_layout.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolbar_tool.hpp"
#include "app/model/slots/transform_state.hpp"
#include "app/model/theme/theme_style.hpp"

namespace app::toolbar {

using project_screen::FrameState;
using project_screen::ToolbarLayout;
using theme::Color32;

// Lists of shape indices in interface memory.
using IndexList = std::vector<std::size_t>;

// The transform tool's state under "transform_tool_state".
using TransformState = canvas::transform_tool::TransformState;
TransformState read_transform_state(const ui_memory::UiMemory& memory);

// The nest panel's record under "nest_panel_draft".
using NestDraft = drawing_ops::NestDraft;

// What a quick join answers: whether the drawing changed and the shape the
// targets became, if one.
struct QuickJoinOutcome {
  bool changed = false;
  std::optional<std::size_t> joined_shape;
};

// Join modes of the quick actions.
enum class JoinMode : std::uint8_t { line = 0, snap = 1, deform = 2 };

// The operations the toolbar starts but does not own. Each default is the
// plain behaviour until its subsystem takes over.
class ToolbarServices {
 public:
  virtual ~ToolbarServices() = default;
  // Replaces any nest draft by a new one for `shapes`.
  virtual void open_nest_panel(FrameState& frame, const IndexList& shapes);
  // Joins one or two shapes; the default changes nothing.
  virtual QuickJoinOutcome apply_quick_join(FrameState& frame, const IndexList& targets, JoinMode mode,
                                            float tolerance);
  // The native file dialog of the artwork import; raster files are offered
  // when `raster_allowed`. The default opens nothing.
  virtual void run_artwork_import_file_dialog(FrameState& frame, bool raster_allowed);
};

// --- layouts ------------------------------------------------------------------

inline constexpr float kButtonSize = 30.0f;
inline constexpr float kGlyphSize = 17.82f;
inline constexpr float kGlyphHalf = 8.91f;
// The icon inset: the button shrunk on every side by this share of its width.
inline constexpr float kIconInsetShare = 0.203f;
// The horizontal Draw and Tools rows: four buttons.
inline constexpr float kFourButtonRowWidth = 4.0f * kButtonSize + 3.0f * 8.0f;
inline constexpr float kTwoColumnWidth = 66.0f;

struct GroupMargin {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

struct LayoutMetrics {
  GroupMargin margin;
  float space_before_first = 0.0f;  // already rounded to 1/32 point
  float space_between = 0.0f;
  float spacing_x = 0.0f;  // between the buttons of a group body
  float spacing_y = 0.0f;
  // The vertical item spacing inside a group frame; none: the theme's.
  std::optional<float> group_item_spacing_y;
  // Limit of the Draw and Tools bodies; none: wrap at the width available.
  std::optional<float> row_limit;
  // The width of the body's column; none: the group's width.
  std::optional<float> column_width;
};
LayoutMetrics layout_metrics(ToolbarLayout layout);

// round(s × 32) / 32.
float round_to_32nd(float points);

// --- colours --------------------------------------------------------------------

struct ToolbarColors {
  Color32 icon;
  Color32 active;
  Color32 accent;
  Color32 muted;
};
ToolbarColors toolbar_colors(bool dark);

// --- buttons ----------------------------------------------------------------------

// The name in control ids ("project_tool_" + name), e.g. "Square", "Trim".
std::string_view tool_name(Tool tool);
// The tooltip's identity key, e.g. "square_tooltip".
std::string_view tooltip_key(Tool tool);
// The tooltip's lines: one, or the title and a hint for Transform. The
// import text follows the machine kind.
std::vector<std::string> tooltip_lines(Tool tool, core_types::machine::MachineType machine);

// The buttons of a group in the order they are laid out: `body` is the
// group body; each entry of `rows` a row (or, in "Vertical", the join
// region below a separator) after it.
struct GroupPlan {
  std::vector<Tool> body;
  std::vector<std::vector<Tool>> rows;
};
GroupPlan draw_group(ToolbarLayout layout, core_types::machine::MachineType machine);
GroupPlan copy_repeat_group(ToolbarLayout layout);
GroupPlan tools_group(ToolbarLayout layout);

// Whether the button's tool is on, drawn in the active colour.
bool tool_is_on(Tool tool, const FrameState& frame);

// --- clicks -----------------------------------------------------------------------

// Ends every draft, operation panel and canvas tool (the twenty borrowed
// states, and the selected shape when `clear_selected_shape`), cancels a
// running nest job, closes the toolpath panel and asks the frame to end
// the join, trim and guideline tools. The canvas selection stays.
void close_all_menus_and_clear_state(FrameState& frame, bool clear_selected_shape);

// A click on the button, in the frame of the click. A tool that would close
// a toolpath panel holding unsaved changes waits instead: the panel is
// asked to leave, and asks the user first.
void press(Tool tool, FrameState& frame, ToolbarServices& services);

// The tool that waited for the toolpath panel, pressed once the panel has
// closed; dropped when the panel stayed open. Run before the buttons.
void press_waiting_tool(FrameState& frame, ToolbarServices& services);

// The join targets: the first non-empty list of the canvas, repeat,
// circular repeat and mirror selections, sorted without duplicates; else
// the selected shape alone; else none.
IndexList join_targets(const FrameState& frame);
// The tolerance text read as a number above 0; else 0.005 in inch projects
// and 0.1 in millimetre ones.
float join_tolerance(std::string_view text, core_types::units::Unit unit);

// What the right column shows, for the test state: "toolpath_settings",
// one of the full-column panels ("polyline", "fillet", "join", "trim",
// "guidelines"), "edit" while a draft, selection set or selected shape is
// open, else "tabs".
std::string right_column_view(const state::UiState& ui, const ui_memory::UiMemory& memory, bool toolpath_panel_open);

}  // namespace app::toolbar
