/*
 * Keeps the project's layers, the per-layer lists beside them and everything that names a layer by
 * position in step when layers are moved, deleted or added. Moving and deleting both build a
 * renumbering and apply it on every sheet to shapes, toolpath selections and undo history, then
 * change the layer lists themselves. The keep-out part marks one layer as holding areas to avoid
 * and takes the shapes on such layers out of toolpaths' shape lists. Colours, visibility, locks
 * and keep-out flags may be shorter than the layer list, so they are padded or bounds-checked
 * before use.
 */
#include "core/document/project/layers.hpp"

#include <algorithm>
#include <numeric>

#include "core/document/project/project.hpp"

namespace core::project_store {

// One layer, matched by one entry in each of the three defaults below, so the lists start out
// parallel.
std::vector<std::string> default_layers() { return {"Layer 1"}; }

std::vector<LayerColor> default_layer_colors() { return {kDefaultLayerColor}; }

std::vector<bool> default_layer_visibility() { return {true}; }

std::vector<bool> default_layer_locked() { return {false}; }

// Entry i of the result is the new position of old layer i, and `to` is the position after the
// move. For four layers, moving 0 to 2 gives the order {1, 2, 0, 3} and so the result {2, 0, 1,
// 3}. A position out of range yields the identity.
std::vector<std::size_t> layer_move_new_indices(std::size_t count, std::size_t from, std::size_t to) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (from < count && to < count) {
    const std::size_t moved = order[from];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), moved);
  }
  std::vector<std::size_t> new_position(count);
  // `order` says which old layer sits at k; callers need the reverse, so the mapping is inverted.
  for (std::size_t k = 0; k < count; ++k) new_position[order[k]] = k;
  return new_position;
}

// The flags may be shorter or longer than the layer list. Missing flags count as unset, and flags
// beyond the last layer are ignored.
std::optional<std::size_t> first_keep_out_layer(std::size_t layer_count, const std::vector<bool>& keep_out) {
  const std::size_t end = std::min(layer_count, keep_out.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (keep_out[i]) return i;
  }
  return std::nullopt;
}

// Deleting 2 from {0, 2, 3} leaves {0, 2}: the deleted layer drops out and 3 moves down. Unlike a
// shape, a selection does not fall back to layer 0. The result is true even when positions only
// shifted.
bool drop_deleted_layer(std::vector<std::uint64_t>& layer_positions, std::uint64_t deleted) {
  bool changed = false;
  std::vector<std::uint64_t> kept;
  kept.reserve(layer_positions.size());
  for (std::uint64_t layer : layer_positions) {
    if (layer == deleted) {
      changed = true;
    } else if (layer > deleted) {
      kept.push_back(layer - 1);
      changed = true;
    } else {
      kept.push_back(layer);
    }
  }
  layer_positions = std::move(kept);
  return changed;
}

namespace {

// Entry k of the result is entry order[k] of `list`.
template <class T>
void reorder(std::vector<T>& list, const std::vector<std::size_t>& order) {
  // Each position in `order` must exist in `list`, as the lookup is unchecked.
  std::vector<T> out;
  out.reserve(order.size());
  for (std::size_t old_position : order) out.push_back(list[old_position]);
  list = std::move(out);
}

template <class T>
void make_parallel_and_reorder(std::vector<T>& list, const std::vector<std::size_t>& order, const T& fill) {
  // An empty list stays empty instead of being filled with defaults; a partly filled one is padded
  // first so that every position in `order` can be read.
  if (list.empty()) return;
  make_parallel(list, order.size(), fill);
  reorder(list, order);
}

template <class T>
void erase_entry(std::vector<T>& list, std::size_t index) {
  // A list too short to have an entry for the layer has nothing to erase.
  if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// A shape's layer after layer `deleted` went away: its own layer goes to 0,
// the ones above it down by one.
std::uint64_t layer_after_deletion(std::uint64_t layer, std::uint64_t deleted) {
  if (layer == deleted) return 0;
  if (layer > deleted) return layer - 1;
  return layer;
}

}  // namespace

// Applies `renumbering` to every shape, every toolpath's chosen layers and
// every recorded step on every sheet, so that the history keeps restoring
// shapes onto the layers they are on now.
void Project::renumber_layers_everywhere(const core::undo_manager::LayerRenumbering& renumbering) {
  (void)for_each_sheet([&](std::size_t) {
    // Either function may be empty, in which case that kind of reference stays as it is on this
    // sheet.
    if (renumbering.shape_layer) drawing().relabel_layers(renumbering.shape_layer);
    if (renumbering.selected_layers) {
      for (auto it = toolpaths().begin(); it != toolpaths().end(); ++it) {
        renumbering.selected_layers(it.value().vector_selected_layers);
      }
    }
    undo_manager().renumber_layers(renumbering);
  });
}

// A move that would change nothing, or names no layer, returns false and does not mark the project
// as changed.
bool Project::move_layer(std::size_t from, std::size_t to) {
  const std::size_t n = layers.size();
  if (from >= n || to >= n || from == to) return false;
  const std::vector<std::size_t> new_position = layer_move_new_indices(n, from, to);
  std::vector<std::size_t> order(n);
  // Turns old-to-new into new-to-old, the form `reorder` takes: {2, 0, 1, 3} becomes {1, 2, 0, 3}.
  for (std::size_t old_position = 0; old_position < n; ++old_position) order[new_position[old_position]] = old_position;

  reorder(layers, order);
  make_parallel_and_reorder(layer_colors, order, kDefaultLayerColor);
  make_parallel_and_reorder(layer_visibility, order, kPaddedLayerVisible);
  make_parallel_and_reorder(layer_locked, order, kPaddedLayerLocked);
  make_parallel_and_reorder(layer_keep_out, order, kPaddedLayerKeepOut);

  // Positions that name no layer are left as they are.
  const auto moved = [&](std::uint64_t layer) -> std::uint64_t { return layer < n ? new_position[layer] : layer; };
  renumber_layers_everywhere({moved, [&](std::vector<std::uint64_t>& chosen) {
                                for (auto& layer : chosen) layer = moved(layer);
                              }});
  // The current layer follows its layer to the new position instead of staying at the old number.
  if (current_layer < n) current_layer = new_position[current_layer];
  has_unsaved_changes = true;
  return true;
}

// Renumbers shapes and history only. The empty second function leaves toolpath selections alone,
// and the layer lists are not touched.
void Project::move_shapes_to_default_layer_on_layer_deletion(std::size_t index) {
  renumber_layers_everywhere({[&](std::uint64_t layer) { return layer_after_deletion(layer, index); }, {}});
  has_unsaved_changes = true;
}

bool Project::delete_layer(std::size_t index) {
  const std::size_t n = layers.size();
  // Layer 0 cannot go because shapes of a deleted layer are moved there.
  if (index == 0 || n < 2 || index >= n) return false;

  // Shapes and the layer selections of toolpaths follow the same rule, so a
  // toolpath that cuts by layer keeps cutting the layers it chose; the
  // deleted layer drops out of its selection.
  renumber_layers_everywhere({[&](std::uint64_t layer) { return layer_after_deletion(layer, index); },
                              [&](std::vector<std::uint64_t>& chosen) { drop_deleted_layer(chosen, index); }});

  erase_entry(layers, index);
  erase_entry(layer_colors, index);
  erase_entry(layer_visibility, index);
  erase_entry(layer_locked, index);
  erase_entry(layer_keep_out, index);
  // `index` is at least 1 here, so this cannot go below zero. If the deleted layer was current,
  // the one before it takes over: deleting 2 while on 2 selects 1.
  if (current_layer >= index) --current_layer;
  has_unsaved_changes = true;
  return true;
}

// Returns how many shapes changed. Positions that no longer name a shape are skipped, and all
// changes go into the history as one batch.
std::size_t Project::set_shapes_layer(const std::vector<std::size_t>& shape_indices, std::size_t layer) {
  if (layer >= layers.size()) return 0;
  // Steps are gathered apart from the real history, so a call that changes nothing leaves no empty
  // batch behind.
  UndoManager collected = UndoManager::collecting();
  std::size_t changed = 0;
  for (std::size_t index : shape_indices) {
    if (index >= drawing().shapes().size()) continue;
    core::drawing::Shape moved = drawing().shapes()[index];
    moved.layer_index = layer;
    if (drawing().modify_shape(index, std::move(moved), collected)) ++changed;
  }
  if (changed == 0) return 0;
  // Must follow the loop, since it looks at the layers the shapes are on now, and precede the
  // batch below, so that undoing the move also restores the toolpaths' shape lists.
  if (layer < layer_keep_out.size() && layer_keep_out[layer]) strip_keep_out_recording(&collected);
  undo_manager().add_batch_action(std::move(collected.undo_stack));
  has_unsaved_changes = true;
  return changed;
}

std::optional<std::size_t> Project::set_keep_out_enabled(bool on) {
  const std::size_t n = layers.size();
  // All lists must have exactly n entries before a layer is appended; otherwise the pushed values
  // would land at a different position from the new name.
  make_parallel(layer_colors, n, kDefaultLayerColor);
  make_parallel(layer_visibility, n, kPaddedLayerVisible);
  make_parallel(layer_locked, n, kPaddedLayerLocked);
  make_parallel(layer_keep_out, n, kPaddedLayerKeepOut);

  std::optional<std::size_t> keep_out = keep_out_layer();
  // With no keep-out layer there is nothing to hide, and switching off does not create one.
  if (!keep_out && !on) {
    keep_out_enabled = false;
    has_unsaved_changes = true;
    return std::nullopt;
  }
  if (!keep_out) {
    layers.emplace_back(kKeepOutLayerName);
    layer_colors.push_back(kKeepOutLayerColor);
    layer_visibility.push_back(true);
    layer_locked.push_back(false);
    layer_keep_out.push_back(true);
    // The old count is the position of the layer just appended.
    keep_out = n;
  }
  const std::size_t k = *keep_out;
  keep_out_enabled = on;
  // Switching on shows and unlocks the layer, switching off hides and locks it.
  layer_visibility[k] = on;
  layer_locked[k] = !on;
  if (on) {
    current_layer = k;
  } else if (current_layer == k) {
    // The layer has just been hidden and locked, so the current layer falls back to 0.
    current_layer = 0;
  }
  has_unsaved_changes = true;
  return k;
}

std::optional<std::size_t> Project::keep_out_layer() const {
  return first_keep_out_layer(layers.size(), layer_keep_out);
}

// Both are required: the switch alone has no effect without a flagged layer.
bool Project::keep_out_active() const { return keep_out_enabled && keep_out_layer().has_value(); }

// Collects shapes on every flagged layer of the active sheet, whether or not keep-out is switched
// on. The ascending order matters, because stripping searches the result by bisection.
std::vector<std::size_t> Project::keep_out_shape_indices() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < drawing().shapes().size(); ++i) {
    const std::uint64_t layer = drawing().shapes()[i].layer_index;
    if (layer < layer_keep_out.size() && layer_keep_out[layer]) out.push_back(i);
  }
  return out;
}

// Works on the active sheet and returns the number of list entries removed. A null `history`
// strips without recording; otherwise each changed toolpath gets one update step.
std::size_t Project::strip_keep_out_recording(UndoManager* history) {
  if (!keep_out_layer()) return 0;
  const std::vector<std::size_t> keep_out = keep_out_shape_indices();  // ascending
  if (keep_out.empty()) return 0;
  auto is_keep_out = [&](std::uint64_t index) {
    return std::binary_search(keep_out.begin(), keep_out.end(), static_cast<std::size_t>(index));
  };

  std::size_t removed = 0;
  std::size_t position = 0;
  // `position` also advances past skipped toolpaths, because the recorded step needs the place in
  // the full list.
  for (auto it = toolpaths().begin(); it != toolpaths().end(); ++it, ++position) {
    Toolpath& toolpath = it.value();
    if (std::none_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(), is_keep_out)) continue;
    std::optional<Toolpath> before;
    // The copy has to be taken before the erase below, or the step would have no old list to
    // restore.
    if (history) before = toolpath;
    const std::size_t size_before = toolpath.shape_indices.size();
    std::erase_if(toolpath.shape_indices, is_keep_out);
    removed += size_before - toolpath.shape_indices.size();
    if (history) {
      const bool visible = toolpath_shown(it->first);
      const bool tool_is_imperial = toolpath_tool_in_inches(it->first);
      history->add_toolpath_updated_action(it->first, it->first, std::move(*before), toolpath, visible, visible,
                                           tool_is_imperial, tool_is_imperial, position);
    }
  }
  return removed;
}

// Covers every sheet, and the null history means these removals cannot be undone step by step.
std::size_t Project::strip_keep_out_from_toolpaths() {
  std::size_t removed = 0;
  (void)for_each_sheet([&](std::size_t) { removed += strip_keep_out_recording(nullptr); });
  return removed;
}

// `index` is the position the shape had before deletion. Deleting 3 turns {1, 3, 5} into {1, 4}.
// For several deletions, one call each from the highest position down keeps the remaining indices
// valid.
void Project::update_toolpath_indices_after_shape_deletion(std::size_t index) {
  for (auto it = toolpaths().begin(); it != toolpaths().end(); ++it) {
    Toolpath& toolpath = it.value();
    std::vector<std::uint64_t> kept;
    kept.reserve(toolpath.shape_indices.size());
    for (std::uint64_t shape : toolpath.shape_indices) {
      if (shape == index) continue;
      kept.push_back(shape > index ? shape - 1 : shape);
    }
    toolpath.shape_indices = std::move(kept);
    if (toolpath.shape_indices.empty()) toolpath.gcode.clear();
  }
  has_unsaved_changes = true;
}

}  // namespace core::project_store
