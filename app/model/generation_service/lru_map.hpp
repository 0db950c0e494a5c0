#pragma once
// A least-recently-used map from 64-bit keys to values with a fixed
// capacity: the generation service's caches. Not locked; each cache wraps
// one in its own mutex.
//
// `order` lists every key of `map` exactly once, the least recently used at
// the front, and each entry keeps its place in it, so that a hit moves its
// key without a search. A lookup that hits and an insert move the key to the
// back; a new key evicts from the front while the map is full, never itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <unordered_map>
#include <vector>

namespace app::generation_service {

template <class V>
class LruMap {
 public:
  explicit LruMap(std::size_t capacity) : capacity_(capacity) { map_.reserve(std::min<std::size_t>(capacity, 64)); }

  // The value under the key, refreshed; nullptr and no change on a miss.
  V* get(std::uint64_t key) {
    const auto it = map_.find(key);
    if (it == map_.end()) return nullptr;
    touch(it->second);
    return &it->second.value;
  }

  // Stores the value: a present key is replaced and refreshed without
  // eviction; a new key first evicts the oldest while the map is full.
  void insert(std::uint64_t key, V value) {
    if (const auto it = map_.find(key); it != map_.end()) {
      it->second.value = std::move(value);
      touch(it->second);
      return;
    }
    while (map_.size() >= capacity_ && !order_.empty()) {
      map_.erase(order_.front());
      order_.pop_front();
    }
    order_.push_back(key);
    map_.emplace(key, Entry{std::move(value), std::prev(order_.end())});
  }

  bool contains(std::uint64_t key) const { return map_.contains(key); }

  void remove(std::uint64_t key) {
    const auto it = map_.find(key);
    if (it == map_.end()) return;
    order_.erase(it->second.place);
    map_.erase(it);
  }

  void clear() {
    map_.clear();
    order_.clear();
  }

  std::size_t size() const { return map_.size(); }
  std::size_t capacity() const { return capacity_; }
  // The keys from least to most recently used.
  std::vector<std::uint64_t> keys_by_age() const { return {order_.begin(), order_.end()}; }

 private:
  struct Entry {
    V value;
    std::list<std::uint64_t>::iterator place;  // the key in `order_`
  };

  void touch(Entry& entry) { order_.splice(order_.end(), order_, entry.place); }

  std::unordered_map<std::uint64_t, Entry> map_;
  std::list<std::uint64_t> order_;
  std::size_t capacity_;
};

}  // namespace app::generation_service
