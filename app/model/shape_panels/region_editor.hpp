#pragma once
// The merged-vectors (region) editor's name: the typed text is kept per
// shape index until a new selection reloads it from the shape, and
// "Update name" writes it as one undo step.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"

namespace core::drawing {
struct Shape;
}
namespace app::project_screen {
struct FrameState;
}

namespace app::shape_panels {

// The name text of the region at `index`: on `reload` the shape's name,
// stored; else the stored text, or the shape's name when none is stored.
std::string region_name_text(ui_memory::UiMemory& memory, std::size_t index, const core::drawing::Shape& shape,
                             bool reload);
void store_region_name_text(ui_memory::UiMemory& memory, std::size_t index, std::string text);

// "Update name" is offered only while the text differs from the name.
bool region_name_offered(std::string_view text, const core::drawing::Shape& shape);

// "Update name": the region renamed (one undo step), the project marked
// changed, the region alone selected and the editor closed. False for an
// index that is no region.
bool update_region_name(project_screen::FrameState& frame, std::size_t index, std::string_view text,
                        ui_memory::TypedId<bool> edit_mode_key);

}  // namespace app::shape_panels
