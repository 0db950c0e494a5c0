#pragma once
// Layers of a project. They are kept as parallel lists on the project
// (names, colours, visibility, lock and keep-out flags), entry i of each
// belonging to layer i; shapes and toolpaths refer to a layer by its
// position. The operations that change layers and keep-out state are members
// of `Project` and `ProjectStore` (their bodies are in layers.cpp); this
// header holds the defaults, the constants and the index arithmetic they
// share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::project_store {

// Red, green, blue, alpha.
using LayerColor = std::array<std::uint8_t, 4>;

// The default layer's colour, also what a padded colour entry gets.
inline constexpr LayerColor kDefaultLayerColor{173, 216, 230, 255};
// Name and colour of the keep-out layer made when keep-out is switched on.
inline constexpr std::string_view kKeepOutLayerName = "Keep-out";
inline constexpr LayerColor kKeepOutLayerColor{214, 69, 65, 255};

// Fill values of padded entries.
inline constexpr bool kPaddedLayerVisible = true;
inline constexpr bool kPaddedLayerLocked = false;
inline constexpr bool kPaddedLayerKeepOut = false;

// One layer, "Layer 1".
std::vector<std::string> default_layers();
// One colour, the default layer colour.
std::vector<LayerColor> default_layer_colors();
// One entry, shown.
std::vector<bool> default_layer_visibility();
// One entry, unlocked.
std::vector<bool> default_layer_locked();

// For each old layer position, its position after the layer at `from` is
// taken out and put back at `to` (a position in the shortened order). When
// `from` or `to` is not below `count`, every layer keeps its place.
std::vector<std::size_t> layer_move_new_indices(std::size_t count, std::size_t from, std::size_t to);

// Pads `list` at the end with `fill` up to `count` entries, or cuts it there.
template <class T>
void make_parallel(std::vector<T>& list, std::size_t count, const T& fill) {
  list.resize(count, fill);
}

// The first layer below `layer_count` whose keep-out entry is set; a missing
// entry counts as not set.
std::optional<std::size_t> first_keep_out_layer(std::size_t layer_count, const std::vector<bool>& keep_out);

// Rewrites a list of layer positions after the layer `deleted` went away:
// entries naming it are dropped, higher ones move down by one, the order of
// the rest is kept. Returns whether anything changed.
bool drop_deleted_layer(std::vector<std::uint64_t>& layer_positions, std::uint64_t deleted);

}  // namespace core::project_store
