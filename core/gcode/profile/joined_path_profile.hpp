#pragma once
// Joined paths of lines and arcs cut with their arcs kept as arc moves: on
// the line, or offset by the cutter radius with neighbours trimmed where they
// cross and gaps bridged; and their points for offsetting and filling.
//
// A source arc with `clockwise` set sweeps counter-clockwise in the drawing
// (y up) and is written "G3"; a clear flag sweeps clockwise, "G2".

#include <string>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::gcode {
struct GCodeConfig;
}

namespace core::gcode::profile::joined_path_profile {

using core::drawing::JoinedPathSegment;
using core::geometry::PointF32;
using core::shape_fill::sample_joined_path_points;

// One piece of the compensated path: a line from `start` to `end`, or an arc
// about `centre` whose `clockwise` flag writes "G2".
struct CompSeg {
  bool is_arc = false;
  bool clockwise = false;
  PointF32 centre;
  float radius = 0.0f;
  PointF32 start;
  PointF32 end;
  // An arc of more than half a turn: one that ends where it starts is a
  // whole circle rather than no move.
  bool long_way = false;
};

// Points for an offset of the path: lines as in the plain sampling; every arc
// gets a point `spacing` along it from both ends and at most 7.5° between
// all its points, closer where a positive `tolerance` (in the path's unit)
// needs it so that the chords stray no more than that from the arc, and
// ends exactly at its end. Spacing 0 or less gives the plain sampling
// with the same tolerance.
std::vector<PointF32> sample_joined_path_points_for_clipper_offset(const std::vector<JoinedPathSegment>& segments,
                                                                   float spacing, float tolerance);

// The path itself: "G1 X Y F" to each line's end, one "G2"/"G3" move to each
// arc's end (I and J from the arc's own start). A closed path ends exactly at
// its first point. The caller has moved the tool to the first point.
std::string generate_joined_path_online_gcode(const std::vector<JoinedPathSegment>& segments,
                                              const gcode::GCodeConfig& config, bool closed);

struct CompensatedPath {
  std::string text;
  PointF32 start;  // where the text begins; the caller moves the tool there
};

// The path offset by the cutter radius to the cut side (for a closed path,
// to the outside of the loop for Outside cuts whichever way it runs). Each
// line and arc is offset, neighbours are trimmed at their crossing nearest to
// the joint, and joints without a crossing get a connector: two lines meeting
// where the tangents cross for Inside cuts, an arc round the joint otherwise.
// With `reverse` the path runs the other way.
CompensatedPath generate_compensated_joined_path_gcode(const std::vector<JoinedPathSegment>& segments,
                                                       const gcode::GCodeConfig& config, bool closed, bool reverse);

// Where the infinite line through p1 and p2 meets the circle: none, one
// (touching) or two points.
std::vector<PointF32> line_circle_intersections(PointF32 p1, PointF32 p2, PointF32 centre, float radius);

}  // namespace core::gcode::profile::joined_path_profile
