#pragma once
// The placed 3D model's editor commits every change at once: one operation
// per property the editor shows, each given the new value. A change that
// leaves the model as it was records nothing; any other is one undo step
// (or, for the frames of one drag, folded into the step before), marks the
// project changed, selects the model on the canvas and marks the toolpaths
// updated. Also the editor's readouts: the precision and the Z texts.

#include <array>
#include <cstddef>
#include <variant>

#include "app/model/base/ui_memory.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core_types/units.hpp"

namespace core::project_store {
class Project;
}

namespace app::shape_panels::model {

namespace m = core::mesh::model;

// One edit per property of the editor.
struct Zero { m::ModelZero zero; };
struct Mirror { bool x; bool y; };
// A new width: unless the sizing is Free, a positive old width scales the
// length along with it. A width that is not a finite length above 0
// changes nothing.
struct Width { float value; };
// As Width with length and width exchanged.
struct Length { float value; };
// A new sizing; Fit to sheet fits the model to the material at once.
struct Sizing { m::ModelSizing sizing; };
struct RealSize {};
struct FitToSheet {};
// A new depth; one that is not finite or is below 0 changes nothing.
struct Depth { float value; };
struct Rotation { float degrees; };
struct Base { float height; };
struct Centre { float x; float y; };
// The material's middle in world coordinates for the reference point.
struct CentreOnSheet {};
// Depth = the room the material gives: the thickness, less the base when
// standing on the stock bottom, never below 0.
struct FitDepth {};
struct SideUp { m::ModelUp up; };

using Edit = std::variant<Zero, Mirror, Width, Length, Sizing, RealSize, FitToSheet, Depth, Rotation, Base, Centre,
                          CentreOnSheet, FitDepth, SideUp>;

// The model at `index` with `edit` made to it, as the project gives the
// material and unit; false, with nothing changed, for a stale index, a shape
// that is no model or an edit that changes nothing.
bool apply(ui_memory::UiMemory& memory, core::project_store::Project& project, std::size_t index, const Edit& edit,
           bool merge = false);

// A click on a side button commits only when the model's side is another
// or a custom one.
bool side_click_commits(const m::Model3d& model, m::ModelUp clicked);

// The material's middle for a W × L material with the origin at `point`.
std::array<float, 2> sheet_centre(core_types::units::ReferencePoint point, float width, float length);

// Decimals of the editor's lengths and Z lines: 1 in millimetres, 3 in inches.
int precision(core_types::units::Unit unit);

}  // namespace app::shape_panels::model
