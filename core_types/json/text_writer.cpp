/*
 * Produces JSON text directly into one string, and holds the number and string formatting that
 * this needs. Value calls first go through open_value, which places the comma and indentation, and
 * then append their own text. State is kept in a depth and two flags instead of a stack, so keys,
 * values and begin/end calls must arrive in document order. value() walks a generic document
 * through the same calls, which gives both routes the same layout.
 */
#include "core_types/json/text_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core_types/json/value.hpp"

namespace core_types::json {

namespace {

std::size_t copy_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// Writes the shortest round-trip digits of a value the way a JSON writer for
// that float width does: plain decimals for moderate exponents, scientific
// ("2.5e13", "1e-7") beyond them, always with a decimal point or an exponent.
template <class F>
std::size_t format_float_to(char* out, F value, int max_plain_exponent, int min_plain_exponent) {
  // float32 and float64 test for non-finite values before they come here, so these words do not
  // get into JSON through them.
  if (std::isnan(value)) return copy_text(out, "NaN");
  if (std::isinf(value)) return copy_text(out, value > 0 ? "inf" : "-inf");
  if (value == 0) return copy_text(out, std::signbit(value) ? "-0.0" : "0.0");

  char sci[kNumberTextCapacity];
  // Without a precision argument to_chars gives the shortest digits that read back to the same F,
  // so a float must not be widened to double first. No terminator is written, hence `end`.
  const char* end = std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific).ptr;
  const char* s = sci;
  char* p = out;
  if (*s == '-') {
    *p++ = '-';
    ++s;
  }
  // The significant digits without the point, then the exponent.
  char digits[kNumberTextCapacity];
  int length = 0;
  for (; *s != 'e'; ++s) {
    if (*s != '.') digits[length++] = *s;
  }
  ++s;  // 'e'
  bool negative_exponent = false;
  if (*s == '+' || *s == '-') negative_exponent = *s++ == '-';
  int exp10 = 0;
  for (; s < end; ++s) exp10 = exp10 * 10 + (*s - '0');
  if (negative_exponent) exp10 = -exp10;

  // For 25 the text is 2.5e+01: digits "25", exp10 1, so k is 0 and kk is 2, giving "25.0". For
  // 1.5, k is -1 and kk is 1, which puts the point after one digit.
  const int k = exp10 - (length - 1);  // value = digits * 10^k
  const int kk = length + k;           // 10^(kk-1) <= value < 10^kk
  auto put = [&](const char* from, int count) {
    std::memcpy(p, from, static_cast<std::size_t>(count));
    p += count;
  };
  auto zeros = [&](int count) {
    std::memset(p, '0', static_cast<std::size_t>(count));
    p += count;
  };
  if (k >= 0 && kk <= max_plain_exponent) {
    put(digits, length);
    zeros(k);
    *p++ = '.';
    *p++ = '0';
  } else if (kk > 0 && kk <= max_plain_exponent) {
    put(digits, kk);
    *p++ = '.';
    put(digits + kk, length - kk);
  } else if (kk > min_plain_exponent && kk <= 0) {
    *p++ = '0';
    *p++ = '.';
    // For 0.001, kk is -2, so two zeros go between the point and the digit 1.
    zeros(-kk);
    put(digits, length);
  } else {
    *p++ = digits[0];
    if (length > 1) {
      *p++ = '.';
      put(digits + 1, length - 1);
    }
    *p++ = 'e';
    // kk - 1 equals exp10 again; to_chars adds neither a plus sign nor leading zeros, so 1e-07
    // ends up as 1e-7.
    p = std::to_chars(p, out + kNumberTextCapacity, kk - 1).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

// Which bytes a string literal cannot hold as they are: the quote, the
// backslash and the control characters.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

}  // namespace

// With these limits the float 1e-7 has kk = -6, which is not above -6, and so turns scientific,
// while 1e-6 stays plain as 0.000001.
std::size_t format_f32_to(char* buffer, float f) { return format_float_to(buffer, f, 13, -6); }
std::size_t format_f64_to(char* buffer, double d) { return format_float_to(buffer, d, 16, -5); }

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* run = s.data();
  const char* const end = s.data() + s.size();
  for (const char* c = run; c != end; ++c) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. Such
    // bytes need no escape, so UTF-8 passes through unchanged.
    const auto byte = static_cast<unsigned char>(*c);
    if (!kNeedsEscape[byte]) continue;
    // Copies the pending stretch of plain bytes in one go; `run` then restarts after the escaped
    // byte.
    out.append(run, c);
    run = c + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(escape, sizeof(escape));
      }
    }
  }
  out.append(run, end);
  out.push_back('"');
}

void TextWriter::null() {
  open_value();
  out_ += "null";
}

void TextWriter::boolean(bool b) {
  open_value();
  out_ += b ? "true" : "false";
}

void TextWriter::unsigned_int(std::uint64_t u) {
  open_value();
  // Both 64-bit extremes take 20 characters, sign included, so to_chars cannot run out of room.
  char buffer[24];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), u).ptr);
}

void TextWriter::signed_int(std::int64_t i) {
  open_value();
  char buffer[24];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), i).ptr);
}

void TextWriter::float32(float f) {
  open_value();
  if (!std::isfinite(f)) {
    out_ += "null";
    return;
  }
  char buffer[kNumberTextCapacity];
  out_.append(buffer, format_f32_to(buffer, f));
}

void TextWriter::float64(double d) {
  open_value();
  if (!std::isfinite(d)) {
    out_ += "null";
    return;
  }
  char buffer[kNumberTextCapacity];
  out_.append(buffer, format_f64_to(buffer, d));
}

void TextWriter::string(std::string_view s) {
  open_value();
  append_quoted(out_, s);
}

void TextWriter::begin_object() {
  open_value();
  out_.push_back('{');
  // Raised after open_value, so the brace is placed at the parent's depth and the members one
  // level deeper.
  ++depth_;
  first_ = true;
}

void TextWriter::key(std::string_view k) {
  separate();
  append_quoted(out_, k);
  if (pretty_) out_ += ": ";
  else out_.push_back(':');
  // Makes the next open_value skip its separator, so the value follows the colon on the same line.
  after_key_ = true;
}

void TextWriter::end_object() {
  // Lowered before newline() so the closing brace lines up with the line that opened the object.
  --depth_;
  if (!first_) newline();
  out_.push_back('}');
  // One flag serves all levels: the container just closed is itself an element of its parent, so
  // the parent is no longer empty.
  first_ = false;
}

void TextWriter::begin_array() {
  open_value();
  out_.push_back('[');
  ++depth_;
  first_ = true;
}

void TextWriter::end_array() {
  --depth_;
  if (!first_) newline();
  out_.push_back(']');
  first_ = false;
}

void TextWriter::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: null(); return;
    case Kind::Bool: boolean(v.as_bool()); return;
    case Kind::Number: {
      const Number& n = v.as_number();
      switch (n.kind) {
        case NumberKind::Unsigned: unsigned_int(n.u); return;
        case NumberKind::Signed: signed_int(n.i); return;
        case NumberKind::Float: float64(n.f); return;
        // Narrowed back so that the digits are chosen for a float: 0.1f printed as a double would
        // be 0.10000000149011612.
        case NumberKind::Float32: float32(static_cast<float>(n.f)); return;
      }
      return;
    }
    case Kind::String: string(v.as_string()); return;
    case Kind::Array:
      begin_array();
      for (const Value& item : v.as_array()) value(item);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const Member& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      end_object();
      return;
  }
}

}  // namespace core_types::json
