#pragma once
// The pocket body of one polygon for one configuration: rest machining after
// a larger tool, or offset or zigzag roughing, then the finishing contour.
// Bodies are kept in a process-wide store of at most 256 entries keyed by
// the oriented polygon, every configuration field the pocket generators read
// and the precision multiplier; both orientations of one polygon share an
// entry. Entries are found by a hash of the key and then compared in full,
// so two keys of one hash never share a body.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/pocket/region_ops.hpp"

namespace core::gcode::pocket {

// The key of an (already oriented) polygon and a configuration under a
// precision multiplier: the bytes of every point and of every field read.
std::string pocket_cache_key(const PolygonF64& oriented, const core::gcode::gcode::GCodeConfig& config,
                             double multiplier);

// The hash a store files its keys under.
std::uint64_t pocket_cache_key_hash(std::string_view key);

// A bounded map of bodies: when full, storing a new key first removes one
// other entry (the first the map yields); a present key is replaced.
class PocketBodyCache {
 public:
  using Hash = std::uint64_t (*)(std::string_view key);
  explicit PocketBodyCache(std::size_t capacity = 256, Hash hash = pocket_cache_key_hash)
      : bodies_(0, KeyHash{hash}), capacity_(capacity) {}
  std::optional<std::string> find(const std::string& key) const;
  void store(const std::string& key, const std::string& body);
  std::size_t size() const;
  bool contains(const std::string& key) const;
  // Forgets every body (a new project was made or opened).
  void clear();

 private:
  struct KeyHash {
    Hash hash;
    std::size_t operator()(const std::string& key) const { return static_cast<std::size_t>(hash(key)); }
  };

  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string, KeyHash> bodies_;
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
