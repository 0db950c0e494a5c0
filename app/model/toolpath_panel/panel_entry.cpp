/*
 * Turns the kept UI state, the project and the canvas selection into a fresh PanelFrame, hands
 * that to the body, and acts on the requests the body leaves in it. What outlives a frame sits in
 * UiMemory, as slots and as temps under a panel id that depends on the unit. The order of the
 * steps matters: the unit picks the panel id before temps are touched, the selection is filtered
 * before the canvas slots receive it, and the edited name settles the kind, which settles the
 * pocket tests and the title.
 */
#include "app/model/toolpath_panel/panel_entry.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_names.hpp"
#include "app/model/toolpath_model/toolpath_selection.hpp"
#include "app/model/toolpath_panel/panel_unit_change.hpp"
#include "app/model/toolpath_panel/selection_memory.hpp"
#include "core/gcode/pocket/composite_pocket.hpp"
#include "core/geometry/stable_hash.hpp"
#include "core/shapes/qr_payload.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::toolpath_panel {
namespace {

using core::drawing::Shape;
using core_types::units::Unit;
using Indices = std::vector<std::uint64_t>;

static_assert(std::endian::native == std::endian::little, "the memo key is hashed from little-endian bytes");

// Feeds the raw bytes of the value to the hasher, so V has to be a plain type without padding.
// Callers spell V out to fix the width: a size_t index goes in as eight bytes whatever the
// platform's size_t is.
template <class V>
void hash_value(core::geometry::StableHasher64& hasher, V value) {
  hasher.write(&value, sizeof value);
}

// Stands in for the inputs of the composite test without reading any geometry: the unit, the shape
// count, the next group id and the selected indices. The order of the indices counts, so {0, 1}
// and {1, 0} give different keys.
std::uint64_t composite_memo_key(Unit unit, const core::drawing::Drawing& drawing,
                                 std::span<const std::size_t> selection) {
  core::geometry::StableHasher64 hasher;
  hash_value<std::uint8_t>(hasher, unit == Unit::Inch ? 1 : 0);
  hash_value<std::uint64_t>(hasher, drawing.shapes().size());
  hash_value<std::uint32_t>(hasher, drawing.next_vector_group_id());
  for (const std::size_t index : selection) hash_value<std::uint64_t>(hasher, index);
  return hasher.finish();
}

using CompositeMemo = std::pair<std::uint64_t, bool>;

// Steps 5: the shapes of the selected layers in cut order, or the canvas
// selection; never a shape on a keep-out layer.
std::vector<std::size_t> base_selection(const UiMemory& memory, const std::string& mode,
                                        const core::project_store::Project& project,
                                        const std::vector<std::size_t>& canvas_selection) {
  const std::vector<Shape>& shapes = project.drawing().shapes();
  std::vector<std::size_t> selection;
  // In layer mode the canvas selection is ignored. Shapes are gathered in index order first and
  // the cut order is applied to that list; with no layers selected the result is empty.
  if (mode == "layers") {
    const Indices layers = memory.get_or(slots::vector_selected_layers, Indices{});
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (std::find(layers.begin(), layers.end(), shapes[i].layer_index) != layers.end()) selection.push_back(i);
    }
    selection = apply_vector_layer_cut_order(memory, std::move(selection));
  } else {
    selection = canvas_selection;
  }
  const std::vector<bool>& keep_out = project.layer_keep_out;
  std::erase_if(selection, [&](std::size_t index) {
    // An index past the shapes has no layer to look up and stays in the list, so later steps must
    // check the range before they use it.
    if (index >= shapes.size()) return false;
    const std::uint64_t layer = shapes[index].layer_index;
    // The flags may be shorter than the list of layers: with {false, true} a shape on layer 2 has
    // no flag and is kept.
    return layer < keep_out.size() && keep_out[layer];
  });
  return selection;
}

}  // namespace

bool EntryServices::is_qr_code_shape(const Shape& shape, const core::drawing::Drawing& drawing) {
  return core::qr_code::is_qr_code_shape(shape, drawing.qr_code_groups);
}

// The call has to be qualified, because the bare name would find this member again instead of the
// core function.
bool EntryServices::selection_emits_composite_inverted_pocket(std::span<const Shape> shapes,
                                                              std::span<const std::size_t> selection, Unit unit) {
  return core::gcode::composite_pocket::selection_emits_composite_inverted_pocket(shapes, selection, unit);
}

bool vcarve_cannot_cut(const Shape& shape) {
  using namespace core::drawing;
  if (const auto* line = std::get_if<Polyline>(&shape.geometry)) {
    // Also guards front() and back() below, which need a point to return. Two points enclose
    // nothing, even when they coincide.
    if (line->points.size() < 3) return true;
    const std::vector<Point> world = polyline_world_points(line->points, line->rotation);
    const Point& first = world.front();
    const Point& last = world.back();
    // The gap is tested on each axis by itself after the rotation is applied: ends 0.0009 apart in
    // both x and y still count as closed.
    return std::fabs(first.x - last.x) >= 0.001f || std::fabs(first.y - last.y) >= 0.001f;
  }
  if (std::holds_alternative<Arc>(shape.geometry)) return true;
  if (const auto* path = std::get_if<JoinedPath>(&shape.geometry)) return !path->closed;
  // Geometry not named above, such as a rectangle, a circle or text, counts as something a V-carve
  // can cut.
  return std::holds_alternative<RasterImage>(shape.geometry);
}

// Reads the frame's kind, edited name, QR flag and temps_in_use, so those must be settled first.
// For a laser a QR selection wins, then the operation temp, then the stored operation; a new laser
// toolpath without a QR code keeps the word of its kind.
std::string panel_title(const PanelFrame& frame, const UiMemory& memory, const ToolpathMap& store) {
  const std::string_view mode_word = frame.edited_name ? "Edit" : "New";
  std::string kind_word(toolpath_model::traits(frame.kind).title_word);
  if (is_laser(frame.kind)) {
    if (frame.qr_selection) {
      kind_word = "Fill";
    } else if (frame.edited_name) {
      // An edited operation is titled by the label it is set to now.
      std::optional<std::string> operation;
      // Temps left by another drawing or toolpath would give the wrong word, so they are read only
      // while they are in use.
      if (frame.temps_in_use) operation = memory.get<std::string>(temp_id(frame.panel, Temp::laser_operation));
      if (!operation) {
        if (const auto it = store.find(*frame.edited_name); it != store.end()) {
          operation = std::string(toolpath_model::canonical_laser_operation_stored(it->second.laser_ui_operation));
        }
      }
      if (!operation) {
        kind_word = "Laser Operation";
      } else if (*operation == "Image" || *operation == "Fill") {
        kind_word = *operation;
      } else {
        kind_word = "Line";
      }
    }
  }
  return std::string(mode_word) + " " + kind_word;
}

EntryResult run_toolpath_options_frame(UiMemory& memory, const EntryInput& input, EntryServices& services,
                                       const PanelBody& body) {
  const core::project_store::Project& project = input.project;
  const core::drawing::Drawing& drawing = project.drawing();
  const std::vector<Shape>& shapes = drawing.shapes();
  PanelFrame frame;

  // 1. Escape, or another tool chosen: the frame still runs and its footer
  // decides whether the panel closes.
  const bool tool_waits = memory.take(slots::leave_toolpath_panel).value_or(false);
  // The tool's request was taken out of memory above and counts for this frame alone, even when
  // Escape is set too. The Escape flag is only read here, so it holds until something else resets
  // it.
  frame.leave_request = tool_waits || memory.get_or<bool>(slots::escape_close_toolpath_panel, false);

  // 2. The temps belong to a drawing of this many shapes.
  const std::string drawing_id = "drawing-" + std::to_string(shapes.size());
  // Must compare before the slot is overwritten. Going from two shapes to three sets "drawing-2"
  // against "drawing-3", so the temps are out of use for this frame, and the next one matches
  // again.
  frame.temps_in_use = memory.get(slots::current_project_id) == drawing_id;
  memory.set(slots::current_project_id, drawing_id);

  // 3. A unit change carries the temps over.
  const Unit unit = project.unit;
  frame.panel = panel_id(input.column_id, unit);
  // Each unit has its own panel id, so the old temps lie under the id of the kept unit. The first
  // frame has no kept unit and migrates nothing, and storing the unit afterwards limits the move
  // to one per switch.
  if (const std::optional<Unit> kept = memory.get(slots::toolpath_options_unit); kept && *kept != unit) {
    migrate_toolpath_panel_temps_for_unit_change(memory, panel_id(input.column_id, *kept), frame.panel,
                                                 unit == Unit::Inch, unit_change_factor(*kept, unit));
  }
  memory.set(slots::toolpath_options_unit, unit);

  // 4. A new edit request restores that toolpath's vector selection first.
  take_pending_edit(memory, frame.panel, input.store);

  // 5. The shapes the toolpath is made from.
  frame.vector_selection_mode = memory.get_or(slots::vector_selection_mode, "manual");
  std::vector<std::size_t> selection =
      base_selection(memory, frame.vector_selection_mode, project, input.canvas_selection);

  // 6. A V-carve keeps only what it can cut.
  const bool vcarve_panel = vcarve_toolpath_panel_active(memory, input.store);
  // frame.kind is not known until step 10, so whether this is a V-carve is asked of the memory and
  // the store.
  if (vcarve_panel && !selection.empty()) {
    const bool any_unsupported = std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
      return i < shapes.size() && vcarve_cannot_cut(shapes[i]);
    });
    if (any_unsupported) {
      // These lines raise the flag but do not lower it when all shapes can be cut, so it can still
      // be set in a frame whose selection was trimmed earlier. Step 10 reads it back from memory.
      memory.set<bool>(slots::vcarve_unsupported_selection, true);
      // An index past the shapes does not start this filter but is dropped once it runs: {0, 1, 7}
      // with an open polyline at 1 becomes {0}, while {0, 7} with a rectangle at 0 stays as it is.
      std::erase_if(selection, [&](std::size_t i) { return i >= shapes.size() || vcarve_cannot_cut(shapes[i]); });
    }
  }
  memory.set(slots::toolpath_panel_is_vcarve, vcarve_panel);

  // 7. An edited image operation works on one raster image.
  bool laser_image = false;
  // begin_editing has not run yet, so the requested name comes straight from its slot.
  if (const auto requested = memory.get(slots::edit_toolpath_name)) {
    if (const auto it = input.store.find(*requested); it != input.store.end()) {
      const Toolpath& edited = it->second;
      if (edited.is_laser() &&
          toolpath_model::canonical_laser_operation_stored(edited.laser_ui_operation) == "Image") {
        const std::vector<std::size_t> previous(edited.shape_indices.begin(), edited.shape_indices.end());
        selection = toolpath_model::keep_one_raster_image(shapes, previous, selection);
        laser_image = true;
      }
    }
  }
  // Written each frame, so it falls back to false when the edited toolpath is not a stored image
  // operation.
  memory.set(slots::toolpath_panel_is_laser_image, laser_image);

  // 8. The canvas shows what the panel works on.
  memory.set(slots::selected_indices, selection);
  memory.set(slots::canvas_selected_indices, selection);
  frame.qr_selection = std::any_of(selection.begin(), selection.end(), [&](std::size_t i) {
    return i < shapes.size() && services.is_qr_code_shape(shapes[i], drawing);
  });

  // 9. The edited toolpath, or a new one. A toolpath that has just become
  // the current one finds only another toolpath's temps (or a closed
  // panel's survivors), so this frame reads the toolpath's own values.
  const BeginEditing begun = begin_editing(memory, frame.panel);
  if (begun.current_changed) frame.temps_in_use = false;
  // The name read by the right column wins; the one from begin_editing fills in when the column
  // had none.
  frame.edited_name = input.edited_name ? input.edited_name : begun.edited_name;
  // A name temp marks a new toolpath already under way. Without that check the reset would run in
  // every frame and wipe what the user had entered.
  if (!frame.edited_name && !has_name_temp(memory, frame.panel)) reset_for_new_toolpath(memory, frame.panel);

  // 10. The kind.
  frame.mode_text = memory.get_or(slots::toolpath_panel_mode, std::string());
  // A new toolpath takes its kind from the opener's text, an edited one from its record. An edited
  // name the store does not hold keeps the default, profile.
  if (!frame.edited_name) {
    frame.kind = toolpath_model::kind_from_mode(frame.mode_text);
  } else if (const auto it = input.store.find(*frame.edited_name); it != input.store.end()) {
    frame.kind = toolpath_model::kind_of(it->second);
  }
  // The flag in memory may come from an earlier V-carve, so it counts only while the kind is one.
  frame.unsupported_vcarve_selection =
      is_vcarve(frame.kind) && memory.get_or<bool>(slots::vcarve_unsupported_selection, false);
  frame.no_start_point = frame.kind != ToolpathKind::profile && !is_laser(frame.kind);

  // 11. Text only, and the memoised composite pocket test.
  if (clears_pocket(frame.kind) && !selection.empty()) {
    // all_of is true for an empty range, which is why the empty selection is ruled out above. An
    // index past the shapes makes the answer false.
    frame.all_text = std::all_of(selection.begin(), selection.end(), [&](std::size_t i) {
      return i < shapes.size() && std::holds_alternative<core::drawing::Text>(shapes[i].geometry);
    });
    // A single shape is never asked about and keeps the field's default, false.
    if (selection.size() != 1) {
      const std::uint64_t key = composite_memo_key(unit, drawing, selection);
      // Only the last answer is kept: selecting {0, 1}, then {1, 0}, then {0, 1} again asks the
      // service three times.
      const std::optional<CompositeMemo> memo = memory.get(slots::composite_inverted_memo);
      if (memo && memo->first == key) {
        frame.composite_inverted_pocket = memo->second;
      } else {
        frame.composite_inverted_pocket =
            services.selection_emits_composite_inverted_pocket(shapes, selection, unit);
        memory.set(slots::composite_inverted_memo, {key, frame.composite_inverted_pocket});
      }
    }
  }
  // The local list is moved from here on, so the steps below have to read panel_selection.
  frame.panel_selection = std::move(selection);

  // 12. The heading.
  frame.title = panel_title(frame, memory, input.store);

  // 13. The body.
  if (body) body(frame);
  // A body that wants to stay has cleared the request by now. Without a body nothing clears it,
  // and the panel closes. A body that sets close_request alone closes the panel and leaves
  // deselect as it was.
  if (frame.leave_request) {
    frame.close_request = true;
    frame.deselect_request = true;
  }

  // 14. The close.
  if (frame.close_request) run_closing_sequence(memory, frame.panel, frame.panel_selection, frame.edited_name, input.store);

  // 15. The answer to the right column.
  EntryResult result;
  result.keep_open = !frame.close_request;
  result.deselect = frame.deselect_request;
  // The undo commit goes out whether or not the panel closed, so a body can save and close in one
  // frame.
  result.commit = std::move(frame.undo);
  return result;
}

}  // namespace app::toolpath_panel
