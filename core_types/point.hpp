/*
 * Plain 2D and 3D float points that start at the origin, with the records that list their members
 * for JSON.
 */
#pragma once

#include "core_types/json/record_decl.hpp"

namespace core_types::point {

struct Point2D {
  float x = 0, y = 0;
  // Compares exactly, without a tolerance; a NaN coordinate makes a point unequal even to itself.
  bool operator==(const Point2D&) const = default;
};

struct Point3D {
  float x = 0, y = 0, z = 0;
  bool operator==(const Point3D&) const = default;
};

}  // namespace core_types::point

template <>
struct core_types::json::Record<core_types::point::Point2D> {
  static constexpr std::string_view name = "Point2D";
  // The members are listed by hand, so a new one must be added here too.
  static auto fields() {
    using P = core_types::point::Point2D;
    return std::make_tuple(json::field("x", &P::x), json::field("y", &P::y));
  }
};

template <>
struct core_types::json::Record<core_types::point::Point3D> {
  static constexpr std::string_view name = "Point3D";
  static auto fields() {
    using P = core_types::point::Point3D;
    return std::make_tuple(json::field("x", &P::x), json::field("y", &P::y), json::field("z", &P::z));
  }
};
