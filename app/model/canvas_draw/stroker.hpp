#pragma once
// Paths of straight segments and their strokes: the outline of a line of
// constant width as indexed triangles. Curves never reach this file; the
// shape tessellator samples them into segments first.
//
// The stroke of each segment is a quad of its own. Joins fill the wedge
// on the outer side of a turn (round: a fan, miter: up to the miter point
// while it stays within the miter limit, else a bevel); caps close the
// ends of open sub-paths. The inner side of a turn is covered twice, which
// opaque strokes do not show. Joins and caps begin on the quads' own corner
// vertices (and end on one when they reach it to the bit), so that a
// stroke holds no two vertices for one point there.

#include <cstdint>
#include <span>
#include <vector>

#include "app/model/canvas_draw/mesh.hpp"
#include "core/geometry/polygon.hpp"
#include "core_types/result.hpp"

namespace app::canvas_draw {

using core::geometry::PointF32;

// One run of connected segments.
struct SubPath {
  std::vector<PointF32> points;
  bool closed = false;
  bool operator==(const SubPath&) const = default;
};

// Any number of sub-paths, drawn together.
struct OutlinePath {
  std::vector<SubPath> sub_paths;
  bool empty() const { return sub_paths.empty(); }
  bool operator==(const OutlinePath&) const = default;
};

// Builds an OutlinePath one point at a time: begin, line to, end. A
// begin while a sub-path is open ends that one open first; a line to
// without an open sub-path begins one at its point.
class PathBuilder {
 public:
  void begin(PointF32 p);
  void line_to(PointF32 p);
  // Ends the open sub-path (closed or not); nothing when none is open.
  void end(bool close);
  bool is_open() const { return open_; }
  // The last point of the open sub-path; only meaningful while open.
  PointF32 current() const { return path_.sub_paths.back().points.back(); }
  // Ends an open sub-path (open) and hands the path over.
  OutlinePath build();

 private:
  OutlinePath path_;
  bool open_ = false;
};

enum class LineCap : std::uint8_t { Butt, Round };
enum class LineJoin : std::uint8_t { Miter, Round };

struct StrokeOptions {
  float line_width = 1.0f;   // full width
  float miter_limit = 4.0f;  // miter length / half width beyond which a miter becomes a bevel
  float tolerance = 0.1f;    // largest distance of a round join's or cap's chord from its arc
  LineCap cap = LineCap::Round;
  LineJoin join = LineJoin::Round;
};

// Appends the stroke of `path` to `out` in `color`, its indices counted
// from the vertices `out` already holds. Fails, leaving `out` as it was, when the
// width or tolerance is not a positive finite number, a point is not
// finite, or the positions would outgrow 32-bit indices. A sub-path of
// one distinct point becomes a dot with round caps and nothing with butt
// caps.
core_types::Status stroke_path(const OutlinePath& path, const StrokeOptions& options, Rgba color,
                               TessellatedMesh& out);

// The number of chords a round join or cap uses for `angle` radians at
// half width `half_width`: at least 1, at most 64.
std::uint32_t round_segments(float angle, float half_width, float tolerance);

}  // namespace app::canvas_draw
