/*
 * Turns the simulator's state, the project and the toolpath store into the toolbar's texts, and
 * measured widths into a row layout. The label and the press of the start button share at_end, so
 * both agree on when playback has finished. Widths go round through UiMemory: the remember
 * functions store what a frame measured, bar_width and part_width read it back for the next frame,
 * and the two row planners decide from those numbers. Reader and writer must build the same slot
 * key, or the layout would not settle.
 */
#include "app/model/sim/simulator_toolbar_model.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/save_toolpaths/save_dialog_model.hpp"
#include "app/model/sim/start_positions.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/text/time_estimate.hpp"

namespace app::simulator_toolbar {

namespace {

// Stands for a part that is not measured yet or has wrapped. Being infinite, it fails the "fits in
// the row" comparisons below, so such a part gets a row of its own.
constexpr float kUnknownWidth = std::numeric_limits<float>::infinity();

// Builds the memory key for a list of labels. The separator after each label keeps lists apart
// that would otherwise join to the same text, such as {"ab", "c"} and {"a", "bc"}.
std::string joined_labels(const std::vector<std::string_view>& labels) {
  std::string joined;
  for (std::string_view label : labels) {
    joined += label;
    joined += '\x1f';
  }
  return joined;
}

// Two widths differ when they are more than 0.5 apart; two unknown widths
// are the same.
bool widths_differ(float a, float b) {
  // Settled first because the difference of two infinities is NaN, which is no use in the
  // comparison below.
  if (std::isinf(a) || std::isinf(b)) return std::isinf(a) != std::isinf(b);
  return std::fabs(a - b) > 0.5f;
}

// True from the last move on: with 4 moves, at index 3 as well as at 4, one past the end. How far
// the playhead is within the last move does not matter. Adding 1 to the index avoids subtracting
// from an unsigned count.
bool at_end(const sim::ToolpathSimulator& s) {
  const std::size_t n = s.segment_count();
  return n > 0 && s.playhead_index + 1 >= n;
}

}  // namespace

std::string_view start_button_label(const sim::ToolpathSimulator& s) {
  if (s.playing) return "Stop";
  if (at_end(s) && s.played) return "Restart";
  return "Start";
}

bool start_button_enabled(const sim::ToolpathSimulator& s) { return s.segment_count() > 0; }

void press_start(sim::ToolpathSimulator& s) {
  if (s.playing) {
    // The playhead is left where it is, so the next press resumes from there unless it is at the
    // end.
    s.playing = false;
    return;
  }
  if (s.segment_count() == 0) return;
  // `played` is not asked here: a freshly loaded job with its playhead at the end reads "Start",
  // and it too must rewind before it can play.
  if (at_end(s)) {
    s.playhead_index = 0;
    s.playhead_fraction = 0.0f;
    s.played = false;
    s.seeked_this_frame = false;
    s.raster_progress = 0.0f;
    // The sweep goes back to the first value of the raster range, so -3 for a range of {-3, 9}, or
    // to 0 when there is no range.
    s.raster_sweep_y = s.raster_y_range ? (*s.raster_y_range)[0] : 0.0f;
  }
  s.playing = true;
}

bool take_key(const input::InputSnapshot& input, input::Key key, bool keyboard_taken) {
  if (keyboard_taken) return false;
  for (const input::KeyEvent& e : input.keys) {
    // Leaving out repeats keeps a held Space from switching playback on and off. The event is not
    // consumed, so asking twice in one frame gives the same answer.
    if (e.key == key && e.pressed && !e.repeat && e.modifiers == input::Modifiers{}) return true;
  }
  return false;
}

float clamp_speed(float speed) {
  // std::clamp would let NaN through, since its comparisons with NaN are false. Infinity also
  // reads 1 here and not the maximum.
  if (!std::isfinite(speed)) return 1.0f;
  return std::clamp(speed, kMinSpeed, kMaxSpeed);
}

std::vector<std::string> simulator_load_menu_names(const core::project_store::Project& project,
                                                   const toolpath_sync::ToolpathStore& store) {
  struct Entry {
    std::uint64_t order;
    std::string name;
  };
  std::vector<Entry> entries;
  for (const auto& [name, toolpath] : project.toolpaths()) entries.push_back({toolpath.creation_order, name});
  for (const auto& [name, toolpath] : store.toolpaths) {
    // A name in both places is listed once, with the project's creation order. As the project's
    // entries are gathered first and the sort is stable, they also come first when orders are
    // equal.
    if (!project.toolpaths().contains(name)) entries.push_back({toolpath.creation_order, name});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (Entry& e : entries) names.push_back(std::move(e.name));
  return names;
}

LoadMenuTexts load_menu_texts(bool laser) {
  if (laser) return {"Load all laser operations", "No laser operations available", "Individual laser operations"};
  return {"Load all toolpaths", "No toolpaths available", "Individual toolpaths"};
}

std::vector<StatusPart> status_parts(const sim::ToolpathSimulator& s) {
  std::vector<StatusPart> parts;
  if (s.loaded_label) parts.push_back({"\U0001F4CB " + *s.loaded_label, "Loaded toolpaths", false});
  if (!s.keep_out_warnings.empty()) {
    std::string hover;
    for (const std::string& w : s.keep_out_warnings) {
      if (!hover.empty()) hover += '\n';
      hover += w;
    }
    hover +=
        "\n\nMove the zone or the parts, or set the zones' clearance height under Layers if the tool can pass over "
        "them.";
    parts.push_back({"\u26A0 Passes through a keep-out zone", std::move(hover), true});
  }
  if (s.job_estimate) {
    parts.push_back({"\u23F1 About " + core::gcode::time_estimate::format_duration(*s.job_estimate) + " on the machine",
                     "Modelled from the machine's speed and acceleration limits, including slowing for corners and "
                     "short moves. A laser's limits are read from the controller when it was last connected. A CNC's "
                     "are set in Edit Home & Safe Position, and tool changes are not included. The simulator plays "
                     "faster than the machine.",
                     false});
  }
  if (s.segment_count() > 180000) parts.push_back({"Large toolpath: preview quality may be reduced.", "", false});
  return parts;
}

std::vector<std::string> planning_warnings(const core::project_store::Project& project,
                                           const toolpath_sync::ToolpathStore& store,
                                           const save_toolpaths::PlannedDepthLookup& planned_depth) {
  std::vector<std::string> warnings;
  if (std::optional<std::string> order = toolpath_model::tied_pocket_pair_order_warning(store.toolpaths)) {
    warnings.push_back("\u26A0 " + *order);
  }
  if (project.machine_type == core_types::machine::MachineType::CNCRouter) {
    // The unit picks the suffix and the decimals, not a conversion: a depth of 13 reads "13.000
    // mm" or "13.0000 in".
    const bool inch = project.unit == core_types::units::Unit::Inch;
    if (std::optional<std::string> deep = save_toolpaths::material_breakthrough_warning_with(
            store.toolpaths, inch ? "in" : "mm", inch ? 4 : 3, planned_depth, project.thickness())) {
      warnings.push_back("\u26A0 " + *deep);
    }
  }
  return warnings;
}

const std::array<TabText, 5>& arrangement_tabs() {
  static const std::array<TabText, 5> tabs{{
      {"Side by side", "Toolpath left, Material Removal right", "Side",
       "Side by side: Toolpath left, Material Removal right"},
      {"Stacked", "Toolpath above, Material Removal below", "Stack", "Stacked: Toolpath above, Material Removal below"},
      {"Toolpath", "Toolpath Simulator only", "Path", "Toolpath Simulator only"},
      {"Material", "Material Removal only", "Stock", "Material Removal only"},
      {"Combined", "Toolpath lines drawn over the Material Removal stock", "Both",
       "Combined: toolpath lines drawn over the Material Removal stock"},
  }};
  return tabs;
}

const std::array<TabText, 4>& view_tabs() {
  static const std::array<TabText, 4> tabs{{
      {"Top", "Top view (1)", "Top", "Top view (1)"},
      {"Isometric", "Isometric view (2)", "Iso", "Isometric view (2)"},
      {"Front", "Front view (3)", "Front", "Front view (3)"},
      {"Side", "Side view (4)", "Side", "Side view (4)"},
  }};
  return tabs;
}

float default_bar_width(const std::vector<std::string_view>& labels,
                        const std::function<float(std::string_view)>& text_width) {
  // Without this, size() - 1 below would wrap around to a huge unsigned number.
  if (labels.empty()) return 4.0f;
  float total = 0.0f;
  for (std::string_view label : labels) total += std::max(28.0f, text_width(label) + 12.0f);
  return total + static_cast<float>(labels.size() - 1) + 4.0f;
}

float bar_width(const ui_memory::UiMemory& memory, const std::vector<std::string_view>& labels,
                const std::function<float(std::string_view)>& text_width) {
  const std::optional<float> held = memory.get(slots::simulator_toolbar_bar_width.named(joined_labels(labels)));
  if (held && std::isfinite(*held)) {
    return *held;
  }
  return default_bar_width(labels, text_width);
}

bool remember_bar_width(ui_memory::UiMemory& memory, const std::vector<std::string_view>& labels, float measured,
                        float given) {
  // Compared with the width the bar was drawn at, not with the stored one. Once the next frame
  // draws at the stored width and measures the same, this returns false and the repaints stop.
  if (!std::isfinite(measured) || !widths_differ(measured, given)) return false;
  memory.set(slots::simulator_toolbar_bar_width.named(joined_labels(labels)), measured);
  return true;
}

float part_width(const ui_memory::UiMemory& memory, std::string_view part) {
  return memory.get(slots::simulator_toolbar_part_width.named(part)).value_or(kUnknownWidth);
}

bool remember_part_width(ui_memory::UiMemory& memory, std::string_view part, float width, float height) {
  // A width that is not finite is stored as infinite too, so NaN does not reach the memory. The
  // comparison is with the stored value, so a part that stays wrapped asks for no further repaint.
  const float measured = (height >= 38.4f || !std::isfinite(width)) ? kUnknownWidth : width;
  if (!widths_differ(measured, part_width(memory, part))) return false;
  memory.set(slots::simulator_toolbar_part_width.named(part), measured);
  return true;
}

PlaybackRowPlan plan_playback_row(float available, float full_bar, float short_bar, float spacing,
                                  float playback_width) {
  PlaybackRowPlan plan;
  // The labels are chosen from the bar alone, before playback is considered. With bars of 400 and
  // 200, spacing 8 and playback 100, a width of 401 takes the short bar and needs 200 + 16 + 100 =
  // 316, one row; 402 takes the full bar, needs 516 and gets two.
  plan.short_labels = available < full_bar + 2.0f;
  plan.bar = plan.short_labels ? short_bar : full_bar;
  plan.one_row = available >= plan.bar + 2.0f * spacing + playback_width;
  return plan;
}

bool status_shares_row(float available, float controls_width, float spacing, float status_width) {
  return controls_width + 2.0f * spacing + status_width <= available;
}

float start_position_inline_width(float spacing, bool select_active,
                                  const std::function<float(std::string_view)>& text_width) {
  float width = spacing + 44.0f + text_width(sim::kSelectStartLabel);
  if (select_active) width += spacing + 44.0f + text_width(sim::kOptimizeStartLabel) + 12.0f;
  return width + 4.0f;
}

}  // namespace app::simulator_toolbar
