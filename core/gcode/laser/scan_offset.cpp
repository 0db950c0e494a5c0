/*
 * Shifts the scan lines of a finished G-code body along the scan axis, by an amount that depends
 * on speed, with opposite directions moved opposite ways. The body is split into lines and parsed
 * into absolute moves, neighbouring moves of equal direction are grouped, and each group that
 * burns gets half the table's offset against its travel. Only the lines this affects are
 * rewritten. Separately, one table shared by the whole process is kept behind a mutex; the
 * rewriting works on the table passed to it.
 */
#include "core/gcode/laser/scan_offset.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/program_reader.hpp"

namespace core::laser::scan_offset {

namespace reader = core::gcode::program_reader;

namespace {

// A local static is constructed on first use, and the language makes that safe across threads.
std::mutex& slot_lock() {
  static std::mutex lock;
  return lock;
}

// Returns a reference to shared state, so callers must hold slot_lock() for as long as they use
// it.
std::optional<ScanOffsetTable>& slot() {
  static std::optional<ScanOffsetTable> table;
  return table;
}

// Lines split at line feeds, a carriage return before a feed dropped; no
// line after a closing feed.
std::vector<std::string_view> split_lines(std::string_view body) {
  std::vector<std::string_view> lines;
  reader::for_each_line(body, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

void append_fixed(std::string& out, double value, std::size_t decimals) {
  core::gcode::gcode::append_length64(out, value, decimals);
}

}  // namespace

// Offset in mm at a speed: interpolated between table points and proportional to speed outside
// them. With points (1000, 0.1) and (3000, 0.2), a speed of 500 gives 0.05, 2000 gives 0.15 and
// 6000 gives 0.4. No usable point, or a speed that is not positive, gives 0.
float offset_at(const ScanOffsetTable& table, float speed_mm_min) {
  std::vector<ScanOffsetPoint> points;
  for (const ScanOffsetPoint& p : table.points) {
    // Drops points that would divide by zero or spread NaN; a NaN speed fails the comparison too.
    if (p.speed_mm_min > 0.0f && std::isfinite(p.offset_mm)) points.push_back(p);
  }
  const float v = speed_mm_min;
  if (!(v > 0.0f) || points.empty()) return 0.0f;
  // The search below needs ascending speeds. Stable sorting keeps points of equal speed in table
  // order.
  std::stable_sort(points.begin(), points.end(),
                   [](const ScanOffsetPoint& a, const ScanOffsetPoint& b) { return a.speed_mm_min < b.speed_mm_min; });
  const ScanOffsetPoint& first = points.front();
  if (v <= first.speed_mm_min) return v * first.offset_mm / first.speed_mm_min;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const ScanOffsetPoint& a = points[k - 1];
    const ScanOffsetPoint& b = points[k];
    // Reaching this point means v is above a's speed, so two points of equal speed never match and
    // the division never sees zero.
    if (v <= b.speed_mm_min) {
      return a.offset_mm + (v - a.speed_mm_min) / (b.speed_mm_min - a.speed_mm_min) * (b.offset_mm - a.offset_mm);
    }
  }
  const ScanOffsetPoint& last = points.back();
  return v * last.offset_mm / last.speed_mm_min;
}

// Copies the table under the lock and inspects the copy after releasing it. A table whose offsets
// are all 0 is reported as none.
std::optional<ScanOffsetTable> current_scan_offset() {
  std::optional<ScanOffsetTable> copy;
  {
    std::lock_guard guard(slot_lock());
    copy = slot();
  }
  if (!copy) return std::nullopt;
  const bool any = std::any_of(copy->points.begin(), copy->points.end(),
                               [](const ScanOffsetPoint& p) { return p.offset_mm != 0.0f; });
  if (!any) return std::nullopt;
  return copy;
}

void set_current_scan_offset(std::optional<ScanOffsetTable> table) {
  std::lock_guard guard(slot_lock());
  slot() = std::move(table);
}

// The first word with the letter decides: if its number cannot be read the result is empty, even
// when a later one is readable.
std::optional<double> word_value(std::string_view line, char letter) {
  std::optional<double> found;
  bool seen = false;
  reader::for_each_word(line, [&](const reader::WordView& word) {
    if (seen || word.letter != letter) return;
    seen = true;
    found = word.read();
  });
  return found;
}

// Follows the modal state through the body, starting at the origin in rapid mode. An empty result
// means the body cannot be corrected, while an empty list means it has no moves.
std::optional<std::vector<ScanMove>> parse_moves(const std::vector<std::string_view>& lines) {
  std::vector<ScanMove> moves;
  std::pair<double, double> position{0.0, 0.0};
  bool rapid = true;
  double feed = 0.0;
  double power = 0.0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view code = lines[index];
    if (reader::starts_with_comment(code)) continue;
    std::optional<double> x;
    std::optional<double> y;
    bool cannot_correct = false;
    reader::for_each_word(code, [&](const reader::WordView& word) {
      const char letter = word.letter;
      const auto value = word.read();
      if (!value) return;
      switch (letter) {
        case 'F': feed = *value; break;
        case 'S': power = *value; break;
        case 'X': x = *value; break;
        case 'Y': y = *value; break;
        case 'G': {
          const double g = std::round(*value);
          if (g == 0.0) rapid = true;
          if (g == 1.0) rapid = false;
          // Arcs and relative coordinates do not fit a shift of absolute straight end points, so
          // one such word gives up the whole body.
          if (g == 2.0 || g == 3.0 || g == 91.0) cannot_correct = true;
          break;
        }
        default: break;
      }
    });
    if (cannot_correct) return std::nullopt;
    // A line without X or Y makes no move, but its F, S and G values stay in force for later
    // lines.
    if (!x && !y) continue;
    const std::pair<double, double> target{x.value_or(position.first), y.value_or(position.second)};
    // Words were applied before this, so the line's own S and G count for its move whatever their
    // order.
    moves.push_back(ScanMove{position, target, index, feed, rapid, !rapid && power > 0.0});
    position = target;
  }
  return moves;
}

// Replaces the X and Y words of a line; an empty argument leaves that word out. For "G1 S500 X2"
// the new X lands between G1 and S500. The pieces are joined by single spaces.
std::string rewrite_xy(std::string_view line, std::optional<double> x, std::optional<double> y,
                       std::size_t decimals) {
  // The pieces that are not X or Y words, as written; the X and Y go after
  // the first G word (at the front when there is none).
  std::vector<std::string_view> words;
  std::size_t at = 0;
  bool after_g = false;
  reader::for_each_token(line, [&](const reader::Token& t) {
    const bool word = t.kind == reader::TokenKind::Word;
    if (word && (t.word.letter == 'X' || t.word.letter == 'Y')) return;
    words.push_back(t.written);
    if (word && t.word.letter == 'G' && !after_g) {
      after_g = true;
      at = words.size();
    }
  });
  std::vector<std::string> inserted;
  if (x) {
    inserted.emplace_back("X");
    append_fixed(inserted.back(), *x, decimals);
  }
  if (y) {
    inserted.emplace_back("Y");
    append_fixed(inserted.back(), *y, decimals);
  }
  // `words` only views these strings, so `inserted` must be complete before this; growing it later
  // could leave the views dangling.
  words.insert(words.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());

  std::string out;
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) out += ' ';
    out += words[k];
  }
  return out;
}

// `scale` is the number of body units per mm: feeds are divided by it to look up the table, and
// the offset is multiplied by it on the way back.
std::string apply_scan_offset(std::string_view body, const ScanOffsetTable& table, float angle_degrees, float scale) {
  const std::vector<std::string_view> lines = split_lines(body);
  const auto parsed = parse_moves(lines);
  if (!parsed) return std::string(body);
  const std::vector<ScanMove>& moves = *parsed;

  const double a = static_cast<double>(angle_degrees) * std::numbers::pi / 180.0;
  const double hx = std::cos(a);
  const double hy = std::sin(a);
  // std::max would return a NaN first argument, hence the separate test. The floor keeps the later
  // division away from zero.
  const float effective_scale = std::isnan(scale) ? 1e-6f : std::max(scale, 1e-6f);
  const double eff = effective_scale;

  std::vector<int> direction(moves.size(), 0);
  for (std::size_t k = 0; k < moves.size(); ++k) {
    const double dx = moves[k].end.first - moves[k].start.first;
    const double dy = moves[k].end.second - moves[k].start.second;
    const double length = std::hypot(dx, dy);
    if (length < 1e-9) continue;
    // Cosine between the move and the scan axis; 0.9998 admits about 1.1 degrees of deviation.
    // Other moves keep direction 0.
    const double c = (hx * dx + hy * dy) / length;
    if (c > 0.9998) direction[k] = 1;
    if (c < -0.9998) direction[k] = -1;
  }

  std::vector<std::pair<double, double>> shift(moves.size(), {0.0, 0.0});
  std::vector<bool> assigned(moves.size(), false);
  std::size_t i = 0;
  while (i < moves.size()) {
    if (direction[i] == 0) {
      ++i;
      continue;
    }
    // Rapids and unlit moves in the same direction join the group, so overscan shifts together
    // with the burn it surrounds.
    std::size_t run_end = i;
    while (run_end < moves.size() && direction[run_end] == direction[i]) ++run_end;
    bool lit = false;
    double fastest = 0.0;
    for (std::size_t k = i; k < run_end; ++k) {
      lit = lit || moves[k].lit_cut;
      if (!moves[k].rapid) fastest = std::max(fastest, moves[k].feed);
    }
    if (lit) {
      const double offset = offset_at(table, static_cast<float>(fastest / eff));
      // With an offset of 0.1 mm and scale 1, a forward run moves by -0.05 and a backward run by
      // +0.05 along the axis.
      const double s = -0.5 * direction[i] * offset * eff;
      const std::pair<double, double> move_by{s * hx, s * hy};
      for (std::size_t k = i; k < run_end; ++k) {
        shift[k] = move_by;
        assigned[k] = true;
      }
      // The move leading to the run must end at its shifted start. If it belongs to an earlier lit
      // run, it keeps that run's shift.
      if (i > 0 && !assigned[i - 1]) shift[i - 1] = move_by;
    }
    i = run_end;
  }
  const bool any_shift = std::any_of(shift.begin(), shift.end(),
                                     [](const auto& s) { return s.first != 0.0 || s.second != 0.0; });
  // Returning here keeps an unaffected body byte for byte. It also guarantees that moves.front()
  // exists below.
  if (!any_shift) return std::string(body);

  const std::size_t decimals = std::fabs(effective_scale - 1.0f) < 1e-6f ? 3 : 4;
  std::string out;
  out.reserve(body.size() + body.size() / 8);
  std::pair<double, double> prev = moves.front().start;
  std::size_t m = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += '\n';
    const std::string_view line = lines[k];
    // Moves are in line order with at most one per line, so a single index is enough to pair them.
    if (m == moves.size() || moves[m].line_index != k) {
      out += line;
      continue;
    }
    const ScanMove& move = moves[m];
    const std::pair<double, double> next{move.end.first + shift[m].first, move.end.second + shift[m].second};
    const bool has_x = word_value(line, 'X').has_value();
    const bool has_y = word_value(line, 'Y').has_value();
    // An omitted coordinate keeps the head's current value, which may now be wrong. After a run
    // shifted to end at X 9.95, a bare Y move leading to a run that starts at 10.05 must gain an X
    // word.
    const bool write_x = has_x || std::fabs(prev.first - next.first) > 1e-9;
    const bool write_y = has_y || std::fabs(prev.second - next.second) > 1e-9;
    const bool shifted = shift[m].first != 0.0 || shift[m].second != 0.0;
    if (shifted || (write_x && !has_x) || (write_y && !has_y)) {
      out += rewrite_xy(line, write_x ? std::optional(next.first) : std::nullopt,
                        write_y ? std::optional(next.second) : std::nullopt, decimals);
    } else {
      out += line;
    }
    // Tracks the shifted end point, since that is where the rewritten program leaves the head.
    prev = next;
    ++m;
  }
  // Splitting yields no line after a closing feed, so that feed is restored here.
  if (!body.empty() && body.back() == '\n') out += '\n';
  return out;
}

}  // namespace core::laser::scan_offset
