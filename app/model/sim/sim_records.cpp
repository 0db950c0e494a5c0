/*
 * Gives a load's two threads locked access to their shared job, and the parser its unit scale and
 * number conversions. Status, progress and result are read or written under job.mutex, while the
 * scale is per thread and needs no lock.
 */
#include "app/model/sim/sim_records.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace app::sim {

namespace {
thread_local float t_unit_scale = 1.0f;
}  // namespace

float ToolpathSegment::length() const {
  const float dx = end[0] - start[0];
  const float dy = end[1] - start[1];
  const float dz = end[2] - start[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SegmentList make_segment_list(std::vector<ToolpathSegment> segments) {
  return std::make_shared<const std::vector<ToolpathSegment>>(std::move(segments));
}

SharedLoadJob make_load_job() { return std::make_shared<SimulatorLoadJob>(); }

void simulator_job_progress(SimulatorLoadJob& job, std::string_view text, float fraction) {
  // std::clamp returns NaN unchanged, since comparisons with it are false, so NaN is caught first.
  const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  std::lock_guard lock(job.mutex);
  job.state.status.assign(text);
  job.state.progress = clamped;
}

bool simulator_load_cancelled(SimulatorLoadJob& job) {
  std::lock_guard lock(job.mutex);
  return job.state.cancel->load();
}

void simulator_job_finish(SimulatorLoadJob& job, SimulatorLoadResult result) {
  std::lock_guard lock(job.mutex);
  job.state.result = std::move(result);
}

float sim_unit_scale() { return t_unit_scale; }

// Remembers the scale it replaces, so nested scopes work as long as they end in reverse order.
ScopedSimUnitScale::ScopedSimUnitScale(bool inch) : previous_(t_unit_scale) {
  t_unit_scale = inch ? kInchScale : 1.0f;
}

ScopedSimUnitScale::~ScopedSimUnitScale() { t_unit_scale = previous_; }

std::string float_text(float value) {
  // to_chars would write "inf" or "nan" here.
  if (!std::isfinite(value)) return "0";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "0";
  return std::string(buffer, end);
}

std::uint32_t saturate_u32(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  // Converting a double beyond the target's range is undefined, so it is capped before the cast,
  // which drops fractions: 2.9 gives 2.
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace app::sim
