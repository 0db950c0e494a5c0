#pragma once
// Fast inside and distance queries of one region, by its boundary segments
// bucketed in a uniform grid, and on them the largest inscribed radius of a
// region. Built once per polygon and then only read, also from several
// threads at once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::gcode::vcarve {

struct EdgeSegment {
  core::geometry::PointF64 a;
  core::geometry::PointF64 b;
};

class EdgeIndex {
 public:
  // The segments of the exterior ring, then of every hole in order: each
  // consecutive point pair, and the closing pair when a ring does not end on
  // its first point. Rings of fewer than two points add nothing.
  explicit EdgeIndex(const core::geometry::PolygonF64& polygon);

  // Even-odd inside test against all rings, by a ray towards +x through the
  // point's grid row. A point on a horizontal edge's y does not meet that edge
  // (half-open rule).
  bool inside(double x, double y) const;

  // Distance to the nearest boundary segment, exact also for points beyond
  // the grid; +∞ without segments.
  double distance(double x, double y) const;

  // The distance with the index of a nearest segment (the lowest index among
  // equally near ones); kNoSegment and +∞ without segments.
  static constexpr std::uint32_t kNoSegment = 0xffffffffu;
  struct Nearest {
    double distance;
    std::uint32_t segment;
  };
  Nearest nearest(double x, double y) const;

  const std::vector<EdgeSegment>& segments() const { return segments_; }
  std::size_t columns() const { return columns_; }
  std::size_t rows() const { return rows_; }
  double cell_size() const { return cell_size_; }
  core::geometry::PointF64 origin() const { return origin_; }
  std::span<const std::uint32_t> cell(std::size_t column, std::size_t row) const {
    const std::size_t c = column + row * columns_;
    return {members_.data() + starts_[c], members_.data() + starts_[c + 1]};
  }

 private:
  std::size_t column_of(double x) const;
  std::size_t row_of(double y) const;

  std::vector<EdgeSegment> segments_;
  // The segments of cell c are members_[starts_[c] … starts_[c + 1]).
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> members_;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  core::geometry::PointF64 origin_;
  double cell_size_ = 1.0;
};

// Radius of the largest circle inside the polygon, found by a
// pole-of-inaccessibility search to within max(0.0001 U, 1e-7 × the shorter
// side of the bounding box); never negative, 0 for an empty polygon.
double max_inscribed_radius(const core::geometry::PolygonF64& polygon);

// The same radius held to [floor, ceiling], to the same precision, found
// sooner: the search ends once the radius is known to reach the ceiling,
// and a region that cannot rise above the floor by more than the precision
// is settled without narrowing it down.
double inscribed_radius_clamped(const core::geometry::PolygonF64& polygon, double floor, double ceiling);

// How far below the true radius the search may stop: max(0.0001 U, 1e-7 ×
// the shorter side of the exterior's box).
double inscribed_radius_precision(const core::geometry::PolygonF64& polygon);

// The polygon shrunk by d with round joins; may be several polygons or none.
// d ≤ 1e-9 gives the polygon itself.
std::vector<core::geometry::PolygonF64> inset_polygon(const core::geometry::PolygonF64& polygon, double d);

// Distance from p to the segment a–b (to a when they coincide).
double point_segment_distance(core::geometry::PointF64 p, core::geometry::PointF64 a, core::geometry::PointF64 b);

// Distance from p to the line through the ring's points in order (closing
// edge only when the ring repeats its first point); +∞ for no point.
double line_string_distance(core::geometry::PointF64 p, const core::geometry::RingF64& ring);

// The point lies strictly inside the exterior and strictly outside every hole.
bool point_in_fill(const core::geometry::PolygonF64& polygon, double x, double y);

}  // namespace core::gcode::vcarve
