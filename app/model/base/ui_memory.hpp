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
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace app::ui_memory {

namespace detail {

// FNV-1a over the bytes, then a final avalanche so that nearby texts and
// indices spread over the whole 64 bits.
constexpr std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

constexpr std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

constexpr std::uint64_t combine(std::uint64_t a, std::uint64_t b) { return mix(mix(a) ^ (b + 0x632be59bd9b4e019ull)); }

// Distinct seeds keep the three ways of forming an id apart: ("a", 0) is not
// the id of "a", and a child of "a" named "b" is not ("b", id of "a").
inline constexpr std::uint64_t kIndexSeed = 0x1d8e4e27c47d124full;
inline constexpr std::uint64_t kChildSeed = 0x2545f4914f6cdd1dull;

}  // namespace detail

// A 64-bit identity hashed from text, optionally combined with an index or
// with a parent id. The same inputs give the same id in every run.
class Id {
 public:
  constexpr explicit Id(std::string_view text) : value_(detail::mix(detail::hash_text(text))) {}
  constexpr Id(std::string_view text, std::uint64_t index)
      : value_(detail::combine(detail::combine(detail::kIndexSeed, detail::hash_text(text)), index)) {}

  // The id of `text` below this one, e.g. a popup's stored state.
  constexpr Id with(std::string_view text) const {
    return Id(detail::combine(detail::combine(detail::kChildSeed, value_), detail::hash_text(text)));
  }

  constexpr std::uint64_t value() const { return value_; }
  bool operator==(const Id&) const = default;

 private:
  constexpr explicit Id(std::uint64_t value) : value_(value) {}
  std::uint64_t value_;
};

// An id that holds values of one type only. Memory reached through it reads
// and writes that type and no other: asking for another one does not
// compile, where a plain Id would read as empty.
template <class T>
class TypedId {
 public:
  using value_type = T;
  constexpr explicit TypedId(Id id) : id_(id) {}
  constexpr Id id() const { return id_; }

 private:
  Id id_;
};

// A named slot of interface memory: its key text and the type it holds.
// Each slot is declared once, as `inline constexpr Slot<T> name{"key_text"}`
// in the slots header of the screen that owns it, and every reader and
// writer names that declaration.
template <class T>
class Slot : public TypedId<T> {
 public:
  constexpr explicit Slot(std::string_view key) : TypedId<T>(Id(key)), key_(key) {}
  constexpr std::string_view key() const { return key_; }

  // One of a family of slots under the same key text, e.g. one per shape.
  constexpr TypedId<T> at(std::uint64_t index) const { return TypedId<T>(Id(key_, index)); }
  // ... or one named by a text, e.g. one per part of a toolbar.
  constexpr TypedId<T> named(std::string_view name) const { return TypedId<T>(Id(key_).with(name)); }

  // The slot kept below another id, e.g. one per field or per dialog.
  constexpr TypedId<T> below(Id parent) const { return TypedId<T>(parent.with(key_)); }

 private:
  std::string_view key_;
};

class UiMemory {
 public:
  // Stores `value` under `id`, replacing any previous value of any type.
  template <class T>
  void set(Id id, T value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(id.value(), std::any(std::move(value)));
  }

  template <class T>
  void set(const TypedId<T>& slot, std::type_identity_t<T> value) {
    set<T>(slot.id(), std::move(value));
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
  std::optional<T> get(const TypedId<T>& slot) const {
    return get<T>(slot.id());
  }

  template <class T>
  T get_or(Id id, T fallback) const {
    std::optional<T> held = get<T>(id);
    return held ? std::move(*held) : std::move(fallback);
  }

  template <class T>
  T get_or(const TypedId<T>& slot, std::type_identity_t<T> fallback) const {
    return get_or<T>(slot.id(), std::move(fallback));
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

  template <class T>
  std::optional<T> take(const TypedId<T>& slot) {
    return take<T>(slot.id());
  }

  // Removes whatever the id holds; an empty id is left alone.
  void remove(Id id);
  template <class T>
  void remove(const TypedId<T>& slot) {
    remove(slot.id());
  }

  // Whether the id holds a value of any type.
  bool contains(Id id) const;
  template <class T>
  bool contains(const TypedId<T>& slot) const {
    return contains(slot.id());
  }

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

  template <class T, class F>
  bool update(const TypedId<T>& slot, F&& change) {
    return update<T>(slot.id(), std::forward<F>(change));
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::any> values_;
};

}  // namespace app::ui_memory
