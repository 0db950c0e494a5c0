/*
 * Turns a finished list of moves in place and writes it as text, one line per move. A turn has to
 * come before the writing, because the text is built from the targets as they stand at that
 * moment.
 */
#include "core/gcode/profile/rectangle/pass_moves.hpp"

namespace core::gcode::profile::rectangle {

void turn_moves(std::vector<PassMove>& moves, float centre_x, float centre_y, float degrees) {
  for (PassMove& m : moves) m.target = rotation_transform::rotate_point(m.target, centre_x, centre_y, degrees);
}

void append_moves(std::string& out, const std::vector<PassMove>& moves, const gcode::GCodeConfig& config) {
  const auto number = [&](const char* word, const std::optional<float>& v) {
    out += word;
    gcode::append_length(out, v.value_or(0.0f), config.decimals);
  };
  for (const PassMove& m : moves) {
    switch (m.word) {
      case PassMove::Word::G1:
        out += "G1";
        break;
      case PassMove::Word::G2:
        out += "G2";
        break;
      case PassMove::Word::G3:
        out += "G3";
        break;
    }
    number(" X", m.target.x);
    number(" Y", m.target.y);
    if (m.word != PassMove::Word::G1) {
      number(" I", m.target.i);
      number(" J", m.target.j);
    }
    // The flag alone decides this, so an arc that has it set gets its F after J.
    if (m.feed) {
      out += " F";
      gcode::append_feed(out, config.feed_rate);
    }
    out += '\n';
  }
}

}  // namespace core::gcode::profile::rectangle
