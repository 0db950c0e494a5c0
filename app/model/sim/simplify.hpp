#pragma once
// Fewer, longer moves for the 3D view and the stock grid: runs of nearly
// colinear straight moves are merged within tolerances that keep the drawn
// path and the cut true. Also the contour classes of profiles whose body did
// not name them, the cutter shape of the toolpath's tool, and the summary
// figures of a load. Distances scale with sim_unit_scale().

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::sim {

struct MergeTolerances {
  float gap = 0.05f;
  float min_cos = 0.9975f;
  float horizontal = 0.01f;
};
// The fine tolerances of reading and the first pass, and the coarse ones of
// the repeats, at the calling thread's scale.
MergeTolerances fine_merge_tolerances();
MergeTolerances coarse_merge_tolerances();
inline constexpr std::size_t kDisplaySegmentCap = 320000;


// Every dropped point lies within `tol` horizontally, and 0.08 vertically,
// of the chord from s to e.
bool chord_keeps_vertices(const Vec3& s, const Vec3& e, const std::vector<Vec3>& points, float tol);

bool display_linear_segments_mergeable_with(const ToolpathSegment& a, const ToolpathSegment& b, float gap,
                                            float min_cos);
// The same for two moves of a list that start at `a_start` and `b_start`.
bool packed_moves_mergeable(const SegmentStore& list, const Vec3& a_start, const PackedMove& a, const Vec3& b_start,
                            const PackedMove& b, float gap, float min_cos);

// Rewrites the list in place, order kept.
void merge_near_colinear_linear_segments_for_display_with(SegmentStore& segments, float gap,
                                                          float min_cos, float tol);

// Moves [first, last) of a list, at least two, of which each may join the
// one before it. A move outside every stretch never joins a neighbour,
// whatever the tolerances, nor after contour classes are written.
struct MergeStretch {
  std::size_t first;
  std::size_t last;
};
// As long as a list can be: its memory is kept for the next load.
using MergeStretches = std::vector<MergeStretch, MoveListAllocator<MergeStretch>>;

// Whether `b`, straight after `a`, could ever join it: both straight kinds
// with the same attributes, contour classes aside.
bool moves_may_join(const ToolpathSegment& a, const ToolpathSegment& b);

// Finds the stretches of a list from its moves in order, each in its final
// form, so that a reader can find them as it writes the list.
class MergeStretchFinder {
 public:
  // Room for the stretches of a list of up to `moves` moves, each of which
  // holds two moves at least.
  void reserve(std::size_t moves) { stretches_.reserve(moves / 2 + 1); }
  // The move at `index` (from 1, rising by one) of the list, after `previous`.
  void add(std::size_t index, const SegmentStore& list, const PackedMove& previous, const PackedMove& s) {
    // Most moves of a large load are arc pieces and rapids.
    if (straight_kind(previous.kind) && straight_kind(s.kind)) add_straight(index, list, previous, s);
  }
  MergeStretches finish() { return std::move(stretches_); }

 private:
  static bool straight_kind(SimMoveKind kind) { return kind == SimMoveKind::Linear || kind == SimMoveKind::LinearZ; }
  void add_straight(std::size_t index, const SegmentStore& list, const PackedMove& previous, const PackedMove& s);

  MergeStretches stretches_;
};

// The pass after reading: once with the fine tolerances, then with the
// coarse ones while above the cap and a pass still shortens the list.
// Passes only look into the stretches, and a repeat only into those the
// pass before shortened; the result is that of whole passes.
void simplify_for_display(SegmentStore& segments);
// The same with the stretches a finder found over the list.
void simplify_for_display(SegmentStore& segments, MergeStretches stretches);

// Outer contour and holes of profiles whose moves carry no level.
void classify_contours_for_segments(SegmentStore& segments, bool project_is_inch);

// A run of cuts that takes a contour class: its first and last move and
// whether it is a hole.
struct ClassedRun {
  std::size_t first;
  std::size_t last;
  bool hole;
};

// Finds the runs of cuts of a list from its moves in order, each in its
// final form, so that a reader can find them as it writes the list.
class ContourRunFinder {
 public:
  explicit ContourRunFinder(bool project_is_inch);
  // The move at `index`, which starts at `start`; indices rise by one
  // from 0.
  void add(std::size_t index, const Vec3& start, const PackedMove& s, const MoveAttributes& attributes);
  // The runs whose moves carry no level, in the order of the list; none
  // when there are fewer than two runs.
  std::vector<ClassedRun> finish();

 private:
  // From the first to the last cut; the rapids inside are not part of it.
  struct Run {
    std::size_t first;
    std::size_t last;
    bool has_level;
    float x0, y0, x1, y1;
    float end_x, end_y;  // of the last cut
  };
  float break_distance_;
  std::vector<Run> runs_;
  std::optional<Run> open_;
};

// The classes, then the pass after reading, with the classes written in
// the merging sweep: the same as one after the other.
void classify_and_simplify_for_display(SegmentStore& segments, bool project_is_inch);
// The same with the classes and stretches the finders found over the list.
void classify_and_simplify_for_display(SegmentStore& segments, std::vector<ClassedRun> classes,
                                       MergeStretches stretches);

// Gives the moves the cone or ball of the toolpath's tool where the body
// carried none.
void apply_shaped_cutter_from_sidebar(SegmentStore& segments, const toolpath_model::Toolpath& toolpath);

// The toolpath's main tool is a V-bit by the rule of the cutter shape (a
// V-carve: its carve pass on).
bool sidebar_tool_is_vbit(const toolpath_model::Toolpath& toolpath);

struct LoadSummary {
  Vec3 bounds_min{-50.0f, -50.0f, 0.0f};
  Vec3 bounds_max{50.0f, 50.0f, 10.0f};
  bool spindle_varies = false;
  float laser_power_reference = 1.0f;
  std::uint32_t max_spindle = 0;
};

// The box with its margin, the varying-spindle flag (laser machines without
// a raster preview) and the laser power reference.
LoadSummary summarize_segments(const SegmentStore& segments, bool project_is_inch,
                               bool laser_machine, bool raster_preview, std::uint32_t max_spindle);

}  // namespace app::sim
