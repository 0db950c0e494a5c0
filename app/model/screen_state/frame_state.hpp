#pragma once
// What every part of the project screen works on in a frame: the interface
// memory, the project, the toolpath store, the interface state and the
// services the frame may ask of the parts around it. The plain services are
// defined beside this, except the one that ends the transform tool, which
// the canvas defines beside the tool (canvas/transform_frame.cpp).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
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

// The tool-state clear requests the toolbar and the tools leave, taken
// between the side panels and the central panel.
void take_tool_state_requests(FrameState& frame);

}  // namespace app::project_screen
