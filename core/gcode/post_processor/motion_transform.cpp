#include "core/gcode/post_processor/motion_transform.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/gcode/gcode.hpp"
#include "core/gcode/gcode_text.hpp"
#include "core/gcode/post_processor/formatter.hpp"
#include "core/gcode/post_processor/white_space.hpp"

namespace core::gcode::post_processor::motion_transform {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kNegativeRadiusSweep = 3.1416926f;  // a little over half a turn
constexpr float kMinArcRadius = 0.0001f;
constexpr float kZChange = 0.000001f;
constexpr float kMillimetresPerInch = 25.4f;
constexpr float kSegmentsPerMillimetre = 4.0f;
constexpr float kMinSegments = 8.0f;
constexpr float kMaxSegments = 256.0f;

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with an optional point (at least
// one digit in all), optional exponent. Nothing else, so "inf" and "nan"
// are not numbers here, and a value beyond the float range is unreadable.
std::optional<float> read_number(std::string_view text) {
  if (const auto plain = core::gcode::text::read_plain_decimal_float(text)) return plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissa_start = i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  const bool negative = text[0] == '-';
  const char* first = text.data() + mantissa_start;
  const char* last = text.data() + text.size();
  float value = 0.0f;
  const auto r = std::from_chars(first, last, value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a float reads as zero; too large is not a coordinate.
    double wide = 0.0;
    const auto w = std::from_chars(first, last, wide);
    if (w.ec == std::errc{} && std::fabs(wide) < 1.0) {
      value = 0.0f;
    } else {
      return std::nullopt;
    }
  } else if (r.ec != std::errc{} || r.ptr != last) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

// A number of a word. For a plain decimal ("-12.5": an optional "-", digits
// with at most one point, 15 digits at most) the digits it is written back
// with come from the text when that is safe: the float nearest a decimal
// below 2^m lies within 2^(m-25) of it, so when the decimal is farther than
// that from every halfway point between two written values, the float rounds
// to the value the decimal itself rounds to. The value is then worked out
// only where it is used.
struct Number {
  std::string_view text;     // the plain decimal, when its written digits are known
  std::uint64_t units = 0;   // with text: the written magnitude in units of the last written digit
  bool negative = false;     // with text
  float known = 0.0f;        // without text: the value

  float value() const { return text.empty() ? known : *read_number(text); }
};

constexpr std::uint64_t kPowersOfTen[] = {1,         10,         100,         1000,         10000,
                                          100000,    1000000,    10000000,    100000000,    1000000000,
                                          10000000000, 100000000000, 1000000000000, 10000000000000,
                                          100000000000000, 1000000000000000};

// Powers of two up to 2^24, exact as doubles.
constexpr double kPowersOfTwo[] = {0x1p0,  0x1p1,  0x1p2,  0x1p3,  0x1p4,  0x1p5,  0x1p6,  0x1p7,  0x1p8,
                                   0x1p9,  0x1p10, 0x1p11, 0x1p12, 0x1p13, 0x1p14, 0x1p15, 0x1p16, 0x1p17,
                                   0x1p18, 0x1p19, 0x1p20, 0x1p21, 0x1p22, 0x1p23, 0x1p24};

// The written digits of a plain decimal with `decimals` digits after the
// point, when the float of the decimal surely rounds to them.
std::optional<Number> plain_written(std::string_view text, std::uint64_t decimals) {
  if (decimals > 9) return std::nullopt;
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  const bool negative = i == 1;
  std::uint64_t whole = 0;  // digits before the point
  std::uint64_t kept = 0;   // the first `decimals` digits after it
  std::uint64_t rest = 0;   // the digits after those
  std::size_t kept_digits = 0;
  std::size_t rest_digits = 0;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      if (++digits > 15) return std::nullopt;
      const auto d = static_cast<std::uint64_t>(c - '0');
      if (!point) {
        whole = whole * 10 + d;
      } else if (kept_digits < decimals) {
        kept = kept * 10 + d;
        ++kept_digits;
      } else {
        rest = rest * 10 + d;
        ++rest_digits;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || whole >= (std::uint64_t{1} << 24)) return std::nullopt;
  // The decimal lies below 2^m, its float within 2^(m-25) of it; twice the
  // decimal's distance to the nearest halfway point, in units of its last
  // digit, must be more than twice that: 10^digits * 2^(m-24).
  const int shift = 24 - std::bit_width(whole);
  const std::size_t fraction_digits = kept_digits + rest_digits;
  std::uint64_t units = whole * kPowersOfTen[decimals] + kept * kPowersOfTen[decimals - kept_digits];
  if (rest_digits == 0) {
    // On the grid of written values: half a unit from the nearest halfway.
    if (!(static_cast<double>(kPowersOfTen[decimals]) < kPowersOfTwo[shift])) return std::nullopt;
  } else {
    const std::uint64_t step = kPowersOfTen[rest_digits];
    const std::uint64_t twice_distance = rest * 2 > step ? rest * 2 - step : step - rest * 2;
    if (!(static_cast<double>(twice_distance) * kPowersOfTwo[shift] >
          static_cast<double>(kPowersOfTen[fraction_digits]))) {
      return std::nullopt;
    }
    if (rest * 2 > step) ++units;
  }
  Number number;
  number.text = text;
  number.units = units;
  number.negative = negative;
  return number;
}

// The word's number, or none when it does not read.
std::optional<Number> read_word_number(std::string_view text, std::uint64_t decimals) {
  if (auto plain = plain_written(text, decimals)) return plain;
  const std::optional<float> value = read_number(text);
  if (!value) return std::nullopt;
  Number number;
  number.known = *value;
  return number;
}

// The word of a number whose text gave its written digits: the separator,
// the letter and the digits with `decimals` after the point, as
// append_length writes them (no sign on zero), in one piece.
void append_written(std::string& out, std::string_view separator, char letter, const Number& number,
                    std::uint64_t decimals) {
  char buf[40];
  char* end = buf + sizeof buf;
  char* p = end;
  std::uint64_t rest = number.units;
  for (std::uint64_t k = 0; k < decimals; ++k) {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (number.negative && number.units != 0) *--p = '-';
  *--p = letter;
  if (!separator.empty()) *--p = separator[0];
  out.append(p, static_cast<std::size_t>(end - p));
}

// What one line says.
struct LineWords {
  std::optional<int> motion;  // 0 to 3
  bool other_g = false;       // a G word above 3
  bool m_t_or_s = false;      // a word beginning with M, T or S
  std::optional<Number> f, i, j, s, x, y, z;
};

LineWords scan_words(std::string_view code, std::uint64_t decimals, std::uint64_t feed_decimals) {
  LineWords words;
  core_types::blank_text::for_each_word(code, [&](std::string_view word) {
    const char first = ascii_upper(word[0]);
    if (first == 'M' || first == 'T' || first == 'S') words.m_t_or_s = true;
    if (first == 'N') {
      bool digits_only = true;
      for (char c : word.substr(1)) digits_only = digits_only && is_digit(c);
      if (digits_only) return;
    }
    // Words from the split never begin with a blank, so only a G can be one.
    if (const auto g = first == 'G' ? parse_leading_g(word) : std::nullopt) {
      if (*g <= 3) {
        words.motion = static_cast<int>(*g);
      } else {
        words.other_g = true;
      }
      return;
    }
    const auto value = read_word_number(word.substr(1), first == 'F' ? feed_decimals : decimals);
    if (!value) return;
    switch (first) {
      case 'F': words.f = value; break;
      case 'I': words.i = value; break;
      case 'J': words.j = value; break;
      case 'S': words.s = value; break;
      case 'X': words.x = value; break;
      case 'Y': words.y = value; break;
      case 'Z': words.z = value; break;
      default: break;  // R is read but not used; other letters are ignored
    }
  });
  return words;
}

// The part of a line before any comment, trimmed.
std::string_view code_part(std::string_view line) {
  std::string_view code = white_space::trim(line);
  if (const std::size_t semicolon = code.find(';'); semicolon != std::string_view::npos) {
    code = white_space::trim(code.substr(0, semicolon));
  }
  if (const std::size_t paren = code.find('('); paren != std::string_view::npos) {
    code = white_space::trim(code.substr(0, paren));
  }
  return code;
}

class Rewriter {
 public:
  Rewriter(const types::PostProcessor& post, bool is_inch)
      : post_(post),
        is_inch_(is_inch),
        decimals_(is_inch ? post.format.decimal_places_inch : post.format.decimal_places_mm),
        feed_decimals_(post.format.feed_decimals ? *post.format.feed_decimals : decimals_),
        separator_(post.format.coordinate_spacing ? " " : "") {}

  void line(std::string_view raw, std::string& out) {
    const std::string_view code = code_part(raw);
    if (code.empty()) {
      out += '\n';
      return;
    }
    const LineWords w = scan_words(code, decimals_, feed_decimals_);
    const bool has_axis_word = w.i || w.j || w.x || w.y || w.z;
    if (w.other_g || (!w.motion && w.m_t_or_s && !has_axis_word)) {
      pass(code, out);
      return;
    }
    if (!w.motion && !motion_) {
      pass(code, out);
      return;
    }
    const int motion = w.motion ? *w.motion : *motion_;
    if (motion <= 1) {
      straight(motion, w, out);
    } else {
      arc(motion == 2, w, code, out);
    }
  }

 private:
  static void pass(std::string_view code, std::string& out) {
    out.append(code);
    out += '\n';
  }

  void word(std::string& line, char letter, float value, std::uint64_t decimals) const {
    line += separator_;
    line += letter;
    gcode::append_length(line, value, decimals);
  }

  void word(std::string& line, char letter, const Number& number, std::uint64_t decimals) const {
    if (number.text.empty()) {
      word(line, letter, number.known, decimals);
      return;
    }
    append_written(line, separator_, letter, number, decimals);
  }

  void tail_s_f(std::string& line, const LineWords& w) const {
    if (w.s) word(line, 'S', *w.s, decimals_);
    if (w.f) word(line, 'F', *w.f, feed_decimals_);
  }

  void straight(int motion, const LineWords& w, std::string& out) {
    out += motion == 0 ? post_.commands.rapid : post_.commands.linear;
    if (w.x) word(out, 'X', *w.x, decimals_);
    if (w.y) word(out, 'Y', *w.y, decimals_);
    if (w.z) word(out, 'Z', *w.z, decimals_);
    tail_s_f(out, w);
    out += '\n';
    if (w.x) x_ = *w.x;
    if (w.y) y_ = *w.y;
    if (w.z) z_ = *w.z;
    motion_ = motion;
  }

  void arc(bool clockwise, const LineWords& w, std::string_view code, std::string& out) {
    motion_ = clockwise ? 2 : 3;
    if (!w.i || !w.j) {
      pass(code, out);
      return;
    }
    const float x0 = x_.value();
    const float y0 = y_.value();
    const float z0 = z_.value();
    const float i = w.i->value();
    const float j = w.j->value();
    const float tx = w.x ? w.x->value() : x0;
    const float ty = w.y ? w.y->value() : y0;
    const float tz = w.z ? w.z->value() : z0;
    const bool z_moves = std::fabs(tz - z0) > kZChange;
    const float cx = x0 + i;
    const float cy = y0 + j;
    const float a0 = std::atan2(y0 - cy, x0 - cx);
    const float a1 = std::atan2(ty - cy, tx - cx);
    float sweep = a1 - a0;
    if (clockwise && sweep > 0.0f) sweep -= kTwoPi;
    if (!clockwise && sweep < 0.0f) sweep += kTwoPi;
    // An arc that ends where it starts is a whole circle, as controllers
    // read it; only the split into straight moves needs to be told.
    const bool full_turn = tx == x0 && ty == y0;
    if (full_turn) sweep = clockwise ? -kTwoPi : kTwoPi;
    const float r = std::sqrt(i * i + j * j);
    // The definition's limit and the segment density count millimetres.
    const float r_mm = is_inch_ ? r * kMillimetresPerInch : r;
    const types::Capabilities& caps = post_.capabilities;

    if (!(r >= kMinArcRadius) || !std::isfinite(r)) {
      std::string line = post_.commands.linear;
      word(line, 'X', tx, decimals_);
      word(line, 'Y', ty, decimals_);
      if (z_moves) word(line, 'Z', tz, decimals_);
      tail_s_f(line, w);
      out += line;
      out += '\n';
    } else if (caps.arcs && (!caps.max_arc_radius || r_mm <= *caps.max_arc_radius)) {
      std::string line = clockwise ? post_.commands.arc_cw : post_.commands.arc_ccw;
      word(line, 'X', tx, decimals_);
      word(line, 'Y', ty, decimals_);
      if (z_moves) word(line, 'Z', tz, decimals_);
      switch (caps.arc_format) {
        case types::ArcFormat::IjkAbsolute:
          word(line, 'I', cx, decimals_);
          word(line, 'J', cy, decimals_);
          break;
        case types::ArcFormat::IjkIncremental:
          word(line, 'I', *w.i, decimals_);
          word(line, 'J', *w.j, decimals_);
          break;
        case types::ArcFormat::Radius:
          word(line, 'R', std::fabs(sweep) > kNegativeRadiusSweep ? -r : r, decimals_);
          break;
      }
      tail_s_f(line, w);
      out += line;
      out += '\n';
    } else {
      float count = std::ceil(kSegmentsPerMillimetre * r_mm * std::fabs(sweep));
      if (!(count >= kMinSegments)) count = kMinSegments;
      if (count > kMaxSegments) count = kMaxSegments;
      const auto n = static_cast<std::uint32_t>(count);
      const auto points = full_turn ? full_turn_points(clockwise, n, x0, y0, cx, cy)
                                    : formatter::linearize_arc(clockwise, n, x0, y0, tx, ty, cx, cy);
      for (std::uint32_t k = 1; k < points.size(); ++k) {
        std::string line = post_.commands.linear;
        word(line, 'X', points[k].first, decimals_);
        word(line, 'Y', points[k].second, decimals_);
        if (z_moves) {
          word(line, 'Z', z0 + (tz - z0) * static_cast<float>(k) / static_cast<float>(n), decimals_);
        }
        tail_s_f(line, w);
        out += line;
        out += '\n';
      }
    }
    x_ = Number{};
    x_.known = tx;
    y_ = Number{};
    y_.known = ty;
    z_ = Number{};
    z_.known = tz;
  }

  // `segments` + 1 points once round the centre from the position x0, y0.
  static std::vector<std::pair<float, float>> full_turn_points(bool clockwise, std::uint32_t segments, float x0,
                                                               float y0, float cx, float cy) {
    const float a0 = std::atan2(y0 - cy, x0 - cx);
    const float dx = x0 - cx;
    const float dy = y0 - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float sweep = clockwise ? -kTwoPi : kTwoPi;
    std::vector<std::pair<float, float>> points;
    points.reserve(static_cast<std::size_t>(segments) + 1);
    for (std::uint32_t k = 0; k <= segments; ++k) {
      const float angle = a0 + sweep * static_cast<float>(k) / static_cast<float>(segments);
      points.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
    }
    return points;
  }

  const types::PostProcessor& post_;
  bool is_inch_;
  std::uint64_t decimals_;
  std::uint64_t feed_decimals_;
  std::string_view separator_;
  Number x_;  // the position, worked out only when an arc needs it
  Number y_;
  Number z_;
  std::optional<int> motion_;  // none until a line gives one
};

}  // namespace

std::optional<std::uint32_t> parse_leading_g(std::string_view word) {
  // Most words are not G words; only a blank in front needs the trim.
  if (word.empty() || (word[0] != 'G' && word[0] != 'g' && core_types::blank_text::blank_at(word, 0) == 0)) {
    return std::nullopt;
  }
  word = white_space::trim(word);
  if (word.empty() || (word[0] != 'G' && word[0] != 'g')) return std::nullopt;
  std::string_view digits = word.substr(1);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string transform_toolpath_body_for_post_processor(std::string_view body, const types::PostProcessor& post,
                                                       bool is_inch) {
  std::string out;
  out.reserve(body.size() + body.size() / 4);
  Rewriter rewriter(post, is_inch);
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rewriter.line(line, out);
    start = end + 1;
  }
  return out;
}

}  // namespace core::gcode::post_processor::motion_transform
