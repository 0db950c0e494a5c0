#include "core/gcode/saving/pending_generators.hpp"

#include <vector>

#include "core/gcode/composite_pocket.hpp"
#include "core/gcode/post_processor/white_space.hpp"

namespace core::gcode::format_toolpaths_for_saving::pending {

std::optional<std::string> vcarve_body(const project_store::Toolpath&, std::span<const core::drawing::Shape>,
                                       core_types::units::Unit, float) {
  return std::nullopt;
}

std::string vcarve_unavailable_body() {
  return std::string(kVcarveFailedPrefix) + ": this version cannot generate V-carve toolpaths when saving)\n";
}

std::string vcarve_generation_failed_message(std::string_view toolpath_name, std::string_view body) {
  std::string_view first = post_processor::white_space::trim(body);
  first = first.substr(0, first.find('\n'));
  first = post_processor::white_space::trim(first);
  if (first.size() >= 2 && first.front() == '(' && first.back() == ')') first = first.substr(1, first.size() - 2);
  std::string message = "V-carve \"";
  message += toolpath_name;
  message += "\" could not be made: ";
  message += first;
  message += ".";
  return message;
}

std::optional<bool> vcarve_clearance_area(std::span<const core::drawing::Shape>, std::span<const std::uint64_t>,
                                          core_types::units::Unit) {
  return std::nullopt;
}

std::set<std::size_t> nested_shape_indices_in_selection(std::span<const core::drawing::Shape> shapes,
                                                        std::span<const std::uint64_t> selection,
                                                        core_types::units::Unit unit) {
  const std::vector<std::size_t> indices(selection.begin(), selection.end());
  return composite_pocket::nested_shape_indices_in_selection(shapes, indices, unit);
}

}  // namespace core::gcode::format_toolpaths_for_saving::pending
