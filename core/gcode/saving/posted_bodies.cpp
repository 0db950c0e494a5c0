/*
 * Keeps posted results in a list ordered by last use, with one index by body hash and another by
 * the buffer of the stored text. A request first looks for a kept entry, then for the same work
 * under way on another thread, and only then posts the body itself, outside the lock. The list,
 * both indexes, the postings and the byte total change together under one mutex, and the private
 * helpers expect it to be held. Both indexes hold list iterators, so an entry must leave them
 * before it leaves the list.
 */
#include "core/gcode/saving/posted_bodies.hpp"

#include <bit>
#include <exception>
#include <functional>
#include <iterator>
#include <utility>

namespace core::gcode::format_toolpaths_for_saving {

namespace posted_bodies {

// std::hash values may differ between runs of a program, which is enough for a store that lives
// only in memory.
std::uint64_t body_hash(std::string_view body) { return std::hash<std::string_view>{}(body); }

// Counts the texts and the tail places, not the fixed size of the structures, so the byte limit is
// an estimate of the memory held.
std::size_t bytes_of(const PlungedAndPosted& result) {
  std::size_t bytes = result.posted.size();
  if (result.plunged) bytes += result.plunged->size();
  if (result.compacted) {
    bytes += result.compacted->tail.size() + result.compacted->tail_places.size() * sizeof(std::uint32_t);
  }
  return bytes;
}

bool same_change(const ChangeMessage* kept, const ChangeMessage* asked) {
  // Two missing messages are the same, while a missing one and a given one differ.
  if (kept == nullptr || asked == nullptr) return kept == nullptr && asked == nullptr;
  return kept->message == asked->message && kept->stop == asked->stop && kept->t_word == asked->t_word;
}

bool same_change(const std::optional<ChangeMessage>& kept, const ChangeMessage* asked) {
  return same_change(kept ? &*kept : nullptr, asked);
}

}  // namespace posted_bodies

// Without a hash given, the store uses body_hash.
PostedBodyCache::PostedBodyCache(std::size_t max_entries, std::size_t max_bytes, Hash hash)
    : max_entries_(max_entries), max_bytes_(max_bytes), hash_(hash ? hash : posted_bodies::body_hash) {}

// Compares everything except the body, which the caller must settle: kept compares it in full, and
// find_stored lets the buffer stand for it. An unset compact_numbered differs from false. The
// definition comes last, so it is compared only when the rest agrees.
bool PostedBodyCache::matches_settings(const Entry& entry, bool plunge, std::uint64_t decimals,
                                       std::uint32_t height_bits, const post_processor::types::PostProcessor& post,
                                       bool is_inch, std::optional<bool> compact_numbered,
                                       const ChangeMessage* change) const {
  return entry.plunge == plunge && entry.decimals == decimals && entry.height_bits == height_bits &&
         entry.is_inch == is_inch && entry.compact_numbered == compact_numbered &&
         posted_bodies::same_change(entry.change, change) && *entry.post == post;
}

// The entry must already be at the front of the order. The trimming loop at the end stops when
// this entry is last, so it can drop the others but not the one being changed.
void PostedBodyCache::remember_stored(Order::iterator entry, const core_types::SharedText& stored) {
  if (stored.empty() || entry->stored.shares_buffer_with(stored)) return;
  // The entry keeps the stored text alive, so it counts towards the bytes.
  if (entry->bytes - entry->stored.size() + stored.size() > max_bytes_) return;
  // The old text goes first, so an entry has at most one place in by_stored_. An entry of 500
  // bytes with 100 of old text, given a text of 250, falls to 400 and ends at 650, the sum checked
  // against the limit above.
  forget_stored(entry);
  entry->stored = stored;
  entry->bytes += stored.size();
  bytes_ += stored.size();
  by_stored_.emplace(entry->stored.data(), entry);
  while (bytes_ > max_bytes_ && std::prev(order_.end()) != entry) drop_least_recent();
}

void PostedBodyCache::forget_stored(Order::iterator entry) {
  if (entry->stored.empty()) return;
  // Several entries may share a buffer, as when one text is posted with different settings, so the
  // place to erase is picked by its iterator.
  const auto [first, past] = by_stored_.equal_range(entry->stored.data());
  for (auto it = first; it != past; ++it) {
    if (it->second == entry) {
      by_stored_.erase(it);
      break;
    }
  }
  // The size and the buffer address are read from the entry's text, so clearing it has to come
  // last.
  entry->bytes -= entry->stored.size();
  bytes_ -= entry->stored.size();
  entry->stored.clear();
}

std::shared_ptr<const PlungedAndPosted> PostedBodyCache::kept(std::uint64_t hash, std::string_view body, bool plunge,
                                                              std::uint64_t decimals, std::uint32_t height_bits,
                                                              const post_processor::types::PostProcessor& post,
                                                              bool is_inch, std::optional<bool> compact_numbered,
                                                              const ChangeMessage* change,
                                                              const core_types::SharedText* stored) {
  const auto [first, last] = by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const Entry& entry = *it->second;
    // A shared hash is not enough: on any difference the search goes on to the next entry of that
    // hash. The body is read only once the settings agree.
    if (!matches_settings(entry, plunge, decimals, height_bits, post, is_inch, compact_numbered, change) ||
        *entry.body != body) {
      continue;
    }
    const Order::iterator found = it->second;
    // Splicing moves the node without copying it, so the iterators in both indexes stay valid.
    order_.splice(order_.begin(), order_, found);
    if (stored) remember_stored(found, *stored);
    return found->result;
  }
  return nullptr;
}

std::shared_ptr<const PlungedAndPosted> PostedBodyCache::find(std::string_view body, bool plunge,
                                                              std::uint64_t decimals, float height,
                                                              const post_processor::types::PostProcessor& post,
                                                              bool is_inch, std::optional<bool> compact_numbered,
                                                              const ChangeMessage* change,
                                                              const core_types::SharedText* stored,
                                                              std::optional<std::uint64_t> known_hash) {
  // Hashing reads the whole body, so it is done before the lock is taken.
  const std::uint64_t hash = known_hash ? *known_hash : hash_(body);
  std::lock_guard lock(mutex_);
  return kept(hash, body, plunge, decimals, std::bit_cast<std::uint32_t>(height), post, is_inch, compact_numbered,
              change, stored);
}

PostedBodyCache::StoredFound PostedBodyCache::find_stored(const core_types::SharedText& stored, bool plunge,
                                                          std::uint64_t decimals, float height,
                                                          const post_processor::types::PostProcessor& post,
                                                          bool is_inch, std::optional<bool> compact_numbered,
                                                          const ChangeMessage* change) {
  if (stored.empty()) return {};
  const auto height_bits = std::bit_cast<std::uint32_t>(height);
  std::lock_guard lock(mutex_);
  const auto [first, past] = by_stored_.equal_range(stored.data());
  for (auto it = first; it != past; ++it) {
    const Entry& entry = *it->second;
    // The map finds candidates by address, and shares_buffer_with then confirms that it is the
    // same buffer.
    if (!entry.stored.shares_buffer_with(stored) ||
        !matches_settings(entry, plunge, decimals, height_bits, post, is_inch, compact_numbered, change)) {
      continue;
    }
    order_.splice(order_.begin(), order_, it->second);
    // The caller shares ownership of both, so they outlive the entry if it is dropped later.
    return {entry.result, entry.body};
  }
  return {};
}

std::shared_ptr<const PlungedAndPosted> PostedBodyCache::posted(std::string_view body, bool plunge,
                                                                std::uint64_t decimals, float height,
                                                                const post_processor::types::PostProcessor& post,
                                                                bool is_inch, std::optional<bool> compact_numbered,
                                                                const ChangeMessage* change,
                                                                const core_types::SharedText* stored,
                                                                std::optional<std::uint64_t> known_hash) {
  // Heights are told apart by their bits: -0 and 0, and every NaN, are
  // kept apart even where they would give the same text.
  const auto height_bits = std::bit_cast<std::uint32_t>(height);
  const std::uint64_t hash = known_hash ? *known_hash : hash_(body);
  std::promise<std::shared_ptr<const PlungedAndPosted>> promise;
  // List iterators stay valid while other threads add or erase their own postings.
  std::list<Posting>::iterator mine;
  {
    // One hold of the lock covers the lookup, the search of the postings and the insertion, so two
    // threads cannot both miss and post the same input.
    std::unique_lock lock(mutex_);
    if (auto hit = kept(hash, body, plunge, decimals, height_bits, post, is_inch, compact_numbered, change, stored)) {
      return hit;
    }
    // The same result being made on another thread is waited for, not made
    // a second time.
    for (const Posting& other : postings_) {
      if (other.hash != hash || other.plunge != plunge || other.decimals != decimals ||
          other.height_bits != height_bits || other.is_inch != is_inch ||
          other.compact_numbered != compact_numbered || !posted_bodies::same_change(other.change, change) ||
          other.body != body || !(other.post == &post || *other.post == post)) {
        continue;
      }
      // The future is copied because the posting may be erased once the lock is released. Waiting
      // with the lock held would deadlock, since the posting thread needs it to finish.
      const std::shared_future<std::shared_ptr<const PlungedAndPosted>> result = other.result;
      lock.unlock();
      // Rethrows the posting thread's exception if the work failed.
      std::shared_ptr<const PlungedAndPosted> made = result.get();
      if (stored) {
        // The entry, when one was kept, also answers for this stored text.
        lock.lock();
        kept(hash, body, plunge, decimals, height_bits, post, is_inch, compact_numbered, change, stored);
      }
      return made;
    }
    // The posting only borrows the body, definition and message from this call, so it must be
    // erased before the call returns or throws.
    mine = postings_.insert(postings_.end(), Posting{hash, body, plunge, decimals, height_bits, &post, is_inch,
                                                     compact_numbered, change, promise.get_future().share()});
  }

  std::shared_ptr<const PlungedAndPosted> result;
  try {
    result = std::make_shared<const PlungedAndPosted>(
        plunged_and_posted(body, plunge, decimals, height, post, is_inch, compact_numbered, change));
  } catch (...) {
    {
      // Erased before the exception is passed on, so a later request tries again instead of
      // joining the failed one.
      std::lock_guard lock(mutex_);
      postings_.erase(mine);
    }
    promise.set_exception(std::current_exception());
    throw;
  }
  std::lock_guard lock(mutex_);
  // The lock is held from here until the entry is in place, so a waiter that returns to add its
  // stored text finds the entry if it was kept.
  postings_.erase(mine);
  promise.set_value(result);
  const std::size_t bytes = body.size() + posted_bodies::bytes_of(*result);
  // Without this check, a result too large to fit would empty the whole store in the eviction loop
  // below.
  if (bytes > max_bytes_ || max_entries_ == 0) return result;

  // Another thread may have kept the same result meanwhile.
  if (auto hit = kept(hash, body, plunge, decimals, height_bits, post, is_inch, compact_numbered, change, stored)) {
    return hit;
  }
  Entry entry;
  entry.hash = hash;
  // The view belongs to the caller, so the entry needs its own copy, which is why the body's size
  // is counted above.
  entry.body = std::make_shared<const std::string>(body);
  entry.plunge = plunge;
  entry.decimals = decimals;
  entry.height_bits = height_bits;
  // Entries of one save share one copy of its definition.
  if (!order_.empty() && *order_.front().post == post) {
    entry.post = order_.front().post;
  } else {
    entry.post = std::make_shared<const post_processor::types::PostProcessor>(post);
  }
  entry.is_inch = is_inch;
  entry.compact_numbered = compact_numbered;
  if (change) entry.change = *change;
  entry.result = result;
  entry.bytes = bytes;
  while (!order_.empty() && (order_.size() + 1 > max_entries_ || bytes_ + bytes > max_bytes_)) drop_least_recent();
  order_.push_front(std::move(entry));
  by_hash_.emplace(hash, order_.begin());
  // Counted before its text, so that room for the text is made counting the
  // new entry too.
  bytes_ += bytes;
  if (stored) remember_stored(order_.begin(), *stored);
  return result;
}

// The list must not be empty. For an entry of 500 bytes with 100 of stored text, forget_stored
// takes 100 off the total and the entry's own count, and the remaining 400 come off here.
void PostedBodyCache::drop_least_recent() {
  const auto last = std::prev(order_.end());
  const auto [first, past] = by_hash_.equal_range(last->hash);
  for (auto it = first; it != past; ++it) {
    if (it->second == last) {
      by_hash_.erase(it);
      break;
    }
  }
  forget_stored(last);
  bytes_ -= last->bytes;
  order_.erase(last);
}

std::size_t PostedBodyCache::size() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

std::size_t PostedBodyCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

void PostedBodyCache::clear() {
  // Postings under way are left alone, so a result being made now may still be kept after the
  // store is cleared.
  std::lock_guard lock(mutex_);
  by_hash_.clear();
  by_stored_.clear();
  order_.clear();
  bytes_ = 0;
}

PostedBodyCache& posted_body_cache() {
  // Built on first use, which the language makes thread-safe, with the default limits of 1024
  // entries and 96 MiB.
  static PostedBodyCache cache;
  return cache;
}

}  // namespace core::gcode::format_toolpaths_for_saving
