/*
 * Combines polygon sets and offsets them through Clipper: polygons are converted to its integer
 * grid, an operation runs there, and the result is converted back. The grid's multiplier is set
 * per thread, so work handed to another thread has to take the caller's along. Bands along rings
 * can be costly, so long inputs are split into ranges of whole polygons, worked on in parallel and
 * merged neighbour by neighbour. The public offset functions answer empty input and distances near
 * zero before calling Clipper.
 */
#include "core/geometry/boolean.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "core/geometry/precision.hpp"

namespace core::geometry::boolean {

namespace {

// Distances below this count as zero: growing or shrinking gives the input back, while a band or a
// widened line comes out empty.
constexpr double kZeroOffset = 1e-12;
// In multiples of the offset: a mitred corner may move at most twice the offset, so corners
// sharper than 60° are cut off, since 1 / sin 30° = 2.
constexpr double kMiterLimit = 2.0;
constexpr std::size_t kPointsPerChunk = 1500;
constexpr std::size_t kMaxSweptBandWorkers = 8;

// One millimetre in project units at the thread's multiplier.
double unit_scale() { return 100.0 / clipper_unit_multiplier(); }

// 0.05 mm² in project units.
double smallest_kept_area() {
  double s = unit_scale();
  return 0.05 * s * s;
}

std::size_t ring_count(const PolygonSet& polygons) {
  std::size_t n = 0;
  for (const PolygonF64& p : polygons) n += 1 + p.holes.size();
  return n;
}

// Points of a ring this close on both axes, in project units, are one: the
// gap is the rounding of 32-bit numbers, as where an imported outline is
// closed a hair away from its first point.
constexpr double kHairline = 1e-4;

// The rings without their hairline edges. The offset takes such an edge's
// direction, which is only rounding, at face value: at a convex corner it
// may see a concave turn and keep the corner itself in the offset ring. A
// ring that would keep fewer than three points is left as it is.
PolygonSet without_hairline_edges(const PolygonSet& polygons) {
  PolygonSet out;
  out.reserve(polygons.size());
  for (const PolygonF64& polygon : polygons) out.push_back(without_rounding_copies(polygon, kHairline));
  return out;
}

PolygonSet inflate_geo(const PolygonSet& polygons, JoinType join, EndType end, double d, double arc_tolerance) {
  return clipper_boolean_result_to_geo(
      clipper_inflate(geo_polygons_to_clipper(polygons), join, end, d, kMiterLimit, arc_tolerance));
}

}  // namespace

// The larger of 0.01 mm and a thousandth of the distance, so the second rules above 10 mm: an
// offset of 50 mm allows 0.05 mm. Insets come in negative, hence the absolute value.
double standard_arc_tolerance(double distance) {
  return std::max(unit_scale() * 0.01, std::fabs(distance) * 0.001);
}

double wall_arc_tolerance() { return unit_scale() * 0.001; }

// Five times finer than the standard tolerance, with a lower bound of 0.0001 project units that
// does not follow the unit scale.
double smooth_arc_tolerance(double distance) {
  return std::max({unit_scale() * 0.002, std::fabs(distance) * 0.0002, 0.0001});
}

// Codes 1 and 2 both take `second` away from `first`, so the order of the operands matters there.
// A code that matches no case gives the symmetric difference rather than an error.
ClipperPolygons clipper_boolean_raw(const ClipperPolygons& first, const ClipperPolygons& second,
                                    std::uint8_t code) {
  switch (code) {
    case kCombineUnion: {
      ClipperPolygons all = first;
      all.insert(all.end(), second.begin(), second.end());
      return clipper_union(all);
    }
    case 1:
    case 2: return clipper_difference(first, second);
    case kCombineIntersection: return clipper_intersect(first, second);
    default: return clipper_xor(first, second);
  }
}

PolygonSet boolean_combine_geo(const PolygonSet& first, const PolygonSet& second, std::uint8_t code) {
  return clipper_boolean_result_to_geo(
      clipper_boolean_raw(geo_polygons_to_clipper(first), geo_polygons_to_clipper(second), code));
}

PolygonSet boolean_union_geo(const PolygonSet& polygons) {
  if (polygons.empty()) return {};
  return clipper_boolean_result_to_geo(clipper_union(geo_polygons_to_clipper(polygons)));
}

PolygonSet boolean_xor_many(const std::vector<PolygonSet>& sets) {
  if (sets.empty()) return {};
  PolygonSet acc = sets.front();
  for (std::size_t i = 1; i < sets.size(); ++i) acc = boolean_combine_geo(acc, sets[i], kCombineXor);
  return acc;
}

PolygonSet boolean_intersect_many(const std::vector<PolygonSet>& sets) {
  if (sets.empty()) return {};
  PolygonSet acc = sets.front();
  for (std::size_t i = 1; i < sets.size(); ++i) {
    // One empty set empties the whole intersection, so the remaining Clipper calls are skipped.
    if (acc.empty() || sets[i].empty()) return {};
    acc = boolean_combine_geo(acc, sets[i], kCombineIntersection);
  }
  return acc;
}

// The sets to take away are united first, so `first` is cut once. When all of them are empty it is
// returned as given, without a trip through Clipper's grid.
PolygonSet boolean_difference_first_from_rest(const PolygonSet& first, const std::vector<PolygonSet>& rest) {
  if (first.empty()) return {};
  bool have_union = false;
  PolygonSet united;
  for (const PolygonSet& s : rest) {
    if (s.empty()) continue;
    if (!have_union) {
      united = s;
      have_union = true;
    } else {
      united = boolean_combine_geo(united, s, kCombineUnion);
    }
  }
  if (!have_union) return first;
  return boolean_combine_geo(first, united, kCombineDifference);
}

PolygonSet boolean_union_shape_fills(const std::vector<PolygonSet>& sets) {
  PolygonSet all;
  for (const PolygonSet& s : sets) all.insert(all.end(), s.begin(), s.end());
  return boolean_union_geo(all);
}

PolygonSet clipper_offset_geo(const PolygonSet& polygons, bool miter, double d) {
  if (polygons.empty()) return {};
  if (!(std::fabs(d) >= kZeroOffset)) return polygons;
  // Converting in, offsetting and converting back all happen inside this call, so that they share
  // one grid.
  return with_fine_clipper_grid([&] {
    ClipperPolygons input = geo_polygons_to_clipper(polygons);
    const double tol = wall_arc_tolerance();
    ClipperPolygons out =
        clipper_inflate(input, miter ? JoinType::Miter : JoinType::Round, EndType::Polygon, d, kMiterLimit, tol);
    // A mitred result that comes out empty is tried again with round joins; a shape that the
    // offset truly consumes is empty both times.
    if (miter && out.empty()) out = clipper_inflate(input, JoinType::Round, EndType::Polygon, d, kMiterLimit, tol);
    return clipper_boolean_result_to_geo(out);
  });
}

PolygonSet clipper_offset_geo_smooth(const PolygonSet& polygons, double d) {
  if (polygons.empty()) return {};
  if (!(std::fabs(d) >= kZeroOffset)) return polygons;
  return inflate_geo(polygons, JoinType::Round, EndType::Polygon, d, smooth_arc_tolerance(d));
}

// Shrinks by taking away a band laid along the rings instead of moving the rings themselves.
// Pieces under 0.05 mm² are dropped from what stays. `inset` is positive here, unlike the signed
// distance of the offsets.
PolygonSet clipper_inset_exact_geo(const PolygonSet& polygons, bool miter, double inset) {
  if (polygons.empty() || !(inset > kZeroOffset)) return polygons;
  ClipperPolygons input = geo_polygons_to_clipper(polygons);
  ClipperPolygons band = clipper_inflate(input, miter ? JoinType::Miter : JoinType::Round, EndType::Joined, inset,
                                         kMiterLimit, standard_arc_tolerance(inset));
  if (band.empty()) return {};
  PolygonSet pieces = clipper_boolean_result_to_geo(clipper_difference(input, band));
  const double smallest = smallest_kept_area();
  PolygonSet out;
  for (PolygonF64& p : pieces) {
    if (polygon_area(p) >= smallest) out.push_back(std::move(p));
  }
  return out;
}

PolygonSet inflate_open_polylines(const std::vector<std::vector<PointF64>>& lines, double half_width) {
  if (lines.empty() || !(half_width > kZeroOffset)) return {};
  const double m = clipper_multiplier();
  ClipperPolygons input;
  for (const std::vector<PointF64>& line : lines) {
    if (line.empty()) continue;
    ClipperPath path;
    path.closed = false;
    for (const PointF64& p : line) path.points.push_back(to_clipper_point(p, m));
    // A lone point gets a twin 0.00001 beside it, so that it goes in as a line; the round ends
    // make a near disc of it.
    if (line.size() == 1) path.points.push_back(to_clipper_point({line[0].x + 0.00001, line[0].y}, m));
    input.push_back(ClipperPolygon{std::move(path)});
  }
  if (input.empty()) return {};
  return clipper_boolean_result_to_geo(clipper_inflate(input, JoinType::Round, EndType::Round, half_width,
                                                       kMiterLimit, standard_arc_tolerance(half_width)));
}

namespace detail {

// Ranges are half open, in list order, and hold whole polygons. Ten polygons of 600 points give
// 6000 / 1500 = 4 workers and a target of 1500 points; a range closes after three polygons, at
// 1800, which makes 0–3, 3–6, 6–9 and 9–10.
std::vector<std::pair<std::size_t, std::size_t>> swept_band_chunks(const PolygonSet& polygons) {
  std::size_t count = 0;
  for (const PolygonF64& p : polygons) {
    count += p.exterior.size();
    for (const RingF64& h : p.holes) count += h.size();
  }
  const std::size_t chunks = std::min(count / kPointsPerChunk, polygons.size());
  if (chunks <= 1) return {{0, polygons.size()}};
  const std::size_t workers = std::min(chunks, kMaxSweptBandWorkers);
  const std::size_t target = (count + workers - 1) / workers;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t begin = 0, running = 0;
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    const PolygonF64& p = polygons[i];
    running += p.exterior.size();
    for (const RingF64& h : p.holes) running += h.size();
    // The last polygon does not close a range here, so the one added after the loop is not empty.
    if (running >= target && i + 1 < polygons.size()) {
      ranges.emplace_back(begin, i + 1);
      begin = i + 1;
      running = 0;
    }
  }
  ranges.emplace_back(begin, polygons.size());
  return ranges;
}

// The union of the parts, neighbours first: parts that lie next to one
// another in the list (the bands of successive rings) overlap and merge into
// few edges, so no single union has to sweep every part's edges at once.
ClipperPolygons union_neighbours(std::vector<ClipperPolygons> parts) {
  if (parts.empty()) return {};
  // Five parts become three, then two, then one; an odd part at the end moves up unmerged and
  // keeps its place in the order.
  while (parts.size() > 1) {
    std::vector<ClipperPolygons> next;
    next.reserve((parts.size() + 1) / 2);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      ClipperPolygons both = std::move(parts[i]);
      both.insert(both.end(), std::make_move_iterator(parts[i + 1].begin()),
                  std::make_move_iterator(parts[i + 1].end()));
      next.push_back(clipper_union(both));
    }
    if (parts.size() % 2 == 1) next.push_back(std::move(parts.back()));
    parts = std::move(next);
  }
  return std::move(parts.front());
}

// The band of a chunk as the union of its polygons' bands, each made alone.
ClipperPolygons band_ring_by_ring(std::span<const PolygonF64> chunk, JoinType join, double w, double arc_tolerance,
                                  const SweptBandChunkWork& work) {
  std::vector<ClipperPolygons> parts;
  parts.reserve(chunk.size());
  for (std::size_t i = 0; i < chunk.size(); ++i) parts.push_back(work(chunk.subspan(i, 1), join, w, arc_tolerance));
  return union_neighbours(std::move(parts));
}

ClipperPolygons swept_band_chunk(std::span<const PolygonF64> chunk, JoinType join, double w, double arc_tolerance) {
  PolygonSet polys(chunk.begin(), chunk.end());
  return clipper_inflate(geo_polygons_to_clipper(polys), join, EndType::Joined, w, kMiterLimit, arc_tolerance);
}

// A failure in any chunk turns the whole result into an error, so no partial band is returned.
// With several ranges `work` is called from several threads at once, so it must not change shared
// state unguarded.
core_types::Result<PolygonSet> swept_band_joined(const PolygonSet& polygons, JoinType join, double w,
                                                 const SweptBandChunkWork& work) {
  if (polygons.empty() || !(w > kZeroOffset)) return PolygonSet{};
  const double tol = standard_arc_tolerance(w);
  const auto ranges = swept_band_chunks(polygons);
  const std::span<const PolygonF64> all(polygons);
  // A single range goes to `work` whole, on the calling thread. With several ranges, the chunks
  // are instead made polygon by polygon and merged.
  if (ranges.size() <= 1) {
    try {
      return clipper_boolean_result_to_geo(work(all, join, w, tol));
    } catch (const std::exception& e) {
      return core_types::Error(std::string("swept band chunk: ") + e.what());
    } catch (...) {
      return core_types::Error("swept band chunk");
    }
  }

  struct Slot {
    ClipperPolygons result;
    std::exception_ptr failure;
  };
  // Sized before the threads start and not resized after, so the workers can write to their own
  // slots without a lock.
  std::vector<Slot> slots(ranges.size());
  {
    std::vector<std::jthread> workers;
    workers.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      // The multiplier belongs to the calling thread; without it a worker would convert at its
      // own. `i` is captured by value because the loop moves on while the worker runs.
      auto body = carry_clipper_multiplier([&, i] {
        try {
          slots[i].result = band_ring_by_ring(all.subspan(ranges[i].first, ranges[i].second - ranges[i].first),
                                              join, w, tol, work);
        } catch (...) {
          // An exception leaving a thread's function would end the program, so it is kept for the
          // calling thread to report.
          slots[i].failure = std::current_exception();
        }
      });
      try {
        workers.emplace_back(body);
      } catch (const std::system_error&) {
        body();  // no thread to be had: do this chunk here
      }
    }
  }  // all workers joined here

  std::vector<ClipperPolygons> parts;
  // Read in range order: the parts stay next to their neighbours for the merge, and of several
  // failures the first range's is reported.
  for (Slot& s : slots) {
    if (s.failure) {
      try {
        std::rethrow_exception(s.failure);
      } catch (const std::exception& e) {
        return core_types::Error(std::string("swept band chunk: ") + e.what());
      } catch (...) {
        return core_types::Error("swept band chunk");
      }
    }
    parts.push_back(std::move(s.result));
  }
  return clipper_boolean_result_to_geo(union_neighbours(std::move(parts)));
}

}  // namespace detail

core_types::Result<PolygonSet> clipper_swept_band_joined(const PolygonSet& polygons, JoinType join, double w) {
  return detail::swept_band_joined(polygons, join, w, detail::swept_band_chunk);
}

PolygonSet clipper_grown_as_band(const PolygonSet& polygons, JoinType join, double w) {
  if (polygons.empty() || !(w > kZeroOffset)) return polygons;
  return inflate_geo(polygons, join, EndType::Polygon, w, standard_arc_tolerance(w));
}

// Looks for rings that the result `r` of an offset by `d` has lost. When growing an input with
// holes, the union of input and band replaces `r` if it holds more rings. When shrinking, an empty
// `r` is made again by subtraction in `clipper_inset_exact_geo`.
PolygonSet keep_rings_clipper_dropped(const PolygonSet& polygons, bool miter, const PolygonSet& r, double d) {
  if (polygons.empty() || !(std::fabs(d) >= kZeroOffset)) return r;
  if (d > 0) {
    bool any_holes = std::any_of(polygons.begin(), polygons.end(), [](const PolygonF64& p) { return !p.holes.empty(); });
    if (!any_holes) return r;
    ClipperPolygons input = geo_polygons_to_clipper(polygons);
    ClipperPolygons band = clipper_inflate(input, miter ? JoinType::Miter : JoinType::Round, EndType::Joined, d,
                                           kMiterLimit, standard_arc_tolerance(d));
    ClipperPolygons both = input;
    both.insert(both.end(), band.begin(), band.end());
    PolygonSet candidate = clipper_boolean_result_to_geo(clipper_union(both));
    const double smallest = smallest_kept_area();
    for (PolygonF64& p : candidate) {
      // Tiny holes have to go before the rings are counted, or they would let the candidate win.
      std::erase_if(p.holes, [&](const RingF64& h) { return std::fabs(ring_signed_area(h)) < smallest; });
    }
    return ring_count(candidate) > ring_count(r) ? candidate : r;
  }
  if (r.empty()) return clipper_inset_exact_geo(polygons, miter, -d);
  return r;
}

PolygonSet clipper_offset_geo_for_joined_path_closed_profile(const PolygonSet& source, bool miter, double d,
                                                             double tool_diameter) {
  if (source.empty()) return {};
  if (!(std::fabs(d) >= kZeroOffset)) return source;
  const PolygonSet polygons = without_hairline_edges(source);
  const double tol = standard_arc_tolerance(d);
  if (!miter) return inflate_geo(polygons, JoinType::Round, EndType::Polygon, d, tol);
  ClipperPolygons input = geo_polygons_to_clipper(polygons);
  ClipperPolygons out = clipper_inflate(input, JoinType::Miter, EndType::Polygon, d, kMiterLimit, tol);
  if (!out.empty()) return clipper_boolean_result_to_geo(out);
  double fallback_tol = tol;
  if (d < 0) {
    // The round fallback of an inset gets a finer tolerance, tied to the tool but at most a fifth
    // of the standard one. With a tool diameter of 3, an offset of −1.5 and a unit scale of 1,
    // that is min(0.0012, 0.002) = 0.0012.
    fallback_tol = std::max(std::min(std::max(tool_diameter * 0.0004, 0.000002), 0.2 * tol), 0.000002);
  }
  return inflate_geo(polygons, JoinType::Round, EndType::Polygon, d, fallback_tol);
}

}  // namespace core::geometry::boolean
