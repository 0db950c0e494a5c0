#include "app/model/sim/body_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "app/model/sim/simplify.hpp"
#include "app/model/sim_state/move_list_memory.hpp"
#include "core/gcode/text/gcode_text.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace app::sim {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr std::string_view kParsing = "Parsing toolpath\u2026";

// Blank, tab, line feed, vertical tab, form feed, carriage return: one
// comparison for the bytes above the blank, which most are.
bool is_space(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((std::uint64_t{0x100003E00} >> byte) & 1u) != 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Calls `each` with every white-space separated word of the line.
template <class F>
void for_each_word(std::string_view line, F&& each) {
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start && !each(line.substr(start, i - start))) return;
  }
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A G word with digits: the first of a line decides its motion.
bool is_motion_word(std::string_view word) {
  return (word.front() == 'G' || word.front() == 'g') && word.size() >= 2 && is_digit(word[1]);
}

// 0 to 3 for G0 to G3; none for any other number (G90 and the like).
std::optional<std::uint32_t> motion_of_word(std::string_view word) {
  std::size_t i = 1;
  std::uint64_t value = 0;
  while (i < word.size() && is_digit(word[i])) {
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(word[i] - '0'), 1000);
    ++i;
  }
  if (value <= 3) return static_cast<std::uint32_t>(value);
  return std::nullopt;
}

// A level or pass number of a note; past 32 bits it reads as the largest.
std::optional<std::uint32_t> parse_note_number(std::string_view text) {
  const std::optional<std::uint64_t> value = parse_unsigned(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
}

// The value of a "(PREFIX=VALUE)" line, or none when the line is not one.
std::optional<std::string_view> comment_value(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size() + 1 || line.substr(0, prefix.size()) != prefix || line.back() != ')') {
    return std::nullopt;
  }
  return trim(line.substr(prefix.size(), line.size() - prefix.size() - 1));
}

std::optional<float> positive_finite(std::string_view text) {
  const std::optional<float> value = parse_sim_float(text);
  if (value && std::isfinite(*value) && *value > 0.0f) return value;
  return std::nullopt;
}

struct ReaderState {
  Vec3 position{0.0f, 0.0f, 0.0f};
  bool last_g0 = false;
  float feed = 1000.0f;
  float tool_diameter = 3.175f;
  std::optional<float> ball_diameter;
  std::optional<SimVbit> vbit;
  std::optional<std::uint32_t> spindle;
  std::uint32_t max_spindle = 0;
  std::optional<float> fill_power;
  bool laser_line = false;
  std::optional<PocketPass> pocket_pass;
  bool in_pocket = false;
  bool zigzag = true;
  std::uint32_t last_pass_number = 0;
  std::optional<std::uint32_t> contour_level;
  bool hole = false;
  bool waiting_for_first_cut = false;

  MoveAttributes attributes() const {
    MoveAttributes a;
    a.contour_level = contour_level;
    a.ball_diameter = ball_diameter;
    a.spindle = spindle;
    a.fill_power = fill_power;
    a.pocket_pass = pocket_pass;
    a.vbit = vbit;
    a.feed = feed;
    a.tool_diameter = tool_diameter;
    return a;
  }
};

bool read_tool_comment(ReaderState& st, std::string_view line) {
  if (const auto value = comment_value(line, "(SIM_TOOL_DIAMETER=")) {
    if (const auto d = positive_finite(*value)) {
      st.tool_diameter = *d;
      st.ball_diameter.reset();
      st.vbit.reset();
    }
    return true;
  }
  if (const auto value = comment_value(line, "(SIM_VBIT_ANGLE=")) {
    const SimVbit cone = parse_sim_vbit_comment(*value);
    st.vbit = cone;
    st.ball_diameter.reset();
    st.tool_diameter = cone.max_diameter;
    return true;
  }
  if (const auto value = comment_value(line, "(SIM_BALL_NOSE=")) {
    if (const auto d = positive_finite(*value)) {
      st.tool_diameter = *d;
      st.ball_diameter = *d;
      st.vbit.reset();
    }
    return true;
  }
  if (const auto value = comment_value(line, "(SIM_LASER_FILL_POWER=")) {
    if (value->empty()) {
      st.fill_power.reset();
    } else if (const auto power = parse_sim_float(*value); power && std::isfinite(*power)) {
      st.fill_power = std::clamp(*power, 0.0f, 100.0f);
    }
    return true;
  }
  if (const auto value = comment_value(line, "(SIM_LASER_LINE=")) {
    st.laser_line = *value == "true" || *value == "yes" || *value == "1";
    return true;
  }
  return false;
}

void read_pass_comment(ReaderState& st, std::string_view line) {
  if (contains(line, "Pocket clearing") || contains(line, "pocket")) {
    st.in_pocket = true;
    st.zigzag = contains(line, "Zigzag");
    st.last_pass_number = 0;
    st.pocket_pass = PocketPass{.pass_strategy = static_cast<std::uint8_t>(st.zigzag ? 1 : 0), .pass_kind = 0, .pass_number = 0};
    return;
  }
  if (contains(line, "Offset pass")) {
    constexpr std::string_view kOffset = "Offset pass ";
    if (const std::size_t at = line.find(kOffset); at != std::string_view::npos) {
      const std::string_view rest = line.substr(at + kOffset.size());
      const std::size_t stop = rest.find_first_of(" \t\n\r\v\f-");
      if (stop != std::string_view::npos) {
        if (const auto number = parse_note_number(rest.substr(0, stop))) st.last_pass_number = *number;
      }
    }
    st.pocket_pass = PocketPass{.pass_strategy = static_cast<std::uint8_t>(st.zigzag ? 1 : 0),
                                .pass_kind = static_cast<std::uint8_t>(contains(line, "interior") ? 1 : 0),
                                .pass_number = st.last_pass_number};
    return;
  }
  if (contains(line, "Zigzag clearing")) {
    st.zigzag = true;
    st.pocket_pass = PocketPass{.pass_strategy = 1, .pass_kind = 0, .pass_number = 1};
    return;
  }
  if (contains(line, "Finishing pass")) {
    st.pocket_pass = PocketPass{.pass_strategy = static_cast<std::uint8_t>(st.zigzag ? 1 : 0),
                                .pass_kind = static_cast<std::uint8_t>(contains(line, "hole") ? 3 : 2),
                                .pass_number = st.last_pass_number};
    return;
  }
  if (contains(line, "clearing complete")) return;
  if (contains(line, "Level")) {
    constexpr std::string_view kLevel = "Level ";
    const std::size_t at = line.find(kLevel);
    if (at == std::string_view::npos) return;
    const std::string_view rest = line.substr(at + kLevel.size());
    const std::size_t stop = rest.find_first_of(" \t\n\r\v\f)-");
    if (stop == std::string_view::npos) return;
    const auto number = parse_note_number(rest.substr(0, stop));
    if (!number) return;
    st.contour_level = *number;
    st.hole = contains(line, "Hole");
    if (!st.in_pocket) st.pocket_pass.reset();
    st.waiting_for_first_cut = true;
    return;
  }
  if (contains(line, "OnLine")) {
    st.contour_level = 0;
    st.hole = false;
    st.in_pocket = false;
    st.pocket_pass.reset();
    st.waiting_for_first_cut = true;
  }
}

// Sets up the pages of a move list ahead of the moves written, a batch at a
// time: a large load writes hundreds of megabytes of fresh memory, and the
// system then enters once per batch instead of once per page. Only a
// request: where it is refused the pages come one by one as they are
// written. Room an earlier list already set up (kept memory, reloaded after
// an edit) is not asked for again; the room records how far it is set up.
class PagesAhead {
 public:
  void keep_ahead_of(const MoveList& list) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto begin = reinterpret_cast<std::uintptr_t>(list.data());
    if (begin != list_begin_) {
      list_begin_ = begin;
      room_bytes_ = list.capacity() * sizeof(PackedMove);
      ready_ = begin + move_list_memory::set_up_bytes(list.data(), room_bytes_);
    }
    const std::uintptr_t written = begin + list.size() * sizeof(PackedMove);
    if (written + kMargin <= ready_) return;
    const std::uintptr_t end = begin + room_bytes_;
    const std::uintptr_t from = std::max(ready_, written) & ~(kPage - 1);
    const std::uintptr_t to = std::min((from + kBatch) & ~(kPage - 1), end & ~(kPage - 1));
    if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) {
      move_list_memory::note_set_up(list.data(), room_bytes_, to - begin);
    }
    ready_ = std::max(to, written + kMargin);
#else
    (void)list;
#endif
  }

 private:
  static constexpr std::uintptr_t kPage = 4096;
  static constexpr std::uintptr_t kBatch = std::uintptr_t{1} << 20;
  static constexpr std::uintptr_t kMargin = 64 * 64 * sizeof(PackedMove);
  std::uintptr_t list_begin_ = 0;
  std::size_t room_bytes_ = 0;
  std::uintptr_t ready_ = 0;
};

// The most moves one line can add: a full circle's pieces.
constexpr std::size_t kMostMovesOfALine = 64;

// A line that begins with G2 or G3 (G02, G03; any case, after blanks).
bool line_starts_an_arc(const char* at, const char* stop) {
  while (at < stop && (*at == ' ' || *at == '\t')) ++at;
  if (stop - at < 2 || (*at != 'G' && *at != 'g')) return false;
  ++at;
  if (*at == '0') ++at;
  if (at == stop || (*at != '2' && *at != '3')) return false;
  ++at;
  return at == stop || !is_digit(*at);
}

// Room for the moves of the text: one per line, and a full circle's pieces
// for each line that begins with an arc. The reserve is only address space
// until written; it is held to a few times the line count, past which the
// list grows as it fills. And room for the starts kept aside: one for the
// move after each arc, whose last piece ends a hair off its target.
struct BodyEstimate {
  std::size_t moves;
  std::size_t own_starts;
};

BodyEstimate body_move_estimate(std::span<const std::string_view> pieces) {
  std::size_t lines = 1;
  std::size_t arcs = 0;
  bool at_line_start = true;
  for (const std::string_view piece : pieces) {
    const char* at = piece.data();
    const char* const stop = piece.data() + piece.size();
    while (true) {
      if (at_line_start && line_starts_an_arc(at, stop)) ++arcs;
      const void* found = std::memchr(at, '\n', static_cast<std::size_t>(stop - at));
      if (found == nullptr) {
        // A line left open runs on into the next piece.
        at_line_start = at == stop;
        break;
      }
      ++lines;
      at = static_cast<const char*>(found) + 1;
      at_line_start = true;
    }
  }
  constexpr std::size_t kMostMovesPerLine = 4;
  const std::size_t with_arcs = lines + arcs * (kMostMovesOfALine - 1);
  return {std::min(with_arcs, lines * kMostMovesPerLine) + kMostMovesOfALine, arcs + 1};
}

class BodyReader {
 public:
  // `runs` and `stretches`, when set, are given every move once it is final.
  BodyReader(float tool_diameter, std::span<const std::string_view> pieces, std::size_t text_length,
             ContourRunFinder* runs, MergeStretchFinder* stretches)
      : text_length_(text_length), fine_(fine_merge_tolerances()), runs_(runs), stretches_(stretches) {
    st_.tool_diameter = tool_diameter;
    const BodyEstimate estimate = body_move_estimate(pieces);
    out_.segments.reserve(estimate.moves);
    out_.segments.own_starts().reserve(estimate.own_starts);
    if (stretches_ != nullptr) stretches_->reserve(estimate.moves);
  }

  // How far into the text the next line starts, for growing the list.
  void set_bytes_read(std::size_t bytes) { bytes_read_ = bytes; }

  void line(std::string_view raw) {
    const std::string_view line = trim(raw);
    if (line.empty()) return;
    if (line.front() == '(' || line.front() == ';') {
      others_changed();
      if (!read_tool_comment(st_, line)) read_pass_comment(st_, line);
      return;
    }
    movement(line);
  }

  ParsedBody finish() {
    hand_on_final_moves(0);
    out_.max_spindle = st_.max_spindle;
    out_.ends_in_pocket = st_.in_pocket;
    return std::move(out_);
  }

 private:
  void movement(std::string_view line) {
    // One pass over the words finds the motion (the line's first G word
    // with digits, as gcode_line_first_movement_type) and the values.
    bool motion_word_seen = false;
    std::optional<std::uint32_t> first_motion;
    Vec3 target = st_.position;
    std::optional<float> centre_x;
    std::optional<float> centre_y;
    bool z_word = false;
    for_each_word(line, [&](std::string_view word) {
      const char letter = word.front();
      switch (letter) {
        case 'X': case 'Y': case 'Z': case 'I': case 'J': case 'F': case 'S': case 's':
          break;
        case 'G': case 'g':
          if (!motion_word_seen && is_motion_word(word)) {
            motion_word_seen = true;
            first_motion = motion_of_word(word);
          }
          return true;
        default:
          return true;  // no other word has a value the reader uses
      }
      const std::optional<float> value = parse_sim_float(word.substr(1));
      if (!value) return true;
      switch (letter) {
        case 'X':
          if (std::isfinite(*value)) target[0] = *value;
          break;
        case 'Y':
          if (std::isfinite(*value)) target[1] = *value;
          break;
        case 'Z':
          if (std::isfinite(*value)) {
            target[2] = *value;
            z_word = true;
          }
          break;
        case 'I':
          if (std::isfinite(*value)) centre_x = st_.position[0] + *value;
          break;
        case 'J':
          if (std::isfinite(*value)) centre_y = st_.position[1] + *value;
          break;
        case 'F':
          // A feed repeated on every line changes nothing.
          if (std::isfinite(*value) && std::bit_cast<std::uint32_t>(*value) != std::bit_cast<std::uint32_t>(st_.feed)) {
            st_.feed = *value;
            others_changed();
          }
          break;
        case 'S':
        case 's':
          if (std::isfinite(*value) && *value >= 0.0f) {
            const double rounded = std::min(std::round(static_cast<double>(*value)), 4294967296.0);
            const std::uint32_t s = saturate_u32(rounded);
            st_.spindle = s;
            st_.max_spindle = std::max(st_.max_spindle, s);
            attributes_changed_ = true;
          }
          break;
        default:
          break;
      }
      return true;
    });
    std::uint32_t motion = 1;
    if (first_motion) {
      motion = *first_motion;
      st_.last_g0 = motion == 0;
    } else {
      motion = st_.last_g0 ? 0 : 1;
    }

    if (motion == 0 && !st_.waiting_for_first_cut &&
        std::hypot(target[0] - st_.position[0], target[1] - st_.position[1]) > sim_unit_scale()) {
      // Only a level ended changes the set; rapids between the rows of a
      // raster end none.
      if (st_.contour_level) {
        st_.contour_level.reset();
        others_changed();
      }
      st_.hole = false;
    }
    const bool has_centre = centre_x || centre_y;
    const bool arc = (motion == 2 || motion == 3) && has_centre;
    const bool same_xy = target[0] == st_.position[0] && target[1] == st_.position[1];
    const bool full_circle =
        arc && std::fabs(target[0] - st_.position[0]) <= 1e-5f && std::fabs(target[1] - st_.position[1]) <= 1e-5f;
    const bool skip = same_xy && target[2] == st_.position[2] && !full_circle;
    if (!skip) {
      make_room();
      if (arc) {
        const std::array<float, 2> centre{centre_x.value_or(st_.position[0]), centre_y.value_or(st_.position[1])};
        const SimMoveKind kind = motion == 2 ? SimMoveKind::ArcCw : SimMoveKind::ArcCcw;
        append_arc_segments(out_.segments, centre, st_.position, target, motion == 2, stamp(kind));
        dropped_.clear();
      } else {
        SimMoveKind kind = SimMoveKind::Linear;
        if (motion == 0) kind = SimMoveKind::Rapid;
        if (motion == 1 && z_word) kind = SimMoveKind::LinearZ;
        if (motion == 2) kind = SimMoveKind::ArcCw;
        if (motion == 3) kind = SimMoveKind::ArcCcw;
        PackedMove segment = stamp(kind);
        segment.end = target;
        out_.segments.append(st_.position, segment);
        merge_last();
      }
    }
    if (motion != 0) st_.waiting_for_first_cut = false;
    st_.position = target;
    hand_on_final_moves(1);
  }

  // Hands the moves on to the finders while they are at hand, all but
  // the last `open` ones, which a later line may still lengthen.
  void hand_on_final_moves(std::size_t open) {
    if (runs_ == nullptr) return;
    const MoveList& list = out_.segments.moves();
    for (; handed_ + open < list.size(); ++handed_) {
      // The starts of the moves handed on are final: only the last move's
      // is ever dropped.
      const PackedMove& move = list[handed_];
      const Vec3& start = move.own_start() ? out_.segments.own_starts()[own_handed_++].start : list[handed_ - 1].end;
      runs_->add(handed_, start, move, out_.segments.attributes(move));
      if (handed_ != 0) stretches_->add(handed_, out_.segments, list[handed_ - 1], move);
    }
  }

  // A line may have changed an attribute other than the spindle.
  void others_changed() {
    attributes_changed_ = true;
    others_changed_ = true;
  }

  // A move of the given kind with the reader's attributes. The set is
  // looked up only when a line may have changed it. A line that changes
  // only the spindle (as every line of a raster may) finds the set in a
  // small memo by spindle value, kept while the other attributes stay.
  PackedMove stamp(SimMoveKind kind) {
    if (attributes_changed_) {
      attributes_changed_ = false;
      if (others_changed_) {
        others_changed_ = false;
        ++others_generation_;
      }
      const std::uint32_t slot = st_.spindle ? (*st_.spindle * 0x9e3779b1u) >> 26 : 0;
      SpindleMemo& memo = spindle_memo_[slot];
      if (memo.generation == others_generation_ && memo.spindle == st_.spindle) {
        set_index_ = memo.index;
      } else {
        set_index_ = out_.segments.intern(st_.attributes());
        memo = {others_generation_, st_.spindle, set_index_};
      }
    }
    PackedMove m;
    m.attributes = set_index_;
    m.kind = kind;
    m.flags = packed_move_flags(st_.hole, st_.laser_line);
    return m;
  }

  // Room for the most one line adds. Arcs can outgrow the line count; the
  // list then grows once to what the text read so far predicts for the
  // whole, rather than doubling over and over.
  void make_room() {
    MoveList& list = out_.segments.moves();
    pages_.keep_ahead_of(list);
    if (list.capacity() - list.size() >= kMostMovesOfALine) return;
    const double share = bytes_read_ == 0 ? 1.0 : static_cast<double>(text_length_) / static_cast<double>(bytes_read_);
    const double predicted = static_cast<double>(list.size()) * std::min(share, 8.0) * 1.1;
    const std::size_t least = list.size() + list.size() / 4 + kMostMovesOfALine;
    list.reserve(std::max(least, static_cast<std::size_t>(std::min(predicted, 1e12))));
  }

  void merge_last() {
    SegmentStore& store = out_.segments;
    MoveList& list = store.moves();
    if (list.size() < 2) return;
    PackedMove& a = list[list.size() - 2];
    const PackedMove& b = list.back();
    const MergeTolerances& tol = fine_;
    const Vec3 a_start = store.start_of(list.size() - 2);
    if (packed_moves_mergeable(store, a_start, a, store.start_of(list.size() - 1), b, tol.gap, tol.min_cos)) {
      dropped_.push_back(a.end);
      if (chord_keeps_vertices(a_start, b.end, dropped_, tol.horizontal)) {
        a.end = b.end;
        store.pop_back();
        return;
      }
    }
    dropped_.clear();
  }

  ReaderState st_;
  ParsedBody out_;
  std::vector<Vec3> dropped_;
  PagesAhead pages_;
  std::size_t text_length_ = 0;
  std::size_t bytes_read_ = 0;
  MergeTolerances fine_;
  ContourRunFinder* runs_ = nullptr;
  MergeStretchFinder* stretches_ = nullptr;
  std::size_t handed_ = 0;
  std::size_t own_handed_ = 0;  // kept-aside starts of the moves handed on
  // The set of the last move's attributes, and sets by spindle value for
  // the other attributes of the generation (0: an empty memo slot).
  struct SpindleMemo {
    std::uint64_t generation = 0;
    std::optional<std::uint32_t> spindle;
    std::uint32_t index = 0;
  };
  bool attributes_changed_ = true;
  bool others_changed_ = true;
  std::uint64_t others_generation_ = 0;
  std::uint32_t set_index_ = 0;
  std::array<SpindleMemo, 64> spindle_memo_{};
};

}  // namespace

std::optional<float> parse_sim_float(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  // Most words are plain decimals, read exactly without the general reader.
  if (const std::optional<float> plain = core::gcode::text::read_plain_decimal_float(text)) return plain;
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> gcode_line_first_movement_type(std::string_view line) {
  std::optional<std::uint32_t> found;
  for_each_word(line, [&](std::string_view word) {
    if (!is_motion_word(word)) return true;
    found = motion_of_word(word);
    return false;
  });
  return found;
}

SimVbit parse_sim_vbit_comment(std::string_view text) {
  std::optional<float> angle;
  std::optional<float> tip;
  std::optional<float> max_diameter;
  bool ball = false;
  for_each_word(text, [&](std::string_view word) {
    if (word == "BALL=1") {
      ball = true;
    } else if (word.substr(0, 4) == "TIP=") {
      tip = parse_sim_float(word.substr(4));
    } else if (word.substr(0, 4) == "MAX=") {
      max_diameter = parse_sim_float(word.substr(4));
    } else if (!angle) {
      angle = parse_sim_float(word);
    }
    return true;
  });
  SimVbit cone;
  cone.angle = angle && std::isfinite(*angle) && *angle > 0.001f ? *angle : 90.0f;
  cone.tip = tip && std::isfinite(*tip) ? std::max(*tip, 0.0f) : 0.0f;
  cone.max_diameter = max_diameter && std::isfinite(*max_diameter) && *max_diameter > 0.0f ? *max_diameter : cone.angle;
  cone.ball_tip = ball;
  return cone;
}

void append_arc_segments(SegmentStore& pieces, std::array<float, 2> centre, const Vec3& start,
                         const Vec3& end, bool clockwise, const PackedMove& attributes) {
  const auto straight = [&] {
    PackedMove s = attributes;
    s.end = end;
    pieces.append(start, s);
  };
  const float r = std::hypot(start[0] - centre[0], start[1] - centre[1]);
  if (r == 0.0f || !std::isfinite(r)) return straight();
  const float c = std::hypot(end[0] - start[0], end[1] - start[1]);
  if (c >= 1e-5f && c / r < 1e-4f) return straight();
  const float a0 = std::atan2(start[1] - centre[1], start[0] - centre[0]);
  float a1 = std::atan2(end[1] - centre[1], end[0] - centre[0]);
  if (clockwise) {
    if (a0 <= a1) a1 -= kTwoPi;
  } else if (a0 >= a1) {
    a1 += kTwoPi;
  }
  const bool closed = std::fabs(end[0] - start[0]) < 1e-5f && std::fabs(end[1] - start[1]) < 1e-5f;
  std::uint32_t n = 64;
  if (!closed) {
    const float turns = std::min(std::fabs(a1 - a0) / kTwoPi, 1.0f);
    n = std::clamp(static_cast<std::uint32_t>(std::ceil(turns * 64.0f)), 4u, 64u);
  }
  // Each piece after the first starts where the one before it ends.
  for (std::uint32_t i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    const float a = a0 + (a1 - a0) * t;
    PackedMove s = attributes;
    s.end = {centre[0] + r * std::cos(a), centre[1] + r * std::sin(a), start[2] + (end[2] - start[2]) * t};
    if (i == 1) {
      pieces.append(start, s);
    } else {
      pieces.append_after(s);
    }
  }
}

namespace {

ParsedBody read_body_finding_runs(std::span<const std::string_view> pieces, float tool_diameter,
                                  ParseProgress progress, ContourRunFinder* runs,
                                  MergeStretchFinder* stretches) {
  std::size_t text_length = 0;
  for (const std::string_view piece : pieces) text_length += piece.size();
  BodyReader reader(tool_diameter, pieces, text_length, runs, stretches);
  const float length = text_length < 2 ? 1.0f : static_cast<float>(text_length);
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  const auto each_line = [&](std::string_view line) {
    if (lines != std::numeric_limits<std::uint64_t>::max()) ++lines;
    bytes += line.size() + 1;
    if (progress.job != nullptr && lines % kProgressEveryLines == 0) {
      simulator_job_progress(*progress.job, kParsing,
                             progress.base + progress.span * std::min(static_cast<float>(bytes) / length, 1.0f));
    }
    reader.set_bytes_read(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, text_length)));
    reader.line(line);
  };
  // The start of a line that runs on past the end of its piece.
  std::string open_line;
  for (const std::string_view piece : pieces) {
    std::size_t at = 0;
    while (true) {
      const std::size_t stop = piece.find('\n', at);
      if (stop == std::string_view::npos) {
        open_line.append(piece.substr(at));
        break;
      }
      const std::string_view line = piece.substr(at, stop - at);
      if (open_line.empty()) {
        each_line(line);
      } else {
        open_line.append(line);
        each_line(open_line);
        open_line.clear();
      }
      at = stop + 1;
    }
  }
  // The text's last line, after its last line feed (empty when it ends in one).
  each_line(open_line);
  return reader.finish();
}

}  // namespace

ParsedBody read_simulator_body(std::string_view text, float tool_diameter, ParseProgress progress) {
  return read_body_finding_runs(std::span<const std::string_view>(&text, 1), tool_diameter, progress, nullptr, nullptr);
}

ParsedBody parse_simulator_segments(std::string_view text, bool project_is_inch, float tool_diameter,
                                    ParseProgress progress) {
  return parse_simulator_segments(std::span<const std::string_view>(&text, 1), project_is_inch, tool_diameter,
                                  progress);
}

ParsedBody parse_simulator_segments(std::span<const std::string_view> pieces, bool project_is_inch,
                                    float tool_diameter, ParseProgress progress) {
  const ScopedSimUnitScale scale(project_is_inch);
  // The runs of the classes and the stretches the merges look into are
  // found while the moves are written.
  ContourRunFinder runs(project_is_inch);
  MergeStretchFinder stretches;
  ParsedBody parsed = read_body_finding_runs(pieces, tool_diameter, progress, &runs, &stretches);
  if (parsed.ends_in_pocket) {
    simplify_for_display(parsed.segments, stretches.finish());
  } else {
    classify_and_simplify_for_display(parsed.segments, runs.finish(), stretches.finish());
  }
  if (progress.job != nullptr) simulator_job_progress(*progress.job, kParsing, 1.0f);
  return parsed;
}

}  // namespace app::sim
