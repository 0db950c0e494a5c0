#pragma once
// The vector library dialog's logic: its size and grid, its texts, the
// remembered category, the heart glyph of the library and placing an icon on
// the active sheet with an optional first toolpath.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/polygon.hpp"
#include "core_types/machine.hpp"
#include "core_types/result.hpp"

namespace core::project_store {
class Project;
}
namespace app::toolpath_sync {
struct ToolpathStore;
}
namespace app::ui_memory {
class UiMemory;
}
namespace app::vector_library::catalog {
struct VectorLibraryEntry;
}

namespace app::vector_library::dialog {

inline constexpr std::string_view kRasterOnlyIcon =
    "This library icon contains only raster data, which cannot be placed as vectors.";
inline constexpr float kCardWidth = 168.0f;
inline constexpr float kPreviewSize = 120.0f;

struct Size {
  float width = 0.0f;
  float height = 0.0f;
};

// The content area for a program window content rectangle of `screen`.
Size dialog_content_size(Size screen);
// Cards per grid row for the available width.
std::size_t grid_columns(float available_width);
// "1 icon. Right-click…" / "{n} icons. Right-click…".
std::string results_summary(std::size_t count);
// The category shown: the remembered one while the sidebar still lists it.
std::string shown_category(const std::optional<std::string>& remembered, std::span<const std::string> sidebar);
// "+ Line operation" for laser projects, else "+ Profile toolpath".
std::string_view toolpath_button_label(core_types::machine::MachineType machine);
// The section label over the grid.
std::string grid_heading(std::string_view category);

// The library's heart glyph: 73 points of one open polyline, fitted into
// `rect` (x, y, width, height) inset by 0.203 of its width.
std::vector<core::geometry::PointF32> heart_points(float x, float y, float width, float height);

// What a card reports.
enum class CardAction { none, place, place_with_toolpath };

// Takes the open request: true when the dialog has just been opened (the
// cached catalogue is dropped then, so that it is read again).
bool take_open_request(ui_memory::UiMemory& memory);
bool is_open(const ui_memory::UiMemory& memory);
void close(ui_memory::UiMemory& memory);

// Places the icon fitted to the material, adds the default toolpath when
// asked and asks the canvas to refresh. An icon without vector paths adds
// nothing: in a laser project it fails with kRasterOnlyIcon, elsewhere with
// the import's own message.
core_types::Status apply_library_entry(core::project_store::Project& project, ui_memory::UiMemory& memory,
                                       const catalog::VectorLibraryEntry& entry, bool with_toolpath,
                                       toolpath_sync::ToolpathStore& store);

// The text of the delete question for an icon.
std::string delete_question(std::string_view display_name);

}  // namespace app::vector_library::dialog
