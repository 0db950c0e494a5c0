/*
 * Thin forwarding functions that let saving reach the V-carve and pocket generators through its
 * own argument types, plus the one body made here, the text for a V-carve that cannot be
 * generated. The functions hold no state and may be called in any order.
 */
#include "core/gcode/saving/pending_generators.hpp"

#include <vector>

#include "core/gcode/pocket/composite_pocket.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace core::gcode::format_toolpaths_for_saving::pending {

// The generator takes the unit as a flag, so inch gives true and any other unit false.
std::optional<std::string> vcarve_body(const project_store::Toolpath& toolpath,
                                       std::span<const core::drawing::Shape> shapes, core_types::units::Unit unit,
                                       float safe_z) {
  return vcarve::generate_vcarve_gcode(toolpath, shapes, unit == core_types::units::Unit::Inch, safe_z);
}

std::string vcarve_unavailable_body() {
  // The prefix opens a parenthesis that this text closes before the newline, so the whole body is
  // a single G-code comment line with no motion in it.
  return std::string(kVcarveFailedPrefix) + ": this version cannot generate V-carve toolpaths when saving)\n";
}

std::string vcarve_generation_failed_message(std::string_view toolpath_name, std::string_view body) {
  return vcarve::vcarve_generation_failed_message(toolpath_name, body);
}

std::optional<bool> vcarve_clearance_area(std::span<const core::drawing::Shape> shapes,
                                          std::span<const std::uint64_t> selection, core_types::units::Unit unit) {
  return vcarve::clearance_mill_saves_time(shapes, selection, unit == core_types::units::Unit::Inch, false);
}

std::set<std::size_t> nested_shape_indices_in_selection(std::span<const core::drawing::Shape> shapes,
                                                        std::span<const std::uint64_t> selection,
                                                        core_types::units::Unit unit) {
  // The pocket code takes size_t indices, so the 64-bit selection is copied element by element,
  // keeping its order and any duplicates.
  const std::vector<std::size_t> indices(selection.begin(), selection.end());
  return composite_pocket::nested_shape_indices_in_selection(shapes, indices, unit);
}

}  // namespace core::gcode::format_toolpaths_for_saving::pending
