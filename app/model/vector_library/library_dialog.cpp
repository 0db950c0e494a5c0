/*
 * Computes the sizes and texts of the library dialog, keeps its open state and places a chosen
 * icon in the project. The state lives in UiMemory: take_open_request turns a pending request into
 * an open flag, is_open reads that flag and close removes it. apply_library_entry imports the icon
 * and may add a default toolpath, both recorded as one undo step, and then finishes the import
 * whether or not it succeeded.
 */
#include "app/model/vector_library/library_dialog.hpp"

#include <array>
#include <cmath>
#include <algorithm>
#include <set>
#include <string>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/vector_library_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/model/vector_library/catalog.hpp"
#include "app/model/vector_library/default_toolpaths.hpp"
#include "core/document/project/project.hpp"
#include "core/document/undo/one_step.hpp"

namespace app::vector_library::dialog {

namespace {

using core::geometry::PointF32;
using core_types::machine::MachineType;

// Raster pictures are never turned into toolpaths from the library: an icon
// is placed as vectors or not at all.
class RefusingRasterInstaller final : public importers::RasterFillInstaller {
 public:
  // Touches neither argument, so a refused picture leaves nothing behind in the project.
  core_types::Status install(core::project_store::Project&, const importers::EmbeddedRaster&) override {
    return core_types::Error(std::string(kRasterOnlyIcon));
  }
};

}  // namespace

// A 1920 × 1080 screen gives 1690 × 886. On 800 × 600 the shares would be 704 × 492, so both
// minimums apply and the result is 760 × 520.
Size dialog_content_size(Size screen) {
  return {std::max(760.0f, std::round(0.88f * screen.width)), std::max(520.0f, std::round(0.82f * screen.height))};
}

// A card of 168 and a gap of 8 make 176; the added 8 stands for the gap the last card does not
// need. A width of 520 therefore holds exactly 3 cards, 519 only 2. Testing before the cast keeps
// a negative width from being converted to an unsigned number.
std::size_t grid_columns(float available_width) {
  const float n = std::floor((available_width + 8.0f) / 176.0f);
  return n >= 1.0f ? static_cast<std::size_t>(n) : 1;
}

std::string results_summary(std::size_t count) {
  if (count == 1) return "1 icon. Right-click one you saved to delete it.";
  return std::to_string(count) + " icons. Right-click one you saved to delete it.";
}

// The entry for all icons is valid even if the sidebar does not list it. A remembered category
// that has since vanished falls back to it.
std::string shown_category(const std::optional<std::string>& remembered, std::span<const std::string> sidebar) {
  if (remembered && (*remembered == catalog::kAllCategories ||
                     std::find(sidebar.begin(), sidebar.end(), *remembered) != sidebar.end())) {
    return *remembered;
  }
  return std::string(catalog::kAllCategories);
}

std::string_view toolpath_button_label(MachineType machine) {
  return machine == MachineType::LaserCutter ? "+ Line operation" : "+ Profile toolpath";
}

std::string grid_heading(std::string_view category) {
  return category == catalog::kAllCategories ? std::string("All icons") : catalog::human_category_name(category);
}

// Samples six cubic curves joined end to end. The tip has the largest y, so y grows downwards, and
// the last point falls on the first again.
std::vector<PointF32> heart_points(float x, float y, float width, float height) {
  static constexpr std::array<std::array<PointF32, 4>, 6> kSegments{{
      {{{50, 78}, {34, 64}, {22, 52}, {22, 40}}},
      {{{22, 40}, {22, 30}, {30, 24}, {38, 24}}},
      {{{38, 24}, {44, 24}, {48, 28}, {50, 32}}},
      {{{50, 32}, {52, 28}, {56, 24}, {62, 24}}},
      {{{62, 24}, {70, 24}, {78, 30}, {78, 40}}},
      {{{78, 40}, {78, 52}, {66, 64}, {50, 78}}},
  }};
  // The inset is taken from the width on both axes. For a 100 × 100 box at the origin it is 20.3,
  // leaving 59.4, and the tip (50, 78) lands at (50, 79.7).
  const float inset = 0.203f * width;
  const float ix = x + inset, iy = y + inset;
  const float iw = width - 2.0f * inset, ih = height - 2.0f * inset;
  std::vector<PointF32> out;
  for (std::size_t s = 0; s < kSegments.size(); ++s) {
    const auto& [p0, p1, p2, p3] = kSegments[s];
    // Later curves skip their first point, which is the end of the one before: 13 + 5 × 12 = 73
    // points.
    for (int k = s == 0 ? 0 : 1; k <= 12; ++k) {
      const float t = static_cast<float>(k) / 12.0f, u = 1.0f - t;
      const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
      const float px = a * p0.x + b * p1.x + c * p2.x + d * p3.x;
      const float py = a * p0.y + b * p1.y + c * p2.y + d * p3.y;
      out.push_back({ix + (px - 22.0f) / 56.0f * iw, iy + (py - 24.0f) / 54.0f * ih});
    }
  }
  return out;
}

bool take_open_request(ui_memory::UiMemory& memory) {
  if (!memory.take<bool>(slots::show_vector_library_dialog).value_or(false)) return false;
  memory.set(slots::vector_library_dialog_open, true);
  catalog::forget_cached_catalog(memory);
  return true;
}

bool is_open(const ui_memory::UiMemory& memory) { return memory.get_or(slots::vector_library_dialog_open, false); }

// Removing the flag is enough, since is_open reads a missing one as closed.
void close(ui_memory::UiMemory& memory) { memory.remove(slots::vector_library_dialog_open); }

core_types::Status apply_library_entry(core::project_store::Project& project, ui_memory::UiMemory& memory,
                                       const catalog::VectorLibraryEntry& entry, bool with_toolpath,
                                       toolpath_sync::ToolpathStore& store) {
  // Must be read before the import: shapes from this index on are the icon's, and both the
  // toolpath and finish_import rely on it.
  const std::size_t first = project.drawing().shapes().size();
  RefusingRasterInstaller rasters;
  const std::string_view bytes = entry.svg_bytes ? std::string_view(*entry.svg_bytes) : std::string_view();
  // The shapes and their toolpath are one step: undoing it takes the
  // toolpath with the shapes it is drawn on.
  core::undo_manager::UndoManager& history = project.undo_manager();
  core_types::Result<bool> imported = core_types::Error(std::string());
  core::undo_manager::record_as_one_step(history, [&] {
    imported = importers::import_svg_bytes_into_project(project, rasters, bytes, entry.stem);
    // A true result means the icon held only raster data, so there are no new shapes to put a
    // toolpath on.
    if (!imported.ok() || *imported || !with_toolpath) return;
    // The toolpath helpers do not report what they added, so new toolpaths are found by comparing
    // names before and after.
    std::set<std::string> before;
    for (const auto& [name, toolpath] : store.toolpaths) before.insert(name);
    if (project.machine_type == MachineType::LaserCutter) {
      importers::ensure_default_laser_outline_for_imported_shapes(project, store, first, entry.display_name);
    } else {
      importers::ensure_default_cnc_profile_for_imported_shapes(project, store, first, entry.display_name);
    }
    // Counts old toolpaths as well, so that the undo action knows the place within the whole list:
    // a new one in third place gets position 2.
    std::size_t position = 0;
    for (const auto& [name, toolpath] : store.toolpaths) {
      if (!before.contains(name)) {
        if (auto added = project_screen::toolpath_undo::snapshot_toolpath_for_undo(project, store.toolpaths, name)) {
          history.add_toolpath_inserted_action(name, std::move(added->toolpath), added->visible, added->imperial,
                                               position);
        }
      }
      ++position;
    }
  });
  const bool placed = imported.ok() && !*imported;
  // Runs after the undo step is closed and also when nothing was placed; the flag tells it which
  // case it is.
  importers::finish_import(project, memory, first, placed);
  // The error has to be returned first, because the flag may only be read from a successful
  // result.
  if (!imported.ok()) return imported.error();
  if (*imported) return core_types::Error(std::string(kRasterOnlyIcon));
  return {};
}

std::string delete_question(std::string_view display_name) {
  return "Delete \"" + std::string(display_name) + "\" from your vector library?\nThis cannot be undone.";
}

}  // namespace app::vector_library::dialog
