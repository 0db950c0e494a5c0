#pragma once
// Fluting: a groove cut along each path of a toolpath's shapes, its depth
// following a profile along the path: a taper over the whole length, or a
// ramp in at the start (and optionally out at the end) to the full depth,
// straight or cosine-eased; optionally in several passes of growing depth,
// every other pass running back the way the previous one came.
//
// Depths are positive numbers measured downward; the passes carry them as
// negative Z. Every number of a fluting body, the F word included, carries 3
// decimals in millimetre projects and 4 in inch projects.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/point.hpp"
#include "core_types/units.hpp"

namespace core::gcode::fluting {

using Point = core::geometry::PointF32;
// One point of a pass: z negative below the work surface.
using PassPoint = core_types::point::Point3D;
using FlutePass = std::vector<PassPoint>;

// Project units per millimetre: smooth ramps are sampled every 0.25 mm
// whatever the unit.
constexpr float unit_scale(bool inch) { return inch ? core_types::units::kInchesPerMillimetre<float> : 1.0f; }

// The depth of a flute along one path.
struct FluteProfile {
  float start_depth = 0.0f;
  float full_depth = 0.0f;
  float length = 0.0f;       // the path length
  float ramp_length = 0.0f;  // the whole length for a full-length taper
  core::project_store::FluteType ramp_ends = core::project_store::FluteType::FullLength;
  bool smooth = false;  // cosine-eased ramps

  // The profile of a path of `length` under `settings`: the stored ramp
  // length kept within the path (within each half when both ends ramp).
  static FluteProfile for_path(const core::project_store::FlutingSettings& settings, float start_depth,
                               float full_depth, float length);

  // The depth at distance `s` along the path, `s` held within the path.
  float depth_at(float s) const;
};

// A path's points with the path length from the first point to each.
struct Walk {
  std::vector<Point> points;
  std::vector<float> lengths;  // lengths[0] is 0

  explicit Walk(std::vector<Point> path_points);

  float total_length() const { return lengths.empty() ? 0.0f : lengths.back(); }

  // The point at path length `s`, interpolated between the points around it
  // (the nearest end beyond either end).
  Point point_at(float s) const;
};

// The depth caps of the passes, increasing: the shallower of `a` and `b`
// plus `step`, plus two steps, … while below the deeper one (at most 10000),
// then the deeper one. A single cap at the deeper depth when `multi_pass` is
// off, the step is not above 1e-5 or the depths are that close.
std::vector<float> pass_levels(bool multi_pass, float a, float b, float step);

// The passes of one path (points in order, `closed` when the last joins back
// to the first). Points within 1e-5 of the one before are dropped; a closed
// path of three points or more runs back to its first point. Each pass is
// sampled at the path's points, the ends of the ramps, the points where a
// ramp crosses a cap and, for smooth ramps, every 0.25 mm (8 to 256 samples
// per ramp), and loses the points that lie on a straight line between their
// neighbours. No passes for a path with fewer than two distinct points or no
// length.
std::vector<FlutePass> flute_passes(std::vector<Point> points, bool closed,
                                    const core::project_store::FlutingSettings& settings, float start_depth,
                                    float full_depth, float step_down, float unit_scale);

// Writes the passes of the paths of one fluting toolpath. Between paths, and
// between passes that do not start where the previous pass of the same path
// ended, the tool retracts to the safe height, moves over and plunges; a pass
// that starts where the previous one ended only feeds to its new depth.
class FluteBodyWriter {
 public:
  FluteBodyWriter(const core::project_store::FlutingParams& params, bool inch, float safe_z);

  // Cuts one path.
  void add_path(std::vector<Point> points, bool closed);

  // The body, with the final retract when anything was cut; "" otherwise.
  std::string finish() &&;

 private:
  void number(float value);
  void g0_z(float z);
  void g1_z(float z, float feed);

  core::project_store::FlutingSettings settings_;
  float start_depth_;
  float full_depth_;
  float step_down_;
  float feed_rate_;
  float plunge_rate_;
  float unit_scale_;
  float safe_z_;
  std::uint64_t decimals_;
  std::string out_;
};

// The body of a fluting toolpath over the sheet's shapes: every path of each
// of its shapes (rings and strokes flattened into world polylines, in shape
// order) cut as above, ending with a retract to `safe_z`. Shape indices out
// of range are passed over. Any other kind of toolpath, and one that cuts
// nothing, gives "".
std::string generate_fluting_gcode(const core::project_store::Toolpath& toolpath,
                                   std::span<const core::drawing::Shape> shapes, bool inch, float safe_z);

}  // namespace core::gcode::fluting
