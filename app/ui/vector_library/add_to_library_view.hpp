#pragma once
// The add-to-library menu and the "New Vector Library Category" dialog as
// the window draws them; the saving is in app/model/vector_library.

#include <cstddef>
#include <span>
#include <string>

#include "app/model/shell/my_app.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/ui/widgets/dialog_footers.hpp"
#include "app/ui/widgets/layout.hpp"
#include "core/document/project/project.hpp"

namespace app::vector_library_view {

// The entries inside an open "Add to Vector Library" menu: one per category,
// a separator and "New category…". True when one was chosen.
bool show_add_to_vector_library_menu_items(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                           std::span<const std::size_t> selection,
                                           native_dialogs::NativeDialogs& dialogs);

// The submenu "Add to Vector Library" (inside a menu) or a button opening
// it, when the selection qualifies.
void show_add_to_vector_library_menu(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                     std::span<const std::size_t> selection, native_dialogs::NativeDialogs& dialogs,
                                     bool inside_menu);

struct NewCategoryOutcome {
  bool close = false;
  bool save = false;
};

// The new-category window's content for one frame; `name` is edited.
NewCategoryOutcome show_new_category_content(widgets::Region& ui, widgets::EscapeState escape, std::string& name,
                                             std::size_t pending_count);

void show_new_category_dialog_if_needed(MyApp& app);

}  // namespace app::vector_library_view
