#pragma once
// Tracing a grey picture into closed outlines, and adding the outlines to
// the active sheet as polylines of one vector group in one undo step.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace app::importers::bitmap_trace {

using Point = core::drawing::Point;
// A closed ring: the point after the last is the first, not repeated.
using Outline = std::vector<Point>;

// One byte a pixel, 0 black to 255 white, rows from the top down.
struct TraceImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The whole rows of `bytes` (each `width` bytes, or 1 when the width is
  // 0) in reverse order; bytes after the last whole row are left out.
  static TraceImage from_bottom_up(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bytes);

  // A copy no larger than `largest_side` either way, resampled with a
  // triangle filter; unchanged when it already fits or when its bytes do
  // not fill width × height.
  static TraceImage fit(const TraceImage& picture, std::uint32_t largest_side);

  bool operator==(const TraceImage&) const = default;
};

struct TraceSettings {
  std::uint32_t speckle = 4;  // specks of fewer than speckle² pixels are left out
  std::uint8_t threshold = 128;  // grey values at or above it are light
  bool invert = false;           // on: the light areas are traced
  bool smooth = true;            // on: curves; off: straight pixel edges
  bool operator==(const TraceSettings&) const = default;
};

inline constexpr std::string_view kEmptyPicture = "The picture is empty.";

inline constexpr std::string_view kTraceStopped = "The trace was stopped.";

// The outlines of the dark areas (the light ones under `invert`), in
// picture pixels, x to the right and y down from the top-left corner. Curves
// are flattened to 8 points a segment. Touches nothing shared but `cancel`:
// once it is set, the trace stops at its next step with kTraceStopped (the
// tracer itself runs to its end).
core_types::Result<std::vector<Outline>> trace_outlines(const TraceImage& picture, const TraceSettings& settings,
                                                        const std::atomic<bool>* cancel = nullptr);

// One path as the tracer reads it: its segments in order.
struct PathSegment {
  enum class Kind { Move, Line, Quad, Cubic, Close } kind = Kind::Move;
  Point a, b, c;  // Move/Line: a; Quad: a control, b end; Cubic: a, b controls, c end
};

// Appends the outlines of the segments to `out`: each closed or finished
// subpath of at least 3 distinct points (a last point equal to the first is
// dropped).
void collect_outlines(std::span<const PathSegment> segments, std::vector<Outline>& out);

// Most points one traced shape keeps.
inline constexpr std::size_t kMaxTracedPoints = 32000;

// Adds one closed polyline a usable outline (in project units and world
// position) to the active sheet, all in one new vector group, as one undo
// step; each stored ring repeats its first point at the end. Returns the
// number of shapes added; none added changes nothing.
std::size_t add_traced_outlines(core::project_store::Project& project, std::vector<Outline> outlines,
                                const std::string& name);

}  // namespace app::importers::bitmap_trace
