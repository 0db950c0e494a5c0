/*
 * Rewrites the G-code of a carved region so that the tool stays down between passes where it can,
 * instead of retracting after each one. The text is parsed into stages of passes; text that does
 * not fit the expected pattern is returned unchanged. Within a stage, passes whose footprints
 * overlap keep their order, and otherwise the nearest pass that can be reached is taken next. A
 * link is accepted when its path runs mostly through material already cut and keeps its distance
 * from the region's walls. That decision rests on a depth map which must be sized before the first
 * pass and updated after each pass or link written.
 */
#include "core/gcode/carving/linking.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/document/toolpath/tool_info.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/gcode/text/gcode_text.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/carving/edge_index.hpp"

namespace core::gcode::vcarve {

namespace linking {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using core::gcode::text::trim;
using core::gcode::text::trim_start;

// The reader's motion value is cast straight to this type, so the order must keep matching the
// reader's own numbering.
enum class Motion { Rapid, Feed, Clockwise, Counterclockwise };

// Reads one line at a time and gathers feed moves into an open pass, which a rapid or a region
// comment closes. Passes and comments go to the last stage, so a stage must exist before the first
// line is read.
struct Parser {
  double top;
  ParsedRegion result;
  std::optional<Pass> open;
  // Position set by rapids, with one flag per axis because a rapid may give just some of them.
  double rx = 0.0, ry = 0.0, rz = 0.0;
  bool kx = false, ky = false, kz = false;

  void finish() {
    if (!open) return;
    Pass& p = *open;
    p.flat = p.highest_z - p.lowest_z < 1e-6;
    // Only a level, closed pass without arcs becomes a ring, since a ring may later be entered at
    // another vertex and is then written as straight moves. The repeated closing point is dropped:
    // a square's 5 points become 4 vertices.
    if (p.points.size() > 3 && p.flat && !p.has_arcs &&
        std::hypot(p.points.front().x - p.points.back().x, p.points.front().y - p.points.back().y) < 1e-6) {
      p.ring = std::vector<PointF64>(p.points.begin(), p.points.end() - 1);
    }
    result.stages.back().passes.push_back(std::move(p));
    open.reset();
  }

  // False: give up.
  bool line(std::string_view raw) {
    const std::string_view t = trim(raw);
    if (t.empty() || program_reader::starts_with_comment(t)) {
      const std::string_view l = trim_start(raw);
      // A region comment opens a new stage. Passes are reordered within a stage alone, so none
      // crosses this line.
      if (l.size() >= 15 && l.substr(0, 15) == "(V-carve region") {
        finish();
        result.stages.emplace_back();
        result.stages.back().comments.push_back(raw);
      } else if (open) {
        // A comment or blank line inside a pass travels with it; one between passes joins the
        // stage's comments, which are written ahead of the stage's passes.
        open->lines.push_back(raw);
      } else {
        result.stages.back().comments.push_back(raw);
      }
      return true;
    }
    const std::optional<program_reader::Move> move = program_reader::read_move(t);
    if (!move) return false;
    const auto motion = std::optional<Motion>(static_cast<Motion>(move->motion));
    const bool arc = *motion == Motion::Clockwise || *motion == Motion::Counterclockwise;
    if (!arc && (move->i || move->j)) return false;
    const std::optional<double> x = move->x, y = move->y, z = move->z, ci = move->i, cj = move->j;
    if (*motion == Motion::Rapid) {
      finish();
      if (z) {
        // A rapid at or below the top would run through material, which the pass model cannot
        // express, so the whole text is given up.
        if (*z <= top + 0.0001) return false;
        rz = *z;
        kz = true;
        result.highest_rapid_z = std::max(result.highest_rapid_z, *z);
      }
      if (x) { rx = *x; kx = true; }
      if (y) { ry = *y; ky = true; }
      return true;
    }
    if (!open) {
      // A pass has to open with a move that gives Z alone, from a fully known position above the
      // top.
      if (!(kx && ky && kz && z && !x && !y && rz > top + 0.0001)) return false;
      Pass p;
      p.start = {rx, ry, *z};
      p.points = {{rx, ry}};
      p.depths = {*z};
      p.end = p.start;
      p.lowest_z = p.highest_z = *z;
      // The plunge itself is not added to the pass's lines, because the writers emit their own, at
      // times after a link at another height.
      open = std::move(p);
      return true;
    }
    Pass& p = *open;
    // Coordinates are modal: an axis left out keeps the value of the previous move.
    const Point3 to{x.value_or(p.end.x), y.value_or(p.end.y), z.value_or(p.end.z)};
    if (arc) {
      if (!ci || !cj) return false;
      const double cx = p.end.x + *ci;
      const double cy = p.end.y + *cj;
      const double radius = std::hypot(*ci, *cj);
      const double a0 = std::atan2(p.end.y - cy, p.end.x - cx);
      const double a1 = std::atan2(to.y - cy, to.x - cx);
      double sweep = a1 - a0;
      // The difference of two atan2 angles can have the wrong sign for the direction. Clockwise
      // from −170° to 170° gives +340°, which becomes −20°; an arc ending where it began gives 0
      // and becomes a full turn.
      if (*motion == Motion::Clockwise && sweep >= -1e-9) sweep -= 2.0 * M_PI;
      if (*motion == Motion::Counterclockwise && sweep <= 1e-9) sweep += 2.0 * M_PI;
      // Chords span at most 10°: a 45° arc gives 4.5, rounded up to 5.
      const double n = std::max(std::ceil(std::fabs(sweep) / 0.17453292519943295), 1.0);
      // The arc's samples take the higher of its two end depths, so a helical arc is not credited
      // with more depth than it has cut.
      const double zz = std::max(p.end.z, to.z);
      for (double k = 1.0; k <= n; k += 1.0) {
        const double a = a0 + sweep * k / n;
        p.points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        p.depths.push_back(zz);
      }
      p.has_arcs = true;
    }
    p.lines.push_back(raw);
    p.end = to;
    p.lowest_z = std::min(p.lowest_z, to.z);
    p.highest_z = std::max(p.highest_z, to.z);
    // After an arc this repeats the last sample with the programmed end point and its own Z, free
    // of the rounding in the sine and cosine.
    p.points.push_back({to.x, to.y});
    p.depths.push_back(to.z);
    return true;
  }
};

double dist(PointF64 a, PointF64 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Rounds down rather than towards zero, so with size 0.5 the coordinate −0.1 falls in cell −1 and
// not in cell 0 with +0.1.
Cell cell_of(double x, double y, double size) {
  return {static_cast<std::int64_t>(std::floor(x / size)), static_cast<std::int64_t>(std::floor(y / size))};
}

}  // namespace

// Gives nothing if a line cannot be handled, if no rapid sets Z, or if there is no pass at all.
// The caller then keeps the text as it is.
std::optional<ParsedRegion> parse_region_passes(std::string_view text, const VCarveEmitConfig& settings) {
  Parser parser{static_cast<double>(settings.top_z()), {}, {}};
  parser.result.highest_rapid_z = -kInf;
  parser.result.stages.emplace_back();
  bool read = true;
  program_reader::for_each_line_while(text, [&](std::string_view line) { return read = parser.line(line); });
  if (!read) return std::nullopt;
  // The last pass may have no rapid after it to close it.
  parser.finish();
  // The highest rapid becomes the retract height for the rewritten text, so without one nothing
  // can be written.
  if (!std::isfinite(parser.result.highest_rapid_z)) return std::nullopt;
  const bool any = std::any_of(parser.result.stages.begin(), parser.result.stages.end(),
                               [](const Stage& s) { return !s.passes.empty(); });
  if (!any) return std::nullopt;
  return std::move(parser.result);
}

// Rasterises the path into cells of size g and widens it by the radius, as sorted runs of cells
// per row. The disc is somewhat larger than the radius, so doubtful neighbours count as
// overlapping and keep their order.
Footprint Footprint::make(const std::vector<PointF64>& points, double radius, double g) {
  Footprint f;
  std::vector<Cell> path;
  if (!points.empty()) path.push_back(cell_of(points[0].x, points[0].y, g));
  for (std::size_t k = 1; k < points.size(); ++k) {
    const PointF64 a = points[k - 1];
    const PointF64 b = points[k];
    // Steps are at most half a cell long, and a zero-length piece still takes one step.
    const double m = std::max(std::ceil(dist(a, b) / (g / 2.0)), 1.0);
    for (double i = 1.0; i <= m; i += 1.0) {
      const Cell c = cell_of(a.x + (b.x - a.x) * i / m, a.y + (b.y - a.y) * i / m, g);
      if (path.empty() || path.back() != c) path.push_back(c);
    }
  }
  if (path.empty()) return f;
  // The disc of cells (dx² + dy² ≤ (reach + 2)², |dx|, |dy| ≤ reach + 1)
  // around every path cell, one run per row of each disc, then merged.
  const auto reach = static_cast<std::int64_t>(std::ceil(radius / g));
  const std::int64_t lim = reach + 1;
  const std::int64_t r2 = (reach + 2) * (reach + 2);
  // Half-width of the disc for each row distance. With radius 1 and g 0.4, reach is 3 and lim 4,
  // and the half-widths for rows 0 to 4 are 4, 4, 4, 4, 3.
  std::vector<std::int64_t> half(static_cast<std::size_t>(lim) + 1);
  for (std::int64_t dy = 0; dy <= lim; ++dy) {
    std::int64_t w = 0;
    while (w < lim && (w + 1) * (w + 1) + dy * dy <= r2) ++w;
    half[static_cast<std::size_t>(dy)] = w;
  }
  // Neighbouring path cells give overlapping runs in a row: each run is
  // first joined to the last one of its row where they meet, which leaves
  // only a few to sort.
  std::int64_t low = path.front().second, high = low;
  for (const Cell& c : path) low = std::min(low, c.second), high = std::max(high, c.second);
  low -= lim;
  high += lim;
  constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
  std::vector<std::size_t> last(static_cast<std::size_t>(high - low + 1), kNoRun);
  std::vector<Run> runs;
  for (const Cell& c : path) {
    for (std::int64_t dy = -lim; dy <= lim; ++dy) {
      const std::int64_t w = half[static_cast<std::size_t>(dy < 0 ? -dy : dy)];
      const Run r{c.second + dy, c.first - w, c.first + w};
      std::size_t& at = last[static_cast<std::size_t>(r.row - low)];
      // The +1 also joins runs that merely touch: 2–5 and 6–9 become 2–9.
      if (at != kNoRun && r.first <= runs[at].last + 1 && r.last + 1 >= runs[at].first) {
        runs[at].first = std::min(runs[at].first, r.first);
        runs[at].last = std::max(runs[at].last, r.last);
      } else {
        at = runs.size();
        runs.push_back(r);
      }
    }
  }
  // A path that comes back to a row can leave several runs there, so they are sorted and merged
  // once more. The result is ordered, with a gap between runs of the same row, which contains and
  // overlaps depend on.
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    return a.row != b.row ? a.row < b.row : a.first < b.first;
  });
  for (const Run& r : runs) {
    if (!f.runs.empty() && f.runs.back().row == r.row && r.first <= f.runs.back().last + 1) {
      f.runs.back().last = std::max(f.runs.back().last, r.last);
    } else {
      f.runs.push_back(r);
    }
  }
  f.min_cell = {f.runs.front().first, f.runs.front().row};
  f.max_cell = {f.runs.front().last, f.runs.back().row};
  // The sort settles the row limits, but the widest columns may lie in any run.
  for (const Run& r : f.runs) {
    f.min_cell.first = std::min(f.min_cell.first, r.first);
    f.max_cell.first = std::max(f.max_cell.first, r.last);
  }
  return f;
}

// Finds the last run that starts at or before the cell. Runs are disjoint, so no other one can
// hold it.
bool Footprint::contains(const Cell& c) const {
  auto it = std::upper_bound(runs.begin(), runs.end(), c, [](const Cell& v, const Run& r) {
    return v.second != r.row ? v.second < r.row : v.first < r.first;
  });
  if (it == runs.begin()) return false;
  --it;
  return it->row == c.second && c.first >= it->first && c.first <= it->last;
}

bool Footprint::overlaps(const Footprint& other) const {
  if (runs.empty() || other.runs.empty()) return false;
  if (min_cell.first > other.max_cell.first || other.min_cell.first > max_cell.first ||
      min_cell.second > other.max_cell.second || other.min_cell.second > max_cell.second) {
    return false;
  }
  // Both lists are ordered by row and column: walk them together.
  std::size_t i = 0, j = 0;
  // The list that lies behind moves on: the lower row, or in the same row the run that ends first,
  // since it cannot meet a later run of the other list.
  while (i < runs.size() && j < other.runs.size()) {
    const Run& a = runs[i];
    const Run& b = other.runs[j];
    if (a.row != b.row) {
      (a.row < b.row ? i : j) += 1;
      continue;
    }
    if (a.last >= b.first && b.last >= a.first) return true;
    (a.last < b.last ? i : j) += 1;
  }
  return false;
}

// Sets up the dense grid for the cells first to last, both included, and drops any depths and
// queued pieces of the previous window. Call it before the first mark. An inverted or too large
// window leaves zero columns, and all cells then go to the map instead.
void CutDepth::set_window(Cell first, Cell last) {
  window_.clear();
  waiting_.clear();
  by_block_.clear();
  taken_.clear();
  columns_ = rows_ = block_columns_ = 0;
  if (last.first < first.first || last.second < first.second) return;
  // Multiplied in double, because the product of two 64-bit spans could overflow before the limit
  // is tested.
  const double cells = (static_cast<double>(last.first) - static_cast<double>(first.first) + 1.0) *
                       (static_cast<double>(last.second) - static_cast<double>(first.second) + 1.0);
  if (!(cells <= static_cast<double>(kMostWindowCells))) return;
  first_ = first;
  columns_ = last.first - first.first + 1;
  rows_ = last.second - first.second + 1;
  // Infinity stands for a cell not cut yet; depth turns it into 0.
  window_.assign(static_cast<std::size_t>(columns_ * rows_), kInf);
  block_columns_ = (columns_ + kBlock - 1) / kBlock;
  by_block_.resize(static_cast<std::size_t>(block_columns_ * ((rows_ + kBlock - 1) / kBlock)));
  taken_.assign(window_.size(), 0);
}

// Keeps the deepest Z a cell has been given, so the order in which pieces arrive does not matter.
void CutDepth::lower(const Cell& c, double z) {
  const std::int64_t i = c.first - first_.first, j = c.second - first_.second;
  if (i >= 0 && j >= 0 && i < columns_ && j < rows_) {
    double& v = window_[static_cast<std::size_t>(j * columns_ + i)];
    v = std::min(v, z);
    return;
  }
  auto [it, inserted] = outside_.try_emplace(c, z);
  if (!inserted) it->second = std::min(it->second, z);
}

// Works lazily: pieces queued by mark are applied to a cell when it is first asked for. This is
// why the method changes state.
double CutDepth::depth(const Cell& c) {
  const std::int64_t i = c.first - first_.first, j = c.second - first_.second;
  if (i >= 0 && j >= 0 && i < columns_ && j < rows_) {
    const auto cell = static_cast<std::size_t>(j * columns_ + i);
    const std::vector<std::uint32_t>& reaching = by_block_[static_cast<std::size_t>(j / kBlock * block_columns_ + i / kBlock)];
    // The counter remembers how far this cell has read its block's list, so a later query looks at
    // newly queued pieces alone. The list must therefore grow at its end and not be reordered.
    for (std::uint32_t& taken = taken_[cell]; taken < reaching.size(); ++taken) {
      const Waiting& w = waiting_[reaching[taken]];
      if (i >= w.i0 && i <= w.i1 && j >= w.j0 && j <= w.j1) apply(w.piece, c.first, c.first, c.second, c.second);
    }
    const double v = window_[cell];
    return v == kInf ? 0.0 : v;
  }
  const auto it = outside_.find(c);
  return it == outside_.end() ? 0.0 : it->second;
}

// Lowers the cells of the given range whose centre lies within the radius of the piece. Testing
// the centre means a cell the tool merely grazes stays uncut.
void CutDepth::apply(const Piece& p, std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1) {
  const double h = cell_size;
  const double sx = p.b.x - p.a.x;
  const double sy = p.b.y - p.a.y;
  const double l2 = sx * sx + sy * sy;
  const double reach2 = p.radius * p.radius;
  for (std::int64_t r = r0; r <= r1; ++r) {
    for (std::int64_t c = c0; c <= c1; ++c) {
      const PointF64 centre{(static_cast<double>(c) + 0.5) * h, (static_cast<double>(r) + 0.5) * h};
      PointF64 nearest = p.a;
      if (l2 > 1e-18) {
        const double t = std::clamp(((centre.x - p.a.x) * sx + (centre.y - p.a.y) * sy) / l2, 0.0, 1.0);
        nearest = {p.a.x + t * sx, p.a.y + t * sy};
      }
      const double ex = centre.x - nearest.x, ey = centre.y - nearest.y;
      if (ex * ex + ey * ey <= reach2) lower({c, r}, p.z);
    }
  }
}

// Records a straight cut at one depth. A radius of zero or less, or NaN, marks nothing.
void CutDepth::mark(PointF64 a, PointF64 b, double z, double radius) {
  if (!(radius > 0.0)) return;
  const double h = cell_size;
  // Long cuts are split so that a diagonal does not get one huge bounding box. Length 10 with
  // radius 0.5 and cells of 0.1 gives 5 pieces of 2.
  const double m = std::max(std::ceil(dist(a, b) / std::max(4.0 * radius, h)), 1.0);
  for (double k = 0.0; k < m; k += 1.0) {
    Piece p;
    p.a = {a.x + (b.x - a.x) * k / m, a.y + (b.y - a.y) * k / m};
    p.b = {a.x + (b.x - a.x) * (k + 1.0) / m, a.y + (b.y - a.y) * (k + 1.0) / m};
    p.z = z;
    p.radius = radius;
    const auto c0 = static_cast<std::int64_t>(std::floor((std::min(p.a.x, p.b.x) - radius) / h));
    const auto c1 = static_cast<std::int64_t>(std::floor((std::max(p.a.x, p.b.x) + radius) / h));
    const auto r0 = static_cast<std::int64_t>(std::floor((std::min(p.a.y, p.b.y) - radius) / h));
    const auto r1 = static_cast<std::int64_t>(std::floor((std::max(p.a.y, p.b.y) + radius) / h));
    const std::int64_t i0 = c0 - first_.first, i1 = c1 - first_.first;
    const std::int64_t j0 = r0 - first_.second, j1 = r1 - first_.second;
    // A piece that reaches past the window is applied at once, since the queue's blocks exist
    // inside the window alone. Mixing both ways is harmless because lower keeps the minimum.
    const bool within = i0 >= 0 && j0 >= 0 && i1 < columns_ && j1 < rows_;
    if (!within || waiting_.size() >= std::numeric_limits<std::uint32_t>::max()) {
      apply(p, c0, c1, r0, r1);
      continue;
    }
    // Within the window, whose sides are far below 2³¹ cells.
    const auto index = static_cast<std::uint32_t>(waiting_.size());
    waiting_.push_back({p, static_cast<std::int32_t>(i0), static_cast<std::int32_t>(i1),
                        static_cast<std::int32_t>(j0), static_cast<std::int32_t>(j1)});
    // The piece is listed in each block its box touches, so that depth finds it from any of its
    // cells.
    for (std::int64_t bj = j0 / kBlock; bj <= j1 / kBlock; ++bj) {
      for (std::int64_t bi = i0 / kBlock; bi <= i1 / kBlock; ++bi) {
        by_block_[static_cast<std::size_t>(bj * block_columns_ + bi)].push_back(index);
      }
    }
  }
}

// Tells whether the straight line from a to b at height z runs through cut material, sampled at
// most half a cell apart. Samples within skip of b are passed over, as the next pass begins there.
bool CutDepth::covers(PointF64 a, PointF64 b, double z, double skip) {
  const double h = cell_size;
  const double len = dist(a, b);
  const double m = std::ceil(len / (h / 2.0));
  // Coinciding points give no steps, and 0 / 0 must not reach the sum below.
  const double step = m == 0.0 ? 0.0 : len / m;
  double uncovered = 0.0;
  for (double i = 0.0; i <= m; i += 1.0) {
    const double c = m == 0.0 ? 0.0 : i / m;
    if ((1.0 - c) * len <= skip) continue;
    const PointF64 p{a.x + (b.x - a.x) * c, a.y + (b.y - a.y) * c};
    const double v = depth(cell_of(p.x, p.y, h));
    if (v > z + 0.0001) {
      uncovered += step;
      // Uncut stretches add up along the whole line, so several short ones can fail it together.
      // With steps of 0.25 and an allowance of 1, the fifth uncut sample fails.
      if (uncovered > allowance) return false;
    }
  }
  return true;
}

// Checks that the line from a to b keeps at least the clearance from the boundary. The distance is
// unsigned, so the caller has to make sure that a lies inside the region.
bool Walls::clear(PointF64 a, PointF64 b, double clearance) const {
  const double len = dist(a, b);
  const double step_min = 0.0001 * millimetre_units();
  if (len <= 1e-12) return edges.distance(a.x, a.y) >= clearance;
  double t = 0.0;
  double d = edges.distance(a.x, a.y);
  if (d < clearance) return false;
  for (;;) {
    // Moving by s changes the distance to the walls by at most s, so with distance 3 and clearance
    // 1 a step of 2 cannot break the limit. The minimum step keeps the walk going when the two are
    // equal.
    t = std::min(t + std::max(d - clearance, step_min), len);
    d = edges.distance(a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len);
    if (d < clearance) return false;
    if (t >= len) return true;
  }
}

}  // namespace linking

using linking::Pass;
using linking::PointF64;

namespace {

// Output state while passes are written: the text so far, the tool position and the depth map of
// what that text has cut. The region index and settings are held by reference and must outlive it.
struct Linker {
  const EdgeIndex& edges;
  const VCarveEmitConfig& settings;
  VBitShape shape;
  double top = 0.0;
  double h = 1.0;
  std::string feed, plunge;
  float safe = 0.0f;
  linking::CutDepth cut;
  std::string out;
  // False until the first pass has been recorded; the position means nothing before that.
  bool known = false;
  linking::Point3 pos;

  double r(double depth) const { return static_cast<double>(shape.radius_at_depth(static_cast<float>(std::max(depth, 0.0)))); }

  void put(double v) { core::gcode::gcode::append_length(out, static_cast<float>(v), settings.decimals); }
  void g0_z(double z) { out += "G0 Z"; put(z); out += '\n'; }
  void g1_xy(PointF64 p) { out += "G1 X"; put(p.x); out += " Y"; put(p.y); out += " F"; out += feed; out += '\n'; }
  void g1_z(double z) { out += "G1 Z"; put(z); out += " F"; out += plunge; out += '\n'; }

  // (link possible, entry index)
  std::pair<bool, std::size_t> stay_down_entry(const Pass& pass) {
    // The link runs at the higher of the two depths, so it goes no deeper than either: from −2 to
    // a pass at −1 it runs at −1.
    const double z_link = std::max(pos.z, pass.start.z);
    const double rr = r(top - z_link);
    const double u = millimetre_units();
    // Slightly less than the tool's radius at that height, so a tool already touching a wall may
    // still move along it. It stays above zero, so a line that starts inside cannot cross the
    // boundary unnoticed.
    const double clearance = std::max(rr - 0.02 * u, 0.02 * u);
    const double skip = 2.0 * h + rr;
    if (!edges.inside(pos.x, pos.y)) return {false, 0};
    const PointF64 from{pos.x, pos.y};
    const linking::Walls walls{edges};
    if (pass.ring) {
      const auto& ring = *pass.ring;
      std::vector<std::size_t> order(ring.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      auto d2 = [&](std::size_t i) { return (ring[i].x - pos.x) * (ring[i].x - pos.x) + (ring[i].y - pos.y) * (ring[i].y - pos.y); };
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return d2(a) < d2(b); });
      // A closed pass can be entered at any vertex; the twelve nearest are tried, nearest first.
      for (std::size_t k = 0; k < order.size() && k < 12; ++k) {
        const PointF64 v = ring[order[k]];
        if (cut.covers(from, v, z_link, skip) && walls.clear(from, v, clearance)) return {true, order[k]};
      }
      return {false, 0};
    }
    // An open pass is replayed line by line, so its start is the sole entry.
    const PointF64 start{pass.start.x, pass.start.y};
    if (cut.covers(from, start, z_link, skip) && walls.clear(from, start, clearance)) return {true, 0};
    return {false, 0};
  }

  // Expects an entry that stay_down_entry has accepted. The order matters: rise to the link
  // height, move across, and only then plunge to the pass's depth.
  void write_linked(const Pass& pass, std::size_t entry_index) {
    const PointF64 entry = pass.ring ? (*pass.ring)[entry_index] : PointF64{pass.start.x, pass.start.y};
    const double sz = pass.start.z;
    const double z_link = std::max(pos.z, sz);
    if (pos.z < z_link - 1e-9) g0_z(z_link);
    if (std::hypot(entry.x - pos.x, entry.y - pos.y) > 1e-9) {
      g1_xy(entry);
      // The link may itself remove some material, so it counts as cut for later decisions.
      cut.mark({pos.x, pos.y}, entry, z_link, r(top - z_link));
    }
    if (sz < z_link - 1e-9) g1_z(sz);
    if (pass.ring && entry_index != 0) {
      const auto& ring = *pass.ring;
      const std::size_t m = ring.size();
      // Goes once around from the entry and ends on it: with 4 vertices and entry 2 the moves go
      // to 3, 0, 1, 2. For entry 0 the pass's own lines already do this.
      for (std::size_t i = 1; i <= m; ++i) g1_xy(ring[(entry_index + i) % m]);
      pos = {ring[entry_index].x, ring[entry_index].y, sz};
    } else {
      for (std::string_view l : pass.lines) {
        out += l;
        out += '\n';
      }
      pos = pass.end;
    }
    record(pass);
  }

  // Lifts before moving sideways. It does not use the old position, so it also serves the first
  // pass.
  void write_unlinked(const Pass& pass) {
    g0_z(safe);
    out += "G0 X"; put(pass.start.x); out += " Y"; put(pass.start.y); out += '\n';
    g1_z(pass.start.z);
    for (std::string_view l : pass.lines) {
      out += l;
      out += '\n';
    }
    pos = pass.end;
    record(pass);
  }

  void record(const Pass& pass) {
    const std::size_t n = std::min(pass.points.size(), pass.depths.size());
    for (std::size_t j = 0; j + 1 < n; ++j) {
      // Where a piece slopes, the shallower end counts, so the map does not claim depth that was
      // not reached.
      const double zj = std::max(pass.depths[j], pass.depths[j + 1]);
      cut.mark(pass.points[j], pass.points[j + 1], zj, r(top - zj));
    }
    known = true;
  }
};

}  // namespace

std::string link_region_passes_in(std::string_view text, const EdgeIndex& edges, const VCarveEmitConfig& settings) {
  const std::optional<linking::ParsedRegion> parsed = linking::parse_region_passes(text, settings);
  if (!parsed) return std::string(text);
  Linker k{edges, settings, VBitShape::of(*settings.tool), 0.0, 1.0, {}, {}, 0.0f, {}, {}, false, {}};
  k.top = static_cast<double>(settings.top_z());
  core::gcode::gcode::append_length(k.feed, settings.feed_rate, settings.decimals);
  core::gcode::gcode::append_length(k.plunge, settings.plunge_rate, settings.decimals);
  k.safe = static_cast<float>(parsed->highest_rapid_z);
  // The linked text comes to about the size of the text read; room for it
  // at once spares copying a long region's text at every doubling.
  k.out.reserve(text.size() + text.size() / 16);

  double lowest = std::numeric_limits<double>::infinity();
  double x0 = lowest, y0 = lowest, x1 = -lowest, y1 = -lowest;
  bool any_point = false;
  for (const auto& stage : parsed->stages) {
    for (const Pass& p : stage.passes) {
      lowest = std::min(lowest, p.lowest_z);
      for (const PointF64& q : p.points) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        any_point = true;
      }
    }
  }
  const double u = millimetre_units();
  // Tool radius at the deepest point of all passes, and so the widest cut. Both grid sizes and the
  // allowance follow from it.
  const double big_r = k.r(k.top - lowest);
  const double extent = any_point ? std::max(x1 - x0, y1 - y0) : 1.0;
  const double g = std::max({0.2 * u, extent / 300.0, big_r / 4.0});
  // With a widest radius of 3, an extent of 90 and u = 1, g is 0.75 and h is 0.45.
  k.h = std::max({0.15 * big_r, g / 5.0, 0.02 * u});
  k.cut.cell_size = k.h;
  k.cut.allowance = 2.0 * big_r;
  if (any_point) {
    // Cuts and links stay within the passes' reach.
    const double reach = big_r + 2.0 * k.h;
    // Has to come before the first pass is written. The padding covers the widest cut and two more
    // cells.
    k.cut.set_window(linking::cell_of(x0 - reach, y0 - reach, k.h), linking::cell_of(x1 + reach, y1 + reach, k.h));
  }

  bool written = false;
  for (const auto& stage : parsed->stages) {
    for (std::string_view c : stage.comments) {
      k.out += c;
      k.out += '\n';
    }
    const std::vector<Pass>& passes = stage.passes;
    const std::size_t n = passes.size();
    if (n == 0) continue;
    written = true;
    // Comparing footprints pairwise grows with the square of the count, 79800 pairs at 400 passes.
    // Larger stages keep their given order and are merely linked.
    if (n >= 401) {
      for (const Pass& p : passes) {
        if (k.known) {
          const auto [ok, entry] = k.stay_down_entry(p);
          if (ok) {
            k.write_linked(p, entry);
            continue;
          }
        }
        k.write_unlinked(p);
      }
      continue;
    }
    std::vector<linking::Footprint> prints;
    prints.reserve(n);
    for (const Pass& p : passes) prints.push_back(linking::Footprint::make(p.points, k.r(k.top - p.lowest_z), g));
    // For each pass, the earlier ones that must be written before it. Entries point to lower
    // indices alone, so there can be no cycle and some pass is ready until all are done.
    std::vector<std::vector<std::size_t>> after(n);
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t i = 0; i < j; ++i) {
        // Two level passes at the same depth may swap places even where they overlap.
        if (passes[i].flat && passes[j].flat && std::fabs(passes[i].start.z - passes[j].start.z) < 1e-6) continue;
        if (prints[i].overlaps(prints[j])) after[j].push_back(i);
      }
    }
    std::vector<char> done(n, 0);
    for (;;) {
      std::vector<std::size_t> ready;
      for (std::size_t j = 0; j < n; ++j) {
        if (done[j]) continue;
        if (std::all_of(after[j].begin(), after[j].end(), [&](std::size_t i) { return done[i] != 0; })) ready.push_back(j);
      }
      if (ready.empty()) break;
      if (!k.known) {
        done[ready.front()] = 1;
        k.write_unlinked(passes[ready.front()]);
        continue;
      }
      // Distance from the tool to the nearest place the pass could be entered.
      auto key = [&](std::size_t j) {
        const Pass& p = passes[j];
        if (p.ring) {
          double best = std::numeric_limits<double>::infinity();
          for (const PointF64& v : *p.ring) best = std::min(best, std::hypot(v.x - k.pos.x, v.y - k.pos.y));
          return best;
        }
        return std::hypot(p.start.x - k.pos.x, p.start.y - k.pos.y);
      };
      std::vector<std::pair<double, std::size_t>> keyed;
      for (std::size_t j : ready) keyed.push_back({key(j), j});
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      bool linked = false;
      // Takes the first of the eight nearest ready passes that can be linked, so a slightly
      // farther pass may win over one that needs a retract.
      for (std::size_t c = 0; c < keyed.size() && c < 8; ++c) {
        const auto [ok, entry] = k.stay_down_entry(passes[keyed[c].second]);
        if (ok) {
          done[keyed[c].second] = 1;
          k.write_linked(passes[keyed[c].second], entry);
          linked = true;
          break;
        }
      }
      // No link was found, so the nearest ready pass is reached by way of the retract height.
      if (!linked) {
        done[keyed.front().second] = 1;
        k.write_unlinked(passes[keyed.front().second]);
      }
    }
  }
  // The rapids read were not kept, so the closing retract is written here.
  if (written) k.g0_z(k.safe);
  return std::move(k.out);
}

// Builds the boundary index for this one call; a caller with several texts for the same region can
// build it once and use link_region_passes_in.
std::string link_region_passes(std::string_view text, const core::geometry::PolygonF64& region,
                               const VCarveEmitConfig& settings) {
  const EdgeIndex edges(region);
  return link_region_passes_in(text, edges, settings);
}

}  // namespace core::gcode::vcarve
