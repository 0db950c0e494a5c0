#pragma once
// The shared geometry of the vector export: every kind of shape becomes a
// short list of items (circles, ellipses, and paths of lines, circular arcs
// and Bézier curves) in world coordinates with y up, which the SVG and DXF
// writers turn into text. Text becomes glyph outlines; raster images and 3D
// models give nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/shapes/shape.hpp"

namespace app::vector_export {

using core::drawing::Point;

// Arcs are split into pieces of at most this sweep (just under half a turn).
inline constexpr float kMaxArcPieceSweep = 3.138451f;

struct LineSeg {
  Point end;
};
struct ArcSeg {
  float radius = 0.0f;
  float sweep = 0.0f;  // signed, positive counter-clockwise
  Point center;
  Point end;
};
struct QuadSeg {
  Point control;
  Point end;
};
struct CubicSeg {
  Point control1;
  Point control2;
  Point end;
};
using ExportSegment = std::variant<LineSeg, ArcSeg, QuadSeg, CubicSeg>;

struct CircleItem {
  Point center;
  float radius = 0.0f;
};
struct EllipseItem {
  Point center;
  float radius_x = 0.0f;
  float radius_y = 0.0f;
  float rotation = 0.0f;  // radians, counter-clockwise
};
struct PathItem {
  std::vector<ExportSegment> segments;
  Point start;
  bool closed = false;
};
using ExportItem = std::variant<CircleItem, EllipseItem, PathItem>;

struct ExportShape {
  std::vector<ExportItem> items;  // millimetres
  std::uint64_t layer_index = 0;
};

// The shape's items in project units; possibly none.
std::vector<ExportItem> shape_items(const core::drawing::Shape& shape);

// The item scaled about the origin; unchanged for a factor of 1.
ExportItem scale_item(const ExportItem& item, float factor);

// Appends the arc from `start_angle` through `sweep` about the centre,
// ending exactly at `end`, in pieces of less than half a turn; a line to
// `end` when the radius or sweep is degenerate.
void push_arc(std::vector<ExportSegment>& segments, float center_x, float center_y, float radius, float start_angle,
              float sweep, float end_x, float end_y);

// Points on the item, for bounds (and an ellipse's DXF polyline).
std::vector<Point> item_bounds_points(const ExportItem& item);

// The step angle whose chord departs at most 0.01 from an arc of `radius`.
float arc_step(float radius);
// Curve sample counts of `item_bounds_points`, also used by the DXF writer.
std::size_t quad_sample_count(Point from, Point control, Point end);
std::size_t cubic_sample_count(Point from, Point control1, Point control2, Point end);
std::size_t ellipse_sample_count(float radius_x, float radius_y);

// The layer indices in use, in order of first occurrence; shapes without
// items are passed over.
std::vector<std::uint64_t> used_layers(const std::vector<ExportShape>& shapes);

// The layer's trimmed name, or "Layer {index + 1}" when it has none.
std::string layer_name(const std::vector<std::string>& layers, std::uint64_t index);

}  // namespace app::vector_export
