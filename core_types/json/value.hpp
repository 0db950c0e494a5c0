#pragma once
// A JSON document. Objects keep their members as a list, so one type serves
// both ways a stored file is read:
//  - parsed from text, members stay in file order, repeated keys are kept and
//    every value remembers where in the text it ended (for error positions);
//  - canonical (see `canonicalize`), members are sorted by the bytes of their
//    keys and only the last of repeated keys is kept. This is the generic
//    document that repairs and comparisons work on.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core_types/result.hpp"

namespace core_types::json {

struct Position {
  std::uint32_t line = 0;    // 1-based; 0 when unknown
  std::uint32_t column = 0;  // columns consumed on that line
  bool known() const { return line != 0; }
  bool operator==(const Position&) const = default;
};

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

// How a number was written (or is to be written).
enum class NumberKind : std::uint8_t {
  Unsigned,  // an integer literal >= 0 that fits 64 bits
  Signed,    // a negative integer literal that fits 64 bits
  Float,     // anything with a fraction or exponent, or too large for 64 bits
  Float32,   // a 32-bit float to be written in its shortest form
};

struct Number {
  NumberKind kind = NumberKind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0.0;

  bool is_integer() const { return kind == NumberKind::Unsigned || kind == NumberKind::Signed; }
  double as_double() const {
    switch (kind) {
      case NumberKind::Unsigned: return static_cast<double>(u);
      case NumberKind::Signed: return static_cast<double>(i);
      default: return f;
    }
  }
  bool operator==(const Number& o) const;
};

struct Member;

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  Value() = default;  // null
  static Value null();
  static Value boolean(bool b);
  static Value unsigned_int(std::uint64_t u);
  static Value signed_int(std::int64_t i);  // negative values are stored as Signed
  static Value float64(double d);
  static Value float32(float f);
  static Value number(Number n);
  static Value string(std::string s);
  static Value array();
  static Value array(Array items);
  static Value object();
  static Value object(Object members);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  bool as_bool() const { return std::get<1>(data_); }
  const Number& as_number() const { return std::get<2>(data_); }
  const std::string& as_string() const { return std::get<3>(data_); }
  std::string& as_string() { return std::get<3>(data_); }
  const Array& as_array() const { return std::get<4>(data_); }
  Array& as_array() { return std::get<4>(data_); }
  const Object& as_object() const { return std::get<5>(data_); }
  Object& as_object() { return std::get<5>(data_); }

  // Object access. `find` returns the last member with the key, or nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Appends a member (keeps any earlier member of the same key).
  void push_member(std::string key, Value value);
  // Replaces the last member with the key, or inserts one: at its sorted place
  // when the object is sorted, else at the end.
  Value& set(std::string_view key, Value value);
  // Removes every member with the key; returns whether one was removed.
  bool erase(std::string_view key);
  // Array access.
  void push(Value v);

  // Where this value ended in the text it was parsed from.
  Position position() const { return pos_; }
  void set_position(Position p) { pos_ = p; }

  // Deep equality of content (positions and member order of objects ignored
  // only as far as canonical documents have one order: member lists compare
  // in order).
  bool operator==(const Value& other) const;

 private:
  using Storage = std::variant<std::monostate, bool, Number, std::string, Array, Object>;
  explicit Value(Storage s);

  Storage data_;
  Position pos_;
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

// Defined here, where Member is complete: whatever builds, copies, destroys
// or compares the storage needs it.
inline Value::Value(Storage s) : data_(std::move(s)) {}
inline Value Value::null() { return Value(); }
inline Value Value::boolean(bool b) { return Value(Storage(std::in_place_index<1>, b)); }
inline Value Value::number(Number n) { return Value(Storage(std::in_place_index<2>, n)); }
inline Value Value::string(std::string s) { return Value(Storage(std::in_place_index<3>, std::move(s))); }
inline Value Value::array() { return array(Array{}); }
inline Value Value::array(Array items) { return Value(Storage(std::in_place_index<4>, std::move(items))); }
inline Value Value::object() { return object(Object{}); }
inline void Value::push(Value v) { as_array().push_back(std::move(v)); }
inline bool Value::operator==(const Value& other) const { return data_ == other.data_; }

// Nesting of arrays and objects this deep or deeper is refused.
inline constexpr int kMaxDepth = 128;

// Parses one JSON value; only white space may follow it. Objects keep file
// order and repeated keys. Errors read like "expected value at line 3 column 5".
Result<Value> parse(std::string_view text);

// What a reader that repairs damaged files accepts beyond JSON.
struct ParseOptions {
  // `NaN`, `Infinity` and `-Infinity` read as those floats, and a number too
  // large for a double as an infinity of its sign, so that the value holding
  // it can be found and dealt with instead of failing the whole text.
  bool non_finite_numbers = false;
};
Result<Value> parse(std::string_view text, ParseOptions options);

// Sorts every object's members by key bytes and keeps the last of repeated keys.
void canonicalize(Value& v);
Value canonical(Value v);

// Parses text into the canonical generic document.
Result<Value> parse_document(std::string_view text);

// Pretty text: two-space indentation, "key": value, [] and {} when empty.
std::string to_pretty_string(const Value& v);
// Compact text without any white space.
std::string to_compact_string(const Value& v);

// Shortest text that reads back to the same float, always with a decimal
// point or an exponent: 25 -> "25.0", 0.1f -> "0.1", 1e-7f -> "1e-7".
std::string format_f32(float f);
std::string format_f64(double d);

// How a value is described in "invalid type" messages: null, boolean `true`,
// integer `3`, floating point `3.0`, string "a", sequence, map.
std::string describe(const Value& v);

// JSON string literal with quotes and the escapes a JSON writer needs.
std::string quote(std::string_view s);

}  // namespace core_types::json
