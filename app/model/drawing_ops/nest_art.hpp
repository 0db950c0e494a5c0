#pragma once
// The measures of the Nest Parts panel's pictures, worked out without a
// window: the size of the choice cards and of the corner picker, and the
// layout preview's shapes on the screen (fills as triangles, outlines,
// dots). Screen y grows downwards. The painting is in
// app/ui/drawing_ops/nest_art.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/drawing_ops/nest_prepare.hpp"
#include "core/geometry/polygon.hpp"

namespace app::drawing_ops {

using ScreenPoint = core::geometry::PointF32;
using Triangle = std::array<ScreenPoint, 3>;

// Above this many fill triangles the preview draws outlines only.
inline constexpr std::size_t kPreviewTriangleLimit = 40000;

// The filled area of the polygon (holes left out) as triangles, in the
// polygon's own coordinates: horizontal slabs between the rings' corners,
// each crossing interval split in two triangles.
std::vector<std::array<core::geometry::PointF64, 3>> fill_triangles(const core::geometry::PolygonF64& polygon);

struct CardSize {
  float width = 0.0f;    // W
  float picture = 0.0f;  // P
  float height = 0.0f;   // P + 24
};
// Two cards to a row: W = max(36, (available − spacing) / 2), P = 0.62 W
// within 34 … 64.
CardSize choice_card_size(float available_width, float item_spacing);

struct PickerSize {
  float width = 0.0f;
  float height = 0.0f;
};
// min(available, 220) wide and max(width / 2, 56) high.
PickerSize corner_picker_size(float available_width);

struct SampleRect {
  ScreenPoint min;
  ScreenPoint max;
};
// The five sample parts of the corner picker for the sheet between its
// corner points, growing from `corner` (0 bottom left … 3 top right).
std::vector<SampleRect> corner_sample_parts(ScreenPoint sheet_min, ScreenPoint sheet_max, std::uint8_t corner);

struct PreviewRing {
  std::vector<ScreenPoint> points;
  bool own = true;  // copy 0 of its part (else a further copy)
};
struct PreviewFill {
  Triangle triangle;
  bool own = true;
};
struct PreviewScene {
  float scale = 0.0f;
  float height = 0.0f;  // reserved below the top edge
  ScreenPoint sheet_min;
  ScreenPoint sheet_max;
  std::optional<std::pair<ScreenPoint, ScreenPoint>> margin;
  std::vector<Triangle> obstacle_fills;
  std::vector<std::vector<ScreenPoint>> obstacle_outlines;
  std::vector<PreviewFill> part_fills;
  std::vector<PreviewRing> part_outlines;
  std::vector<ScreenPoint> dots;
  bool fills_dropped = false;
};

// The plan on a sheet drawn `available_width` wide (at most 190 high),
// centred horizontally, its top edge at `top_left`.y.
PreviewScene layout_preview_scene(const NestPlan& plan, const SheetRectangle& sheet, double margin,
                                  ScreenPoint top_left, float available_width);

}  // namespace app::drawing_ops
