#include "core/gcode/vcarve/vcarve_merge.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::vcarve {
namespace {

using core::gcode::text::trim;

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  program_reader::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

struct Point3 {
  double x, y, z;
};

// Where p lies from the span's point nearest it. The span strays from p by
// hypot(x, y) + |z|, in plan plus in depth: a V-bit's cone reaches sideways
// by the plan distance and by the depth times the tangent of its half
// angle, which is at most 1 up to a 90° bit, so the sum bounds how far a cut
// along the span reaches past where the cut through p reached, which the
// straight distance does not.
Point3 offset_from_span(const Point3& p, const Point3& a, const Point3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double l = dx * dx + dy * dy + dz * dz;
  const double px = p.x - a.x, py = p.y - a.y, pz = p.z - a.z;
  if (l < 1e-18) return {px, py, pz};
  double t = (px * dx + py * dy + pz * dz) / l;
  t = std::clamp(t, 0.0, 1.0);
  return {px - t * dx, py - t * dy, pz - t * dz};
}

class Merger {
 public:
  Merger(std::size_t line_count, double tolerance) : drop_(line_count, false), tolerance_(tolerance) {}

  // Reads every line; false when the text holds something that is not
  // merged, and the caller hands the text back unchanged.
  bool read(const std::vector<std::string_view>& lines) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (!read_line(n, trim(lines[n]))) return false;
    }
    close_run();
    for (std::size_t n : no_move_) drop_[n] = true;
    return true;
  }

  const std::vector<bool>& drops() const { return drop_; }

 private:
  static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();

  bool read_line(std::size_t n, std::string_view line) {
    if (line.empty() || program_reader::starts_with_comment(line)) {
      close_run();
      return true;
    }
    const std::optional<program_reader::Move> move = program_reader::read_move(line);
    if (!move) return false;
    const bool straight = move->motion == 1;
    if (straight && (move->i || move->j)) return false;
    const std::array<double, 3> next{move->x.value_or(position_[0]), move->y.value_or(position_[1]),
                                     move->z.value_or(position_[2])};
    const std::optional<double> feed = move->f;

    if (!straight) {
      position_ = next;
      close_run();
      if (feed) {
        feed_ = *feed;
        feed_set_ = true;
      }
      return true;
    }
    if (feed && (!feed_set_ || *feed != feed_)) {
      close_run();
      feed_ = *feed;
      feed_set_ = true;
      position_ = next;
      return true;
    }
    const auto unset = [](const std::array<double, 3>& p) {
      return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]);
    };
    if (unset(position_) || unset(next)) {
      close_run();
      position_ = next;
      return true;
    }
    if (next == position_) {
      no_move_.push_back(n);
      return true;
    }
    if (run_.empty()) run_.push_back({position_[0], position_[1], position_[2]});
    run_.push_back({next[0], next[1], next[2]});
    run_lines_.push_back(n);
    position_ = next;
    return true;
  }

  void close_run() {
    if (run_.size() >= 2) {
      std::vector<bool> kept(run_.size(), false);
      kept.front() = true;
      kept.back() = true;
      std::vector<std::pair<std::size_t, std::size_t>> spans{{0, run_.size() - 1}};
      while (!spans.empty()) {
        const auto [a, b] = spans.back();
        if (b - a < 2) {
          spans.pop_back();
          continue;
        }
        double farthest = -1.0;
        std::size_t k = a + 1;
        for (std::size_t i = a + 1; i < b; ++i) {
          const Point3 e = offset_from_span(run_[i], run_[a], run_[b]);
          // The plain root differs from hypot by a few units in the last
          // place: a point clearly nearer by it than the farthest so far is
          // not the farthest, and hypot, the slower, is left out.
          const double quick = std::sqrt(e.x * e.x + e.y * e.y) + std::fabs(e.z);
          if (quick * (1.0 + 1e-12) + 1e-150 < farthest) continue;
          const double d = std::hypot(e.x, e.y) + std::fabs(e.z);
          if (d > farthest) {
            farthest = d;
            k = i;
          }
        }
        if (farthest > tolerance_) {
          kept[k] = true;
          spans.back() = {a, k};
          spans.emplace_back(k, b);
        } else {
          spans.pop_back();
        }
      }
      for (std::size_t i = 0; i < run_lines_.size(); ++i) drop_[run_lines_[i]] = !kept[i + 1];
    }
    run_.clear();
    run_lines_.clear();
  }

  std::vector<bool> drop_;
  double tolerance_;
  std::array<double, 3> position_{kUnset, kUnset, kUnset};
  double feed_ = 0.0;
  bool feed_set_ = false;
  std::vector<Point3> run_;
  std::vector<std::size_t> run_lines_;
  std::vector<std::size_t> no_move_;
};

}  // namespace

std::string merge_feed_moves(std::string_view text, double unit) {
  const std::vector<std::string_view> lines = split_lines(text);
  Merger merger(lines.size(), unit * 0.005);
  if (!merger.read(lines)) return std::string(text);
  const std::vector<bool>& drop = merger.drops();

  std::string out;
  out.reserve(text.size());
  std::array<std::optional<std::string_view>, 3> seen;
  std::array<std::optional<std::string_view>, 3> written;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    std::array<bool, 3> names{false, false, false};
    // Every line that is no comment is a G0 to G3 move here: reading refused any other.
    const std::optional<int> motion = program_reader::motion_of(line);
    if (motion) {
      program_reader::for_each_word(line, [&](const program_reader::WordView& word) {
        const int axis = word.letter == 'X' ? 0 : word.letter == 'Y' ? 1 : word.letter == 'Z' ? 2 : -1;
        if (axis < 0) return;
        seen[axis] = word.text;
        names[axis] = true;
        if (!drop[n]) written[axis] = word.text;
      });
    }
    if (drop[n]) continue;
    out += line;
    if (motion == 1) {
      for (int axis = 0; axis < 3; ++axis) {
        if (!names[axis] && seen[axis] != written[axis]) {
          out += ' ';
          out += *seen[axis];
          written[axis] = seen[axis];
        }
      }
    }
    out += '\n';
  }
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

}  // namespace core::gcode::vcarve
