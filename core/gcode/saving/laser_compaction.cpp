/*
 * Shortens the motion lines of a laser body by comparing each with what the lines before it left
 * in force. A line is split into words first. A straight move then goes to compacted, which writes
 * only the words that differ, and other lines go to plain, which keeps each word and trims its
 * number. Both paths read or update modal_ and in_force_, so lines must reach one compactor in
 * body order. That state holds numbers and no views of the text, so a caller may reuse the line's
 * buffer after each call.
 */
#include "core/gcode/saving/laser_compaction.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/gcode/text/gcode_text.hpp"

namespace core::gcode::format_toolpaths_for_saving::laser_compaction {

namespace {

// The same index serves Words, in_force_ and kLetters, and its order is the order of writing. The
// axes stand first so that slot <= kZ picks them out; a new letter needs an entry here, in
// kLetters and slot_of, and a larger kSlots.
enum Slot : std::size_t { kX, kY, kZ, kS, kF };
constexpr std::array<char, 5> kLetters{'X', 'Y', 'Z', 'S', 'F'};

std::optional<std::size_t> slot_of(char letter) {
  switch (letter) {
    case 'X': return kX;
    case 'Y': return kY;
    case 'Z': return kZ;
    case 'S': return kS;
    case 'F': return kF;
    default: return std::nullopt;
  }
}

}  // namespace

void LaserMotionCompactor::line(std::string_view line, std::string& out) {
  Words words{};
  bool other = false;
  std::size_t g_count = 0;
  double only_g = 0.0;
  bool g_other_than_0_or_1 = false;
  std::optional<std::uint8_t> last_modal_g;
  text::for_each_word(line, [&](std::string_view word) {
    const char letter = text::to_upper(word.front());
    const std::optional<double> value = text::is_letter(letter) ? text::read_double(word.substr(1)) : std::nullopt;
    // One word without a letter or a readable number, such as Yabc, is enough to send the whole
    // line to plain.
    if (!value) {
      other = true;
      return;
    }
    if (letter == 'G') {
      ++g_count;
      only_g = *value;
      if (*value != 0.0 && *value != 1.0) g_other_than_0_or_1 = true;
      const double whole = std::trunc(*value);
      // G90 falls outside the range and changes nothing, so in "G90 G1 X1" the motion passed on is
      // 1.
      if (whole >= 0.0 && whole <= 3.0) last_modal_g = static_cast<std::uint8_t>(whole);
      return;
    }
    const auto slot = slot_of(letter);
    if (!slot) {
      other = true;
      return;
    }
    // The value read serves for the trimmed number too: trimming zeros
    // after the point changes at most the sign of a zero, and both zeros
    // compare equal.
    words[*slot] = Word{true, trim_number(word.substr(1)), *value};
  });

  const bool has_axis = words[kX].present || words[kY].present || words[kZ].present;
  std::optional<std::uint8_t> motion;
  if (!other && has_axis) {
    if (g_count == 1 && (only_g == 0.0 || only_g == 1.0)) motion = static_cast<std::uint8_t>(only_g);
    // After an arc modal_ is 2 or 3, so a bare "X3 Y3" gets no motion here and is written in full.
    if (g_count == 0 && modal_ && *modal_ <= 1) motion = modal_;
  }
  if (motion) {
    compacted(words, *motion, out);
  } else {
    plain(line, words, other || g_count > 1 || g_other_than_0_or_1, last_modal_g, out);
  }
}

void LaserMotionCompactor::compacted(const Words& words, std::uint8_t motion, std::string& out) {
  changed_.clear();
  bool axis_written = false;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const Word& word = words[slot];
    if (!word.present) continue;
    InForce& held = in_force_[slot];
    // The numbers are compared, not their text, so X1.50 repeats a held X1.5.
    if (held.set && held.value == word.value) continue;
    changed_ += ' ';
    changed_ += kLetters[slot];
    changed_ += word.digits;
    held = InForce{true, word.value};
    if (slot <= kZ) axis_written = true;
  }
  // An empty modal_ equals no motion, so the first move names its own even with modal groups on.
  bool g_word = !(modal_groups_ && modal_ == motion);
  if (axis_written) {
    modal_ = motion;
  } else {
    // A move that goes nowhere keeps only its power and feed changes.
    if (modal_groups_) g_word = false;
    if (changed_.empty()) return;
  }
  if (g_word) {
    out += motion == 0 ? "G0" : "G1";
    out += changed_;
  } else {
    // Position 1 skips the blank before the first word. changed_ can't be empty here: either an
    // axis was written or the return above was not taken.
    out.append(changed_, 1);
  }
  out += '\n';
}

void LaserMotionCompactor::plain(std::string_view line, const Words& words, bool forget_axes,
                                 std::optional<std::uint8_t> last_modal_g, std::string& out) {
  bool first = true;
  text::for_each_word(line, [&](std::string_view word) {
    if (!first) out += ' ';
    first = false;
    const char letter = text::to_upper(word.front());
    // N words are copied with their digits untouched. A word whose number can't be read keeps its
    // case too, while the others get a capital letter.
    if (text::is_letter(letter) && letter != 'N' && text::read_double(word.substr(1))) {
      out += letter;
      out += trim_number(word.substr(1));
    } else {
      out += word;
    }
  });
  out += '\n';
  if (last_modal_g) modal_ = last_modal_g;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const bool axis = slot <= kZ;
    // Axes are forgotten even when this line names them, so the next move writes its X, Y and Z in
    // full. S and F stay held.
    if (axis && forget_axes) {
      in_force_[slot].set = false;
    } else if (words[slot].present) {
      in_force_[slot] = InForce{true, words[slot].value};
    }
  }
}

std::string_view trim_number(std::string_view number) {
  // Without this return the zeros of a whole number would go as well, and 100 would become 1.
  if (number.find('.') == std::string_view::npos) return number;
  while (!number.empty() && number.back() == '0') number.remove_suffix(1);
  while (!number.empty() && number.back() == '.') number.remove_suffix(1);
  // ".000" ends up empty, "-.0" as "-" and "-0.0" as "-0". The result views either the caller's
  // text or this literal, so it must not outlive the former.
  if (number.empty() || number == "-" || number == "-0") return "0";
  return number;
}

std::string compact_laser_motion_lines(std::string_view body, bool modal_groups) {
  LaserMotionCompactor compactor(modal_groups);
  std::string out;
  out.reserve(body.size());
  core::gcode::text::for_each_line(body, [&](std::string_view line) { compactor.line(line, out); });
  return out;
}

}  // namespace core::gcode::format_toolpaths_for_saving::laser_compaction
