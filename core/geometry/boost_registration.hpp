#pragma once
// Boost.Geometry views of the kernel's point type, for the kernel's own .cpp
// files. Rings are declared open: a ring that repeats its first point only
// adds an edge of zero length, so closed and unclosed rings both work.

#ifndef BOOST_ALLOW_DEPRECATED_HEADERS
#define BOOST_ALLOW_DEPRECATED_HEADERS
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/register/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "core/geometry/polygon.hpp"

BOOST_GEOMETRY_REGISTER_POINT_2D(::core::geometry::PointF64, double, boost::geometry::cs::cartesian, x, y)

// RingF64 as a ring, read without copying: counter-clockwise, open.
namespace boost::geometry::traits {
template <>
struct tag<::core::geometry::RingF64> {
  using type = ring_tag;
};
template <>
struct point_order<::core::geometry::RingF64> {
  static const order_selector value = counterclockwise;
};
template <>
struct closure<::core::geometry::RingF64> {
  static const closure_selector value = open;
};
}  // namespace boost::geometry::traits

namespace core::geometry::bgx {

namespace bg = boost::geometry;

using Box = bg::model::box<PointF64>;

}  // namespace core::geometry::bgx
