/*
 * Builds G-code body text from numbers and derives two tool-dependent settings: contact diameter
 * and V-bit pocket step-overs. Lengths funnel through one fixed-decimals routine, feeds through a
 * separate shortest-form routine, and the statement writers append a word's letter before its
 * number. That order matters, because a refused number is named from the letters already at the
 * end of the text. A statement writer that throws midway leaves its earlier words in the output.
 */
#include "core/gcode/text/gcode.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core_types/number_text.hpp"

namespace core::gcode::gcode {

namespace {

// The letters that end `out`: the word a number written next belongs to.
std::string word_before(std::string_view out) {
  std::size_t begin = out.size();
  while (begin > 0 && text::is_letter(out[begin - 1])) --begin;
  return std::string(out.substr(begin));
}

std::string non_finite_text(const std::string& word) {
  if (word.empty()) return "A number of a program line is not finite.";
  return "The " + word + " word of a program line is not finite.";
}

}  // namespace

NonFiniteNumber::NonFiniteNumber(std::string word)
    : std::domain_error(non_finite_text(word)), word_(std::move(word)) {}

void append_length(std::string& out, float value, std::uint64_t decimals) {
  // Widening a float to double is exact, so the digits are still rounded from the 32-bit value.
  append_length64(out, static_cast<double>(value), decimals);
}

void append_length64(std::string& out, double value, std::uint64_t decimals) {
  // Checked before anything is appended, so `out` is untouched; 65535 itself passes.
  if (decimals > kMaxDecimals) throw std::out_of_range("Formatting argument out of range");
  if (!core_types::number_text::append_fixed(out, value, decimals)) throw NonFiniteNumber(word_before(out));
}

void append_feed(std::string& out, float value) {
  // The shortest digits that read back as the same float come from the
  // scientific form; they are then written out without the exponent, so
  // 1e20 becomes "100000000000000000000" rather than the float's exact value.
  if (!std::isfinite(value)) throw NonFiniteNumber(word_before(out));
  // Handled apart because the scientific form of -0 carries a minus sign, which would reach the
  // program text.
  if (value == 0.0f) {  // either zero
    out += '0';
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  std::string_view exp_text = sci.substr(e + 1);
  // from_chars accepts a leading '-' but no '+', so "+02" must lose its sign while "-07" is read
  // as it is.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  int exponent = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  if (!mantissa.empty() && mantissa.front() == '-') {
    out += '-';
    mantissa.remove_prefix(1);
  }
  // The shortest form of a float needs at most 9 significant digits, so 16 places hold them.
  char digits[16];
  std::size_t count = 0;
  for (char c : mantissa) {
    if (c != '.') digits[count++] = c;
  }
  // The value is 0.d1d2d3... × 10^(exponent + 1).
  const int point = exponent + 1;
  // 1e-7 has exponent -7, so point is -6: "0.", six zeros, then "1".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(digits, count);
  } else if (static_cast<std::size_t>(point) >= count) {
    // 1000 is "1e+03": one digit with point 4, so three zeros fill the places up to the units.
    out.append(digits, count);
    out.append(static_cast<std::size_t>(point) - count, '0');
  } else {
    // 1000.5 gives the digits 10005 with point 4, split as "1000" and "5".
    out.append(digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits + point, count - static_cast<std::size_t>(point));
  }
}

void GCodeConfig::write_g0_z(std::string& out, float z) const {
  out += "G0 Z";
  append_length(out, z, decimals);
  out += '\n';
}

void GCodeConfig::write_g0_xy(std::string& out, float x, float y) const {
  out += "G0 X";
  append_length(out, x, decimals);
  out += " Y";
  append_length(out, y, decimals);
  out += '\n';
}

void GCodeConfig::write_g1_xy_f(std::string& out, float x, float y, float feed) const {
  out += "G1 X";
  append_length(out, x, decimals);
  out += " Y";
  append_length(out, y, decimals);
  out += " F";
  append_feed(out, feed);
  out += '\n';
}

std::string GCodeConfig::fmt(float value) const {
  std::string text;
  append_length(text, value, decimals);
  return text;
}

float GCodeConfig::contact_diameter_at_cut_depth(float depth) const {
  const float nominal = tool_diameter > 1e-6f ? tool_diameter : cutter_diameter;
  const float d = std::max(std::fabs(depth), 0.0f);
  if (vbit_angle > 0.001f) {
    const float a = tip_diameter * 0.5f;
    const float h = vbit_angle * 0.5f * 0.017453292f;
    const float tan_h = std::tan(h);
    float r;
    if (a > 1e-6f && tapered_ball_nose && tan_h > 1e-9f) {
      // Depth at which the ball passes into the cone. Both formulas give the radius a·cos(h)
      // there, so the diameter does not jump.
      const float e = a * (1.0f - std::sin(h));
      if (d <= 0.0f) {
        r = 0.0f;
      } else if (d < e) {
        // Half-chord of a circle of radius a at depth d; the max keeps a rounding error from
        // putting a negative value under the root.
        r = std::sqrt(std::max(2.0f * a * d - d * d, 0.0f));
      } else {
        r = a * std::cos(h) + (d - e) * tan_h;
      }
    } else {
      // Also serves a tapered ball tool without a usable tip, where the radius grows from zero.
      r = std::max(2.0f * a, 0.0f) * 0.5f + d * tan_h;
    }
    return std::max(std::min(2.0f * r, std::max(nominal, 0.0f)), 0.0f);
  }
  if (ball_nose) {
    const float big_r = std::max(nominal * 0.5f, 0.0f);
    float r = 0.0f;
    if (d > 1e-9f && big_r > 1e-9f) r = d >= big_r ? big_r : std::sqrt(std::max(2.0f * big_r * d - d * d, 0.0f));
    return std::max(std::min(2.0f * r, nominal), 0.0f);
  }
  return cutter_diameter;
}

void GCodeConfig::apply_vbit_pocket_step_overs_from_tool(const core::project_store::ToolInfo& tool) {
  using core::project_store::ToolInfo;
  if (profile_type != tool_compensation::ProfileType::Pocket) return;
  // Tested before the angle, so an end mill name wins even when the tool has an included angle.
  if (ToolInfo::name_looks_like_end_mill(tool.name)) return;
  if (!ToolInfo::name_looks_like_vbit(tool.name) && !(tool.included_angle_deg > 0.001f)) return;
  float clearance = tool.clearance_step_over;
  // The negated comparison also catches NaN. A 6 mm tool with no clearance gets 1.2.
  if (!(clearance > 1e-4f)) clearance = std::max(std::max(tool.diameter * 0.2f, 0.0f), 1e-4f);
  step_over = std::max(clearance, 1e-4f);
  // Needs `step_over` already set: a tool step-over of 2 against a clearance of 1.2 ends as 1.2.
  finish_step_over = std::min(std::max(tool.step_over, 1e-4f), step_over);
  shaped_cutter = true;
  vbit_pocket_valleys = true;
}

}  // namespace core::gcode::gcode
