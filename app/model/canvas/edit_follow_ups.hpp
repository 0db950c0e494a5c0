#pragma once
// What follows a transform or a shape drag outside the drawing: the shape
// editor's fields of the primary shape, the star and QR-code drafts, the
// raster-image toolpaths and QR groups of moved shapes and the toolpath
// refresh flag. Also dragging a sized draft's ghost across the canvas.
//
// The QR-code and raster-image synchronisations are reached through
// EditFollowUpServices; ProjectFollowUpServices is the program's own.

#include <cstddef>
#include <optional>
#include <span>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/canvas_frame.hpp"
#include "app/model/canvas/drafting.hpp"
#include "app/model/settings/ui_drafts.hpp"
#include "core/shapes/shape.hpp"

namespace core::project_store {
class Project;
}
namespace app::state {
struct UiState;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}

namespace app::canvas::follow_ups {

// The parts outside the canvas that follow moved shapes; each default
// does nothing.
class EditFollowUpServices {
 public:
  virtual ~EditFollowUpServices() = default;
  virtual void sync_qr_edit_draft_from_installed(core::project_store::Project&, state::QrCodeDraftState&,
                                                 std::size_t /*decimals*/) {}
  virtual void sync_qr_edit_draft_after_shape_drag(core::project_store::Project&, state::QrCodeDraftState&,
                                                   std::span<const std::size_t> /*moved*/,
                                                   std::size_t /*decimals*/) {}
  virtual void sync_raster_image_toolpaths_after_drag(core::project_store::Project&) {}
  // The move is the newest `move_steps` steps of the project's undo history;
  // a record that follows its shapes goes into their step.
  virtual void sync_qr_code_groups_after_shape_drag(core::project_store::Project&,
                                                    std::span<const std::size_t> /*moved*/,
                                                    std::size_t /*move_steps*/) {}
};

// The QR-code drafts write their form texts into `memory`; the laser image
// toolpaths of `toolpaths` follow their moved images.
class ProjectFollowUpServices final : public EditFollowUpServices {
 public:
  ProjectFollowUpServices(ui_memory::UiMemory& memory, toolpath_sync::ToolpathStore& toolpaths)
      : memory_(memory), toolpaths_(toolpaths) {}
  void sync_qr_edit_draft_from_installed(core::project_store::Project& project, state::QrCodeDraftState& draft,
                                         std::size_t decimals) override;
  void sync_qr_edit_draft_after_shape_drag(core::project_store::Project& project, state::QrCodeDraftState& draft,
                                           std::span<const std::size_t> moved, std::size_t decimals) override;
  void sync_raster_image_toolpaths_after_drag(core::project_store::Project& project) override;
  void sync_qr_code_groups_after_shape_drag(core::project_store::Project& project,
                                            std::span<const std::size_t> moved, std::size_t move_steps) override;

 private:
  ui_memory::UiMemory& memory_;
  toolpath_sync::ToolpathStore& toolpaths_;
};

// The shape editor's fields refreshed from the primary shape after the
// transform tool changed it: centre with the unit's decimals, sizes and
// rotation with 2 (a recognised star entirely with the unit's decimals; a
// star draft that is open takes the star).
void refresh_editor_fields(const core::project_store::Project& project, state::UiState& ui);

// The follow-ups of a transform change; `handle_dragging` says the tool
// still drags a handle, so the project is marked changed and the toolpaths
// follow at its end.
void after_transform_change(core::project_store::Project& project, state::UiState& ui, ui_memory::UiMemory& memory,
                            bool handle_dragging, EditFollowUpServices& services);

// The follow-ups of a shape drag frame that moved shapes to the reported
// centre; the release marks the project changed and the toolpaths follow.
// The centre fields take 3 decimals whatever the unit.
void after_shape_drag(core::project_store::Project& project, state::UiState& ui, ui_memory::UiMemory& memory,
                      std::optional<float> x, std::optional<float> y, std::span<const std::size_t> moved,
                      bool released, EditFollowUpServices& services);

// A star draft's rotation from a parsed star and the shape's own turn,
// reduced below a whole turn; 0 when not finite or within 0.0001 of a
// whole turn.
float star_draft_rotation(float parsed, float shape_rotation);

// One frame of dragging a sized draft's ghost; `drafts` is what the draft
// step found this frame.
void handle_draft_ghost_drag(CanvasFrameContext& ctx, ui_memory::UiMemory& memory,
                             const core::project_store::Project& project, state::UiState& ui,
                             const drafting::DraftFrameResult& drafts);

}  // namespace app::canvas::follow_ups
