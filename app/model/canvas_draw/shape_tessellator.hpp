#pragma once
// Shape outlines as triangle meshes in world coordinates (project units,
// y up), for the canvas to draw on the GPU. Every outline is built as a
// path of straight segments with fixed segment counts per kind, so a
// mesh's size does not depend on the zoom; it is optionally broken into
// dashes and stroked with one colour. Nothing is filled: circles, closed
// polylines, regions and text are all outlines.
//
// Each `*_path` function builds the path a shape is stroked along (dashed
// when the call asks and the tessellator allows it); the matching
// `tessellate_*` strokes it. A stroke that fails gives an empty mesh.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/model/canvas_draw/mesh.hpp"
#include "app/model/canvas_draw/stroker.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/bounds.hpp"
#include "core_types/path.hpp"

namespace core::fonts {
class FontManager;
}
namespace core::fonts::text_layout {
struct TextLayoutParams;
}

namespace app::canvas_draw {

// The numbers the canvas sets per run, from its view.
struct ViewScale {
  float pixels_per_unit_x = 1.0f;  // across the view
  float pixels_per_unit_y = 1.0f;  // down the view
};

// The curve tolerance for a sheet of `shape_count` shapes.
float tolerance_for_shape_count(std::size_t shape_count);

class ShapeTessellator {
 public:
  ShapeTessellator();
  ~ShapeTessellator();
  ShapeTessellator(ShapeTessellator&&) noexcept;
  ShapeTessellator& operator=(ShapeTessellator&&) noexcept;

  // Widths, dash lengths and tolerance for a view: pixel size =
  // 1 / max(√(sx·sy), 1e-9) (each scale at least 1e-12), line width =
  // 2 pixels × `width_factor`, dash 6 and gap 4 pixels.
  void set_view(ViewScale scale, float width_factor, std::size_t shape_count);
  // The same for a pixel size and tolerance given as they are.
  void set_pixel_size(float pixel_size, float width_factor, float tolerance);

  float dash_length_pixels = 6.0f;
  float gap_length_pixels = 4.0f;
  float line_width = 0.0f;  // world units, full width
  float pixel_size = 0.0f;  // world length of one screen pixel
  float width_factor = 1.0f;
  float dash_length = 0.0f;  // world units
  float dash_gap = 0.0f;
  float tolerance = 0.28f;
  bool dashes_enabled = false;

  // The world box the canvas shows, with a margin: the glyphs of a text
  // whose stroke lies wholly outside it are left out of the text's paths
  // and mesh, so that a long text costs what is seen of it. None: every
  // glyph is drawn. Other kinds are drawn whole.
  std::optional<core_types::bounds::BoundingBox2D> drawn_box;
  // The glyphs left out for the drawn box so far: a caller compares the
  // count before and after a text to learn whether its mesh holds every
  // glyph or only those of this box.
  mutable std::uint64_t glyphs_left_out = 0;

  // The font registry text is laid out with; made on the first text unless
  // one is given. One registry serves every text of the run.
  void set_fonts(std::shared_ptr<core::fonts::FontManager> fonts);

  // ---- Paths ---------------------------------------------------------------
  OutlinePath circle_path(float cx, float cy, float radius, bool dashed) const;
  OutlinePath ellipse_path(float cx, float cy, float rx, float ry, float rotation_degrees, bool dashed) const;
  OutlinePath arc_path(bool clockwise, float cx, float cy, float radius, float start_angle, float end_angle,
                       bool dashed) const;
  OutlinePath square_path(float cx, float cy, float width, float height, float rotation_degrees, bool dashed) const;
  OutlinePath polygon_path(std::uint64_t sides, float cx, float cy, float radius, float rotation_degrees,
                           bool dashed) const;
  OutlinePath polyline_path(std::span<const PointF32> points, bool dashed) const;
  OutlinePath closed_polyline_path(std::span<const PointF32> points, bool dashed) const;
  // One path per glyph drawn (see `drawn_box`), in order.
  std::vector<OutlinePath> text_glyph_paths(const core::fonts::text_layout::TextLayoutParams& params,
                                            bool dashed) const;
  // The finished path dashed with the tessellator's lengths when `dashed`
  // asks and dashes are enabled; otherwise unchanged.
  OutlinePath dashed_if_asked(OutlinePath path, bool dashed) const;

  // ---- Meshes --------------------------------------------------------------
  TessellatedMesh tessellate_circle(float cx, float cy, float radius, Rgba color, bool dashed) const;
  TessellatedMesh tessellate_ellipse(float cx, float cy, float rx, float ry, float rotation_degrees, Rgba color,
                                     bool dashed) const;
  TessellatedMesh tessellate_arc(bool clockwise, float cx, float cy, float radius, float start_angle,
                                 float end_angle, Rgba color, bool dashed) const;
  TessellatedMesh tessellate_square(float cx, float cy, float width, float height, float rotation_degrees,
                                    Rgba color, bool dashed) const;
  TessellatedMesh tessellate_polygon(std::uint64_t sides, float cx, float cy, float radius, float rotation_degrees,
                                     Rgba color, bool dashed) const;
  TessellatedMesh tessellate_polyline(std::span<const PointF32> points, Rgba color, bool dashed) const;
  TessellatedMesh tessellate_closed_polyline(std::span<const PointF32> points, Rgba color, bool dashed) const;
  TessellatedMesh tessellate_region(std::span<const core::drawing::RegionComponent> components, Rgba color,
                                    bool dashed) const;
  TessellatedMesh tessellate_text(const core::fonts::text_layout::TextLayoutParams& params, Rgba color,
                                  bool dashed) const;
  // Round caps and joins, miter limit 4, the tessellator's width and
  // tolerance.
  TessellatedMesh tessellate_stroke_path(const OutlinePath& path, Rgba color) const;
  // The same with the fixed tolerance 0.08, for toolpath previews.
  TessellatedMesh tessellate_stroke_path_toolpath_preview(const OutlinePath& path, Rgba color) const;

 private:
  TessellatedMesh stroke(const OutlinePath& path, Rgba color, const StrokeOptions& options) const;

  // Made on the first text when none was given.
  mutable std::shared_ptr<core::fonts::FontManager> fonts_;
};

// A path broken into dashes: each sub-path is walked from its start with
// a dash of `dash` then a gap of `gap`, the pattern carrying on round its
// corners and restarting at every sub-path. Segments shorter than 0.001
// are skipped; a closed sub-path is walked back to its first point.
OutlinePath build_dashed_path_from_solid(const OutlinePath& path, float dash, float gap);

// The edge a → b as dashes of its own pattern starting at a: whole
// periods, then a last dash of what is left when there is room. A dash
// that begins where the builder's open sub-path ends continues it.
void add_dashed_line_to_builder(PathBuilder& builder, PointF32 a, PointF32 b, float dash, float gap);

// A glyph's outlines as one path: a move-to ends the open sub-path and
// begins one; quadratic curves become 8 segments and cubic ones 12; a close
// closes the open sub-path; commands while none is open are skipped up to
// the next move-to; a sub-path still open at the end stays open.
OutlinePath glyph_outline_path(std::span<const core_types::path::Path2D> outlines);

// The vertices of a regular polygon: max(sides, 3) of them, vertex i at
// angle π/2 − 2πi/n from the centre (the first straight up, then
// clockwise), turned by `rotation_degrees` about the centre when its size
// exceeds 2^−23 (counter-clockwise positive).
std::vector<PointF32> regular_polygon_world_vertices(std::uint64_t sides, float cx, float cy, float radius,
                                                     float rotation_degrees);

}  // namespace app::canvas_draw
