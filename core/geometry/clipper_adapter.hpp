#pragma once
// Integer polygon clipping and offsetting for the geometry kernel, served by
// Clipper 1 (the packaged polyclipping library). This is the only place that
// talks to that library.
//
// What this adapter adds to Clipper 1:
//  - a Bevel join, built here: rings are offset to both sides with each
//    convex corner cut by the chord between its two offset points, and open
//    paths become the union of butt-ended edge strips, the triangle at every
//    inner vertex and their end caps;
//  - coordinates are clamped into the library's range instead of making it
//    throw, and nothing here ever throws: a library failure gives an empty
//    result;
//  - an offset whose delta is below half an integer unit returns the input
//    paths unchanged, open ones included (Clipper 1 would drop open paths);
//  - open paths and joined rings are offset by the magnitude of the delta;
//  - polygon offsets keep the turn of the input: when its outer rings run
//    clockwise, so do the outer rings of the result (holes the other way).
//    Joined rings and open paths give counter-clockwise outer rings.
// Round joins take Clipper 1's step rule for the arc tolerance; the round
// ends of beveled open paths are discs built here with a step rule of their
// own, so the two may place a different number of vertices on one radius.

#include <cstdint>

#include "core/geometry/polygon.hpp"

namespace core::geometry::clipper {

enum class ClipType : std::uint8_t { Intersection, Union, Difference, Xor };
enum class FillRule : std::uint8_t { EvenOdd, NonZero, Positive, Negative };
// The codes are those join_type_from_code and end_type_from_code read; they
// never change.
enum class JoinType : std::uint8_t { Square = 0, Bevel = 1, Round = 2, Miter = 3 };
enum class EndType : std::uint8_t { Polygon = 0, Joined = 1, Butt = 2, Square = 3, Round = 4 };

// Largest coordinate magnitude handed to the library. It leaves room for
// offsets to grow a path without leaving the library's range.
inline constexpr std::int64_t kMaxCoordinate = 0x3FFFFFFFFFFFFFFFLL / 4;

// Boolean operation of the subjects and clips (all treated as closed paths).
// Result paths have positive area for outer boundaries and negative for holes.
IntPaths boolean_op(ClipType type, const IntPaths& subjects, const IntPaths& clips, FillRule fill);

IntPaths union_paths(const IntPaths& subjects, FillRule fill);

// Offsets every path by delta (integer units; outward for positive delta on
// polygons, whichever way they turn). Miter limit is a multiple of delta; the
// arc tolerance is in integer units, 0 or less meaning the library default.
// Polygon results turn as the input's outer ring does.
IntPaths inflate_paths(const IntPaths& paths, double delta, JoinType join, EndType end, double miter_limit,
                       double arc_tolerance);

// Signed area of a closed integer path (positive counter-clockwise, y up).
double path_area(const IntPath& path);

// The library's share of a larger piece of work, for benchmarks. While
// counting is on, every clipping or offset call adds the CPU time its thread
// spent in the library to one process-wide total (threads summed). Off by
// default: it costs two clock readings per call.
void count_library_time(bool on);
// The total so far, in seconds.
double library_seconds();

}  // namespace core::geometry::clipper
