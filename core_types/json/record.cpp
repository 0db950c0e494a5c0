/*
 * Builds the error messages of the JSON record codecs and holds the name lookups that need no
 * template. Read failures are thrown as DecodeError and write failures as EncodeError; the entry
 * points in the header catch both and turn them into results. A write error gathers its path while
 * it travels outwards, each enclosing container adding its key or index in front.
 */
#include "core_types/json/record.hpp"

#include <cmath>

namespace core_types::json {

void fail(std::string message, Position at) { throw DecodeError{std::move(message), at}; }

void invalid_type(const Value& met, std::string_view expected) {
  invalid_type(describe(met), expected, met.position());
}

void invalid_type(std::string_view met, std::string_view expected, Position at) {
  fail("invalid type: " + std::string(met) + ", expected " + std::string(expected), at);
}

void invalid_value(const Value& met, std::string_view expected) {
  invalid_value(describe(met), expected, met.position());
}

void invalid_value(std::string_view met, std::string_view expected, Position at) {
  fail("invalid value: " + std::string(met) + ", expected " + std::string(expected), at);
}

void invalid_length(std::size_t n, std::string_view expected, Position at) {
  fail("invalid length " + std::to_string(n) + ", expected " + std::string(expected), at);
}

void missing_field(std::string_view key, Position at) { fail("missing field `" + std::string(key) + "`", at); }

void duplicate_field(std::string_view key, Position at) {
  fail("duplicate field `" + std::string(key) + "`", at);
}

// The wording depends on the count: A alone, A or B, and from three names on a list after "one
// of".
std::string one_of(std::span<const std::string_view> names) {
  auto tick = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  switch (names.size()) {
    case 0: return "there are no variants";
    case 1: return tick(names[0]);
    case 2: return tick(names[0]) + " or " + tick(names[1]);
    default: {
      std::string out = "one of ";
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (k) out += ", ";
        out += tick(names[k]);
      }
      return out;
    }
  }
}

void unknown_variant(std::string_view found, std::span<const std::string_view> expected, Position at) {
  fail("unknown variant `" + std::string(found) + "`, expected " + one_of(expected), at);
}

// `taken` is how many elements the reader accepts, so it is also the index of the first extra one:
// for ten fields and eleven values the error points at items[10].
void too_many_elements(const Value& array, std::size_t taken, const ReadContext& cx) {
  const auto& items = array.as_array();
  if (cx.text()) {
    Position at = taken < items.size() ? items[taken].position() : array.position();
    fail("trailing characters", at);
  }
  // Reached on the value path alone, since fail does not return.
  invalid_length(items.size(), "fewer elements in array", array.position());
}

std::string decode_message(const DecodeError& e, ReadPath path) {
  // A position is added just for text read from a file, and then only when it is known.
  if (path == ReadPath::Text && e.position.known()) {
    return e.message + " at line " + std::to_string(e.position.line) + " column " +
           std::to_string(e.position.column);
  }
  return e.message;
}

void throw_non_finite(double value) {
  // NaN must be tested first: it fails `value > 0` and would otherwise be called negative
  // infinite.
  std::string what = std::isnan(value) ? "NaN" : (value > 0 ? "infinite" : "negative infinite");
  throw EncodeError{what, {}};
}

void prefix_path(EncodeError& e, std::string_view key) {
  // An index follows its key without a dot: key `points` before `[2]` gives `points[2]`, while
  // `shape` before `center_x` gives `shape.center_x`.
  if (e.path.empty() || e.path.front() == '[') e.path = std::string(key) + e.path;
  else e.path = std::string(key) + "." + e.path;
}

void prefix_index(EncodeError& e, std::size_t index) {
  std::string idx = "[" + std::to_string(index) + "]";
  // `[2]` before `[1]` gives `[2][1]`, and before `x` gives `[2].x`.
  if (e.path.empty() || e.path.front() == '[') e.path = idx + e.path;
  else e.path = idx + "." + e.path;
}

std::string encode_message(const EncodeError& e) {
  // The path is empty when the bad value is the whole document and no container added a key.
  if (e.path.empty()) return "A value to be saved is " + e.problem + ", which a file cannot hold.";
  return "The value of `" + e.path + "` is " + e.problem + ", which a file cannot hold.";
}

std::string unexpected_failure_message(const std::exception& e) {
  return std::string("The data could not be processed: ") + e.what() + ".";
}

// Matches exact letter case and gives the first index, or -1. Callers use the index as an enum
// value or a variant's place, so the names must stand in that same order.
int find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == name) return static_cast<int>(k);
  }
  return -1;
}

// Both results point into `v`, which must outlive them. A null pointer means a bare name;
// `{"Name": null}` gives a pointer to a null value instead, and callers treat the two differently.
std::pair<std::string_view, const Value*> split_tagged(const Value& v) {
  if (v.is_string()) return {v.as_string(), nullptr};
  if (v.is_object()) {
    const auto& members = v.as_object();
    // An empty object is refused here too, which front() below relies on.
    if (members.size() != 1) invalid_value("map", "map with a single key", v.position());
    return {members.front().key, &members.front().value};
  }
  invalid_type(v, "string or map");
}

std::size_t read_unit_variant_index(const Value& v, std::span<const std::string_view> names) {
  auto [name, content] = split_tagged(v);
  int idx = find_name(names, name);
  // The name is judged before the content, so an unknown name is the error reported even when its
  // content is wrong as well.
  if (idx < 0) unknown_variant(name, names, v.position());
  // `{"High": null}` passes like `"High"`, while `{"High": 1}` fails.
  if (content && !content->is_null()) invalid_type(*content, "unit variant");
  return static_cast<std::size_t>(idx);
}

}  // namespace core_types::json
