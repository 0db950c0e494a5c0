#include "core/gcode/cnc_tabs/tab_lines.hpp"

#include <limits>

#include "core/gcode/gcode_text.hpp"

namespace core::gcode::cnc_tabs {

namespace {

namespace text = core::gcode::text;
using core::tabs::placement::parse_coord;

struct Words {
  std::string_view head;  // first word
  std::string_view rest;  // what follows it
};

Words split_head(std::string_view line) {
  const std::string_view t = text::trim(line);
  const std::size_t j = text::word_end(t, 0);
  return Words{t.substr(0, j), t.substr(j)};
}

bool head_is(std::string_view head, std::string_view a, std::string_view b = {}) {
  auto eq = [&](std::string_view want) {
    if (want.empty() || head.size() != want.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
      if (text::upper(head[i]) != want[i]) return false;
    }
    return true;
  };
  return eq(a) || eq(b);
}

struct G1Words {
  bool g1 = false;
  std::optional<double> x, y, first_z, last_z;
  std::optional<std::string> feed_word;
};

G1Words read_g1(std::string_view line) {
  G1Words w;
  const Words parts = split_head(line);
  if (!head_is(parts.head, "G1", "G01")) return w;
  w.g1 = true;
  text::for_each_word(parts.rest, [&](std::string_view word) {
    if (auto v = parse_coord(word, 'X')) {
      w.x = v;
    } else if (auto v2 = parse_coord(word, 'Y')) {
      w.y = v2;
    } else if (auto v3 = parse_coord(word, 'Z')) {
      if (!w.first_z) w.first_z = v3;
      w.last_z = v3;
    } else if (auto v4 = parse_coord(word, 'F')) {
      w.feed_word = std::string(word);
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

bool begins_with_g0(std::string_view line) {
  const std::string_view t = text::trim(line);
  return t.size() >= 2 && text::upper(t[0]) == 'G' && t[1] == '0';
}

bool is_g0_xy_line(std::string_view line) {
  if (!begins_with_g0(line)) return false;
  bool xy = false;
  text::for_each_word(split_head(line).rest, [&](std::string_view word) {
    const char c = text::upper(word.front());
    if (c == 'X' || c == 'Y') xy = true;
  });
  return xy;
}

void update_pos_from_raw_line(std::string_view line, core::tabs::placement::PointF64& pos) {
  const Words parts = split_head(line);
  if (!(head_is(parts.head, "G0", "G00") || head_is(parts.head, "G1", "G01") || head_is(parts.head, "G2", "G02") ||
        head_is(parts.head, "G3", "G03"))) {
    return;
  }
  text::for_each_word(parts.rest, [&](std::string_view word) {
    if (auto x = parse_coord(word, 'X')) {
      pos.x = *x;
    } else if (auto y = parse_coord(word, 'Y')) {
      pos.y = *y;
    }
  });
}

}  // namespace core::gcode::cnc_tabs
