/*
 * Counts a change only when the active sheet or whole project is replaced, and restores the active
 * index at scope end.
 */
#include "core/document/project/project.hpp"

namespace core::project_store {

ActiveSheetGuard::ActiveSheetGuard(Project& project) : project_(project), original_(project.active_index()) {}

// Restores a position, so sheets must not be reordered meanwhile.
ActiveSheetGuard::~ActiveSheetGuard() { project_.switch_sheet(original_); }

void ProjectStore::new_project() {
  project = Project();
  path.reset();
  ++change_count;
}

bool ProjectStore::switch_sheet(std::size_t index) {
  if (!project.switch_sheet(index)) return false;
  ++change_count;
  return true;
}

bool ProjectStore::delete_sheet(std::size_t index) {
  // Read first, because deletion can shift the active index.
  const bool was_active = index == project.active_index();
  if (!project.delete_sheet(index)) return false;
  if (was_active) ++change_count;
  return true;
}

}  // namespace core::project_store
