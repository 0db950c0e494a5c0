#include "core/geometry/clipper_adapter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <exception>
#include <numbers>

#include <polyclipping/clipper.hpp>

namespace core::geometry::clipper {

namespace cl = ClipperLib;

namespace {

std::atomic<bool> counting_library_time{false};
std::atomic<std::uint64_t> library_nanoseconds{0};

std::uint64_t thread_cpu_nanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// Adds the thread's CPU time between construction and destruction to the
// total while counting is on.
class LibraryTimer {
 public:
  LibraryTimer() : on_(counting_library_time.load(std::memory_order_relaxed)) {
    if (on_) start_ = thread_cpu_nanoseconds();
  }
  ~LibraryTimer() {
    if (on_) library_nanoseconds.fetch_add(thread_cpu_nanoseconds() - start_, std::memory_order_relaxed);
  }
  LibraryTimer(const LibraryTimer&) = delete;
  LibraryTimer& operator=(const LibraryTimer&) = delete;

 private:
  bool on_;
  std::uint64_t start_ = 0;
};

std::int64_t clamp_coordinate(std::int64_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// Rounds a computed coordinate to the nearest integer inside the allowed range.
std::int64_t round_coordinate(double v) {
  if (std::isnan(v)) return 0;
  constexpr double limit = static_cast<double>(kMaxCoordinate);
  if (v >= limit) return kMaxCoordinate;
  if (v <= -limit) return -kMaxCoordinate;
  return static_cast<std::int64_t>(std::llround(v));
}

cl::Path to_library(const IntPath& path) {
  cl::Path out;
  out.reserve(path.size());
  for (const IntPoint& p : path) out.emplace_back(clamp_coordinate(p.x), clamp_coordinate(p.y));
  return out;
}

cl::Paths to_library(const IntPaths& paths) {
  cl::Paths out;
  out.reserve(paths.size());
  for (const IntPath& p : paths) out.push_back(to_library(p));
  return out;
}

IntPaths from_library(const cl::Paths& paths) {
  IntPaths out;
  out.reserve(paths.size());
  for (const cl::Path& p : paths) {
    IntPath q;
    q.reserve(p.size());
    for (const cl::IntPoint& pt : p) q.push_back({pt.X, pt.Y});
    out.push_back(std::move(q));
  }
  return out;
}

cl::PolyFillType fill_type(FillRule fill) {
  switch (fill) {
    case FillRule::EvenOdd: return cl::pftEvenOdd;
    case FillRule::NonZero: return cl::pftNonZero;
    case FillRule::Positive: return cl::pftPositive;
    case FillRule::Negative: return cl::pftNegative;
  }
  return cl::pftNonZero;
}

cl::ClipType clip_type(ClipType type) {
  switch (type) {
    case ClipType::Intersection: return cl::ctIntersection;
    case ClipType::Union: return cl::ctUnion;
    case ClipType::Difference: return cl::ctDifference;
    case ClipType::Xor: return cl::ctXor;
  }
  return cl::ctUnion;
}

cl::Paths execute(cl::ClipType type, const cl::Paths& subjects, const cl::Paths& clips, cl::PolyFillType fill) {
  cl::Paths solution;
  const LibraryTimer timer;
  try {
    cl::Clipper c;
    c.AddPaths(subjects, cl::ptSubject, true);
    if (!clips.empty()) c.AddPaths(clips, cl::ptClip, true);
    c.Execute(type, solution, fill, fill);
  } catch (const std::exception&) {
    solution.clear();
  }
  return solution;
}

// --- bevel joins ---------------------------------------------------------------

struct Vec {
  double x = 0, y = 0;
};

// Consecutive repeated points removed; for rings also a last point that
// repeats the first.
std::vector<Vec> distinct_points(const cl::Path& path, bool ring) {
  std::vector<Vec> v;
  v.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0 && path[i] == path[i - 1]) continue;
    v.push_back({static_cast<double>(path[i].X), static_cast<double>(path[i].Y)});
  }
  if (ring && v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back();
  return v;
}

// Left-hand unit normal of the edge a -> b.
Vec unit_normal(Vec a, Vec b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len = std::hypot(dx, dy);
  if (len == 0) return {};
  return {-dy / len, dx / len};
}

// Adds a piece counter-clockwise so that pieces never cancel under NonZero;
// pieces without area are left out.
void add_piece(cl::Paths& out, std::initializer_list<Vec> pts) {
  cl::Path p;
  for (Vec v : pts) p.emplace_back(round_coordinate(v.x), round_coordinate(v.y));
  double a = cl::Area(p);
  if (a == 0) return;
  if (a < 0) std::reverse(p.begin(), p.end());
  out.push_back(std::move(p));
}

void add_disc(cl::Paths& out, Vec c, double r, double arc_tolerance) {
  // Steps round the disc: enough for each chord to stay within the arc
  // tolerance of the circle (one that grows slowly with the radius when it
  // is 0.01 or less), at most pi*r, at least four.
  double tol = arc_tolerance > 0.01 ? std::min(r, arc_tolerance) : std::log10(2 + r) * 0.25;
  double steps = std::numbers::pi / std::acos(1 - tol / r);
  steps = std::min(steps, r * std::numbers::pi);
  int n = std::max(4, static_cast<int>(std::ceil(steps)));
  n = std::min(n, 100000);
  cl::Path p;
  for (int k = 0; k < n; ++k) {
    double a = 2 * std::numbers::pi * k / n;
    p.emplace_back(round_coordinate(c.x + r * std::cos(a)), round_coordinate(c.y + r * std::sin(a)));
  }
  out.push_back(std::move(p));
}

// Right-hand unit normal of the edge a -> b: outward for a counter-clockwise
// ring.
Vec right_normal(Vec a, Vec b) {
  Vec n = unit_normal(a, b);
  return {-n.x, -n.y};
}

void push_point(cl::Path& path, Vec v) { path.emplace_back(round_coordinate(v.x), round_coordinate(v.y)); }

// One side of a ring offset by d with bevel joins: at a convex corner the two
// offset points are joined straight (the chord); at a concave one the path
// passes through the vertex itself so that the union cleans the overlap up.
cl::Path bevel_ring_side(const std::vector<Vec>& v, double d) {
  const std::size_t n = v.size();
  std::vector<Vec> normals(n);
  for (std::size_t i = 0; i < n; ++i) normals[i] = right_normal(v[i], v[(i + 1) % n]);
  cl::Path out;
  out.reserve(3 * n);
  for (std::size_t j = 0; j < n; ++j) {
    const Vec nk = normals[(j + n - 1) % n];
    const Vec nj = normals[j];
    const double sin_a = nk.x * nj.y - nk.y * nj.x;
    const double cos_a = nk.x * nj.x + nk.y * nj.y;
    push_point(out, {v[j].x + d * nk.x, v[j].y + d * nk.y});
    if (cos_a > -0.999 && sin_a * d < 0) push_point(out, v[j]);
    push_point(out, {v[j].x + d * nj.x, v[j].y + d * nj.y});
  }
  return out;
}

// Strips and vertex triangles of an open path, offset d (> 0) to both sides,
// with its end caps.
void bevel_open_pieces(const cl::Path& path, EndType end, double d, double arc_tolerance, cl::Paths& out) {
  std::vector<Vec> v = distinct_points(path, false);
  const std::size_t n = v.size();
  if (n == 0) return;
  if (n == 1) {
    Vec c = v[0];
    if (end == EndType::Square) {
      add_piece(out, {{c.x - d, c.y - d}, {c.x + d, c.y - d}, {c.x + d, c.y + d}, {c.x - d, c.y + d}});
    } else if (end == EndType::Round) {
      add_disc(out, c, d, arc_tolerance);
    }
    return;
  }
  std::vector<Vec> normals(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    Vec a = v[i], b = v[i + 1];
    Vec nn = unit_normal(a, b);
    normals[i] = nn;
    add_piece(out, {{a.x + d * nn.x, a.y + d * nn.y},
                    {b.x + d * nn.x, b.y + d * nn.y},
                    {b.x - d * nn.x, b.y - d * nn.y},
                    {a.x - d * nn.x, a.y - d * nn.y}});
  }
  // The triangle between the two strips at each inner vertex, on both sides:
  // on the outer side it is the bevel, on the inner side it lies inside the
  // strips.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    Vec in = normals[i - 1];
    Vec out_n = normals[i];
    Vec c = v[i];
    add_piece(out, {c, {c.x + d * in.x, c.y + d * in.y}, {c.x + d * out_n.x, c.y + d * out_n.y}});
    add_piece(out, {c, {c.x - d * in.x, c.y - d * in.y}, {c.x - d * out_n.x, c.y - d * out_n.y}});
  }
  for (int which = 0; which < 2; ++which) {
    Vec e = which == 0 ? v[0] : v[n - 1];
    Vec inner = which == 0 ? v[1] : v[n - 2];
    double dx = e.x - inner.x, dy = e.y - inner.y;
    double len = std::hypot(dx, dy);
    Vec t{dx / len, dy / len};
    Vec nn{-t.y, t.x};
    if (end == EndType::Square) {
      add_piece(out, {{e.x + d * nn.x, e.y + d * nn.y},
                      {e.x + d * nn.x + d * t.x, e.y + d * nn.y + d * t.y},
                      {e.x - d * nn.x + d * t.x, e.y - d * nn.y + d * t.y},
                      {e.x - d * nn.x, e.y - d * nn.y}});
    } else if (end == EndType::Round) {
      add_disc(out, e, d, arc_tolerance);
    }
  }
}

// The band of width d to both sides of every ring: each ring offset outward
// and, reversed, inward; under the Positive fill rule only the band between
// the two keeps a positive winding.
cl::Paths bevel_ring_band(const cl::Paths& paths, double d) {
  cl::Paths raw;
  for (const cl::Path& p : paths) {
    std::vector<Vec> v = distinct_points(p, true);
    if (v.empty()) continue;
    if (v.size() == 1) {
      Vec c = v[0];
      add_piece(raw, {{c.x - d, c.y - d}, {c.x + d, c.y - d}, {c.x + d, c.y + d}, {c.x - d, c.y + d}});
      continue;
    }
    raw.push_back(bevel_ring_side(v, d));
    std::reverse(v.begin(), v.end());
    raw.push_back(bevel_ring_side(v, d));
  }
  return execute(cl::ctUnion, raw, {}, cl::pftPositive);
}

cl::Paths bevel_offset(const cl::Paths& paths, double delta, EndType end, double arc_tolerance) {
  const double d = std::fabs(delta);
  if (end != EndType::Polygon && end != EndType::Joined) {
    cl::Paths pieces;
    for (const cl::Path& p : paths) bevel_open_pieces(p, end, d, arc_tolerance, pieces);
    return execute(cl::ctUnion, pieces, {}, cl::pftNonZero);
  }
  cl::Paths band = bevel_ring_band(paths, d);
  if (end == EndType::Joined) return band;
  // A polygon grows by the band around its rings and shrinks by it.
  cl::Paths region = execute(cl::ctUnion, paths, {}, cl::pftNonZero);
  return execute(delta > 0 ? cl::ctUnion : cl::ctDifference, region, band, cl::pftNonZero);
}

cl::Paths library_offset(const cl::Paths& in, double delta, JoinType join, EndType end, double miter_limit,
                         double arc_tolerance) {
  cl::JoinType jt = join == JoinType::Square ? cl::jtSquare : join == JoinType::Round ? cl::jtRound : cl::jtMiter;
  cl::EndType et = cl::etClosedPolygon;
  switch (end) {
    case EndType::Polygon: et = cl::etClosedPolygon; break;
    case EndType::Joined: et = cl::etClosedLine; break;
    case EndType::Butt: et = cl::etOpenButt; break;
    case EndType::Square: et = cl::etOpenSquare; break;
    case EndType::Round: et = cl::etOpenRound; break;
  }
  cl::Paths solution;
  const LibraryTimer timer;
  try {
    cl::ClipperOffset offset(miter_limit, arc_tolerance);
    offset.AddPaths(in, jt, et);
    offset.Execute(solution, delta);
  } catch (const std::exception&) {
    solution.clear();
  }
  return solution;
}

// Whether the input's outer rings run clockwise, judged on the ring that
// holds the topmost vertex (the leftmost of equally high ones): nothing lies
// above it, so it is an outer ring. Rings without area are passed over.
bool outer_rings_clockwise(const cl::Paths& paths) {
  bool found = false, clockwise = false;
  cl::IntPoint top;
  for (const cl::Path& path : paths) {
    bool measured = false;
    double area = 0;
    for (const cl::IntPoint& p : path) {
      if (found && (p.Y < top.Y || (p.Y == top.Y && p.X >= top.X))) continue;
      if (!measured) {
        area = cl::Area(path);
        measured = true;
        if (area == 0) break;
      }
      found = true;
      top = p;
      clockwise = area < 0;
    }
  }
  return clockwise;
}

}  // namespace

IntPaths boolean_op(ClipType type, const IntPaths& subjects, const IntPaths& clips, FillRule fill) {
  return from_library(execute(clip_type(type), to_library(subjects), to_library(clips), fill_type(fill)));
}

IntPaths union_paths(const IntPaths& subjects, FillRule fill) {
  return from_library(execute(cl::ctUnion, to_library(subjects), {}, fill_type(fill)));
}

IntPaths inflate_paths(const IntPaths& paths, double delta, JoinType join, EndType end, double miter_limit,
                       double arc_tolerance) {
  if (std::isnan(delta) || std::fabs(delta) < 0.5) return paths;
  if (end != EndType::Polygon) delta = std::fabs(delta);
  if (std::isnan(miter_limit)) miter_limit = 2.0;
  if (std::isnan(arc_tolerance)) arc_tolerance = 0.0;
  // Keep every offset vertex inside the library's range: coordinates are at
  // most kMaxCoordinate and a vertex moves at most delta × the miter limit.
  const double reach = std::max(miter_limit, 2.0);
  const double max_delta = static_cast<double>(kMaxCoordinate) / reach;
  delta = std::clamp(delta, -max_delta, max_delta);
  arc_tolerance = std::min(arc_tolerance, max_delta);

  cl::Paths in = to_library(paths);
  cl::Paths solution = join == JoinType::Bevel ? bevel_offset(in, delta, end, arc_tolerance)
                                               : library_offset(in, delta, join, end, miter_limit, arc_tolerance);
  // The library turns outer rings counter-clockwise whatever the input did;
  // polygons come back turning as their input did (holes the other way), so
  // that the cutting direction chosen for a ring survives its offset.
  if (end == EndType::Polygon && outer_rings_clockwise(in)) {
    for (cl::Path& p : solution) std::reverse(p.begin(), p.end());
  }
  return from_library(solution);
}

double path_area(const IntPath& path) { return cl::Area(to_library(path)); }

void count_library_time(bool on) { counting_library_time.store(on, std::memory_order_relaxed); }

double library_seconds() { return static_cast<double>(library_nanoseconds.load(std::memory_order_relaxed)) * 1e-9; }

}  // namespace core::geometry::clipper
