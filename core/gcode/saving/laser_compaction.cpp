#include "core/gcode/saving/laser_compaction.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/gcode/text/gcode_text.hpp"

namespace core::gcode::format_toolpaths_for_saving::laser_compaction {

namespace {

struct InForce {
  bool set = false;
  double value = 0.0;
};

// One of the words F, S, X, Y or Z as the last of its letter on a line.
struct Word {
  bool present = false;
  std::string_view digits;  // trimmed
  double value = 0.0;
};

// The order of the compacted words: X, Y, Z, then S, then F.
enum Slot : std::size_t { kX, kY, kZ, kS, kF, kSlots };
constexpr std::array<char, kSlots> kLetters{'X', 'Y', 'Z', 'S', 'F'};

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

struct Compactor {
  bool modal_groups;
  std::optional<std::uint8_t> modal;
  std::array<InForce, kSlots> in_force{};
  std::string out;
  std::string scratch;

  void line(std::string_view line) {
    std::array<Word, kSlots> words{};
    bool other = false;
    std::size_t g_count = 0;
    double only_g = 0.0;
    bool g_other_than_0_or_1 = false;
    std::optional<std::uint8_t> last_modal_g;
    text::for_each_word(line, [&](std::string_view word) {
      const char letter = text::upper(word.front());
      const std::optional<double> value = text::is_letter(letter) ? text::read_double(word.substr(1)) : std::nullopt;
      if (!value) {
        other = true;
        return;
      }
      if (letter == 'G') {
        ++g_count;
        only_g = *value;
        if (*value != 0.0 && *value != 1.0) g_other_than_0_or_1 = true;
        const double whole = std::trunc(*value);
        if (whole >= 0.0 && whole <= 3.0) last_modal_g = static_cast<std::uint8_t>(whole);
        return;
      }
      const auto slot = slot_of(letter);
      if (!slot) {
        other = true;
        return;
      }
      const std::string_view digits = trim_number(word.substr(1));
      words[*slot] = Word{true, digits, text::read_double(digits).value_or(*value)};
    });

    const bool has_axis = words[kX].present || words[kY].present || words[kZ].present;
    std::optional<std::uint8_t> motion;
    if (!other && has_axis) {
      if (g_count == 1 && (only_g == 0.0 || only_g == 1.0)) motion = static_cast<std::uint8_t>(only_g);
      if (g_count == 0 && modal && *modal <= 1) motion = modal;
    }
    if (motion) {
      compacted(words, *motion);
    } else {
      plain(line, words, other || g_count > 1 || g_other_than_0_or_1, last_modal_g);
    }
  }

  void compacted(const std::array<Word, kSlots>& words, std::uint8_t motion) {
    std::string& changed = scratch;  // the changed words, each after a blank
    changed.clear();
    bool axis_written = false;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      const Word& word = words[slot];
      if (!word.present) continue;
      InForce& held = in_force[slot];
      if (held.set && held.value == word.value) continue;
      changed += ' ';
      changed += kLetters[slot];
      changed += word.digits;
      held = InForce{true, word.value};
      if (slot <= kZ) axis_written = true;
    }
    bool g_word = !(modal_groups && modal == motion);
    if (axis_written) {
      modal = motion;
    } else {
      // A move that goes nowhere keeps only its power and feed changes.
      if (modal_groups) g_word = false;
      if (changed.empty()) return;
    }
    if (g_word) {
      out += motion == 0 ? "G0" : "G1";
      out += changed;
    } else {
      out.append(changed, 1);
    }
    out += '\n';
  }

  void plain(std::string_view line, const std::array<Word, kSlots>& words, bool forget_axes,
             std::optional<std::uint8_t> last_modal_g) {
    bool first = true;
    text::for_each_word(line, [&](std::string_view word) {
      if (!first) out += ' ';
      first = false;
      const char letter = text::upper(word.front());
      if (text::is_letter(letter) && letter != 'N' && text::read_double(word.substr(1))) {
        out += letter;
        out += trim_number(word.substr(1));
      } else {
        out += word;
      }
    });
    out += '\n';
    if (last_modal_g) modal = last_modal_g;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      const bool axis = slot <= kZ;
      if (axis && forget_axes) {
        in_force[slot].set = false;
      } else if (words[slot].present) {
        in_force[slot] = InForce{true, words[slot].value};
      }
    }
  }
};

}  // namespace

std::string_view trim_number(std::string_view number) {
  if (number.find('.') == std::string_view::npos) return number;
  while (!number.empty() && number.back() == '0') number.remove_suffix(1);
  while (!number.empty() && number.back() == '.') number.remove_suffix(1);
  if (number.empty() || number == "-" || number == "-0") return "0";
  return number;
}

std::string compact_laser_motion_lines(std::string_view body, bool modal_groups) {
  Compactor compactor{modal_groups, std::nullopt, {}, {}, {}};
  compactor.out.reserve(body.size());
  core::gcode::text::for_each_line(body, [&compactor](std::string_view line) { compactor.line(line); });
  return std::move(compactor.out);
}

}  // namespace core::gcode::format_toolpaths_for_saving::laser_compaction
