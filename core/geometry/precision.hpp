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

// How many times finer than its unit's grid the thread's grid is: 1, or
// kFineGridFactor inside a `with_fine_clipper_grid` scope.
inline constexpr double kFineGridFactor = 10.0;
double clipper_grid_refinement();

// The thread's multiplier without the refinement: the one that tolerances
// and smallest areas given in millimetres are measured against.
double clipper_unit_multiplier();

// "in" (exactly) gives the inch multiplier, every other text the millimetre one.
double clipper_multiplier_for_unit_text(std::string_view unit_text);
double clipper_multiplier_for_unit(core_types::units::Unit unit);

// Sets the thread's multiplier for the life of the scope and puts the previous
// value back when it ends, however it ends.
// The multiplier given is the whole one, refinement included.
class ClipperMultiplierScope {
 public:
  explicit ClipperMultiplierScope(double multiplier, double refinement = 1.0);
  ~ClipperMultiplierScope();
  ClipperMultiplierScope(const ClipperMultiplierScope&) = delete;
  ClipperMultiplierScope& operator=(const ClipperMultiplierScope&) = delete;

 private:
  double previous_;
  double previous_refinement_;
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

// Runs the work on a grid kFineGridFactor times finer than the thread's
// unit grid (unchanged when it already is that fine): for outlines a cutter
// centre follows along a wall, which truncation onto the usual grid would
// move by up to 0.014 mm. Clipping takes no longer on the finer grid;
// tolerances and areas measured against `clipper_unit_multiplier` keep their
// size.
template <class F>
decltype(auto) with_fine_clipper_grid(F&& work) {
  const double refinement = clipper_grid_refinement();
  ClipperMultiplierScope scope(clipper_multiplier() * kFineGridFactor / refinement, kFineGridFactor);
  return std::forward<F>(work)();
}

// Wraps work meant for another thread: the caller's multiplier is read now,
// and the wrapped work runs under it on whichever thread calls it.
template <class F>
auto carry_clipper_multiplier(F work) {
  return [m = clipper_multiplier(), g = clipper_grid_refinement(),
          work = std::move(work)]<class... Args>(Args&&... args) mutable -> decltype(auto)
    requires std::invocable<F&, Args...>
  {
    ClipperMultiplierScope scope(m, g);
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
