#pragma once
// A small record-mapping layer over toml++ tables. A record type describes its
// fields once (key, member, required or not); reading then takes a table's
// keys in the order they stand in the text, reads the known ones by their
// member's type, skips the others, and reports the first fault with a message
// of the same form for every record:
//   missing field `name`
//   invalid type: string "x", expected a boolean
//   invalid value: integer `256`, expected u8
//   unknown variant `CNC`, expected one of `cnc`, `laser`, `both`
// Faults carry the place of the offending value (or of the table that lacks a
// key) so the caller can show the line. Only reader.cpp includes this header:
// toml++ is heavy to compile.

// toml++ checks some of its parser's expectations with assertions that input
// can break (a stray "}" where an array element should stand aborts a debug
// build). Such input is reported as a parse error when the checks are off,
// which is what a user's file must get, whatever the build type.
#ifndef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)
#endif
#include <toml++/toml.h>

#include "core/gcode/post_processor/debug_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace core::gcode::post_processor::toml_record {

// A place in the text: 1-based line and column (in characters), end exclusive.
struct Place {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
};

// The first fault found while mapping; thrown inside the layer and turned into
// a message by the caller.
struct MappingFailure {
  std::string message;
  std::optional<Place> place;
  std::string key_path;  // dotted path of the value, kept for faults without a place
};

inline std::optional<Place> place_of(const toml::node& node) {
  const auto& region = node.source();
  if (region.begin.line == 0) return std::nullopt;
  return Place{region.begin.line, region.begin.column, region.end.line, region.end.column};
}

// ---- describing what was found ------------------------------------------

inline std::string quoted_debug(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x80) out += static_cast<char>(c);
    else append_escaped_ascii(out, c);
  }
  out += '"';
  return out;
}

// Shortest text that reads back as the same double, never in exponent form,
// and always with a decimal point for finite values ("30000.0").
inline std::string float_text(double value) {
  if (value != value) return "NaN";
  if (value == std::numeric_limits<double>::infinity()) return "inf";
  if (value == -std::numeric_limits<double>::infinity()) return "-inf";
  std::array<char, 400> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed);
  std::string text(buffer.data(), ec == std::errc() ? end : buffer.data());
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

inline std::string integer_text(std::int64_t value) {
  std::array<char, 24> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), end);
}

// The kind and value of a node as the messages name it.
inline std::string describe(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "string " + quoted_debug(node.as_string()->get());
    case toml::node_type::integer: return "integer `" + integer_text(node.as_integer()->get()) + "`";
    case toml::node_type::floating_point:
      return "floating point `" + float_text(node.as_floating_point()->get()) + "`";
    case toml::node_type::boolean:
      return std::string("boolean `") + (node.as_boolean()->get() ? "true" : "false") + "`";
    case toml::node_type::array: return "sequence";
    default: return "map";  // tables and dates or times
  }
}

[[noreturn]] inline void fail_at(const toml::node& node, std::string message) {
  throw MappingFailure{std::move(message), place_of(node), {}};
}

[[noreturn]] inline void invalid_type(const toml::node& node, std::string_view expected) {
  fail_at(node, "invalid type: " + describe(node) + ", expected " + std::string(expected));
}

// ---- reading values by type ---------------------------------------------

template <class T>
struct ValueReader;  // static T read(const toml::node&)

template <>
struct ValueReader<std::string> {
  static std::string read(const toml::node& node) {
    if (const auto* s = node.as_string()) return s->get();
    invalid_type(node, "a string");
  }
};

template <>
struct ValueReader<bool> {
  static bool read(const toml::node& node) {
    if (const auto* b = node.as_boolean()) return b->get();
    invalid_type(node, "a boolean");
  }
};

template <class Unsigned>
Unsigned read_unsigned(const toml::node& node, std::string_view type_name) {
  const auto* i = node.as_integer();
  if (!i) invalid_type(node, type_name);
  const std::int64_t value = i->get();
  if (value < 0 || static_cast<std::uint64_t>(value) > std::numeric_limits<Unsigned>::max()) {
    fail_at(node, "invalid value: integer `" + integer_text(value) + "`, expected " +
                      std::string(type_name));
  }
  return static_cast<Unsigned>(value);
}

template <>
struct ValueReader<std::uint8_t> {
  static std::uint8_t read(const toml::node& node) { return read_unsigned<std::uint8_t>(node, "u8"); }
};

template <>
struct ValueReader<std::uint32_t> {
  static std::uint32_t read(const toml::node& node) { return read_unsigned<std::uint32_t>(node, "u32"); }
};

// Floats take TOML floats and integers alike (5000 reads as 5000.0).
template <>
struct ValueReader<float> {
  static float read(const toml::node& node) {
    if (const auto* f = node.as_floating_point()) return static_cast<float>(f->get());
    if (const auto* i = node.as_integer()) return static_cast<float>(i->get());
    invalid_type(node, "f32");
  }
};

template <class T>
struct ValueReader<std::vector<T>> {
  static std::vector<T> read(const toml::node& node) {
    const auto* array = node.as_array();
    if (!array) invalid_type(node, "a sequence");
    std::vector<T> values;
    values.reserve(array->size());
    for (const auto& element : *array) values.push_back(ValueReader<T>::read(element));
    return values;
  }
};

// A present optional value is read as the value itself.
template <class T>
struct ValueReader<std::optional<T>> {
  static std::optional<T> read(const toml::node& node) { return ValueReader<T>::read(node); }
};

// ---- enumerations ---------------------------------------------------------

template <class E>
struct EnumVariant {
  std::string_view text;
  E value;
};

// Specialise with `static constexpr std::array<EnumVariant<E>, N> variants`.
template <class E>
struct EnumTexts;

template <class E>
std::string expected_variants() {
  const auto& variants = EnumTexts<E>::variants;
  std::string out;
  if (variants.size() == 1) return "`" + std::string(variants[0].text) + "`";
  if (variants.size() == 2) {
    return "`" + std::string(variants[0].text) + "` or `" + std::string(variants[1].text) + "`";
  }
  out = "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i) out += ", ";
    out += "`" + std::string(variants[i].text) + "`";
  }
  return out;
}

template <class E>
E enum_from_text(const toml::node& node, std::string_view text) {
  for (const auto& variant : EnumTexts<E>::variants) {
    if (variant.text == text) return variant.value;  // exact, case included
  }
  fail_at(node, "unknown variant `" + std::string(text) + "`, expected " + expected_variants<E>());
}

// An enumeration is a string equal to one of its texts. The long form, a
// table with the text as its one key and an empty table as value, is taken
// too.
template <class E>
  requires std::is_enum_v<E>
struct ValueReader<E> {
  static E read(const toml::node& node) {
    if (const auto* s = node.as_string()) return enum_from_text<E>(node, s->get());
    if (const auto* table = node.as_table()) {
      if (table->size() != 1) {
        fail_at(node, "wanted exactly 1 element, found " +
                          integer_text(static_cast<std::int64_t>(table->size())) + " elements");
      }
      const auto entry = *table->begin();  // a pair of references
      E result = enum_from_text<E>(node, entry.first.str());
      const auto* inner = entry.second.as_table();
      if (!inner || !inner->empty()) fail_at(entry.second, "expected empty table");
      return result;
    }
    fail_at(node, "wanted string or table");
  }
};

// ---- records --------------------------------------------------------------

enum class Presence { Optional, Required };

template <class Record>
struct Field {
  std::string_view key;
  Presence presence;
  std::function<void(Record&, const toml::node&)> read;
};

template <class Record>
struct RecordMapping {
  std::string_view type_name;                   // as in "struct PostMeta"
  std::function<Record()> make_with_defaults;  // values of left-out keys
  std::vector<Field<Record>> fields;           // in the record's field order
};

// Specialise with `static const RecordMapping<R>& get()`.
template <class Record>
struct RecordMappingOf;

template <class Record, class Member>
Field<Record> field(std::string_view key, Member Record::*member,
                    Presence presence = Presence::Optional) {
  return Field<Record>{key, presence, [member](Record& record, const toml::node& node) {
                         record.*member = ValueReader<Member>::read(node);
                       }};
}

struct Entry {
  toml::source_position key_place;
  std::string_view key;
  const toml::node* value;
};

// The table's entries in the order they stand in the text.
inline std::vector<Entry> entries_in_text_order(const toml::table& table) {
  std::vector<Entry> entries;
  entries.reserve(table.size());
  for (const auto& [key, value] : table) entries.push_back(Entry{key.source().begin, key.str(), &value});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.key_place.line != b.key_place.line) return a.key_place.line < b.key_place.line;
    return a.key_place.column < b.key_place.column;
  });
  return entries;
}

// Reads one record from a table. `is_document` marks the document root,
// whose missing keys have no place of their own.
template <class Record>
Record read_record(const toml::node& node, const RecordMapping<Record>& mapping,
                   bool is_document = false) {
  const auto* table = node.as_table();
  if (!table) invalid_type(node, "struct " + std::string(mapping.type_name));

  Record record = mapping.make_with_defaults();
  std::vector<bool> seen(mapping.fields.size(), false);
  for (const Entry& entry : entries_in_text_order(*table)) {
    for (std::size_t i = 0; i < mapping.fields.size(); ++i) {
      if (mapping.fields[i].key != entry.key) continue;
      try {
        mapping.fields[i].read(record, *entry.value);
      } catch (MappingFailure& failure) {
        if (!failure.place) {
          failure.key_path = failure.key_path.empty()
                                 ? std::string(entry.key)
                                 : std::string(entry.key) + "." + failure.key_path;
        }
        throw;
      }
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < mapping.fields.size(); ++i) {
    if (mapping.fields[i].presence == Presence::Required && !seen[i]) {
      throw MappingFailure{"missing field `" + std::string(mapping.fields[i].key) + "`",
                           is_document ? std::nullopt : place_of(node), {}};
    }
  }
  return record;
}

template <class Record>
  requires requires { RecordMappingOf<Record>::get(); }
struct ValueReader<Record> {
  static Record read(const toml::node& node) { return read_record(node, RecordMappingOf<Record>::get()); }
};

}  // namespace core::gcode::post_processor::toml_record
