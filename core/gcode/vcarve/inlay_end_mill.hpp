#pragma once
// End-mill inlays: the straight-walled counterpart of the V-bit inlay. An end
// mill cannot cut inside corners sharper than its radius, so both halves cut
// the outline as the mill can reproduce it: rounded by the mill's radius with
// 5 % to spare. The pocket half clears that outline; the plug half clears a
// rectangular field around the outline shrunk by the wall clearance, which
// then stands as the plug. Lengths are in project units.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/toolpath/inlay.hpp"
#include "core/gcode/vcarve/inlay.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::vcarve {

// The shapes one half pockets, every one of them selected.
struct InlayHalfDrawing {
  std::vector<core::drawing::Shape> shapes;
  std::vector<std::uint64_t> selection;
};

// Closing then opening with radius r: gaps narrower than 2r are filled,
// parts narrower than 2r vanish, and every corner is rounded. Runs at the
// calling thread's precision multiplier.
InlayPolygons rounded_outline(const InlayPolygons& polygons, double r);

// One Region shape per polygon that forms one, all named `name` on layer 0;
// none when no shape was made.
std::optional<InlayHalfDrawing> drawing_of(const std::string& name, const InlayPolygons& polygons);

// The drawing that the inlay's half (its role) pockets with an end mill of
// diameter d; none when the mill fits inside none of the shapes.
std::optional<InlayHalfDrawing> end_mill_inlay_half_drawing(std::span<const core::drawing::Shape> shapes,
                                                            std::span<const std::uint64_t> selection, bool inch,
                                                            const core::project_store::InlayToolpath& inlay,
                                                            float d);

// Whether rounding the outline for a mill of diameter d changes the number
// of polygons or more than 5 % of the area.
bool end_mill_inlay_loses_detail(std::span<const core::drawing::Shape> shapes,
                                 std::span<const std::uint64_t> selection, bool inch, float d);

// "The 6.35 mm end mill is too wide to fit inside any of the inlay's
// shapes. …", the diameter to 2 decimals (4 in inches) in its shortest form.
std::string end_mill_inlay_too_wide_reason(bool inch, float d);

// The body for a half that cannot be cut: its cannot-cut note.
std::string end_mill_inlay_failure_note(std::string_view message);

}  // namespace core::gcode::vcarve
