#include "app/model/importers/svg_document.hpp"

// Sections: numbers and lists · transforms · path data · elliptical arcs ·
// lengths and styles · basic shapes · the element walk · data addresses.

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <numbers>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_types/ascii_case.hpp"
#include "core_types/bounded_count.hpp"
#include "core_types/units.hpp"

namespace app::importers::svg_document {

namespace {

constexpr double kPi = std::numbers::pi;

// --- numbers and lists ---------------------------------------------------------

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Two short names alike, compared in place: inlined, so that a name of a
// known length is a few comparisons and no call.
[[gnu::always_inline]] inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// ASCII letters only, whatever the locale: path commands are ASCII.
bool is_path_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_lower_path_letter(char c) { return c >= 'a' && c <= 'z'; }
char upper_path_letter(char c) { return is_lower_path_letter(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// For a well-formed number out of the range of doubles: whether it is too
// large rather than too small, from the place of its first significant
// digit and its exponent.
bool beyond_largest(std::string_view text) {
  constexpr long kFarEnough = 1000000;
  std::size_t i = 0;
  if (text[0] == '-' || text[0] == '+') ++i;
  long magnitude = 0;  // the power of ten just above the digits' value
  bool significant = false;
  bool fraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (c != '0') significant = true;
    if (!fraction && significant) ++magnitude;
    if (fraction && !significant) --magnitude;
  }
  if (!significant) return false;
  long exponent = 0;
  bool negative_exponent = false;
  if (i < text.size()) {
    ++i;
    negative_exponent = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    for (; i < text.size(); ++i) exponent = std::min(kFarEnough, exponent * 10 + (text[i] - '0'));
  }
  return magnitude + (negative_exponent ? -exponent : exponent) > 0;
}

// Reads numbers the way SVG writes them: "1.5.5" is 1.5 then .5, "-1-2" is
// -1 then -2, exponents included. Separators (space, comma) are skipped.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}

  [[gnu::always_inline]] void skip_separators() {
    // The usual cases, a number or a command at once or after one space,
    // without a call.
    if (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ') {
        if (++pos_ == text_.size()) return;
        c = text_[pos_];
      }
      if (c > ' ' && c != ',') return;
    }
    pos_ = separator_run_end(text_, pos_);
  }
  void skip_spaces() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }
  bool at_end() {
    skip_separators();
    return pos_ >= text_.size();
  }
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void advance() { ++pos_; }
  std::size_t position() const { return pos_; }
  std::string_view rest() const { return text_.substr(pos_); }
  void skip(std::size_t n) { pos_ = std::min(text_.size(), pos_ + n); }

  // Whether a number starts here (after separators).
  bool number_follows() {
    skip_separators();
    const char c = peek();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }

  // The common form, a sign and at most 15 digits (so below 2^53, at most
  // 15 of them after the point) without an exponent, is read here and is
  // one division of two exact doubles (see number_in_full); any other is
  // read again in full.
  std::optional<double> number() {
    double value = 0.0;
    if (!read(value)) return std::nullopt;
    return value;
  }

  // As number(), into `out` (left alone when no number is there): without
  // the optional, which the path reader's loop would otherwise carry
  // through memory.
  [[gnu::always_inline]] bool read(double& out) {
    skip_separators();
    const std::size_t n = text_.size();
    const char* const s = text_.data();
    std::size_t i = pos_;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint64_t digits = 0;
    const std::size_t digits_start = i;
    for (; i < n; ++i) {
      const unsigned digit = static_cast<unsigned char>(s[i] - '0');
      if (digit >= 10) break;
      digits = digits * 10 + digit;
    }
    std::size_t digit_count = i - digits_start;
    std::size_t fraction_digits = 0;
    if (i < n && s[i] == '.') {
      const std::size_t fraction_start = ++i;
      for (; i < n; ++i) {
        const unsigned digit = static_cast<unsigned char>(s[i] - '0');
        if (digit >= 10) break;
        digits = digits * 10 + digit;
      }
      fraction_digits = i - fraction_start;
      digit_count += fraction_digits;
    }
    if (digit_count == 0) return false;
    const char next = i < n ? s[i] : '\0';
    if ((next | 0x20) == 'e' || digit_count > kMostShortDigits) {
      std::size_t end = pos_;
      const std::optional<double> value = number_in_full(text_, pos_, end);
      pos_ = end;
      if (!value) return false;
      out = *value;
      return true;
    }
    pos_ = i;
    // Below 2^53, so a signed conversion, one instruction, is exact.
    const double whole = static_cast<double>(static_cast<std::int64_t>(digits));
    const double value = fraction_digits == 0 ? whole : whole / kPowers[fraction_digits];
    out = negative ? -value : value;
    return true;
  }

  // An arc flag: a single '0' or '1', which may be packed with what follows.
  std::optional<bool> flag() {
    skip_separators();
    const char c = peek();
    if (c != '0' && c != '1') return std::nullopt;
    ++pos_;
    return c == '1';
  }

 private:
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  static constexpr std::size_t kMostDigits = 19;  // below 2^64 whatever they are
  static constexpr std::size_t kMostShortDigits = 15;  // below 2^53 whatever they are

  // One pass over the number's characters from `start` (after its
  // separators): a number of at most 19 digits that make a whole number of
  // at most 2^53, with a power of ten of at most 22 either way, is one
  // multiplication or division of two exact doubles, rounded once, which is
  // exactly what the full conversion gives; any other takes the full
  // conversion. Where the number ends is handed back, and the cursor itself
  // is never passed out, so that it can stay in the caller's registers.
  [[gnu::noinline]] static std::optional<double> number_in_full(std::string_view text, std::size_t start,
                                                                std::size_t& number_end) {
    const std::size_t n = text.size();
    const char* const s = text.data();
    std::size_t i = start;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Past 19 digits the whole number may wrap; such numbers take the full
    // conversion, so the wrapped value is never used.
    std::uint64_t digits = 0;
    int power = 0;
    const std::size_t digits_start = i;
    for (; i < n && static_cast<unsigned char>(s[i] - '0') < 10; ++i) {
      digits = digits * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    std::size_t digit_count = i - digits_start;
    if (i < n && s[i] == '.') {
      ++i;
      const std::size_t frac = i;
      for (; i < n && static_cast<unsigned char>(s[i] - '0') < 10; ++i) {
        digits = digits * 10 + static_cast<std::uint64_t>(s[i] - '0');
      }
      power = -static_cast<int>(std::min<std::size_t>(i - frac, 1000));
      digit_count += i - frac;
    }
    if (digit_count == 0) return std::nullopt;
    bool short_exponent = true;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
      std::size_t j = i + 1;
      bool negative_exponent = false;
      if (j < n && (s[j] == '+' || s[j] == '-')) negative_exponent = s[j++] == '-';
      if (j < n && s[j] >= '0' && s[j] <= '9') {
        const std::size_t exponent_start = j;
        int exponent = 0;
        for (; j < n && s[j] >= '0' && s[j] <= '9'; ++j) {
          if (j - exponent_start < 3) exponent = exponent * 10 + (s[j] - '0');
        }
        short_exponent = j - exponent_start <= 3;
        power += negative_exponent ? -exponent : exponent;
        i = j;
      }
    }
    number_end = i;
    if (short_exponent && digit_count <= kMostDigits && digits <= kExactLimit && power >= -22 && power <= 22) {
      const double whole = static_cast<double>(digits);
      const double value = power < 0 ? whole / kPowers[-power] : whole * kPowers[power];
      return negative ? -value : value;
    }
    std::size_t from = start;
    if (text[from] == '+') ++from;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + from, text.data() + i, value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
      // The conversion leaves the value as it was: a number too large is
      // refused like any other that is not finite, one too small is zero.
      if (beyond_largest(text.substr(start, i - start))) return std::nullopt;
      return 0.0;
    }
    if (ec != std::errc()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  }

  [[gnu::noinline]] static std::size_t separator_run_end(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
      const char c = text[pos];
      if (c > ' ' && c != ',') break;
      if (!is_space(c) && c != ',') break;
      ++pos;
    }
    return pos;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

using core_types::ascii_case::lowered;

// --- transforms ------------------------------------------------------------------

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This transform applied after `inner`.
  Affine then_inner(const Affine& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,     a * inner.c + c * inner.d,
            b * inner.c + d * inner.d,     a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
  [[gnu::always_inline]] Point apply(double x, double y) const {
    return {static_cast<float>(a * x + c * y + e), static_cast<float>(b * x + d * y + f)};
  }
};

Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
Affine rotate(double degrees) {
  const double r = degrees * kPi / 180.0;
  return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

// The transform list of a `transform` attribute; an error ends the list
// with the functions read so far.
Affine parse_transform(std::string_view text) {
  Affine result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (is_space(text[pos]) || text[pos] == ',')) ++pos;
    const std::size_t name_start = pos;
    while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::string_view name = text.substr(name_start, pos - name_start);
    while (pos < text.size() && is_space(text[pos])) ++pos;
    if (name.empty() || pos >= text.size() || text[pos] != '(') break;
    const std::size_t close = text.find(')', pos);
    if (close == std::string_view::npos) break;
    NumberCursor args(text.substr(pos + 1, close - pos - 1));
    std::vector<double> v;
    while (args.number_follows()) {
      const auto n = args.number();
      if (!n) break;
      v.push_back(*n);
    }
    pos = close + 1;
    Affine step;
    if (name == "matrix" && v.size() == 6) {
      step = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
      step = translate(v[0], v.size() == 2 ? v[1] : 0.0);
    } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
      step = scale(v[0], v.size() == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && v.size() == 1) {
      step = rotate(v[0]);
    } else if (name == "rotate" && v.size() == 3) {
      step = translate(v[1], v[2]).then_inner(rotate(v[0])).then_inner(translate(-v[1], -v[2]));
    } else if (name == "skewX" && v.size() == 1) {
      step = {1, 0, std::tan(v[0] * kPi / 180.0), 1, 0, 0};
    } else if (name == "skewY" && v.size() == 1) {
      step = {1, std::tan(v[0] * kPi / 180.0), 0, 1, 0, 0};
    } else {
      break;
    }
    result = result.then_inner(step);
  }
  return result;
}

// --- path data ---------------------------------------------------------------------

struct RawPoint {
  double x = 0.0;
  double y = 0.0;
};

// Room for path steps kept from path to path. It grows by realloc, which
// moves a large block by remapping it rather than copying it beside the
// old one, and the room beyond the steps written is never touched, so that
// it costs address space and not memory.
class StepRoom {
 public:
  StepRoom() = default;
  StepRoom(const StepRoom&) = delete;
  StepRoom& operator=(const StepRoom&) = delete;
  ~StepRoom() { std::free(data_); }

  PathStep* data() const { return data_; }
  std::size_t size() const { return size_; }
  // Room for at least `steps`; std::bad_alloc when there is none.
  void grow_to(std::size_t steps) {
    if (steps <= size_) return;
    if (steps > std::numeric_limits<std::size_t>::max() / sizeof(PathStep)) throw std::bad_alloc();
    void* grown = std::realloc(data_, steps * sizeof(PathStep));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<PathStep*>(grown);
    size_ = steps;
  }

 private:
  PathStep* data_ = nullptr;
  std::size_t size_ = 0;
};

static_assert(std::is_trivially_copyable_v<PathStep>);

// Collects steps, read in the path's own coordinates (doubles) and stored
// through the path's transform into `steps`, room kept from path to path;
// the steps made are steps().
class PathBuilder {
 public:
  PathBuilder(const Affine& transform, StepRoom& steps) : transform_(transform), steps_(steps) {}

  [[gnu::always_inline]] void move(RawPoint p) {
    Point* out = push(StepKind::move);
    out[0] = transform_.apply(p.x, p.y);
    start_ = current_ = p;
  }
  [[gnu::always_inline]] void line(RawPoint p) {
    ensure_started();
    Point* out = push(StepKind::line);
    out[0] = transform_.apply(p.x, p.y);
    current_ = p;
  }
  void quad(RawPoint c, RawPoint p) {
    ensure_started();
    Point* out = push(StepKind::quad);
    out[0] = transform_.apply(c.x, c.y);
    out[1] = transform_.apply(p.x, p.y);
    current_ = p;
  }
  [[gnu::always_inline]] void cubic(RawPoint c1, RawPoint c2, RawPoint p) {
    ensure_started();
    Point* out = push(StepKind::cubic);
    out[0] = transform_.apply(c1.x, c1.y);
    out[1] = transform_.apply(c2.x, c2.y);
    out[2] = transform_.apply(p.x, p.y);
    current_ = p;
  }
  void close() {
    if (!started_) return;
    slot().kind = StepKind::close;
    current_ = start_;
    closed_ = true;
  }
  RawPoint current() const { return current_; }
  void reserve(std::size_t steps) {
    steps_.grow_to(count_ + steps);
  }
  // The steps made so far.
  std::span<const PathStep> steps() const { return {steps_.data(), count_}; }

  // An elliptical arc from the current point, as cubics of at most a
  // quarter turn each. False, with nothing added, when the arc's centre,
  // radii or sweep come out beyond double range (numbers each within range
  // can still overflow as they are squared and multiplied).
  bool arc(double rx, double ry, double x_axis_degrees, bool large, bool sweep, RawPoint to);

 private:
  // A new step of `kind`, its points (all zero) to be written.
  [[gnu::always_inline]] Point* push(StepKind kind) {
    PathStep& step = slot();
    step.kind = kind;
    started_ = true;
    closed_ = false;
    return step.points;
  }
  // The next step, cleared. The room is grown out of line, seldom; the
  // vector's own growth, called for every step, cost more than the step.
  [[gnu::always_inline]] PathStep& slot() {
    if (count_ == steps_.size()) [[unlikely]] grow();
    PathStep& step = steps_.data()[count_++];
    step = PathStep{};
    return step;
  }
  [[gnu::noinline]] void grow() { steps_.grow_to(std::max<std::size_t>(16, 2 * steps_.size())); }
  // A drawing step right after a close starts again at the subpath's start.
  void ensure_started() {
    if (closed_) move(start_);
  }

  Affine transform_;
  StepRoom& steps_;
  std::size_t count_ = 0;
  RawPoint start_{};
  RawPoint current_{};
  bool started_ = false;
  bool closed_ = false;
};

bool PathBuilder::arc(double rx, double ry, double x_axis_degrees, bool large, bool sweep, RawPoint to) {
  const RawPoint from = current_;
  if (from.x == to.x && from.y == to.y) return true;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0.0 || ry == 0.0) {
    line(to);
    return true;
  }
  const double phi = x_axis_degrees * kPi / 180.0;
  const double cos_phi = std::cos(phi);
  const double sin_phi = std::sin(phi);
  const double dx = (from.x - to.x) / 2.0;
  const double dy = (from.y - to.y) / 2.0;
  const double x1 = cos_phi * dx + sin_phi * dy;
  const double y1 = -sin_phi * dx + cos_phi * dy;
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1.0) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  double coef = den > 0.0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
  if (large == sweep) coef = -coef;
  const double cx1 = coef * rx * y1 / ry;
  const double cy1 = -coef * ry * x1 / rx;
  const double cx = cos_phi * cx1 - sin_phi * cy1 + (from.x + to.x) / 2.0;
  const double cy = sin_phi * cx1 + cos_phi * cy1 + (from.y + to.y) / 2.0;
  const auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta1 = angle(1.0, 0.0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  if (!sweep && delta > 0.0) delta -= 2.0 * kPi;
  if (sweep && delta < 0.0) delta += 2.0 * kPi;
  // Checked before the sweep is counted in pieces: a count made from a
  // number that is not finite is no count at all.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry) ||
      !std::isfinite(delta)) {
    return false;
  }
  const auto pieces = static_cast<int>(core_types::ceil_count(std::fabs(delta) / (kPi / 2.0) - 1e-9, 1, 4));
  const double step = delta / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  const auto on_ellipse = [&](double t) {
    return RawPoint{cx + rx * std::cos(t) * cos_phi - ry * std::sin(t) * sin_phi,
                    cy + rx * std::cos(t) * sin_phi + ry * std::sin(t) * cos_phi};
  };
  const auto derivative = [&](double t) {
    return RawPoint{-rx * std::sin(t) * cos_phi - ry * std::cos(t) * sin_phi,
                    -rx * std::sin(t) * sin_phi + ry * std::cos(t) * cos_phi};
  };
  for (int i = 0; i < pieces; ++i) {
    const double t0 = theta1 + step * i;
    const double t1 = t0 + step;
    const RawPoint p0 = i == 0 ? from : on_ellipse(t0);
    const RawPoint p1 = i == pieces - 1 ? to : on_ellipse(t1);
    const RawPoint d0 = derivative(t0);
    const RawPoint d1 = derivative(t1);
    cubic({p0.x + k * d0.x, p0.y + k * d0.y}, {p1.x - k * d1.x, p1.y - k * d1.y}, p1);
  }
  return true;
}

// Reads the data into the path, up to its end or its first error. True when
// the error was an arc whose sums overflow (PathBuilder::arc): the data was
// well formed but drew something that cannot be worked out, which the
// reader's caller reports, unlike text it cannot read.
bool read_path_data(std::string_view data, PathBuilder& path) {
  NumberCursor in(data);
  char command = '\0';
  RawPoint last_control{};
  char last_command = '\0';
  bool have_start = false;
  while (true) {
    in.skip_separators();
    if (in.position() >= data.size()) break;
    const char c = in.peek();
    if (is_path_letter(c)) {
      command = c;
      in.advance();
    } else if (command == '\0' || command == 'Z' || command == 'z') {
      return false;  // numbers without a command
    } else if (command == 'M') {
      command = 'L';  // further pairs of a move are lines
    } else if (command == 'm') {
      command = 'l';
    }
    const bool relative = is_lower_path_letter(command);
    const RawPoint cur = path.current();
    const auto pt = [&](double x, double y) __attribute__((always_inline)) {
      return relative ? RawPoint{cur.x + x, cur.y + y} : RawPoint{x, y};
    };
    const char upper = upper_path_letter(command);
    if (!have_start && upper != 'M') return false;  // path data must start with a move
    switch (upper) {
      case 'Z':
        path.close();
        break;
      case 'M': {
        double x = 0.0;
        double y = 0.0;
        if (!in.read(x) || !in.read(y)) return false;
        path.move(pt(x, y));
        have_start = true;
        break;
      }
      case 'L': {
        double x = 0.0;
        double y = 0.0;
        if (!in.read(x) || !in.read(y)) return false;
        path.line(pt(x, y));
        break;
      }
      case 'H': {
        double x = 0.0;
        if (!in.read(x)) return false;
        path.line({relative ? cur.x + x : x, cur.y});
        break;
      }
      case 'V': {
        double y = 0.0;
        if (!in.read(y)) return false;
        path.line({cur.x, relative ? cur.y + y : y});
        break;
      }
      case 'C': {
        std::array<double, 6> v{};
        for (double& n : v) {
          if (!in.read(n)) return false;
        }
        const RawPoint c2 = pt(v[2], v[3]);
        path.cubic(pt(v[0], v[1]), c2, pt(v[4], v[5]));
        last_control = c2;
        break;
      }
      case 'S': {
        std::array<double, 4> v{};
        for (double& n : v) {
          if (!in.read(n)) return false;
        }
        const bool follows_cubic = last_command == 'C' || last_command == 'S';
        const RawPoint c1 = follows_cubic ? RawPoint{2 * cur.x - last_control.x, 2 * cur.y - last_control.y} : cur;
        const RawPoint c2 = pt(v[0], v[1]);
        path.cubic(c1, c2, pt(v[2], v[3]));
        last_control = c2;
        break;
      }
      case 'Q': {
        std::array<double, 4> v{};
        for (double& n : v) {
          if (!in.read(n)) return false;
        }
        const RawPoint q = pt(v[0], v[1]);
        path.quad(q, pt(v[2], v[3]));
        last_control = q;
        break;
      }
      case 'T': {
        double x = 0.0;
        double y = 0.0;
        if (!in.read(x) || !in.read(y)) return false;
        const bool follows_quad = last_command == 'Q' || last_command == 'T';
        const RawPoint q = follows_quad ? RawPoint{2 * cur.x - last_control.x, 2 * cur.y - last_control.y} : cur;
        path.quad(q, pt(x, y));
        last_control = q;
        break;
      }
      case 'A': {
        double rx = 0.0;
        double ry = 0.0;
        double rot = 0.0;
        if (!in.read(rx) || !in.read(ry) || !in.read(rot)) return false;
        const auto large = in.flag();
        const auto sweep = large ? in.flag() : std::nullopt;
        double x = 0.0;
        double y = 0.0;
        if (!sweep || !in.read(x) || !in.read(y)) return false;
        if (!path.arc(rx, ry, rot, *large, *sweep, pt(x, y))) return true;
        break;
      }
      default:
        return false;  // an unknown command ends the data
    }
    last_command = upper;
  }
  return false;
}

// --- lengths and styles ---------------------------------------------------------

// A length in user units; `reference` is what 100% means.
std::optional<double> parse_length(std::string_view text, double reference) {
  text = trim(text);
  NumberCursor in(text);
  const auto value = in.number();
  if (!value) return std::nullopt;
  const std::string_view unit = trim(in.rest());
  if (unit.empty()) return *value;
  // Units in any case, compared as lower case.
  const auto is = [&](std::string_view name) { return core_types::ascii_case::equal(unit, name); };
  if (is("px")) return *value;
  if (is("in")) return *value * 96.0;
  if (is("mm")) return *value * 96.0 / core_types::units::kMillimetresPerInch<double>;
  if (is("cm")) return *value * 96.0 / 2.54;
  if (is("pt")) return *value * 96.0 / 72.0;
  if (is("pc")) return *value * 16.0;
  if (is("em")) return *value * 16.0;
  if (is("ex")) return *value * 8.0;
  if (is("%")) return *value / 100.0 * reference;
  return std::nullopt;
}

// The attributes the reader looks at, found in one pass over an element's
// attributes; the first of a repeated name counts, as when asked by name.
enum class Attr : std::uint8_t {
  style,
  display,
  visibility,
  transform,
  d,
  points,
  x,
  y,
  width,
  height,
  rx,
  ry,
  cx,
  cy,
  r,
  x1,
  y1,
  x2,
  y2,
  href,
  xlink_href,
  view_box,
  preserve_aspect_ratio,
  count
};

class Attributes {
 public:
  explicit Attributes(const pugi::xml_node& node) {
    static constexpr std::array<std::string_view, static_cast<std::size_t>(Attr::count)> kNames{
        "style", "display", "visibility", "transform", "d",  "points", "x",          "y",
        "width", "height",  "rx",         "ry",        "cx", "cy",     "r",          "x1",
        "y1",    "x2",      "y2",         "href",      "xlink:href", "viewBox", "preserveAspectRatio"};
    // The names of each length, in the order of the list: a name is looked
    // for among those of its own length only.
    static constexpr auto kByLength = [] {
      std::array<std::array<std::uint8_t, 9>, 20> by_length{};
      std::array<std::uint8_t, 20> used{};
      for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::size_t length = kNames[i].size();
        by_length[length][used[length]++] = static_cast<std::uint8_t>(i + 1);
      }
      return by_length;
    }();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      // Names are short: measured here, no further than the longest looked for.
      const char* const full = a.name();
      std::size_t length = 0;
      while (length < kByLength.size() && full[length] != '\0') ++length;
      if (length >= kByLength.size()) continue;
      const std::string_view name(full, length);
      for (const std::uint8_t entry : kByLength[length]) {
        if (entry == 0) break;
        const std::size_t i = entry - 1u;
        if (same_name(name, kNames[i])) {
          const std::uint32_t bit = std::uint32_t{1} << i;
          if ((found_ & bit) == 0) {
            values_[i] = a.value();
            found_ |= bit;
          }
          break;
        }
      }
    }
  }
  // The value, or nullptr when the element has no such attribute.
  const char* find(Attr which) const {
    const auto i = static_cast<std::size_t>(which);
    return (found_ >> i & 1u) != 0 ? values_[i] : nullptr;
  }
  bool has(Attr which) const { return find(which) != nullptr; }
  // The value, empty when missing.
  std::string_view value(Attr which) const {
    const char* v = find(which);
    return v == nullptr ? std::string_view() : std::string_view(v);
  }

 private:
  // Only the values of the names found are set, each marked in `found_`;
  // the rest are never read, so the list is not cleared for every element.
  std::array<const char*, static_cast<std::size_t>(Attr::count)> values_;
  std::uint32_t found_ = 0;
  static_assert(static_cast<std::size_t>(Attr::count) <= 32);
};

double length_attr(const Attributes& attributes, Attr which, double reference, double fallback = 0.0) {
  const char* value = attributes.find(which);
  if (value == nullptr) return fallback;
  // The usual form, a bare whole number of at most 9 digits, is its value
  // at once; anything else (spaces, a sign, a point, an exponent, a unit,
  // more digits) is read in full.
  std::uint32_t whole = 0;
  int digits = 0;
  for (; digits < 9; ++digits) {
    const unsigned digit = static_cast<unsigned char>(value[digits] - '0');
    if (digit >= 10) break;
    whole = whole * 10 + digit;
  }
  if (digits > 0 && value[digits] == '\0') return static_cast<double>(whole);
  return parse_length(value, reference).value_or(fallback);
}

// The value of a presentation property: the `style` attribute's declaration
// wins over the attribute of the same name.
std::string_view property(const Attributes& attributes, Attr which, std::string_view name) {
  const std::string_view style = attributes.value(Attr::style);
  if (style.empty()) return trim(attributes.value(which));
  std::string_view found;
  bool in_style = false;
  std::size_t pos = 0;
  while (pos < style.size()) {
    std::size_t end = style.find(';', pos);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view decl = style.substr(pos, end - pos);
    const std::size_t colon = decl.find(':');
    if (colon != std::string_view::npos && trim(decl.substr(0, colon)) == name) {
      std::string_view value = trim(decl.substr(colon + 1));
      const std::size_t important = value.find('!');
      if (important != std::string_view::npos) value = trim(value.substr(0, important));
      found = value;
      in_style = true;
    }
    pos = end + 1;
  }
  if (in_style) return found;
  return trim(attributes.value(which));
}

// The element name without a namespace prefix.
std::string_view local_name(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The elements the reader tells apart.
enum class Tag : std::uint8_t {
  group,
  svg,
  text,
  image,
  path,
  rect,
  circle,
  ellipse,
  line,
  polyline,
  polygon,
  use,
  symbol,
  other
};

// What an element is, from its name without a namespace prefix.
Tag tag_named(std::string_view name) {
  switch (name.size()) {
    case 1:
      if (name[0] == 'g' || name[0] == 'a') return Tag::group;
      break;
    case 3:
      if (same_name(name, "svg")) return Tag::svg;
      if (same_name(name, "use")) return Tag::use;
      break;
    case 4:
      if (same_name(name, "path")) return Tag::path;
      if (same_name(name, "rect")) return Tag::rect;
      if (same_name(name, "line")) return Tag::line;
      if (same_name(name, "text")) return Tag::text;
      break;
    case 5:
      if (same_name(name, "image")) return Tag::image;
      break;
    case 6:
      if (same_name(name, "circle")) return Tag::circle;
      if (same_name(name, "switch")) return Tag::group;
      if (same_name(name, "symbol")) return Tag::symbol;
      break;
    case 7:
      if (same_name(name, "ellipse")) return Tag::ellipse;
      if (same_name(name, "polygon")) return Tag::polygon;
      break;
    case 8:
      if (same_name(name, "polyline")) return Tag::polyline;
      break;
    default:
      break;
  }
  return Tag::other;
}

// What an element is, from what follows the first colon of its name, as
// local_name, in one pass over the name.
Tag tag_of(const pugi::xml_node& node) {
  const char* const full = node.name();
  std::size_t length = 0;
  std::size_t local = 0;
  bool prefixed = false;
  for (; full[length] != '\0'; ++length) {
    if (!prefixed && full[length] == ':') {
      prefixed = true;
      local = length + 1;
    }
  }
  return tag_named(std::string_view(full + local, length - local));
}

// Paths and basic shapes.
bool draws(Tag tag) { return tag >= Tag::path && tag <= Tag::polygon; }


// --- basic shapes ------------------------------------------------------------------

constexpr double kKappa = 0.5522847498307936;

void ellipse_path(PathBuilder& path, double cx, double cy, double rx, double ry) {
  path.reserve(6);
  path.move({cx + rx, cy});
  path.cubic({cx + rx, cy + ry * kKappa}, {cx + rx * kKappa, cy + ry}, {cx, cy + ry});
  path.cubic({cx - rx * kKappa, cy + ry}, {cx - rx, cy + ry * kKappa}, {cx - rx, cy});
  path.cubic({cx - rx, cy - ry * kKappa}, {cx - rx * kKappa, cy - ry}, {cx, cy - ry});
  path.cubic({cx + rx * kKappa, cy - ry}, {cx + rx, cy - ry * kKappa}, {cx + rx, cy});
  path.close();
}

void rect_path(PathBuilder& path, double x, double y, double w, double h, double rx, double ry) {
  path.reserve(10);
  rx = std::min(rx, w / 2.0);
  ry = std::min(ry, h / 2.0);
  if (rx <= 0.0 || ry <= 0.0) {
    path.move({x, y});
    path.line({x + w, y});
    path.line({x + w, y + h});
    path.line({x, y + h});
    path.line({x, y});
    path.close();
    return;
  }
  const double kx = rx * kKappa;
  const double ky = ry * kKappa;
  path.move({x + rx, y});
  path.line({x + w - rx, y});
  path.cubic({x + w - rx + kx, y}, {x + w, y + ry - ky}, {x + w, y + ry});
  path.line({x + w, y + h - ry});
  path.cubic({x + w, y + h - ry + ky}, {x + w - rx + kx, y + h}, {x + w - rx, y + h});
  path.line({x + rx, y + h});
  path.cubic({x + rx - kx, y + h}, {x, y + h - ry + ky}, {x, y + h - ry});
  path.line({x, y + ry});
  path.cubic({x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y});
  path.close();
}

void points_path(PathBuilder& path, std::string_view text, bool closed) {
  NumberCursor in(text);
  bool first = true;
  RawPoint start{};
  while (in.number_follows()) {
    const auto x = in.number();
    const auto y = x ? in.number() : std::nullopt;
    if (!y) break;
    if (first) {
      path.move({*x, *y});
      start = {*x, *y};
      first = false;
    } else {
      path.line({*x, *y});
    }
  }
  if (closed && !first) {
    const RawPoint cur = path.current();
    if (cur.x != start.x || cur.y != start.y) path.line(start);
    path.close();
  }
}

// --- the element walk -----------------------------------------------------------

struct Viewport {
  double width = 100.0;
  double height = 100.0;
};

struct Inherited {
  Affine transform;
  bool visible = true;
  Viewport viewport;
};

// The four numbers of a `viewBox`, none when missing or not of positive size.
std::optional<std::array<double, 4>> parse_viewbox(const Attributes& node) {
  NumberCursor in(node.value(Attr::view_box));
  std::array<double, 4> vb{};
  for (double& v : vb) {
    const auto n = in.number();
    if (!n) return std::nullopt;
    v = *n;
  }
  if (!(vb[2] > 0.0) || !(vb[3] > 0.0)) return std::nullopt;
  return vb;
}

// The transform that maps the viewBox onto a viewport of `width` × `height`
// at (x, y), by preserveAspectRatio.
Affine viewbox_transform(const Attributes& node, double x, double y, double width, double height) {
  const auto vb = parse_viewbox(node);
  if (!vb) return translate(x, y);
  double sx = width / (*vb)[2];
  double sy = height / (*vb)[3];
  const std::string aspect = lowered(trim(node.value(Attr::preserve_aspect_ratio)));
  double tx = x - (*vb)[0] * sx;
  double ty = y - (*vb)[1] * sy;
  if (aspect.rfind("none", 0) != 0) {
    const bool slice = aspect.find("slice") != std::string::npos;
    const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
    sx = sy = s;
    const double extra_x = width - (*vb)[2] * s;
    const double extra_y = height - (*vb)[3] * s;
    const double ax = aspect.find("xmin") != std::string::npos   ? 0.0
                      : aspect.find("xmax") != std::string::npos ? 1.0
                                                                 : 0.5;
    const double ay = aspect.find("ymin") != std::string::npos   ? 0.0
                      : aspect.find("ymax") != std::string::npos ? 1.0
                                                                 : 0.5;
    tx = x + extra_x * ax - (*vb)[0] * s;
    ty = y + extra_y * ay - (*vb)[1] * s;
  }
  return {sx, 0, 0, sy, tx, ty};
}

bool viewbox_size(const Attributes& node, double& width, double& height) {
  const auto vb = parse_viewbox(node);
  if (!vb) return false;
  width = (*vb)[2];
  height = (*vb)[3];
  return true;
}

// Hands each element to the sink as it meets it; the state inherited from
// the enclosing elements lives on the walk's own call stack, and one step
// buffer serves every path.
class Walker {
 public:
  Walker(int image_depth, SvgSink& sink) : image_depth_(image_depth), sink_(sink) {}

  void children(const pugi::xml_node& parent, const Inherited& inherited, int depth) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      element(child, inherited, depth);
    }
  }

 private:
  void group(const pugi::xml_node& node, const Inherited& here, int depth) {
    sink_.group_begin();
    children(node, here, depth + 1);
    sink_.group_end();
  }

  // `sizing_use` is the <use> that draws the element, when one does.
  void element(const pugi::xml_node& node, const Inherited& parent, int depth,
               const Attributes* sizing_use = nullptr) {
    const Tag tag = tag_of(node);
    // Defs, symbols, clip paths, styles and unknown elements draw nothing
    // where they stand.
    if (tag == Tag::other || tag == Tag::symbol) return;
    if (depth > kMaxElementDepth) {
      sink_.too_deep();
      return;
    }
    if (!active_uses_.empty()) {
      // Bounds what uses draw whatever their estimate (use_size) said.
      if (drawn_through_uses_ >= kMaxUseElements) {
        use_cut_short_ = true;
        return;
      }
      ++drawn_through_uses_;
    }
    const Attributes attributes(node);
    if (property(attributes, Attr::display, "display") == "none") return;
    Inherited here = parent;
    const std::string_view visibility = property(attributes, Attr::visibility, "visibility");
    if (visibility == "hidden" || visibility == "collapse") here.visible = false;
    if (visibility == "visible") here.visible = true;
    if (const char* transform = attributes.find(Attr::transform)) {
      here.transform = here.transform.then_inner(parse_transform(transform));
    }
    const double vw = here.viewport.width;
    const double vh = here.viewport.height;

    if (tag == Tag::group) {
      group(node, here, depth);
      return;
    }
    if (tag == Tag::svg) {
      const double x = length_attr(attributes, Attr::x, vw);
      const double y = length_attr(attributes, Attr::y, vh);
      // A <use> that draws this element sets its size when it gives one.
      const bool use_width = sizing_use != nullptr && sizing_use->has(Attr::width);
      const bool use_height = sizing_use != nullptr && sizing_use->has(Attr::height);
      const double w = length_attr(use_width ? *sizing_use : attributes, Attr::width, vw, vw);
      const double h = length_attr(use_height ? *sizing_use : attributes, Attr::height, vh, vh);
      viewport_group(node, attributes, here, x, y, w, h, depth);
      return;
    }
    if (tag == Tag::use) {
      use(node, attributes, here, depth);
      return;
    }
    if (tag == Tag::text) {
      sink_.text();
      return;
    }
    if (tag == Tag::image) {
      image(attributes, here);
      return;
    }
    if (!here.visible && !sink_.wants_hidden_paths()) return;
    PathBuilder path(here.transform, steps_);
    if (tag == Tag::path) {
      if (read_path_data(attributes.value(Attr::d), path)) sink_.arc_overflow();
    } else if (tag == Tag::rect) {
      const double w = length_attr(attributes, Attr::width, vw);
      const double h = length_attr(attributes, Attr::height, vh);
      if (!(w > 0.0) || !(h > 0.0)) return;
      const bool has_rx = attributes.has(Attr::rx);
      const bool has_ry = attributes.has(Attr::ry);
      double rx = length_attr(attributes, Attr::rx, vw);
      double ry = length_attr(attributes, Attr::ry, vh);
      if (has_rx && !has_ry) ry = rx;
      if (has_ry && !has_rx) rx = ry;
      rect_path(path, length_attr(attributes, Attr::x, vw), length_attr(attributes, Attr::y, vh), w, h, rx, ry);
    } else if (tag == Tag::circle) {
      // A percentage radius is of the viewport's normalised diagonal.
      const double vd = std::sqrt((vw * vw + vh * vh) / 2.0);
      const double r = length_attr(attributes, Attr::r, vd);
      if (!(r > 0.0)) return;
      ellipse_path(path, length_attr(attributes, Attr::cx, vw), length_attr(attributes, Attr::cy, vh), r, r);
    } else if (tag == Tag::ellipse) {
      const double rx = length_attr(attributes, Attr::rx, vw);
      const double ry = length_attr(attributes, Attr::ry, vh);
      if (!(rx > 0.0) || !(ry > 0.0)) return;
      ellipse_path(path, length_attr(attributes, Attr::cx, vw), length_attr(attributes, Attr::cy, vh), rx, ry);
    } else if (tag == Tag::line) {
      path.move({length_attr(attributes, Attr::x1, vw), length_attr(attributes, Attr::y1, vh)});
      path.line({length_attr(attributes, Attr::x2, vw), length_attr(attributes, Attr::y2, vh)});
    } else {
      points_path(path, attributes.value(Attr::points), tag == Tag::polygon);
    }
    if (!path.steps().empty()) sink_.path(path.steps(), here.visible);
  }

  // A new viewport of `width` × `height` at (x, y), into which the
  // element's viewBox (if any) is fitted, holding the element's children.
  void viewport_group(const pugi::xml_node& node, const Attributes& attributes, Inherited here, double x, double y,
                      double width, double height, int depth) {
    here.transform = here.transform.then_inner(viewbox_transform(attributes, x, y, width, height));
    double inner_w = width;
    double inner_h = height;
    viewbox_size(attributes, inner_w, inner_h);
    here.viewport = {inner_w, inner_h};
    group(node, here, depth);
  }

  // A <use>: the element it refers to, drawn as a group moved by (x, y)
  // after the use's own transform; a <symbol>'s content is drawn in a
  // viewport of the use's size, as an <svg>'s is. Only references within
  // the document ("#id") are followed.
  void use(const pugi::xml_node& node, const Attributes& attributes, Inherited here, int depth) {
    const char* href = attributes.find(Attr::href);
    const Target* target = referred_to(node, href != nullptr ? href : attributes.find(Attr::xlink_href));
    if (target == nullptr) {
      sink_.use_left_out(UseLeftOut::unresolved);
      return;
    }
    const std::size_t order = use_order(node);
    const auto holds = [&](std::size_t use) { return target->first <= use && use < target->end; };
    if (holds(order) || std::any_of(active_uses_.begin(), active_uses_.end(), holds)) {
      sink_.use_left_out(UseLeftOut::circular);
      return;
    }
    if (active_uses_.empty()) {
      const std::size_t size = use_size(target->node, depth + 1);
      if (size > kMaxUseElements - drawn_through_uses_) {
        sink_.use_left_out(UseLeftOut::too_large);
        return;
      }
    }
    const double vw = here.viewport.width;
    const double vh = here.viewport.height;
    here.transform = here.transform.then_inner(
        translate(length_attr(attributes, Attr::x, vw), length_attr(attributes, Attr::y, vh)));
    active_uses_.push_back(order);
    sink_.group_begin();
    if (tag_of(target->node) == Tag::symbol) {
      symbol(target->node, attributes, here, depth + 1);
    } else {
      element(target->node, here, depth + 1, &attributes);
    }
    sink_.group_end();
    active_uses_.pop_back();
    if (active_uses_.empty() && use_cut_short_) {
      use_cut_short_ = false;
      sink_.use_left_out(UseLeftOut::cut_short);
    }
  }

  // A symbol's content, as a <use> draws it: in a viewport at (0, 0) of
  // the use's size (all of the enclosing one's when it gives none).
  // Symbols are never displayed where they stand, so their `display` does
  // not count; their visibility passes to their content.
  void symbol(const pugi::xml_node& node, const Attributes& use_attributes, Inherited here, int depth) {
    if (depth > kMaxElementDepth) {
      sink_.too_deep();
      return;
    }
    if (drawn_through_uses_ >= kMaxUseElements) {
      use_cut_short_ = true;
      return;
    }
    ++drawn_through_uses_;
    const Attributes attributes(node);
    const std::string_view visibility = property(attributes, Attr::visibility, "visibility");
    if (visibility == "hidden" || visibility == "collapse") here.visible = false;
    if (visibility == "visible") here.visible = true;
    const double vw = here.viewport.width;
    const double vh = here.viewport.height;
    viewport_group(node, attributes, here, 0.0, 0.0, length_attr(use_attributes, Attr::width, vw, vw),
                   length_attr(use_attributes, Attr::height, vh, vh), depth);
  }

  // An element a reference can name: where it and its content begin and
  // end in document order, so that whether it holds an element is a
  // comparison.
  struct Target {
    pugi::xml_node node;
    std::size_t first = 0;
    std::size_t end = 0;
  };

  // Indexes the document once, on the first <use> met: every element with
  // an id (the first of a repeated id counts) and where each <use> stands.
  // Iterative, since the document may nest deeper than the walk goes.
  void index_document(const pugi::xml_node& any) {
    indexed_ = true;
    const pugi::xml_node root = first_element(any.root().first_child());
    if (!root) return;
    std::vector<Target*> open;  // per element entered and not left: its entry, if it is one
    std::size_t order = 0;
    pugi::xml_node node = root;
    for (;;) {
      const std::size_t here = order++;
      if (tag_of(node) == Tag::use) uses_.emplace(node.internal_object(), here);
      Target* target = nullptr;
      if (const pugi::xml_attribute id = node.attribute("id")) {
        const auto [it, added] = targets_.try_emplace(std::string_view(id.value()), Target{node, here, here});
        if (added) target = &it->second;
      }
      open.push_back(target);
      if (const pugi::xml_node child = first_element(node.first_child())) {
        node = child;
        continue;
      }
      for (;;) {
        if (open.back() != nullptr) open.back()->end = order;
        open.pop_back();
        if (node == root) return;
        if (const pugi::xml_node next = first_element(node.next_sibling())) {
          node = next;
          break;
        }
        node = node.parent();
      }
    }
  }

  static pugi::xml_node first_element(pugi::xml_node node) {
    while (node && node.type() != pugi::node_element) node = node.next_sibling();
    return node;
  }

  // The element a <use> refers to by `href`, none for a reference that is
  // missing, to another file, or to no element of this one.
  const Target* referred_to(const pugi::xml_node& use, const char* href) {
    const std::string_view reference = trim(href == nullptr ? "" : href);
    if (reference.size() < 2 || reference[0] != '#') return nullptr;
    if (!indexed_) index_document(use);
    const auto it = targets_.find(reference.substr(1));
    return it == targets_.end() ? nullptr : &it->second;
  }

  std::size_t use_order(const pugi::xml_node& node) const { return uses_.at(node.internal_object()); }

  void image(const Attributes& attributes, const Inherited& here) {
    const char* href = attributes.find(Attr::href);
    if (href == nullptr) href = attributes.find(Attr::xlink_href);
    const auto data = decode_data_url(href == nullptr ? "" : href);
    if (!data) return;  // only embedded data; other addresses are never opened
    SvgImage img;
    img.visible = here.visible;
    img.media_type = data->media_type;
    if (data->media_type == "image/svg+xml") {
      if (image_depth_ + 1 > kMaxImageDepth) return;
      auto nested = read_svg_document(data->bytes, image_depth_ + 1);
      if (!nested.ok()) return;
      img.nested = std::make_shared<const SvgDocumentData>(std::move(nested).value());
    } else {
      img.bytes = std::move(data->bytes);
    }
    sink_.image(std::move(img));
  }

  // At most how many elements drawing `node` at `depth` for a <use> walks,
  // the <use>s within it and what they draw included, or any number above
  // kMaxUseElements when more. Worked out once for each element referred
  // to (again only when it is drawn less deep), so that uses of uses of
  // uses are counted without drawing them; a reference back into what is
  // being counted counts nothing, as it draws nothing.
  std::size_t use_size(const pugi::xml_node& node, int depth) {
    const auto known = sizes_.find(node.internal_object());
    if (known != sizes_.end() && known->second.first <= depth) return known->second.second;
    sizing_.push_back(node.internal_object());
    std::size_t size = 0;
    if (tag_of(node) == Tag::symbol) {
      if (depth <= kMaxElementDepth) size = 1 + children_size(node, depth + 1);
    } else {
      size = element_size(node, depth);
    }
    sizing_.pop_back();
    sizes_[node.internal_object()] = {depth, size};
    return size;
  }

  std::size_t element_size(const pugi::xml_node& node, int depth) {
    const Tag tag = tag_of(node);
    if (tag == Tag::other || tag == Tag::symbol || depth > kMaxElementDepth) return 0;
    if (tag == Tag::group || tag == Tag::svg) return 1 + children_size(node, depth + 1);
    if (tag != Tag::use) return 1;
    const char* href = node.attribute("href").as_string(nullptr);
    const Target* target =
        referred_to(node, href != nullptr ? href : node.attribute("xlink:href").as_string(nullptr));
    if (target == nullptr ||
        std::find(sizing_.begin(), sizing_.end(), target->node.internal_object()) != sizing_.end()) {
      return 1;
    }
    return 1 + use_size(target->node, depth + 1);
  }

  std::size_t children_size(const pugi::xml_node& node, int depth) {
    std::size_t size = 0;
    for (pugi::xml_node child = node.first_child(); child && size <= kMaxUseElements; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) size += element_size(child, depth);
    }
    return std::min(size, kMaxUseElements + 1);
  }

  int image_depth_ = 0;
  SvgSink& sink_;
  StepRoom steps_;
  // What <use>s need, made on the first one met.
  bool indexed_ = false;
  std::unordered_map<std::string_view, Target> targets_;
  std::unordered_map<const void*, std::size_t> uses_;  // document order of each <use>
  std::unordered_map<const void*, std::pair<int, std::size_t>> sizes_;  // use_size by element: depth, size
  std::vector<const void*> sizing_;                     // elements being counted by use_size
  std::vector<std::size_t> active_uses_;                // document order of the <use>s being drawn
  std::size_t drawn_through_uses_ = 0;
  bool use_cut_short_ = false;
};

// Builds the tree of groups, paths, images and text.
class TreeSink final : public SvgSink {
 public:
  TreeSink() { levels_.emplace_back(); }

  void group_begin() override { levels_.emplace_back(); }
  // Groups and images are made in place in their node: moving them in from a
  // braced temporary node leads g++ 12 to see the variant's other
  // alternatives read uninitialised (a false -Wmaybe-uninitialized).
  void group_end() override {
    SvgGroup group{std::move(levels_.back())};
    levels_.pop_back();
    levels_.back().emplace_back().value.emplace<SvgGroup>(std::move(group));
  }
  void path(std::span<const PathStep> steps, bool visible) override {
    levels_.back().push_back({SvgPath{std::vector<PathStep>(steps.begin(), steps.end()), visible}});
  }
  void image(SvgImage image) override { levels_.back().emplace_back().value.emplace<SvgImage>(std::move(image)); }
  void text() override { levels_.back().push_back({SvgText{}}); }

  std::vector<SvgNode> take() && { return std::move(levels_.front()); }

 private:
  std::vector<std::vector<SvgNode>> levels_;
};

// --- data addresses ---------------------------------------------------------------

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<DataUrl> decode_data_url(std::string_view href) {
  href = trim(href);
  if (href.size() < 5 || lowered(href.substr(0, 5)) != "data:") return std::nullopt;
  const std::size_t comma = href.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string header = lowered(href.substr(5, comma - 5));
  const std::string_view payload = href.substr(comma + 1);
  DataUrl out;
  const std::size_t semicolon = header.find(';');
  out.media_type = std::string(trim(header.substr(0, semicolon)));
  const bool base64 = header.find(";base64") != std::string::npos;
  if (base64) {
    std::uint32_t acc = 0;
    int bits = 0;
    out.bytes.reserve(payload.size() * 3 / 4);
    for (const char c : payload) {
      if (c == '=') break;
      if (is_space(c)) continue;
      const int v = base64_value(c);
      if (v < 0) return std::nullopt;
      acc = (acc << 6) | static_cast<std::uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out.bytes.push_back(static_cast<char>((acc >> bits) & 0xFF));
      }
    }
  } else {
    for (std::size_t i = 0; i < payload.size(); ++i) {
      if (payload[i] == '%' && i + 2 < payload.size() && hex_value(payload[i + 1]) >= 0 &&
          hex_value(payload[i + 2]) >= 0) {
        out.bytes.push_back(static_cast<char>(hex_value(payload[i + 1]) * 16 + hex_value(payload[i + 2])));
        i += 2;
      } else {
        out.bytes.push_back(payload[i]);
      }
    }
  }
  return out;
}

std::vector<PathStep> parse_path_data(std::string_view data) {
  StepRoom room;
  PathBuilder path{Affine{}, room};
  read_path_data(data, path);
  return std::vector<PathStep>(path.steps().begin(), path.steps().end());
}

struct SvgSource::Parsed {
  std::string text;  // the text parsed in place, when it was handed over
  pugi::xml_document xml;
  pugi::xml_node root;
  double width = 0.0;
  double height = 0.0;
  bool hidden = false;  // the root is not displayed
  // What the root's children inherit.
  std::array<double, 6> transform{1, 0, 0, 1, 0, 0};
  bool visible = true;
  double viewport_width = 0.0;
  double viewport_height = 0.0;
  int image_depth = 0;
};

SvgSource::SvgSource(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
SvgSource::SvgSource(SvgSource&&) noexcept = default;
SvgSource& SvgSource::operator=(SvgSource&&) noexcept = default;
SvgSource::~SvgSource() = default;

double SvgSource::width() const { return parsed_->width; }
double SvgSource::height() const { return parsed_->height; }

core_types::Result<SvgSource> SvgSource::read(std::string_view bytes, int image_depth) {
  auto parsed = std::make_unique<Parsed>();
  const pugi::xml_parse_result result = parsed->xml.load_buffer(bytes.data(), bytes.size());
  return finish_reading(std::move(parsed), result, image_depth);
}

core_types::Result<SvgSource> SvgSource::read_owned(std::string text) {
  auto parsed = std::make_unique<Parsed>();
  parsed->text = std::move(text);
  const pugi::xml_parse_result result = parsed->xml.load_buffer_inplace(parsed->text.data(), parsed->text.size());
  return finish_reading(std::move(parsed), result, 0);
}

core_types::Result<SvgSource> SvgSource::finish_reading(std::unique_ptr<Parsed> parsed,
                                                        const pugi::xml_parse_result& result, int image_depth) {
  if (!result) {
    return core_types::Error(std::string(result.description()) + " at offset " + std::to_string(result.offset));
  }
  const pugi::xml_node root = parsed->xml.document_element();
  if (!root || local_name(root) != "svg") {
    return core_types::Error("the document's root element is not <svg>");
  }
  const Attributes attributes(root);
  double vb_w = 0.0;
  double vb_h = 0.0;
  const bool has_viewbox = viewbox_size(attributes, vb_w, vb_h);
  const double fallback_w = has_viewbox ? vb_w : 100.0;
  const double fallback_h = has_viewbox ? vb_h : 100.0;
  double width = length_attr(attributes, Attr::width, fallback_w, fallback_w);
  double height = length_attr(attributes, Attr::height, fallback_h, fallback_h);
  if (!(width > 0.0) || !std::isfinite(width)) width = fallback_w;
  if (!(height > 0.0) || !std::isfinite(height)) height = fallback_h;
  parsed->root = root;
  parsed->width = width;
  parsed->height = height;
  parsed->image_depth = image_depth;
  parsed->hidden = property(attributes, Attr::display, "display") == "none";
  if (!parsed->hidden) {
    Inherited start;
    start.transform = viewbox_transform(attributes, 0.0, 0.0, width, height);
    start.viewport = has_viewbox ? Viewport{vb_w, vb_h} : Viewport{width, height};
    const std::string_view visibility = property(attributes, Attr::visibility, "visibility");
    if (visibility == "hidden" || visibility == "collapse") start.visible = false;
    if (const char* transform = attributes.find(Attr::transform)) {
      start.transform = parse_transform(transform).then_inner(start.transform);
    }
    const Affine& t = start.transform;
    parsed->transform = {t.a, t.b, t.c, t.d, t.e, t.f};
    parsed->visible = start.visible;
    parsed->viewport_width = start.viewport.width;
    parsed->viewport_height = start.viewport.height;
  }
  return SvgSource(std::move(parsed));
}

void SvgSource::walk(SvgSink& sink) const {
  if (parsed_->hidden) return;
  const auto& t = parsed_->transform;
  Inherited start;
  start.transform = {t[0], t[1], t[2], t[3], t[4], t[5]};
  start.visible = parsed_->visible;
  start.viewport = {parsed_->viewport_width, parsed_->viewport_height};
  Walker(parsed_->image_depth, sink).children(parsed_->root, start, 1);
}

std::size_t count_drawing_tags(std::string_view text) {
  std::size_t count = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    const char* const name = ++p;
    const char* local = name;
    while (p < end && !is_space(*p) && *p != '/' && *p != '>' && *p != '<') {
      if (*p == ':' && local == name) local = p + 1;
      ++p;
    }
    if (draws(tag_named(std::string_view(local, static_cast<std::size_t>(p - local))))) ++count;
  }
  return count;
}

core_types::Result<SvgDocumentData> read_svg_document(std::string_view bytes) { return read_svg_document(bytes, 0); }

core_types::Result<SvgDocumentData> read_svg_document(std::string_view bytes, int image_depth) {
  auto source = SvgSource::read(bytes, image_depth);
  if (!source.ok()) return source.error();
  TreeSink tree;
  source->walk(tree);
  return SvgDocumentData{source->width(), source->height(), std::move(tree).take()};
}

}  // namespace app::importers::svg_document
