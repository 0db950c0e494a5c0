/*
 * Turns the G-code of a milling cut into laser G-code, where power on the cutting moves takes the
 * place of depth. Four passes run in a fixed order: the first drops Z and fills in missing feeds,
 * the second joins straight moves that continue each other, the third adds the power and the last
 * removes repeated feeds. Power has to come after joining, because a line with an S word is never
 * joined. Each pass returns a new text and keeps its own state, such as the position or the feed
 * in force. For a drawing shape, a shallow milling body is generated first and sent through the
 * same passes.
 */
#include "core/gcode/laser/cnc_bridge.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gcode/output/cnc_output.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/units.hpp"

namespace core::laser::cnc_bridge {

namespace {

// --- lines and pieces -------------------------------------------------------------

namespace reader = core::gcode::program_reader;
using core_types::blank_text::trim;
using core_types::blank_text::trim_end;
using reader::for_each_line;

// A piece of a line as written (a word, a comment or other text) and, for a
// word, its upper-case letter.
struct Piece {
  // A view only: the text behind it must outlive the piece, also for words the passes add
  // themselves.
  std::string_view text;
  char letter = 0;  // 0 for a piece that is no word
  reader::WordView word;
};

// The pieces of the line, into `out` (cleared first).
void pieces_of(std::string_view line, std::vector<Piece>& out) {
  out.clear();
  reader::for_each_token(line, [&](const reader::Token& t) {
    const bool word = t.kind == reader::TokenKind::Word;
    out.push_back(Piece{t.written, word ? t.word.letter : '\0', t.word});
  });
}

bool has_letter(const Piece& p, char letter) { return p.letter == letter; }

bool any_word(const std::vector<Piece>& pieces, std::string_view letters) {
  for (const Piece& p : pieces) {
    // Added words carry letter 0, so they are not found here; callers that need to know about an F
    // test for it before adding one.
    if (p.letter != 0 && letters.find(p.letter) != std::string_view::npos) return true;
  }
  return false;
}

// The motion (0 to 3) of a G word written G0 to G3 or G00 to G03, if `p` is one.
std::optional<int> motion_of(const Piece& p) {
  if (p.letter != 'G') return std::nullopt;
  const std::optional<double> g = p.word.read();
  // Only whole values match, so a word such as G1.5 is no motion and its line is not treated as a
  // move.
  if (!g || !(*g == 0.0 || *g == 1.0 || *g == 2.0 || *g == 3.0)) return std::nullopt;
  return static_cast<int>(*g);
}

bool is_comment(std::string_view trimmed) { return reader::starts_with_comment(trimmed); }

void append_joined(std::string& out, const std::vector<Piece>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    out += words[i].text;
  }
  out += '\n';
}

void append_line(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

// The value as a 32-bit float with exactly `decimals` digits after the point.
std::string fixed(double value, std::uint64_t decimals) {
  std::string text;
  core::gcode::gcode::append_length(text, static_cast<float>(value), std::min<std::uint64_t>(decimals, 60));
  return text;
}

// --- the strip pass -----------------------------------------------------------------

std::string strip_pass(std::string_view body, const LaserOutputSettings& settings) {
  std::string out;
  std::vector<Piece> pieces;
  std::vector<Piece> words;
  for_each_line(body, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty()) return;
    if (is_comment(t)) return append_line(out, line);
    pieces_of(line, pieces);
    words.clear();
    for (const Piece& p : pieces) {
      if (!has_letter(p, 'Z')) words.push_back(p);
    }
    if (words.empty()) return;
    const std::optional<int> motion = motion_of(words.front());
    // "G0 Z5" has shrunk to "G0" by now and would say nothing.
    if (words.size() == 1 && motion) return;  // a move for Z alone
    const bool has_f = any_word(words, "F");
    const bool has_xyij = any_word(words, "XYIJ");
    // "G1 Z-2 F300" is left as "G1 F300". Dropping it also keeps the plunge rate from becoming the
    // feed in force for the cuts that follow.
    if (motion == 1 && has_f && !has_xyij) return;  // a plunge with its feed
    std::string feed_word;  // outlives `words`, which views it
    if (motion == 0 && any_word(words, "XY")) {
      if (!any_word(words, "S")) {
        // S0 keeps the beam off during travel. It goes before the F word, or at the end when there
        // is none; the feed added below then still comes last.
        auto f = std::find_if(words.begin(), words.end(), [](const Piece& w) { return has_letter(w, 'F'); });
        words.insert(f, Piece{"S0", 0, {}});
      }
      if (!has_f) {
        feed_word = "F" + fixed(settings.travel_feed, settings.decimals);
        words.push_back(Piece{feed_word, 0, {}});
      }
    } else if (motion && *motion != 0 && has_xyij && !has_f) {
      // The feed is added without asking what is in force; the last pass takes repeats out again.
      feed_word = "F" + fixed(settings.cut_feed, settings.decimals);
      words.push_back(Piece{feed_word, 0, {}});
    }
    append_joined(out, words);
  });
  return out;
}

// The last XY read. An axis stays empty until a line gives it a readable number, and a line
// without that axis leaves its value alone.
struct Position {
  std::optional<double> x, y;
  void update(const std::vector<Piece>& pieces) {
    for (const Piece& p : pieces) {
      if (p.letter != 'X' && p.letter != 'Y') continue;
      if (auto v = p.word.read()) (p.letter == 'X' ? x : y) = v;
    }
  }
};

}  // namespace

// --- the merge pass ---------------------------------------------------------------------

std::optional<std::pair<double, double>> flush_colinear_g1_accum(std::string& out,
                                                                 std::optional<ColinearG1Accum>& run,
                                                                 std::uint64_t decimals) {
  if (!run) return std::nullopt;
  const double dx = run->end.first - run->start.first, dy = run->end.second - run->start.second;
  // The bound is a squared length, so a run shorter than 1e-9 writes no line. Its end is still
  // returned and becomes the position.
  if (dx * dx + dy * dy >= 1e-18) {
    out += "G1 X";
    out += fixed(run->end.first, decimals);
    out += " Y";
    out += fixed(run->end.second, decimals);
    for (const std::string& w : run->extra_words) {
      out += ' ';
      out += w;
    }
    out += '\n';
  }
  const std::pair<double, double> end = run->end;
  run.reset();
  return end;
}

// Holds back one straight run and stretches it while further G1 lines go on in the same direction.
// While a run is open, the true position is its end and `pos` lags behind, so the run must be
// flushed before `pos` is used as a start or updated. Two moves to X10 and X20 at Y0 with equal
// feeds come out as the one to X20.
std::string merge_colinear_consecutive_g1(std::string_view text, const LaserOutputSettings& settings) {
  std::string out;
  Position pos;
  std::optional<ColinearG1Accum> run;
  const auto flush = [&] {
    if (auto end = flush_colinear_g1_accum(out, run, settings.decimals)) {
      pos.x = end->first;
      pos.y = end->second;
    }
  };
  std::vector<Piece> words;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty()) return;
    if (is_comment(t)) {
      flush();
      return append_line(out, line);
    }
    pieces_of(line, words);
    const bool g1 = !words.empty() && motion_of(words.front()) == 1;
    // Arcs, rapids and lines with their own power or Z are copied as written. Flushing first keeps
    // the lines in order.
    if (!g1 || any_word(words, "ZIJS")) {
      flush();
      append_line(out, line);
      pos.update(words);
      return;
    }
    std::optional<double> tx, ty;
    // Copied into strings of their own, since the run keeps them after the pieces of this line are
    // replaced.
    std::vector<std::string> extras;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const Piece& w = words[i];
      if (has_letter(w, 'X')) {
        if (auto v = w.word.read()) tx = v;
      } else if (has_letter(w, 'Y')) {
        if (auto v = w.word.read()) ty = v;
      } else {
        extras.emplace_back(w.text);
      }
    }
    // An axis the line does not name keeps its value: from the end of the open run, else from the
    // last position, else 0.
    const auto target_of = [&](const std::optional<double>& own, double run_end, bool has_run,
                               const std::optional<double>& at) {
      if (own) return *own;
      if (has_run) return run_end;
      return at.value_or(0.0);
    };
    const std::pair<double, double> target{target_of(tx, run ? run->end.first : 0.0, run.has_value(), pos.x),
                                           target_of(ty, run ? run->end.second : 0.0, run.has_value(), pos.y)};
    const auto start_run = [&] {
      run = ColinearG1Accum{std::move(extras), {pos.x.value_or(0.0), pos.y.value_or(0.0)}, target};
    };
    if (!run) return start_run();
    // A line without further words continues the run under the run's own. Otherwise they must
    // match as text, so F1000 and F1000.0 end the run.
    if (!extras.empty() && extras != run->extra_words) {
      flush();
      return start_run();
    }
    const double ux = run->end.first - run->start.first, uy = run->end.second - run->start.second;
    const double vx = target.first - run->end.first, vy = target.second - run->end.second;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // A zero length has no direction and would divide by zero below. A repeated point therefore
    // splits a line in two, and the repeat itself writes nothing.
    if (lu < 1e-12 || lv < 1e-12) {
      flush();
      return start_run();
    }
    // Dividing by both lengths leaves the sine of the turn, whatever the size of the moves. The
    // dot product rules out reversals: from 0 to 10 and back to 5 the sine is 0, but the product
    // is -50.
    const double sine = std::fabs(ux * vy - uy * vx) / (lu * lv);
    if (sine <= 1e-7 && ux * vx + uy * vy > 1e-12) {
      run->end = target;
      return;
    }
    flush();
    start_run();
  });
  // The last run has no following line to push it out.
  flush();
  return out;
}

// --- the power pass ------------------------------------------------------------------------

std::string apply_inline_laser_s_on_cut_moves(std::string_view text, float power_percent,
                                              std::uint32_t max_power_value) {
  // 50 percent of a maximum of 1000 gives S500.
  float raw = std::round(power_percent / 100.0f * static_cast<float>(max_power_value));
  if (!(raw > 0.0f)) raw = 0.0f;  // negative (and not-a-number) power is no power
  // Converting a float beyond the 64-bit range is undefined, so values from 1.8e19, just under
  // 2^64, take the largest level instead.
  const std::uint64_t level = raw >= 1.8e19f ? std::numeric_limits<std::uint64_t>::max()
                                             : static_cast<std::uint64_t>(raw);
  const std::string power = "S" + std::to_string(level);
  std::string out;
  std::vector<Piece> words;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || is_comment(t)) return append_line(out, line);
    pieces_of(line, words);
    const std::optional<int> motion = words.empty() ? std::nullopt : motion_of(words.front());
    // Lines that already have an S, such as the rapids with S0, keep it; lines that move nothing
    // in the plane get none.
    if (any_word(words, "S") || !motion || *motion == 0 || !any_word(words, "XYIJ")) {
      return append_line(out, trim_end(line));
    }
    auto f = std::find_if(words.begin(), words.end(), [](const Piece& w) { return has_letter(w, 'F'); });
    words.insert(f, Piece{power, 0, {}});
    append_joined(out, words);
  });
  return out;
}

// --- the feed pass ---------------------------------------------------------------------------

std::string dedupe_modal_feed_in_motion_lines(std::string_view text) {
  std::string out;
  std::optional<float> feed;
  std::vector<Piece> words;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || is_comment(t)) return append_line(out, line);
    pieces_of(line, words);
    const std::optional<int> motion = words.empty() ? std::nullopt : motion_of(words.front());
    if (!motion) return append_line(out, line);
    // Arcs keep their F even when it repeats, but still set the feed that later lines are compared
    // with.
    if (*motion == 2 || *motion == 3) {
      for (const Piece& w : words) {
        if (!has_letter(w, 'F')) continue;
        if (auto v = w.word.read_float()) {
          feed = v;
          break;
        }
      }
    } else {
      auto f = std::find_if(words.begin(), words.end(), [](const Piece& w) { return has_letter(w, 'F'); });
      if (f != words.end()) {
        if (auto v = f->word.read_float()) {
          // Rapids and cuts share one feed: after a G0 at F6000 a G1 at F1000 keeps its word, and
          // a second G1 at F1000 loses it. A dropped value does not replace the stored one, so
          // small differences cannot add up unnoticed.
          if (feed && std::fabs(*v - *feed) <= 0.001f) {
            words.erase(f);
          } else {
            feed = v;
          }
        }
      }
    }
    append_joined(out, words);
  });
  return out;
}

// --- the whole bridge -----------------------------------------------------------------------

std::string strip_z_cnc_gcode(std::string_view body, const LaserOutputSettings& settings) {
  const std::string stripped = strip_pass(body, settings);
  const std::string merged = merge_colinear_consecutive_g1(stripped, settings);
  const std::string powered =
      apply_inline_laser_s_on_cut_moves(merged, settings.power_percent, settings.max_power_value);
  return dedupe_modal_feed_in_motion_lines(powered);
}

std::string on_line_cnc_path_xy_stripped_for_raster(const core::drawing::Shape& shape,
                                                     const LaserOutputSettings& settings) {
  namespace g = core::gcode::gcode;
  const bool inch = settings.is_inch();
  g::GCodeConfig c;
  c.unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
  c.decimals = settings.decimals;
  c.feed_rate = settings.cut_feed;
  c.feed_rate_x2 = settings.travel_feed;
  c.plunge_rate = settings.cut_feed;
  // The depth only has to give the generator something to cut, as Z is stripped afterwards; at 0.1
  // it is well within one step of 1.
  c.finish_depth = -0.1f;
  c.step_down = 1.0f;
  c.safe_z = inch ? 0.2f : 5.0f;
  c.step_over = inch ? 0.04f : 1.0f;
  c.home_z = inch ? 0.4f : 10.0f;
  c.pocket_finishing_allowance = inch ? 0.01f : 0.25f;
  c.spindle_speed = 10000;
  c.lead_angle_deg = 45.0f;
  c.lead_out_angle_deg = 45.0f;
  c.start_point_index = 0;
  c.zigzag = true;
  c.pocket_subtract_nested_shapes = true;
  c.pocket_finishing_pass = true;
  c.pocket_area_clear = true;
  c.pocket_emit_finishing_contour = true;
  c.pocket_inner_clearing = true;
  c.climb = settings.cnc_climb;
  c.sharp_corners = settings.cnc_sharp_corners;
  // A straight plunge moves Z alone and is dropped whole by the strip pass, while an entry that
  // also moved in X and Y would remain as cutting moves.
  c.ramp_mode = core::gcode::ramp::RampMode::Plunge;
  c.profile_type = core::gcode::tool_compensation::ProfileType::OnLine;
  const std::string body = core::gcode::cnc_output::generate_cnc_output_for_shape(shape, c).text;
  return strip_z_cnc_gcode(body, settings);
}

}  // namespace core::laser::cnc_bridge
