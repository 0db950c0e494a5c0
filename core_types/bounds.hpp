/*
 * Holds plain 2D and 3D boxes and the tables that give them a JSON form. The record readers and
 * writers use each table to match keys to members, and its order is both the order of written keys
 * and that of the array form.
 */
#pragma once

#include "core_types/json/record_decl.hpp"

namespace core_types::bounds {

// Axis-aligned bounds in the order minimum x, minimum y, maximum x, maximum y.
struct BoundingBox2D {
  // A default box is the single point at the origin, not an empty box; growing one from it would
  // keep the origin inside.
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  // Nothing orders the corners, so swapped ones give a negative extent.
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  bool operator==(const BoundingBox2D&) const = default;
};

struct BoundingBox3D {
  float min_x = 0, min_y = 0, min_z = 0, max_x = 0, max_y = 0, max_z = 0;
  // Compares exactly, without tolerance; a NaN member makes a box unequal to itself.
  bool operator==(const BoundingBox3D&) const = default;
};

}  // namespace core_types::bounds

template <>
struct core_types::json::Record<core_types::bounds::BoundingBox2D> {
  static constexpr std::string_view name = "BoundingBox2D";
  static auto fields() {
    using B = core_types::bounds::BoundingBox2D;
    return std::make_tuple(json::field("min_x", &B::min_x), json::field("min_y", &B::min_y),
                           json::field("max_x", &B::max_x), json::field("max_y", &B::max_y));
  }
};

template <>
struct core_types::json::Record<core_types::bounds::BoundingBox3D> {
  static constexpr std::string_view name = "BoundingBox3D";
  static auto fields() {
    using B = core_types::bounds::BoundingBox3D;
    return std::make_tuple(json::field("min_x", &B::min_x), json::field("min_y", &B::min_y),
                           json::field("min_z", &B::min_z), json::field("max_x", &B::max_x),
                           json::field("max_y", &B::max_y), json::field("max_z", &B::max_z));
  }
};
