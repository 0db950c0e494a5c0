#pragma once
// Letters of text shapes as geometry: every outline contour of the laid-out
// glyphs as a polygon, which contour is a hole of which (and which is an
// island inside a hole), the filled solid of a letter, bands around it, and
// the finished products built from them: the per-letter regions of the
// split-into-letters operation and the fill polygons of a text shape.
//
// Clipping work runs at the calling thread's precision multiplier.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/geometry/clipper_binding.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/path.hpp"

namespace core::gcode::profile::text_profile {

using core::geometry::ClipperPolygons;
using core::geometry::IntPath;
using core::geometry::IntPaths;
using core::geometry::PolygonF64;
using core::geometry::RingF64;

// One outline contour of a glyph: its position in the glyph's outline list
// (every path counts, also those left out) and its flattened polygon.
struct TextContour {
  std::size_t path_index = 0;
  PolygonF64 polygon;
};

// Where a contour sits among the contours of its glyph: depth 0 is not
// inside any other; even depths are material, odd depths holes.
struct ContourNesting {
  std::size_t depth = 0;
  std::optional<std::size_t> parent;
  bool operator==(const ContourNesting&) const = default;
};

// The region of one letter; `character` is '?' for a glyph past the text.
struct TextLetterRegion {
  std::vector<core::drawing::RegionComponent> components;
  char32_t character = U'?';
};

// Which flattened contours take part in a use.
enum class ContourFilter {
  Regions,  // more than 3 exterior points and an area above 1e-12
  Fill,     // at least one exterior point
};

// Flattening tolerances of the letter outlines (u = 0.03937008 in inch
// projects, else 1): regions clamp(size × 0.0008, 0.005u, 0.02u), fill
// clamp(size × 0.0012, 0.012u, 0.035u); size is the Text's font size.
float letter_region_tolerance(float font_size, bool inch);
float fill_polygon_tolerance(float font_size, bool inch);

// The text shape's glyph contours in world coordinates, glyph by glyph (one
// list per laid-out glyph), flattened at the tolerance and filtered. Nothing
// for a shape that is not text.
std::vector<std::vector<TextContour>> text_world_glyph_contours(const core::drawing::Shape& shape, float tolerance,
                                                                ContourFilter filter);

// A glyph one of whose contours crosses itself (a stroke that loops over itself)
// has no inside and outside that nesting by containment can tell: the font
// fills it by the non-zero rule. Such a glyph's contours are replaced by the
// rings of that fill (outlines, their holes and islands, numbered in order),
// united on a tenth of the thread's clipping grid; true then. A glyph without
// such a contour is left as it is, and false.
bool fill_crossing_glyph(std::vector<TextContour>& contours);

// One region per glyph that gives at least one component, in glyph order.
std::vector<TextLetterRegion> text_letter_regions(const core::drawing::Shape& shape, bool inch);

// The letters' fill polygons, glyph by glyph: every contour of depth 0 with
// its holes; islands inside holes are not filled. `unit_text` "in" (exactly)
// means inches. Nothing for a shape that is not text or lays out no glyph.
std::vector<PolygonF64> laser_text_fill_polygons(const core::drawing::Shape& shape, std::string_view unit_text,
                                                 bool use_given_tolerance, float tolerance);

// The fill polygons of one glyph's contours, as above; a glyph with a
// contour that crosses itself is filled by the non-zero rule first.
std::vector<PolygonF64> glyph_fill_polygons(std::vector<TextContour> contours);

// The nesting of each contour. A contour contains another only when its
// area exceeds 1.1 times the other's, its box holds the other's box (0.001
// slack), and the other's centroid and every point lie strictly inside its
// filled area. Not for an empty list.
std::vector<ContourNesting> compute_text_contour_nesting(std::span<const TextContour> contours);

// The outer contour (counter-clockwise) with its direct children as holes
// (clockwise), in contour order. `outer` must be a valid index.
PolygonF64 build_text_pocket_polygon_for_outer(std::span<const TextContour> contours,
                                               std::span<const ContourNesting> nesting, std::size_t outer);

// The filled solid of one letter: levels of even depth added, odd depths
// taken away, from the outside in.
ClipperPolygons character_solid(std::span<const TextContour> contours, std::span<const ContourNesting> nesting);

// A band of width 2w centred on every outline of the set (round joins).
ClipperPolygons edge_band(const ClipperPolygons& set, double half_width, double arc_tolerance);
// The set grown outwards by w with round corners, its holes shrunk by w.
ClipperPolygons grow_by_edge_band(const ClipperPolygons& set, double distance, double arc_tolerance);

// Every path of at least 3 vertices in project units, closed.
std::vector<RingF64> clipper_rings(const ClipperPolygons& set);
// The same rings back as integer paths, without the closing point.
IntPaths clipper_paths(const ClipperPolygons& set);
// The ring as a counter-clockwise integer path, an exactly repeated closing
// point dropped.
IntPath ccw_clipper_path(const RingF64& ring);
// The ring reversed and closed again (ends agreeing within 1e-9 count as
// closed). A ring of one point is returned unchanged.
RingF64 reverse_closed_linestring(const RingF64& ring);
// The absolute area of the exterior ring.
double polygon_exterior_ring_area(const PolygonF64& polygon);

}  // namespace core::gcode::profile::text_profile
