#include "core/gcode/post_processor/motion_transform.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/post_processor/formatter.hpp"
#include "core/gcode/text/program_reader_scan.hpp"
#include "core_types/ascii_case.hpp"
#include "core_types/units.hpp"

namespace core::gcode::post_processor::motion_transform {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;
// R arcs longer than this, 0.25 rad short of half a turn, go in pieces.
constexpr float kLongestRadiusSweep = 2.8915927f;
constexpr float kMinArcRadius = 0.0001f;
constexpr float kZChange = 0.000001f;
constexpr float kSegmentsPerMillimetre = 4.0f;
constexpr float kMinSegments = 8.0f;
constexpr float kMaxSegments = 256.0f;
constexpr std::size_t kShortCommand = 32;  // longest motion command put together in place

namespace scan = program_reader::scan;

// A number of a word: for a plain decimal whose written digits follow from
// its text (scan::written_digits), those digits and the text, so that the
// value is worked out only where it is used; otherwise the value.
struct Number {
  std::string_view text;          // the plain decimal, when its written digits are known
  scan::WrittenDigits written;    // with text
  float known = 0.0f;             // without text: the value

  float value() const { return text.empty() ? known : *scan::read_coordinate(text); }
};

// Reads the word's number into `slot`; false, with `slot` as it was, when it
// does not read.
bool read_word_number(std::string_view text, std::uint64_t decimals, std::optional<Number>& slot) {
  if (const auto written = scan::written_digits(text, decimals)) {
    Number& number = slot.emplace();
    number.text = text;
    number.written = *written;
    return true;
  }
  const std::optional<float> value = scan::read_coordinate(text);
  if (!value) return false;
  slot.emplace().known = *value;
  return true;
}

// The longest word put_written puts: a separator, a letter, a sign, 17
// digits (below 2^24 × 10^9) and the point.
constexpr std::size_t kLongestWritten = 21;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// `units` written with kDecimals digits after the point, put at `out`; the
// end of what was put. The digits after the point and those before it are
// worked out apart, each from the last, two at a time where they can be,
// straight into their places.
template <std::uint64_t kDecimals>
char* put_units(char* out, std::uint64_t units) {
  constexpr std::uint64_t kScale = [] {
    std::uint64_t scale = 1;
    for (std::uint64_t k = 0; k < kDecimals; ++k) scale *= 10;
    return scale;
  }();
  std::uint64_t whole = units / kScale;
  std::uint64_t fraction = units % kScale;
  std::size_t whole_digits = 1;
  for (std::uint64_t bound = 10; whole >= bound && whole_digits < 20; bound *= 10) ++whole_digits;
  char* const end = out + whole_digits + (kDecimals > 0 ? kDecimals + 1 : 0);
  char* p = end;
  for (std::uint64_t k = 0; k + 2 <= kDecimals; k += 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (fraction % 100), 2);
    fraction /= 100;
  }
  if constexpr (kDecimals % 2 == 1) *--p = static_cast<char>('0' + fraction);
  if constexpr (kDecimals > 0) *--p = '.';
  while (p - out >= 2) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (whole % 100), 2);
    whole /= 100;
  }
  if (p > out) *--p = static_cast<char>('0' + whole);
  return end;
}

// The word of a number whose text gave its written digits: the separator,
// the letter and the digits with `decimals` (at most 9, as the written
// digits are) after the point, as append_length writes them (no sign on
// zero), put at `out` (at most kLongestWritten characters); the end of what
// was put.
char* put_written(char* out, std::string_view separator, char letter, const scan::WrittenDigits& written,
                  std::uint64_t decimals) {
  if (!separator.empty()) *out++ = separator[0];
  *out++ = letter;
  if (written.negative && written.units != 0) *out++ = '-';
  switch (decimals) {
    case 0: return put_units<0>(out, written.units);
    case 1: return put_units<1>(out, written.units);
    case 2: return put_units<2>(out, written.units);
    case 3: return put_units<3>(out, written.units);
    case 4: return put_units<4>(out, written.units);
    case 5: return put_units<5>(out, written.units);
    case 6: return put_units<6>(out, written.units);
    case 7: return put_units<7>(out, written.units);
    case 8: return put_units<8>(out, written.units);
    default: return put_units<9>(out, written.units);
  }
}

// The same, appended to `out`.
void append_written(std::string& out, std::string_view separator, char letter, const scan::WrittenDigits& written,
                    std::uint64_t decimals) {
  char word[kLongestWritten];
  out.append(word, static_cast<std::size_t>(put_written(word, separator, letter, written, decimals) - word));
}

// What one line says.
struct LineWords {
  std::optional<int> motion;  // 0 to 3
  bool other_g = false;       // a G word above 3
  bool m_t_or_s = false;      // a word beginning with M, T or S
  std::optional<Number> f, i, j, s, x, y, z;
};

// Takes one word of a line (never empty, never beginning with a blank).
// `known`, when given, is the written digits of its number for a word with
// a number slot, read by the caller.
void take_word(std::string_view word, std::uint64_t decimals, std::uint64_t feed_decimals, LineWords& words,
               const std::optional<scan::WrittenDigits>* known = nullptr) {
  const char first = core_types::ascii_case::to_upper(word[0]);
  if (first == 'M' || first == 'T' || first == 'S') words.m_t_or_s = true;
  if (first == 'N' && scan::is_block_number_word(word)) return;
  // Words from the split never begin with a blank, so only a G can be one.
  if (const auto g = first == 'G' ? scan::g_word_number(word) : std::nullopt) {
    if (*g <= 3) {
      words.motion = static_cast<int>(*g);
    } else {
      words.other_g = true;
    }
    return;
  }
  std::optional<Number>* slot = nullptr;
  switch (first) {
    case 'F': slot = &words.f; break;
    case 'I': slot = &words.i; break;
    case 'J': slot = &words.j; break;
    case 'S': slot = &words.s; break;
    case 'X': slot = &words.x; break;
    case 'Y': slot = &words.y; break;
    case 'Z': slot = &words.z; break;
    default: return;  // R and other letters are not used
  }
  if (known) {
    if (*known) {
      Number& number = slot->emplace();
      number.text = word.substr(1);
      number.written = **known;
    } else if (const std::optional<float> value = scan::read_coordinate(word.substr(1))) {
      slot->emplace().known = *value;
    }
    return;
  }
  read_word_number(word.substr(1), first == 'F' ? feed_decimals : decimals, *slot);
}

LineWords scan_words(std::string_view code, std::uint64_t decimals, std::uint64_t feed_decimals) {
  LineWords words;
  scan::for_each_word(code, [&](std::string_view word) { take_word(word, decimals, feed_decimals, words); });
  return words;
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
    move_.reset();
    const std::string_view code = scan::code_before_comment(raw);
    if (code.empty()) {
      out += '\n';
      return;
    }
    rewrite(scan_words(code, decimals_, feed_decimals_), code, out);
  }

  void words(std::string_view code, std::span<const std::string_view> words, std::string& out,
             std::span<const std::optional<scan::WrittenDigits>> written) {
    move_.reset();
    LineWords w;
    if (written.empty()) {
      for (const std::string_view word : words) take_word(word, decimals_, feed_decimals_, w);
    } else {
      for (std::size_t k = 0; k < words.size(); ++k) take_word(words[k], decimals_, feed_decimals_, w, &written[k]);
    }
    rewrite(w, code, out);
  }

  std::uint64_t decimals() const { return decimals_; }
  std::uint64_t feed_decimals() const { return feed_decimals_; }

 private:
  void rewrite(const LineWords& w, std::string_view code, std::string& out) {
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
    append_written(line, separator_, letter, number.written, decimals);
  }

  void tail_s_f(std::string& line, const LineWords& w) const {
    if (w.s) word(line, 'S', *w.s, decimals_);
    if (w.f) word(line, 'F', *w.f, feed_decimals_);
  }

  void straight(int motion, const LineWords& w, std::string& out) {
    const std::string& command = motion == 0 ? post_.commands.rapid : post_.commands.linear;
    const auto written = [](const std::optional<Number>& n) { return !n || !n->text.empty(); };
    if (command.size() <= kShortCommand && written(w.x) && written(w.y) && written(w.z) && written(w.s) &&
        written(w.f)) {
      // Every word from its text: the line is put together here and
      // appended at once.
      char line[kShortCommand + 5 * 40 + 1];
      static_assert(sizeof line >= kShortCommand + 5 * kLongestWritten + 1);
      char* p = line;
      for (const char c : command) *p++ = c;
      if (w.x) p = put_written(p, separator_, 'X', w.x->written, decimals_);
      if (w.y) p = put_written(p, separator_, 'Y', w.y->written, decimals_);
      if (w.z) p = put_written(p, separator_, 'Z', w.z->written, decimals_);
      if (w.s) p = put_written(p, separator_, 'S', w.s->written, decimals_);
      if (w.f) p = put_written(p, separator_, 'F', w.f->written, feed_decimals_);
      *p++ = '\n';
      out.append(line, static_cast<std::size_t>(p - line));
    } else {
      out += command;
      if (w.x) word(out, 'X', *w.x, decimals_);
      if (w.y) word(out, 'Y', *w.y, decimals_);
      if (w.z) word(out, 'Z', *w.z, decimals_);
      tail_s_f(out, w);
      out += '\n';
    }
    if (w.x) x_ = *w.x;
    if (w.y) y_ = *w.y;
    if (w.z) z_ = *w.z;
    motion_ = motion;
    move_ = WrittenMove{motion == 0,
                        static_cast<std::uint32_t>(w.x.has_value() + w.y.has_value() + w.z.has_value() +
                                                   w.s.has_value() + w.f.has_value()),
                        w.f.has_value()};
  }

 public:
  const std::optional<WrittenMove>& written_move() const { return move_; }

 private:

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
    const float r_mm = is_inch_ ? r * core_types::units::kMillimetresPerInch<float> : r;
    const types::Capabilities& caps = post_.capabilities;

    if (!(r >= kMinArcRadius) || !std::isfinite(r)) {
      std::string line = post_.commands.linear;
      word(line, 'X', tx, decimals_);
      word(line, 'Y', ty, decimals_);
      if (z_moves) word(line, 'Z', tz, decimals_);
      tail_s_f(line, w);
      out += line;
      out += '\n';
    } else if (caps.arcs && (!caps.max_arc_radius || r_mm <= *caps.max_arc_radius) &&
               caps.arc_format == types::ArcFormat::Radius && std::fabs(sweep) > kLongestRadiusSweep) {
      // A controller finds the centre of an R arc from its ends: for a whole
      // turn it has none, and near a half or a whole turn the rounding of the
      // written ends moves it far or leaves the ends further apart than 2 R.
      // Quarter turns or less keep it well defined.
      const float turn = std::fabs(sweep);
      const auto n = static_cast<std::uint32_t>(std::ceil(turn / kQuarterTurn));
      for (std::uint32_t k = 1; k <= n; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(n);
        const float angle = a0 + sweep * f;
        const bool last = k == n;
        std::string line = clockwise ? post_.commands.arc_cw : post_.commands.arc_ccw;
        word(line, 'X', last ? tx : cx + r * std::cos(angle), decimals_);
        word(line, 'Y', last ? ty : cy + r * std::sin(angle), decimals_);
        if (z_moves) word(line, 'Z', last ? tz : z0 + (tz - z0) * f, decimals_);
        word(line, 'R', r, decimals_);
        tail_s_f(line, w);
        out += line;
        out += '\n';
      }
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
          word(line, 'R', r, decimals_);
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
  std::optional<WrittenMove> move_;
};

}  // namespace

std::optional<std::uint32_t> parse_leading_g(std::string_view word) { return scan::g_word_number(word); }

class BodyRewriter::Impl : public Rewriter {
 public:
  using Rewriter::Rewriter;
};

BodyRewriter::BodyRewriter(const types::PostProcessor& post, bool is_inch)
    : impl_(std::make_unique<Impl>(post, is_inch)) {}

BodyRewriter::~BodyRewriter() = default;

void BodyRewriter::line(std::string_view line, std::string& out) { impl_->line(line, out); }

void BodyRewriter::words(std::string_view code, std::span<const std::string_view> words, std::string& out,
                         std::span<const std::optional<scan::WrittenDigits>> written) {
  impl_->words(code, words, out, written);
}

std::uint64_t BodyRewriter::decimals() const { return impl_->decimals(); }
std::uint64_t BodyRewriter::feed_decimals() const { return impl_->feed_decimals(); }

const std::optional<WrittenMove>& BodyRewriter::written_move() const { return impl_->written_move(); }

std::string transform_toolpath_body_for_post_processor(std::string_view body, const types::PostProcessor& post,
                                                       bool is_inch) {
  std::string out;
  out.reserve(body.size() + body.size() / 4);
  Rewriter rewriter(post, is_inch);
  scan::for_each_line(body, [&](const scan::Line& line) {
    rewriter.line(scan::without_final_carriage_return(line.text), out);
  });
  return out;
}

}  // namespace core::gcode::post_processor::motion_transform
