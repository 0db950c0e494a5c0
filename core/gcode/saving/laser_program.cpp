#include "core/gcode/saving/laser_program.hpp"

#include <algorithm>
#include <charconv>
#include <deque>
#include <optional>
#include <variant>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/saving/generate_gcode_header_footer.hpp"
#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/laser/qr_fill.hpp"
#include "core/gcode/laser/scan_offset.hpp"
#include "core/gcode/post_processor/formatter.hpp"
#include "core/gcode/post_processor/motion_transform.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/saving/laser_compaction.hpp"
#include "core/gcode/saving/program_text.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core_types/ascii_case.hpp"
#include "core_types/units.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace {

namespace white_space = post_processor::white_space;
namespace reader = program_reader;
namespace formatter = post_processor::formatter;
using core_types::units::Unit;
using project_store::LaserParams;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The word tidied: a power word without its fraction of zeros, an axis or
// arc-centre word of a negative zero without its sign; none for a word that
// stays as it is.
std::optional<std::pair<std::string_view, std::string_view>> tidied_word(std::string_view word) {
  // S, digits, a point and nothing but zeros after it.
  if (word.size() >= 3 && word[0] == 'S') {
    std::size_t k = 1;
    while (k < word.size() && is_digit(word[k])) ++k;
    if (k > 1 && k < word.size() && word[k] == '.' &&
        word.find_first_not_of('0', k + 1) == std::string_view::npos) {
      return std::pair{word.substr(0, k), std::string_view()};
    }
  }
  // A negative zero of an axis or arc centre.
  if (word.size() >= 3 && word[1] == '-' && std::string_view("IJXYZ").find(word[0]) != std::string_view::npos &&
      word.find_first_not_of("0.", 2) == std::string_view::npos) {
    return std::pair{word.substr(0, 1), word.substr(2)};
  }
  return std::nullopt;
}

void append_fixed(std::string& out, double value, int decimals) {
  gcode::append_length64(out, value, static_cast<std::uint64_t>(decimals));
}

// The last line of the program that is not blank.
std::string_view last_written_line(std::string_view program) {
  while (!program.empty()) {
    std::size_t end = program.size();
    while (end > 0 && program[end - 1] == '\n') --end;
    const std::size_t start = program.rfind('\n', end == 0 ? 0 : end - 1);
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    const std::string_view line = program.substr(from, end - from);
    if (!white_space::is_blank(line)) return line;
    program = program.substr(0, from);
  }
  return {};
}

bool contains(std::string_view text, std::string_view fragment) { return text.find(fragment) != std::string_view::npos; }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Appends the line, with "M4 S…" (the first word M4 or M04 in either case,
// an S word after it) written as "M3 S…".
void append_m4_laser_on_as_m3(std::string& out, std::string_view line) {
  // Only a line whose first piece is an M word can change.
  const std::size_t start = text::skip_blanks(line, 0);
  if (start == line.size() || text::to_upper(line[start]) != 'M') {
    out += line;
    return;
  }
  std::optional<std::string_view> m4;  // the M4 word, when it opens the line
  bool first = true;
  bool laser_on = false;
  reader::for_each_word(line, [&](const reader::WordView& w) {
    if (first && w.letter == 'M' && (w.number == "4" || w.number == "04")) m4 = w.text;
    first = false;
    laser_on = laser_on || (m4 && w.letter == 'S');
  });
  if (!laser_on || !reader::starts_with_word(line, *m4)) {
    out += line;
    return;
  }
  const auto at = static_cast<std::size_t>(m4->data() - line.data());
  out += line.substr(0, at);
  out += "M3";
  out += line.substr(at + m4->size());
}

// The body the toolpath is engraved with when it is made here: its QR fill,
// else its image engraving; none when what is stored with it is the body.
std::optional<std::string> generated_body(const project_store::Toolpath& toolpath,
                                          const core::drawing::Drawing& drawing, bool inch) {
  const Unit unit = inch ? Unit::Inch : Unit::Millimeter;
  if (auto qr = core::laser::qr_fill::try_generate_qr_fill_toolpath_gcode(toolpath, drawing, unit)) return qr;
  return core::laser::image_engrave::try_generate_laser_bitmap_toolpath_gcode_in(toolpath, unit);
}

// laser_body::switch_laser_for_burning_moves; none when the body stays as
// it is. The lines are written out only from the first one that changes, so
// that a body that stays costs no copy.
std::optional<std::string> switched_laser(std::string_view body, bool dynamic_power) {
  std::string out;          // the lines as written, once one changes
  bool writing = false;     // a line has changed
  std::size_t written = 0;  // the length of the lines so far as written
  std::optional<double> motion;  // G0 to G3 in force
  double power = 0.0;            // the S in force
  std::string power_text = "0";  // as it was written
  bool on = false;
  std::size_t after_last_move = std::string::npos;  // in what is written: after the last move or switch while on
  // Starts writing with the lines before `offset` in the body (a line's
  // start, or its end), each with its line feed, as the walk below writes
  // them.
  const auto start_writing = [&](std::size_t offset) {
    if (writing) return;
    writing = true;
    out.reserve(body.size() + 16);
    reader::for_each_line(body.substr(0, offset), [&](std::string_view line) {
      out += line;
      out += '\n';
    });
  };
  const auto put = [&](std::string_view piece) {
    written += piece.size();
    if (writing) out += piece;
  };
  reader::for_each_line(body, [&](std::string_view line) {
    const auto line_start = static_cast<std::size_t>(line.data() - body.data());
    std::optional<double> own_power;
    std::string_view own_power_text;
    bool axis = false;
    bool switch_on = false;
    bool switch_off = false;
    reader::for_each_word(line, [&](const reader::WordView& w) {
      // Only the values of G, M and S words count; an axis word counts when
      // its number reads, as every number of 15 digits or fewer does.
      if (w.letter == 'X' || w.letter == 'Y' || w.letter == 'Z' || w.letter == 'I' || w.letter == 'J') {
        axis = axis || w.number.size() <= 15 || w.read().has_value();
        return;
      }
      if (w.letter != 'G' && w.letter != 'M' && w.letter != 'S') return;
      const std::optional<double> value = w.read();
      if (!value) return;
      switch (w.letter) {
        case 'G':
          if (*value == 0.0 || *value == 1.0 || *value == 2.0 || *value == 3.0) motion = value;
          break;
        case 'M':
          switch_on = switch_on || *value == 3.0 || *value == 4.0;
          switch_off = switch_off || *value == 5.0;
          break;
        default:  // S
          own_power = value;
          own_power_text = w.number;
          break;
      }
    });
    const bool moves = axis && motion.has_value();
    const double line_power = own_power.value_or(power);
    // A rapid never runs lit: where the laser is on at a power above 0 it
    // goes off first, and the next burning move switches it on again.
    if (on && moves && *motion == 0.0 && line_power > 0.0) {
      start_writing(line_start);
      put("M5\n");
      on = false;
    }
    on = on || switch_on;
    if (!on && moves && *motion != 0.0 && line_power > 0.0) {
      start_writing(line_start);
      put(dynamic_power ? "M4 S" : "M3 S");
      put(own_power ? std::string_view("0") : std::string_view(power_text));
      put("\n");
      on = true;
    }
    if (own_power) {
      power = *own_power;
      power_text = own_power_text;
    }
    put(line);
    put("\n");
    if (switch_off) {
      on = false;
    } else if (on && (moves || switch_on)) {
      after_last_move = written;
    }
  });
  // Off after the last move, before what only follows it (air assist off):
  // the footer never switches the laser off.
  if (on) {
    start_writing(body.size());
    out.insert(std::min(after_last_move, out.size()), "M5\n");
  }
  if (!writing) return std::nullopt;
  return out;
}

// Calls `step(out, line)` with every line of `text`, as the whole-body
// passes split it.
template <class Step>
void each_line_into(std::string_view text, std::string& out, Step&& step) {
  reader::for_each_line(text, [&](std::string_view line) { step(out, line); });
}

// The line with its numbers tidied (laser_body::tidy_numbers) and a line
// feed, appended to `out`.
void tidy_line(std::string& out, std::string_view line) {
  // Words that stand between blanks are tidied; the rest of the line is
  // copied as it stands.
  std::size_t copied = 0;
  reader::for_each_word(line, [&](const reader::WordView& w) {
    const auto tidied = tidied_word(w.text);
    if (!tidied || !reader::stands_alone(line, w.text)) return;
    const auto at = static_cast<std::size_t>(w.text.data() - line.data());
    out += line.substr(copied, at - copied);
    copied = at + w.text.size();
    out += tidied->first;
    out += tidied->second;
  });
  out += line.substr(copied);
  out += '\n';
}

// The power of a line's S words rescaled (laser_body::rescale_power).
class PowerRescale {
 public:
  PowerRescale(std::uint32_t max_power_value, std::uint32_t full_scale)
      : from_(std::max<std::uint32_t>(max_power_value, 1)),
        to_(full_scale),
        decimals_(full_scale <= 1 ? 3 : full_scale <= 100 ? 1 : 0) {}

  // The line rescaled, with a line feed, appended to `out`.
  void line(std::string& out, std::string_view line) const {
    // Every S word that stands between blanks is written anew; the rest of
    // the line is copied as it stands.
    std::size_t copied = 0;
    reader::for_each_word(line, [&](const reader::WordView& w) {
      if (w.letter != 'S' || !reader::stands_alone(line, w.text)) return;
      const std::optional<double> power = w.read();
      if (!power) return;
      const auto at = static_cast<std::size_t>(w.text.data() - line.data());
      out += line.substr(copied, at - copied);
      copied = at + w.text.size();
      const double value = *power / from_ * to_;
      out += 'S';
      if (value == 0.0) {
        out += '0';
      } else {
        append_fixed(out, value, decimals_);
      }
    });
    out += line.substr(copied);
    out += '\n';
  }

 private:
  double from_;
  double to_;
  int decimals_;
};

// The line with the inline flag (laser_body::add_inline_flag) and a line
// feed, appended to `out`.
void add_inline_flag_to_line(std::string& out, std::string_view line) {
  const std::string_view trimmed = white_space::trim(line);
  if (trimmed.empty() || (trimmed[0] != 'M' && trimmed[0] != 'm')) {  // neither laser on nor off
    out += line;
    out += '\n';
    return;
  }
  // The first piece, upper-cased, and whether the line already has the flag.
  std::string first;
  std::size_t first_end = 0;
  bool has_i = false;
  reader::for_each_token(trimmed, [&](const reader::Token& t) {
    if (first.empty()) {
      first = t.written;
      for (char& c : first) c = text::to_upper(c);
      first_end = static_cast<std::size_t>(t.written.data() - trimmed.data()) + t.written.size();
    }
    has_i = has_i || (t.kind == reader::TokenKind::Unknown && (t.text == "I" || t.text == "i"));
  });
  if (!has_i && (first == "M3" || first == "M03" || first == "M4" || first == "M04")) {
    out += first;
    out += " I";
    const std::string_view after = white_space::trim(trimmed.substr(first_end));
    if (!after.empty()) {
      out += ' ';
      out += after;
    }
  } else if (!has_i && (first == "M5" || first == "M05")) {
    out += trimmed;
    out += " I";
  } else {
    out += line;
  }
  out += '\n';
}

// The body with the scan-offset correction of a raster engraving (along the
// raster angle, and across it too for a crosshatch); any other body as it is.
std::string with_scan_offset(std::string body, const project_store::Toolpath& toolpath, const LaserProgramJob& job,
                             const core::laser::scan_offset::ScanOffsetTable& scan_offset) {
  const auto* laser = std::get_if<LaserParams>(&toolpath.params);
  const auto* raster = laser ? std::get_if<core_types::machine::RasterEngrave>(&laser->operation) : nullptr;
  if (!raster) return body;
  const float scale = job.inch ? core_types::units::kInchesPerMillimetre<float> : 1.0f;
  body = core::laser::scan_offset::apply_scan_offset(body, scan_offset, raster->angle, scale);
  if (toolpath.laser_raster_crosshatch) {
    body = core::laser::scan_offset::apply_scan_offset(body, scan_offset, raster->angle + 90.0f, scale);
  }
  return body;
}

// The steps that adapt a body to the controller after its laser switching,
// run a line at a time: each line of the body goes through every step in
// small buffers that are reused, and on into the program. Every step but the
// first ends each line it writes with a line feed, so the lines a step sees
// are those it would see in the whole body, and no step writes a copy of
// the body.
class BodyAdapter {
 public:
  BodyAdapter(const project_store::Toolpath& toolpath, const LaserProgramJob& job)
      : post_(*job.post), rewriter_(post_, job.inch), compactor_(post_.format.modal_groups) {
    const post_processor::types::LaserExportRewrite& rewrite = post_.laser_export_rewrite;
    const auto* laser = std::get_if<LaserParams>(&toolpath.params);
    if (rewrite.power_full_scale && laser && laser->max_power_value != *rewrite.power_full_scale) {
      rescale_.emplace(laser->max_power_value, *rewrite.power_full_scale);
    }
  }

  // The body adapted and appended to `out` through the formatter's line
  // numbering.
  void append(std::string_view body, formatter::GCodeFormatter& lines, std::string& out) {
    const post_processor::types::LaserExportRewrite& rewrite = post_.laser_export_rewrite;
    reader::for_each_line_with_feed(body, [&](std::string_view line) {
      if (rewrite.map_m4_laser_on_to_m3) {
        mapping_.clear();
        const bool ended = line.ends_with('\n');
        append_m4_laser_on_as_m3(mapping_, ended ? line.substr(0, line.size() - 1) : line);
        if (ended) mapping_ += '\n';
        // The motion rewrite keeps views of the numbers of earlier lines,
        // so a changed line is kept for the rest of the body.
        if (mapping_ != line) line = mapped_.emplace_back(mapping_);
      }
      moved_.clear();
      program_reader::scan::for_each_line(line, [&](const program_reader::scan::Line& l) {
        rewriter_.line(program_reader::scan::without_final_carriage_return(l.text), moved_);
      });
      tidied_.clear();
      each_line_into(moved_, tidied_, tidy_line);
      std::string_view adapted = tidied_;
      if (rescale_) {
        rescaled_.clear();
        each_line_into(adapted, rescaled_, [&](std::string& to, std::string_view l) { rescale_->line(to, l); });
        adapted = rescaled_;
      }
      if (rewrite.inline_laser_mode) {
        flagged_.clear();
        each_line_into(adapted, flagged_, add_inline_flag_to_line);
        adapted = flagged_;
      }
      if (post_.format.coordinate_spacing) {
        compacted_.clear();
        each_line_into(adapted, compacted_, [&](std::string& to, std::string_view l) { compactor_.line(l, to); });
        adapted = compacted_;
      }
      generate_gcode_header_footer::append_toolpath_lines_with_formatter(out, adapted, lines);
    });
  }

 private:
  const post_processor::types::PostProcessor& post_;
  post_processor::motion_transform::BodyRewriter rewriter_;
  laser_compaction::LaserMotionCompactor compactor_;
  std::optional<PowerRescale> rescale_;
  std::string mapping_;             // the line through the M4 mapping
  std::deque<std::string> mapped_;  // the lines it changed
  // The line after each later step.
  std::string moved_, tidied_, rescaled_, flagged_, compacted_;
};

}  // namespace

std::string rewrite_laser_line_m4_laser_on_to_m3(std::string_view line) {
  std::string out;
  append_m4_laser_on_as_m3(out, line);
  return out;
}

namespace laser_body {

std::string switch_laser_for_burning_moves(std::string_view body, bool dynamic_power) {
  std::optional<std::string> switched = switched_laser(body, dynamic_power);
  return switched ? std::move(*switched) : std::string(body);
}

std::string tidy_numbers(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  each_line_into(body, out, tidy_line);
  return out;
}

std::string rescale_power(std::string_view body, std::uint32_t max_power_value, std::uint32_t full_scale) {
  const PowerRescale rescale(max_power_value, full_scale);
  std::string out;
  out.reserve(body.size());
  each_line_into(body, out, [&](std::string& to, std::string_view line) { rescale.line(to, line); });
  return out;
}

std::string add_inline_flag(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 16);
  each_line_into(body, out, add_inline_flag_to_line);
  return out;
}

}  // namespace laser_body

core_types::Result<LaserProgram> format_laser_program(std::span<const project_store::Toolpath> toolpaths,
                                                      const LaserProgramJob& job) {
  const post_processor::types::PostProcessor& post = *job.post;
  formatter::FormatContext context;
  context.job_name = white_space::is_blank(job.job_name) ? std::string("Untitled") : std::string(job.job_name);
  context.is_inch = job.inch;
  context.tool_number = 1;
  context.home_x = job.home_x;
  context.home_y = job.home_y;
  context.home_z = job.home_z;
  context.safe_z = job.safe_z;
  formatter::GCodeFormatter lines(post);

  LaserProgram program;
  std::string& out = program.text;
  // What the header's entries expand to, and then the footer's, each
  // together bounded as one block of a milling program is.
  std::size_t expanded = 0;
  for (const std::string& entry : post.header.sequence) {
    if (contains(entry, "Z") || contains(entry, "{tool_change}")) continue;
    std::string laser_off = entry;
    replace_all(laser_off, "{spindle_on}", "{spindle_off}");
    core_types::Result<std::string> text =
        lines.process_template(laser_off, context, formatter::kMaxBlockBytes - expanded);
    if (!text) return text.error();
    expanded += text->size();
    lines.append_template_lines(out, *text);
  }

  static const core::drawing::Drawing kNoDrawing;
  const core::drawing::Drawing& drawing = job.drawing ? *job.drawing : kNoDrawing;
  const auto scan_offset = core::laser::scan_offset::current_scan_offset();
  for (std::size_t i = 0; i < toolpaths.size(); ++i) {
    if (i > 0) out += '\n';
    const project_store::Toolpath& toolpath = toolpaths[i];
    const auto* laser = std::get_if<LaserParams>(&toolpath.params);
    const std::optional<std::string> generated = generated_body(toolpath, drawing, job.inch);
    std::string body = strip_gcode_comments(generated ? std::string_view(*generated) : toolpath.gcode.view());
    if (auto switched = switched_laser(body, laser != nullptr && laser->dynamic_power)) body = std::move(*switched);
    if (white_space::is_blank(body)) program.nothing_to_engrave.push_back(i);
    if (auto reason = work_limits::skipped_reason(body)) program.refused.emplace_back(i, std::move(*reason));
    if (scan_offset) body = with_scan_offset(std::move(body), toolpath, job, *scan_offset);
    // Room for the body as long as the controller's words make it, and the
    // footer; the text grows on its own past that.
    out.reserve(out.size() + body.size() + body.size() / 4 + 256);
    BodyAdapter(toolpath, job).append(body, lines, out);
  }

  expanded = 0;
  for (const std::string& entry : post.footer.sequence) {
    if (contains(entry, "Z") || contains(entry, "{tool_change}")) continue;
    core_types::Result<std::string> text = lines.process_template(entry, context, formatter::kMaxBlockBytes - expanded);
    if (!text) return text.error();
    expanded += text->size();
    const std::string& entry_text = *text;
    if (entry_text.empty()) continue;
    if (white_space::trim(entry_text) == post.commands.spindle_off) continue;
    if (core_types::ascii_case::equal(gcode_line_payload_for_dedup(entry_text),
                            gcode_line_payload_for_dedup(last_written_line(out)))) {
      continue;
    }
    lines.append_template_lines(out, entry_text);
  }
  return program;
}

std::string format_multiple_laser_toolpaths(std::span<const project_store::Toolpath> toolpaths,
                                            const LaserProgramJob& job) {
  core_types::Result<LaserProgram> program = format_laser_program(toolpaths, job);
  return program ? std::move(program->text) : std::string();
}

}  // namespace core::gcode::format_toolpaths_for_saving
