#pragma once
// Saving the selection into the vector library from the menus: whether the
// entry is offered, saving into a category with its message, and the state
// of the new-category dialog.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_types/result.hpp"

namespace core::project_store {
class Project;
}
namespace app::ui_memory {
class UiMemory;
}

namespace app::vector_library::add_to_library {

inline constexpr std::string_view kDefaultFolder = "user-shapes";

// Offered for a non-empty selection of shapes that all exist on the active
// sheet and none of which is a raster image.
bool menu_applies(const core::project_store::Project& project, std::span<const std::size_t> selection);

// "1 shape selected." or "{n} shapes selected.".
std::string selection_summary(std::size_t count);

// "Save" needs a name that is not blank.
bool save_enabled(std::string_view folder_name);

// Saves the shapes as an icon of the category; on success the cached
// catalogue is rebuilt and the message names the written file.
core_types::Result<std::string> save_into_library(ui_memory::UiMemory& memory,
                                                  const core::project_store::Project& project,
                                                  std::span<const std::size_t> selection, std::string_view category,
                                                  const std::optional<std::vector<std::string>>& known_keys);

// The new-category dialog: opened with a copy of the selection.
void open_new_category(ui_memory::UiMemory& memory, std::span<const std::size_t> selection);
bool new_category_open(const ui_memory::UiMemory& memory);
std::vector<std::size_t> pending_selection(const ui_memory::UiMemory& memory);
std::string folder_name(const ui_memory::UiMemory& memory);
// Closing forgets the pending shapes and the typed name; staying open keeps
// the name.
void finish_new_category_frame(ui_memory::UiMemory& memory, bool close, const std::string& name);

}  // namespace app::vector_library::add_to_library
