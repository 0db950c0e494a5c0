#include "core/gcode/output/fluting.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "core/gcode/text/fixed_decimals.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/shape_geometry/trim/trim_path.hpp"

namespace core::gcode::fluting {

namespace {

using core::project_store::FluteRampType;
using core::project_store::FluteType;

// Lengths, depths and path distances closer than this are the same.
constexpr float kTolerance = 1e-5f;
// Its square, for squared lengths.
constexpr float kToleranceSquared = kTolerance * kTolerance;
// A pass point closer than this (squared, in square millimetres) to the
// line of its neighbours adds nothing to the cut.
constexpr float kOnLineSquared = 1e-8f;
// Smooth ramps are sampled every 0.25 mm, with 8 to 256 samples.
constexpr float kSmoothSampleMm = 0.25f;
constexpr float kMinSmoothSamples = 8.0f;
constexpr float kMaxSmoothSamples = 256.0f;
constexpr std::size_t kMaxCaps = 10000;
// Pass ends closer than this in X and in Y are the same place.
constexpr float kSamePlace = 0.0001f;
constexpr float kPi = 3.1415927f;

void drop_repeated_points(std::vector<Point>& points) {
  std::size_t kept = 0;
  for (const Point& p : points) {
    if (kept > 0 && std::abs(p.x - points[kept - 1].x) <= kTolerance &&
        std::abs(p.y - points[kept - 1].y) <= kTolerance) {
      continue;
    }
    points[kept++] = p;
  }
  points.resize(kept);
}

// Distances along the path where the passes take a point: both ends, the
// ends of the ramps, the smooth ramps' samples, where the ramps cross a cap
// and every point of the path; ascending, none within the tolerance of the
// one before.
std::vector<float> stations(const Walk& walk, const FluteProfile& profile, const std::vector<float>& caps,
                            float unit_scale) {
  const float total = walk.total_length();
  std::vector<float> raw{0.0f, total};
  const float r = profile.ramp_length;
  if (r > kTolerance) {
    struct Anchor {
      float at;
      float sign;  // +1 ramping in from the start, -1 ramping out to the end
    };
    std::vector<Anchor> anchors{{0.0f, 1.0f}};
    if (profile.ramp_ends == FluteType::RampStartEnd) anchors.push_back({total, -1.0f});
    const float depth_change = profile.full_depth - profile.start_depth;
    for (const Anchor& a : anchors) {
      raw.push_back(a.at + a.sign * r);
      if (profile.smooth) {
        const float wanted = std::ceil(r / (kSmoothSampleMm * unit_scale));
        const auto n = static_cast<int>(std::fmax(std::fmin(wanted, kMaxSmoothSamples), kMinSmoothSamples));
        for (int k = 1; k < n; ++k) {
          raw.push_back(a.at + a.sign * r * static_cast<float>(k) / static_cast<float>(n));
        }
      }
      if (std::abs(depth_change) > kTolerance) {
        for (const float c : caps) {
          float f = (c - profile.start_depth) / depth_change;
          if (!(f > 0.0f && f < 1.0f)) continue;
          if (profile.smooth) f = std::acos(std::clamp(1.0f - 2.0f * f, -1.0f, 1.0f)) / kPi;
          raw.push_back(a.at + a.sign * r * f);
        }
      }
    }
  }

  std::vector<float> out;
  out.reserve(raw.size() + walk.lengths.size());
  for (float s : raw) {
    if (!std::isfinite(s)) continue;
    s = std::clamp(s, 0.0f, total);
    if (!out.empty() && std::abs(s - out.back()) <= kTolerance) continue;
    out.push_back(s);
  }
  out.insert(out.end(), walk.lengths.begin(), walk.lengths.end());
  std::sort(out.begin(), out.end());
  std::size_t kept = 0;
  for (const float s : out) {
    if (kept > 0 && std::abs(s - out[kept - 1]) <= kTolerance) continue;
    out[kept++] = s;
  }
  out.resize(kept);
  return out;
}

// The pass without the points that lie on the straight line between the
// last point kept and the point after them (in three dimensions), judged
// in millimetres whatever the unit.
FlutePass without_straight_points(const FlutePass& pass, float unit_scale) {
  if (pass.size() <= 2) return pass;
  FlutePass out;
  out.reserve(pass.size());
  out.push_back(pass.front());
  for (std::size_t j = 1; j + 1 < pass.size(); ++j) {
    const PassPoint a = out.back();
    const PassPoint& p = pass[j];
    const PassPoint& b = pass[j + 1];
    const float abx = b.x - a.x;
    const float aby = b.y - a.y;
    const float abz = b.z - a.z;
    const float length_squared = abx * abx + aby * aby + abz * abz;
    if (length_squared <= kToleranceSquared) continue;
    const float t = ((p.x - a.x) * abx + (p.y - a.y) * aby + (p.z - a.z) * abz) / length_squared;
    if (t >= 0.0f && t <= 1.0f) {
      const float dx = p.x - (a.x + t * abx);
      const float dy = p.y - (a.y + t * aby);
      const float dz = p.z - (a.z + t * abz);
      if (dx * dx + dy * dy + dz * dz < kOnLineSquared * unit_scale * unit_scale) continue;
    }
    out.push_back(p);
  }
  out.push_back(pass.back());
  return out;
}

}  // namespace

// --- profile and walk --------------------------------------------------------

FluteProfile FluteProfile::for_path(const core::project_store::FlutingSettings& settings, float start_depth,
                                    float full_depth, float length) {
  FluteProfile p;
  p.start_depth = start_depth;
  p.full_depth = full_depth;
  p.length = length;
  p.ramp_ends = settings.flute_type;
  p.smooth = settings.ramp_type == FluteRampType::Smooth;
  // fmax and fmin take a stored NaN ramp length as no ramp.
  const float stored = std::fmax(settings.ramp_length, 0.0f);
  switch (settings.flute_type) {
    case FluteType::FullLength:
      p.ramp_length = length;
      break;
    case FluteType::RampStart:
      p.ramp_length = std::fmin(stored, length);
      break;
    case FluteType::RampStartEnd:
      p.ramp_length = std::fmin(stored, length / 2.0f);
      break;
  }
  return p;
}

float FluteProfile::depth_at(float s) const {
  s = std::fmin(std::fmax(s, 0.0f), length);
  if (ramp_length <= kTolerance) return full_depth;
  float t = s / ramp_length;
  if (ramp_ends == FluteType::RampStartEnd) t = std::fmin(t, (length - s) / ramp_length);
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  if (smooth) t = 0.5f - 0.5f * std::cos(kPi * t);
  return start_depth + (full_depth - start_depth) * t;
}

Walk::Walk(std::vector<Point> path_points) : points(std::move(path_points)) {
  lengths.reserve(points.size());
  float length = 0.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    lengths.push_back(length);
  }
}

Point Walk::point_at(float s) const {
  if (points.empty()) return {};
  if (points.size() == 1) return points.front();
  const auto it = std::lower_bound(lengths.begin(), lengths.end(), s);
  const auto found = static_cast<std::size_t>(it - lengths.begin());
  if (it != lengths.end() && *it == s) return points[found];
  const std::size_t b = std::clamp<std::size_t>(found, 1, points.size() - 1);
  const std::size_t a = b - 1;
  const float between = lengths[b] - lengths[a];
  const float f = between > kTolerance ? (s - lengths[a]) / between : 0.0f;
  return {points[a].x + f * (points[b].x - points[a].x), points[a].y + f * (points[b].y - points[a].y)};
}

// --- passes ------------------------------------------------------------------

std::vector<float> pass_levels(bool multi_pass, float a, float b, float step) {
  const float deep = std::max(a, b);
  const float shallow = std::min(a, b);
  if (!multi_pass || step <= kTolerance || deep - shallow <= kTolerance) return {deep};
  std::vector<float> caps;
  float cap = shallow + step;
  while (cap < deep - kTolerance && caps.size() < kMaxCaps) {
    caps.push_back(cap);
    cap += step;
  }
  caps.push_back(deep);
  return caps;
}

std::vector<FlutePass> flute_passes(std::vector<Point> points, bool closed,
                                    const core::project_store::FlutingSettings& settings, float start_depth,
                                    float full_depth, float step_down, float unit_scale) {
  // Depths that are not numbers would be written into the program as such.
  if (!std::isfinite(start_depth) || !std::isfinite(full_depth)) return {};
  drop_repeated_points(points);
  if (closed && points.size() >= 3) points.push_back(points.front());
  if (settings.reverse_direction) std::reverse(points.begin(), points.end());
  if (points.size() < 2) return {};
  const Walk walk(std::move(points));
  const float total = walk.total_length();
  // A point that is not a number, or lengths beyond the float range, leave
  // nothing to measure along.
  if (!(total > kTolerance) || !std::isfinite(total)) return {};

  const FluteProfile profile = FluteProfile::for_path(settings, start_depth, full_depth, total);
  const std::vector<float> caps = pass_levels(settings.multi_pass, start_depth, full_depth, step_down);
  const std::vector<float> at = stations(walk, profile, caps, unit_scale);

  std::vector<FlutePass> passes;
  passes.reserve(caps.size());
  FlutePass pass;
  pass.reserve(at.size());
  for (std::size_t i = 0; i < caps.size(); ++i) {
    pass.clear();
    for (const float s : at) {
      const Point p = walk.point_at(s);
      const float d = std::min(profile.depth_at(s), caps[i]);
      pass.push_back({p.x, p.y, d > 0.0f ? -d : d});
    }
    FlutePass cut = without_straight_points(pass, unit_scale);
    if (i % 2 == 1 && settings.alternate_direction) std::reverse(cut.begin(), cut.end());
    passes.push_back(std::move(cut));
  }
  return passes;
}

// --- body ----------------------------------------------------------------------

FluteBodyWriter::FluteBodyWriter(const core::project_store::FlutingParams& params, bool inch, float safe_z)
    : settings_(params.settings),
      start_depth_(std::abs(params.start_depth)),
      full_depth_(std::abs(params.finish_depth)),
      step_down_(params.tool.step_down),
      feed_rate_(params.tool.feed_rate),
      plunge_rate_(params.tool.plunge_rate),
      unit_scale_(unit_scale(inch)),
      safe_z_(safe_z),
      decimals_(fixed_decimals::decimals_for(inch)) {}

void FluteBodyWriter::number(float value) { gcode::append_length(out_, value, decimals_); }

void FluteBodyWriter::g0_z(float z) {
  out_ += "G0 Z";
  number(z);
  out_ += '\n';
}

void FluteBodyWriter::g1_z(float z, float feed) {
  out_ += "G1 Z";
  number(z);
  out_ += " F";
  number(feed);
  out_ += '\n';
}

void FluteBodyWriter::add_path(std::vector<Point> points, bool closed) {
  const std::vector<FlutePass> passes =
      flute_passes(std::move(points), closed, settings_, start_depth_, full_depth_, step_down_, unit_scale_);
  std::optional<PassPoint> previous_end;
  for (const FlutePass& pass : passes) {
    if (pass.empty()) continue;
    const PassPoint& first = pass.front();
    if (previous_end && std::abs(previous_end->x - first.x) < kSamePlace &&
        std::abs(previous_end->y - first.y) < kSamePlace) {
      // The pass starts where the last one ended: the cutter stays down.
      if (std::abs(previous_end->z - first.z) > kSamePlace) g1_z(first.z, plunge_rate_);
    } else {
      g0_z(safe_z_);
      out_ += "G0 X";
      number(first.x);
      out_ += " Y";
      number(first.y);
      out_ += '\n';
      g1_z(first.z, plunge_rate_);
    }
    for (std::size_t j = 1; j < pass.size(); ++j) {
      out_ += "G1 X";
      number(pass[j].x);
      out_ += " Y";
      number(pass[j].y);
      out_ += " Z";
      number(pass[j].z);
      if (j == 1) {
        out_ += " F";
        number(feed_rate_);
      }
      out_ += '\n';
    }
    previous_end = pass.back();
  }
}

std::string FluteBodyWriter::finish() && {
  if (!out_.empty()) g0_z(safe_z_);
  return std::move(out_);
}

std::string generate_fluting_gcode(const core::project_store::Toolpath& toolpath,
                                   std::span<const core::drawing::Shape> shapes, bool inch, float safe_z) {
  const auto* params = std::get_if<core::project_store::FlutingParams>(&toolpath.params);
  if (params == nullptr) return {};
  // A flute runs from its start depth down to its depth and back; either
  // can be written.
  if (auto refusal = work_limits::depth_reach_refusal(
          "fluting", {{params->start_depth, "the start depth"}, {params->finish_depth, "the depth"}}, inch)) {
    return std::move(*refusal);
  }
  FluteBodyWriter writer(*params, inch, safe_z);
  // Curves are flattened to the same length in millimetres in both units.
  const core_types::units::Unit unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
  core::geometry::trim::with_trim_unit(unit, [&] {
    for (const std::uint64_t k : toolpath.shape_indices) {
      if (k >= shapes.size()) continue;
      for (core::geometry::trim::TrimPath& path : core::geometry::trim::flatten_shape(shapes[k])) {
        writer.add_path(std::move(path.points), path.closed);
      }
    }
  });
  return std::move(writer).finish();
}

}  // namespace core::gcode::fluting
