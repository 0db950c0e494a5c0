#pragma once
// Members kept behind a pointer so that the shape holding them stays small:
// for values that are large and seldom set. All three are still plain
// values: copies are deep, equality compares what they hold, and a box with
// nothing allocated stands for the default value (Boxed), no value
// (OptionalBox) or an empty map (CompactMap). A moved-from box is that
// default again.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace core::drawing {

template <class T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: stands in for a T member
  template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             std::is_constructible_v<T, U &&>)
  Boxed(U&& value) : value_(std::make_unique<T>(std::forward<U>(value))) {}  // NOLINT: as T's own conversions
  Boxed(const Boxed& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  const T& get() const { return value_ ? *value_ : default_value(); }
  T& get() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }
  const T& operator*() const { return get(); }
  T& operator*() { return get(); }
  const T* operator->() const { return &get(); }
  T* operator->() { return &get(); }
  operator const T&() const { return get(); }  // NOLINT: reads like the member it replaces
  operator T&() { return get(); }              // NOLINT

  bool operator==(const Boxed& other) const { return get() == other.get(); }

 private:
  static const T& default_value() {
    static const T value{};
    return value;
  }
  std::unique_ptr<T> value_;
};

template <class T>
class OptionalBox {
 public:
  OptionalBox() = default;
  OptionalBox(std::nullopt_t) {}                                                  // NOLINT: as std::optional
  OptionalBox(T value) : value_(std::make_unique<T>(std::move(value))) {}         // NOLINT: as std::optional
  OptionalBox(std::optional<T> value) : value_(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}  // NOLINT
  OptionalBox(const OptionalBox& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  OptionalBox(OptionalBox&&) noexcept = default;
  OptionalBox& operator=(const OptionalBox& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  OptionalBox& operator=(OptionalBox&&) noexcept = default;
  ~OptionalBox() = default;

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }
  void reset() { value_.reset(); }
  template <class... Args>
  T& emplace(Args&&... args) {
    value_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *value_;
  }
  // The value as a std::optional (a copy).
  std::optional<T> to_optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

  bool operator==(const OptionalBox& other) const {
    if (!value_ || !other.value_) return !value_ && !other.value_;
    return *value_ == *other.value_;
  }
  bool operator==(std::nullopt_t) const { return !value_; }

 private:
  std::unique_ptr<T> value_;
};

// A hash map from K to V behind a pointer, with the members of
// std::unordered_map the shapes use. The iteration order is that of the map
// it holds.
template <class K, class V>
class CompactMap {
 public:
  using Map = std::unordered_map<K, V>;
  using key_type = K;
  using mapped_type = V;
  using value_type = typename Map::value_type;
  using size_type = typename Map::size_type;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  CompactMap() = default;
  CompactMap(Map map) { adopt(std::move(map)); }  // NOLINT: stands in for a Map member
  CompactMap(std::initializer_list<value_type> items) { adopt(Map(items)); }
  template <class It>
  CompactMap(It first, It last) {
    adopt(Map(first, last));
  }
  CompactMap(const CompactMap& other) { copy_from(other); }
  CompactMap(CompactMap&&) noexcept = default;
  CompactMap& operator=(const CompactMap& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  CompactMap& operator=(CompactMap&&) noexcept = default;
  ~CompactMap() = default;

  // The map itself: an empty one when none is allocated.
  const Map& map() const { return map_ ? *map_ : empty_map(); }
  operator const Map&() const { return map(); }  // NOLINT: reads like the member it replaces

  bool empty() const { return !map_ || map_->empty(); }
  size_type size() const { return map_ ? map_->size() : 0; }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  const_iterator cbegin() const { return map().begin(); }
  const_iterator cend() const { return map().end(); }
  iterator begin() { return readable().begin(); }
  iterator end() { return readable().end(); }
  const_iterator find(const K& key) const { return map().find(key); }
  iterator find(const K& key) { return readable().find(key); }
  size_type count(const K& key) const { return map_ ? map_->count(key) : 0; }
  bool contains(const K& key) const { return map_ && map_->contains(key); }
  const V& at(const K& key) const { return map().at(key); }
  V& at(const K& key) { return readable().at(key); }

  V& operator[](const K& key) { return writable()[key]; }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return writable().emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    return writable().try_emplace(key, std::forward<Args>(args)...);
  }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    return writable().insert_or_assign(key, std::forward<M>(value));
  }
  std::pair<iterator, bool> insert(const value_type& item) { return writable().insert(item); }
  template <class It>
  void insert(It first, It last) {
    writable().insert(first, last);
  }
  size_type erase(const K& key) { return map_ ? map_->erase(key) : 0; }
  iterator erase(const_iterator it) { return writable().erase(it); }
  iterator erase(iterator it) { return writable().erase(it); }
  void clear() { map_.reset(); }
  void reserve(size_type n) { writable().reserve(n); }

  bool operator==(const CompactMap& other) const { return map() == other.map(); }

 private:
  static const Map& empty_map() {
    static const Map map;
    return map;
  }
  // Non-const iterators over an unallocated map point into an empty map
  // that nothing ever inserts into, so that walking a map allocates nothing.
  Map& readable() {
    static Map none;
    return map_ ? *map_ : none;
  }
  Map& writable() {
    if (!map_) map_ = std::make_unique<Map>();
    return *map_;
  }
  void adopt(Map map) {
    if (map.empty()) map_.reset();
    else map_ = std::make_unique<Map>(std::move(map));
  }
  void copy_from(const CompactMap& other) {
    if (other.empty()) map_.reset();
    else map_ = std::make_unique<Map>(*other.map_);
  }
  std::unique_ptr<Map> map_;
};

}  // namespace core::drawing
