#include "app/model/toolpath_model/stored_toolpaths.hpp"

#include <atomic>
#include <utility>

namespace app::toolpath_model {
namespace {

// Stamps are handed out once in the life of the program, from any thread
// (copies of the store travel to generation threads).
std::uint64_t fresh_stamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

StoredToolpaths::StoredToolpaths() : stamp_(fresh_stamp()) {}

StoredToolpaths::StoredToolpaths(ToolpathMap toolpaths) : map_(std::move(toolpaths)), stamp_(fresh_stamp()) {}

StoredToolpaths::StoredToolpaths(StoredToolpaths&& other) noexcept
    : map_(std::move(other.map_)), stamp_(std::exchange(other.stamp_, fresh_stamp())) {}

StoredToolpaths& StoredToolpaths::operator=(StoredToolpaths&& other) noexcept {
  if (this == &other) return *this;
  map_ = std::move(other.map_);
  stamp_ = std::exchange(other.stamp_, fresh_stamp());
  return *this;
}

StoredToolpaths& StoredToolpaths::operator=(ToolpathMap toolpaths) {
  map_ = std::move(toolpaths);
  stamp_ = fresh_stamp();
  return *this;
}

ToolpathMap& StoredToolpaths::edit() {
  stamp_ = fresh_stamp();
  return map_;
}

}  // namespace app::toolpath_model
