#pragma once
// The interface's toolpaths behind a stamp that tells, cheaply, whether any
// of them changed. The map is read freely; it changes only through edit()
// or an assignment, and both give the map a stamp no other content ever
// had. A copy carries the content and so keeps the stamp; a map moved from
// gets a new one. Caches that depend on nothing but the toolpaths keep what
// they made while the stamp stays.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::toolpath_model {

class StoredToolpaths {
 public:
  using const_iterator = ToolpathMap::const_iterator;

  StoredToolpaths();
  StoredToolpaths(ToolpathMap toolpaths);  // NOLINT: a map reads as its stored form
  StoredToolpaths(const StoredToolpaths&) = default;
  StoredToolpaths& operator=(const StoredToolpaths&) = default;
  StoredToolpaths(StoredToolpaths&& other) noexcept;
  StoredToolpaths& operator=(StoredToolpaths&& other) noexcept;
  StoredToolpaths& operator=(ToolpathMap toolpaths);

  // --- reading ----------------------------------------------------------------
  const ToolpathMap& map() const { return map_; }
  operator const ToolpathMap&() const { return map_; }  // NOLINT: read where a map is asked for
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  const_iterator find(const std::string& name) const { return map_.find(name); }
  bool contains(const std::string& name) const { return map_.find(name) != map_.end(); }
  std::size_t count(const std::string& name) const { return map_.count(name); }
  const Toolpath& at(const std::string& name) const { return map_.at(name); }
  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  const_iterator nth(std::size_t index) const { return map_.nth(index); }
  bool operator==(const StoredToolpaths& other) const { return map_ == other.map_; }
  bool operator==(const ToolpathMap& other) const { return map_ == other; }

  // The stamp of the content as it stands.
  std::uint64_t stamp() const { return stamp_; }

  // --- changing -----------------------------------------------------------------
  // The map to change, under a new stamp. Take it where the change is made
  // and let it go with the change: a change made through a reference kept
  // past a reading of the stamp goes unseen.
  ToolpathMap& edit();

 private:
  ToolpathMap map_;
  std::uint64_t stamp_;
};

}  // namespace app::toolpath_model
