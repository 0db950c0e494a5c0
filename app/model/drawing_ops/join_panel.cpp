/*
 * Turns a tolerance text and a list of shape indices into shapes whose nearby ends meet, and then
 * into one path where a merge succeeds. The list comes from sync_join_list, which makes the
 * interface memory and the panel's pick set agree, and goes on to join_listed_open_ends. There
 * snap_ends_pass runs repeatedly on a copy of the drawing's shapes, grouping ends by union-find,
 * until a pass changes nothing or the cap is reached. The drawing itself is written only
 * afterwards, so a run that moves no end leaves it and the undo history alone.
 */
#include "app/model/drawing_ops/join_panel.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "app/model/base/number_text.hpp"
#include "app/model/drawing_ops/join_open_ends.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/undo/one_step.hpp"

namespace app::drawing_ops {

using core::drawing::Arc;
using core_types::units::Unit;
using ui_memory::Id;

namespace {

// Snapping may not settle: two arcs that meet at both ends but have different chords can drift by
// the same amount in every pass. The cap ends such a run, and the result of the last pass is kept.
constexpr std::size_t kMaxPasses = 20;

float default_tolerance(Unit unit) { return unit == Unit::Inch ? 0.005f : 0.1f; }

}  // namespace

// The first loop finds the root; the second walks the same path again to repoint it, which needs
// the root to be known. With parents {0, 0, 1, 2, 4} and i = 3 the root is 0, and entries 3 and 2
// are rewritten to 0. A root must be its own parent, or the first loop would not end.
std::size_t find_root(std::vector<std::size_t>& parents, std::size_t i) {
  std::size_t root = i;
  while (parents[root] != root) root = parents[root];
  while (parents[i] != root) {
    const std::size_t next = parents[i];
    parents[i] = root;
    i = next;
  }
  return root;
}

std::string filter_tolerance_text(std::string_view text, Unit unit) {
  const std::size_t max_decimals = unit == Unit::Inch ? 4 : 3;
  std::string out;
  bool point = false;
  std::size_t decimals = 0;
  for (char c : text) {
    if (c == '.') {
      if (point) continue;
      point = true;
      out.push_back(c);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Only digits after the point count against the limit, so the whole part may have any
      // length.
      if (point) {
        if (decimals == max_decimals) continue;
        ++decimals;
      }
      out.push_back(c);
    }
  }
  return out;
}

float tolerance_from_text(std::string_view text, Unit unit) {
  const std::optional<float> read = number_text::read_trimmed_number(text);
  if (!read || !std::isfinite(*read) || !(*read > 0.0f)) return default_tolerance(unit);
  return *read;
}

bool snap_ends_pass(std::vector<core::drawing::Shape>& shapes, std::span<const std::size_t> listed,
                    float tolerance) {
  const std::vector<EndpointRef> ends = collect_endpoints(shapes, listed);
  if (ends.size() < 2) return false;

  std::vector<std::size_t> parents(ends.size());
  for (std::size_t k = 0; k < parents.size(); ++k) parents[k] = k;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    for (std::size_t j = i + 1; j < ends.size(); ++j) {
      const double gap = std::hypot(static_cast<double>(ends[j].point.x) - ends[i].point.x,
                                    static_cast<double>(ends[j].point.y) - ends[i].point.y);
      // Negated so that a NaN gap, which compares false, does not link two ends.
      if (!(gap <= tolerance)) continue;
      const std::size_t ri = find_root(parents, i);
      const std::size_t rj = find_root(parents, j);
      // Links whole groups, so two ends can share one while further apart than the tolerance. For
      // ends at x = 0, 0.08 and 0.16 with tolerance 0.1, the outer two join through the middle one
      // and all three go to 0.08.
      if (ri != rj) parents[rj] = ri;
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> groups;
  for (std::size_t k = 0; k < ends.size(); ++k) groups[find_root(parents, k)].push_back(k);
  std::map<std::size_t, Point> targets;
  for (const auto& [root, members] : groups) {
    if (members.size() < 2) continue;
    double x = 0.0;
    double y = 0.0;
    for (std::size_t k : members) {
      x += ends[k].point.x;
      y += ends[k].point.y;
    }
    const Point average{static_cast<float>(x / static_cast<double>(members.size())),
                        static_cast<float>(y / static_cast<double>(members.size()))};
    for (std::size_t k : members) targets[k] = average;
  }
  if (targets.empty()) return false;

  std::map<std::size_t, core::drawing::Shape> working;
  std::set<std::size_t> moved_whole;
  std::map<std::size_t, std::vector<std::size_t>> arc_ends;  // arc shape → its targeted ends
  for (const auto& [k, target] : targets) {
    const EndpointRef& end = ends[k];
    if (end.kind == EndKind::arc_start || end.kind == EndKind::arc_end) arc_ends[end.shape_index].push_back(k);
  }
  for (const auto& [index, own] : arc_ends) {
    // If only one end has a target, or the rigid move returns false, the arc stays out of
    // moved_whole and its ends go through the loop below instead.
    if (own.size() != 2 || !std::holds_alternative<Arc>(shapes[index].geometry)) continue;
    core::drawing::Shape moved = shapes[index];
    if (move_arc_rigidly(std::get<Arc>(moved.geometry), ends[own[0]].point, targets.at(own[0]), ends[own[1]].point,
                         targets.at(own[1]))) {
      working.insert_or_assign(index, std::move(moved));
      moved_whole.insert(index);
    }
  }
  ArcShiftSums arc_shifts;
  for (const auto& [k, target] : targets) {
    const EndpointRef& end = ends[k];
    if (moved_whole.contains(end.shape_index)) continue;
    // The shape is copied for its first targeted end; a second end gets the same copy back, so
    // both edits are kept.
    auto it = working.try_emplace(end.shape_index, shapes[end.shape_index]).first;
    apply_endpoint_target(it->second.geometry, end, arc_shifts, target);
  }
  // Applied after the loop because an arc may have gathered more than one shift. The centre moves
  // by their mean: sum_x 0.06 with count 2 moves it by 0.03.
  for (const auto& [index, shift] : arc_shifts) {
    if (shift.count == 0) continue;
    auto it = working.find(index);
    if (it == working.end()) continue;
    if (auto* arc = std::get_if<Arc>(&it->second.geometry)) {
      arc->center_x = static_cast<float>(arc->center_x + shift.sum_x / static_cast<double>(shift.count));
      arc->center_y = static_cast<float>(arc->center_y + shift.sum_y / static_cast<double>(shift.count));
    }
  }
  bool changed = false;
  for (auto& [index, shape] : working) {
    // Ends that already coincide still form a group, but their average is where they are, so the
    // shape compares equal. This is what lets repeated passes come to an end.
    if (shape == shapes[index]) continue;
    shapes[index] = std::move(shape);
    changed = true;
  }
  return changed;
}

std::vector<std::size_t> sync_join_list(ui_memory::UiMemory& memory, state::JoinPanel& panel) {
  std::vector<std::size_t> list = memory.get_or<std::vector<std::size_t>>(slots::join_selected_indices, {});
  if (list.empty() && panel.picks) list.assign(panel.picks->begin(), panel.picks->end());
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  // Gives the optional a value even when the list is empty; close_join_panel is what resets it.
  panel.picks.emplace(list.begin(), list.end());
  memory.set<std::vector<std::size_t>>(slots::join_selected_indices, list);
  return list;
}

void close_join_panel(ui_memory::UiMemory& memory, state::JoinPanel& panel) {
  panel.picks.reset();
  memory.remove(slots::join_selected_indices);
  memory.remove(slots::join_status_message);
}

bool join_listed_open_ends(core::project_store::ProjectStore& project, toolpath_sync::ToolpathStore& toolpaths,
                           ui_memory::UiMemory& memory, state::JoinPanel& panel, std::vector<std::size_t>& listed,
                           Unit unit) {
  const float tolerance = tolerance_from_text(panel.tolerance_text, unit);
  if (listed.empty()) return false;

  core::drawing::Drawing& drawing = project.project.drawing();
  std::vector<core::drawing::Shape> copy = drawing.shapes();
  bool any_pass_changed = false;
  // A group's average can land within the tolerance of an end that was out of reach before, so one
  // pass is not always enough.
  for (std::size_t pass = 0; pass < kMaxPasses; ++pass) {
    if (!snap_ends_pass(copy, listed, tolerance)) break;
    any_pass_changed = true;
  }
  if (!any_pass_changed) return false;

  // The merge below gets the list in the caller's order; this sorted copy makes sure a shape is
  // modified at most once.
  std::vector<std::size_t> ascending = listed;
  std::sort(ascending.begin(), ascending.end());
  ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
  // The snapped ends and the merge into one path are one undo step.
  std::size_t replaced = 0;
  std::optional<std::size_t> joined;
  core::undo_manager::record_as_one_step(project.project.undo_manager(), [&] {
    for (std::size_t index : ascending) {
      if (index >= drawing.shapes().size() || index >= copy.size()) continue;
      if (drawing.modify_shape(index, copy[index], project.project.undo_manager())) ++replaced;
    }
    // Must follow the modifications, because the merge works on the drawing and needs the snapped
    // ends there.
    if (replaced > 0) joined = merge_selection_into_joined_path(project, toolpaths, listed, tolerance);
  });
  if (replaced == 0) return false;

  // Without a merged path the snapped shapes stay, and the list, picks and canvas selection keep
  // their values. With one, the old indices no longer describe the drawing, so the caller's list
  // is replaced too.
  if (joined) {
    listed = {*joined};
    panel.picks.emplace(listed.begin(), listed.end());
    memory.set<std::vector<std::size_t>>(slots::join_selected_indices, listed);
    memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, listed);
  }
  return true;
}

}  // namespace app::drawing_ops
