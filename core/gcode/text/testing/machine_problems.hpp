#pragma once
// Test support: what a controller reading a program or a body would meet,
// found by reading the text back through the program reader.
//
// The stock top is Z 0: a rapid (G0) that moves X or Y while the tool is
// below it, before or after the move, drags the cutter sideways through
// the stock at rapid speed. A retract and then a sideways rapid at the safe
// height is the sound way between two cuts.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/program_reader.hpp"

namespace core::gcode::testing {

namespace machine_problems_detail {

// Walks the blocks of `text`, tracking the position and the modal state,
// and collects the problems. Arc radii are checked only with `arcs` set.
inline std::vector<std::string> walk(const std::vector<program_reader::Block>& blocks, bool arcs) {
  using program_reader::Block;
  std::vector<std::string> problems;
  double x = 0.0, y = 0.0;
  std::optional<double> z;
  double mm_per_unit = 1.0;
  bool incremental = false;
  int motion = -1;  // the modal motion: 0, 1, 2, 3 or another G number
  for (const Block& b : blocks) {
    if (b.percent) continue;
    const std::string at = "line " + std::to_string(b.line) + ": ";
    bool machine_coordinates = false;
    std::optional<int> block_motion;
    for (const program_reader::Word& w : b.words) {
      if (w.letter != 'G') continue;
      const double g = w.value;
      if (g == 20.0) mm_per_unit = 25.4;
      if (g == 21.0) mm_per_unit = 1.0;
      if (g == 90.0) incremental = false;
      if (g == 91.0) incremental = true;
      if (g == 28.0 || g == 30.0 || g == 53.0) machine_coordinates = true;
      if (g == 0.0 || g == 1.0 || g == 2.0 || g == 3.0 || (g >= 73.0 && g <= 89.0)) {
        block_motion = static_cast<int>(g);
      }
    }
    if (block_motion) motion = *block_motion;
    const program_reader::Word* wx = b.find('X');
    const program_reader::Word* wy = b.find('Y');
    const program_reader::Word* wz = b.find('Z');
    if (machine_coordinates || (!wx && !wy && !wz)) continue;
    const double nx = wx ? (incremental ? x + wx->value : wx->value) : x;
    const double ny = wy ? (incremental ? y + wy->value : wy->value) : y;
    std::optional<double> nz = z;
    if (wz) nz = incremental && z ? *z + wz->value : wz->value;
    const bool moves_xy = nx != x || ny != y;
    if (motion == 0 && moves_xy && ((z && *z < 0.0) || (nz && *nz < 0.0))) {
      problems.push_back(at + "rapid across X/Y below Z 0");
    }
    if (arcs && (motion == 2 || motion == 3)) {
      const program_reader::Word* wi = b.find('I');
      const program_reader::Word* wj = b.find('J');
      const double cx = x + (wi ? wi->value : 0.0);
      const double cy = y + (wj ? wj->value : 0.0);
      const double r0 = std::hypot(x - cx, y - cy);
      const double r1 = std::hypot(nx - cx, ny - cy);
      if (!b.find('R') && std::abs(r0 - r1) * mm_per_unit > 0.002) {
        problems.push_back(at + "arc radii " + std::to_string(r0) + " and " + std::to_string(r1) + " differ");
      }
    }
    x = nx;
    y = ny;
    z = nz;
  }
  return problems;
}

}  // namespace machine_problems_detail

// The rapids of `text` that move X or Y with the tool below Z 0 before or
// after the move, one line each ("line N: rapid across X/Y below Z 0").
// Moves in machine coordinates (G28, G30, G53) are left out; G91 is
// followed. Where no Z has been given yet the height counts as unknown,
// not as below.
inline std::vector<std::string> sideways_rapids_below_stock(std::string_view text) {
  return machine_problems_detail::walk(program_reader::read_program(text), false);
}

// The problems a controller reading `text` would meet: fragments that are
// no words, arcs whose start and end lie at radii differing by more than
// 0.002 mm from their centre, rapids that move X or Y with the tool below
// Z 0, and a last block (before a closing "%") that is not `program_end`.
inline std::vector<std::string> machine_problems(std::string_view text, std::string_view program_end) {
  using program_reader::Block;
  const std::vector<Block> blocks = program_reader::read_program(text);
  std::vector<std::string> problems;
  const Block* last = nullptr;
  for (const Block& b : blocks) {
    for (const std::string& unknown : b.unknown) {
      problems.push_back("line " + std::to_string(b.line) + ": not a word: " + unknown);
    }
    if (!b.percent) last = &b;
  }
  for (std::string& p : machine_problems_detail::walk(blocks, true)) problems.push_back(std::move(p));
  const std::vector<Block> end = program_reader::read_program(program_end);
  std::vector<program_reader::Word> last_words;
  if (last) {
    for (const program_reader::Word& w : last->words) {
      if (w.letter != 'N') last_words.push_back(w);
    }
  }
  if (end.empty() || !last || last_words != end.front().words) {
    problems.push_back("the program does not end with \"" + std::string(program_end) + "\"");
  }
  return problems;
}

}  // namespace core::gcode::testing
