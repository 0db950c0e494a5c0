#pragma once
// A least-recently-used map from 64-bit keys to values with a fixed
// capacity: the generation service's caches. Not locked; each cache wraps
// one in its own mutex.
//
// `order` lists every key of `map` exactly once, the least recently used at
// the front. A lookup that hits and an insert move the key to the back; a
// new key evicts from the front while the map is full, never itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    touch(key);
    return &it->second;
  }

  // Stores the value: a present key is replaced and refreshed without
  // eviction; a new key first evicts the oldest while the map is full.
  void insert(std::uint64_t key, V value) {
    if (const auto it = map_.find(key); it != map_.end()) {
      it->second = std::move(value);
      touch(key);
      return;
    }
    while (map_.size() >= capacity_ && !order_.empty()) {
      map_.erase(order_.front());
      order_.pop_front();
    }
    map_.emplace(key, std::move(value));
    order_.push_back(key);
  }

  bool contains(std::uint64_t key) const { return map_.contains(key); }

  void remove(std::uint64_t key) {
    map_.erase(key);
    std::erase(order_, key);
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
  void touch(std::uint64_t key) {
    std::erase(order_, key);
    order_.push_back(key);
  }

  std::unordered_map<std::uint64_t, V> map_;
  std::deque<std::uint64_t> order_;
  std::size_t capacity_;
};

}  // namespace app::generation_service
