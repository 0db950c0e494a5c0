#pragma once
// Declarative JSON records: the readers and writers that the tables of
// record_decl.hpp drive. Only .cpp files that read or write include this
// header; a header that declares a table includes record_decl.hpp.
//
// Reading rules (both for text read straight from a file and for a generic
// document):
//  - an object is read key by key in the order it holds them; unknown keys are
//    skipped; on the text path a key given twice fails with "duplicate field";
//  - after every present value is converted, the first absent required key in
//    declaration order fails with "missing field `{}`"; absent defaulted keys
//    (and absent optional fields) take their default. A default never stands
//    for null: null is only accepted by optional fields;
//  - an array of the values in declaration order may replace the object; it
//    may end early where the remaining fields have defaults;
//  - enumerations match their names with exact letter case, as a string or as
//    a one-key object holding null; a variant with data is a one-key object.
// Writing gives an object with the keys in declaration order, either as a
// generic document (`write`) or straight as text (`emit`, the same bytes as
// printing that document). A float that is not finite cannot be written: the
// writer fails naming the key instead of producing a file that no reader
// would accept.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

#include "core_types/json/record_decl.hpp"
#include "core_types/json/text_writer.hpp"
#include "core_types/json/value.hpp"
#include "core_types/result.hpp"

namespace core_types::json {

// Thrown inside readers; turned into a Result at the public entry points.
struct DecodeError {
  std::string message;
  Position position;
};

// Thrown inside writers; `path` names the key (and indices) of the bad value.
struct EncodeError {
  std::string problem;
  std::string path;
};

// --- error helpers ---------------------------------------------------------

[[noreturn]] void fail(std::string message, Position at);
[[noreturn]] void invalid_type(const Value& met, std::string_view expected);
[[noreturn]] void invalid_type(std::string_view met, std::string_view expected, Position at);
[[noreturn]] void invalid_value(const Value& met, std::string_view expected);
[[noreturn]] void invalid_value(std::string_view met, std::string_view expected, Position at);
[[noreturn]] void invalid_length(std::size_t n, std::string_view expected, Position at);
[[noreturn]] void missing_field(std::string_view key, Position at);
[[noreturn]] void duplicate_field(std::string_view key, Position at);
[[noreturn]] void unknown_variant(std::string_view found, std::span<const std::string_view> expected,
                                  Position at);
// An array with more elements than its reader takes: "trailing characters" at
// the first extra element on the text path, "invalid length {count}, expected
// fewer elements in array" on the value path.
[[noreturn]] void too_many_elements(const Value& array, std::size_t taken, const ReadContext& cx);
// "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
std::string one_of(std::span<const std::string_view> names);
// The message of a DecodeError as the user sees it on the given path.
std::string decode_message(const DecodeError& e, ReadPath path);
std::string encode_message(const EncodeError& e);
// A reader or writer that failed in a way no record rule foresees (out of
// memory, say) still ends in a message, never in an escaped exception.
std::string unexpected_failure_message(const std::exception& e);

// --- codecs ----------------------------------------------------------------

template <class T>
T read(const Value& v, const ReadContext& cx) {
  return Codec<T>::read(v, cx);
}

template <class T>
Value write(const T& x) {
  return Codec<T>::write(x);
}

// Writes `x` as text with the codec `C`: through its emit where it has one,
// else by printing the generic document its write makes.
template <class C, class X>
void emit_with(const X& x, TextWriter& w) {
  if constexpr (requires { C::emit(x, w); }) {
    C::emit(x, w);
  } else {
    w.value(C::write(x));
  }
}

template <class T>
void emit(const T& x, TextWriter& w) {
  emit_with<Codec<T>>(x, w);
}

template <>
struct Codec<bool> {
  static bool read(const Value& v, const ReadContext&) {
    if (!v.is_bool()) invalid_type(v, "a boolean");
    return v.as_bool();
  }
  static Value write(bool b) { return Value::boolean(b); }
  static void emit(bool b, TextWriter& w) { w.boolean(b); }
};

template <>
struct Codec<std::string> {
  static std::string read(const Value& v, const ReadContext&) {
    if (!v.is_string()) invalid_type(v, "a string");
    return v.as_string();
  }
  static Value write(const std::string& s) { return Value::string(s); }
  static void emit(const std::string& s, TextWriter& w) { w.string(s); }
};

[[noreturn]] void throw_non_finite(double value);

template <>
struct Codec<float> {
  static float read(const Value& v, const ReadContext&) {
    if (!v.is_number()) invalid_type(v, "f32");
    double d = v.as_number().as_double();
    float f = static_cast<float>(d);
    // Only a document parsed to repair a file holds a number that is not
    // finite; no field takes one.
    if (!std::isfinite(f)) invalid_value(v, "f32");
    return f;
  }
  static Value write(float f) {
    if (!std::isfinite(f)) throw_non_finite(f);
    return Value::float32(f);
  }
  static void emit(float f, TextWriter& w) {
    if (!std::isfinite(f)) throw_non_finite(f);
    w.float32(f);
  }
};

template <>
struct Codec<double> {
  static double read(const Value& v, const ReadContext&) {
    if (!v.is_number()) invalid_type(v, "f64");
    const double d = v.as_number().as_double();
    if (!std::isfinite(d)) invalid_value(v, "f64");
    return d;
  }
  static Value write(double d) {
    if (!std::isfinite(d)) throw_non_finite(d);
    return Value::float64(d);
  }
  static void emit(double d, TextWriter& w) {
    if (!std::isfinite(d)) throw_non_finite(d);
    w.float64(d);
  }
};

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> {
  static I read(const Value& v, const ReadContext&) {
    constexpr auto name = integer_name<I>();
    if (!v.is_number()) invalid_type(v, name);
    const Number& n = v.as_number();
    if (n.kind == NumberKind::Unsigned) {
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) invalid_value(v, name);
      return static_cast<I>(n.u);
    }
    if (n.kind == NumberKind::Signed) {
      if constexpr (std::is_unsigned_v<I>) {
        invalid_value(v, name);
      } else {
        if (n.i < static_cast<std::int64_t>(std::numeric_limits<I>::min())) invalid_value(v, name);
        return static_cast<I>(n.i);
      }
    }
    invalid_type(v, name);
  }
  static Value write(I x) {
    if constexpr (std::is_signed_v<I>) return Value::signed_int(static_cast<std::int64_t>(x));
    else return Value::unsigned_int(static_cast<std::uint64_t>(x));
  }
  static void emit(I x, TextWriter& w) {
    if constexpr (std::is_signed_v<I>) w.signed_int(static_cast<std::int64_t>(x));
    else w.unsigned_int(static_cast<std::uint64_t>(x));
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static std::optional<T> read(const Value& v, const ReadContext& cx) {
    if (v.is_null()) return std::nullopt;
    return Codec<T>::read(v, cx);
  }
  static Value write(const std::optional<T>& x) { return x ? Codec<T>::write(*x) : Value::null(); }
  static void emit(const std::optional<T>& x, TextWriter& w) {
    if (x) emit_with<Codec<T>>(*x, w);
    else w.null();
  }
};

// Prefixes the key or index of a nested value to an encode error's path.
void prefix_path(EncodeError& e, std::string_view key);
void prefix_index(EncodeError& e, std::size_t index);

// Emits the elements of a sequence as an array.
template <class C, class Items>
void emit_elements(const Items& items, TextWriter& w) {
  w.begin_array();
  std::size_t k = 0;
  for (const auto& item : items) {
    try {
      emit_with<C>(item, w);
    } catch (EncodeError& e) {
      prefix_index(e, k);
      throw;
    }
    ++k;
  }
  w.end_array();
}

template <class T>
struct Codec<std::vector<T>> {
  static std::vector<T> read(const Value& v, const ReadContext& cx) {
    if (!v.is_array()) invalid_type(v, "a sequence");
    const auto& items = v.as_array();
    std::vector<T> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(Codec<T>::read(item, cx));
    return out;
  }
  static Value write(const std::vector<T>& xs) {
    Value::Array items;
    items.reserve(xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) {
      try {
        items.push_back(Codec<T>::write(xs[k]));
      } catch (EncodeError& e) {
        prefix_index(e, k);
        throw;
      }
    }
    return Value::array(std::move(items));
  }
  static void emit(const std::vector<T>& xs, TextWriter& w) { emit_elements<Codec<T>>(xs, w); }
};

// Fixed-size sequences: std::array ("an array of length N") and tuples
// ("a tuple of size N").
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static std::array<T, N> read(const Value& v, const ReadContext& cx) {
    static const std::string expected = "an array of length " + std::to_string(N);
    if (!v.is_array()) invalid_type(v, expected);
    const auto& items = v.as_array();
    if (items.size() < N) invalid_length(items.size(), expected, v.position());
    if (items.size() > N) too_many_elements(v, N, cx);
    std::array<T, N> out{};
    for (std::size_t k = 0; k < N; ++k) out[k] = Codec<T>::read(items[k], cx);
    return out;
  }
  static Value write(const std::array<T, N>& xs) {
    Value::Array items;
    for (std::size_t k = 0; k < N; ++k) {
      try {
        items.push_back(Codec<T>::write(xs[k]));
      } catch (EncodeError& e) {
        prefix_index(e, k);
        throw;
      }
    }
    return Value::array(std::move(items));
  }
  static void emit(const std::array<T, N>& xs, TextWriter& w) { emit_elements<Codec<T>>(xs, w); }
};

template <class... Ts>
struct TupleCodec {
  static constexpr std::size_t N = sizeof...(Ts);
  static const std::string& expected() {
    static const std::string text = "a tuple of size " + std::to_string(N);
    return text;
  }
  template <class Tuple>
  static Tuple read(const Value& v, const ReadContext& cx) {
    if (!v.is_array()) invalid_type(v, expected());
    const auto& items = v.as_array();
    if (items.size() < N) invalid_length(items.size(), expected(), v.position());
    if (items.size() > N) too_many_elements(v, N, cx);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return Tuple{Codec<Ts>::read(items[I], cx)...};
    }(std::index_sequence_for<Ts...>{});
  }
  template <class Tuple>
  static Value write(const Tuple& t) {
    Value::Array items;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      auto one = [&](std::size_t index, auto&& write_element) {
        try {
          items.push_back(write_element());
        } catch (EncodeError& e) {
          prefix_index(e, index);
          throw;
        }
      };
      (one(I, [&] { return Codec<Ts>::write(std::get<I>(t)); }), ...);
    }(std::index_sequence_for<Ts...>{});
    return Value::array(std::move(items));
  }
  template <class Tuple>
  static void emit(const Tuple& t, TextWriter& w) {
    w.begin_array();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      auto one = [&](std::size_t index, const auto& element, auto codec) {
        try {
          emit_with<typename decltype(codec)::type>(element, w);
        } catch (EncodeError& e) {
          prefix_index(e, index);
          throw;
        }
      };
      (one(I, std::get<I>(t), std::type_identity<Codec<Ts>>{}), ...);
    }(std::index_sequence_for<Ts...>{});
    w.end_array();
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static std::pair<A, B> read(const Value& v, const ReadContext& cx) {
    return TupleCodec<A, B>::template read<std::pair<A, B>>(v, cx);
  }
  static Value write(const std::pair<A, B>& p) { return TupleCodec<A, B>::write(p); }
  static void emit(const std::pair<A, B>& p, TextWriter& w) { TupleCodec<A, B>::emit(p, w); }
};

template <class... Ts>
struct Codec<std::tuple<Ts...>> {
  static std::tuple<Ts...> read(const Value& v, const ReadContext& cx) {
    return TupleCodec<Ts...>::template read<std::tuple<Ts...>>(v, cx);
  }
  static Value write(const std::tuple<Ts...>& t) { return TupleCodec<Ts...>::write(t); }
  static void emit(const std::tuple<Ts...>& t, TextWriter& w) { TupleCodec<Ts...>::emit(t, w); }
};

// Map keys: text as it is, integers from their decimal text.
template <class K>
struct KeyCodec {
  static K read(const std::string& key, Position at) {
    if constexpr (std::is_same_v<K, std::string>) {
      return key;
    } else {
      static_assert(std::is_integral_v<K>, "map keys are text or integers");
      // The key must hold exactly one JSON integer: no sign but a minus, no
      // leading zeros, no white space.
      std::string_view digits = key;
      if (std::is_signed_v<K> && !digits.empty() && digits.front() == '-') digits.remove_prefix(1);
      bool well_formed = !digits.empty() && (digits.size() == 1 || digits.front() != '0') &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      K out{};
      auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), out);
      if (!well_formed || ec != std::errc() || p != key.data() + key.size()) {
        invalid_type("string " + quote(key), integer_name<K>(), at);
      }
      return out;
    }
  }
  static std::string write(const K& key) {
    if constexpr (std::is_same_v<K, std::string>) return key;
    else return std::to_string(key);
  }
  // Writes the key and passes its text to `then` (for error paths).
  template <class Then>
  static void emit(const K& key, TextWriter& w, Then&& then) {
    if constexpr (std::is_same_v<K, std::string>) {
      w.key(key);
      then(std::string_view(key));
    } else {
      char buffer[24];
      std::string_view text(buffer, static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof(buffer), key).ptr - buffer));
      w.key(text);
      then(text);
    }
  }
};

template <class MapT, class K, class V>
struct MapCodec {
  // A key met twice keeps its first position (where the map has an order) and
  // its last value.
  static MapT read(const Value& v, const ReadContext& cx) {
    if (!v.is_object()) invalid_type(v, "a map");
    MapT out;
    for (const auto& m : v.as_object()) {
      K key = KeyCodec<K>::read(m.key, m.value.position());
      out.insert_or_assign(std::move(key), Codec<V>::read(m.value, cx));
    }
    return out;
  }
  template <class Entries>
  static Value write_entries(const Entries& entries) {
    Value::Object members;
    members.reserve(entries.size());
    for (const auto& [k, val] : entries) {
      std::string key = KeyCodec<K>::write(k);
      try {
        members.push_back(Member{key, Codec<V>::write(val)});
      } catch (EncodeError& e) {
        prefix_path(e, key);
        throw;
      }
    }
    return Value::object(std::move(members));
  }
  template <class Entries>
  static void emit_entries(const Entries& entries, TextWriter& w) {
    w.begin_object();
    for (const auto& [k, val] : entries) emit_entry(k, val, w);
    w.end_object();
  }
  static void emit_entry(const K& k, const V& val, TextWriter& w) {
    KeyCodec<K>::emit(k, w, [&](std::string_view key) {
      try {
        emit_with<Codec<V>>(val, w);
      } catch (EncodeError& e) {
        prefix_path(e, key);
        throw;
      }
    });
  }
};

template <class K, class V, class C, class A>
struct Codec<std::map<K, V, C, A>> {
  using M = std::map<K, V, C, A>;
  static M read(const Value& v, const ReadContext& cx) { return MapCodec<M, K, V>::read(v, cx); }
  static Value write(const M& m) { return MapCodec<M, K, V>::write_entries(m); }
  static void emit(const M& m, TextWriter& w) { MapCodec<M, K, V>::emit_entries(m, w); }
};

// Hash maps have no order of their own: they are written sorted by key so
// that saving the same project twice gives the same file.
template <class K, class V, class H, class E, class A>
struct Codec<std::unordered_map<K, V, H, E, A>> {
  using M = std::unordered_map<K, V, H, E, A>;
  static M read(const Value& v, const ReadContext& cx) { return MapCodec<M, K, V>::read(v, cx); }
  static std::vector<std::pair<const K*, const V*>> sorted(const M& m) {
    std::vector<std::pair<const K*, const V*>> entries;
    entries.reserve(m.size());
    for (const auto& [k, val] : m) entries.emplace_back(&k, &val);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    return entries;
  }
  static Value write(const M& m) {
    Value::Object members;
    for (const auto& [k, val] : sorted(m)) {
      std::string key = KeyCodec<K>::write(*k);
      try {
        members.push_back(Member{key, Codec<V>::write(*val)});
      } catch (EncodeError& e) {
        prefix_path(e, key);
        throw;
      }
    }
    return Value::object(std::move(members));
  }
  static void emit(const M& m, TextWriter& w) {
    w.begin_object();
    for (const auto& [k, val] : sorted(m)) MapCodec<M, K, V>::emit_entry(*k, *val, w);
    w.end_object();
  }
};

template <class K, class V, class H, class E, class A, class VC, class I>
struct Codec<tsl::ordered_map<K, V, H, E, A, VC, I>> {
  using M = tsl::ordered_map<K, V, H, E, A, VC, I>;
  static M read(const Value& v, const ReadContext& cx) { return MapCodec<M, K, V>::read(v, cx); }
  static Value write(const M& m) { return MapCodec<M, K, V>::write_entries(m); }
  static void emit(const M& m, TextWriter& w) { MapCodec<M, K, V>::emit_entries(m, w); }
};

// --- enumerations without data ---------------------------------------------

// Reads the name of a unit variant: a string, or a one-key object whose value
// is null. Returns the index of the name.
std::size_t read_unit_variant_index(const Value& v, std::span<const std::string_view> names);

template <NamedEnum E>
struct Codec<E> {
  static E read(const Value& v, const ReadContext&) {
    return static_cast<E>(read_unit_variant_index(v, EnumNames<E>::names));
  }
  static Value write(E e) { return Value::string(std::string(enum_name(e))); }
  static void emit(E e, TextWriter& w) { w.string(enum_name(e)); }
};

// --- records -----------------------------------------------------------------

template <class T>
struct RecordInfo {
  using Fields = decltype(Record<T>::fields());
  static constexpr std::size_t N = std::tuple_size_v<Fields>;
  using Reader = void (*)(T&, const Value&, const ReadContext&);

  static const Fields& fields() {
    static const Fields f = Record<T>::fields();
    return f;
  }

  static const std::array<std::string_view, N>& keys() {
    static const auto k = []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<std::string_view, N>{std::get<I>(fields()).key...};
    }(std::make_index_sequence<N>{});
    return k;
  }

  // Field index of a key, or -1.
  static int index_of(std::string_view key) {
    static const auto sorted = [] {
      std::array<std::pair<std::string_view, int>, N> s{};
      for (std::size_t k = 0; k < N; ++k) s[k] = {keys()[k], static_cast<int>(k)};
      std::sort(s.begin(), s.end());
      return s;
    }();
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                               [](const auto& e, std::string_view k) { return e.first < k; });
    if (it != sorted.end() && it->first == key) return it->second;
    return -1;
  }

  template <std::size_t I>
  static void read_one(T& t, const Value& v, const ReadContext& cx) {
    const auto& f = std::get<I>(fields());
    using F = std::decay_t<decltype(f)>;
    t.*(f.member) = F::codec::read(v, cx);
  }

  static const std::array<Reader, N>& readers() {
    static const auto r = []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<Reader, N>{&read_one<I>...};
    }(std::make_index_sequence<N>{});
    return r;
  }

  static constexpr std::array<bool, N> defaulted() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<bool, N>{std::decay_t<std::tuple_element_t<I, Fields>>::defaulted...};
    }(std::make_index_sequence<N>{});
  }

  // A record being read starts default-made, so only a default that differs
  // from the default-made record's has anything to set.
  template <std::size_t I>
  static void default_one(T& t) {
    const auto& f = std::get<I>(fields());
    using D = typename std::decay_t<decltype(f)>::default_policy;
    if constexpr (!std::is_same_v<D, NoDefault> && !std::is_same_v<D, OwnerDefault>) t.*(f.member) = f.def.value;
  }

  static void apply_default(T& t, std::size_t index) {
    using Fn = void (*)(T&);
    static const auto fns = []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<Fn, N>{&default_one<I>...};
    }(std::make_index_sequence<N>{});
    fns[index](t);
  }

  static const std::string& label() {
    static const std::string text = [] {
      if constexpr (requires { Record<T>::label; }) return std::string(Record<T>::label);
      else return "struct " + std::string(Record<T>::name);
    }();
    return text;
  }
};

// How a record is met: its expectation text for errors ("struct Project",
// "struct variant Shape::Square"), a key to pass over (the tag of an
// internally tagged union) and how many leading elements of the array form
// are not fields (that union's kind name).
struct StructOptions {
  std::string_view label;
  std::string_view skip_key = {};
  std::size_t array_offset = 0;
};

template <class T>
T read_struct(const Value& v, const ReadContext& cx, const StructOptions& opt) {
  using Info = RecordInfo<T>;
  constexpr std::size_t N = Info::N;
  constexpr auto has_default = Info::defaulted();
  T t{};
  if (v.is_object()) {
    std::array<bool, N> seen{};
    for (const auto& m : v.as_object()) {
      if (!opt.skip_key.empty() && m.key == opt.skip_key) continue;
      int idx = Info::index_of(m.key);
      if (idx < 0) continue;  // unknown keys are skipped
      auto i = static_cast<std::size_t>(idx);
      if (seen[i]) {
        if (cx.text()) duplicate_field(m.key, m.value.position());
      }
      Info::readers()[i](t, m.value, cx);
      seen[i] = true;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (seen[i]) continue;
      if (!has_default[i]) missing_field(Info::keys()[i], v.position());
      Info::apply_default(t, i);
    }
    return t;
  }
  if (v.is_array()) {
    const auto& items = v.as_array();
    std::size_t given = items.size() > opt.array_offset ? items.size() - opt.array_offset : 0;
    if (given > N) too_many_elements(v, N + opt.array_offset, cx);
    for (std::size_t i = 0; i < N; ++i) {
      if (i < given) {
        Info::readers()[i](t, items[i + opt.array_offset], cx);
      } else if (has_default[i]) {
        Info::apply_default(t, i);
      } else {
        // Positions and the count name the record's own fields, whatever
        // leading elements the form carries.
        invalid_length(i, std::string(opt.label) + " with " + std::to_string(N) + " elements", v.position());
      }
    }
    return t;
  }
  invalid_type(v, opt.label);
}

template <class T>
void write_struct_into(Value& obj, const T& t) {
  const auto& fs = RecordInfo<T>::fields();
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fld) {
          const auto& val = t.*(fld.member);
          if (fld.skip(val)) return;
          using F = std::decay_t<decltype(fld)>;
          try {
            obj.push_member(std::string(fld.key), F::codec::write(val));
          } catch (EncodeError& e) {
            prefix_path(e, fld.key);
            throw;
          }
        };
        (one(f), ...);
      },
      fs);
}

template <class T>
Value write_struct(const T& t) {
  Value obj = Value::object();
  obj.as_object().reserve(RecordInfo<T>::N);
  write_struct_into(obj, t);
  return obj;
}

// Leaves every field to the record's codecs.
struct NoOverride {
  template <class F, class M>
  bool operator()(const F&, const M&, TextWriter&) const {
    return false;
  }
};

// Emits the members of a record into the object being written. `override`
// sees each written field (its table entry and value) after its key and may
// write the value itself, returning true; errors are prefixed with the key
// either way.
template <class T, class Override = NoOverride>
void emit_fields(const T& t, TextWriter& w, const Override& override = {}) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fld) {
          const auto& val = t.*(fld.member);
          if (fld.skip(val)) return;
          using F = std::decay_t<decltype(fld)>;
          w.key(fld.key);
          try {
            if (!override(fld, val, w)) emit_with<typename F::codec>(val, w);
          } catch (EncodeError& e) {
            prefix_path(e, fld.key);
            throw;
          }
        };
        (one(f), ...);
      },
      RecordInfo<T>::fields());
}

template <class T, class Override = NoOverride>
void emit_struct(const T& t, TextWriter& w, const Override& override = {}) {
  w.begin_object();
  emit_fields(t, w, override);
  w.end_object();
}

template <IsRecord T>
struct Codec<T> {
  static T read(const Value& v, const ReadContext& cx) {
    return read_struct<T>(v, cx, StructOptions{RecordInfo<T>::label()});
  }
  static Value write(const T& t) { return write_struct(t); }
  static void emit(const T& t, TextWriter& w) { emit_struct(t, w); }
};

// --- tagged unions -----------------------------------------------------------
//
// A std::variant of records is written as the name of a variant without data,
// or as a one-key object {"Name": data}. Each alternative is a record whose
// `name` is the variant name; one without fields is a unit variant, one that
// declares `static constexpr bool newtype = true` holds its only field's value
// directly.

enum class VariantKind : std::uint8_t { Unit, Newtype, Struct };

template <class A>
constexpr VariantKind variant_kind() {
  if constexpr (requires { Record<A>::newtype; }) return VariantKind::Newtype;
  else if constexpr (RecordInfo<A>::N == 0) return VariantKind::Unit;
  else return VariantKind::Struct;
}

template <class A>
const std::string& struct_variant_label() {
  static const std::string text = [] {
    if constexpr (requires { Record<A>::label; }) return std::string(Record<A>::label);
    else return "struct variant " + std::string(Record<A>::name);
  }();
  return text;
}

// Reads the data of one variant. `content` is null when the variant was given
// by its name alone.
template <class A>
A read_variant_content(const Value* content, const Value& whole, const ReadContext& cx) {
  constexpr VariantKind kind = variant_kind<A>();
  if constexpr (kind == VariantKind::Unit) {
    if (content && !content->is_null()) invalid_type(*content, "unit variant");
    return A{};
  } else if constexpr (kind == VariantKind::Newtype) {
    if (!content) invalid_type("unit variant", "newtype variant", whole.position());
    A a{};
    RecordInfo<A>::readers()[0](a, *content, cx);
    return a;
  } else {
    if (!content) invalid_type("unit variant", "struct variant", whole.position());
    if (!content->is_object() && !content->is_array()) invalid_type(*content, "struct variant");
    return read_struct<A>(*content, cx, StructOptions{struct_variant_label<A>()});
  }
}

template <class A>
Value write_variant_content(const A& a) {
  constexpr VariantKind kind = variant_kind<A>();
  if constexpr (kind == VariantKind::Newtype) {
    const auto& f = std::get<0>(RecordInfo<A>::fields());
    using F = std::decay_t<decltype(f)>;
    return F::codec::write(a.*(f.member));
  } else {
    return write_struct(a);
  }
}

template <class A>
void emit_variant_content(const A& a, TextWriter& w) {
  if constexpr (variant_kind<A>() == VariantKind::Newtype) {
    const auto& f = std::get<0>(RecordInfo<A>::fields());
    using F = std::decay_t<decltype(f)>;
    emit_with<typename F::codec>(a.*(f.member), w);
  } else {
    emit_struct(a, w);
  }
}

// Splits an externally tagged value into its name and content: a string, or
// an object with exactly one member.
std::pair<std::string_view, const Value*> split_tagged(const Value& v);

template <class... As>
struct Codec<std::variant<As...>> {
  using V = std::variant<As...>;
  static constexpr std::array<std::string_view, sizeof...(As)> names{Record<As>::name...};

  static V read(const Value& v, const ReadContext& cx) {
    auto [name, content] = split_tagged(v);
    int idx = find_name(names, name);
    if (idx < 0) unknown_variant(name, names, v.position());
    using Fn = V (*)(const Value*, const Value&, const ReadContext&);
    static constexpr std::array<Fn, sizeof...(As)> fns{
        +[](const Value* c, const Value& w, const ReadContext& x) -> V { return read_variant_content<As>(c, w, x); }...};
    return fns[static_cast<std::size_t>(idx)](content, v, cx);
  }

  static Value write(const V& v) {
    return std::visit(
        [](const auto& a) -> Value {
          using A = std::decay_t<decltype(a)>;
          std::string name(Record<A>::name);
          if constexpr (variant_kind<A>() == VariantKind::Unit) {
            return Value::string(std::move(name));
          } else {
            Value obj = Value::object();
            try {
              obj.push_member(name, write_variant_content(a));
            } catch (EncodeError& e) {
              prefix_path(e, name);
              throw;
            }
            return obj;
          }
        },
        v);
  }

  static void emit(const V& v, TextWriter& w) {
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (variant_kind<A>() == VariantKind::Unit) {
            w.string(Record<A>::name);
          } else {
            w.begin_object();
            w.key(Record<A>::name);
            try {
              emit_variant_content(a, w);
            } catch (EncodeError& e) {
              prefix_path(e, Record<A>::name);
              throw;
            }
            w.end_object();
          }
        },
        v);
  }
};

// A std::variant of records, each variant with fields, stored as a one-key
// object {"Name": {...}}. Unlike the general variant form, the content must
// be an object: a bare name fails expecting "struct variant", and so does
// content of any other JSON type, arrays included.
template <class Variant>
struct StructVariantCodec;

template <class... As>
struct StructVariantCodec<std::variant<As...>> {
  using V = std::variant<As...>;
  static constexpr std::array<std::string_view, sizeof...(As)> names{Record<As>::name...};

  static V read(const Value& v, const ReadContext& cx) {
    auto [name, content] = split_tagged(v);
    int idx = find_name(names, name);
    if (idx < 0) unknown_variant(name, names, v.position());
    if (!content) invalid_type("unit variant", "struct variant", v.position());
    if (!content->is_object()) invalid_type(*content, "struct variant");
    using Fn = V (*)(const Value&, const ReadContext&);
    static constexpr std::array<Fn, sizeof...(As)> readers{+[](const Value& c, const ReadContext& x) -> V {
      return read_struct<As>(c, x, StructOptions{struct_variant_label<As>()});
    }...};
    return readers[static_cast<std::size_t>(idx)](*content, cx);
  }

  static Value write(const V& v) {
    return std::visit(
        [](const auto& a) -> Value {
          using A = std::decay_t<decltype(a)>;
          std::string name(Record<A>::name);
          Value obj = Value::object();
          try {
            obj.push_member(name, write_struct(a));
          } catch (EncodeError& e) {
            prefix_path(e, name);
            throw;
          }
          return obj;
        },
        v);
  }

  static void emit(const V& v, TextWriter& w) {
    std::visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          w.begin_object();
          w.key(Record<A>::name);
          try {
            emit_struct(a, w);
          } catch (EncodeError& e) {
            prefix_path(e, Record<A>::name);
            throw;
          }
          w.end_object();
        },
        v);
  }
};

// Reads a value on the value path whatever the path in use: the value is
// taken as a canonical generic document first (members sorted, later of
// repeated keys kept).
template <class C>
struct ThroughValue {
  static auto read(const Value& v, const ReadContext& cx) {
    if (!cx.text()) return C::read(v, cx);
    return C::read(canonical(v), ReadContext{ReadPath::Value});
  }
  template <class X>
  static Value write(const X& x) {
    return C::write(x);
  }
  template <class X>
  static void emit(const X& x, TextWriter& w) {
    emit_with<C>(x, w);
  }
};

// --- entry points --------------------------------------------------------------

// Text path: reads file text as it stands; errors end with the position.
template <class T, class C = Codec<T>>
Result<T> from_text(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return parsed.error();
  try {
    return C::read(parsed.value(), ReadContext{ReadPath::Text});
  } catch (const DecodeError& e) {
    return Error(decode_message(e, ReadPath::Text));
  } catch (const std::exception& e) {
    return Error(unexpected_failure_message(e));
  }
}

// Value path: reads a generic document.
template <class T, class C = Codec<T>>
Result<T> from_value(const Value& v) {
  try {
    return C::read(v, ReadContext{ReadPath::Value});
  } catch (const DecodeError& e) {
    return Error(decode_message(e, ReadPath::Value));
  } catch (const std::exception& e) {
    return Error(unexpected_failure_message(e));
  }
}

template <class T, class C = Codec<T>>
Result<Value> to_value(const T& x) {
  try {
    return C::write(x);
  } catch (const EncodeError& e) {
    return Error(encode_message(e));
  } catch (const std::exception& e) {
    return Error(unexpected_failure_message(e));
  }
}

// Runs `body(writer)` on a pretty text writer holding `reserve` bytes and
// gives the text, or the error that stopped the writer.
template <class Body>
Result<std::string> write_text(Body&& body, std::size_t reserve = 0) {
  try {
    TextWriter w;
    w.reserve(reserve);
    body(w);
    return w.take();
  } catch (const EncodeError& e) {
    return Error(encode_message(e));
  } catch (const std::exception& e) {
    return Error(unexpected_failure_message(e));
  }
}

// Pretty text with two-space indentation, written straight from the record:
// the same bytes as to_pretty_string(to_value(x)).
template <class T, class C = Codec<T>>
Result<std::string> to_text(const T& x) {
  return write_text([&](TextWriter& w) { emit_with<C>(x, w); });
}

}  // namespace core_types::json
