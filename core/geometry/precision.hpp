#pragma once
// The per-thread precision multiplier: how many integer clipping units make
// one project unit. Every thread starts at 100 (0.01 mm in millimetre
// projects); inch projects use 100 × 25.4 with 25.4 taken in single
// precision. The value belongs to the thread and is never shared: a worker
// that does clipping work for another thread first takes over the starting
// thread's value (see `carry_clipper_multiplier`).

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>

#include "core/geometry/polygon.hpp"
#include "core_types/units.hpp"

namespace core::geometry {

inline constexpr double kMillimeterClipperMultiplier = 100.0;
inline constexpr double kInchClipperMultiplier = 2539.9999618530273;

// The calling thread's multiplier.
double clipper_multiplier();

// "in" (exactly) gives the inch multiplier, every other text the millimetre one.
double clipper_multiplier_for_unit_text(std::string_view unit_text);
double clipper_multiplier_for_unit(core_types::units::Unit unit);

// Sets the thread's multiplier for the life of the scope and puts the previous
// value back when it ends, however it ends.
class ClipperMultiplierScope {
 public:
  explicit ClipperMultiplierScope(double multiplier);
  ~ClipperMultiplierScope();
  ClipperMultiplierScope(const ClipperMultiplierScope&) = delete;
  ClipperMultiplierScope& operator=(const ClipperMultiplierScope&) = delete;

 private:
  double previous_;
};

// Runs the work under the multiplier; the previous value is restored when the
// work returns and when it throws (the exception is passed on).
template <class F>
decltype(auto) with_clipper_multiplier(double multiplier, F&& work) {
  ClipperMultiplierScope scope(multiplier);
  return std::forward<F>(work)();
}

template <class F>
decltype(auto) with_clipper_unit_precision(std::string_view unit_text, F&& work) {
  return with_clipper_multiplier(clipper_multiplier_for_unit_text(unit_text), std::forward<F>(work));
}

template <class F>
decltype(auto) with_clipper_unit_precision(core_types::units::Unit unit, F&& work) {
  return with_clipper_multiplier(clipper_multiplier_for_unit(unit), std::forward<F>(work));
}

// Wraps work meant for another thread: the caller's multiplier is read now,
// and the wrapped work runs under it on whichever thread calls it.
template <class F>
auto carry_clipper_multiplier(F work) {
  return [m = clipper_multiplier(), work = std::move(work)]<class... Args>(Args&&... args) mutable -> decltype(auto)
    requires std::invocable<F&, Args...>
  {
    ClipperMultiplierScope scope(m);
    return work(std::forward<Args>(args)...);
  };
}

// value × multiplier truncated toward zero, except that a product within
// 1e-12 (relative) of an integer is that integer, so points converted back
// from integer units convert to the same units again; NaN gives 0 and values
// beyond the 64-bit range saturate.
std::int64_t to_clipper_coordinate(double value, double multiplier);
IntPoint to_clipper_point(const PointF64& p, double multiplier);
PointF64 from_clipper_point(const IntPoint& p, double multiplier);

}  // namespace core::geometry
