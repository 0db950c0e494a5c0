#pragma once
// Recognisers of the body lines that the holding-tab rewrite treats apart:
// ramp moves with X/Y and Z, plunges, G1 moves with an inline Z, and the XY
// position a raw line moves the tool to. Lines are read with the program
// reader: the motion is that of the first word, and a word counts when its
// number reads.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/gcode/tabs/placement.hpp"

namespace core::gcode::cnc_tabs {

// A G1 move with a Z word and an X or Y word: X and Y (not-a-number when
// absent), Z and the text of its F word.
struct XyzCut {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::optional<std::string> feed_word;
};
std::optional<XyzCut> parse_g1_xyz_cut(std::string_view line);

// A G1 line with a Z word and no X or Y word.
bool is_z_only_g1_line(std::string_view line);
// The Z of such a line.
std::optional<double> parse_plunge_z(std::string_view line);

// A G1 line with an X or a Y word.
bool is_g1_xy_move(std::string_view line);
// The Z word of such a line.
std::optional<double> parse_inline_g1_z(std::string_view line);

// A G0 line (G0, G00) with an X or a Y word.
bool is_g0_xy_line(std::string_view line);
// The first word of the line is G0 (or G00).
bool begins_with_g0(std::string_view line);

// For a motion line (G0–G3, G00–G03) its X and Y words replace the position.
void update_pos_from_raw_line(std::string_view line, core::tabs::placement::PointF64& pos);

// The XY extent of some moves; two extents more than a millionth apart on
// either axis are apart.
struct XyBox {
  static constexpr double kApart = 1e-6;
  double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
  bool any = false;
  void add(double x, double y) {
    if (!any) {
      min_x = max_x = x;
      min_y = max_y = y;
      any = true;
      return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  void add(const XyBox& o) {
    if (!o.any) return;
    add(o.min_x, o.min_y);
    add(o.max_x, o.max_y);
  }
  bool apart_from(const XyBox& o) const {
    return min_x - o.max_x > kApart || o.min_x - max_x > kApart || min_y - o.max_y > kApart || o.min_y - max_y > kApart;
  }
};

}  // namespace core::gcode::cnc_tabs
