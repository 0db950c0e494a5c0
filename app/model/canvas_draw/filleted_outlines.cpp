/*
 * Builds outlines with corner fillets as plain point lists, then passes them to the tessellator
 * for dashing and stroking. Polylines, and polygons with mixed fillet types, go through
 * CornerRecord: fillet_corner_records decides what happens at a vertex and visit_record turns that
 * into points. Rectangles and round-only polygons sample their arcs without such a list, the
 * rectangle about (0, 0) before it is moved into place. Closed outlines assembled here begin where
 * corner 0 ends and treat corner 0 last, so its arc runs back to the first point. The arc samplers
 * leave out the arc's start, so their callers push it first.
 */
#include "app/model/canvas_draw/filleted_outlines.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geometry/corner_relief.hpp"

namespace app::canvas_draw {
namespace {

namespace relief = core::geometry::corner_relief;

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegreesToRadians = 0.017453292f;
// A radius up to and including this counts as no fillet. The checks read !(r > limit) rather than
// r <= limit, so a NaN radius also ends as a sharp corner.
constexpr float kSharpRadius = 0.001f;
// A quarter round advances 90 / 16 = 5.625° per segment.
constexpr std::uint32_t kRoundSegments = 16;
// A half circle advances 180 / 32 = 5.625° per segment, the same step as a quarter round.
constexpr std::uint32_t kReliefSegments = 32;

struct Vec {
  float x = 0.0f;
  float y = 0.0f;
};

// The zero vector stands for "no direction". It avoids dividing by a vanishing length, and along()
// with a zero vector simply stays at its point.
Vec unit_or_zero(PointF32 from, PointF32 to) {
  const float dx = to.x - from.x, dy = to.y - from.y;
  const float length = std::hypot(dx, dy);
  if (length < 1e-6f) return {};
  return {dx / length, dy / length};
}

PointF32 along(PointF32 p, Vec v, float s) { return {p.x + v.x * s, p.y + v.y * s}; }

// The result lies between −π and π, so the difference of two such angles can point the wrong way
// round; the callers correct it by a full turn.
float angle_of(PointF32 p, PointF32 centre) { return std::atan2(p.y - centre.y, p.x - centre.x); }

// Counts from 1, so the point at start_angle is not emitted and the last one falls at start_angle
// + sweep. The sign of the sweep sets the direction: from 0 by −90° in 16 segments gives 16
// points, the first at −5.625°.
void append_sweep(std::vector<PointF32>& points, PointF32 centre, float radius, float start_angle, float sweep,
                  std::uint32_t segments) {
  for (std::uint32_t i = 1; i <= segments; ++i) {
    const float a = start_angle + sweep * static_cast<float>(i) / static_cast<float>(segments);
    points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
}

std::optional<float> radius_at(const CornerMap<float>& radii, std::uint64_t index) {
  const auto it = radii.find(index);
  if (it == radii.end()) return std::nullopt;
  return it->second;
}

FilletType type_at(const CornerMap<FilletType>& types, std::uint64_t index) {
  const auto it = types.find(index);
  return it == types.end() ? FilletType::Regular : it->second;
}

// The modulo joins the last point to the first, so an open point list is measured as if it were
// closed. Products are taken in double because large, nearly equal terms cancel here and float
// could lose the sign of a small area. (0, 0), (0, 1), (1, 0) gives −0.5, which is clockwise with
// y up; an empty ring gives 0.
double shoelace(std::span<const PointF32> ring) {
  double sum = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const PointF32 a = ring[i], b = ring[(i + 1) % ring.size()];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum / 2.0;
}

// The initialiser is positional and must follow CornerRecord's field order; start, end and centre
// share a type, so a swap would still compile.
CornerRecord round_record(const relief::FilletArc& arc) {
  return CornerRecord{CornerKind::Round, arc.clockwise, arc.start, arc.end, arc.center, arc.radius};
}

// The record of one corner for the all-types outlines.
CornerRecord corner_record(PointF32 previous, PointF32 vertex, PointF32 next, std::optional<float> radius,
                           FilletType type, bool ring_clockwise) {
  // Tested before the type, so a dog-bone or T-bone without a usable radius is a plain corner too.
  if (!radius || !(*radius > kSharpRadius)) return plain_corner(vertex);
  switch (type) {
    case FilletType::DogBone:
      return dogbone_corner(previous, vertex, next, *radius);
    case FilletType::TBoneEntry:
    case FilletType::TBoneExit: {
      const bool exit = type == FilletType::TBoneExit;
      // Only T-bones are given the ring's direction; the other types are worked out from the three
      // points and the radius.
      const auto tbone = relief::calculate_tbone_fillet(exit, ring_clockwise, previous, vertex, next, *radius, 1.0f);
      if (!tbone) return plain_corner(vertex);
      return CornerRecord{exit ? CornerKind::TBoneExit : CornerKind::TBoneEntry, tbone->clockwise, tbone->start,
                          tbone->end, tbone->centre, tbone->radius};
    }
    case FilletType::Regular:
      break;
  }
  // A refused round still yields a plain record, so the list keeps one record per vertex.
  const auto arc = relief::calculate_fillet_arc(previous, vertex, next, *radius);
  return arc ? round_record(*arc) : plain_corner(vertex);
}

// Line to the record's start, then its arc.
void visit_record(std::vector<PointF32>& points, const CornerRecord& record, std::uint32_t tbone_segments) {
  // For a plain corner this is the vertex and its only point. For an arc it is the start that
  // append_corner_arc leaves out; without it the edge from the previous corner would run straight
  // to the first arc sample.
  points.push_back(record.start);
  switch (record.kind) {
    case CornerKind::Plain:
      return;
    case CornerKind::Round:
      append_corner_arc(points, record, kRoundSegments);
      return;
    case CornerKind::DogBone:
      append_corner_arc(points, record, kReliefSegments);
      return;
    // The segment count comes from the caller because it differs by shape: 32 for polygons, 16 for
    // polylines.
    case CornerKind::TBoneEntry:
    case CornerKind::TBoneExit:
      append_corner_arc(points, record, tbone_segments);
      return;
  }
}

OutlinePath outline(std::vector<PointF32> points, bool closed) {
  OutlinePath path;
  path.sub_paths.push_back(SubPath{std::move(points), closed});
  return path;
}

}  // namespace

// Start and end are both the vertex, so callers can read records[0].end as the pen's first
// position without checking the kind.
CornerRecord plain_corner(PointF32 vertex) { return CornerRecord{CornerKind::Plain, false, vertex, vertex, vertex, 0.0f}; }

CornerRecord dogbone_corner(PointF32 previous, PointF32 corner, PointF32 next, float radius) {
  const Vec u = unit_or_zero(corner, previous);
  const Vec v = unit_or_zero(corner, next);
  const float under_root = (u.x * v.x + u.y * v.y + 1.0f) * 0.5f;
  // With θ the angle between the edges, u·v is cos θ, so this is cos(θ/2) by the half-angle
  // formula. Rounding can push the term just below zero when the edges run straight on (θ = 180°),
  // hence the guard before the root.
  const float c = under_root > 0.0f ? std::max(std::sqrt(under_root), 1e-6f) : 1e-6f;
  // A circle of this radius centred one radius along the bisector passes through the corner and
  // cuts each edge again 2·r·cos(θ/2) away. At 90° with r = 1, c is 0.7071 and the chord 1.414.
  const float chord = 2.0f * radius * c;
  const Vec sum{u.x + v.x, u.y + v.y};
  const float sum_length = std::hypot(sum.x, sum.y);
  CornerRecord r;
  r.kind = CornerKind::DogBone;
  r.start = along(corner, u, chord);
  r.end = along(corner, v, chord);
  r.centre = sum_length > 1e-6f ? along(corner, Vec{sum.x / sum_length, sum.y / sum_length}, radius) : corner;
  r.radius = radius;
  // The sign of the cross product of u and v picks the direction that passes through the corner.
  // Previous (10, 0), next (0, 10) about (0, 0) gives 0 < 1, so clockwise: the arc turns by −180°
  // from −45° and meets the corner at −135°. The opposite turn would miss it.
  r.clockwise = v.x * u.y < u.x * v.y;
  return r;
}

void append_corner_arc(std::vector<PointF32>& points, const CornerRecord& record, std::uint32_t segments) {
  const float a0 = angle_of(record.start, record.centre);
  float sweep = angle_of(record.end, record.centre) - a0;
  // Both angles lie between −π and π, so one full turn is enough to give the sweep its sign. From
  // −45° to 135° the difference is 180°, which a clockwise record makes −180°. Equal angles leave
  // a sweep of zero.
  if (record.clockwise && sweep > 0.0f) sweep -= kTwoPi;
  if (!record.clockwise && sweep < 0.0f) sweep += kTwoPi;
  append_sweep(points, record.centre, record.radius, a0, sweep, segments);
}

// ---- Rectangles ---------------------------------------------------------------------

OutlinePath square_with_fillets_path(const ShapeTessellator& t, const SquareFillets& fillets, float cx, float cy,
                                     float width, float height, float rotation_degrees, bool dashed) {
  const float hw = width * 0.5f, hh = height * 0.5f;
  // Successive entries are joined by an edge, and the index k also picks the radius, type and
  // internal flag, so this order must match SquareFillets.
  const std::array<PointF32, 4> corners{PointF32{-hw, hh}, PointF32{hw, hh}, PointF32{hw, -hh}, PointF32{-hw, -hh}};
  // Each corner's points, unrotated, about the rectangle's centre (0, 0).
  std::array<std::vector<PointF32>, 4> treatment;
  for (std::size_t k = 0; k < 4; ++k) {
    const PointF32 corner = corners[k], previous = corners[(k + 3) % 4], next = corners[(k + 1) % 4];
    const float r = fillets.radii[k];
    std::vector<PointF32>& points = treatment[k];
    if (!(r > kSharpRadius)) {
      points.push_back(corner);
      continue;
    }
    // Both directions follow the outline's travel, in arriving at the corner and out leaving it;
    // stepping back along the arriving edge therefore takes a negative distance.
    const Vec in = unit_or_zero(previous, corner);
    const Vec out = unit_or_zero(corner, next);
    switch (fillets.types[k]) {
      case FilletType::Regular: {
        const PointF32 start = along(corner, in, -r), end = along(corner, out, r);
        // A round is centred one radius inside both edges, an internal corner on the corner
        // itself. For corner (−5, 3) and r = 1 both run from (−5, 2) to (−4, 3), about (−4, 2) or
        // (−5, 3).
        const PointF32 centre = fillets.internal[k] ? corner : along(start, out, r);
        const float a0 = angle_of(start, centre);
        float sweep = angle_of(end, centre) - a0;
        // Wrapping to the shorter way round serves both the round and the internal arc, which turn
        // in opposite directions. A bottom-left round goes from −90° to 180°: the difference of
        // 270° becomes −90°, where the raw value would draw three quarters of a circle.
        if (sweep > kPi) sweep -= kTwoPi;
        if (sweep < -kPi) sweep += kTwoPi;
        points.push_back(start);
        append_sweep(points, centre, r, a0, sweep, kRoundSegments);
        break;
      }
      case FilletType::DogBone: {
        const auto bone = relief::calculate_dogbone_fillet(previous, corner, next, r, 1.0f);
        if (!bone) {
          points.push_back(corner);
          break;
        }
        CornerRecord record;
        record.kind = CornerKind::DogBone;
        record.start = bone->start;
        record.end = bone->end;
        // i and j are the centre's offset from the start, so the radius is taken from their length
        // to keep the sampled arc in line with the start point.
        record.centre = {bone->start.x + bone->i, bone->start.y + bone->j};
        record.radius = std::max(std::hypot(bone->i, bone->j), 1e-6f);
        record.clockwise = bone->clockwise;
        points.push_back(record.start);
        append_corner_arc(points, record, kReliefSegments);
        break;
      }
      case FilletType::TBoneEntry:
      case FilletType::TBoneExit: {
        const bool entry = fillets.types[k] == FilletType::TBoneEntry;
        // The half circle spans a full diameter, 2r, of one edge: the arriving edge for an entry,
        // the leaving one for an exit. Its other end is the corner.
        const PointF32 start = entry ? along(corner, in, -2.0f * r) : corner;
        const PointF32 end = entry ? corner : along(corner, out, 2.0f * r);
        // The sign test below reads middle as a vector from the rectangle's centre, so it holds
        // only before the outline is rotated and moved. Entry at (−5, 3) with r = 1: d = (0, 1),
        // middle = (−5, 2), and −5 ≥ 0 is false, so the sweep is −π and the arc peaks outside at
        // (−6, 2).
        const Vec d = entry ? in : out;
        const PointF32 middle{(start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f};
        // Bulging away from the rectangle's centre.
        const float sweep = d.y * middle.x >= d.x * middle.y ? kPi : -kPi;
        points.push_back(start);
        append_sweep(points, middle, r, angle_of(start, middle), sweep, kReliefSegments);
        break;
      }
    }
  }

  // Each case above pushes at least one point, so back() is valid. Four sharp corners give five
  // points, the first corner at both ends.
  std::vector<PointF32> points{treatment[0].back()};
  for (std::size_t k : {1u, 2u, 3u, 0u}) points.insert(points.end(), treatment[k].begin(), treatment[k].end());
  const float c = std::cos(rotation_degrees * kDegreesToRadians), s = std::sin(rotation_degrees * kDegreesToRadians);
  // Rotates about the rectangle's own centre first and moves it afterwards; the other order would
  // swing it around the origin. With 90° and centre (1, 2), (−5, 3) lands on (−2, −3).
  for (PointF32& p : points) p = {cx + p.x * c - p.y * s, cy + p.x * s + p.y * c};
  return t.dashed_if_asked(outline(std::move(points), true), dashed);
}

TessellatedMesh tessellate_square_with_fillets(const ShapeTessellator& t, const SquareFillets& fillets, float cx,
                                               float cy, float width, float height, float rotation_degrees,
                                               Rgba color, bool dashed) {
  return t.tessellate_stroke_path(square_with_fillets_path(t, fillets, cx, cy, width, height, rotation_degrees, dashed),
                                  color);
}

// ---- Regular polygons ---------------------------------------------------------------

OutlinePath polygon_with_fillets_path(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                      const CornerMap<float>& radii, bool dashed) {
  if (radii.empty()) return t.polygon_path(polygon.sides, polygon.cx, polygon.cy, polygon.radius, polygon.rotation_degrees, dashed);
  const std::vector<PointF32> v =
      regular_polygon_world_vertices(polygon.sides, polygon.cx, polygon.cy, polygon.radius, polygon.rotation_degrees);
  const std::size_t n = v.size();
  PointF32 pen = v[0];
  if (const auto r0 = radius_at(radii, 0)) {
    // No fillet precedes corner 0 yet, so its end is worked out from the neighbouring vertices
    // instead of from a pen position.
    if (const auto arc = relief::calculate_fillet_arc(v[n - 1], v[0], v[1], *r0)) pen = arc->end;
  }
  std::vector<PointF32> points{pen};
  for (std::size_t i = 1; i <= n; ++i) {
    const PointF32 corner = v[i % n], next = v[(i + 1) % n];
    const auto r = radius_at(radii, i % n);
    // Passing the pen as the previous point shortens the edge the fillet may use. With right
    // angles and edges of 10, radius 4 at the corner before leaves 6, so 5.9 fits and 6.1 does
    // not.
    const auto arc = r ? relief::calculate_fillet_arc(pen, corner, next, *r) : std::nullopt;
    if (!arc) {
      points.push_back(corner);
      // A dropped fillet uses none of the next edge, so the following corner gets its full length.
      pen = corner;
      continue;
    }
    points.push_back(arc->start);
    append_corner_arc(points, round_record(*arc), kRoundSegments);
    pen = arc->end;
  }
  return t.dashed_if_asked(outline(std::move(points), true), dashed);
}

TessellatedMesh tessellate_polygon_with_fillets(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                                const CornerMap<float>& radii, Rgba color, bool dashed) {
  return t.tessellate_stroke_path(polygon_with_fillets_path(t, polygon, radii, dashed), color);
}

std::vector<CornerRecord> fillet_corner_records(std::span<const PointF32> vertices, bool open,
                                                const CornerMap<float>& radii, const CornerMap<FilletType>& types) {
  const std::size_t n = vertices.size();
  const bool clockwise = shoelace(vertices) < 0.0;
  std::vector<CornerRecord> records;
  records.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // The ends of an open line have one neighbour only; the modulo below would otherwise fillet
    // them towards the opposite end.
    if (open && (k == 0 || k + 1 == n)) {
      records.push_back(plain_corner(vertices[k]));
      continue;
    }
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at k = 0.
    records.push_back(corner_record(vertices[(k + n - 1) % n], vertices[k], vertices[(k + 1) % n], radius_at(radii, k),
                                    type_at(types, k), clockwise));
  }
  return records;
}

OutlinePath polygon_with_all_fillets_path(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                          const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                          bool dashed) {
  const std::vector<PointF32> v =
      regular_polygon_world_vertices(polygon.sides, polygon.cx, polygon.cy, polygon.radius, polygon.rotation_degrees);
  const std::vector<CornerRecord> records = fillet_corner_records(v, false, radii, types);
  const std::size_t n = records.size();
  // Needs at least one record. The loop then visits 1, 2, … n − 1, 0.
  std::vector<PointF32> points{records[0].end};
  for (std::size_t i = 1; i <= n; ++i) visit_record(points, records[i % n], kReliefSegments);
  return t.dashed_if_asked(outline(std::move(points), true), dashed);
}

TessellatedMesh tessellate_polygon_with_all_fillets(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                                    const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                                    Rgba color, bool dashed) {
  return t.tessellate_stroke_path(polygon_with_all_fillets_path(t, polygon, radii, types, dashed), color);
}

bool needs_all_fillet_types(const CornerMap<FilletType>& types) {
  return std::any_of(types.begin(), types.end(), [](const auto& entry) { return entry.second != FilletType::Regular; });
}

OutlinePath polygon_fillet_outline_path(const ShapeTessellator& t, const PolygonNumbers& polygon,
                                        const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                        bool dashed) {
  // One non-Regular entry switches the whole polygon, even at a corner without a radius. The round
  // corners are then worked out from the vertices and no longer from the pen.
  if (needs_all_fillet_types(types)) return polygon_with_all_fillets_path(t, polygon, radii, types, dashed);
  return polygon_with_fillets_path(t, polygon, radii, dashed);
}

// ---- Polylines ----------------------------------------------------------------------

OutlinePath polyline_with_fillets_path(const ShapeTessellator& t, std::span<const PointF32> points,
                                       const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                       bool dashed) {
  // Fewer than two points give a path without sub-paths.
  if (points.size() < 2) return {};
  const PointF32 first = points.front(), last = points.back();
  const bool closed =
      points.size() > 2 && std::fabs(last.x - first.x) <= 1e-6f && std::fabs(last.y - first.y) <= 1e-6f;
  // The unfilleted builders receive the full list, repeated last point included.
  if (radii.empty()) return closed ? t.closed_polyline_path(points, dashed) : t.polyline_path(points, dashed);

  // A closed polyline's corners are its points without the repeated last.
  const std::span<const PointF32> corners = closed ? points.first(points.size() - 1) : points;
  const std::vector<CornerRecord> records = fillet_corner_records(corners, !closed, radii, types);
  // On an open line record 0 is plain, so this is the first point. On a closed one it is where the
  // first corner's arc ends, and that arc is drawn after the loop.
  std::vector<PointF32> out{records[0].end};
  for (std::size_t i = 1; i < records.size(); ++i) visit_record(out, records[i], kRoundSegments);
  if (closed) visit_record(out, records[0], kRoundSegments);
  return t.dashed_if_asked(outline(std::move(out), closed), dashed);
}

TessellatedMesh tessellate_polyline_with_fillets(const ShapeTessellator& t, std::span<const PointF32> points,
                                                 const CornerMap<float>& radii, const CornerMap<FilletType>& types,
                                                 Rgba color, bool dashed) {
  return t.tessellate_stroke_path(polyline_with_fillets_path(t, points, radii, types, dashed), color);
}

}  // namespace app::canvas_draw
