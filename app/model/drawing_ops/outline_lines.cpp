/*
 * Gives open lines a width by outlining them, and keeps toolpaths, selections and notes in step
 * with the renumbered shapes. The panel's Apply and a request waiting in memory both go through
 * outline_and_select and differ in what they select and clear afterwards. The rest supports
 * V-carving: a list of open lines that blocked it, checked against the current shapes whenever it
 * is read, and the limit and wording of a warning about narrow lines.
 */
#include "app/model/drawing_ops/outline_lines.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/edits/outline_open_lines.hpp"
#include "core/shape_geometry/line_outline.hpp"
#include "core_types/number_text.hpp"

namespace app::drawing_ops {

using core_types::units::Unit;

namespace {

// Pi / 180, rounded to nine decimals.
constexpr double kDegreesToRadians = 0.017453292;

using IndexList = std::vector<std::size_t>;

// Outlining changes shape indices, so a stored list would point at the wrong shapes. A slot
// without a list stays that way and does not turn into an empty selection.
void renumber_if_present(ui_memory::UiMemory& memory, const ui_memory::TypedId<IndexList>& slot,
                         const core::geometry::line_outline::OutlinedLines& outlined) {
  const std::optional<IndexList> list = memory.get(slot);
  if (list) memory.set(slot, outlined.renumber_all(*list));
}

}  // namespace

std::string_view default_outline_width_text(Unit unit) { return unit == Unit::Inch ? "0.125" : "3"; }

// The default stands in only while nothing is stored. Text the user has typed comes back as it is,
// even if it does not read as a number.
std::string outline_width_text(const ui_memory::UiMemory& memory, Unit unit) {
  return memory.get_or<std::string>(slots::outline_lines_width, std::string(default_outline_width_text(unit)));
}

OutlineWidth outline_width(const ui_memory::UiMemory& memory, Unit unit) {
  const std::optional<double> width = positive_length(outline_width_text(memory, unit));
  // The upper bound is that of float because the outline is computed with a float width. Writing
  // the test as a negated comparison also turns NaN away.
  if (!width || !(*width <= std::numeric_limits<float>::max())) return {};
  return {true, *width};
}

std::optional<std::size_t> outline_and_select(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                                              toolpath_sync::ToolpathStore& toolpaths,
                                              std::span<const std::size_t> indices, double width) {
  // Checked here as well because a width can arrive without passing through outline_width, as a
  // pending request does. Converting a double beyond the float range would be undefined behaviour.
  if (!std::isfinite(width) || !(width > 0.0) || !(width <= std::numeric_limits<float>::max())) return std::nullopt;
  // The outline renumbers the project's toolpaths and the store is rebuilt
  // from them: they must first hold what the interface holds.
  toolpath_sync::save_toolpaths_to_project(store, toolpaths);
  const std::optional<core::geometry::line_outline::OutlinedLines> outlined =
      core::geometry::line_outline::outline_open_lines(store.project, indices, static_cast<float>(width));
  // The toolpaths have been saved to the project by now, but the selections are untouched and no
  // edit is announced.
  if (!outlined) return std::nullopt;
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  renumber_if_present(memory, slots::selected_indices, *outlined);
  renumber_if_present(memory, slots::canvas_selected_indices, *outlined);
  project_screen::finish_edit(store.project, memory, project_screen::Changed::toolpaths);
  // These indices are from before the renumbering and are not carried over, so the list has to go.
  memory.remove(slots::vcarve_blocked_open_lines);
  return outlined->outline_index;
}

bool apply_outline_panel(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                         toolpath_sync::ToolpathStore& toolpaths, std::span<const std::size_t> lines, double width) {
  const std::optional<std::size_t> outline = outline_and_select(memory, store, toolpaths, lines, width);
  if (!outline) return false;
  // Replaces the selection that was just renumbered, leaving only the outline. After a failure
  // this is not reached and the panel stays open.
  memory.set<IndexList>(slots::canvas_selected_indices, IndexList{*outline});
  memory.remove(slots::outline_lines_panel_open);
  return true;
}

void close_outline_panel(ui_memory::UiMemory& memory) { memory.remove(slots::outline_lines_panel_open); }

// Adds to the lines already noted instead of replacing them: with {2, 5} stored and 1 and 5 found,
// the slot becomes {1, 2, 5}. When no open line is found the slot is not touched.
void note_blocked_lines(ui_memory::UiMemory& memory, std::span<const core::drawing::Shape> shapes,
                        std::span<const std::size_t> indices) {
  const IndexList lines = core::geometry::line_outline::open_line_indices(shapes, indices);
  if (lines.empty()) return;
  IndexList blocked = memory.get_or<IndexList>(slots::vcarve_blocked_open_lines, {});
  blocked.insert(blocked.end(), lines.begin(), lines.end());
  // Sorting must come first, because unique removes only neighbouring duplicates.
  std::sort(blocked.begin(), blocked.end());
  blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  memory.set<IndexList>(slots::vcarve_blocked_open_lines, std::move(blocked));
}

std::vector<std::size_t> blocked_open_lines(const ui_memory::UiMemory& memory,
                                            std::span<const core::drawing::Shape> shapes) {
  const IndexList blocked = memory.get_or<IndexList>(slots::vcarve_blocked_open_lines, {});
  // Filtered again because the drawing may have changed since the lines were noted. The stored
  // list itself is not rewritten.
  return core::geometry::line_outline::open_line_indices(shapes, blocked);
}

void apply_pending_outline(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
                           toolpath_sync::ToolpathStore& toolpaths) {
  // Taking the request removes it before any work is done, so one that fails is dropped and not
  // tried again on the next call.
  const std::optional<PendingOutline> pending = memory.take<PendingOutline>(slots::pending_outline_lines);
  if (!pending) return;
  const std::optional<std::size_t> outline = outline_and_select(memory, store, toolpaths, pending->lines, pending->width);
  if (!outline) return;
  memory.set<IndexList>(slots::selected_indices, IndexList{*outline});
  memory.set<IndexList>(slots::canvas_selected_indices, IndexList{*outline});
  memory.remove(slots::vcarve_unsupported_selection);
  memory.remove(slots::vcarve_blocked_open_lines);
}

// A V-shaped cutter of angle a cuts 2 * depth * tan(a / 2) wide at the given depth, and a narrower
// line stops it before it gets there. At 90 degrees and depth 2 that is about 4: an outline width
// of 3 yields the limit 4, a width of 5 yields none because such a line is wide enough.
std::optional<double> narrow_line_limit(const VcarveToolCheck& tool, OutlineWidth width) {
  if (!width.valid || !tool.v_bit) return std::nullopt;
  // The conditions are stated positively and then negated, so a NaN angle or depth is rejected
  // too. Towards 180 degrees the tangent grows without bound, hence the open upper end.
  if (!(tool.angle_degrees > 0.001 && tool.angle_degrees < 180.0) || !(tool.depth > 0.0)) return std::nullopt;
  const double limit = 2.0 * tool.depth * std::tan(tool.angle_degrees / 2.0 * kDegreesToRadians);
  if (!std::isfinite(limit) || !(limit > width.width)) return std::nullopt;
  return limit;
}

std::string blocked_lines_label(std::size_t count) {
  // Gives "1 line can't" and "3 lines can't"; zero takes the plural.
  return std::to_string(count) + " line" + (count == 1 ? "" : "s") +
         " can't be carved as drawn. Outline them to give them a width:";
}

std::string outline_button_label(std::size_t count) {
  return count == 1 ? std::string("Outline line") : "Outline " + std::to_string(count) + " lines";
}

std::string narrow_line_warning(double limit, std::string_view unit_label) {
  std::string text = "⚠ Lines under ";
  // If the number can't be written, a question mark takes its place and the sentence stays whole.
  if (!core_types::number_text::append_fixed(text, limit, 2)) text += "?";
  text += " ";
  text += unit_label;
  text += " wide don't reach the pocket floor. The plug's ridges come to a sharp edge and can snap.";
  return text;
}

}  // namespace app::drawing_ops
