/*
 * Sorts single G-code lines by their motion and by which X, Y, Z and F words they carry. The G1
 * tests share one scan, read_g1, which returns an empty result when the motion is not 1; each test
 * then asks for its own mix of words. The G0 test and the position update scan the words
 * themselves. Nothing is kept between calls apart from the position that the caller passes in.
 */
#include "core/gcode/cnc_tabs/tab_lines.hpp"

#include <limits>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::cnc_tabs {

namespace {

namespace reader = core::gcode::program_reader;

struct G1Words {
  bool g1 = false;
  std::optional<double> x, y, first_z, last_z;
  std::optional<std::string> feed_word;
};

G1Words read_g1(std::string_view line) {
  G1Words w;
  if (reader::motion_of(line) != 1) return w;
  w.g1 = true;
  reader::for_each_word(line, [&](const reader::WordView& word) {
    const std::optional<double> v = word.read();
    if (!v) return;
    switch (word.letter) {
      case 'X': w.x = v; break;
      case 'Y': w.y = v; break;
      // A repeated Z keeps both its first and its last value because the callers differ: for "G1
      // X1 Z-1 Z-2", parse_inline_g1_z gives -1 and parse_g1_xyz_cut gives -2.
      case 'Z':
        if (!w.first_z) w.first_z = v;
        w.last_z = v;
        break;
      case 'F': w.feed_word = std::string(word.text); break;
      default: break;
    }
  });
  return w;
}

}  // namespace

std::optional<XyzCut> parse_g1_xyz_cut(std::string_view line) {
  const G1Words w = read_g1(line);
  if (!w.g1 || !w.last_z || (!w.x && !w.y)) return std::nullopt;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  return XyzCut{w.x.value_or(nan), w.y.value_or(nan), *w.last_z, w.feed_word};
}

bool is_z_only_g1_line(std::string_view line) {
  const G1Words w = read_g1(line);
  return w.g1 && w.first_z && !w.x && !w.y;
}

std::optional<double> parse_plunge_z(std::string_view line) {
  const G1Words w = read_g1(line);
  if (!w.g1 || !w.first_z || w.x || w.y) return std::nullopt;
  return w.first_z;
}

bool is_g1_xy_move(std::string_view line) {
  const G1Words w = read_g1(line);
  return w.g1 && (w.x || w.y);
}

std::optional<double> parse_inline_g1_z(std::string_view line) {
  const G1Words w = read_g1(line);
  if (!w.g1 || !(w.x || w.y)) return std::nullopt;
  return w.first_z;
}

bool begins_with_g0(std::string_view line) { return reader::motion_of(line) == 0; }

bool is_g0_xy_line(std::string_view line) {
  if (!begins_with_g0(line)) return false;
  bool xy = false;
  reader::for_each_word(line, [&](const reader::WordView& word) {
    if (word.letter == 'X' || word.letter == 'Y') xy = true;
  });
  return xy;
}

void update_pos_from_raw_line(std::string_view line, core::tabs::placement::PointF64& pos) {
  // When no motion is read, pos stays as it was; an axis whose word is absent or unreadable also
  // keeps its old value.
  if (!reader::motion_of(line)) return;
  reader::for_each_word(line, [&](const reader::WordView& word) {
    if (word.letter != 'X' && word.letter != 'Y') return;
    if (const auto v = word.read()) (word.letter == 'X' ? pos.x : pos.y) = *v;
  });
}

}  // namespace core::gcode::cnc_tabs
