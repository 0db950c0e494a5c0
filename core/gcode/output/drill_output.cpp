#include "core/gcode/output/drill_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/gcode/text/fixed_decimals.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/shapes/shape_queries.hpp"

namespace core::gcode::drill_output {

namespace {

constexpr float kPeckTolerance = 0.0001f;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A depth below the surface as a Z value: positive depths are negated,
// zero and negative ones taken as they are.
float depth_as_z(float depth) { return depth > 0.0f ? -depth : depth; }

class DrillWriter {
 public:
  explicit DrillWriter(bool inch) : decimals_(fixed_decimals::decimals_for(inch)) {}

  std::string& text() { return out_; }

  void g0_z(float z) {
    out_ += "G0 Z";
    number(z);
    out_ += '\n';
  }
  void g0_xyz(float x, float y, float z) {
    out_ += "G0 X";
    number(x);
    out_ += " Y";
    number(y);
    out_ += " Z";
    number(z);
    out_ += '\n';
  }
  void g1_z(float z, float feed) {
    out_ += "G1 Z";
    number(z);
    out_ += " F";
    number(feed);
    out_ += '\n';
  }

 private:
  void number(float value) { gcode::append_length(out_, value, decimals_); }

  std::uint64_t decimals_;
  std::string out_;
};

}  // namespace

std::string generate_drill_gcode(const core::project_store::Toolpath& toolpath,
                                 std::span<const core::drawing::Shape> shapes, bool inch, float safe_z) {
  const auto* params = std::get_if<core::project_store::DrillParams>(&toolpath.params);
  if (params == nullptr) return {};

  const float top = depth_as_z(params->start_depth);
  const float bottom = depth_as_z(params->finish_depth);
  const float peck = std::max(params->tool.step_down, 0.0f);
  const float feed = params->tool.plunge_rate;
  // Pecks need finite depths to walk between; anything else is fed in one go.
  const bool pecking = params->peck_enabled && peck > kPeckTolerance && std::isfinite(top) &&
                       std::isfinite(bottom);
  const bool above_start = equals_ignoring_ascii_case(params->peck_retract_mode, "abovestart");

  // Pecks are counted before any is written: a tiny peck over a deep hole
  // asks for more lines than memory holds.
  if (pecking) {
    namespace limits = work_limits;
    const double pecks = std::max(std::ceil((static_cast<double>(top) - bottom) / peck), 1.0);
    if (!(pecks <= static_cast<double>(limits::kMaxDepthLevels))) {
      return limits::skipped_line(
          limits::too_much_work("hole", limits::kMaxDepthLevels, "pecks", "the peck depth and the depth"));
    }
    // The field takes any number, so a slip of the keyboard or a hand-edited
    // file can send every retract out of any machine's travel. (One far
    // below is never written: a retract stops at the depth reached.)
    if (above_start && params->peck_clearance_z > 0.0f &&
        limits::is_beyond_machine_reach(params->peck_clearance_z, inch)) {
      return limits::skipped_line(limits::beyond_machine_reach("hole's retract", "the peck clearance height"));
    }
    // A peck is its feed and two retracts; each hole adds its two moves.
    const double lines = static_cast<double>(toolpath.shape_indices.size()) * (pecks * 3.0 + 2.0);
    if (!(lines <= static_cast<double>(limits::kMaxBodyLines))) {
      return limits::skipped_line(limits::too_much_work("drilling", limits::kMaxBodyLines, "lines",
                                                        "the peck depth and the number of holes"));
    }
  }

  // Every hole is fed down to the depth; a retract between pecks stays
  // above it and below the surface (or at the clearance height, checked
  // above), so the depth is the one that can leave the machine's travel.
  if (auto refusal = work_limits::depth_reach_refusal("hole", {{params->finish_depth, "the depth"}}, inch)) {
    return std::move(*refusal);
  }

  DrillWriter w(inch);
  std::string& out = w.text();
  for (std::size_t i = 0; i < toolpath.shape_indices.size(); ++i) {
    const std::uint64_t k = toolpath.shape_indices[i];
    if (k >= shapes.size()) continue;
    const std::optional<core::drawing::Point> at = core::drawing::shape_drill_xy(shapes[k]);
    if (!at) continue;

    if (i > 0) {
      if (!out.empty() && out.back() != '\n') out += '\n';
      w.g0_z(safe_z);
    }
    w.g0_xyz(at->x, at->y, safe_z);
    if (!pecking) {
      w.g1_z(bottom, feed);
      continue;
    }
    float current = top;
    for (;;) {
      float next = std::max(current - peck, bottom);
      // A peck too small to change a large depth in 32 bits would never
      // arrive: finish the hole in one feed instead.
      if (!(next < current)) next = bottom;
      w.g1_z(next, feed);
      if (std::abs(next - bottom) < kPeckTolerance) break;
      // Retracting below the depth just reached would be a rapid into the
      // material.
      w.g0_z(above_start ? std::fmax(params->peck_clearance_z, next) : current);
      w.g0_z(next);
      current = next;
    }
  }
  if (!out.empty()) w.g0_z(safe_z);
  return std::move(out);
}

}  // namespace core::gcode::drill_output
