#pragma once
// The project screen's work in each frame that draws nothing: the queued
// sheet change, keeping the toolpath store in step with the project, the
// requests other parts left in interface memory (copy, paste, selecting a
// toolpath's shapes, clearing a tool's state), the keyboard shortcuts and
// the refill of the shape fields when the selected shape changes. The
// window layer calls these around the panels it draws.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/input_snapshot.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/ui_memory.hpp"
#include "core/document/project/project.hpp"

namespace app::project_screen {

struct FrameState;

// What the frame asks of the parts around it: the sheet requests, the
// clipboard, the canvas tools and the toolpath service. Each default is
// the plain behaviour the program has until those parts take over.
class ProjectServices {
 public:
  virtual ~ProjectServices() = default;
  // A sheet change queued in the last frame.
  virtual void apply_pending_sheet_request(FrameState&) {}
  virtual void perform_copy(FrameState&) {}
  virtual void perform_paste(FrameState&) {}
  // Removes the shape with an undo step; the toolpaths' shape lists follow.
  virtual void delete_drawing_shape_at_index(FrameState& frame, std::size_t index);
  // Makes the indices the open toolpath's shape selection.
  virtual void apply_indices_to_toolpath_vector_selection(FrameState& frame, std::vector<std::size_t> indices);
  // The laser image toolpath kept under `name` leaves the project and the store.
  virtual void remove_laser_image_toolpath(FrameState& frame, const std::string& name);
  // After an undo or redo brought shape `index` back, with the laser image
  // toolpath its removal took along.
  virtual void update_toolpaths_after_shape_restored(FrameState& frame, std::size_t index,
                                                     const core::drawing::Shape& shape,
                                                     const std::optional<core::project_store::Toolpath>& companion);
  // After a redo appended shape `index` again with its laser image toolpath:
  // the toolpath goes back into the project and the store under the shape's
  // name, which is where its removal took it from.
  virtual void insert_laser_image_toolpath_for_appended_shape(FrameState& frame,
                                                              const core::project_store::Toolpath& toolpath,
                                                              std::size_t index);
  // Before a redo that removes shapes.
  virtual void apply_toolpath_store_updates_before_shape_remove_redo(FrameState& frame);
  // The transform tool off; a drag of it ends with the shapes put back as
  // they were at its press.
  virtual void switch_off_transform_tool(FrameState& frame);
};

// Everything one frame of the project screen works on, borrowed.
struct FrameState {
  ui_memory::UiMemory& memory;
  core::project_store::ProjectStore& store;
  toolpath_sync::ToolpathStore& toolpaths;
  state::UiState& ui;
  // True while the toolpath settings panel fills the right column.
  bool& toolpath_panel_open;
  core::settings::Theme theme;
  ProjectServices& services;

  core::project_store::Project& project() { return store.project; }
};

// "{name}-{toolpaths}-{layers}": a change of any part counts as another
// project.
std::string project_identity(const core::project_store::Project& project);

// The toolpath's shapes become the toolpath panel's selection and its first
// shape the selected shape. An unknown name or an empty selection changes
// nothing.
void select_shapes_from_toolpath(ui_memory::UiMemory& memory, std::string_view name,
                                 std::optional<std::size_t>& selected_shape, const toolpath_sync::ToolpathStore& store);

// Everything before the side panels: the sheet request, the resync on a
// project change, the toolpath shape request, the Edit menu's copy and
// paste, the shortcuts (unless a dialog is open) and the shape fields.
void before_panels(FrameState& frame, const input::InputSnapshot& input, bool text_field_focused);

// The shape fields follow the selected shape when it changes, unless a
// shape draft is open or a polyline is being drawn.
void refresh_shape_fields(FrameState& frame);

// The tool-state clear requests, taken between the side panels and the
// central panel.
void take_tool_state_requests(FrameState& frame);

}  // namespace app::project_screen
