#pragma once
// Bodies of recent saves as they were put in the controller's words
// (plunged_and_posted of export_posting.hpp), kept so that saving the same
// toolpaths again with the same definition and settings reads no body a
// second time. An entry is found by a hash of the body and then compared in
// full with everything plunged_and_posted reads (the body, the plunge
// height and its flag, the decimals, the whole definition, the unit, the
// numbering and the change message), so two inputs of one hash never share
// a result. The store is bounded by entries and by bytes; the entry used
// least recently goes first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/gcode/saving/export_posting.hpp"
#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::format_toolpaths_for_saving {

class PostedBodyCache {
 public:
  using Hash = std::uint64_t (*)(std::string_view body);
  static constexpr std::size_t kEntries = 1024;
  static constexpr std::size_t kBytes = std::size_t{96} << 20;

  explicit PostedBodyCache(std::size_t max_entries = kEntries, std::size_t max_bytes = kBytes,
                           Hash hash = nullptr);
  PostedBodyCache(const PostedBodyCache&) = delete;
  PostedBodyCache& operator=(const PostedBodyCache&) = delete;

  // What plunged_and_posted gives for these arguments: the kept result, or
  // one made now and kept when it fits. Safe to call from several threads.
  std::shared_ptr<const PlungedAndPosted> posted(std::string_view body, bool plunge, std::uint64_t decimals,
                                                 float height, const post_processor::types::PostProcessor& post,
                                                 bool is_inch, std::optional<bool> compact_numbered,
                                                 const ChangeMessage* change);

  // The kept result for these arguments, or none; counts as a use.
  std::shared_ptr<const PlungedAndPosted> find(std::string_view body, bool plunge, std::uint64_t decimals,
                                               float height, const post_processor::types::PostProcessor& post,
                                               bool is_inch, std::optional<bool> compact_numbered,
                                               const ChangeMessage* change);

  std::size_t size() const;
  std::size_t bytes() const;
  // Forgets every result.
  void clear();

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::string body;
    bool plunge = false;
    std::uint64_t decimals = 0;
    std::uint32_t height_bits = 0;
    std::shared_ptr<const post_processor::types::PostProcessor> post;
    bool is_inch = false;
    std::optional<bool> compact_numbered;
    std::optional<ChangeMessage> change;
    std::shared_ptr<const PlungedAndPosted> result;
    std::size_t bytes = 0;
  };
  using Order = std::list<Entry>;

  // The entry kept for the arguments, moved to the front; the caller holds
  // the lock.
  std::shared_ptr<const PlungedAndPosted> kept(std::uint64_t hash, std::string_view body, bool plunge,
                                               std::uint64_t decimals, std::uint32_t height_bits,
                                               const post_processor::types::PostProcessor& post, bool is_inch,
                                               std::optional<bool> compact_numbered, const ChangeMessage* change);
  bool matches(const Entry& entry, std::string_view body, bool plunge, std::uint64_t decimals,
               std::uint32_t height_bits, const post_processor::types::PostProcessor& post, bool is_inch,
               std::optional<bool> compact_numbered, const ChangeMessage* change) const;
  void drop_least_recent();

  mutable std::mutex mutex_;
  Order order_;  // most recently used first
  std::unordered_multimap<std::uint64_t, Order::iterator> by_hash_;
  std::size_t bytes_ = 0;
  std::size_t max_entries_;
  std::size_t max_bytes_;
  Hash hash_;
};

// The store of the process.
PostedBodyCache& posted_body_cache();

}  // namespace core::gcode::format_toolpaths_for_saving
