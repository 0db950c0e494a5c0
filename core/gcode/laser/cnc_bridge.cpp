#include "core/gcode/laser/cnc_bridge.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/gcode/cnc_output.hpp"
#include "core/gcode/gcode.hpp"
#include "core_types/blank_text.hpp"

namespace core::laser::cnc_bridge {

namespace {

// --- lines and words --------------------------------------------------------------

using core_types::blank_text::trim;
using core_types::blank_text::trim_end;

std::vector<std::string_view> words_of(std::string_view line) { return core_types::blank_text::split(line); }

// Calls `f` with every line of the text.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line;
    if (nl == std::string_view::npos) {
      line = text.substr(pos);
      pos = text.size();
    } else {
      line = text.substr(pos, nl - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = nl + 1;
    }
    f(line);
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool has_letter(std::string_view word, char letter) { return !word.empty() && upper(word.front()) == letter; }

bool has_letter_in(std::string_view word, std::string_view letters) {
  return !word.empty() && letters.find(upper(word.front())) != std::string_view::npos;
}

bool any_word(const std::vector<std::string_view>& words, std::string_view letters) {
  for (std::string_view w : words) {
    if (has_letter_in(w, letters)) return true;
  }
  return false;
}

bool equals_upper(std::string_view word, std::string_view upper_text) {
  if (word.size() != upper_text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upper(word[i]) != upper_text[i]) return false;
  }
  return true;
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> list) {
  for (std::string_view u : list) {
    if (equals_upper(word, u)) return true;
  }
  return false;
}

bool is_comment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '(');
}

void append_joined(std::string& out, const std::vector<std::string_view>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    out += words[i];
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

template <class T>
std::optional<T> parse_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  T v{};
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// --- the strip pass -----------------------------------------------------------------

std::string strip_pass(std::string_view body, const LaserOutputSettings& settings) {
  std::string out;
  for_each_line(body, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty()) return;
    if (is_comment(t)) return append_line(out, line);
    std::vector<std::string_view> words;
    for (std::string_view w : words_of(line)) {
      if (!has_letter(w, 'Z')) words.push_back(w);
    }
    if (words.empty()) return;
    const std::string_view first = words.front();
    if (words.size() == 1 && is_one_of(first, {"G0", "G1", "G2", "G3"})) return;  // a move for Z alone
    const bool has_f = any_word(words, "F");
    const bool has_xyij = any_word(words, "XYIJ");
    if (equals_upper(first, "G1") && has_f && !has_xyij) return;  // a plunge with its feed
    std::string feed_word;  // outlives `result`, which views it
    std::vector<std::string_view> result = words;
    if (equals_upper(first, "G0") && any_word(words, "XY")) {
      if (!any_word(words, "S")) {
        auto f = std::find_if(result.begin(), result.end(), [](std::string_view w) { return has_letter(w, 'F'); });
        result.insert(f, "S0");
      }
      if (!has_f) {
        feed_word = "F" + fixed(settings.travel_feed, settings.decimals);
        result.push_back(feed_word);
      }
    } else if (is_one_of(first, {"G1", "G2", "G3", "G01", "G02", "G03"}) && has_xyij && !has_f) {
      feed_word = "F" + fixed(settings.cut_feed, settings.decimals);
      result.push_back(feed_word);
    }
    append_joined(out, result);
  });
  return out;
}

struct Position {
  std::optional<double> x, y;
  void update(const std::vector<std::string_view>& words) {
    for (std::string_view w : words) {
      if (auto v = parse_coord_f64_word(w, 'X')) x = v;
      if (auto v = parse_coord_f64_word(w, 'Y')) y = v;
    }
  }
};

}  // namespace

// --- word functions --------------------------------------------------------------------

bool is_motion_g_token(std::string_view word) {
  return is_one_of(word, {"G0", "G1", "G2", "G3", "G00", "G01", "G02", "G03"});
}

std::optional<double> parse_coord_f64_word(std::string_view word, char letter) {
  if (!has_letter(word, upper(letter))) return std::nullopt;
  return parse_number<double>(word.substr(1));
}

std::optional<float> feed_value_from_token(std::string_view word) {
  if (!has_letter(word, 'F')) return std::nullopt;
  return parse_number<float>(word.substr(1));
}

// --- the merge pass ---------------------------------------------------------------------

std::optional<std::pair<double, double>> flush_colinear_g1_accum(std::string& out,
                                                                 std::optional<ColinearG1Accum>& run,
                                                                 std::uint64_t decimals) {
  if (!run) return std::nullopt;
  const double dx = run->end.first - run->start.first, dy = run->end.second - run->start.second;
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
  for_each_line(text, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty()) return;
    if (is_comment(t)) {
      flush();
      return append_line(out, line);
    }
    const std::vector<std::string_view> words = words_of(line);
    const bool g1 = equals_upper(words.front(), "G1") || equals_upper(words.front(), "G01");
    if (!g1 || any_word(words, "ZIJS")) {
      flush();
      append_line(out, line);
      pos.update(words);
      return;
    }
    std::optional<double> tx, ty;
    std::vector<std::string> extras;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string_view w = words[i];
      if (has_letter(w, 'X')) {
        if (auto v = parse_coord_f64_word(w, 'X')) tx = v;
      } else if (has_letter(w, 'Y')) {
        if (auto v = parse_coord_f64_word(w, 'Y')) ty = v;
      } else {
        extras.emplace_back(w);
      }
    }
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
    if (!extras.empty() && extras != run->extra_words) {
      flush();
      return start_run();
    }
    const double ux = run->end.first - run->start.first, uy = run->end.second - run->start.second;
    const double vx = target.first - run->end.first, vy = target.second - run->end.second;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (lu < 1e-12 || lv < 1e-12) {
      flush();
      return start_run();
    }
    const double sine = std::fabs(ux * vy - uy * vx) / (lu * lv);
    if (sine <= 1e-7 && ux * vx + uy * vy > 1e-12) {
      run->end = target;
      return;
    }
    flush();
    start_run();
  });
  flush();
  return out;
}

// --- the power pass ------------------------------------------------------------------------

std::string apply_inline_laser_s_on_cut_moves(std::string_view text, float power_percent,
                                              std::uint32_t max_power_value) {
  float raw = std::round(power_percent / 100.0f * static_cast<float>(max_power_value));
  if (!(raw > 0.0f)) raw = 0.0f;  // negative (and not-a-number) power is no power
  const std::uint64_t level = raw >= 1.8e19f ? std::numeric_limits<std::uint64_t>::max()
                                             : static_cast<std::uint64_t>(raw);
  const std::string power = "S" + std::to_string(level);
  std::string out;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || is_comment(t)) return append_line(out, line);
    std::vector<std::string_view> words = words_of(line);
    if (any_word(words, "S") || !is_one_of(words.front(), {"G1", "G2", "G3", "G01", "G02", "G03"}) ||
        !any_word(words, "XYIJ")) {
      return append_line(out, trim_end(line));
    }
    auto f = std::find_if(words.begin(), words.end(), [](std::string_view w) { return has_letter(w, 'F'); });
    words.insert(f, power);
    append_joined(out, words);
  });
  return out;
}

// --- the feed pass ---------------------------------------------------------------------------

std::string dedupe_modal_feed_in_motion_lines(std::string_view text) {
  std::string out;
  std::optional<float> feed;
  for_each_line(text, [&](std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || is_comment(t)) return append_line(out, line);
    std::vector<std::string_view> words = words_of(line);
    if (!is_motion_g_token(words.front())) return append_line(out, line);
    if (is_one_of(words.front(), {"G2", "G3", "G02", "G03"})) {
      for (std::string_view w : words) {
        if (auto v = feed_value_from_token(w)) {
          feed = v;
          break;
        }
      }
    } else {
      auto f = std::find_if(words.begin(), words.end(), [](std::string_view w) { return has_letter(w, 'F'); });
      if (f != words.end()) {
        if (auto v = feed_value_from_token(*f)) {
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
  c.units = settings.unit_text;
  c.decimals = settings.decimals;
  c.feed_rate = settings.cut_feed;
  c.feed_rate_x2 = settings.travel_feed;
  c.plunge_rate = settings.cut_feed;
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
  c.ramp_mode = core::gcode::ramp::RampMode::Plunge;
  c.profile_type = core::gcode::tool_compensation::ProfileType::OnLine;
  const std::string body = core::gcode::cnc_output::generate_cnc_output_for_shape(shape, c).text;
  return strip_z_cnc_gcode(body, settings);
}

}  // namespace core::laser::cnc_bridge
