#pragma once
// Turning the shapes picked for nesting into a self-contained job that a
// background thread can pack: which shapes travel together as one part
// (vector groups, and shapes drawn inside another shape), the outline of
// each part, the polygons the packer works with, the shapes the parts must
// keep clear of, and the sheet rectangle. Nothing here changes the project.
//
// Also `tab_owner`: which shape of a toolpath a manual holding-tab point
// belongs to, so that tabs can follow their shapes when shapes move.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/geometry/polygon.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::drawing_ops {

using core::geometry::PolygonF64;
using IndexList = std::vector<std::size_t>;

struct NestOptions {
  std::size_t copies = 1;  // of each part, the part itself included (1 to 999)
  float gap = 0.0f;        // clear space between parts
  float margin = 0.0f;     // clear space between the sheet edges and any part
  bool true_shape = true;  // pack by true outlines, else by bounding boxes
  bool keep_clear = true;  // shapes that are not parts stay put and are avoided
  bool parts_in_holes = false;
  bool new_sheets = false;  // parts that find no room go onto added sheets
  std::uint8_t rotation = 0;       // 0 as drawn, 1 grain, 2 quarter turns, 3 any angle
  std::uint8_t start_corner = 0;   // 0 bottom left, 1 bottom right, 2 top left, 3 top right
  bool operator==(const NestOptions&) const = default;
};

// Minimum x, minimum y, maximum x, maximum y of the material in world
// coordinates.
struct SheetRectangle {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
  bool operator==(const SheetRectangle&) const = default;
};

// A finished plan: what goes where on the current sheet and, when asked, on
// added sheets of the same size.
struct NestPlan {
  std::vector<IndexList> parts;
  std::vector<std::vector<PolygonF64>> outlines;
  std::vector<PolygonF64> obstacles;
  // On the current sheet; a (part, copy) pair occurs at most once.
  std::vector<core::nesting::Placement> placements;
  // What the current sheet did not take, in the packer's order.
  std::vector<core::nesting::UnplacedCopy> unplaced;
  double used_fraction = 0.0;  // of the current sheet's material, 0 to 1
  // One list per added sheet; empty unless new sheets were asked for.
  std::vector<std::vector<core::nesting::Placement>> sheet_placements;
  // What no sheet took: sorted by (part, copy) with new sheets, else a copy
  // of `unplaced`.
  std::vector<core::nesting::UnplacedCopy> leftover;
  // Why the packer refused the whole job (a sentence for the user), if it did.
  std::string refused;
};

// The packer a job runs: `core::nesting::nest_cancellable` in the program.
using NestPacker = std::function<std::optional<core::nesting::NestResult>(
    std::span<const core::nesting::NestPart>, const core::nesting::NestSettings&, const std::atomic<bool>&)>;
NestPacker default_nest_packer();

// At most this many sheets are added for parts that find no room.
inline constexpr std::size_t kMaxAddedSheets = 50;

struct NestJob {
  // One list per part, ascending; parts ordered by their smallest index.
  std::vector<IndexList> parts;
  // The true-shape outline of each part, same order.
  std::vector<std::vector<PolygonF64>> outlines;
  // Outlines of the shapes the parts must avoid.
  std::vector<PolygonF64> obstacles;
  // What the packer places: per part its polygons and `copies`.
  std::vector<core::nesting::NestPart> nest_parts;
  core::nesting::NestSettings settings;
  bool new_sheets = false;
  // The precision the packer's clipping runs at.
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;

  // Packs the current sheet and, with `new_sheets`, what found no room on
  // it onto added empty sheets (at most kMaxAddedSheets; adding stops at a
  // sheet that takes nothing). None when the run was cancelled. Consumes the
  // job.
  std::optional<NestPlan> run(const std::atomic<bool>& cancel, const NestPacker& packer = default_nest_packer()) &&;
};

// The material rectangle for the reference point (the origin, y up).
SheetRectangle nest_sheet_rectangle(float width, float height, core_types::units::ReferencePoint reference);

// Whether the shape's layer is flagged as keep-out; a layer past the end of
// the flags is not.
bool on_keep_out_layer(const core::project_store::Project& project, const core::drawing::Shape& shape);

NestJob prepare_nest(const core::project_store::Project& project, const IndexList& candidates,
                     const NestOptions& options);

// The true outline of the shapes: holes regrouped under their outer rings.
std::vector<PolygonF64> part_shape_outline(const std::vector<core::drawing::Shape>& shapes, const IndexList& indices,
                                           core_types::units::Unit unit);

// What a part packs by when true shape is off: per shape, a degenerate
// polygon over its bounds box, then its fill polygons.
std::vector<PolygonF64> part_box_outline(const std::vector<core::drawing::Shape>& shapes, const IndexList& indices,
                                         core_types::units::Unit unit);

// Whether `anchor` lies in the filled area of `polygon`: a non-zero winding
// number about the exterior, on none of its edges, and neither inside nor on
// any hole. Decided exactly.
bool anchor_in_polygon(const core::geometry::PointF64& anchor, const PolygonF64& polygon);

// The shape of `toolpath` that owns the tab point: the nearest of its shapes
// within 2.0 mm (0.08 in) plus the tool's diameter; none when no shape is
// that near. Equal distances go to the earlier shape of the toolpath.
std::optional<std::size_t> tab_owner(const std::vector<core::drawing::Shape>& shapes,
                                     const core::project_store::Toolpath& toolpath, core_types::units::Unit unit,
                                     core::geometry::PointF32 point);

}  // namespace app::drawing_ops
