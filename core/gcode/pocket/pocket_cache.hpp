#pragma once
// The pocket body of one polygon for one configuration: rest machining after
// a larger tool, or offset or zigzag roughing, then the finishing contour.
// Bodies are kept in a process-wide store of at most 256 entries keyed by a
// hash of the oriented polygon and every configuration field the pocket
// generators read; both orientations of one polygon share an entry.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/gcode/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// The key of an (already oriented) polygon and a configuration.
std::uint64_t pocket_cache_key(const PolygonF64& oriented, const core::gcode::gcode::GCodeConfig& config);

// A bounded map of bodies: when full, storing a new key first removes one
// other entry (the first the map yields); a present key is replaced.
class PocketBodyCache {
 public:
  explicit PocketBodyCache(std::size_t capacity = 256) : capacity_(capacity) {}
  std::optional<std::string> find(std::uint64_t key) const;
  void store(std::uint64_t key, const std::string& body);
  std::size_t size() const;
  bool contains(std::uint64_t key) const;
  // Forgets every body (a new project was made or opened).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::string> bodies_;
  std::size_t capacity_;
};

// The process-wide store.
PocketBodyCache& pocket_body_cache();

// The body from the store, generated and stored when absent. Runs at the
// calling thread's precision multiplier.
std::string generate_pocket_gcode_in_clipper_units(const PolygonF64& polygon,
                                                   const core::gcode::gcode::GCodeConfig& config);

// The same without the store, on an oriented polygon.
std::string generate_pocket_gcode_uncached(const PolygonF64& oriented, const core::gcode::gcode::GCodeConfig& config);

}  // namespace core::gcode::pocket
