#pragma once
// Writes JSON text as it goes, without building a document first. Pretty
// text has two-space indentation, "key": value, and [] and {} for empty
// containers: the same bytes as printing the equal generic document.
//
//   TextWriter w;
//   w.begin_object();
//   w.key("width");
//   w.float32(25.0f);
//   w.end_object();
//   std::string text = w.take();  // {\n  "width": 25.0\n}
//
// Every value opens where the writer stands: after a key, as the next element
// of an array, or as the whole text. The caller keeps begin and end calls
// balanced.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core_types::json {

class Value;

class TextWriter {
 public:
  explicit TextWriter(bool pretty = true) : pretty_(pretty) {}

  void reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

  void null();
  void boolean(bool b);
  void unsigned_int(std::uint64_t u);
  void signed_int(std::int64_t i);
  // Shortest text that reads back to the same float; a value that is not
  // finite is written as null.
  void float32(float f);
  void float64(double d);
  void string(std::string_view s);

  void begin_object();
  void key(std::string_view k);
  void end_object();
  void begin_array();
  void end_array();

  // A whole generic document.
  void value(const Value& v);

 private:
  void open_value() {
    if (after_key_) {
      after_key_ = false;
    } else if (depth_ > 0) {
      separate();
    }
  }
  void separate() {
    if (!first_) out_.push_back(',');
    first_ = false;
    newline();
  }
  void newline() {
    if (!pretty_) return;
    out_.push_back('\n');
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }

  std::string out_;
  int depth_ = 0;
  bool first_ = true;  // the innermost open container has no element yet
  bool after_key_ = false;
  bool pretty_;
};

// Appends `s` as a JSON string literal with the escapes a JSON writer needs.
void append_quoted(std::string& out, std::string_view s);

// Shortest round-trip text of a float the way the file format writes it (see
// format_f32 and format_f64 in value.hpp) into `buffer`, which holds at least
// kNumberTextCapacity bytes. Returns the length.
inline constexpr std::size_t kNumberTextCapacity = 64;
std::size_t format_f32_to(char* buffer, float f);
std::size_t format_f64_to(char* buffer, double d);

}  // namespace core_types::json
