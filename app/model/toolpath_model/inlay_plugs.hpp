#pragma once
// Inlay plugs as real shapes in the drawing: planning the mirrored plug
// shapes beside the pocket (or where the plug already stands), applying a
// planned change with undo, and checking saved plugs before export (no
// longer mirrored, off the material, overlapping the pocket, end mill too
// wide). The geometry is the V-carve inlay module's; this decides what to
// ask and what to do with the answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <set>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"

namespace app::save_toolpaths {

// A planned change of the drawing.
struct InlayPlugEdit {
  std::vector<std::pair<std::size_t, core::drawing::Shape>> replaced_shapes;
  std::vector<core::drawing::Shape> new_shapes;
};

// Where a new plug may go: the material's left and right x, the plug
// boundary's standoff and the gap between pocket and plug fields.
struct PlugPlacement {
  double material_left = 0.0;
  double material_right = 0.0;
  double standoff = 0.0;
  double gap = 0.0;
};

struct PlannedPlug {
  std::vector<std::uint64_t> plug_shape_indices;
  std::optional<InlayPlugEdit> edit;
};

PlannedPlug plan_inlay_plug_shapes(std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit,
                                   std::span<const std::uint64_t> pocket_shape_indices,
                                   std::span<const std::uint64_t> plug_shape_indices, const std::string& plug_name,
                                   const PlugPlacement& placement);

// Applies the edit to the active drawing: replaced shapes keep their name
// and layer and take the plug's group; new shapes are appended as one undo
// step. Two or more shapes without a group get a new one.
void apply_inlay_plug_edit(core::project_store::Project& project, const InlayPlugEdit& edit);

struct InlayPlugCheck {
  std::string plug_name;
  std::vector<std::uint64_t> plug_shape_indices;
  std::optional<std::vector<std::uint64_t>> pocket_shape_indices;
  bool end_mill = false;
  float end_mill_diameter = 0.0f;
  double boundary_standoff = 0.0;
};

// (left, right) and (bottom, top) of the material in world coordinates.
struct MaterialRect {
  double left = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  double top = 0.0;
};

struct InlayPlugProblems {
  std::vector<std::string> not_mirrored;
  std::vector<std::string> off_material;
  std::vector<std::string> overlaps_pocket;
  std::vector<std::string> end_mill_too_wide;

  // One text per non-empty list, names joined by ", ".
  std::vector<std::string> warnings() const;
  bool operator==(const InlayPlugProblems&) const = default;
};

InlayPlugProblems inlay_plug_problems(std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit,
                                      std::span<const InlayPlugCheck> checks,
                                      const std::optional<MaterialRect>& material);

// One check per ticked plug toolpath, in store order: its pocket is the
// toolpath named by its base name and " (pocket)"; a V-carve plug is a V-bit
// inlay, any other an end-mill inlay.
std::vector<InlayPlugCheck> inlay_plug_checks(const toolpath_model::ToolpathMap& store,
                                              const std::set<std::string>& selected);

// A 64-bit key of everything the checks read: the material rectangle when
// given, then each check's name, standoff, end-mill flag and diameter, and
// its plug and pocket indices, each with the geometry revision of its shape.
std::uint64_t inlay_plug_problems_key(std::span<const core::drawing::Shape> shapes,
                                      std::span<const InlayPlugCheck> checks,
                                      const std::optional<MaterialRect>& material);

// The material in world coordinates, its origin at the reference point.
MaterialRect material_rect_for(float width, float height, core_types::units::ReferencePoint reference);

}  // namespace app::save_toolpaths
