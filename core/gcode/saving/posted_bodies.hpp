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
//
// A body that is a toolpath's stored text with its comments taken out
// (strip_gcode_comments) may be given with that stored text; its entry then
// also answers find_stored, which knows the stored text by its shared
// buffer and so reads neither the text nor the body again.
//
// Threads asking at the same time for one result make it once: the first
// posts the body, the others wait for its result (or its fault).

#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/gcode/saving/export_posting.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/shared_text.hpp"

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
  // `stored`, when given, is the text `body` was made from by taking out
  // its comments and nothing else; the entry remembers it for find_stored.
  // `known_hash`, when given, is hash_of(body), worked out before.
  std::shared_ptr<const PlungedAndPosted> posted(std::string_view body, bool plunge, std::uint64_t decimals,
                                                 float height, const post_processor::types::PostProcessor& post,
                                                 bool is_inch, std::optional<bool> compact_numbered,
                                                 const ChangeMessage* change,
                                                 const core_types::SharedText* stored = nullptr,
                                                 std::optional<std::uint64_t> known_hash = std::nullopt);

  // The kept result for these arguments, or none; counts as a use.
  // `stored` and `known_hash` are as for posted.
  std::shared_ptr<const PlungedAndPosted> find(std::string_view body, bool plunge, std::uint64_t decimals,
                                               float height, const post_processor::types::PostProcessor& post,
                                               bool is_inch, std::optional<bool> compact_numbered,
                                               const ChangeMessage* change,
                                               const core_types::SharedText* stored = nullptr,
                                               std::optional<std::uint64_t> known_hash = std::nullopt);

  // The hash the store knows `body` by, for a caller that asks find and
  // then posted for one body to read it once.
  std::uint64_t hash_of(std::string_view body) const { return hash_(body); }

  // The kept result and the body it was made from, for the body that
  // `stored` gives without its comments, found by the stored text's buffer
  // (an equal text in another buffer is not found); counts as a use.
  struct StoredFound {
    std::shared_ptr<const PlungedAndPosted> result;  // none when nothing is kept
    std::shared_ptr<const std::string> body;
  };
  StoredFound find_stored(const core_types::SharedText& stored, bool plunge, std::uint64_t decimals, float height,
                          const post_processor::types::PostProcessor& post, bool is_inch,
                          std::optional<bool> compact_numbered, const ChangeMessage* change);

  std::size_t size() const;
  std::size_t bytes() const;
  // Forgets every result.
  void clear();

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::shared_ptr<const std::string> body;
    core_types::SharedText stored;  // the text the body was made from, when known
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

  // A result being made on some thread. What it points to is the posting
  // thread's and lives while the posting is listed.
  struct Posting {
    std::uint64_t hash = 0;
    std::string_view body;
    bool plunge = false;
    std::uint64_t decimals = 0;
    std::uint32_t height_bits = 0;
    const post_processor::types::PostProcessor* post = nullptr;
    bool is_inch = false;
    std::optional<bool> compact_numbered;
    const ChangeMessage* change = nullptr;
    std::shared_future<std::shared_ptr<const PlungedAndPosted>> result;
  };

  // The entry kept for the arguments, moved to the front and given
  // `stored` when that is known; the caller holds the lock.
  std::shared_ptr<const PlungedAndPosted> kept(std::uint64_t hash, std::string_view body, bool plunge,
                                               std::uint64_t decimals, std::uint32_t height_bits,
                                               const post_processor::types::PostProcessor& post, bool is_inch,
                                               std::optional<bool> compact_numbered, const ChangeMessage* change,
                                               const core_types::SharedText* stored);
  bool matches_settings(const Entry& entry, bool plunge, std::uint64_t decimals, std::uint32_t height_bits,
                        const post_processor::types::PostProcessor& post, bool is_inch,
                        std::optional<bool> compact_numbered, const ChangeMessage* change) const;
  // Makes the entry the one found by `stored`'s buffer; the caller holds
  // the lock.
  void remember_stored(Order::iterator entry, const core_types::SharedText& stored);
  void forget_stored(Order::iterator entry);
  void drop_least_recent();

  mutable std::mutex mutex_;
  Order order_;  // most recently used first
  std::unordered_multimap<std::uint64_t, Order::iterator> by_hash_;
  // Entries by the buffer of the stored text they were made from; each
  // entry holds its stored text, so a buffer listed here is alive.
  std::unordered_multimap<const char*, Order::iterator> by_stored_;
  std::list<Posting> postings_;  // results being made now
  std::size_t bytes_ = 0;
  std::size_t max_entries_;
  std::size_t max_bytes_;
  Hash hash_;
};

// The store of the process.
PostedBodyCache& posted_body_cache();

}  // namespace core::gcode::format_toolpaths_for_saving
