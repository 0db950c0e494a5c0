#pragma once
// V-bit inlays. The pocket half carves the selected shapes into the base
// board; the plug half is carved from a second board as a raised carving of
// the shapes inside a rectangular field, and turned over into the pocket it
// reaches pocket depth − glue gap into it and stands `proud` above the
// surface. The plug is cut as a stack of V-carvings moved down in Z: layers
// that clear the field from the face down, then the wall carving itself,
// started (pocket depth − glue gap) below the face.
//
// Besides the two programs this file holds the geometry with which the
// interface draws the (mirrored) plug beside the pocket and checks a pair:
// fill bounds, the plug boundary and its standoff, the placement and the
// match and reach tests. Lengths are in project units; "fill polygons of a
// selection" are the V-carve fill polygons of the selected shapes in
// selection order, indices past the shape list skipped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"
#include "core/geometry/polygon.hpp"
#include "core/gcode/carving/depth_model.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::vcarve {

using InlayPolygons = std::vector<core::geometry::PolygonF64>;

// min x, min y, max x, max y.
struct InlayBounds {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  bool operator==(const InlayBounds&) const = default;
};

struct FillSummary {
  double dx = 0.0;  // area-weighted centroid less the centre of the bounds
  double dy = 0.0;
  std::size_t count = 0;  // every polygon, with or without area
  double area = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// ---------------------------------------------------------------------------
// Geometry of a selection

InlayPolygons inlay_selection_fill(std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::uint64_t> selection, bool inch);

// Union of the boxes of the exteriors that have points; none without one.
std::optional<InlayBounds> bounds_of(const InlayPolygons& polygons);
std::optional<FillSummary> fill_summary(const InlayPolygons& polygons);

std::optional<InlayBounds> inlay_fill_bounds(std::span<const core::drawing::Shape> shapes,
                                             std::span<const std::uint64_t> selection, bool inch);
// The fill bounds grown by `margin` on every side, each axis ordered again
// (a negative margin may turn it inside out).
std::optional<InlayBounds> inlay_plug_boundary(std::span<const core::drawing::Shape> shapes,
                                               std::span<const std::uint64_t> selection, bool inch,
                                               double margin);

// How far the plug's boundary field reaches beyond its shapes: the width
// the V-bit's cone opens to over the plug depth, plus the boundary margin.
double inlay_boundary_standoff(const core::project_store::InlaySettings& settings, float included_angle_deg);

// A new Region shape of one component; none when the exterior does not form
// a ring (holes that do not are left out).
std::optional<core::drawing::Shape> region_shape(std::string name, std::uint64_t layer_index,
                                                 const core::geometry::PolygonF64& polygon);

// The selection's fill mirrored left to right and moved so that the centre
// of its bounds lies at (centre_x, centre_y), as one Region shape per
// polygon on its source shape's layer.
std::vector<core::drawing::Shape> inlay_mirrored_shapes(std::span<const core::drawing::Shape> shapes,
                                                        std::span<const std::uint64_t> selection, bool inch,
                                                        const std::string& name, double centre_x, double centre_y);

// Where to draw a plug of width w beside the pocket, spacing b and gap c:
// to the right, unless only the left side has room between the limits.
std::pair<double, double> inlay_plug_centre_beside(const InlayBounds& pocket, double w, double b, double c,
                                                   double left_limit, double right_limit);

// Whether the plug selection is the pocket selection mirrored: same count,
// size and area, the centroid offset turned round in x.
bool inlay_plug_matches_pocket(std::span<const core::drawing::Shape> shapes,
                               std::span<const std::uint64_t> pocket_selection,
                               std::span<const std::uint64_t> plug_selection, bool inch);

// Whether the boundary rectangle touches or overlaps any of the pocket's
// fill polygons.
bool inlay_boundary_reaches_pocket(const InlayBounds& boundary, std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::uint64_t> pocket_selection, bool inch);

// ---------------------------------------------------------------------------
// Programs

// A copy made into an ordinary V-carve of `selection` from the surface down
// to `depth`, without clearance tool, inlay part or stored body.
core::project_store::Toolpath restricted_carve(const core::project_store::Toolpath& toolpath,
                                               std::span<const std::uint64_t> selection, float depth);
// A copy whose V-carve clears with `end_mill` first.
core::project_store::Toolpath with_clearance_mill(const core::project_store::Toolpath& toolpath,
                                                  const core::project_store::ToolInfo& end_mill);

// The clearance end mill of a V-carve toolpath when it is switched on and
// has a diameter above 0.001.
std::optional<core::project_store::ToolInfo> inlay_clearance_mill(const core::project_store::Toolpath& toolpath);

// One V-carving as the plug program asks for it: toolpath, shapes, inch
// flag, quality, the clearance pocket's floor (a fixed depth, or none for
// the automatic floor without air-cut removal or move merging, which the
// plug program does once over the whole program) and safe Z.
using InlayCarve = std::function<std::string(const core::project_store::Toolpath&,
                                             std::span<const core::drawing::Shape>, bool, VCarveEmitQuality,
                                             std::optional<float>, float)>;

// The whole V-carve entry (toolpath, shapes, inch flag, quality, safe Z).
using InlayVCarveEntry = std::function<std::string(const core::project_store::Toolpath&,
                                                   std::span<const core::drawing::Shape>, bool, VCarveEmitQuality,
                                                   float)>;

// The plug program; none when the plug selection has no fill or its
// boundary cannot become a shape. A failure note from any carving is the
// whole program. The carvings are made by `emit_vcarve_program`, or by
// `carve` where one is given.
std::optional<std::string> plug_program(const core::project_store::Toolpath& toolpath,
                                        std::span<const core::drawing::Shape> shapes, bool inch,
                                        const core::project_store::InlaySettings& settings,
                                        VCarveEmitQuality quality, float safe_z, const InlayCarve& carve);
std::optional<std::string> plug_program(const core::project_store::Toolpath& toolpath,
                                        std::span<const core::drawing::Shape> shapes, bool inch,
                                        const core::project_store::InlaySettings& settings,
                                        VCarveEmitQuality quality, float safe_z);

// The pocket program: an ordinary V-carve of the selection to the pocket
// depth, with the toolpath's clearance mill, through
// `generate_vcarve_gcode_with_quality` or `entry` where one is given.
std::string pocket_program(const core::project_store::Toolpath& toolpath,
                           std::span<const core::drawing::Shape> shapes, bool inch, VCarveEmitQuality quality,
                           float safe_z, float pocket_depth, const InlayVCarveEntry& entry);
std::string pocket_program(const core::project_store::Toolpath& toolpath,
                           std::span<const core::drawing::Shape> shapes, bool inch, VCarveEmitQuality quality,
                           float safe_z, float pocket_depth);

namespace detail {

// The carving moved down by h: every Z word of 0 or less, outside comment
// lines, lowered by h and written at `decimals`; other lines and words keep
// their text, words joined by single blanks.
std::string shift_z_words(std::string_view text, float h, unsigned decimals);

struct PlugPasses {
  std::uint64_t count = 0;  // n
  float depth = 0.0f;       // q, 0 without passes
};
// Passes of the plug field above the wall carving that starts `start_depth`
// down, at the V-bit's step-down (its magnitude, at least 0.001).
PlugPasses plug_passes(float start_depth, float step_down);

// Whether the final layer is taken in steps of proud − q.
bool final_layer_steps(bool clearance_mill, const PlugPasses& passes, float proud, float step_down);

}  // namespace detail

}  // namespace core::gcode::vcarve
