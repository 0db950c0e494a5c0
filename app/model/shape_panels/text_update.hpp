#pragma once
// The text editor's decisions apart from its widgets: filling its buffers
// when a text is newly selected, following edits made elsewhere (a canvas
// drag, a size changed in another panel), "Update Text", which writes every
// buffer into the shape as one undo step, and "Delete". The buffers
// themselves are those of app/model/drawing_ops/text_panels.hpp.

#include <cstddef>

#include "app/model/base/ui_memory.hpp"

namespace core::drawing {
struct Shape;
struct Text;
}  // namespace core::drawing
namespace core::project_store {
class Project;
}
namespace app::project_screen {
struct FrameState;
}

namespace app::shape_panels {

// A newly selected text: the pending live edits and the wrap picking end,
// every buffer of shape `index` is written from the shape (the curve tab
// on "Around shape" when it follows a path) and no run of size edits goes on.
void reload_text_edit(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                      int decimals);

// Each frame without a reload: a centre moved elsewhere by more than 0.001
// rewrites the X and Y texts at once; a font size or rotation changed
// elsewhere by more than 0.001 rewrites its field unless the field already
// reads that value within 0.001. The size, rotation and bulge seen are kept
// for the next frame.
void follow_outside_text_edits(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Text& shape,
                               int decimals);

// The shape "Update Text" writes for shape `index`: the buffers' texts
// read as numbers (a text that does not read keeps the shape's value), size
// and line height at least 0.1, the rotation normalised, numbers to
// thousandths, one line when curved, the stored path with the panel's side
// and start, the stored scale, layer and vector group. The shape itself
// for an index that is not a text.
core::drawing::Shape updated_text_shape(const ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                        std::size_t index);

// "Update Text": the shape replaced (one undo step when it differs), the
// project marked changed, the rotation field rewritten, the shape alone
// selected, live edits, font hover and wrap picking ended, the canvas copy
// dropped, the centre tracked, and the editor closed. False for an index
// that is not a text.
bool update_text(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> edit_mode_key);

// "Delete": the shape removed through the frame's services (its toolpaths
// follow), the project marked changed, live edits, font hover and wrap
// picking ended, and the editor closed.
void delete_text(project_screen::FrameState& frame, std::size_t index, ui_memory::TypedId<bool> edit_mode_key);

// The run of font-size edits: whether the next size change folds into the
// step before (`merge`), and its end on a frame where neither the size field
// nor its arrows are in use.
bool font_size_run_going_on(const ui_memory::UiMemory& memory, std::size_t index);
void set_font_size_run(ui_memory::UiMemory& memory, std::size_t index, bool going_on);

}  // namespace app::shape_panels
