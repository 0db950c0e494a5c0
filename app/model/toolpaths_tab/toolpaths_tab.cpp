/*
 * Carries a row's drop or menu choice from the moment it is posted to the change in the project.
 * Requests wait in two process-wide slots, one for reorders and one for menu actions, each holding
 * a single request. The apply functions empty a slot first and then act, so a request is carried
 * out at most once. Changes go through project_screen::edit_project, whose callback returns
 * whether anything changed. UiMemory tells the rest of the screen which toolpath is open or
 * wanted. The remaining functions handle the visibility switches, the texts and the layout sizes.
 */
#include "app/model/toolpaths_tab/toolpaths_tab.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "core/document/project/ordered_insert.hpp"

namespace app::toolpaths_tab {

using core::project_store::Project;
using core::project_store::ProjectStore;
using toolpath_model::ToolpathMap;
using ui_memory::Id;
using ui_memory::UiMemory;

namespace {

// Holds the dragged name first and the target second; the mutex guards the pair.
struct ReorderSlot {
  std::mutex mutex;
  std::optional<std::pair<std::string, std::string>> pending;
};

struct ActionSlot {
  std::mutex mutex;
  std::optional<RowAction> pending;
};

// The two process-wide slots, made at first use.
ReorderSlot& reorder_slot() {
  static ReorderSlot slot;
  return slot;
}

// Kept apart from the reorder slot, so a drop and a menu choice posted before the same apply step
// do not overwrite each other.
ActionSlot& action_slot() {
  static ActionSlot slot;
  return slot;
}

}  // namespace

// --- request slots -------------------------------------------------------------

void queue_toolpath_dnd_reorder(std::string dragged, std::string target) {
  ReorderSlot& slot = reorder_slot();
  std::lock_guard lock(slot.mutex);
  slot.pending.emplace(std::move(dragged), std::move(target));
}

std::optional<std::pair<std::string, std::string>> take_toolpath_dnd_reorder() {
  ReorderSlot& slot = reorder_slot();
  std::lock_guard lock(slot.mutex);
  // The exchange is what empties the slot: moving out of an optional leaves it engaged, and the
  // same reorder would be applied again.
  return std::exchange(slot.pending, std::nullopt);
}

void post_row_action(RowAction action) {
  ActionSlot& slot = action_slot();
  std::lock_guard lock(slot.mutex);
  slot.pending = std::move(action);
}

std::optional<RowAction> take_row_action() {
  ActionSlot& slot = action_slot();
  std::lock_guard lock(slot.mutex);
  return std::exchange(slot.pending, std::nullopt);
}

// --- applying the requests -------------------------------------------------------

bool move_toolpath(ToolpathMap& store, std::string_view dragged, std::string_view target) {
  if (dragged == target) return false;
  const auto from = store.find(std::string(dragged));
  const auto to = store.find(std::string(target));
  if (from == store.end() || to == store.end()) return false;
  const auto i = static_cast<std::size_t>(from - store.begin());
  const auto j = static_cast<std::size_t>(to - store.begin());
  // Copied before the erase, which invalidates both iterators. The indices were taken earlier for
  // the same reason.
  std::pair<std::string, toolpath_model::Toolpath> entry(from->first, from->second);
  store.erase(store.begin() + static_cast<std::ptrdiff_t>(i));
  // The target's index from before the erase serves both directions. In A, B, C, dragging A onto C
  // erases index 0 and inserts at 2, giving B, C, A; dragging C onto A inserts at 0, giving C, A,
  // B. The index is at most the shortened list's size, so it is a valid place to insert.
  core::project_store::insert_in_order(store, j, std::move(entry));
  return true;
}

void apply_pending_reorder(ProjectStore& project, toolpath_sync::ToolpathStore& store, UiMemory& memory) {
  const auto pending = take_toolpath_dnd_reorder();
  if (!pending) return;
  const bool moved = project_screen::edit_project(project.project, memory, project_screen::Changed::toolpaths, [&] {
    return move_toolpath(store.toolpaths.edit(), pending->first, pending->second);
  });
  // Without a move the edit reports no change, so the refresh is asked for separately.
  if (!moved) project_screen::refresh_toolpaths(memory);
}

std::string duplicate_name(const ToolpathMap& store, std::string_view name) {
  // For "Edge" the candidates are "Edge copy", "Edge copy 2", "Edge copy 3" and so on. Copying
  // "Edge copy" itself starts from "Edge copy copy".
  std::string candidate = fmt::format("{} copy", name);
  for (std::uint64_t n = 2; store.contains(candidate); ++n) candidate = fmt::format("{} copy {}", name, n);
  return candidate;
}

std::optional<std::string> duplicate_toolpath(ProjectStore& project, toolpath_sync::ToolpathStore& store,
                                              UiMemory& memory, const std::string& name) {
  ToolpathMap& map = store.toolpaths.edit();
  const auto source = map.find(name);
  if (source == map.end()) return std::nullopt;
  const auto at = static_cast<std::size_t>(source - map.begin());
  // A full copy, because inserting into the map may move the source entry.
  toolpath_model::Toolpath copy = source->second;
  std::uint64_t largest = 0;
  // Every entry is checked because rows can be reordered, so the last one need not have the
  // largest number: 3, 1, 2 gives the copy 4.
  for (const auto& [key, t] : map) largest = std::max(largest, t.creation_order);
  std::string new_name = duplicate_name(map, name);
  copy.name = new_name;
  copy.creation_order = largest + 1;
  project_screen::edit_project(project.project, memory, project_screen::Changed::toolpaths, [&] {
    core::project_store::insert_in_order(map, at + 1, {new_name, std::move(copy)});
    project.project.toolpath_visibility()[new_name] = true;
    // Runs after the insert, so that what is written back and recorded for undo already includes
    // the copy.
    toolpath_sync::save_toolpaths_to_project(project, store);
    project_screen::toolpath_undo::record_toolpath_duplicate_for_tab(project, store, new_name);
    return true;
  });
  return new_name;
}

void delete_toolpath(ProjectStore& project, toolpath_sync::ToolpathStore& store, UiMemory& memory,
                     const std::string& name, bool& panel_open) {
  const bool deleted = project_screen::edit_project(project.project, memory, project_screen::Changed::toolpaths, [&] {
    const bool there = store.toolpaths.contains(name);
    if (there) {
      // Recorded before the erase, while the toolpath is still in the store under its name.
      project_screen::toolpath_undo::record_toolpath_delete_for_tab(project, store, name);
      store.toolpaths.edit().erase(name);
    }
    // Both maps are keyed by name, so an entry left behind would apply to a later toolpath of the
    // same name.
    project.project.toolpath_visibility().erase(name);
    project.project.toolpath_tool_is_imperial().erase(name);
    toolpath_sync::save_toolpaths_to_project(project, store);
    return there;
  });
  // A name already gone still closes the panel and refreshes the toolpaths.
  if (!deleted) project_screen::refresh_toolpaths(memory);
  panel_open = false;
  memory.remove(slots::edit_toolpath_name);
}

void apply_pending_row_action(ProjectStore& project, toolpath_sync::ToolpathStore& store, UiMemory& memory,
                              bool& panel_open) {
  const auto action = take_row_action();
  if (!action) return;
  switch (action->kind) {
    case RowActionKind::Delete: delete_toolpath(project, store, memory, action->name, panel_open); return;
    case RowActionKind::Duplicate: duplicate_toolpath(project, store, memory, action->name); return;
    case RowActionKind::SaveAsPreset:
      // Nothing is saved here; the name is left in memory as a request and the store stays as it
      // is.
      memory.set(slots::request_material_preset_save_toolpath, action->name);
      return;
  }
}

// --- the list ---------------------------------------------------------------------

void open_row(UiMemory& memory, const std::string& name, bool& panel_open) {
  panel_open = true;
  // The two slots serve different ends: one names the toolpath being edited, the other asks for
  // its shapes to be selected.
  memory.set<std::string>(slots::edit_toolpath_name, name);
  memory.set<std::string>(slots::select_toolpath_shapes, name);
}

std::vector<std::pair<std::string_view, RowActionKind>> row_menu_entries(bool is_laser) {
  if (is_laser) {
    return {{"Duplicate", RowActionKind::Duplicate},
            {"Save as preset\u2026", RowActionKind::SaveAsPreset},
            {"Delete", RowActionKind::Delete}};
  }
  return {{"Duplicate", RowActionKind::Duplicate}, {"Delete", RowActionKind::Delete}};
}

bool row_menu_closes_on_escape(UiMemory& memory, bool escape_pressed) {
  // Either the key itself or the routed flag is enough. The flag is read but not cleared here.
  const bool routed = memory.get_or<bool>(slots::escape_close_context_menus, false);
  if (!routed && !escape_pressed) return false;
  memory.set<bool>(slots::escape_consumed, true);
  return true;
}

void set_all_toolpaths_shown(Project& project, UiMemory& memory, const std::vector<toolpath_model::ToolpathListEntry>& rows,
                             bool on) {
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    project.show_toolpaths = on;
    // Sets the project-wide switch as well as one entry per listed row. Names not among the rows
    // keep their own setting.
    for (const auto& row : rows) project.toolpath_visibility()[row.name] = on;
    return true;
  });
}

void set_toolpath_shown(Project& project, UiMemory& memory, const std::string& name, bool on) {
  project_screen::edit_project(project, memory, project_screen::Changed::project, [&] {
    project.toolpath_visibility()[name] = on;
    return true;
  });
}

std::pair<std::string, std::string> empty_list_lines(bool is_laser) {
  const std::string_view noun = is_laser ? "laser operations" : "toolpaths";
  const std::string_view menu = is_laser ? "Laser operations" : "Toolpaths";
  return {fmt::format("No {} have been created yet.", noun), fmt::format("Create {} using the {} menu.", noun, menu)};
}

bool start_positions_fit(float row_width, float all_label_width, float start_label_width, float item_spacing) {
  constexpr float kSwitchWidth = 28.9f;
  // Two labels, two switches, a fixed 8 and three gaps. Labels of 80 and 100 with a spacing of 8
  // need 180 + 57.8 + 8 + 24 = 269.8, so a row 270 wide fits and one 269 wide does not.
  const float needed = all_label_width + start_label_width + 2.0f * kSwitchWidth + 8.0f + 3.0f * item_spacing;
  return row_width >= needed;
}

std::size_t laser_sub_tab(const UiMemory& memory) {
  // A negative stored value becomes a very large index here and so reads as 0.
  const std::size_t index = memory.get_or(slots::toolpaths_tab_laser_sub_tab, 0);
  return index == 1 ? 1 : 0;
}

float laser_list_height(float bottom, float y) {
  // An edge that is not finite counts as a room of 1 and ends at the minimum of 184. With bottom
  // 900 and y 300 the room is 600 and the box 300; a room of 644 or more gives 344.
  const float room = std::isfinite(bottom - y) ? std::max(bottom - y, 1.0f) : 1.0f;
  return std::clamp(room - 300.0f, 184.0f, 344.0f);
}

float laser_list_bottom(const UiMemory& memory, float tab_bottom, float window_bottom) {
  const auto recorded = memory.get<float>(slots::right_panel_viewport_bottom);
  // A recorded value that is not finite is passed over like a missing one. The fallback edges are
  // not checked here, as laser_list_height copes with such a result.
  if (recorded && std::isfinite(*recorded)) return *recorded;
  return std::min(tab_bottom, window_bottom);
}

ScrollHeights list_scroll_heights(float available, bool framed) {
  float h = std::isfinite(available) ? std::max(available, 1.0f) : 1.0f;
  if (framed) h = std::min(h, 260.0f);
  // The lower bound is cut to h because std::clamp needs its low end no higher than its high end.
  // An h of 20 gives 20, an h of 50 gives 32 instead of 25, and a framed list with 400 available
  // gives 260 and 130.
  return {h, std::clamp(h / 2.0f, std::min(32.0f, h), h)};
}

}  // namespace app::toolpaths_tab
