#pragma once
// One shape geometry as the canvas draws it: the outline mesh of its kind,
// in world units, from the shape tessellator. Kinds the tessellator has no
// function for (joined paths, raster images, 3D models) are flattened here
// into the paths it does have.

#include <cstdint>
#include <vector>

#include "app/model/canvas_draw/mesh.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "core/shapes/shape.hpp"

namespace app::canvas_draw {

using canvas::GfxCoordinateTransformer;

// A joined path flattened into one point list, segments in order. A line
// adds its end (and its start when it opens the path). An arc of angles
// a → b (each plus the segment's rotation) sweeps b − a, taken in [0, 2π)
// when clockwise is set and in (−2π, 0] when it is clear, in
// max(⌈|sweep| / (π/24)⌉, 16) steps; its first point is left out unless the
// arc opens the path. No segments give no points.
std::vector<PointF32> joined_path_points(const core::drawing::JoinedPath& path);

// The outline mesh of `geometry` in `color`. Acute T-bone corners are drawn
// as dog-bones. `dashed` asks for dashes (drawn only while the tessellator
// has them switched on) and is also what makes a 3D model show its
// footprint: without it a model draws nothing. A raster image draws its
// placement frame with the colour's alpha times its opacity (kept within
// [0, 1]). Degenerate input gives whatever the tessellator makes of it,
// usually nothing.
TessellatedMesh tessellate_shape_geometry_for_canvas(const ShapeTessellator& tessellator,
                                                     const GfxCoordinateTransformer& transformer,
                                                     const core::drawing::ShapeGeometry& geometry, Rgba color,
                                                     bool dashed);

// The key under which a text shape's mesh in a hovered font is kept:
// SipHash-1-3 (keys 0) over the shape index, its geometry revision, the
// font (kind, family, file path, face), the style key and the zoom bucket.
std::uint64_t font_preview_cache_key(std::uint64_t shape_index, std::uint64_t geometry_revision,
                                     const core::fonts::FontType& font, std::uint64_t style_key,
                                     std::uint32_t zoom_bucket);

}  // namespace app::canvas_draw
