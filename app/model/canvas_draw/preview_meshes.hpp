#pragma once
// Meshes of one toolpath's preview: the cutting moves as one stroked line
// two screen pixels wide in the toolpath's colour and, for milling
// toolpaths, small orange arrowheads that show the direction of travel.
// Arrowheads go along the cut for ordinary toolpaths and one per chosen
// row for back-and-forth (raster-like) ones, so that a few of them read
// well at any zoom.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/model/canvas_draw/mesh.hpp"
#include "app/model/canvas_draw/preview_parser.hpp"
#include "app/model/canvas_draw/shape_tessellator.hpp"
#include "app/model/slots/canvas_view.hpp"

namespace app::canvas_draw {

inline constexpr std::size_t kPreviewStrokeChunk = 12000;
inline constexpr Rgba kArrowheadColor{1.0f, 0.6f, 0.0f, 1.0f};

enum class ScanAxis : std::uint8_t { Horizontal, Vertical };

// One arrowhead: where it sits and its unit direction.
struct Arrowhead {
  core::geometry::PointF32 at;
  core::geometry::PointF32 direction;
};

// The stroke meshes (one per chunk of at most 12,000 drawn segments) and
// then at most one arrowhead mesh; empty meshes are left out. Sets the
// tessellator's pixel size, line width and dash lengths for the view first.
std::vector<TessellatedMesh> draw_parsed_gcode_segments(ShapeTessellator& tess,
                                                        std::span<const PreviewSegment> segments,
                                                        const canvas::GfxCoordinateTransformer& transformer,
                                                        bool arrows, Rgba color);

// Where the arrowheads of the segments go at this view (rapids left out).
std::vector<Arrowhead> preview_arrowheads(std::span<const PreviewSegment> segments,
                                          const canvas::GfxCoordinateTransformer& transformer);

// The meshes as one: vertices in list order, each mesh's indices raised by
// the vertices before it.
TessellatedMesh merge_tessellated_meshes(std::vector<TessellatedMesh> meshes);

// The first segment of every distinct end-point pair, rounded to 1/1000.
std::vector<PreviewSegment> dedupe_visual_segments_by_xy(std::span<const PreviewSegment> segments);

// The number of distinct rows (cross coordinate rounded to 1/200) among the
// feed segments at least 0.001 long that run along the axis.
std::size_t distinct_scan_row_count(std::span<const PreviewSegment> segments, ScanAxis axis);

}  // namespace app::canvas_draw
