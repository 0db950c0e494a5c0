#pragma once
// What the canvas frame shows over and instead of the drawing, decided
// without painting: the live previews of the open drawing-operation panels
// (boolean, offset, outline of open lines) and of the fillet being placed,
// and the overlays on top of the scene (reference marker, selection bounds
// of the mirror and repeat panels, a shape drag's alignment guides, drill
// markers, guidelines and the guideline being placed). Overlays come back
// in window pixels; the window layer paints them.
//
// Selection lists are read from interface memory; indices beyond the
// shapes are skipped everywhere.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/canvas_view.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/text/gcode.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::canvas {

using core::drawing::FilletType;

inline constexpr std::uint8_t kNoBooleanOperation = 5;

// ---- Dashed lines --------------------------------------------------------------

using Segment = std::pair<Point, Point>;

// The dashes along a segment: with length L and period dash + gap, piece i
// runs from i × period to min(i × period + dash, L); pieces of no length
// and segments of no length give none.
std::vector<Segment> dashed_line_pieces(Point start, Point end, float dash, float gap);

// ---- Operation and fillet previews -----------------------------------------------

struct OperationPreview {
  std::optional<core::drawing::ShapeGeometry> geometry;  // drawn in place of the hidden shapes
  std::set<std::size_t> hidden;
};

// The first preview that applies: the boolean panel's two shapes combined
// (both hidden, even when the operation yields nothing), else the offset
// panel's shapes offset (region results joined into one), else the canvas
// selection's open lines outlined.
OperationPreview operation_preview(const ui_memory::UiMemory& memory, std::span<const core::drawing::Shape> shapes,
                                   core_types::units::Unit unit);

struct FilletPreview {
  std::size_t shape_index = 0;
  std::size_t corner_index = 0;
  float radius = 0.0f;
  FilletType type = FilletType::Regular;
  core::drawing::ShapeGeometry geometry;  // the shape with that corner filleted, drawn in its place
};

// While fillet mode is on and the typed radius is above 0: the hovered
// corner (rounds and dog-bones) or hovered edge side (T-bones, whose side
// names the type) applied to a copy of the shape.
std::optional<FilletPreview> fillet_preview(const ui_memory::UiMemory& memory,
                                            std::span<const core::drawing::Shape> shapes);

// The primary shape while a star draft that does not describe it is drawn
// (a star's editor with changed values): the canvas leaves the shape out so
// that only the draft shows. None without a draft or a primary shape.
std::optional<std::size_t> shape_replaced_by_star_draft(std::optional<std::size_t> primary,
                                                        const std::optional<state::StarDraft>& draft,
                                                        std::span<const core::drawing::Shape> shapes);

// ---- Overlays --------------------------------------------------------------------

// The world box of the mirror panel's shapes, or else of the repeat
// panels'; none when the set is empty or the boolean panel is open.
struct WorldBox {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};
std::optional<WorldBox> mirror_or_repeat_bounds(const ui_memory::UiMemory& memory,
                                                std::span<const core::drawing::Shape> shapes);

// A shape drag's guides: a vertical line at a world x, a horizontal one at
// a world y.
struct DragAlignmentGuides {
  std::optional<float> vertical_x;
  std::optional<float> horizontal_y;
  bool operator==(const DragAlignmentGuides&) const = default;
};

// The guide lines across the canvas, in window pixels. With the primary
// button up the stored guides are removed first, so none is drawn.
std::vector<Segment> alignment_guide_lines(ui_memory::UiMemory& memory, bool primary_down,
                                           const CoordinateTransformer& transformer);

// Where drill markers go: for each shown drill toolpath, each of its
// shapes that exists on a shown layer (or one beyond the list), the
// shape's drill point, when it lies inside the canvas (edges included).
std::vector<Point> drill_marker_positions(const toolpath_model::ToolpathMap& toolpaths,
                                          const std::map<std::string, bool>& toolpath_visibility,
                                          std::span<const core::drawing::Shape> shapes,
                                          const std::vector<bool>& layer_visibility,
                                          const CoordinateTransformer& transformer);

// The point a profile toolpath starts at on a shape, for a start index and
// whether that lies in the middle of an edge; none when it has none.
using StartPointOf = std::function<std::optional<Point>(
    const core::drawing::Shape& shape, const core::gcode::gcode::GCodeConfig& config, std::uint64_t start_index,
    bool mid_edge)>;

// The start point the profile generator uses for that choice (the shape's
// start anchor, on the tool-offset path); none when the shape has no such
// anchor. The canvas places its start markers with it.
std::optional<Point> profile_start_point(const core::drawing::Shape& shape,
                                         const core::gcode::gcode::GCodeConfig& config, std::uint64_t start_index,
                                         bool mid_edge);

// Where start-position markers go: for each shown toolpath that starts
// somewhere (a laser toolpath whose stored operation is "Line"; any other
// that is not a drill, fluting, V-carve or pocket toolpath), each of its
// shapes that exists on a shown layer and is a rectangle, circle, ellipse,
// regular polygon or closed polyline, the start point of the start choice
// (the one picked on the canvas for the shape, else the shape's own, else
// the toolpath's), when it lies inside the canvas. Nothing without a
// `start_point`.
std::vector<Point> start_marker_positions(const core::project_store::Project& project,
                                          const toolpath_model::ToolpathMap& toolpaths,
                                          const ui_memory::UiMemory& memory,
                                          const CoordinateTransformer& transformer, const StartPointOf& start_point);

// A guideline on screen: vertical over the canvas height when its ends'
// x differ by less than 0.001, else horizontal over the canvas width when
// their y do, else the segment between its ends.
Segment guideline_on_screen(const core::project_store::Guideline& guideline, const CoordinateTransformer& transformer);

// The guideline being placed: the pointer's world position (on the ruler
// grid when snapping), a vertical line through it across the canvas, or
// with Shift a horizontal one. None unless placing and the pointer lies in
// the canvas (edges included).
std::optional<Segment> placing_guideline(bool placing, std::optional<Point> pointer, bool snap_to_grid,
                                         core_types::units::Unit unit, bool shift,
                                         const CoordinateTransformer& transformer);

}  // namespace app::canvas
