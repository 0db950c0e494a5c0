#include "core/gcode/saving/laser_program.hpp"

#include <algorithm>
#include <charconv>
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

namespace core::gcode::format_toolpaths_for_saving {

namespace {

namespace white_space = post_processor::white_space;
namespace reader = program_reader;
namespace formatter = post_processor::formatter;
using core_types::units::Unit;
using project_store::LaserParams;

// One project unit per millimetre in inch jobs.
constexpr float kInchesPerMillimetre = 0.03937008f;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void tidy_word(std::string& out, std::string_view word) {
  // S, digits, a point and nothing but zeros after it.
  if (word.size() >= 3 && word[0] == 'S') {
    std::size_t k = 1;
    while (k < word.size() && is_digit(word[k])) ++k;
    if (k > 1 && k < word.size() && word[k] == '.' &&
        word.find_first_not_of('0', k + 1) == std::string_view::npos) {
      out += word.substr(0, k);
      return;
    }
  }
  // A negative zero of an axis or arc centre.
  if (word.size() >= 3 && word[1] == '-' && std::string_view("IJXYZ").find(word[0]) != std::string_view::npos &&
      word.find_first_not_of("0.", 2) == std::string_view::npos) {
    out += word[0];
    out += word.substr(2);
    return;
  }
  out += word;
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

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (text::upper(a[k]) != text::upper(b[k])) return false;
  }
  return true;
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

// The body the toolpath is engraved with: its QR fill, else its image
// engraving, else what is stored with it.
std::string chosen_body(const project_store::Toolpath& toolpath, const core::drawing::Drawing& drawing, bool inch) {
  const Unit unit = inch ? Unit::Inch : Unit::Millimeter;
  if (auto qr = core::laser::qr_fill::try_generate_qr_fill_toolpath_gcode(toolpath, drawing, unit)) return std::move(*qr);
  if (auto image = core::laser::image_engrave::try_generate_laser_bitmap_toolpath_gcode_in(toolpath, unit)) {
    return std::move(*image);
  }
  return std::string(toolpath.gcode.view());
}

// The body of one toolpath in the controller's words, before numbering.
std::string adapted_body(std::string body, const project_store::Toolpath& toolpath, const LaserProgramJob& job,
                         const std::optional<core::laser::scan_offset::ScanOffsetTable>& scan_offset) {
  const post_processor::types::PostProcessor& post = *job.post;
  const post_processor::types::LaserExportRewrite& rewrite = post.laser_export_rewrite;
  const auto* laser = std::get_if<LaserParams>(&toolpath.params);

  if (scan_offset && laser) {
    if (const auto* raster = std::get_if<core_types::machine::RasterEngrave>(&laser->operation)) {
      const float scale = job.inch ? kInchesPerMillimetre : 1.0f;
      body = core::laser::scan_offset::apply_scan_offset(body, *scan_offset, raster->angle, scale);
      if (toolpath.laser_raster_crosshatch) {
        body = core::laser::scan_offset::apply_scan_offset(body, *scan_offset, raster->angle + 90.0f, scale);
      }
    }
  }
  if (rewrite.map_m4_laser_on_to_m3) {
    std::string mapped;
    mapped.reserve(body.size());
    reader::for_each_line_with_feed(body, [&](std::string_view line) {
      const bool ended = line.ends_with('\n');
      if (ended) line.remove_suffix(1);
      append_m4_laser_on_as_m3(mapped, line);
      if (ended) mapped += '\n';
    });
    body = std::move(mapped);
  }
  body = post_processor::motion_transform::transform_toolpath_body_for_post_processor(body, post, job.inch);
  body = laser_body::tidy_numbers(body);
  if (rewrite.power_full_scale && laser && laser->max_power_value != *rewrite.power_full_scale) {
    body = laser_body::rescale_power(body, laser->max_power_value, *rewrite.power_full_scale);
  }
  if (rewrite.inline_laser_mode) body = laser_body::add_inline_flag(body);
  if (post.format.coordinate_spacing) {
    body = laser_compaction::compact_laser_motion_lines(body, post.format.modal_groups);
  }
  return body;
}

}  // namespace

std::string rewrite_laser_line_m4_laser_on_to_m3(std::string_view line) {
  std::string out;
  append_m4_laser_on_as_m3(out, line);
  return out;
}

namespace laser_body {

std::string switch_laser_for_burning_moves(std::string_view body, bool dynamic_power) {
  std::string out;
  out.reserve(body.size() + 16);
  std::optional<double> motion;  // G0 to G3 in force
  double power = 0.0;            // the S in force
  std::string power_text = "0";  // as it was written
  bool on = false;
  bool changed = false;
  std::size_t after_last_move = std::string::npos;  // in `out`: after the last move or switch while on
  reader::for_each_line(body, [&](std::string_view line) {
    std::optional<double> own_power;
    std::string_view own_power_text;
    bool axis = false;
    bool switch_on = false;
    bool switch_off = false;
    reader::for_each_word(line, [&](const reader::WordView& w) {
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
        case 'S':
          own_power = value;
          own_power_text = w.number;
          break;
        case 'X': case 'Y': case 'Z': case 'I': case 'J':
          axis = true;
          break;
        default:
          break;
      }
    });
    const bool moves = axis && motion.has_value();
    const double line_power = own_power.value_or(power);
    // A rapid never runs lit: where the laser is on at a power above 0 it
    // goes off first, and the next burning move switches it on again.
    if (on && moves && *motion == 0.0 && line_power > 0.0) {
      out += "M5\n";
      on = false;
      changed = true;
    }
    on = on || switch_on;
    if (!on && moves && *motion != 0.0 && line_power > 0.0) {
      out += dynamic_power ? "M4 S" : "M3 S";
      out += own_power ? std::string_view("0") : std::string_view(power_text);
      out += '\n';
      on = true;
      changed = true;
    }
    if (own_power) {
      power = *own_power;
      power_text = own_power_text;
    }
    out += line;
    out += '\n';
    if (switch_off) {
      on = false;
    } else if (on && (moves || switch_on)) {
      after_last_move = out.size();
    }
  });
  // Off after the last move, before what only follows it (air assist off):
  // the footer never switches the laser off.
  if (on) {
    out.insert(std::min(after_last_move, out.size()), "M5\n");
    changed = true;
  }
  if (!changed) return std::string(body);
  return out;
}

std::string tidy_numbers(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  reader::for_each_line(body, [&](std::string_view line) {
    // Words that stand between blanks are tidied; the rest of the line is
    // copied as it stands.
    std::size_t copied = 0;
    reader::for_each_word(line, [&](const reader::WordView& w) {
      if (!reader::stands_alone(line, w.text)) return;
      const auto at = static_cast<std::size_t>(w.text.data() - line.data());
      out += line.substr(copied, at - copied);
      copied = at + w.text.size();
      tidy_word(out, w.text);
    });
    out += line.substr(copied);
    out += '\n';
  });
  return out;
}

std::string rescale_power(std::string_view body, std::uint32_t max_power_value, std::uint32_t full_scale) {
  const double from = std::max<std::uint32_t>(max_power_value, 1);
  const double to = full_scale;
  const int decimals = full_scale <= 1 ? 3 : full_scale <= 100 ? 1 : 0;
  std::string out;
  out.reserve(body.size());
  reader::for_each_line(body, [&](std::string_view line) {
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
      const double value = *power / from * to;
      out += 'S';
      if (value == 0.0) {
        out += '0';
      } else {
        append_fixed(out, value, decimals);
      }
    });
    out += line.substr(copied);
    out += '\n';
  });
  return out;
}

std::string add_inline_flag(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 16);
  reader::for_each_line(body, [&](std::string_view line) {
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
        for (char& c : first) c = text::upper(c);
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
  });
  return out;
}

}  // namespace laser_body

LaserProgram format_laser_program(std::span<const project_store::Toolpath> toolpaths, const LaserProgramJob& job) {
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
  for (const std::string& entry : post.header.sequence) {
    if (contains(entry, "Z") || contains(entry, "{tool_change}")) continue;
    std::string laser_off = entry;
    replace_all(laser_off, "{spindle_on}", "{spindle_off}");
    lines.append_template_lines(out, lines.process_template(laser_off, context));
  }

  static const core::drawing::Drawing kNoDrawing;
  const core::drawing::Drawing& drawing = job.drawing ? *job.drawing : kNoDrawing;
  const auto scan_offset = core::laser::scan_offset::current_scan_offset();
  for (std::size_t i = 0; i < toolpaths.size(); ++i) {
    if (i > 0) out += '\n';
    const auto* laser = std::get_if<LaserParams>(&toolpaths[i].params);
    const std::string body = laser_body::switch_laser_for_burning_moves(
        strip_gcode_comments(chosen_body(toolpaths[i], drawing, job.inch)), laser != nullptr && laser->dynamic_power);
    if (white_space::is_blank(body)) program.nothing_to_engrave.push_back(i);
    if (auto reason = work_limits::skipped_reason(body)) program.refused.emplace_back(i, std::move(*reason));
    const std::string numbered = generate_gcode_header_footer::format_toolpath_lines_with_formatter(
        adapted_body(body, toolpaths[i], job, scan_offset), lines);
    out.reserve(out.size() + numbered.size() + 256);  // room for the footer
    out += numbered;
  }

  for (const std::string& entry : post.footer.sequence) {
    if (contains(entry, "Z") || contains(entry, "{tool_change}")) continue;
    const std::string expanded = lines.process_template(entry, context);
    if (expanded.empty()) continue;
    if (white_space::trim(expanded) == post.commands.spindle_off) continue;
    if (equal_ignoring_case(gcode_line_payload_for_dedup(expanded),
                            gcode_line_payload_for_dedup(last_written_line(out)))) {
      continue;
    }
    lines.append_template_lines(out, expanded);
  }
  return program;
}

std::string format_multiple_laser_toolpaths(std::span<const project_store::Toolpath> toolpaths,
                                            const LaserProgramJob& job) {
  return format_laser_program(toolpaths, job).text;
}

}  // namespace core::gcode::format_toolpaths_for_saving
