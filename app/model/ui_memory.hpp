#pragma once
// Short-lived interface state kept between frames: typed values under ids.
//
// Each id holds at most one value. Storing replaces whatever the id held,
// of any type. Reading with a type other than the stored one behaves as if
// the id were empty, so a slot written by one screen as a flag and read by
// another as a number gives the reader its default instead of garbage.
// Nothing here is ever saved.
//
// Every operation takes the memory's lock for its own duration only and
// hands out copies, never references into the memory, so a value read in
// one call cannot change under the caller in the next.

#include <any>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace app::ui_memory {

// A 64-bit identity hashed from text, optionally combined with an index or
// with a parent id. The same inputs give the same id in every run.
class Id {
 public:
  explicit Id(std::string_view text);
  Id(std::string_view text, std::uint64_t index);

  // The id of `text` below this one, e.g. a popup's stored state.
  Id with(std::string_view text) const;

  std::uint64_t value() const { return value_; }
  bool operator==(const Id&) const = default;

 private:
  explicit Id(std::uint64_t value) : value_(value) {}
  std::uint64_t value_;
};

class UiMemory {
 public:
  // Stores `value` under `id`, replacing any previous value of any type.
  template <class T>
  void set(Id id, T value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(id.value(), std::any(std::move(value)));
  }

  // A copy of the value, or none when the id is empty or holds another type.
  template <class T>
  std::optional<T> get(Id id) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(id.value());
    if (it == values_.end()) return std::nullopt;
    if (const T* held = std::any_cast<T>(&it->second)) return *held;
    return std::nullopt;
  }

  template <class T>
  T get_or(Id id, T fallback) const {
    std::optional<T> held = get<T>(id);
    return held ? std::move(*held) : std::move(fallback);
  }

  // Removes the value and returns it when it has type T. A value of another
  // type is not this caller's to take: it stays and none is returned.
  template <class T>
  std::optional<T> take(Id id) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(id.value());
    if (it == values_.end()) return std::nullopt;
    T* held = std::any_cast<T>(&it->second);
    if (held == nullptr) return std::nullopt;
    std::optional<T> out(std::move(*held));
    values_.erase(it);
    return out;
  }

  // Removes whatever the id holds; an empty id is left alone.
  void remove(Id id);

  // Whether the id holds a value of any type.
  bool contains(Id id) const;

  // Replaces the value of type T under `id` by `change(copy)`; does nothing
  // when the id is empty or holds another type. One lock for the whole step.
  template <class T, class F>
  bool update(Id id, F&& change) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(id.value());
    if (it == values_.end()) return false;
    T* held = std::any_cast<T>(&it->second);
    if (held == nullptr) return false;
    *held = change(T(*held));
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::any> values_;
};

}  // namespace app::ui_memory
