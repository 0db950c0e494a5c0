#include "app/model/canvas_draw/stroker.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

namespace app::canvas_draw {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kMaxRoundSegments = 64;

struct Vec {
  float x = 0.0f;
  float y = 0.0f;
};

Vec sub(PointF32 a, PointF32 b) { return {a.x - b.x, a.y - b.y}; }
PointF32 along(PointF32 p, Vec v, float s) { return {p.x + v.x * s, p.y + v.y * s}; }
float cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
Vec left_normal(Vec d) { return {-d.y, d.x}; }
Vec scaled(Vec v, float s) { return {v.x * s, v.y * s}; }

bool finite(PointF32 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The angle one chord of a round of radius `half_width` may turn while
// staying within `tolerance` of the arc.
float chord_step(float half_width, float tolerance) {
  return 2.0f * std::acos(std::clamp(1.0f - tolerance / half_width, -1.0f, 1.0f));
}

std::uint32_t chords(float angle, float step) {
  if (!(step > 0.0f)) return kMaxRoundSegments;
  return static_cast<std::uint32_t>(std::clamp(std::ceil(angle / step), 1.0f, static_cast<float>(kMaxRoundSegments)));
}

// Appends triangles into one output; indices are absolute.
class Emitter {
 public:
  Emitter(TessellatedMesh& out, float half_width, const StrokeOptions& options, Rgba color)
      : out_(out), hw_(half_width), options_(options), color_(color), step_(chord_step(half_width, options.tolerance)) {}

  std::uint32_t vertex(PointF32 p) {
    out_.vertices.push_back(ShapeVertex{{p.x, p.y}, color_});
    return static_cast<std::uint32_t>(out_.vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    out_.indices.push_back(a);
    out_.indices.push_back(b);
    out_.indices.push_back(c);
  }

  // The quad of a segment; returns the index of its first vertex. Its four
  // vertices follow one another: the start's on the normal's side, the
  // start's on the other side, then the end's in the same order.
  std::uint32_t segment(PointF32 a, PointF32 b, Vec normal) {
    const std::uint32_t i0 = vertex(along(a, normal, hw_));
    const std::uint32_t i1 = vertex(along(a, normal, -hw_));
    const std::uint32_t i2 = vertex(along(b, normal, hw_));
    const std::uint32_t i3 = vertex(along(b, normal, -hw_));
    triangle(i0, i1, i2);
    triangle(i2, i1, i3);
    return i0;
  }

  // A fan about `centre` from the unit direction `from` turning by `sweep`
  // in at least `fewest` chords. `start`, when given, is a vertex already
  // made at the fan's first point, centre + from · half width, computed
  // to the same bits (a quad's corner): the fan uses it rather than a copy.
  // `end`, when given, is a vertex near where the fan ends (the next quad's
  // corner): the fan ends on it when its own last point has the same bits.
  void fan(PointF32 centre, Vec from, float sweep, std::uint32_t fewest = 1,
           std::optional<std::uint32_t> start = std::nullopt, std::optional<std::uint32_t> end = std::nullopt) {
    const std::uint32_t n = std::max(chords(std::fabs(sweep), step_), fewest);
    const float turn = sweep / static_cast<float>(n);
    const float c = std::cos(turn), s = std::sin(turn);
    const std::uint32_t middle = vertex(centre);
    std::uint32_t previous = start ? *start : vertex(along(centre, from, hw_));
    Vec d = from;
    for (std::uint32_t k = 1; k <= n; ++k) {
      d = {d.x * c - d.y * s, d.x * s + d.y * c};
      const PointF32 p = along(centre, d, hw_);
      const std::uint32_t next = k == n && end && same_bits(p, *end) ? *end : vertex(p);
      triangle(middle, previous, next);
      previous = next;
    }
  }

  // Whether vertex `i` lies at `p`, to the bit.
  bool same_bits(PointF32 p, std::uint32_t i) const {
    const std::array<float, 2>& q = out_.vertices[i].position;
    return std::bit_cast<std::uint32_t>(p.x) == std::bit_cast<std::uint32_t>(q[0]) &&
           std::bit_cast<std::uint32_t>(p.y) == std::bit_cast<std::uint32_t>(q[1]);
  }

  // The outer wedge of the turn at `p` from direction d0 to d1, between
  // the quad before it (`before`: its first vertex) and the one after.
  // The wedge's corners on the quads' sides are the quads' own vertices:
  // p moved by ±normal · half width is, to the bit, the quad's corner
  // moved by normal · ∓half width, since a product's sign does not change
  // its rounding.
  void join(PointF32 p, Vec d0, Vec d1, std::uint32_t before, std::uint32_t after) {
    const float turn = cross(d0, d1);
    const float straight = dot(d0, d1);
    if (std::fabs(turn) < 1e-6f && straight > 0.0f) return;
    const float side = turn > 0.0f ? -1.0f : 1.0f;
    const Vec o0 = scaled(left_normal(d0), side);
    const Vec o1 = scaled(left_normal(d1), side);
    // The end corners of the quad before, and the start corners of the
    // one after, on the outer side.
    const std::uint32_t from_corner = before + (side > 0.0f ? 2 : 3);
    const std::uint32_t to_corner = after + (side > 0.0f ? 0 : 1);
    if (options_.join == LineJoin::Round) {
      const float angle = std::acos(std::clamp(dot(o0, o1), -1.0f, 1.0f));
      // Round the outer side: from o0 through the forward direction d0.
      fan(p, o0, cross(o0, d0) >= 0.0f ? angle : -angle, 1, from_corner, to_corner);
      return;
    }
    const Vec sum{o0.x + o1.x, o0.y + o1.y};
    const float length = std::sqrt(dot(sum, sum));
    const std::uint32_t c = vertex(p);
    if (length > 1e-6f) {
      const Vec m = scaled(sum, 1.0f / length);
      const float cos_half = dot(m, o0);
      if (cos_half > 0.0f && 1.0f / cos_half <= options_.miter_limit) {
        const std::uint32_t tip = vertex(along(p, m, hw_ / cos_half));
        triangle(c, from_corner, tip);
        triangle(c, tip, to_corner);
        return;
      }
    }
    triangle(c, from_corner, to_corner);
  }

  // A round cap at `p` on the side that `outward` points to, from the
  // quad's vertex `corner` at p + left_normal(outward) · half width round
  // to `opposite`, its vertex on the other side of p.
  void cap(PointF32 p, Vec outward, std::uint32_t corner, std::uint32_t opposite) {
    if (options_.cap != LineCap::Round) return;
    const Vec n = left_normal(outward);
    // From the left normal of the outward direction, a half turn through it.
    fan(p, n, cross(n, outward) >= 0.0f ? kPi : -kPi, 1, corner, opposite);
  }

  void dot_at(PointF32 p) {
    if (options_.cap != LineCap::Round) return;
    // However coarse the tolerance, a dot keeps an area.
    fan(p, {1.0f, 0.0f}, 2.0f * kPi, 4);
  }

 private:
  TessellatedMesh& out_;
  float hw_;
  const StrokeOptions& options_;
  Rgba color_;
  float step_ = 0.0f;
};

}  // namespace

void PathBuilder::begin(PointF32 p) {
  if (open_) end(false);
  path_.sub_paths.push_back(SubPath{{p}, false});
  open_ = true;
}

void PathBuilder::line_to(PointF32 p) {
  if (!open_) {
    begin(p);
    return;
  }
  path_.sub_paths.back().points.push_back(p);
}

void PathBuilder::end(bool close) {
  if (!open_) return;
  path_.sub_paths.back().closed = close;
  open_ = false;
}

OutlinePath PathBuilder::build() {
  end(false);
  OutlinePath out = std::move(path_);
  path_ = OutlinePath{};
  return out;
}

std::uint32_t round_segments(float angle, float half_width, float tolerance) {
  if (!(angle > 0.0f) || !(half_width > 0.0f)) return 1;
  return chords(angle, chord_step(half_width, tolerance));
}

core_types::Status stroke_path(const OutlinePath& path, const StrokeOptions& options, Rgba color,
                               TessellatedMesh& out) {
  if (!std::isfinite(options.line_width) || !(options.line_width > 0.0f) || !std::isfinite(options.tolerance) ||
      !(options.tolerance > 0.0f)) {
    return core_types::Status::fail("The outline could not be drawn: its line width or tolerance is not usable.");
  }
  const std::size_t first_vertex = out.vertices.size();
  const std::size_t first_index = out.indices.size();
  const auto fail = [&](std::string message) {
    out.vertices.resize(first_vertex);
    out.indices.resize(first_index);
    return core_types::Status::fail(std::move(message));
  };

  const float hw = options.line_width * 0.5f;
  const float min_length = hw * 1e-4f;
  Emitter emit(out, hw, options, color);
  std::vector<PointF32> points;
  std::vector<Vec> directions;
  std::vector<std::uint32_t> quads;  // each segment's first vertex
  for (const SubPath& sub_path : path.sub_paths) {
    points.clear();
    for (const PointF32& p : sub_path.points) {
      if (!finite(p)) return fail("The outline could not be drawn: it has a point that is not a finite number.");
      if (!points.empty()) {
        const Vec d = sub(p, points.back());
        if (std::sqrt(dot(d, d)) <= min_length) continue;
      }
      points.push_back(p);
    }
    if (sub_path.closed && points.size() > 1) {
      const Vec d = sub(points.front(), points.back());
      if (std::sqrt(dot(d, d)) <= min_length) points.pop_back();
    }
    if (points.empty()) continue;

    // The most this sub-path can add: a quad and a full join per point,
    // two caps.
    const std::size_t bound = points.size() * (4 + kMaxRoundSegments + 2) + 2 * (kMaxRoundSegments + 2);
    if (out.vertices.size() + bound > std::numeric_limits<std::uint32_t>::max()) {
      return fail("The outline could not be drawn: it needs more points than one mesh can hold.");
    }
    if (points.size() == 1) {
      emit.dot_at(points.front());
      continue;
    }

    const bool closed = sub_path.closed;
    const std::size_t n = points.size();
    const std::size_t segments = closed ? n : n - 1;
    directions.resize(segments);
    quads.resize(segments);
    for (std::size_t i = 0; i < segments; ++i) {
      const PointF32 a = points[i];
      const PointF32 b = points[(i + 1) % n];
      const Vec d = sub(b, a);
      const float length = std::sqrt(dot(d, d));
      directions[i] = scaled(d, 1.0f / length);
      quads[i] = emit.segment(a, b, left_normal(directions[i]));
    }
    for (std::size_t i = 1; i < segments; ++i) {
      emit.join(points[i], directions[i - 1], directions[i], quads[i - 1], quads[i]);
    }
    if (closed) {
      emit.join(points[0], directions[segments - 1], directions[0], quads[segments - 1], quads[0]);
    } else {
      // The start cap begins at the first quad's start corner on the
      // right (left of the way out), the end cap at the last quad's end
      // corner on the left.
      emit.cap(points.front(), scaled(directions.front(), -1.0f), quads.front() + 1, quads.front());
      emit.cap(points.back(), directions.back(), quads.back() + 2, quads.back() + 3);
    }
  }
  return {};
}

}  // namespace app::canvas_draw
