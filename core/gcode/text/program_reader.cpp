/*
 * Builds owned blocks from a program's text and answers quick questions about single lines, all
 * through the token walk of the header. Whole-program reading goes line by line through a helper
 * that sorts tokens into words, fragments and marks. The single-line queries stop the walk as soon
 * as their answer is settled, by returning false from the callback.
 */
#include "core/gcode/text/program_reader.hpp"

#include <string_view>

namespace core::gcode::program_reader {

namespace {

// Comparing doubles exactly works here because "M3", "M03" and "M3.0" all read as exactly 3.
bool switches_spindle(const Block& block) {
  for (const Word& w : block.words) {
    if (w.letter == 'M' && (w.value == 3.0 || w.value == 4.0 || w.value == 5.0)) return true;
  }
  return false;
}

Block read_line(std::string_view line, std::size_t index) {
  Block block;
  block.line = index;
  for_each_token(line, [&](const Token& t) {
    switch (t.kind) {
      case TokenKind::Word:
        if (const auto value = t.word.read()) {
          block.words.push_back({t.word.letter, *value});
        } else {
          block.unknown.emplace_back(t.text);  // no controller holds the number
        }
        break;
      case TokenKind::Unknown: block.unknown.emplace_back(t.text); break;
      case TokenKind::Percent: block.percent = true; break;
      case TokenKind::Comment: break;
    }
  });
  // Marlin's inline laser mode: a lone "I" beside M3, M4 or M5.
  if (!block.unknown.empty() && switches_spindle(block)) {
    // An "I" without a number arrives as an unknown fragment. In "M3 I S500" it moves to the
    // flags, leaving nothing unknown; in "M3 IS500" the fragment is "IS500" and stays unknown.
    std::erase_if(block.unknown, [&](const std::string& u) {
      const bool flag = u == "I" || u == "i";
      if (flag) block.flags += 'I';
      return flag;
    });
  }
  return block;
}

}  // namespace

// The pointer refers into `words`, so it is valid only while the block lives and its words are not
// changed. The letter must be upper case.
const Word* Block::find(char letter) const {
  for (const Word& w : words) {
    if (w.letter == letter) return &w;
  }
  return nullptr;
}

bool is_address_letter(char letter) { return detail::is_address(letter); }

std::vector<Block> read_program(std::string_view text) {
  std::vector<Block> blocks;
  std::size_t index = 1;
  for_each_line(text, [&](std::string_view line) {
    // The index advances for blank and comment-only lines too, although they give no block, so
    // that Block::line matches the text.
    Block block = read_line(line, index++);
    if (!block.words.empty() || !block.unknown.empty() || block.percent || !block.flags.empty()) {
      blocks.push_back(std::move(block));
    }
  });
  return blocks;
}

bool only_words(std::string_view line) {
  bool clean = true;
  for_each_token(line, [&](const Token& t) {
    if (t.kind == TokenKind::Unknown || t.kind == TokenKind::Percent) clean = false;
  });
  return clean;
}

bool starts_with_g_word(std::string_view line) {
  bool g = false;
  for_each_token_while(line, [&](const Token& t) {
    g = t.kind == TokenKind::Word && t.word.letter == 'G';
    // Stopping after one token means that a leading comment or block number gives false, as in
    // "N10 G1".
    return false;
  });
  return g;
}

std::optional<WordView> find_word(std::string_view line, char letter) {
  std::optional<WordView> found;
  for_each_token_while(line, [&](const Token& t) {
    if (t.kind == TokenKind::Word && t.word.letter == letter) found = t.word;
    return !found;
  });
  return found;
}

std::optional<int> motion_of(std::string_view line) {
  std::optional<int> motion;
  for_each_token_while(line, [&](const Token& t) {
    if (t.kind != TokenKind::Word || t.word.letter != 'G') return false;
    // A number beyond the range of a double becomes -1, which matches no motion; "G2.5" matches
    // none either.
    const double g = t.word.read().value_or(-1.0);
    if (g == 0.0 || g == 1.0 || g == 2.0 || g == 3.0) motion = static_cast<int>(g);
    return false;
  });
  return motion;
}

std::optional<Move> read_move(std::string_view line) {
  Move m;
  bool first = true;
  bool ok = true;
  for_each_token_while(line, [&](const Token& t) {
    const std::optional<double> value = t.kind == TokenKind::Word ? t.word.read() : std::nullopt;
    // The assignment's own value, false, ends the walk and marks the line as refused in one step.
    if (!value) return ok = false;
    if (first) {
      first = false;
      const double g = *value;
      ok = t.word.letter == 'G' && (g == 0.0 || g == 1.0 || g == 2.0 || g == 3.0);
      if (ok) m.motion = static_cast<int>(g);
      return ok;
    }
    switch (t.word.letter) {
      case 'X': m.x = value; break;
      case 'Y': m.y = value; break;
      case 'Z': m.z = value; break;
      case 'F': m.f = value; break;
      case 'I': m.i = value; break;
      case 'J': m.j = value; break;
      default: return ok = false;
    }
    return true;
  });
  // `first` is still true when the line held no pieces at all, which is not a move.
  if (first || !ok) return std::nullopt;
  return m;
}

}  // namespace core::gcode::program_reader
