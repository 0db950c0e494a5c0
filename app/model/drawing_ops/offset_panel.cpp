/*
 * Turns the panel's list and amount text into new region shapes, and the outcome into interface
 * memory. Apply tidies the list, then hands it to the offset itself, which makes all its checks
 * before it touches the drawing, so a refusal adds nothing. Only after a success are the panel's
 * picks and list cleared and the new shapes selected. The preview goes its own way: it publishes
 * values for the canvas and reports no errors.
 */
#include "app/model/drawing_ops/offset_panel.hpp"

#include <string>
#include <utility>

#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core/document/undo/one_step.hpp"
#include "core/shape_geometry/boolean_shapes.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/units.hpp"
#include "core_types/work_limits.hpp"

namespace app::drawing_ops {

using core_types::Result;
using ui_memory::Id;

namespace {

constexpr std::string_view kOffsetPrefix = "Offset ";

}  // namespace

// The pick set is rebuilt from the list, so picks that have left the list disappear. It also
// becomes present if it was absent, and its presence is what marks the panel as open; Apply and
// Cancel reset it to close the panel.
std::vector<std::size_t> sync_offset_list(ui_memory::UiMemory& memory, state::OffsetPanel& panel) {
  std::vector<std::size_t> list = sorted_list_in_memory(memory, slots::offset_selected_indices);
  panel.picks.emplace(list.begin(), list.end());
  return list;
}

namespace {

namespace limits = core_types::work_limits;

// The sentence of an offset whose outline would reach past any machine.
std::string beyond_reach_refusal() { return limits::as_sentence(limits::beyond_machine_reach("offset", "the offset amount")); }

// Wraps the region in a temporary shape to get its bounding box. The four sides are the outline's
// extreme coordinates, so checking them covers every point. They are in project units, which is
// why the unit goes along.
bool region_beyond_reach(const core::drawing::ShapeGeometry& region, bool inch) {
  const auto box = core::drawing::Shape("", 0, region).bounding_box();
  return limits::is_beyond_machine_reach(box.min_x, inch) || limits::is_beyond_machine_reach(box.min_y, inch) ||
         limits::is_beyond_machine_reach(box.max_x, inch) || limits::is_beyond_machine_reach(box.max_y, inch);
}

}  // namespace

void publish_offset_preview(ui_memory::UiMemory& memory, const state::OffsetPanel& panel) {
  // An amount past the reach in millimetres, the longer of the units, is
  // refused by Apply in either unit: no outline is worked out for it.
  double amount = positive_length(panel.amount_text).value_or(0.0);
  if (limits::is_beyond_machine_reach(amount, false)) amount = 0.0;
  // The slots are written on every call, with 0 for an amount that can't be used, so a former
  // preview does not linger while the user types.
  memory.set<double>(slots::offset_preview_amount, amount);
  memory.set<std::uint8_t>(slots::offset_preview_direction, panel.direction);
  memory.set<bool>(slots::offset_preview_sharp, panel.sharp_corners);
}

Result<std::vector<std::size_t>> offset_apply(core::project_store::ProjectStore& store,
                                              std::span<const std::size_t> listed, std::string_view amount_text,
                                              std::uint8_t direction, bool sharp, std::uint64_t layer) {
  // The list is checked before the amount, so with both missing the user is first asked to select
  // something.
  if (listed.empty()) return Result<std::vector<std::size_t>>::fail("Select at least one shape to offset.");
  const std::optional<double> amount = positive_length(amount_text);
  if (!amount) return Result<std::vector<std::size_t>>::fail("Enter a positive offset amount.");

  core::project_store::Project& project = store.project;
  // An amount past the reach is refused before any outline is worked out;
  // a smaller one may still carry an outline past it.
  const bool inch = project.unit == core_types::units::Unit::Inch;
  if (limits::is_beyond_machine_reach(*amount, inch)) return Result<std::vector<std::size_t>>::fail(beyond_reach_refusal());
  core::drawing::Drawing& drawing = project.drawing();
  std::vector<core::drawing::ShapeGeometry> regions = core::geometry::boolean::offset_operation_on_drawing_shapes(
      drawing.shapes(), listed, direction, sharp, project.unit, *amount);
  // An inward offset can eat up a shape: a square 10 wide shrunk by 6 on each side has nothing
  // left.
  if (regions.empty()) {
    return Result<std::vector<std::size_t>>::fail(
        "Offset produced no region (the inward offset may exceed the shape size).");
  }
  // Every region is checked before the first is added. A single outline out of reach refuses the
  // whole request, and no part of it is left in the drawing.
  for (const core::drawing::ShapeGeometry& region : regions) {
    if (region_beyond_reach(region, inch)) return Result<std::vector<std::size_t>>::fail(beyond_reach_refusal());
  }
  std::vector<std::size_t> added;
  core::undo_manager::record_as_one_step(project.undo_manager(), [&] {
    for (core::drawing::ShapeGeometry& region : regions) {
      // Worked out anew for each region, because the shape added just before has used up its
      // number. With 7 as the highest in use, two regions become 8 and 9.
      const std::uint64_t number = next_name_number(drawing.shapes(), kOffsetPrefix);
      drawing.add_shape(core::drawing::Shape(std::string(kOffsetPrefix) + std::to_string(number), layer,
                                             std::move(region)),
                        project.undo_manager());
      // Relies on add_shape appending at the end, so that the last index belongs to the new shape.
      added.push_back(drawing.shapes().size() - 1);
    }
  });
  return added;
}

bool apply_offset_panel(ui_memory::UiMemory& memory, state::OffsetPanel& panel,
                        core::project_store::ProjectStore& store, std::uint64_t layer) {
  // Removed before anything else, so a message from an earlier attempt does not survive a success.
  memory.remove(slots::offset_error_message);
  const std::vector<std::size_t> listed = sync_offset_list(memory, panel);
  Result<std::vector<std::size_t>> added =
      offset_apply(store, listed, panel.amount_text, panel.direction, panel.sharp_corners, layer);
  // The picks and the list are left alone here, so the user can correct the amount and apply
  // again.
  if (!added) {
    memory.set<std::string>(slots::offset_error_message, added.message());
    return false;
  }
  panel.picks.reset();
  // Indices into the drawing after the additions. The list of originals is dropped next, so the
  // selection passes from the sources to the results.
  memory.set<std::vector<std::size_t>>(slots::canvas_selected_indices, std::move(*added));
  memory.remove(slots::offset_selected_indices);
  project_screen::finish_edit(store.project, memory, project_screen::Changed::toolpaths);
  return true;
}

// Leaves the canvas selection and the preview slots as they are.
void cancel_offset_panel(ui_memory::UiMemory& memory, state::OffsetPanel& panel) {
  panel.picks.reset();
  memory.remove(slots::offset_selected_indices);
  memory.remove(slots::offset_error_message);
}

}  // namespace app::drawing_ops
