// One connected component of the axis graph as ordered polylines: a trunk
// between the two leaves farthest apart, the side branches, the leftover
// edges, then a clean-up that joins, drops, splits and folds pieces.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "core/gcode/carving/depth_model.hpp"
#include "core/gcode/carving/medial_axis.hpp"

namespace core::gcode::vcarve::medial_axis {

namespace {

// How far apart two points may be and still count as meeting. It is multiplied by
// millimetre_units() before use, as are the other millimetre values here, so that it can be
// compared with distances between axis points.
constexpr double kJoinMm = 0.06;
// Only lines up to this length are split at other lines' ends or folded into a neighbour; longer
// ones are left whole by both steps.
constexpr double kShortMm = 5.0;

double gap(const PointF64& a, const PointF64& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An empty line and a single point both have length 0.
double polyline_length(const Polyline& p) {
  double l = 0.0;
  for (std::size_t i = 1; i < p.size(); ++i) l += gap(p[i - 1], p[i]);
  return l;
}

// Distance to the segment, not to the endless line through it. For p = (3, 1) and a segment from
// (0, 0) to (2, 0), t = 6 / 4 is clamped to 1, so the distance is taken to (2, 0) and is about
// 1.41.
double segment_gap(const PointF64& p, const PointF64& a, const PointF64& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  if (l2 <= 0.0) return gap(p, a);
  const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool available(std::size_t edge, const EdgeSet& allowed, const EdgeSet& used) {
  return allowed.count(edge) && !used.count(edge);
}

const std::vector<std::pair<std::size_t, std::size_t>>& entries_of(const Adjacency& adjacency, std::size_t node) {
  // The function returns a reference, so a node without an entry needs an empty list that outlives
  // the call.
  static const std::vector<std::pair<std::size_t, std::size_t>> none;
  const auto it = adjacency.find(node);
  return it == adjacency.end() ? none : it->second;
}

}  // namespace

namespace cleanup {

// Each join removes one line, so the repetition ends. After a join the scan starts again from the
// first line, because the indices have shifted and the longer line may now meet one that was
// passed over.
void join_meeting_ends(std::vector<Polyline>& lines) {
  const double tol = kJoinMm * millimetre_units();
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < lines.size() && !changed; ++i) {
      if (lines[i].empty()) continue;
      for (std::size_t j = i + 1; j < lines.size() && !changed; ++j) {
        if (lines[j].empty()) continue;
        const Polyline& a = lines[i];
        const Polyline& b = lines[j];
        Polyline joined;
        // The first pairing within tolerance wins, and a piece is reversed where its direction
        // does not fit. The second piece gives up its point at the joint, so a gap of up to the
        // tolerance is bridged by the remaining point instead of leaving a tiny step.
        if (gap(a.back(), b.front()) <= tol) {
          joined = a;
          joined.insert(joined.end(), b.begin() + 1, b.end());
        } else if (gap(a.back(), b.back()) <= tol) {
          joined = a;
          joined.insert(joined.end(), b.rbegin() + 1, b.rend());
        } else if (gap(a.front(), b.back()) <= tol) {
          joined = b;
          joined.insert(joined.end(), a.begin() + 1, a.end());
        } else if (gap(a.front(), b.front()) <= tol) {
          joined.assign(a.rbegin(), a.rend());
          joined.insert(joined.end(), b.begin() + 1, b.end());
        } else {
          continue;
        }
        // Two single points that coincide would join into one point, which is no line; both are
        // left as they are.
        if (joined.size() < 2) continue;
        lines[i] = std::move(joined);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
        changed = true;
      }
    }
  }
}

void drop_fragments(std::vector<Polyline>& lines) {
  const double u = millimetre_units();
  // A lone line is kept however short it is, so a tiny component does not vanish.
  if (lines.size() < 2) return;
  double greatest = 0.0;
  for (const Polyline& p : lines) greatest = std::max(greatest, polyline_length(p));
  // The limit is 0.2 mm, or less where the lines are small: with a longest line of 5 mm it is 0.1
  // mm, with one of 50 mm it stays at 0.2 mm. Being at most 2 percent of the longest, it never
  // drops a longest line of ordinary length.
  const double threshold = std::min(0.2 * u, 0.02 * greatest);
  std::vector<Polyline> kept;
  std::size_t longest = 0;
  double longest_length = -1.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double l = polyline_length(lines[i]);
    if (l >= longest_length) longest = i, longest_length = l;
    if (l >= threshold) kept.push_back(lines[i]);
  }
  // Reached only when no length passes the comparison, as with coordinates that are not numbers;
  // the result then still holds one line.
  if (kept.empty()) kept.push_back(lines[longest]);
  lines = std::move(kept);
}

// Cuts a short line at the first inner point where another line begins or ends, so that
// fold_short_pieces can later treat the two halves separately.
void split_at_other_ends(std::vector<Polyline>& lines) {
  const double u = millimetre_units();
  const double tol = kJoinMm * u;
  // The size is read afresh on each turn, so a tail added at the end of the list is examined too
  // and can be split again.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() < 3 || polyline_length(lines[i]) > kShortMm * u) continue;
    for (std::size_t k = 1; k + 1 < lines[i].size(); ++k) {
      const PointF64 p = lines[i][k];
      bool meets = false;
      for (std::size_t o = 0; o < lines.size() && !meets; ++o) {
        if (o == i || lines[o].empty()) continue;
        meets = gap(p, lines[o].front()) <= tol || gap(p, lines[o].back()) <= tol;
      }
      if (!meets) continue;
      // The meeting point stays in both halves, as the first point of the tail and the last of the
      // head. The tail must be copied before the head is shortened.
      Polyline tail(lines[i].begin() + static_cast<std::ptrdiff_t>(k), lines[i].end());
      lines[i].resize(k + 1);
      lines.push_back(std::move(tail));
      break;
    }
  }
}

}  // namespace cleanup

namespace {

struct Nearest {
  std::size_t segment;
  PointF64 at;
};

// Finds the closest point of a line within the tolerance, with the index of its segment. At equal
// distance the earlier segment wins, so a hit on an inner vertex is reported as the end of the
// segment before it. A line with fewer than two points gives no result.
std::optional<Nearest> nearest_on(const Polyline& t, const PointF64& p, double tol) {
  std::optional<Nearest> best;
  double best_gap = 0.0;
  for (std::size_t q = 0; q + 1 < t.size(); ++q) {
    const PointF64 a = t[q], b = t[q + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    PointF64 x = a;
    // A segment of almost no length would make the division meaningless, so its first point stands
    // in for it.
    if (l2 > 1e-18) {
      const double s = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0);
      x = {a.x + s * dx, a.y + s * dy};
    }
    const double g = gap(p, x);
    if (!(g <= tol)) continue;
    if (!best || g < best_gap) best = Nearest{q, x}, best_gap = g;
  }
  return best;
}

}  // namespace

// Turns a short piece that touches another line into a detour out and back within that line. With
// t = (0, 0), (10, 0) and s = (4, 0), (4, 3) the result is (0, 0), (4, 0), (4, 3), (4, 0), (10,
// 0). The piece's own entry is then removed, so each round leaves one line fewer and the loop
// ends.
void cleanup::fold_short_pieces(std::vector<Polyline>& lines) {
  const double u = millimetre_units();
  const double tol = kJoinMm * u;
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> lengths(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) lengths[i] = polyline_length(lines[i]);
    // Shortest first, so a small twig goes into its neighbour before that neighbour may itself be
    // folded. The stable sort keeps equal lengths in list order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
    for (std::size_t si : order) {
      if (lengths[si] > kShortMm * u || lines[si].empty()) continue;
      for (std::size_t ti = 0; ti < lines.size() && !changed; ++ti) {
        if (ti == si || lines[ti].size() < 2) continue;
        const Polyline& t = lines[ti];
        // A copy, because it may have to be reversed so that the end touching the other line comes
        // first.
        Polyline s = lines[si];
        std::optional<Nearest> x = nearest_on(t, s.front(), tol);
        if (!x) {
          std::reverse(s.begin(), s.end());
          x = nearest_on(t, s.front(), tol);
        }
        if (!x) continue;
        const std::size_t q = x->segment;
        Polyline folded(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(q + 1));
        // When the contact lies on the segment's first point, that point is already in the line
        // and is not added twice.
        if (!(gap(x->at, t[q]) <= 1e-9)) folded.push_back(x->at);
        const bool s_starts_at_x = gap(s.front(), x->at) <= 1e-9;
        folded.insert(folded.end(), s.begin() + (s_starts_at_x ? 1 : 0), s.end());
        // Walks back from the last point but one, so the tip appears once and the path returns to
        // the piece's first point.
        for (std::size_t k = s.size() - 1; k-- > 0;) folded.push_back(s[k]);
        // A piece that starts a little off the line had the contact point added before it, so the
        // detour must also come back to that point before the line goes on.
        if (!s_starts_at_x) folded.push_back(x->at);
        const bool skip_next = gap(t[q + 1], x->at) <= 1e-9;
        folded.insert(folded.end(), t.begin() + static_cast<std::ptrdiff_t>(q + 1 + (skip_next ? 1 : 0)), t.end());
        lines[ti] = std::move(folded);
        // This comes after the write to the target, since erasing moves the later lines down by
        // one.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(si));
        changed = true;
      }
      // The order and lengths no longer match the list after a fold, so both are built again.
      if (changed) break;
    }
  }
}

Polyline rdp(const Polyline& points, double tolerance) {
  if (!(tolerance > 0.0) || points.size() < 3) return points;
  // Spans are not handled from front to back, so kept points are flagged here and copied out in
  // their original order at the end.
  std::vector<char> keep(points.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<std::size_t, std::size_t>> spans{{0, points.size() - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    if (last <= first + 1) continue;
    std::size_t farthest = first;
    double greatest = -1.0;
    for (std::size_t i = first + 1; i < last; ++i) {
      // On a closed loop the first and last points coincide and this becomes the plain distance to
      // that point, so the far side of the loop is found instead of the loop collapsing.
      const double d = segment_gap(points[i], points[first], points[last]);
      if (d >= greatest) greatest = d, farthest = i;
    }
    if (greatest > tolerance) {
      keep[farthest] = 1;
      spans.emplace_back(first, farthest);
      spans.emplace_back(farthest, last);
    }
  }
  Polyline out;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (keep[i]) out.push_back(points[i]);
  }
  return out;
}

// Thins the line separately between its peaks, so a point listed in the axis's peaks survives even
// when it lies on a straight run. Thinning the whole line at once could drop it.
void simplify_polyline(Polyline& polyline, const Axis& axis) {
  if (polyline.size() < 3) return;
  const double tol = 0.01 * millimetre_units();
  Polyline out;
  std::size_t begin = 0;
  auto flush = [&](std::size_t end) {
    const Polyline piece(polyline.begin() + static_cast<std::ptrdiff_t>(begin),
                         polyline.begin() + static_cast<std::ptrdiff_t>(end + 1));
    const Polyline thin = rdp(piece, tol);
    // Each piece begins with the point that ended the one before, so only the first piece adds its
    // own first point.
    out.insert(out.end(), thin.begin() + (out.empty() ? 0 : 1), thin.end());
    begin = end;
  };
  for (std::size_t i = 1; i + 1 < polyline.size(); ++i) {
    if (axis.peaks.count(peak_key(polyline[i]))) flush(i);
  }
  flush(polyline.size() - 1);
  if (out.size() >= 2) polyline = std::move(out);
}

// Extends the line from node at, which must be the node of its last point, until no free edge is
// left. Each step marks one edge as used, so the walk ends even in a graph with loops.
void walk_axis_chain(Polyline& polyline, std::size_t at, const Adjacency& adjacency,
                     const std::vector<PointF64>& points, EdgeSet& used_edges, const EdgeSet& allowed_edges,
                     bool stop_at_junction) {
  for (;;) {
    std::vector<std::pair<std::size_t, std::size_t>> candidates;
    for (const auto& entry : entries_of(adjacency, at)) {
      if (available(entry.second, allowed_edges, used_edges)) candidates.push_back(entry);
    }
    if (candidates.empty()) return;
    // Only free edges count here. Where all other edges at a junction but one are already used,
    // the walk goes on through it. A line of a single point is let past, as it has yet to take its
    // first step.
    if (stop_at_junction && candidates.size() > 1 && polyline.size() > 1) return;
    std::size_t chosen = 0;
    if (polyline.size() >= 2) {
      const PointF64 q = polyline[polyline.size() - 2];
      const PointF64 a = points[at];
      // At a junction the walk takes the edge that turns least, judged by the cosine with the
      // direction it came from: straight on gives 1, a right-angled turn 0. The lower bound on the
      // divisor keeps an edge of no length from dividing by zero.
      const PointF64 in{a.x - q.x, a.y - q.y};
      double best = -std::numeric_limits<double>::infinity();
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        const PointF64 c = points[candidates[i].first];
        const PointF64 out{c.x - a.x, c.y - a.y};
        const double cosine =
            (in.x * out.x + in.y * out.y) / std::max(std::hypot(in.x, in.y) * std::hypot(out.x, out.y), 1e-12);
        if (cosine > best) best = cosine, chosen = i;
      }
    }
    used_edges.insert(candidates[chosen].second);
    at = candidates[chosen].first;
    polyline.push_back(points[at]);
  }
}

// Takes the first free edge at the start node and walks on from there; there is no target node, so
// the far end is wherever the walk stops. No result means that the start had no free edge or that
// fewer than two points were left.
std::optional<Polyline> trace_path_between(const Axis& axis, const Adjacency& adjacency, std::size_t start,
                                           const EdgeSet& allowed_edges, EdgeSet& used_edges,
                                           bool stop_at_junction) {
  for (const auto& [neighbour, edge] : entries_of(adjacency, start)) {
    if (!available(edge, allowed_edges, used_edges)) continue;
    used_edges.insert(edge);
    Polyline line{axis.points[start], axis.points[neighbour]};
    walk_axis_chain(line, neighbour, adjacency, axis.points, used_edges, allowed_edges, stop_at_junction);
    simplify_polyline(line, axis);
    if (line.size() < 2) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

// The component is a list of edge indices. The set of used edges links the steps: loop, trunk,
// branches and leftovers each take only edges the earlier ones left free, so no edge is drawn
// twice. It belongs to the caller and stays changed after the return.
std::vector<Polyline> extract_component_polylines(const Axis& axis, const Adjacency& adjacency,
                                                  const std::vector<std::size_t>& component, EdgeSet& used_edges) {
  std::vector<Polyline> result;
  if (component.empty()) return result;
  const EdgeSet allowed(component.begin(), component.end());
  std::set<std::size_t> nodes;
  for (std::size_t e : component) nodes.insert(axis.edges[e].first), nodes.insert(axis.edges[e].second);

  std::vector<std::size_t> leaves;
  for (std::size_t n : nodes) {
    std::size_t count = 0;
    // Only free edges of this component count, so a leaf is a node with exactly one of them.
    for (const auto& entry : entries_of(adjacency, n)) count += available(entry.second, allowed, used_edges);
    if (count == 1) leaves.push_back(n);
  }

  if (leaves.empty()) {
    const auto [a, b] = axis.edges[component.front()];
    if (!used_edges.count(component.front())) {
      used_edges.insert(component.front());
      Polyline loop{axis.points[a], axis.points[b]};
      std::size_t at = b;
      for (;;) {
        const std::pair<std::size_t, std::size_t>* next = nullptr;
        for (const auto& entry : entries_of(adjacency, at)) {
          if (available(entry.second, allowed, used_edges)) {
            next = &entry;
            break;
          }
        }
        if (!next) break;
        used_edges.insert(next->second);
        at = next->first;
        loop.push_back(axis.points[at]);
        if (at == a && loop.size() >= 3) break;
      }
      simplify_polyline(loop, axis);
      if (loop.size() >= 3) result.push_back(std::move(loop));
    }
    // When the loop used every edge it is returned as it is, without the joining and folding
    // below. Otherwise the rest goes to the leftover step, since the trunk and branch steps both
    // need leaves.
    if (std::all_of(component.begin(), component.end(), [&](std::size_t e) { return used_edges.count(e) > 0; })) {
      return result;
    }
  }

  if (leaves.size() >= 2) {
    // Hop distances by a depth-first walk over all of the component's edges.
    auto hops_from = [&](std::size_t from) {
      std::unordered_map<std::size_t, std::size_t> hops{{from, 0}};
      std::vector<std::size_t> stack{from};
      while (!stack.empty()) {
        const std::size_t n = stack.back();
        stack.pop_back();
        for (const auto& [neighbour, edge] : entries_of(adjacency, n)) {
          if (!allowed.count(edge) || hops.count(neighbour)) continue;
          // A node keeps the count from when it was first seen. On a tree that is the true
          // distance, but round a loop it can be more: in a ring of five nodes, one that is 2 hops
          // away can get 3.
          hops[neighbour] = hops[n] + 1;
          stack.push_back(neighbour);
        }
      }
      return hops;
    };
    std::size_t best_from = leaves[0];
    std::size_t best = 0;
    bool found = false;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      const auto hops = hops_from(leaves[i]);
      for (std::size_t j = i + 1; j < leaves.size(); ++j) {
        const auto it = hops.find(leaves[j]);
        if (it == hops.end()) continue;
        // Only the first leaf of the best pair is kept. The trunk starts there and finds its far
        // end by going as straight as it can at each junction. Among equal distances the first
        // pair found wins.
        if (!found || it->second > best) best = it->second, best_from = leaves[i], found = true;
      }
    }
    if (auto trunk = trace_path_between(axis, adjacency, best_from, allowed, used_edges, false)) {
      result.push_back(std::move(*trunk));
    }
  }

  // Leaves whose edge the trunk has used give nothing here. A branch stops where more than one
  // free edge leads on, leaving those for other branches or the leftover step.
  for (std::size_t leaf : leaves) {
    if (auto branch = trace_path_between(axis, adjacency, leaf, allowed, used_edges, true)) {
      result.push_back(std::move(*branch));
    }
  }

  for (std::size_t e : component) {
    if (used_edges.count(e)) continue;
    used_edges.insert(e);
    const auto [a, b] = axis.edges[e];
    Polyline line{axis.points[a], axis.points[b]};
    walk_axis_chain(line, b, adjacency, axis.points, used_edges, allowed, false);
    // The walk first extends the end at b. Reversing brings a to the back, where the second walk
    // can extend it, so the leftover edge grows both ways.
    std::reverse(line.begin(), line.end());
    walk_axis_chain(line, a, adjacency, axis.points, used_edges, allowed, false);
    // Thinning waits until both walks are done, because they take their direction from the last
    // two points of the line.
    simplify_polyline(line, axis);
    if (line.size() >= 2) result.push_back(std::move(line));
  }

  // The order matters. Joining first lets a tiny piece count as part of the line it belongs to
  // before fragments are dropped. Splitting comes after dropping, so short halves are not thrown
  // away, and folding comes last to take those halves into their neighbours.
  cleanup::join_meeting_ends(result);
  cleanup::drop_fragments(result);
  cleanup::split_at_other_ends(result);
  cleanup::fold_short_pieces(result);
  return result;
}

}  // namespace core::gcode::vcarve::medial_axis
