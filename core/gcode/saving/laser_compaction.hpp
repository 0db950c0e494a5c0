#pragma once
// Shortening laser bodies for saving. After the motion rewrite every move of
// a raster body carries all its words with fixed decimals; here numbers lose
// their trailing zeros, words that repeat the value in force go, the motion
// word goes where the controller keeps motion modal, and moves that go
// nowhere are dropped.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::gcode::format_toolpaths_for_saving::laser_compaction {

// The body with its straight moves (G0 or G1, or none under a modal G0 or
// G1, with X, Y or Z and nothing but F, G, S, X, Y and Z words) written as
// "G<m>" (left out when `modal_groups` is on and the motion is already in
// force), then the X, Y, Z, S and F that differ from those in force. A move
// that changes no axis keeps only its S and F changes, or is dropped. Every
// other line has each lettered number trimmed (line numbers excepted) and
// brings the state up to date; a line with other words, several G words or
// a G other than 0 or 1 forgets the axes in force. Every line written ends
// with a line feed. The state starts empty for each call.
std::string compact_laser_motion_lines(std::string_view body, bool modal_groups);

// The same a line at a time, for a pass that hands on each line as it is
// made: the state lives from one call of `line` to the next.
class LaserMotionCompactor {
 public:
  explicit LaserMotionCompactor(bool modal_groups) : modal_groups_(modal_groups) {}

  // The next line of the body (without its line feed), compacted and
  // appended to `out` with a line feed, or dropped.
  void line(std::string_view line, std::string& out);

 private:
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
  static constexpr std::size_t kSlots = 5;
  using Words = std::array<Word, kSlots>;

  void compacted(const Words& words, std::uint8_t motion, std::string& out);
  void plain(std::string_view line, const Words& words, bool forget_axes, std::optional<std::uint8_t> last_modal_g,
             std::string& out);

  bool modal_groups_;
  std::optional<std::uint8_t> modal_;
  std::array<InForce, kSlots> in_force_{};
  std::string changed_;  // the changed words of a move, each after a blank
};

// The number text without trailing zeros after its point, nor a trailing
// point; "0" when nothing, "-" or "-0" remains. Text without a point is
// returned as it is.
std::string_view trim_number(std::string_view number);

}  // namespace core::gcode::format_toolpaths_for_saving::laser_compaction
