#pragma once
// Interface-memory slots of the vector library dialog and of the window
// that adds shapes to the library under a new category.

#include <cstddef>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"

namespace app::vector_library::catalog {
class VectorLibraryCatalog;
}  // namespace app::vector_library::catalog

namespace app::slots {

// The library dialog is open.
inline constexpr ui_memory::Slot<bool> vector_library_dialog_open{"vector_library_dialog_open"};

// The catalogue of bundled and user icons, read once while the dialog is
// open and forgotten when the user's icons change.
inline constexpr ui_memory::Slot<vector_library::catalog::VectorLibraryCatalog> vector_library_catalog{
    "vector_library_catalog"};

// Below the dialog's id: the category shown and the search text typed.
inline constexpr ui_memory::Id vector_library_dialog{"vector_library_dialog"};
inline constexpr ui_memory::Slot<std::string> vector_library_category{"category"};
inline constexpr ui_memory::Slot<std::string> vector_library_search{"search"};

// The new-category window is open, the shapes (indices into the active
// sheet's drawing) it will save, and the folder name as typed.
inline constexpr ui_memory::Slot<bool> vector_library_new_category_open{"vector_library_new_category_open"};
inline constexpr ui_memory::Slot<std::vector<std::size_t>> vector_library_new_category_pending{
    "vector_library_new_category_pending"};
inline constexpr ui_memory::Slot<std::string> vector_library_new_category_name{"vector_library_new_category_name"};

}  // namespace app::slots
