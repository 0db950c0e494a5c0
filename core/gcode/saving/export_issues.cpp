#include "core/gcode/saving/export_issues.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/gcode/post_processor/validator.hpp"
#include "core/gcode/post_processor/white_space.hpp"
#include "core/gcode/saving/pending_generators.hpp"
#include "core/gcode/saving/tool_changes.hpp"
#include "core/gcode/time_estimate.hpp"

namespace core::gcode::format_toolpaths_for_saving {

namespace {

namespace white_space = post_processor::white_space;
using core_types::units::Unit;
using project_store::ToolInfo;
using project_store::VCarveParams;

constexpr float kMillimetresPerInch = 25.4f;
constexpr float kLongJobSeconds = 3600.0f;

std::string fixed(float value, int decimals) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

std::string whole(std::uint32_t value) {
  char buffer[16];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::optional<float> read_float(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

template <class F>
void for_each_line(std::string_view text, F&& each) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(start, end - start));
    start = end + 1;
  }
}

// Values of the words of `line` that begin with `letter` and read as floats.
template <class F>
void for_each_word_value(std::string_view line, char letter, F&& each) {
  for (std::string_view word : white_space::split(line)) {
    if (word.front() != letter) continue;
    if (auto v = read_float(word.substr(1))) each(*v);
  }
}

bool has_shape_on_sheet(const project_store::Toolpath& toolpath, std::size_t shape_count) {
  return std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                     [&](std::uint64_t index) { return index < shape_count; });
}

bool is_laser(const project_store::Toolpath& toolpath) {
  return std::holds_alternative<project_store::LaserParams>(toolpath.params);
}

// The feed in millimetres per minute, as the definition's limit counts it.
float feed_in_mm_per_min(float feed, Unit unit) { return unit == Unit::Inch ? feed * kMillimetresPerInch : feed; }

}  // namespace

std::string no_shapes_to_cut_message(std::string_view toolpath_name) {
  return "Toolpath " + in_quotes(toolpath_name) + " has no shapes to cut.";
}

std::string nothing_to_engrave_message(std::string_view toolpath_name) {
  return "Toolpath " + in_quotes(toolpath_name) + " has nothing to engrave.";
}

ExportProblems gather_export_issues(const post_processor::types::PostProcessor& post,
                                    std::span<const project_store::Toolpath> toolpaths,
                                    std::span<const core::drawing::Shape> shapes, Unit unit) {
  ExportProblems out;
  const auto validation = post_processor::validator::validate(post);
  for (const auto& error : validation.errors) out.issues.push_back("Post-processor: " + error.text());

  const float finest_step_down = unit == Unit::Inch ? 0.001968504f : 0.05f;
  for (const project_store::Toolpath& toolpath : toolpaths) {
    const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
    if (!vcarve) continue;
    for (const ToolInfo* cutter : spindle_cutters(toolpath)) {
      if (!(cutter->feed_rate > 0.0f)) {
        out.issues.push_back("V-carve " + in_quotes(toolpath.name) + ": tool " + in_quotes(cutter->name) +
                             " has no feed rate.");
      }
      if (!(cutter->plunge_rate > 0.0f)) {
        out.issues.push_back("V-carve " + in_quotes(toolpath.name) + ": tool " + in_quotes(cutter->name) +
                             " has no plunge rate.");
      }
    }
    if (vcarve->emit_carve && std::fabs(vcarve->tool.step_down) < finest_step_down) {
      out.warnings.push_back("V-carve " + in_quotes(toolpath.name) + ": tool " + in_quotes(vcarve->tool.name) +
                             " step down is below 0.05 mm, the finest V-carve cuts, so it uses 0.05 mm.");
    }
    if (vcarve->clearance_enabled && vcarve->emit_clearance && !vcarve->restrict_depth_enabled &&
        pending::vcarve_clearance_area(shapes, toolpath.shape_indices, unit) == std::optional<bool>(false)) {
      out.warnings.push_back("V-carve " + in_quotes(toolpath.name) +
                             ": with Restrict depth off the end mill adds time but saves the V-bit no work. You "
                             "can remove its clearance pass.");
    }
  }

  for (const project_store::Toolpath& toolpath : toolpaths) {
    if (!is_laser(toolpath) && !has_shape_on_sheet(toolpath, shapes.size())) {
      out.issues.push_back(no_shapes_to_cut_message(toolpath.name));
    }
  }

  for (const auto& warning : validation.warnings) out.warnings.push_back(warning.text());

  if (post.safety.max_feed_rate) {
    const float limit = *post.safety.max_feed_rate;
    for (const project_store::Toolpath& toolpath : toolpaths) {
      const ToolInfo* tool = project_store::tool_of(toolpath.params);
      if (!tool) continue;
      const float feed = feed_in_mm_per_min(tool->feed_rate, unit);
      const float plunge = feed_in_mm_per_min(tool->plunge_rate, unit);
      if (feed > limit) {
        out.warnings.push_back("Tool " + in_quotes(tool->name) + " feed rate " + fixed(feed, 1) +
                               " exceeds post maximum feed " + fixed(limit, 1));
      }
      if (plunge > limit) {
        out.warnings.push_back("Tool " + in_quotes(tool->name) + " plunge rate " + fixed(plunge, 1) +
                               " exceeds post maximum feed " + fixed(limit, 1));
      }
    }
  }

  if (post.safety.max_spindle_speed) {
    const std::uint32_t limit = *post.safety.max_spindle_speed;
    for (const project_store::Toolpath& toolpath : toolpaths) {
      const ToolInfo* tool = project_store::tool_of(toolpath.params);
      if (!tool) continue;
      const std::uint32_t speed = whole_spindle_speed(tool->spindle_speed);
      if (speed > limit) {
        out.warnings.push_back("Tool " + in_quotes(tool->name) + " spindle speed " + whole(speed) +
                               " exceeds post maximum " + whole(limit));
      }
    }
  }
  return out;
}

std::optional<std::string> vcarve_nothing_to_cut(const project_store::Toolpath& toolpath, std::string_view body) {
  const std::string_view trimmed = white_space::trim(body);
  if (trimmed.starts_with(pending::kVcarveFailedPrefix) || trimmed.starts_with(pending::kCannotCutPrefix)) {
    return pending::vcarve_generation_failed_message(toolpath.name, body);
  }
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  if (!vcarve) return std::nullopt;
  const float below = -std::fabs(vcarve->start_depth) - 0.001f;
  bool cuts = false;
  for_each_line(body, [&](std::string_view line) {
    if (cuts || !line.starts_with("G1")) return;
    for_each_word_value(line, 'Z', [&](float z) { cuts = cuts || z < below; });
  });
  if (cuts) return std::nullopt;
  return "V-carve " + in_quotes(toolpath.name) +
         " has nothing to cut. Check that its shapes are closed, that Restrict depth is above 0, and that the "
         "shapes are wider than the V-bit's flat tip.";
}

std::optional<std::string> empty_body_issue(const project_store::Toolpath& toolpath, std::string_view body) {
  if (std::holds_alternative<VCarveParams>(toolpath.params) || !white_space::is_blank(body)) return std::nullopt;
  return no_shapes_to_cut_message(toolpath.name);
}

std::optional<std::string> vcarve_long_vbit_only_job(const project_store::Toolpath& toolpath, std::string_view body,
                                                      std::span<const core::drawing::Shape> shapes, Unit unit) {
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  if (!vcarve || !vcarve->emit_carve || vcarve->clearance_enabled || vcarve->rest_from_tool_diameter > 0.0001f) {
    return std::nullopt;
  }
  std::string program = unit == Unit::Inch ? "G20\n" : "G21\n";
  program += body;
  const float seconds = time_estimate::estimate_job_time(program, time_estimate::current_cnc_limits()).total_seconds;
  if (!(seconds >= kLongJobSeconds)) return std::nullopt;
  std::string advice = "A clearance end mill could take off much of that time.";
  if (!vcarve->restrict_depth_enabled &&
      pending::vcarve_clearance_area(shapes, toolpath.shape_indices, unit) == std::optional<bool>(false)) {
    advice =
        "Turning on Restrict depth and adding a clearance end mill could take off much of that time, but the carve "
        "then has a flat floor.";
  }
  return "V-carve " + in_quotes(toolpath.name) + " is cut with the V-bit alone and is estimated to take " +
         time_estimate::format_duration(seconds) + ". " + advice;
}

std::optional<std::string> vcarve_deeper_than_vbit(const project_store::Toolpath& toolpath, std::string_view body,
                                                   Unit unit) {
  const auto* vcarve = std::get_if<VCarveParams>(&toolpath.params);
  if (!vcarve || !vcarve->emit_carve) return std::nullopt;
  const ToolInfo& vbit = vcarve->tool;
  const float big_r = vbit.diameter / 2.0f;
  const float r = vbit.tip_diameter / 2.0f;
  const float theta = vbit.included_angle_deg / 2.0f * 0.017453292f;
  const float tan_theta = std::tan(theta);
  float h = 0.0f;
  const bool tapered = vbit.ball_nose && vbit.included_angle_deg > 0.001f && !ToolInfo::name_looks_like_end_mill(vbit.name);
  if (tapered && r > 0.000001f && tan_theta > 0.000000001f) {
    if (big_r < -0.000001f) return std::nullopt;
    const float rr = std::max(big_r, 0.0f);
    if (rr <= r * std::cos(theta)) {
      h = r - std::sqrt(std::max(r * r - rr * rr, 0.0f));
    } else {
      h = (1.0f - std::sin(theta)) * r + (rr - r * std::cos(theta)) / tan_theta;
    }
  } else {
    if (!(big_r >= r - 0.000001f && tan_theta > 0.000000001f)) return std::nullopt;
    h = (big_r - r) / tan_theta;
  }
  if (!(h > 0.0f)) return std::nullopt;

  const float top = -std::fabs(vcarve->start_depth);
  float lowest = top;
  for_each_line(body, [&](std::string_view line) {
    for_each_word_value(line, 'Z', [&](float z) { lowest = std::min(lowest, z); });
  });
  const float depth = top - lowest;
  const bool inch = unit == Unit::Inch;
  const float tolerance = inch ? 0.0003937008f : 0.01f;
  if (!(h + tolerance < depth)) return std::nullopt;
  const int decimals = inch ? 3 : 1;
  const std::string unit_text = inch ? "in" : "mm";
  return "V-carve " + in_quotes(toolpath.name) + " cuts " + fixed(depth, decimals) + " " + unit_text +
         " deep, but the cutting edge of V-bit " + in_quotes(vbit.name) + " is only " + fixed(h, decimals) + " " +
         unit_text +
         " tall. Check that the bit is long enough and that its shank and the collet will clear the stock, " +
         (vcarve->restrict_depth_enabled ? "or make the carve shallower" : "or turn on Restrict depth") + ".";
}

}  // namespace core::gcode::format_toolpaths_for_saving
