/*
 * Works out what is left of a set of shapes when the stretch under a click is trimmed away.
 * trim_pieces flattens the shapes to paths, picks the one near the click and finds its span
 * between crossings, then does the same for other paths through the click. The remainder of an
 * open path stays as strokes, while that of a closed path may be closed again along a cutter by
 * try_cap_open_with_cutter. Rings of a text or region whose removed part lies in a closed cutter
 * are trimmed by area instead. Joining at the cut ends comes last, because it needs the finished
 * pieces.
 */
#include "core/shape_geometry/trim/trim_remainders.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace core::geometry::trim {

namespace {

float squared_distance(PointF32 a, PointF32 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// These kinds are handled as filled areas: their pieces may be capped along closed cutters, and a
// click on one does not trim paths of other shapes.
bool is_area_shape(const core::drawing::Shape& shape) {
  return std::holds_alternative<core::drawing::Text>(shape.geometry) ||
         std::holds_alternative<core::drawing::Region>(shape.geometry);
}

// Extracted point lists: three or more lose a repeated closing point (three
// become two), two stay, fewer are dropped.
std::optional<std::vector<PointF32>> normalise_extracted(std::vector<PointF32> points) {
  if (points.size() < 2) return std::nullopt;
  // The result is ignored on purpose: a list that shrinks to two points is still a usable open
  // stroke.
  if (points.size() >= 3) drop_duplicate_closing_point(points);
  return points;
}

// `second` after `first`, its first point dropped when it repeats first's last.
std::vector<PointF32> join_wrapped(std::vector<PointF32> first, std::vector<PointF32> second) {
  if (!first.empty() && !second.empty() && second.size() > 1 &&
      squared_distance(second.front(), first.back()) < 1e-8f) {
    second.erase(second.begin());
  }
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The list must not be empty, since the sums are divided by its size; trim_pieces checks that
// before calling.
PointF32 vertex_average(const std::vector<PointF32>& points) {
  float x = 0.0f;
  float y = 0.0f;
  for (PointF32 p : points) {
    x += p.x;
    y += p.y;
  }
  const float n = static_cast<float>(points.size());
  return {x / n, y / n};
}

// The pieces left of a ring that is trimmed by area: its parts outside the
// closed cutters holding the removed point, capped along them.
void deleted_ring_pieces(const TrimPath& path, std::span<const TrimPath> cutters, PointF32 removed,
                         std::vector<TrimPath>& out) {
  std::vector<IndexedPath> cutter_paths;
  cutter_paths.reserve(cutters.size());
  for (std::size_t i = 0; i < cutters.size(); ++i) cutter_paths.push_back({cutters[i], {}, i});
  const IndexedPath ring{path, {}, 0};
  // kNoPath stands where trim_pieces passes the path's own index, because this ring is not an
  // entry of the cutter list.
  const std::vector<float> hits = intersections_on_path(ring, cutter_paths, kNoPath);
  const std::vector<float> u = usable_splits(path, hits);
  // With fewer than two splits there are no separate spans, so the ring is kept or dropped as a
  // whole, judged by its first point.
  if (u.size() < 2) {
    if (path.closed && on_deleted_side_of_closed_cutters(cutters, path.points.front(), removed)) return;
    out.push_back(path);
    return;
  }
  for (std::size_t m = 0; m < u.size(); ++m) {
    const bool last = m + 1 == u.size();
    // Each split starts a span to the next one, and the last wraps to the first: splits 1, 3 and 6
    // give 1 to 3, 3 to 6 and 6 to 1.
    const TrimSpan span{u[m], u[(m + 1) % u.size()], last, false};
    const std::vector<PointF32> points = extract_span_points(path, span);
    // One point from the middle of the list decides for the whole span, as the span runs between
    // neighbouring splits.
    if (points.empty() || on_deleted_side_of_closed_cutters(cutters, points[points.size() / 2], removed)) continue;
    if (auto piece = normalise_extracted(points)) {
      out.push_back(try_cap_open_with_cutter({std::move(*piece), false}, cutters, true, removed));
    }
  }
}

// What remains of a path once its span is removed.
std::vector<std::vector<PointF32>> remainder_lists(const TrimPath& path, const TrimSpan& span) {
  const float length = path_length(path);
  std::vector<std::vector<PointF32>> lists;
  if (!path.closed) {
    // A remainder shorter than this at either end is treated as nothing, so a cut that reaches an
    // end up to rounding leaves no sliver.
    const float eps = std::max(length * 1e-5f, 1e-4f);
    if (span.start > eps) lists.push_back(extract_forward(path, 0.0f, span.start));
    if (span.end < length - eps) lists.push_back(extract_forward(path, span.end, length));
  } else if (!span.wraps) {
    // The start of the ring lies in what is kept, so the remainder is two parts joined there. With
    // length 8 and 1 to 3 removed, it is 3 to 8 followed by 0 to 1.
    lists.push_back(join_wrapped(extract_forward(path, span.end, length), extract_forward(path, 0.0f, span.start)));
  } else {
    // The removed span covers the ring's start, so the rest is one forward run: with 7 to 1
    // removed, 1 to 7 is left.
    lists.push_back(extract_forward(path, span.end, span.start));
  }
  return lists;
}

// Joins open pieces that meet at a cut end; three or more there stay apart.
void join_at_cut_ends(std::vector<std::pair<std::size_t, TrimPath>>& pieces, std::span<const PointF32> cut_ends,
                      std::size_t picked_shape) {
  const float tol = trim_join_tolerance();
  const float tol2 = tol * tol;
  struct Match {
    std::size_t piece;
    bool at_start;
  };
  bool changed = true;
  // Starts over after each join, since the piece indices in the matches are stale by then. It ends
  // because each join either closes a piece, which is skipped from then on, or leaves one piece
  // fewer.
  while (changed) {
    changed = false;
    for (PointF32 end : cut_ends) {
      std::vector<Match> matches;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TrimPath& p = pieces[i].second;
        if (p.closed || p.points.size() < 2) continue;
        if (squared_distance(p.points.front(), end) <= tol2) matches.push_back({i, true});
        if (squared_distance(p.points.back(), end) <= tol2) matches.push_back({i, false});
      }
      // With one end there is nothing to join, and with three or more there is no telling which
      // two belong together.
      if (matches.size() != 2) continue;
      // Both ends of the same piece meet at the cut, so it becomes a ring instead of being joined
      // to itself.
      if (matches[0].piece == matches[1].piece) {
        TrimPath& p = pieces[matches[0].piece].second;
        p.closed = true;
        drop_duplicate_closing_point(p.points);
      } else {
        const Match lo = matches[0].piece < matches[1].piece ? matches[0] : matches[1];
        const Match hi = matches[0].piece < matches[1].piece ? matches[1] : matches[0];
        std::vector<PointF32> a = pieces[lo.piece].second.points;
        std::vector<PointF32> b = pieces[hi.piece].second.points;
        // The lower piece has to end at the cut and the higher one to start there, so that
        // concat_paths meets them at that point. Each end is within the tolerance of the cut, not
        // of the other; if they are further apart than that, both points stay.
        if (lo.at_start) std::reverse(a.begin(), a.end());
        if (!hi.at_start) std::reverse(b.begin(), b.end());
        const std::size_t lo_shape = pieces[lo.piece].first;
        const std::size_t hi_shape = pieces[hi.piece].first;
        // The joined piece goes to the picked shape if either half came from it, otherwise to the
        // shape of the lower piece.
        const std::size_t shape = lo_shape == picked_shape || hi_shape == picked_shape ? picked_shape : lo_shape;
        pieces[lo.piece] = {shape, concat_paths(a, b)};
        // The lower index is unaffected by this erase, which is why the result was stored there
        // and the higher one is removed.
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(hi.piece));
      }
      changed = true;
      break;
    }
  }
}

}  // namespace

// Both points must lie in the same closed cutter; being inside two different ones does not count.
bool on_deleted_side_of_closed_cutters(std::span<const TrimPath> cutters, PointF32 p, PointF32 q) {
  return std::any_of(cutters.begin(), cutters.end(), [&](const TrimPath& c) {
    return c.closed && c.points.size() > 2 && point_in_closed_path(c.points, q.x, q.y) &&
           point_in_closed_path(c.points, p.x, p.y);
  });
}

TrimPath try_cap_open_with_cutter(const TrimPath& piece, std::span<const TrimPath> cutters, bool area_capping,
                                  PointF32 removed) {
  if (piece.closed || piece.points.size() < 2) return piece;
  const float tol = trim_join_tolerance();
  const PointF32 first = piece.points.front();
  const PointF32 last = piece.points.back();
  // The ends already meet, so the piece closes on itself and no cutter is needed.
  if (squared_distance(first, last) <= tol * tol) {
    TrimPath closed = piece;
    drop_duplicate_closing_point(closed.points);
    closed.closed = true;
    return closed;
  }
  const float gap = std::sqrt(squared_distance(first, last));
  const float piece_length = path_length(piece);

  std::optional<TrimPath> best;
  float best_length = 0.0f;
  for (const TrimPath& cutter : cutters) {
    // Closed cutters may cap only area shapes, whereas an open cutter may cap the remainder of any
    // closed path.
    if (cutter.closed && !area_capping) continue;
    const ClosestPoint at_last = closest_on_path(cutter, last);
    const ClosestPoint at_first = closest_on_path(cutter, first);
    // Both ends must lie on this one cutter, with twice the join tolerance allowed for rounding at
    // the crossings.
    if (at_last.distance > 2 * tol || at_first.distance > 2 * tol) continue;
    std::vector<std::vector<PointF32>> candidates;
    if (cutter.closed) {
      // A closed cutter links the two ends either way round, so both ways are candidates. The
      // second is extracted forward and then reversed, because a bridge must run from the piece's
      // last point to its first.
      candidates.push_back(extract_closed_forward(cutter, at_last.s, at_first.s));
      std::vector<PointF32> back = extract_closed_forward(cutter, at_first.s, at_last.s);
      std::reverse(back.begin(), back.end());
      candidates.push_back(std::move(back));
    } else if (at_last.s <= at_first.s) {
      candidates.push_back(extract_forward(cutter, at_last.s, at_first.s));
    } else {
      std::vector<PointF32> back = extract_forward(cutter, at_first.s, at_last.s);
      std::reverse(back.begin(), back.end());
      candidates.push_back(std::move(back));
    }
    for (std::vector<PointF32>& raw : candidates) {
      std::optional<std::vector<PointF32>> bridge = normalise_extracted(std::move(raw));
      if (!bridge || bridge->size() < 2) continue;
      TrimPath joined = concat_paths(piece.points, *bridge);
      // Set by hand because the bridge may end up to twice the tolerance from the start, where
      // concat_paths would leave the path open.
      joined.closed = true;
      if (joined.points.size() < 3) continue;
      if (squared_distance(joined.points.back(), joined.points.front()) <= 1e-10f) {
        if (joined.points.size() == 3) continue;
        joined.points.pop_back();
      }
      const TrimPath bridge_path{*bridge, false};
      const float bridge_length = path_length(bridge_path);
      // Refuses a long detour round the cutter: with a tolerance of 0.05, a piece of length 10 and
      // a gap of 4, a bridge may be at most 20.05 long.
      if (bridge_length > tol + 2 * std::max(piece_length, gap)) continue;
      // A bridge passing the removed point would put back the stretch that was just cut out.
      if (closest_on_path(bridge_path, removed).distance <= 2 * tol) continue;
      // Likewise, the closed result must not enclose the removed point.
      if (point_in_closed_path(joined.points, removed.x, removed.y)) continue;
      // The shortest bridge wins, and on equal lengths the one found first.
      if (!best || bridge_length < best_length) {
        best = std::move(joined);
        best_length = bridge_length;
      }
    }
  }
  if (best) return *best;
  // Without a bridge, only an area piece of three or more points is closed by a straight chord,
  // and only if that ring leaves the removed point outside. Otherwise it stays open.
  if (!area_capping || piece.points.size() == 2 || point_in_closed_path(piece.points, removed.x, removed.y)) {
    return piece;
  }
  TrimPath chord = piece;
  chord.closed = true;
  return chord;
}

std::optional<TrimPieces> trim_pieces(std::span<const core::drawing::Shape> shapes, bool join_at_cuts,
                                      PointF32 click, float pick_tolerance) {
  const std::vector<IndexedPath> all = collect_paths(shapes);
  if (all.empty()) return std::nullopt;
  const std::optional<PickedPath> picked = pick_path(all, click, pick_tolerance);
  if (!picked) return std::nullopt;
  const std::size_t picked_index = picked->index;
  const IndexedPath& picked_path = all[picked_index];
  const std::size_t picked_shape = picked_path.shape_index;
  const bool by_area = is_area_shape(shapes[picked_shape]);
  const float tol = trim_join_tolerance();

  std::vector<std::optional<TrimSpan>> spans(all.size());
  std::vector<bool> deleted(all.size(), false);
  // The path's own index goes along with the full list, and the span is the one around the arc
  // length where the click landed.
  const TrimSpan span =
      span_containing(picked_path.path, intersections_on_path(picked_path, all, picked_index), picked->s);
  spans[picked_index] = span;
  std::vector<PointF32> cut_ends;
  std::optional<PointF32> removed;
  if (!span.whole) {
    cut_ends = {point_at_s(picked_path.path, span.start), point_at_s(picked_path.path, span.end)};
    const std::vector<PointF32> points = extract_span_points(picked_path.path, span);
    // One point of the removed stretch stands for all of it in the later inside tests. It stays
    // unset when the whole path goes, which turns off capping and trimming by area.
    if (!points.empty()) removed = points[points.size() / 2];

    // Paths through the click point are trimmed with the picked one.
    for (std::size_t j = 0; j < all.size(); ++j) {
      // When the picked shape is an area, only its own other paths are trimmed along with it.
      if (j == picked_index || (by_area && all[j].shape_index != picked_shape)) continue;
      const ClosestPoint c = closest_on_path(all[j].path, click);
      if (c.distance > tol) continue;
      const TrimSpan own = span_containing(all[j].path, intersections_on_path(all[j], all, j), c.s);
      // A neighbour without a bounded span is left whole; only the picked path can be removed
      // entirely.
      if (!own.whole) spans[j] = own;
    }
  }

  std::vector<TrimPath> cutters;
  for (const IndexedPath& p : all) {
    // No path of the picked shape is a cutter, so its own rings never serve as caps.
    if (p.shape_index != picked_shape) cutters.push_back(p.path);
  }

  if (by_area && removed && !cutters.empty()) {
    const bool inside_cutter = std::any_of(cutters.begin(), cutters.end(), [&](const TrimPath& c) {
      return c.closed && c.points.size() > 2 && point_in_closed_path(c.points, removed->x, removed->y);
    });
    if (inside_cutter) {
      deleted[picked_index] = true;
      const std::vector<PointF32>& ring = picked_path.path.points;
      for (std::size_t j = 0; j < all.size(); ++j) {
        const TrimPath& p = all[j].path;
        if (j == picked_index || all[j].shape_index != picked_shape || !p.closed || p.points.empty()) continue;
        const PointF32 average = vertex_average(p.points);
        // Other rings of the shape go the same way when the average of their vertices lies inside
        // the picked ring, so a hole is trimmed together with the ring around it.
        if (ring.size() > 2 && point_in_closed_path(ring, average.x, average.y)) deleted[j] = true;
      }
    }
  }

  TrimPieces out;
  out.touched.assign(shapes.size(), false);
  out.path_counts.assign(shapes.size(), 0);
  // Counted from the flattened paths, before any trimming.
  for (const IndexedPath& p : all) ++out.path_counts[p.shape_index];
  out.touched[picked_shape] = true;

  for (std::size_t j = 0; j < all.size(); ++j) {
    const TrimPath& path = all[j].path;
    const std::size_t shape = all[j].shape_index;
    if (deleted[j]) {
      out.touched[shape] = true;
      std::vector<TrimPath> left;
      // Dereferencing is sound here because rings are marked as deleted only where the removed
      // point is set. This branch comes first and so overrides any span stored for the ring.
      deleted_ring_pieces(path, cutters, *removed, left);
      for (TrimPath& piece : left) out.pieces.push_back({shape, std::move(piece)});
      continue;
    }
    if (!spans[j]) {
      out.pieces.push_back({shape, path});
      continue;
    }
    out.touched[shape] = true;
    // The shape is marked as touched but gets no piece from this path.
    if (spans[j]->whole) continue;
    for (std::vector<PointF32>& list : remainder_lists(path, *spans[j])) {
      std::optional<std::vector<PointF32>> points = normalise_extracted(std::move(list));
      if (!points) continue;
      TrimPath piece{std::move(*points), false};
      // Only remainders of closed paths may be closed again; what is left of an open stroke stays
      // open.
      if (path.closed && removed) {
        piece = try_cap_open_with_cutter(piece, cutters, is_area_shape(shapes[shape]), *removed);
      }
      out.pieces.push_back({shape, std::move(piece)});
    }
  }

  // The cut ends are those of the picked path alone, so pieces meeting elsewhere are not joined.
  if (join_at_cuts && !span.whole) join_at_cut_ends(out.pieces, cut_ends, picked_shape);
  return out;
}

}  // namespace core::geometry::trim
