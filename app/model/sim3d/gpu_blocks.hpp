#pragma once
// The records the 3D renderers hand to the GPU, packed on the CPU so that
// their layout is checked without a window: the shared camera block, the
// line instances and uniforms, the model vertices and uniforms.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/model/sim3d/projection.hpp"

namespace app::sim3d {

using Vec4f = std::array<float, 4>;

// The camera block every 3D shader reads (block `View`).
struct ViewUniforms {
  Vec4f center{};                   // center.xyz, 0
  Vec4f orbit_quat{};               // x, y, z, w
  Vec4f scale_pcx_pcy_depth_min{};  // scale, pcx, pcy, depth_min
  Vec4f depth_max_viewport{};       // depth_max, width px, height px, pixels per point
};
static_assert(sizeof(ViewUniforms) == 64);

// Viewport sizes are taken at least 1 pixel.
ViewUniforms view_uniforms(const Projection& p, float depth_min, float depth_max, const PixelRect& viewport,
                           float pixels_per_point);

inline constexpr std::uint32_t kFlagRapid = 1;

// One drawn move: a screen-space quad between a and b, `width` in points.
struct LineInstance {
  Vec3f a{};
  Vec3f b{};
  std::array<std::uint8_t, 4> color{};
  float width = 1.0f;
  std::uint32_t flags = 0;
};
static_assert(sizeof(LineInstance) == 36);
static_assert(offsetof(LineInstance, color) == 24 && offsetof(LineInstance, width) == 28 &&
              offsetof(LineInstance, flags) == 32);

struct LineUniforms {
  ViewUniforms view;
  Vec4f params{};  // depth bias, alpha factor, 1 when rapids are shown, 0
};
static_assert(sizeof(LineUniforms) == 80);

LineUniforms line_uniforms(const ViewUniforms& view, float depth_bias, float alpha, bool show_rapids);

// How the lines are drawn: against the depth of what is already drawn or
// over it, and with which alpha factor.
enum class LineDepthTest : std::uint8_t { always, less_equal, greater };
struct LinePass {
  LineDepthTest test = LineDepthTest::always;
  float alpha = 1.0f;
};

// The passes of one line callback, in drawing order. Depth-tested lines are
// drawn where they are in front (less-or-equal), after a faint pass at
// `hidden_alpha` where they are behind when that alpha is above 0; lines
// that are not depth-tested are drawn once over everything.
std::vector<LinePass> line_passes(bool depth_tested, float hidden_alpha);

// Instances a buffer must hold for `n` when it holds `capacity` now: the
// same when they fit, else max(16, the next power of two >= n).
std::size_t grown_capacity(std::size_t capacity, std::size_t n);

// A line set above this many instances is uploaded empty (not drawn).
inline constexpr std::size_t kMaxLineInstances = 2000000;
// Instances of a set of `n` that are uploaded.
inline std::size_t uploaded_instances(std::size_t n) { return n > kMaxLineInstances ? 0 : n; }

struct StockColours {
  std::array<std::uint8_t, 4> grid{};
  std::array<std::uint8_t, 4> axis{};
  std::array<std::uint8_t, 4> edge{};
};

// The stock box as lines: a grid and outline on the top, and for each side
// that faces the viewer its corner edges, grid lines and bottom edge. A grid
// of more than 2001 lines one way is left out.
std::vector<LineInstance> stock_lines(const Vec3f& min, const Vec3f& max, float spacing, const Quatf& orientation,
                                      const StockColours& colours);

// A vertex of a drawn model: three per triangle.
struct DisplayVertex {
  Vec3f position{};
  Vec3f normal{};
};
static_assert(sizeof(DisplayVertex) == 24);

struct ModelUniforms {
  ViewUniforms view;
  std::array<Vec4f, 3> m{};  // rows of linear, then translation
  std::array<Vec4f, 3> n{};  // normal rows, w = 0
  Vec4f color{};
  Vec4f tint{};  // lowest z, highest z, darkening, 0
};
static_assert(sizeof(ModelUniforms) == 192);

// Normal rows: the cofactor matrix of `linear`, negated when its determinant
// is negative, so that normals stay outward under a mirrored placement.
ModelUniforms model_uniforms(const ViewUniforms& view, const std::array<Vec3f, 3>& linear, const Vec3f& translation,
                             const Vec4f& color, float z_low, float z_high, float darkening);

}  // namespace app::sim3d
