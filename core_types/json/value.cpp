/*
 * Builds, edits, parses and sorts JSON values and turns them back into text. A parse is one
 * recursive descent: parse hands the text to a Parser whose methods share a cursor and line
 * bookkeeping, and a failure at any level is thrown as ParseFailure and becomes an Error result at
 * the top. Parsing leaves members in file order with repeats; canonicalize is the separate step
 * that sorts them and drops the repeats, and parse_document runs both. Key lookup scans from the
 * back, so it picks the same member before and after that step. Pretty and compact text both go
 * through TextWriter.
 */
#include "core_types/json/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core_types/json/text_writer.hpp"

namespace core_types::json {

// Float and Float32 form one group compared by f, while an integer never equals a float: 3 differs
// from 3.0. A NaN is unequal even to itself.
bool Number::operator==(const Number& o) const {
  bool a_float = kind == NumberKind::Float || kind == NumberKind::Float32;
  bool b_float = o.kind == NumberKind::Float || o.kind == NumberKind::Float32;
  if (a_float != b_float) return false;
  if (a_float) return f == o.f;
  if (kind != o.kind) return false;
  return kind == NumberKind::Unsigned ? u == o.u : i == o.i;
}

Value Value::unsigned_int(std::uint64_t u) {
  Number n;
  n.kind = NumberKind::Unsigned;
  n.u = u;
  return number(n);
}

// Zero and positive values are stored as Unsigned because operator== treats Signed 5 and Unsigned
// 5 as different, and the parser yields Unsigned for the text 5.
Value Value::signed_int(std::int64_t i) {
  if (i >= 0) return unsigned_int(static_cast<std::uint64_t>(i));
  Number n;
  n.kind = NumberKind::Signed;
  n.i = i;
  return number(n);
}

Value Value::float64(double d) {
  Number n;
  n.kind = NumberKind::Float;
  n.f = d;
  return number(n);
}

// Widening to double loses nothing, but 0.1f becomes 0.10000000149011612; the Float32 kind records
// that the shorter 32-bit text is wanted.
Value Value::float32(float f) {
  Number n;
  n.kind = NumberKind::Float32;
  n.f = static_cast<double>(f);
  return number(n);
}

// Index 5 has to match both the place of Object in Storage and the number of Kind::Object, since
// kind() is a cast of the variant index.
Value Value::object(Object members) { return Value(Storage(std::in_place_index<5>, std::move(members))); }

// Throws std::bad_variant_access through as_object when the value is not an object. The result
// points into the member vector, so a later insert or erase can invalidate it.
const Value* Value::find(std::string_view key) const {
  const auto& members = as_object();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

Value* Value::find(std::string_view key) {
  // Reuses the const lookup; the cast back removes only the const added on this same line.
  return const_cast<Value*>(static_cast<const Value&>(*this).find(key));
}

void Value::push_member(std::string key, Value value) {
  as_object().push_back(Member{std::move(key), std::move(value)});
}

// The returned reference lives in the member vector and can be invalidated by the next insertion.
Value& Value::set(std::string_view key, Value value) {
  if (Value* existing = find(key)) {
    *existing = std::move(value);
    return *existing;
  }
  auto& members = as_object();
  // The order is checked on each insertion, a linear pass, because no flag records whether the
  // object is canonical. An empty list counts as sorted.
  bool sorted = std::is_sorted(members.begin(), members.end(),
                               [](const Member& a, const Member& b) { return a.key < b.key; });
  auto at = members.end();
  if (sorted) {
    // Finds the first key not less than the new one: adding "b" to "a", "c" lands on "c", and the
    // insert goes before it.
    at = std::lower_bound(members.begin(), members.end(), key,
                          [](const Member& m, std::string_view k) { return std::string_view(m.key) < k; });
  }
  auto inserted = members.insert(at, Member{std::string(key), std::move(value)});
  return inserted->value;
}

bool Value::erase(std::string_view key) {
  auto& members = as_object();
  auto before = members.size();
  std::erase_if(members, [&](const Member& m) { return m.key == key; });
  return members.size() != before;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// Carries the finished message, position included, from fail_here up to the catch in parse.
struct ParseFailure {
  std::string message;
};

class Parser {
 public:
  // Keeps a view, not a copy, so the text must outlive the parser.
  Parser(std::string_view text, ParseOptions options) : s_(text), options_(options) {}

  Value parse_top() {
    skip_ws();
    Value v = parse_value(0);
    skip_ws();
    if (i_ < s_.size()) fail_here("trailing characters", 1);
    return v;
  }

 private:
  std::string_view s_;
  ParseOptions options_;
  // Offset of the next unread byte. Each parse method starts with it on the first byte of its
  // construct and leaves it just past the last one.
  std::size_t i_ = 0;
  std::uint32_t line_ = 1;
  // Offset of the first byte of the current line; columns are the distance from here, counted in
  // bytes.
  std::size_t line_start_ = 0;

  Position here(std::size_t extra = 0) const {
    return Position{line_, static_cast<std::uint32_t>(i_ + extra - line_start_)};
  }

  // Callers pass extra = 1 to name the 1-based column of the byte at the cursor, and 0 when the
  // cursor is already past the culprit or at the end. The clamp keeps the column from going beyond
  // the end of the text.
  [[noreturn]] void fail_here(std::string_view what, std::size_t extra = 0) const {
    Position p = here(std::min(extra, s_.size() - std::min(i_, s_.size())));
    throw ParseFailure{std::string(what) + " at line " + std::to_string(p.line) + " column " +
                       std::to_string(p.column)};
  }

  // The one place where lines are counted. That is enough because a raw newline inside a string is
  // refused. A carriage return is just a column, so CR LF counts as one line break.
  void skip_ws() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '\n') {
        ++i_;
        ++line_;
        line_start_ = i_;
      } else {
        break;
      }
    }
  }

  // Called once the text of the value is consumed, so the stored position is its end: for an
  // object, just after the closing brace.
  Value finish(Value v) {
    v.set_position(here());
    return v;
  }

  // Expects white space to be skipped already. The depth is that of the enclosing containers, 0 at
  // the top, and grows by one for each array or object entered.
  Value parse_value(int depth) {
    if (i_ >= s_.size()) fail_here("EOF while parsing a value");
    char c = s_[i_];
    switch (c) {
      case '{': return parse_object(depth + 1);
      case '[': return parse_array(depth + 1);
      case '"': return finish(Value::string(parse_string()));
      case 't': expect_word("true"); return finish(Value::boolean(true));
      case 'f': expect_word("false"); return finish(Value::boolean(false));
      case 'n': expect_word("null"); return finish(Value::null());
      default:
        // Has to come before the number test: "-Infinity" starts with a minus sign and would
        // otherwise fail in parse_number.
        if (options_.non_finite_numbers) {
          if (std::optional<double> named = named_non_finite()) return finish(Value::float64(*named));
        }
        if (c == '-' || (c >= '0' && c <= '9')) return finish(parse_number());
        fail_here("expected value", 1);
    }
  }

  // `NaN`, `Infinity` or `-Infinity` at the reading place, taken.
  std::optional<double> named_non_finite() {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::pair<std::string_view, double> names[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN()}, {"Infinity", kInfinity}, {"-Infinity", -kInfinity}};
    for (const auto& [name, value] : names) {
      // Matches a prefix only. In "[NaNa]" the leftover "a" is refused by the array loop, which
      // wants a comma or bracket next.
      if (s_.substr(i_).starts_with(name)) {
        i_ += name.size();
        return value;
      }
    }
    return std::nullopt;
  }

  void expect_word(std::string_view word) {
    for (char w : word) {
      if (i_ >= s_.size()) fail_here("EOF while parsing a value");
      if (s_[i_] != w) fail_here("expected ident", 1);
      ++i_;
    }
  }

  // The outermost container has depth 1, so with kMaxDepth at 128 a text may nest 127 levels. This
  // bounds the recursion of the parser, and of canonicalize on parsed values.
  void enter(int depth) {
    if (depth >= kMaxDepth) fail_here("recursion limit exceeded", 1);
  }

  Value parse_array(int depth) {
    enter(depth);
    ++i_;  // [
    Value::Array items;
    skip_ws();
    // The empty array is handled before the loop, because the loop demands a value first.
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return finish(Value::array(std::move(items)));
    }
    for (;;) {
      skip_ws();
      items.push_back(parse_value(depth));
      skip_ws();
      if (i_ >= s_.size()) fail_here("EOF while parsing a list");
      char c = s_[i_];
      if (c == ',') {
        ++i_;
        skip_ws();
        // Checked here so that "[1,]" is reported as a trailing comma at column 4 and not as a
        // missing value.
        if (i_ < s_.size() && s_[i_] == ']') fail_here("trailing comma", 1);
        continue;
      }
      if (c == ']') {
        ++i_;
        return finish(Value::array(std::move(items)));
      }
      fail_here("expected `,` or `]`", 1);
    }
  }

  // Follows the same scheme as parse_array, with a string key and a colon before each value.
  Value parse_object(int depth) {
    enter(depth);
    ++i_;  // {
    Value::Object members;
    skip_ws();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return finish(Value::object(std::move(members)));
    }
    for (;;) {
      skip_ws();
      if (i_ >= s_.size()) fail_here("EOF while parsing an object");
      if (s_[i_] != '"') fail_here("key must be a string", 1);
      std::string key = parse_string();
      skip_ws();
      if (i_ >= s_.size()) fail_here("EOF while parsing an object");
      if (s_[i_] != ':') fail_here("expected `:`", 1);
      ++i_;
      skip_ws();
      Value v = parse_value(depth);
      // Appends without looking for an earlier member of the same key, so repeats survive and the
      // cost stays constant per member.
      members.push_back(Member{std::move(key), std::move(v)});
      skip_ws();
      if (i_ >= s_.size()) fail_here("EOF while parsing an object");
      char c = s_[i_];
      if (c == ',') {
        ++i_;
        skip_ws();
        if (i_ < s_.size() && s_[i_] == '}') fail_here("trailing comma", 1);
        continue;
      }
      if (c == '}') {
        ++i_;
        return finish(Value::object(std::move(members)));
      }
      fail_here("expected `,` or `}`", 1);
    }
  }

  // Emits one to four bytes, the lead byte carrying the top bits and each later byte six more:
  // 0xE9 gives 0xC3 0xA9. The caller must have ruled out lone surrogates.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Reads exactly four hex digits of either case after the "u", so the result is at most 0xFFFF:
  // "00e9" gives 0xE9.
  std::uint32_t parse_hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ >= s_.size()) fail_here("EOF while parsing a string");
      char c = s_[i_];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else fail_here("invalid escape", 1);
      v = v * 16 + static_cast<std::uint32_t>(d);
      ++i_;
    }
    return v;
  }

  // Length of a valid UTF-8 sequence starting at s_[i_], or 0.
  std::size_t utf8_length() const {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s_[i_ + k]); };
    std::size_t left = s_.size() - i_;
    unsigned char c = b(0);
    // The bound is tested before the byte is read, so a sequence cut off at the end of the text
    // yields 0.
    auto cont = [&](std::size_t k) { return k < left && (b(k) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      if (c == 0xE0 && b(1) < 0xA0) return 0;
      if (c == 0xED && b(1) > 0x9F) return 0;
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      if (c == 0xF0 && b(1) < 0x90) return 0;
      if (c == 0xF4 && b(1) > 0x8F) return 0;
      return 4;
    }
    return 0;
  }

  // Used for keys and string values alike. Plain ASCII runs are copied in one piece; the loop
  // stops for quotes, escapes, control bytes and non-ASCII bytes.
  std::string parse_string() {
    ++i_;  // opening quote
    std::string out;
    for (;;) {
      std::size_t start = i_;
      while (i_ < s_.size()) {
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++i_;
      }
      out.append(s_.substr(start, i_ - start));
      if (i_ >= s_.size()) fail_here("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return out;
      }
      if (c < 0x20) fail_here("control character (\\u0000-\\u001F) found while parsing a string", 1);
      if (c >= 0x80) {
        std::size_t n = utf8_length();
        if (n == 0) fail_here("invalid unicode code point", 1);
        out.append(s_.substr(i_, n));
        i_ += n;
        continue;
      }
      // backslash
      ++i_;
      if (i_ >= s_.size()) fail_here("EOF while parsing a string");
      // Stepping past the escape letter here is why the error for an unknown escape needs no extra
      // column.
      char e = s_[i_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::uint32_t cp = parse_hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
              i_ += 2;
              std::uint32_t lo = parse_hex4();
              if (lo < 0xDC00 || lo > 0xDFFF) fail_here("lone leading surrogate in hex escape");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              fail_here("lone leading surrogate in hex escape");
            }
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            fail_here("lone leading surrogate in hex escape");
          }
          append_utf8(out, cp);
          break;
        }
        default: fail_here("invalid escape");
      }
    }
  }

  bool digit_at(std::size_t k) const { return k < s_.size() && s_[k] >= '0' && s_[k] <= '9'; }

  // First walks the JSON number grammar, then converts the slice. The walk is needed because
  // from_chars alone would accept forms such as "01" or "1." that JSON forbids.
  Value parse_number() {
    std::size_t start = i_;
    bool negative = false;
    if (s_[i_] == '-') {
      negative = true;
      ++i_;
    }
    if (!digit_at(i_)) fail_here("invalid number", 1);
    if (s_[i_] == '0') {
      ++i_;
      if (digit_at(i_)) fail_here("invalid number", 1);
    } else {
      while (digit_at(i_)) ++i_;
    }
    bool is_float = false;
    if (i_ < s_.size() && s_[i_] == '.') {
      is_float = true;
      ++i_;
      if (!digit_at(i_)) fail_here("invalid number", 1);
      while (digit_at(i_)) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      is_float = true;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digit_at(i_)) fail_here("invalid number", 1);
      while (digit_at(i_)) ++i_;
    }
    std::string_view text = s_.substr(start, i_ - start);
    // Integers that do not fit 64 bits fall through to the double conversion below:
    // 18446744073709551616 becomes a Float.
    if (!is_float) {
      if (!negative) {
        std::uint64_t u = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), u);
        if (ec == std::errc() && p == text.data() + text.size()) return Value::unsigned_int(u);
      } else {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        // "-0" is not a negative integer: it reads as the float -0.0.
        if (ec == std::errc() && p == text.data() + text.size() && v != 0) return Value::signed_int(v);
      }
    }
    double d = 0.0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    // from_chars gives the same error code for too large and too small and leaves d untouched, so
    // the sign of the exponent in the text decides: 1e-400 reads as 0.0, while 1e400 is an error
    // or an infinity.
    if (ec == std::errc::result_out_of_range) {
      // Underflow to zero is fine; overflow is not.
      bool exponent_negative = text.find("e-") != std::string_view::npos ||
                               text.find("E-") != std::string_view::npos;
      if (!exponent_negative) {
        if (!options_.non_finite_numbers) fail_here("number out of range");
        return Value::float64(negative ? -std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::infinity());
      }
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || p != text.data() + text.size()) {
      fail_here("invalid number");
    }
    return Value::float64(d);
  }
};

}  // namespace

Result<Value> parse(std::string_view text) { return parse(text, ParseOptions{}); }

// Catches ParseFailure alone; other exceptions, such as a failed allocation, pass through to the
// caller.
Result<Value> parse(std::string_view text, ParseOptions options) {
  try {
    Parser p(text, options);
    return p.parse_top();
  } catch (const ParseFailure& f) {
    return Error(f.message);
  }
}

// Works in place and children first. Positions stay with their values, since only the member lists
// are rebuilt.
void canonicalize(Value& v) {
  if (v.is_array()) {
    for (auto& item : v.as_array()) canonicalize(item);
  } else if (v.is_object()) {
    auto& members = v.as_object();
    for (auto& m : members) canonicalize(m.value);
    // Stability matters: equal keys stay in file order, so the last of a run is the one written
    // last.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
    // Keep only the last of equal keys.
    Value::Object unique;
    unique.reserve(members.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
      // A member is dropped when its right neighbour has the same key: of "b":1, "b":2 the second
      // stays. The neighbour has not been moved from yet, so its key can still be read.
      if (k + 1 < members.size() && members[k + 1].key == members[k].key) continue;
      unique.push_back(std::move(members[k]));
    }
    members = std::move(unique);
  }
}

// Takes its argument by value, so a caller passing an lvalue keeps its own document unsorted.
Value canonical(Value v) {
  canonicalize(v);
  return v;
}

Result<Value> parse_document(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return parsed;
  canonicalize(parsed.value());
  return parsed;
}

// ---------------------------------------------------------------------------
// Number text and writing

std::string format_f32(float f) {
  // The buffer needs no terminator, as the length returned by format_f32_to sets the size of the
  // string.
  char buffer[kNumberTextCapacity];
  return std::string(buffer, format_f32_to(buffer, f));
}

std::string format_f64(double d) {
  char buffer[kNumberTextCapacity];
  return std::string(buffer, format_f64_to(buffer, d));
}

std::string quote(std::string_view s) {
  std::string out;
  // Room for the text and its two quotes; escapes can still make the string grow.
  out.reserve(s.size() + 2);
  append_quoted(out, s);
  return out;
}

std::string to_pretty_string(const Value& v) {
  TextWriter w(true);
  w.value(v);
  return w.take();
}

std::string to_compact_string(const Value& v) {
  TextWriter w(false);
  w.value(v);
  return w.take();
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Number: {
      const Number& n = v.as_number();
      switch (n.kind) {
        case NumberKind::Unsigned: return "integer `" + std::to_string(n.u) + "`";
        case NumberKind::Signed: return "integer `" + std::to_string(n.i) + "`";
        // Covers Float and Float32. Both are formatted as doubles, so a Float32 of 0.1f is
        // described as 0.10000000149011612.
        default: {
          std::string text;
          if (std::isnan(n.f)) text = "NaN";
          else if (std::isinf(n.f)) text = n.f > 0 ? "inf" : "-inf";
          else text = format_f64(n.f);
          return "floating point `" + text + "`";
        }
      }
    }
    case Kind::String: return "string " + quote(v.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  // Reached only if kind() is none of the enumerators handled above.
  return "value";
}

}  // namespace core_types::json
