/*
 * Connects the menus and the new-category dialog to the icon writer and the catalogue. Saving
 * writes the selected shapes first and then renews the catalogue cached in the UI memory. The
 * dialog keeps its open flag, pending shapes and typed name in three slots of that same memory, so
 * its state outlives a single frame and ends when the dialog closes.
 */
#include "app/model/vector_library/add_to_library.hpp"

#include <variant>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/vector_library_slots.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "app/model/vector_library/icon_writer.hpp"
#include "core/document/project/project.hpp"
#include "core_types/blank_text.hpp"

namespace app::vector_library::add_to_library {


bool menu_applies(const core::project_store::Project& project, std::span<const std::size_t> selection) {
  // Needed because the loop below would accept an empty selection.
  if (selection.empty()) return false;
  const auto& shapes = project.drawing().shapes();
  for (const std::size_t i : selection) {
    // The selection holds plain indices that may no longer match the sheet, so the range check
    // must come before the shape is read.
    if (i >= shapes.size()) return false;
    if (std::holds_alternative<core::drawing::RasterImage>(shapes[i].geometry)) return false;
  }
  return true;
}

std::string selection_summary(std::size_t count) {
  return count == 1 ? std::string("1 shape selected.") : std::to_string(count) + " shapes selected.";
}

// Only blankness is tested here. A name such as "!!!" enables the button and is refused later,
// when saving returns its error.
bool save_enabled(std::string_view name) { return !core_types::blank_text::trim(name).empty(); }

core_types::Result<std::string> save_into_library(ui_memory::UiMemory& memory,
                                                  const core::project_store::Project& project,
                                                  std::span<const std::size_t> selection, std::string_view category,
                                                  const std::optional<std::vector<std::string>>& known_keys) {
  const auto saved = icon_export::export_shapes_to_user_library(project, selection, category, std::nullopt, known_keys);
  // A failed save leaves the cached catalogue as it was.
  if (!saved.ok()) return saved.error();
  // The cache must be dropped before it is asked for again, or the request would return the old
  // catalogue without the new icon.
  catalog::forget_cached_catalog(memory);
  (void)catalog::VectorLibraryCatalog::cached(memory);
  return "Saved to vector library:\n" + *saved;
}

void open_new_category(ui_memory::UiMemory& memory, std::span<const std::size_t> selection) {
  // The span does not own its indices, so they are copied; later changes to the selection then
  // leave the dialog's shapes alone.
  memory.set(slots::vector_library_new_category_pending, std::vector<std::size_t>(selection.begin(), selection.end()));
  memory.set(slots::vector_library_new_category_open, true);
}

bool new_category_open(const ui_memory::UiMemory& memory) {
  return memory.get_or(slots::vector_library_new_category_open, false);
}

std::vector<std::size_t> pending_selection(const ui_memory::UiMemory& memory) {
  return memory.get_or(slots::vector_library_new_category_pending, {});
}

std::string folder_name(const ui_memory::UiMemory& memory) {
  return memory.get_or(slots::vector_library_new_category_name, std::string(kDefaultFolder));
}

void finish_new_category_frame(ui_memory::UiMemory& memory, bool close, const std::string& name) {
  if (close) {
    // Removing the slots, rather than storing empty values, lets the readers above fall back to
    // their defaults, so the next dialog starts with the default folder name.
    memory.remove(slots::vector_library_new_category_open);
    memory.remove(slots::vector_library_new_category_pending);
    memory.remove(slots::vector_library_new_category_name);
  } else {
    memory.set(slots::vector_library_new_category_name, name);
  }
}

}  // namespace app::vector_library::add_to_library
