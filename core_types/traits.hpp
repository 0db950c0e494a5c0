#pragma once
// The four small interfaces that drawn shapes implement, as concepts: a type
// satisfies them by having the operations, and says so with a static_assert.

#include <concepts>
#include <string>
#include <utility>

#include "core_types/bounds.hpp"

namespace core_types::traits {

template <class T>
concept Named = requires(T& t, std::string name) {
  { t.set_name(std::move(name)) } -> std::same_as<void>;
};

// `center` returns (x, y); `set_center` moves the object so that `center`
// then returns the given point.
template <class T>
concept Positioned2D = requires(T& t, const T& c, float x, float y) {
  { c.center() } -> std::same_as<std::pair<float, float>>;
  { t.set_center(x, y) } -> std::same_as<void>;
};

template <class T>
concept Bounded2D = requires(const T& c) {
  { c.bounding_box() } -> std::same_as<bounds::BoundingBox2D>;
};

// `rotate` returns a copy turned about the object's centre (degrees,
// counter-clockwise with y up); the object itself is left unchanged.
template <class T>
concept Transformable2D = requires(const T& c, float degrees) {
  { c.rotate(degrees) } -> std::same_as<T>;
};

}  // namespace core_types::traits
