/*
 * Turns carve geometry into G-code text appended to the caller's string. A run of varying depth
 * enters at emit_depth_sample_run, which picks the step-down levels, turns the run to a good
 * starting end and has carve_depth_span lay one continuous path over it; emit_depth_samples then
 * thins that path and writes it. Positions along a run are path parameters throughout, so spans,
 * cuts and connecting moves all refer to the same unchanged sample vector. Paths at one fixed
 * depth skip the thinning and are written point by point.
 */
#include "core/gcode/carving/output.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/carving/edge_index.hpp"
#include "core/gcode/carving/medial_axis.hpp"

namespace core::gcode::vcarve {

using core::geometry::PointF64;
using core::gcode::gcode::append_length;

namespace {

void put(std::string& out, const VCarveEmitConfig& config, float v) { append_length(out, v, config.decimals); }

// Sample of the run at path parameter t.
DepthSample at(const std::vector<DepthSample>& run, double t) {
  // The run must hold at least one sample. Parameters below 0 give the first sample and those past
  // the end give the last; t = 2.25 lies a quarter of the way from run[2] to run[3].
  const std::size_t n = run.size();
  const double fl = std::floor(t);
  std::size_t i = fl <= 0.0 ? 0 : static_cast<std::size_t>(fl);
  if (i >= n - 1) return run[n - 1];
  const double f = t - static_cast<double>(i);
  if (f <= 0.0) return run[i];
  const DepthSample& a = run[i];
  const DepthSample& b = run[i + 1];
  const float ff = static_cast<float>(f);
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * ff};
}

float z_at(const std::vector<DepthSample>& run, double t) { return at(run, t).z; }

// Consecutive path pieces share their joint, which would otherwise be written twice. Both plan and
// depth have to match before a point is dropped, so a purely vertical move survives.
void append_unique(std::vector<DepthSample>& out, const DepthSample& p) {
  if (!out.empty()) {
    const DepthSample& q = out.back();
    if (std::hypot(p.x - q.x, p.y - q.y) <= 1e-9 && std::fabs(static_cast<double>(p.z) - q.z) <= 1e-6) return;
  }
  out.push_back(p);
}

// Appends the stretch of the run from `from` to `to`, in either direction, with everything deeper
// than `level` lifted to it. A level of minus infinity lifts nothing, so the path then follows the
// run's own depth.
void push_path(const std::vector<DepthSample>& run, std::vector<DepthSample>& out, double from, double to,
               float level) {
  std::vector<DepthSample> sub;
  sub.push_back(at(run, from));
  const auto n = static_cast<double>(run.size());
  // The interpolated ends are added separately, so only whole samples strictly between them are
  // copied: 0.5 to 2.5 takes run[1] and run[2], and 2.5 to 0.5 takes run[2] and then run[1].
  if (from <= to) {
    for (double i = std::floor(from) + 1.0; i < to && i < n; i += 1.0) {
      if (i > from) sub.push_back(run[static_cast<std::size_t>(i)]);
    }
  } else {
    for (double i = std::ceil(from) - 1.0; i > to && i >= 0.0; i -= 1.0) {
      if (i < from) sub.push_back(run[static_cast<std::size_t>(i)]);
    }
  }
  sub.push_back(at(run, to));

  DepthSample first = sub.front();
  first.z = std::max(first.z, level);
  append_unique(out, first);
  for (std::size_t k = 1; k < sub.size(); ++k) {
    const DepthSample& p = sub[k - 1];
    const DepthSample& q = sub[k];
    // Where the run passes through the level, a point is added at the crossing; without it the
    // lifted path would cut the corner between the two samples. With p.z = -1, q.z = -3 and level
    // -2, f is 0.5. The two depths differ whenever this test holds, so the division has a nonzero
    // divisor.
    if ((p.z < level) != (q.z < level)) {
      const double f = static_cast<double>((level - p.z) / (q.z - p.z));
      append_unique(out, {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, level});
    }
    DepthSample raised = q;
    raised.z = std::max(q.z, level);
    append_unique(out, raised);
  }
}

// Cuts [t0, t1] at one level, then recurses into the parts that lie deeper, and returns the path
// parameter where the tool ends up. The caller passes that value back as `cur` for the next span,
// which keeps the whole path in one piece.
double carve_depth_span(const std::vector<DepthSample>& run, bool forward, const std::vector<float>& levels,
                        std::size_t level, bool connect, std::vector<DepthSample>& out, double t0, double t1,
                        double cur, float previous) {
  const double s = forward ? t0 : t1;
  double e = forward ? t1 : t0;
  // The link from the previous position runs along the carve itself and no deeper than the level
  // already cut, so it does not plunge into uncut material.
  if (connect) push_path(run, out, cur, s, previous);
  const float l0 = levels[level];
  push_path(run, out, s, e, l0);
  if (level + 1 >= levels.size()) return e;
  std::vector<RunSpan> deeper = deeper_spans(run, t0, t1, l0);
  // A forward pass ends at t1, so its deeper spans are taken last to first; a backward pass ends
  // at t0 and takes them in rising order. Either way the nearest span comes first and is cut in
  // the opposite direction.
  if (forward) std::reverse(deeper.begin(), deeper.end());
  for (const RunSpan& span : deeper) {
    e = carve_depth_span(run, !forward, levels, level + 1, true, out, span.start, span.end, e, l0);
  }
  return e;
}

// Tolerances of a path's simplification. A point may be dropped when the
// straight cut past it stays within `xy` in plan and `z` in depth, and when
// the cone on that cut reaches no more than `gouge` farther than it did at
// the point: going deeper there (by the depth times tan_half) or sideways
// both carry the cone towards a wall the point's cone just touched.
struct DropTolerance {
  double xy = 0.0;
  double z = 0.0;
  double gouge = 0.0;
  double tan_half = 0.0;
};

// Marks the samples between i and j that must stay, splitting at an offending sample until each
// straight piece is within tolerance. The caller has already marked the ends. The left part
// recurses while the right part continues in the loop.
void mark_depth_samples(const std::vector<DepthSample>& p, std::size_t i, std::size_t j, std::vector<char>& keep,
                        const DropTolerance& tol) {
  while (j > i + 1) {
    const DepthSample& a = p[i];
    const DepthSample& b = p[j];
    const double sx = b.x - a.x;
    const double sy = b.y - a.y;
    const double l2 = sx * sx + sy * sy;
    float max_xy = 0.0f;
    float max_z = 0.0f;
    double max_gouge = 0.0;
    std::size_t split = i;
    std::size_t gouge_split = i;
    for (std::size_t k = i + 1; k < j; ++k) {
      double dxy;
      double below;  // how far the cut lies below the point
      // Ends that coincide in plan, as on a closed run, give no direction to project on, so
      // distances are then measured from `a`.
      if (l2 > 1e-18) {
        const double t = std::clamp(((p[k].x - a.x) * sx + (p[k].y - a.y) * sy) / l2, 0.0, 1.0);
        dxy = std::hypot(p[k].x - (a.x + t * sx), p[k].y - (a.y + t * sy));
        below = static_cast<double>(p[k].z) - (static_cast<double>(a.z) + t * (static_cast<double>(b.z) - a.z));
      } else {
        dxy = std::hypot(p[k].x - a.x, p[k].y - a.y);
        below = static_cast<double>(p[k].z) - a.z;
      }
      const auto fxy = static_cast<float>(dxy);
      const auto fz = static_cast<float>(std::fabs(below));
      if (fxy > max_xy || fz > max_z) {
        max_xy = std::max(max_xy, fxy);
        max_z = std::max(max_z, fz);
        split = k;
      }
      // Only a cut deeper than the point adds to the cone's reach. A cut 0.01 below with tan_half
      // 0.5 and 0.001 off to the side reaches 0.01 * 0.5 + 0.001 = 0.006 farther.
      const double gouge = std::max(below, 0.0) * tol.tan_half + dxy;
      if (gouge > max_gouge) max_gouge = gouge, gouge_split = k;
    }
    if (max_xy <= tol.xy && max_z <= tol.z) {
      // A piece within the plan and depth tolerances can still reach too far towards a wall, in
      // which case the sample with the greatest reach is kept. With tolerances that are not
      // negative, the split falls strictly between i and j, so the loop ends.
      if (!(max_gouge > tol.gouge)) return;
      split = gouge_split;
    }
    keep[split] = 1;
    mark_depth_samples(p, i, split, keep, tol);
    i = split;
  }
}

}  // namespace

void write_retract(std::string& out, const VCarveEmitConfig& config) {
  out += "G0 Z";
  put(out, config, config.safe_z);
  out += '\n';
}

void write_rapid(std::string& out, const VCarveEmitConfig& config, double x, double y) {
  out += "G0 X";
  put(out, config, static_cast<float>(x));
  out += " Y";
  put(out, config, static_cast<float>(y));
  out += '\n';
}

void write_plunge(std::string& out, const VCarveEmitConfig& config, float z) {
  out += "G1 Z";
  put(out, config, z);
  out += " F";
  put(out, config, config.plunge_rate);
  out += '\n';
}

void write_cut(std::string& out, const VCarveEmitConfig& config, double x, double y) {
  out += "G1 X";
  put(out, config, static_cast<float>(x));
  out += " Y";
  put(out, config, static_cast<float>(y));
  out += " F";
  put(out, config, config.feed_rate);
  out += '\n';
}

std::vector<RunSpan> deeper_spans(const std::vector<DepthSample>& run, double t0, double t1, float level) {
  std::vector<RunSpan> spans;
  if (run.empty()) return spans;
  const auto eps = static_cast<float>(0.01 * millimetre_units());
  // A sample exactly at the level counts as not below it, here and at each crossing.
  bool below = z_at(run, t0) < level;
  double start = t0;
  float lowest = std::numeric_limits<float>::infinity();
  for (double k = std::floor(t0); k < t1; k += 1.0) {
    const double a = std::max(k, t0);
    const double b = std::min(k + 1.0, t1);
    if (b <= a) continue;
    const float za = z_at(run, a);
    const float zb = z_at(run, b);
    if (below) lowest = std::min(lowest, za);
    if ((za < level) != (zb < level)) {
      // The crossing as a path parameter: between a = 3 at Z -1 and b = 4 at Z -3, level -2 is met
      // at 3.5.
      const double p = a + (b - a) * (static_cast<double>(level) - za) / (static_cast<double>(zb) - za);
      if (below) {
        if (lowest < level - eps && p > start) spans.push_back({start, p});
        below = false;
      } else {
        start = p;
        lowest = std::numeric_limits<float>::infinity();
        below = true;
      }
    }
    if (below) lowest = std::min(lowest, zb);
  }
  // A stretch still below the level at t1 has no upward crossing to close it, so it is closed here
  // under the same depth test.
  if (below && lowest < level - eps && t1 > start) spans.push_back({start, t1});
  return spans;
}

void emit_depth_sample_run(std::string& body, const std::vector<DepthSample>& samples,
                           const VCarveEmitConfig& config) {
  const std::size_t n = samples.size();
  if (n < 2) {
    emit_depth_samples(body, samples, config);
    return;
  }
  const float top = config.top_z();
  float zmin = samples.front().z;
  for (const DepthSample& s : samples) zmin = std::min(zmin, s.z);

  std::vector<float> levels;
  if (config.quality == VCarveEmitQuality::Fine) {
    // The lower bound on the step keeps it above zero, so the loop below advances even when
    // step_down is 0.
    const float step = std::max(std::fabs(config.step_down), static_cast<float>(0.05 * millimetre_units()));
    // With top 0, step 1 and zmin -2.5 the levels are -1 and -2. The remaining 0.5 is left to the
    // last level added below.
    for (float l = top - step; l > zmin + 0.0001f; l -= step) {
      if (!levels.empty() && !(l < levels.back())) break;  // the step is lost in the float's precision
      levels.push_back(l);
    }
  }
  // The final level has no floor, so its pass follows the samples' true depth. Without Fine
  // quality it is the only level and the run is cut in one pass.
  levels.push_back(-std::numeric_limits<float>::infinity());

  std::vector<DepthSample> run = samples;
  const double u = millimetre_units();
  if (n > 3 && std::hypot(run.front().x - run.back().x, run.front().y - run.back().y) <= 0.0001 * u) {
    // The repeated end has to go before the rotation, or it would end up as a double point in the
    // middle; the new first sample is then repeated to close the run again. Among equally shallow
    // samples the first one wins.
    run.pop_back();
    std::size_t best = 0;
    for (std::size_t i = 1; i < run.size(); ++i) {
      if (std::strong_order(run[i].z, run[best].z) > 0) best = i;
    }
    std::rotate(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(best), run.end());
    run.push_back(run.front());
  } else if (run.back().z < run.front().z) {
    std::reverse(run.begin(), run.end());
  }

  // Stretches that barely dip below the top are left out here. If none remain, the path stays
  // empty and nothing is written.
  const std::vector<RunSpan> tops = deeper_spans(run, 0.0, static_cast<double>(run.size() - 1), top);
  std::vector<DepthSample> path;
  double e = 0.0;
  for (std::size_t k = 0; k < tops.size(); ++k) {
    e = carve_depth_span(run, true, levels, 0, k > 0, path, tops[k].start, tops[k].end, e, top);
  }
  emit_depth_samples(body, path, config);
}

void emit_depth_samples(std::string& body, const std::vector<DepthSample>& points, const VCarveEmitConfig& config) {
  if (points.empty()) return;
  std::vector<DepthSample> kept;
  if (points.size() > 2) {
    const double theta = static_cast<double>(config.tool->included_angle_deg) * 0.017453292519943295 * 0.5;
    const double u = millimetre_units();
    const bool coarse = config.quality == VCarveEmitQuality::Coarse;
    const auto tol = static_cast<float>((coarse ? 0.3 : 0.05) * u);
    // The plan tolerance is also limited by the sideways shift that matches the depth tolerance on
    // the cone. In the finer setting a 60 degree tool gives tan(30°) * 0.05 = 0.029 mm, while a 90
    // degree tool is held at 0.04 mm.
    const double tol_xy = std::min((coarse ? 0.1 : 0.04) * u, std::tan(theta) * static_cast<double>(tol));
    const double gouge = coarse ? tol_xy : 0.002 * u;
    std::vector<char> keep(points.size(), 0);
    keep.front() = 1;
    keep.back() = 1;
    mark_depth_samples(points, 0, points.size() - 1, keep,
                       DropTolerance{tol_xy, static_cast<double>(tol), gouge, std::tan(theta)});
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (keep[i]) kept.push_back(points[i]);
    }
  } else {
    kept = points;
  }
  write_retract(body, config);
  write_rapid(body, config, kept.front().x, kept.front().y);
  write_plunge(body, config, kept.front().z);
  for (std::size_t i = 1; i < kept.size(); ++i) {
    body += "G1 X";
    put(body, config, static_cast<float>(kept[i].x));
    body += " Y";
    put(body, config, static_cast<float>(kept[i].y));
    body += " Z";
    put(body, config, kept[i].z);
    body += " F";
    put(body, config, config.feed_rate);
    body += '\n';
  }
  write_retract(body, config);
}

void emit_ring_coords(std::string& out, const std::vector<PointF64>& points, const VCarveEmitConfig& config,
                      bool approach, bool retract, float z) {
  if (points.size() < 4) return;
  if (approach) {
    write_retract(out, config);
    write_rapid(out, config, points[0].x, points[0].y);
    write_plunge(out, config, z);
  } else {
    // Without an approach, `z` goes unused: the tool must already be down at the right depth from
    // the lines before.
    write_cut(out, config, points[0].x, points[0].y);
  }
  for (std::size_t i = 1; i < points.size(); ++i) write_cut(out, config, points[i].x, points[i].y);
  if (retract) write_retract(out, config);
}

std::optional<std::vector<PointF64>> closed_ring_coords(const std::vector<PointF64>& points) {
  if (points.size() <= 2) return std::nullopt;
  std::vector<PointF64> copy = points;
  const PointF64 a = copy.front();
  const PointF64 b = copy.back();
  if (std::fabs(a.x - b.x) > 1e-9 || std::fabs(a.y - b.y) > 1e-9) {
    copy.push_back(a);
    return copy;
  }
  // Three points with equal ends only go out and back and enclose no area. An open path of three
  // points is closed to four, the least emit_ring_coords accepts.
  if (copy.size() == 3) return std::nullopt;
  return copy;
}

void emit_constant_depth_run(std::string& out, const std::vector<PointF64>& points, const VCarveEmitConfig& config,
                             float z) {
  if (points.size() < 2) return;
  write_retract(out, config);
  write_rapid(out, config, points[0].x, points[0].y);
  write_plunge(out, config, z);
  for (std::size_t i = 1; i < points.size(); ++i) write_cut(out, config, points[i].x, points[i].y);
  write_retract(out, config);
}

void emit_path_at_z(std::string& out, const std::vector<PointF64>& path, const VCarveEmitConfig& config, float z) {
  // The ends are compared exactly here, so a path whose ends differ by even a rounding error is
  // cut as an open run. A single point counts as closed and writes nothing.
  if (path.empty() || path.front() == path.back()) {
    if (auto ring = closed_ring_coords(path)) emit_ring_coords(out, *ring, config, true, true, z);
    return;
  }
  emit_constant_depth_run(out, path, config, z);
}

std::string floor_seams(const core::geometry::PolygonF64& region, const VCarveEmitConfig& config, double reach) {
  const double spacing = sample_spacing(config.quality, config.tool->diameter);
  const float span = std::max(config.depth_span(), 0.0001f);
  const float f = std::max(config.floor_depth(), 0.0f);
  const float d = std::min(span, f);
  // The floor is measured down from the start depth and never exceeds the carve's depth span:
  // start depth 1, floor depth 3 and span 5 give Z -4.
  const float z = -(std::fabs(config.start_depth) + d);
  const EdgeIndex edges(region);
  std::string out;
  std::vector<PointF64> run;
  auto flush = [&] {
    if (run.size() >= 2) emit_constant_depth_run(out, run, config, z);
    run.clear();
  };
  for (const auto& polyline : medial_axis::polylines(region, false)) {
    for (const PointF64& p : densify_polyline(polyline, spacing)) {
      // A point outside or too near a wall ends the current run, so no cut bridges the gap. A lone
      // point left between two such gaps is dropped by flush.
      if (!point_in_fill(region, p.x, p.y) || edges.distance(p.x, p.y) < reach) {
        flush();
        continue;
      }
      run.push_back(p);
    }
    flush();
  }
  // The heading goes in last so that a region without seams returns empty text.
  if (!out.empty()) out.insert(0, "(V-carve region — floor seams)\n");
  return out;
}

std::vector<RunSpan> clear_spans(const EdgeIndex& edges, double y, double x_from, double x_to, double clearance) {
  const double step_min = 0.005 * millimetre_units();
  double x = x_from;
  bool open = false;
  double start = 0.0;
  double end = 0.0;
  std::vector<RunSpan> spans;
  for (;;) {
    const double d = edges.distance(x, y);
    if (d - clearance >= 0.0) {
      if (!open) start = x;
      end = x;
      open = true;
    } else if (open) {
      spans.push_back({start, end});
      open = false;
    }
    if (x >= x_to) break;
    // The distance to a wall cannot change faster than x does, so the state holds for at least |d
    // - clearance|: with clearance 2 and distance 5 at x = 10, the row is clear up to 13. The
    // minimum step keeps the scan moving near a change, and capping at x_to makes sure the end of
    // the row is tested.
    x = std::min(x + std::max(std::fabs(d - clearance), step_min), x_to);
  }
  if (open) spans.push_back({start, end});
  std::erase_if(spans, [](const RunSpan& s) { return s.end - s.start <= 1e-6; });
  return spans;
}

}  // namespace core::gcode::vcarve
