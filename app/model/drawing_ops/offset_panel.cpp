#include "app/model/drawing_ops/offset_panel.hpp"

#include <string>
#include <utility>

#include "app/model/project_screen/project_frame.hpp"
#include "core/shape_geometry/boolean_shapes.hpp"

namespace app::drawing_ops {

using core_types::Result;
using ui_memory::Id;

namespace {

constexpr std::string_view kOffsetPrefix = "Offset ";

}  // namespace

std::vector<std::size_t> sync_offset_list(ui_memory::UiMemory& memory, state::OffsetPanel& panel) {
  std::vector<std::size_t> list = sorted_list_in_memory(memory, keys::offset_selected_indices);
  panel.picks.emplace(list.begin(), list.end());
  return list;
}

void publish_offset_preview(ui_memory::UiMemory& memory, const state::OffsetPanel& panel) {
  memory.set<double>(Id(keys::offset_preview_amount), positive_length(panel.amount_text).value_or(0.0));
  memory.set<std::uint8_t>(Id(keys::offset_preview_direction), panel.direction);
  memory.set<bool>(Id(keys::offset_preview_sharp), panel.sharp_corners);
}

Result<std::vector<std::size_t>> offset_apply(core::project_store::ProjectStore& store,
                                              std::span<const std::size_t> listed, std::string_view amount_text,
                                              std::uint8_t direction, bool sharp, std::uint64_t layer) {
  if (listed.empty()) return Result<std::vector<std::size_t>>::fail("Select at least one shape to offset.");
  const std::optional<double> amount = positive_length(amount_text);
  if (!amount) return Result<std::vector<std::size_t>>::fail("Enter a positive offset amount.");

  core::project_store::Project& project = store.project;
  core::drawing::Drawing& drawing = project.drawing();
  std::vector<core::drawing::ShapeGeometry> regions = core::geometry::boolean::offset_operation_on_drawing_shapes(
      drawing.shapes(), listed, direction, sharp, project.unit, *amount);
  if (regions.empty()) {
    return Result<std::vector<std::size_t>>::fail(
        "Offset produced no region (the inward offset may exceed the shape size).");
  }
  std::vector<std::size_t> added;
  for (core::drawing::ShapeGeometry& region : regions) {
    const std::uint64_t number = next_name_number(drawing.shapes(), kOffsetPrefix);
    drawing.add_shape(core::drawing::Shape(std::string(kOffsetPrefix) + std::to_string(number), layer,
                                           std::move(region)),
                      project.undo_manager());
    added.push_back(drawing.shapes().size() - 1);
  }
  ++store.change_count;
  return added;
}

bool apply_offset_panel(ui_memory::UiMemory& memory, state::OffsetPanel& panel,
                        core::project_store::ProjectStore& store, std::uint64_t layer) {
  memory.remove(Id(keys::offset_error_message));
  const std::vector<std::size_t> listed = sync_offset_list(memory, panel);
  Result<std::vector<std::size_t>> added =
      offset_apply(store, listed, panel.amount_text, panel.direction, panel.sharp_corners, layer);
  if (!added) {
    memory.set<std::string>(Id(keys::offset_error_message), added.message());
    return false;
  }
  panel.picks.reset();
  memory.set<std::vector<std::size_t>>(Id(project_screen::keys::canvas_selected_indices), std::move(*added));
  memory.remove(Id(keys::offset_selected_indices));
  memory.set<bool>(Id(keys::toolpaths_updated), true);
  return true;
}

void cancel_offset_panel(ui_memory::UiMemory& memory, state::OffsetPanel& panel) {
  panel.picks.reset();
  memory.remove(Id(keys::offset_selected_indices));
  memory.remove(Id(keys::offset_error_message));
}

}  // namespace app::drawing_ops
