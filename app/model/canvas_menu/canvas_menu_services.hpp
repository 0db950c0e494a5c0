#pragma once
// The work behind the canvas context menu's entries that other parts own:
// removing, aligning, distributing, centring on the parent, splitting a
// text into letters and moving to a layer, and what follows a move.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/canvas/clipboard.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::canvas::follow_ups {
class EditFollowUpServices;
}

namespace app::canvas_menu {

// The operations other parts own. Until they take over, the plain
// versions here stand in: deleting, moving to a layer, aligning,
// distributing, centring on the parent and splitting a text into letters
// do their work, the rest do nothing and report no move.
class CanvasMenuServices {
 public:
  // The interface's toolpaths, kept in step when shapes are deleted; none:
  // only the project's follow.
  toolpath_sync::ToolpathStore* toolpaths = nullptr;
  // What follows moved shapes outside the drawing; none: nothing follows.
  canvas::follow_ups::EditFollowUpServices* follow_ups = nullptr;

  virtual ~CanvasMenuServices() = default;
  // Removes one shape with its undo step: through the toolpaths above when
  // there are any, else only the project's toolpaths follow.
  canvas::clipboard::ShapeRemover shape_remover(core::project_store::ProjectStore& store);
  virtual void duplicate(core::project_store::ProjectStore&, const std::vector<std::size_t>&) {}
  // The smaller of two shapes centred on the other, on the active sheet.
  virtual bool center_on_parent(core::project_store::ProjectStore& store, const std::vector<std::size_t>& selection);
  // Alignment mode 0..5 and distribution 0 (horizontal) or 1 (vertical) of
  // the selection's units on the active sheet.
  virtual bool align(core::project_store::ProjectStore& store, const std::vector<std::size_t>& selection, int mode);
  virtual bool distribute(core::project_store::ProjectStore& store, const std::vector<std::size_t>& selection,
                          int axis);
  // Draws the new-toolpath, vector library and export menus.
  virtual void new_toolpath_menu(core::project_store::ProjectStore&, const std::vector<std::size_t>&) {}
  virtual void vector_library_menu(core::project_store::ProjectStore&, const std::vector<std::size_t>&) {}
  virtual void export_menu(core::project_store::ProjectStore&, const std::vector<std::size_t>&) {}
  // A text of more than one letter, and its split into letter shapes (the
  // letters' indices; none when nothing was split), with the interface's
  // toolpaths written into the project before and rebuilt after.
  virtual bool can_split_into_letters(const core::project_store::ProjectStore& store, std::size_t index);
  virtual std::vector<std::size_t> split_text_into_letters(core::project_store::ProjectStore& store,
                                                           std::size_t index);
  // After shapes moved, the move being the newest `move_steps` steps of the
  // undo history: images' laser toolpaths and QR groups follow, a QR
  // record within the step of its shapes.
  virtual void after_selection_moved(core::project_store::ProjectStore& store,
                                     const std::vector<std::size_t>& selection, std::size_t move_steps);
};

// The steps the undo history took since its next step id was `first`.
std::size_t steps_since(const core::project_store::ProjectStore& store, std::uint64_t first);

// After an entry moved the selection in the steps taken since `first_step`:
// what follows the shapes follows, the project is marked changed and
// "toolpaths_updated" set.
void finish_selection_move(core::project_store::ProjectStore& store, ui_memory::UiMemory& memory,
                           CanvasMenuServices& services, const std::vector<std::size_t>& selection,
                           std::uint64_t first_step);

// The Drawings list's move, which rebuilds the toolpath store when shapes
// go onto the keep-out layer; without a store only the project follows.
void move_selection_to_layer(core::project_store::ProjectStore& store, ui_memory::UiMemory& memory,
                             CanvasMenuServices& services, const std::vector<std::size_t>& selection,
                             std::size_t layer);

}  // namespace app::canvas_menu
