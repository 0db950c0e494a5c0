#pragma once
// What a type needs to declare how it is stored: the names of an
// enumeration and the field table of a record. Headers that declare such
// tables include only this file; the readers and writers that the tables
// drive (record.hpp) are included by the .cpp files that read or write.
//
//   template <> struct core_types::json::EnumNames<Unit> {
//     static constexpr std::array<std::string_view, 2> names{"Millimeter", "Inch"};
//   };
//
//   template <> struct core_types::json::Record<Guideline> {
//     static constexpr std::string_view name = "Guideline";
//     static auto fields() {
//       using core_types::json::field;
//       return std::make_tuple(field("id", &Guideline::id),
//                              field("x", &Guideline::x).or_default(),
//                              field("label", &Guideline::label).skip_if_empty());
//     }
//   };
//
// A defaulted field takes, when its key is absent, the value that a
// default-made record holds: the struct's own initializer is the only place
// a default is written, so the reader and the struct cannot disagree. Where
// an absent key has to mean something else (a key that older files lack and
// whose absence says they are older), `when_absent(value)` names that value.
//
// A type whose stored form is not a plain table declares its own codec here
// too, members only (read, write and, where saving speed matters, emit); the
// bodies go into a .cpp file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace core_types::json {

class Value;
class TextWriter;

// Which of the two reading paths is in use. The text path reads a document
// parsed from file text as it stands (file order, repeated keys visible); the
// value path reads a canonical generic document.
enum class ReadPath : std::uint8_t { Text, Value };

struct ReadContext {
  ReadPath path = ReadPath::Value;
  bool text() const { return path == ReadPath::Text; }
};

// read(const Value&, const ReadContext&) -> T, write(const T&) -> Value and,
// optionally, emit(const T&, TextWriter&), which writes the text straight.
template <class T>
struct Codec;

// --- enumerations without data ---------------------------------------------
// The enumerators must be 0, 1, 2, ... in the order of `names`.

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

template <NamedEnum E>
std::string_view enum_name(E e) {
  return EnumNames<E>::names[static_cast<std::size_t>(e)];
}

// Index of `name` in `names`, or -1.
int find_name(std::span<const std::string_view> names, std::string_view name);

// --- records -----------------------------------------------------------------

template <class T>
struct Record;  // name, fields()

template <class T>
concept IsRecord = requires {
  Record<T>::name;
  Record<T>::fields();
};

// The key must be present.
struct NoDefault {};

// An absent key leaves the value a default-made record holds.
struct OwnerDefault {};

// An absent key reads as `value`, on purpose not the default-made record's.
template <class M>
struct AbsentValue {
  M value;
};

struct NeverSkip {
  template <class M>
  bool operator()(const M&) const {
    return false;
  }
};

struct SkipIfEmpty {
  template <class M>
  bool operator()(const M& m) const {
    return m.empty();
  }
};

struct SkipIfNone {
  template <class M>
  bool operator()(const std::optional<M>& m) const {
    return !m.has_value();
  }
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class Owner, class M, class C = Codec<M>, class D = NoDefault, class S = NeverSkip>
struct Field {
  using owner_type = Owner;
  using member_type = M;
  using codec = C;
  using default_policy = D;

  std::string_view key;
  M Owner::*member;
  D def{};
  S skip{};

  // An absent key takes a default; optional fields take theirs (the
  // default-made record's, none) by themselves.
  static constexpr bool defaulted = !std::is_same_v<D, NoDefault> || is_optional<M>::value;

  // Absent key: the value of a default-made `Owner`.
  auto or_default() const { return Field<Owner, M, C, OwnerDefault, S>{key, member, OwnerDefault{}, skip}; }
  // Absent key: `value`, which differs from what a default-made `Owner`
  // holds. Only for keys whose absence has a meaning of its own.
  template <class V>
  auto when_absent(V value) const {
    return Field<Owner, M, C, AbsentValue<M>, S>{key, member, AbsentValue<M>{M(std::move(value))}, skip};
  }
  // The writer leaves the key out when `pred(value)` holds.
  template <class P>
  auto skip_if(P pred) const {
    return Field<Owner, M, C, D, P>{key, member, def, std::move(pred)};
  }
  auto skip_if_empty() const { return skip_if(SkipIfEmpty{}); }
  auto skip_if_none() const { return skip_if(SkipIfNone{}); }
  // Reads and writes the value with another codec.
  template <class C2>
  auto with() const {
    return Field<Owner, M, C2, D, S>{key, member, def, skip};
  }
};

template <class Owner, class M>
constexpr auto field(std::string_view key, M Owner::*member) {
  return Field<Owner, M>{key, member};
}

}  // namespace core_types::json
