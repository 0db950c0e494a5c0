#include "app/model/sim/simplify.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

#include "core/gcode/motion/vbit.hpp"

namespace app::sim {

namespace {

using toolpath_model::ToolInfo;
using toolpath_model::ToolType;

constexpr float kRampTolerance = 0.08f;

// Either form of a move: a value or a packed move.
template <class Move>
float horizontal_length_sq(const Move& s) {
  const float dx = s.end[0] - s.start[0];
  const float dy = s.end[1] - s.start[1];
  return dx * dx + dy * dy;
}

template <class Move>
bool straight_for_merge(const Move& s) {
  if (s.kind == SimMoveKind::Linear) return true;
  return s.kind == SimMoveKind::LinearZ && horizontal_length_sq(s) > 1e-8f;
}

float norm3(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

bool looks_ball(const ToolInfo& tool) {
  const bool end_mill_name = ToolInfo::name_looks_like_end_mill(tool.name);
  const bool ball_name = ToolInfo::name_looks_like_ball_nose(tool.name);
  switch (tool.tool_type) {
    case ToolType::ball_nose:
      return true;
    case ToolType::tapered_ball_nose:
      return end_mill_name && ball_name;
    default:
      return ball_name;
  }
}

float valid_angle(float angle) { return std::isfinite(angle) && angle > 0.001f ? angle : 0.0f; }

// How the moves of a list use each attribute set.
struct SetUse {
  static constexpr std::uint8_t kAny = 1;
  static constexpr std::uint8_t kCut = 2;
  std::vector<std::uint8_t> of_set;

  explicit SetUse(const SegmentStore& segments) : of_set(segments.attribute_set_count(), 0) {
    for (const PackedMove& m : segments.moves()) {
      of_set[m.attributes] |= static_cast<std::uint8_t>(kAny | (is_cutting(m.kind) ? kCut : 0));
    }
  }
  // Some move, or some cut with `use` kCut, holds a set for which `test` holds.
  template <class F>
  bool any(const SegmentStore& segments, std::uint8_t use, F&& test) const {
    for (std::uint32_t i = 0; i < of_set.size(); ++i) {
      if ((of_set[i] & use) != 0 && test(segments.attribute_set(i))) return true;
    }
    return false;
  }
};

void ball_path(SegmentStore& segments, const SetUse& use, float diameter) {
  if (!(diameter > 0.0f)) return;
  if (use.any(segments, SetUse::kAny, [](const MoveAttributes& a) { return a.ball_diameter.has_value(); })) return;
  segments.rewrite_attribute_sets([&](MoveAttributes& a) {
    a.ball_diameter = diameter;
    a.vbit.reset();
  });
}

// A view of either form of a move for the merge test.
struct MergeSide {
  Vec3 start;
  const Vec3& end;
  SimMoveKind kind;
  bool hole;
  bool laser_line;
  const MoveAttributes& attributes;
};

MergeSide merge_side(const ToolpathSegment& s) { return {s.start, s.end, s.kind, s.hole, s.laser_line, s}; }
MergeSide merge_side(const SegmentStore& list, const Vec3& start, const PackedMove& m) {
  return {start, m.end, m.kind, m.hole(), m.laser_line(), list.attributes(m)};
}

bool vbit_ramp_holds(const MergeSide& a, const MergeSide& b) {
  const auto& cone_a = a.attributes.vbit;
  const auto& cone_b = b.attributes.vbit;
  if (!cone_a || !cone_b || !(*cone_a == *cone_b)) return false;
  const float dx = b.end[0] - a.start[0];
  const float dy = b.end[1] - a.start[1];
  const float d2 = dx * dx + dy * dy;
  float deviation = 0.0f;
  if (d2 <= 1e-10f) {
    deviation = a.end[2] - b.end[2];
  } else {
    const float t =
        std::clamp((dx * (a.end[0] - a.start[0]) + dy * (a.end[1] - a.start[1])) / d2, 0.0f, 1.0f);
    deviation = a.end[2] - (a.start[2] + (b.end[2] - a.start[2]) * t);
  }
  return std::fabs(deviation) <= kRampTolerance * sim_unit_scale();
}

// Two moves of one attribute set are alike, unless the set holds a cone
// with a NaN that makes it unequal to itself.
bool alike_as_one_set(const MoveAttributes& x) { return !x.vbit || *x.vbit == *x.vbit; }

// The attributes the merge compares are alike, contour classes aside.
// `one_set`: both moves hold the same set of a list.
bool alike_but_class(const MergeSide& a, const MergeSide& b, bool one_set) {
  const MoveAttributes& x = a.attributes;
  const MoveAttributes& y = b.attributes;
  if (a.laser_line != b.laser_line) return false;
  if (one_set && alike_as_one_set(x)) return true;
  return !(x.pocket_pass != y.pocket_pass || x.spindle != y.spindle || x.fill_power != y.fill_power ||
           x.vbit != y.vbit || x.ball_diameter != y.ball_diameter);
}

bool same_class(const MergeSide& a, const MergeSide& b) {
  return a.hole == b.hole && a.attributes.contour_level == b.attributes.contour_level;
}

// The geometric part of the merge test.
bool joint_keeps_the_path(const MergeSide& a, const MergeSide& b, float gap, float min_cos) {
  if (!(norm3(minus(b.start, a.end)) <= gap)) return false;
  if (!vbit_ramp_holds(a, b)) {
    if (!(std::fabs(a.start[2] - a.end[2]) <= gap) || !(std::fabs(b.start[2] - b.end[2]) <= gap) ||
        !(std::fabs(a.end[2] - b.end[2]) <= gap)) {
      return false;
    }
  }
  const Vec3 u = minus(a.end, a.start);
  const Vec3 v = minus(b.end, b.start);
  const float lu = norm3(u);
  const float lv = norm3(v);
  if (lu > 1e-6f && lv > 1e-6f) {
    const float cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv);
    if (!(cosine >= min_cos)) return false;
  }
  return true;
}

// Every test must pass; the cheap comparisons of attributes go first.
bool mergeable(const MergeSide& a, const MergeSide& b, float gap, float min_cos, bool one_set = false) {
  if (!straight_for_merge(a) || !straight_for_merge(b)) return false;
  if (!same_class(a, b) || !alike_but_class(a, b, one_set)) return false;
  return joint_keeps_the_path(a, b, gap, min_cos);
}

}  // namespace

MergeTolerances fine_merge_tolerances() {
  const float scale = sim_unit_scale();
  return {0.05f * scale, 0.9975f, 0.01f * scale};
}

MergeTolerances coarse_merge_tolerances() {
  const float scale = sim_unit_scale();
  return {0.12f * scale, 0.985f, 0.05f * scale};
}

bool chord_keeps_vertices(const Vec3& s, const Vec3& e, const std::vector<Vec3>& points, float tol) {
  const float dx = e[0] - s[0];
  const float dy = e[1] - s[1];
  const float d2 = dx * dx + dy * dy;
  const float z_tol = kRampTolerance * sim_unit_scale();
  for (const Vec3& p : points) {
    const float t = d2 <= 1e-12f ? 0.0f : std::clamp((dx * (p[0] - s[0]) + dy * (p[1] - s[1])) / d2, 0.0f, 1.0f);
    const float qx = s[0] + dx * t;
    const float qy = s[1] + dy * t;
    if (!(std::hypot(p[0] - qx, p[1] - qy) <= tol)) return false;
    if (!(std::fabs(p[2] - (s[2] + (e[2] - s[2]) * t)) <= z_tol)) return false;
  }
  return true;
}

bool display_linear_segments_mergeable_with(const ToolpathSegment& a, const ToolpathSegment& b, float gap,
                                            float min_cos) {
  return mergeable(merge_side(a), merge_side(b), gap, min_cos);
}

bool packed_moves_mergeable(const SegmentStore& list, const Vec3& a_start, const PackedMove& a, const Vec3& b_start,
                            const PackedMove& b, float gap, float min_cos) {
  return mergeable(merge_side(list, a_start, a), merge_side(list, b_start, b), gap, min_cos,
                   a.attributes == b.attributes);
}

namespace {

bool straight_kind(SimMoveKind kind) { return kind == SimMoveKind::Linear || kind == SimMoveKind::LinearZ; }

// Merging keeps the kind and attributes of a move's first piece, and
// contour classes only ever set the level and hole, so a pair that fails
// here fails the full test in every pass.
bool sides_may_join(const MergeSide& a, const MergeSide& b, bool one_set) {
  return straight_kind(a.kind) && straight_kind(b.kind) && alike_but_class(a, b, one_set);
}

}  // namespace

bool moves_may_join(const ToolpathSegment& a, const ToolpathSegment& b) {
  return sides_may_join(merge_side(a), merge_side(b), false);
}

void MergeStretchFinder::add_straight(std::size_t index, const SegmentStore& list, const PackedMove& previous,
                                      const PackedMove& s) {
  // Only kinds and attributes are compared: the starts play no part.
  if (!sides_may_join(merge_side(list, previous.end, previous), merge_side(list, s.end, s),
                      previous.attributes == s.attributes)) {
    return;
  }
  if (!stretches_.empty() && stretches_.back().last == index) {
    stretches_.back().last = index + 1;
  } else {
    stretches_.push_back({index - 1, index + 1});
  }
}

namespace {

// One greedy merging pass fed with moves in order: each joins the move
// being built when the pair may merge and the chord keeps every corner
// dropped so far, else it starts the next one. The result is written over
// the list from its front, never past the move being fed.
//
// A move built starts where its first piece does and ends where its last
// one does, so it starts at the end of the move built before it exactly
// when its first piece started at the end of the piece before: the flags
// of kept-aside starts carry over with the first pieces. The starts of the
// moves fed are read from a table and those of the moves built written in
// order, to another table or over the same one: a pass builds no more of
// them than it has read.
class GreedyMerge {
 public:
  GreedyMerge(SegmentStore& segments, float gap, float min_cos, float tol)
      : list_(segments), segments_(segments.moves()), gap_(gap), min_cos_(min_cos), tol_(tol) {}

  // The tables of the kept-aside starts of the moves fed, read from the
  // first, and of the moves built, written from its end (from the first
  // when it is the same table). `in_written`, when set, counts the starts
  // of `in` that hold, as another pass writes them.
  void set_starts(const OwnStarts* in, OwnStarts* out, const std::size_t* in_written = nullptr) {
    in_ = in;
    in_at_ = 0;
    in_written_ = in_written;
    out_ = out;
    out_at_ = out == in ? 0 : out->size();
  }

  void feed(const PackedMove& next) {
    const Vec3 start = next.own_start() ? (*in_)[in_at_++].start : in_previous_end_;
    in_previous_end_ = next.end;
    if (count_ > floor_) {
      PackedMove& built = segments_[count_ - 1];
      const MergeSide a = merge_side(list_, built_start_, built);
      const MergeSide b = merge_side(list_, start, next);
      // Most moves of a large load are arc pieces and rapids, which never
      // merge; they are passed over before the full test.
      if (straight_for_merge(b) && straight_for_merge(a) && may_merge(a, b, built.attributes == next.attributes)) {
        dropped_.push_back(built.end);
        if (chord_keeps_vertices(built_start_, next.end, dropped_, tol_)) {
          built.end = next.end;
          return;
        }
      }
      dropped_.clear();
    }
    if (next.own_start()) write_start({count_, start});
    built_start_ = start;
    PackedMove& slot = segments_[count_];
    if (&slot != &next) slot = next;
    ++count_;
  }

  // Set while the moves fed are those of one stretch, whose attributes
  // but the contour class are known to be alike.
  void set_within_stretch(bool within) { within_stretch_ = within; }

  // The move fed next joins none before it.
  void start_fresh() {
    floor_ = count_;
    dropped_.clear();
  }

  // Hands on the `n` moves from `from` on, which join no neighbour.
  void pass_on(std::size_t from, std::size_t n) {
    if (n != 0) {
      in_previous_end_ = segments_[from + n - 1].end;
      // A table written over in place holds, past what the pass before
      // has written, starts that pass read and did not keep.
      const std::size_t written = in_written_ != nullptr ? *in_written_ : in_->size();
      for (; in_at_ < written && (*in_)[in_at_].index < from + n; ++in_at_) {
        write_start({(*in_)[in_at_].index - from + count_, (*in_)[in_at_].start});
      }
    }
    if (from != count_) {
      const auto source = segments_.begin() + static_cast<std::ptrdiff_t>(from);
      std::move(source, source + static_cast<std::ptrdiff_t>(n),
                segments_.begin() + static_cast<std::ptrdiff_t>(count_));
    }
    count_ += n;
    start_fresh();
  }

  // Builds afresh from `at` on, over moves from there on.
  void restart_at(std::size_t at) {
    count_ = at;
    in_at_ = static_cast<std::size_t>(
        std::lower_bound(in_->begin(), in_->end(), at,
                         [](const OwnStart& own, std::size_t index) { return own.index < index; }) -
        in_->begin());
    if (at != 0) in_previous_end_ = segments_[at - 1].end;
    out_at_ = out_ == in_ ? in_at_ : out_->size();
    start_fresh();
  }

  // Moves built so far, the last still open.
  std::size_t count() const { return count_; }
  // Kept-aside starts read and written so far.
  std::size_t starts_read() const { return in_at_; }
  std::size_t starts_written() const { return out_at_; }
  const std::size_t* starts_written_counter() const { return &out_at_; }

 private:
  const SegmentStore& list_;
  MoveList& segments_;
  float gap_;
  float min_cos_;
  float tol_;
  std::size_t count_ = 0;
  std::size_t floor_ = 0;  // moves below this one are closed
  bool within_stretch_ = false;
  std::vector<Vec3> dropped_;
  const OwnStarts* in_ = nullptr;
  std::size_t in_at_ = 0;
  const std::size_t* in_written_ = nullptr;
  OwnStarts* out_ = nullptr;
  std::size_t out_at_ = 0;
  Vec3 in_previous_end_{0.0f, 0.0f, 0.0f};  // of the last move fed
  Vec3 built_start_{0.0f, 0.0f, 0.0f};      // of the move being built

  void write_start(const OwnStart& own) {
    if (out_at_ < out_->size()) {
      (*out_)[out_at_] = own;
    } else {
      out_->push_back(own);
    }
    ++out_at_;
  }

  bool may_merge(const MergeSide& a, const MergeSide& b, bool one_set) const {
    if (!within_stretch_) return mergeable(a, b, gap_, min_cos_, one_set);
    return same_class(a, b) && joint_keeps_the_path(a, b, gap_, min_cos_);
  }
};

}  // namespace

void merge_near_colinear_linear_segments_for_display_with(SegmentStore& segments, float gap, float min_cos,
                                                          float tol) {
  GreedyMerge pass(segments, gap, min_cos, tol);
  pass.set_starts(&segments.own_starts(), &segments.own_starts());
  for (const PackedMove& s : segments.moves()) pass.feed(s);
  segments.own_starts().resize(pass.starts_written());
  segments.shrink_to(pass.count());
}

ContourRunFinder::ContourRunFinder(bool project_is_inch)
    : break_distance_(project_is_inch ? 0.19685039f : 5.0f) {}

void ContourRunFinder::add(std::size_t index, const Vec3& start, const PackedMove& s,
                           const MoveAttributes& attributes) {
  if (is_cutting(s.kind)) {
    if (!open_) {
      const float inf = std::numeric_limits<float>::infinity();
      open_ = Run{index, index, false, inf, inf, -inf, -inf, 0.0f, 0.0f};
    }
    Run& run = *open_;
    run.last = index;
    if (attributes.contour_level) run.has_level = true;
    run.x0 = std::min({run.x0, start[0], s.end[0]});
    run.x1 = std::max({run.x1, start[0], s.end[0]});
    run.y0 = std::min({run.y0, start[1], s.end[1]});
    run.y1 = std::max({run.y1, start[1], s.end[1]});
    run.end_x = s.end[0];
    run.end_y = s.end[1];
    return;
  }
  if (open_ && std::hypot(start[0] - open_->end_x, start[1] - open_->end_y) > break_distance_) {
    runs_.push_back(*open_);
    open_.reset();
  }
}

std::vector<ClassedRun> ContourRunFinder::finish() {
  if (open_) runs_.push_back(*open_);
  open_.reset();
  if (runs_.size() < 2) return {};
  struct Boxed {
    std::size_t run;
    float area;
  };
  std::vector<Boxed> boxed;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const Run& run = runs_[r];
    if (!run.has_level) boxed.push_back({r, (run.x1 - run.x0) * (run.y1 - run.y0)});
  }
  std::stable_sort(boxed.begin(), boxed.end(), [](const Boxed& a, const Boxed& b) { return a.area > b.area; });
  std::vector<ClassedRun> classed;
  classed.reserve(boxed.size());
  for (std::size_t k = 0; k < boxed.size(); ++k) {
    classed.push_back({runs_[boxed[k].run].first, runs_[boxed[k].run].last, k != 0});
  }
  std::sort(classed.begin(), classed.end(), [](const ClassedRun& a, const ClassedRun& b) { return a.first < b.first; });
  return classed;
}

namespace {

std::vector<ClassedRun> contour_classes_of(const SegmentStore& segments, bool project_is_inch) {
  ContourRunFinder finder(project_is_inch);
  segments.for_each_move([&](std::size_t i, const Vec3& start, const PackedMove& m) {
    finder.add(i, start, m, segments.attributes(m));
  });
  return finder.finish();
}

// Gives the moves of classed runs their class, called for every move in
// the order of the list.
class ContourClassWriter {
 public:
  ContourClassWriter(SegmentStore& list, std::vector<ClassedRun> runs) : list_(list), runs_(std::move(runs)) {}

  // Moves [first, last); ranges come in the order of the list.
  void write(MoveList& segments, std::size_t first, std::size_t last) {
    std::size_t index = first;
    while (index < last) {
      while (next_ < runs_.size() && runs_[next_].last < index) ++next_;
      if (next_ == runs_.size()) return;
      const ClassedRun& run = runs_[next_];
      index = std::max(index, run.first);
      const std::size_t stop = std::min(last, run.last + 1);
      for (; index < stop; ++index) write_one(segments[index], run.hole);
    }
  }

 private:
  void write_one(PackedMove& s, bool hole) {
    if (!is_cutting(s.kind)) return;
    const MoveAttributes& held = list_.attributes(s);
    if (held.contour_level || held.pocket_pass) return;
    // Neighbouring moves mostly share their set: the classed set of the
    // last one is kept at hand.
    if (!last_ || last_->from != s.attributes || last_->hole != hole) {
      MoveAttributes classed = held;
      classed.contour_level = hole ? 1 : 0;
      last_ = Classed{s.attributes, hole, list_.intern(classed)};
    }
    s.attributes = last_->to;
    s.flags = static_cast<std::uint8_t>((s.flags & PackedMove::kOwnStart) | packed_move_flags(hole, s.laser_line()));
  }

  struct Classed {
    std::uint32_t from;
    bool hole;
    std::uint32_t to;
  };
  SegmentStore& list_;
  std::vector<ClassedRun> runs_;
  std::size_t next_ = 0;
  std::optional<Classed> last_;
};

}  // namespace

void classify_contours_for_segments(SegmentStore& segments, bool project_is_inch) {
  ContourClassWriter writer(segments, contour_classes_of(segments, project_is_inch));
  writer.write(segments.moves(), 0, segments.size());
}

namespace {

MergeStretches merge_stretches_of(const SegmentStore& segments) {
  MergeStretchFinder finder;
  const MoveList& moves = segments.moves();
  for (std::size_t i = 1; i < moves.size(); ++i) finder.add(i, segments, moves[i - 1], moves[i]);
  return finder.finish();
}

// The display merges, each move first given its contour class when
// `classes` is set.
//
// Stretches are independent: the move before a stretch and the one after
// it join nothing, so a pass over the list is a pass over each stretch,
// the moves between them handed on as they are. A stretch a pass leaves as
// it was is left as it is by every later pass with the same tolerances.
//
// The fine pass and the first coarse one run as one sweep: a move the fine
// pass has closed is final and goes on to the coarse pass, which only runs
// when the fine one leaves more than the cap; it joins in once the fine
// pass has closed that many moves, starting with those. The stretches are
// rewritten in the places of the fine result, then of the coarse one.
class DisplaySimplifier {
 public:
  DisplaySimplifier(SegmentStore& list, MergeStretches& stretches, ContourClassWriter* classes)
      : list_(list),
        segments_(list.moves()),
        stretches_(stretches),
        classes_(classes),
        fine_(list, fine_merge_tolerances().gap, fine_merge_tolerances().min_cos,
              fine_merge_tolerances().horizontal),
        coarse_tolerances_(coarse_merge_tolerances()),
        coarse_(list, coarse_tolerances_.gap, coarse_tolerances_.min_cos, coarse_tolerances_.horizontal) {
    // Both passes are only ever fed the moves of stretches.
    fine_.set_within_stretch(true);
    coarse_.set_within_stretch(true);
    // Both rewrite the table of kept-aside starts in place: the coarse
    // pass reads only what the fine one has written, and writes behind.
    fine_.set_starts(&list.own_starts(), &list.own_starts());
    coarse_.set_starts(&list.own_starts(), &list.own_starts(), fine_.starts_written_counter());
  }

  void run() {
    std::size_t at = 0;
    for (std::size_t k = 0; k < stretches_.size(); ++k) {
      const MergeStretch stretch = stretches_[k];
      hand_on(at, stretch.first);
      stretches_[k].first = fine_.count();
      fine_started_ = k + 1;
      fine_.start_fresh();
      for (std::size_t from = stretch.first; from < stretch.last; from += kChunk) {
        const std::size_t to = std::min(from + kChunk, stretch.last);
        if (classes_ != nullptr) classes_->write(segments_, from, to);
        for (std::size_t i = from; i < to; ++i) fine_.feed(segments_[i]);
        advance(fine_.count() - 1);
      }
      stretches_[k].last = fine_.count();
      fine_done_ = k + 1;
      advance(fine_.count());
      at = stretch.last;
    }
    hand_on(at, segments_.size());

    const std::size_t fine_size = fine_.count();
    if (!coarse_joined_) {
      list_.own_starts().resize(fine_.starts_written());
      list_.shrink_to(fine_size);
      return;
    }
    catch_up(fine_size);
    list_.own_starts().resize(coarse_.starts_written());
    if (coarse_.count() >= fine_size) {
      list_.shrink_to(coarse_.count());
      return;
    }
    repeat_coarse_passes();
  }

 private:
  // Moves handled between looks at the coarse pass.
  static constexpr std::size_t kChunk = 4096;

  // Moves [first, last) of the list as read, outside every stretch.
  void hand_on(std::size_t first, std::size_t last) {
    for (std::size_t from = first; from < last; from += kChunk) {
      const std::size_t to = std::min(from + kChunk, last);
      if (classes_ != nullptr) classes_->write(segments_, from, to);
      fine_.pass_on(from, to - from);
      advance(fine_.count());
    }
  }

  // The fine pass has closed its moves below `closed`.
  void advance(std::size_t closed) {
    if (!coarse_joined_) {
      // Once the fine pass holds more moves than the cap it can only end
      // with more.
      if (fine_.count() <= kDisplaySegmentCap) return;
      coarse_joined_ = true;
      shortened_.assign(stretches_.size(), 0);
    }
    catch_up(closed);
  }

  // Feeds the coarse pass the fine result up to `closed`.
  void catch_up(std::size_t closed) {
    while (fed_ < closed) {
      if (in_stretch_) {
        const bool whole = next_ < fine_done_;
        const std::size_t stop = whole ? std::min(closed, stretches_[next_].last) : closed;
        for (; fed_ < stop; ++fed_) coarse_.feed(segments_[fed_]);
        if (whole && fed_ == stretches_[next_].last) {
          MergeStretch& stretch = stretches_[next_];
          shortened_[next_] = coarse_.count() - coarse_first_ < stretch.last - stretch.first;
          stretch = {coarse_first_, coarse_.count()};
          ++next_;
          in_stretch_ = false;
        }
      } else if (next_ < fine_started_ && fed_ == stretches_[next_].first) {
        in_stretch_ = true;
        coarse_.start_fresh();
        coarse_first_ = coarse_.count();
      } else {
        const std::size_t stop = next_ < fine_started_ ? std::min(closed, stretches_[next_].first) : closed;
        coarse_.pass_on(fed_, stop - fed_);
        fed_ = stop;
      }
    }
  }

  // Further coarse passes over the stretches the pass before shortened,
  // each in its place; the gaps they leave are closed at the end.
  void repeat_coarse_passes() {
    std::size_t size = coarse_.count();
    std::vector<std::size_t> ends(stretches_.size());
    std::vector<std::size_t> live;
    for (std::size_t k = 0; k < stretches_.size(); ++k) {
      ends[k] = stretches_[k].last;
      if (shortened_[k] != 0) live.push_back(k);
    }
    GreedyMerge pass(list_, coarse_tolerances_.gap, coarse_tolerances_.min_cos, coarse_tolerances_.horizontal);
    pass.set_within_stretch(true);
    // The kept-aside starts of the list as it stands, rewritten by every
    // round: those of the live stretches by the pass, the rest as they are.
    OwnStarts& starts = list_.own_starts();
    OwnStarts rewritten;
    while (size > kDisplaySegmentCap && !live.empty()) {
      rewritten.clear();
      pass.set_starts(&starts, &rewritten);
      std::size_t copied = 0;
      std::size_t kept = 0;
      for (const std::size_t k : live) {
        MergeStretch& stretch = stretches_[k];
        for (; copied < starts.size() && starts[copied].index < stretch.first; ++copied) {
          rewritten.push_back(starts[copied]);
        }
        pass.restart_at(stretch.first);
        for (std::size_t i = stretch.first; i < stretch.last; ++i) pass.feed(segments_[i]);
        copied = pass.starts_read();
        if (pass.count() == stretch.last) continue;
        size -= stretch.last - pass.count();
        stretch.last = pass.count();
        live[kept++] = k;
      }
      rewritten.insert(rewritten.end(), starts.begin() + static_cast<std::ptrdiff_t>(copied), starts.end());
      starts.swap(rewritten);
      live.resize(kept);
    }
    // The moves a stretch no longer holds have no start kept aside, so
    // every start kept aside moves down with its move.
    std::size_t write = 0;
    std::size_t read = 0;
    std::size_t moved = 0;
    const auto keep = [&](std::size_t last) {
      for (; moved < starts.size() && starts[moved].index < last; ++moved) starts[moved].index -= read - write;
      if (write != read) {
        std::move(segments_.begin() + static_cast<std::ptrdiff_t>(read),
                  segments_.begin() + static_cast<std::ptrdiff_t>(last),
                  segments_.begin() + static_cast<std::ptrdiff_t>(write));
      }
      write += last - read;
    };
    for (std::size_t k = 0; k < stretches_.size(); ++k) {
      keep(stretches_[k].last);
      read = ends[k];
    }
    keep(coarse_.count());
    list_.shrink_to(write);
  }

  SegmentStore& list_;
  MoveList& segments_;
  MergeStretches& stretches_;
  ContourClassWriter* classes_;
  GreedyMerge fine_;
  MergeTolerances coarse_tolerances_;
  GreedyMerge coarse_;
  std::size_t fine_started_ = 0;  // stretches whose first move the fine pass has placed
  std::size_t fine_done_ = 0;     // stretches the fine pass has finished
  bool coarse_joined_ = false;
  std::size_t fed_ = 0;   // fine moves handed to the coarse pass
  std::size_t next_ = 0;  // the stretch the coarse pass is in or comes to next
  bool in_stretch_ = false;
  std::size_t coarse_first_ = 0;
  std::vector<char> shortened_;  // by the first coarse pass, per stretch
};

}  // namespace

void simplify_for_display(SegmentStore& segments) {
  simplify_for_display(segments, merge_stretches_of(segments));
}

void simplify_for_display(SegmentStore& segments, MergeStretches stretches) {
  DisplaySimplifier(segments, stretches, nullptr).run();
}

void classify_and_simplify_for_display(SegmentStore& segments, bool project_is_inch) {
  std::vector<ClassedRun> classes = contour_classes_of(segments, project_is_inch);
  classify_and_simplify_for_display(segments, std::move(classes), merge_stretches_of(segments));
}

void classify_and_simplify_for_display(SegmentStore& segments, std::vector<ClassedRun> classes,
                                       MergeStretches stretches) {
  ContourClassWriter writer(segments, std::move(classes));
  DisplaySimplifier(segments, stretches, &writer).run();
}

bool sidebar_tool_is_vbit(const toolpath_model::Toolpath& toolpath) {
  if (toolpath.is_vcarve()) return toolpath.emit_carve;
  const ToolInfo& tool = toolpath.tool;
  if (ToolInfo::name_looks_like_end_mill(tool.name)) return false;
  return tool.tool_type == ToolType::v_bit || tool.tool_type == ToolType::tapered_ball_nose ||
         ToolInfo::name_looks_like_vbit(tool.name);
}

void apply_shaped_cutter_from_sidebar(SegmentStore& segments, const toolpath_model::Toolpath& toolpath) {
  if (toolpath.is_laser()) return;
  const SetUse use(segments);
  if (toolpath.is_vcarve() && !toolpath.emit_carve) {
    if (looks_ball(toolpath.clearance_tool)) ball_path(segments, use, toolpath.clearance_tool.diameter);
    return;
  }
  const bool some_vbit = use.any(segments, SetUse::kAny, [](const MoveAttributes& a) { return a.vbit.has_value(); });
  const bool some_plain_cut = use.any(segments, SetUse::kCut, [](const MoveAttributes& a) {
    return !a.vbit && !a.ball_diameter;
  });
  if (some_vbit && some_plain_cut) return;
  const ToolInfo& tool = toolpath.tool;
  if (sidebar_tool_is_vbit(toolpath)) {
    float angle = valid_angle(tool.included_angle_deg);
    if (angle == 0.0f) angle = valid_angle(tool.display_included_angle_deg);
    if (angle == 0.0f) angle = valid_angle(core::gcode::vbit::included_angle_from_name(tool.name).value_or(0.0f));
    if (angle == 0.0f) angle = 90.0f;
    const SimVbit cone{angle, std::max(tool.tip_diameter, 0.0f), std::max(tool.diameter, 0.1f),
                       tool.tool_type == ToolType::tapered_ball_nose &&
                           !ToolInfo::name_looks_like_end_mill(tool.name)};
    segments.rewrite_attribute_sets([&](MoveAttributes& a) {
      a.vbit = cone;
      a.ball_diameter.reset();
    });
    return;
  }
  segments.rewrite_attribute_sets([](MoveAttributes& a) { a.vbit.reset(); });
  if (looks_ball(tool)) ball_path(segments, use, tool.diameter);
}

LoadSummary summarize_segments(const SegmentStore& list, bool project_is_inch,
                               bool laser_machine, bool raster_preview, std::uint32_t max_spindle) {
  LoadSummary summary;
  summary.max_spindle = max_spindle;
  const MoveList& segments = list.moves();
  if (!segments.empty()) {
    const float inf = std::numeric_limits<float>::infinity();
    Vec3 lo{inf, inf, inf};
    Vec3 hi{-inf, -inf, -inf};
    list.for_each_move([&](std::size_t, const Vec3& start, const PackedMove& s) {
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min({lo[k], start[k], s.end[k]});
        hi[k] = std::max({hi[k], start[k], s.end[k]});
      }
    });
    const float margin = project_is_inch ? 0.4f : 10.0f;
    for (int k = 0; k < 3; ++k) {
      summary.bounds_min[k] = lo[k] - margin;
      summary.bounds_max[k] = hi[k] + margin;
    }
  }
  if (laser_machine && !raster_preview) {
    std::optional<std::uint32_t> seen;
    for (const PackedMove& s : segments) {
      const bool drawn_cut =
          s.kind == SimMoveKind::Linear || s.kind == SimMoveKind::ArcCw || s.kind == SimMoveKind::ArcCcw;
      const std::optional<std::uint32_t>& spindle = list.attributes(s).spindle;
      if (!drawn_cut || !spindle) continue;
      if (seen && *seen != *spindle) {
        summary.spindle_varies = true;
        break;
      }
      seen = spindle;
    }
  }
  float reference = 0.0f;
  const SetUse use(list);
  for (std::uint32_t i = 0; i < use.of_set.size(); ++i) {
    const MoveAttributes& s = list.attribute_set(i);
    if (use.of_set[i] == 0) continue;
    if (!s.spindle || *s.spindle == 0 || !s.fill_power || !(*s.fill_power >= 1.0f)) continue;
    reference = std::max(reference, static_cast<float>(*s.spindle) / (*s.fill_power / 100.0f));
  }
  summary.laser_power_reference = reference > 0.0f ? reference : std::max(static_cast<float>(max_spindle), 1.0f);
  return summary;
}

}  // namespace app::sim
