/*
 * Reads G-code text into flat line segments tagged with kind, level and whether they lie in a
 * hole. The text is split into trimmed lines and scanned once for marker phrases, which decide
 * whether Y is mirrored. One Parser then takes the lines in order: comments update its level
 * state, and motion lines move its position and append segments, with arcs cut into short chords.
 * Each segment depends on the state left by the lines before it.
 */
#include "app/model/canvas_draw/preview_parser.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace app::canvas_draw {
namespace {

using core::geometry::PointF32;
using Kind = PreviewSegmentKind;

// The length in bytes of the white-space character that starts at `at`
// (ASCII blanks and the Unicode white-space characters in UTF-8), or 0.
std::size_t blank_at(std::string_view s, std::size_t at) {
  // Reading past the end gives 0, which matches no pattern, so a character cut off by the end of
  // the text is not blank.
  const auto byte = [&](std::size_t k) { return at + k < s.size() ? static_cast<unsigned char>(s[at + k]) : 0u; };
  const unsigned b0 = byte(0);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && byte(1) == 0x80) {
    const unsigned b2 = byte(2);
    if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;  // U+2000..200A, 2028, 2029, 202F
  }
  if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
  return 0;
}

// The runs of the text between white space.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (const std::size_t n = blank_at(line, i)) {
      i += n;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && blank_at(line, i) == 0) ++i;
    words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Walks forward only, because a multi-byte blank is recognised from its first byte. In blank text
// first stays at the size and end at 0, so the result is empty.
std::string_view trim(std::string_view s) {
  std::size_t first = s.size(), end = 0, i = 0;
  while (i < s.size()) {
    if (const std::size_t n = blank_at(s, i)) {
      i += n;
      continue;
    }
    first = std::min(first, i);
    end = ++i;
  }
  return first >= end ? std::string_view{} : s.substr(first, end - first);
}

// The views point into text, which must outlive them. Text that ends in a newline yields one more,
// empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(trim(line));
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return lines;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The whole text as a finite decimal number, or nothing. A leading "+" is
// allowed; "inf" and "nan" are not numbers here.
std::optional<double> read_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // from_chars accepts a minus, so without this check "+-5" would read as -5.
    if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // Trailing characters fail the whole word, so "10abc" gives nothing rather than 10.
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// An unsigned decimal integer: an optional "+", then digits only.
std::optional<std::uint64_t> read_level(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

struct Flags {
  bool pocket = false;
  bool profile_fillets = false;
  bool centre_outward = false;
  bool offset_done = false;
  bool zigzag = false;
  bool pocket_finishing = false;
};

bool is_pocket_line(std::string_view line) {
  return contains(line, "Pocket clearing") || contains(line, "Circle pocket") || contains(line, "Rectangle pocket") ||
         contains(line, "Polygon pocket") || contains(line, "Polyline pocket");
}

// Flags are set and not cleared again, so a marker counts wherever it stands in the text.
Flags classify(const std::vector<std::string_view>& lines) {
  Flags f;
  for (std::string_view line : lines) {
    const std::string lower = ascii_lower(line);
    if (is_pocket_line(line)) f.pocket = true;
    if (contains(line, "Profile-based with fillets")) f.profile_fillets = true;
    if (contains(lower, "center-outward") && (contains(line, "Pocket clearing") || contains(line, "Rounded corners"))) {
      f.centre_outward = true;
    }
    if (contains(lower, "center-outward clearing") || contains(lower, "offset clearing complete")) f.offset_done = true;
    if (contains(lower, "zigzag clearing") || contains(lower, "falling back to zigzag")) f.zigzag = true;
    if (contains(line, "Pocket finishing contour")) f.pocket_finishing = true;
  }
  return f;
}

struct Parser {
  std::vector<PreviewSegment> out;
  // Last position in output coordinates, with any mirroring of Y already applied. Kept in double
  // so that narrowing to float does not add up over many moves.
  double x = 0.0, y = 0.0;
  bool known = false;
  std::optional<std::uint64_t> level;
  bool in_hole = false;
  // Set by a level comment and cleared by the next cutting move in X or Y, so the rapid towards a
  // level's first cut does not drop the level.
  bool level_start_pending = false;
  bool mirror_y = false;
  bool pocket = false;

  void push(Kind kind, double x0, double y0, double x1, double y1) {
    out.push_back(PreviewSegment{level, PointF32{static_cast<float>(x0), static_cast<float>(y0)},
                                 PointF32{static_cast<float>(x1), static_cast<float>(y1)}, in_hole, kind});
  }

  void comment(std::string_view line) {
    if (pocket && (contains(line, "Finishing pass - Inside profile with fillets") ||
                   contains(line, "Pocket finishing contour"))) {
      mirror_y = false;
    }
    if (contains(line, "Level")) {
      const std::size_t at = line.find("Level ");
      if (at == std::string_view::npos) return;
      std::string_view rest = line.substr(at + 6);
      // The number ends at a blank, ')' or '-': "(Level 3 - Hole)" gives level 3 in a hole. A
      // number that does not parse leaves the state as it was.
      std::size_t stop = 0;
      while (stop < rest.size() && blank_at(rest, stop) == 0 && rest[stop] != ')' && rest[stop] != '-') ++stop;
      if (const auto n = read_level(trim(rest.substr(0, stop)))) {
        level = *n;
        in_hole = contains(line, "Hole");
        level_start_pending = true;
      }
      return;
    }
    if (contains(line, "OnLine")) {
      level = 0;
      in_hole = false;
      level_start_pending = true;
    }
  }

  void arc(Kind kind, double cx, double cy, double nx, double ny) {
    const double r = std::hypot(x - cx, y - cy);
    const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    const double chord = std::hypot(nx - x, ny - y);
    // An arc that starts on its centre has no angle, and a chord under 1/10000 of the radius is
    // drawn straight. A chord under 1e-5 is let through, as it stands for a full circle.
    if (r2 == 0.0 || !std::isfinite(r) || !(chord < 1e-5 || chord / r >= 1e-4)) {
      push(kind, x, y, nx, ny);
      return;
    }
    const double a0 = std::atan2(y - cy, x - cx);
    double a1 = std::atan2(ny - cy, nx - cx);
    constexpr double kTurn = 2.0 * std::numbers::pi;
    // The end angle must lie below the start for clockwise and above it for counter-clockwise;
    // equal angles become a full turn. From (10, 0) around the origin to (-10, 0), a0 is 0 and a1
    // is pi, which clockwise turns into -pi.
    if (kind == Kind::ArcCw && a1 >= a0) a1 -= kTurn;
    if (kind == Kind::ArcCcw && a1 <= a0) a1 += kTurn;
    int n = 64;
    if (!(std::fabs(nx - x) <= 1e-5 && std::fabs(ny - y) <= 1e-5)) {
      const double fraction = std::min(std::fabs(a1 - a0) / kTurn, 1.0);
      // At 64 pieces a turn, a quarter arc gets 16; arcs under a sixteenth of a turn still get 4.
      n = std::clamp(static_cast<int>(std::ceil(fraction * 64.0)), 4, 64);
    }
    double px = x, py = y;
    for (int j = 1; j <= n; ++j) {
      const double a = a0 + (a1 - a0) / n * j;
      const double qx = cx + r * std::cos(a);
      const double qy = cy + r * std::sin(a);
      push(kind, px, py, qx, qy);
      px = qx;
      py = qy;
    }
  }

  void motion(std::string_view line) {
    const std::vector<std::string_view> words = words_of(line);
    Kind kind = Kind::Feed;
    bool is_arc = false;
    // Only the first word picks the kind. A line that opens with anything else is a feed, and adds
    // nothing unless X or Y changes.
    const std::string_view first = words.empty() ? std::string_view{} : words.front();
    if (first == "G0" || first == "G00") {
      kind = Kind::Rapid;
    } else if (first == "G2" || first == "G02") {
      kind = Kind::ArcCw;
      is_arc = true;
    } else if (first == "G3" || first == "G03") {
      kind = Kind::ArcCcw;
      is_arc = true;
    }
    double nx = x, ny = y;
    double cx = x, cy = y;
    bool have_x = false, have_y = false, centre_given = false, centre_x_set = false, centre_y_set = false;
    for (std::string_view word : words) {
      const char letter = word.front();
      if (letter == 'Z') {
        // Rapids and arcs keep their kind when Z is present; the depth itself is not read.
        if (kind == Kind::Feed) kind = Kind::DepthFeed;
        continue;
      }
      if (letter != 'X' && letter != 'Y' && letter != 'I' && letter != 'J') continue;
      const std::optional<double> v = read_number(word.substr(1));
      if (!v) continue;
      switch (letter) {
        case 'X':
          nx = *v;
          have_x = true;
          break;
        case 'Y':
          ny = mirror_y ? -*v : *v;
          have_y = true;
          break;
        case 'I':
          cx = x + *v;
          if (!centre_y_set) cy = y;
          centre_x_set = true;
          centre_given = true;
          break;
        default:  // 'J'
          cy = y + (mirror_y ? -*v : *v);
          if (!centre_x_set) cx = x;
          centre_y_set = true;
          centre_given = true;
          break;
      }
    }
    const bool moves = have_x || have_y;
    // Until a position is known, a first cutting move only sets it, while a first rapid is drawn
    // from the origin.
    if (!known) {
      if (!moves) return;
      if (kind != Kind::Rapid) {
        x = nx;
        y = ny;
        known = true;
        level_start_pending = false;
        return;
      }
      known = true;  // from (0, 0)
    }
    // A rapid of more than 1 unit leaves the level: it and later moves carry none until the next
    // level comment.
    if (kind == Kind::Rapid && !level_start_pending && std::hypot(nx - x, ny - y) > 1.0) {
      level.reset();
      in_hole = false;
    }
    if (is_arc && centre_given) {
      arc(kind, cx, cy, nx, ny);
    } else {
      // A plunge in Z alone returns here, before level_start_pending is cleared, so the level
      // still counts as not started.
      if (nx == x && ny == y) return;
      push(kind, x, y, nx, ny);
    }
    x = nx;
    y = ny;
    if (kind != Kind::Rapid) level_start_pending = false;
  }
};

}  // namespace

// The array order fixes the bits: pocket is 1 and zigzag is 16, so text with just these two gives
// 17.
std::uint8_t preview_first_pass_flags(std::string_view text) {
  const Flags f = classify(split_lines(text));
  std::uint8_t bits = 0;
  const bool each[] = {f.pocket, f.profile_fillets, f.centre_outward, f.offset_done, f.zigzag, f.pocket_finishing};
  for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint8_t>(each[i] ? 1u << i : 0u);
  return bits;
}

std::vector<PreviewSegment> parse_gcode_for_visualization(std::string_view text) {
  const std::vector<std::string_view> lines = split_lines(text);
  // The whole text is classified first, since a marker near the end can decide whether Y is
  // mirrored from the first move on.
  const Flags flags = classify(lines);
  Parser p;
  p.pocket = flags.pocket;
  p.mirror_y = flags.pocket && !flags.profile_fillets && !flags.centre_outward && !flags.offset_done &&
               !flags.zigzag && !flags.pocket_finishing;
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    if (line.front() == ';' || line.front() == '(') {
      p.comment(line);
      continue;
    }
    p.motion(line);
  }
  // out is a member, so without the move it would be copied.
  return std::move(p.out);
}

}  // namespace app::canvas_draw
