#pragma once

// Placing a new entry at a given place of an insertion-ordered map
// (tsl::ordered_map and the like).

#include <cstddef>
#include <utility>

namespace core::project_store {

// Puts `entry` at `position` in the map's order (at the end when the
// position is past the last entry); the entries from there on move one
// place down. The key must not be in the map yet.
//
// The map is rebuilt in order rather than shifted with the map's own
// insert_at_position: that one, in the packaged version, leaves the
// entries after the position unfindable by key in some table sizes (three
// entries and an insertion at 1, for one), so later lookups by name miss
// toolpaths that are still listed.
template <class Map>
void insert_in_order(Map& map, std::size_t position, typename Map::value_type entry) {
  if (position >= map.size()) {
    map.insert(std::move(entry));
    return;
  }
  Map rebuilt;
  rebuilt.reserve(map.size() + 1);
  std::size_t index = 0;
  for (auto it = map.begin(); it != map.end(); ++it, ++index) {
    if (index == position) rebuilt.insert(std::move(entry));
    rebuilt.insert({it->first, std::move(it.value())});
  }
  map = std::move(rebuilt);
}

}  // namespace core::project_store
