/*
 * Turns a canvas click into new island switches for the toolpath being tuned. The click passes the
 * panel checks, the toolpath is looked up by name, and the fill kernel computes new shapes and
 * switches from copies of the current ones. Only a result is written back, followed by both
 * selections, a toolpath refresh and a repaint.
 */
#include "app/model/canvas/fill_tune.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/fill_island_click.hpp"

namespace app::canvas::fill_tune {

namespace {

// The toolpath named for tuning wins over the one being edited, and the live draft comes last.
std::optional<std::string> tuned_name(const ui_memory::UiMemory& memory) {
  std::optional<std::string> name = memory.get(slots::pocket_manual_tune_toolpath_key);
  if (!name) name = memory.get(slots::edit_toolpath_name);
  if (!name) name = memory.get(slots::live_draft_toolpath_name);
  return name;
}

bool takes_fill_tuning(const toolpath_model::Toolpath& t) {
  const toolpath_model::ToolpathKind kind = toolpath_model::kind_of(t);
  return toolpath_model::clears_pocket(kind) || kind == toolpath_model::ToolpathKind::laser_fill;
}

}  // namespace

bool handle_fill_tune_click(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                            toolpath_sync::ToolpathStore& store, float x, float y) {
  if (!memory.get_or(slots::pocket_manual_tune_canvas_active, false) || !memory.get_or(slots::show_toolpath_panel, false)) return false;
  const std::optional<std::string> name = tuned_name(memory);
  if (!name) return false;
  const auto found = store.toolpaths.find(*name);
  // An unknown or unsuitable toolpath still consumes the click, so it cannot select a shape
  // instead.
  if (found == store.toolpaths.end() || !takes_fill_tuning(found->second)) return true;
  const std::vector<std::uint64_t> shapes = found->second.shape_indices;
  const auto switches = found->second.pocket_manual_toggles;

  const auto result = core::geometry::fill_tune::apply_manual_pocket_click(project.drawing().shapes(), shapes,
                                                                            switches, project.unit, x, y);
  if (!result) return true;
  // The entry is looked up again because writing goes through the store's edit access, while the
  // first lookup was for reading.
  if (auto again = store.toolpaths.edit().find(*name); again != store.toolpaths.edit().end()) {
    again.value().shape_indices = result->selected;
    again.value().pocket_manual_toggles = result->switches;
  }
  // The toolpath keeps 64-bit indices, so they are converted to the element type of the selection
  // slots.
  const std::vector<std::size_t> selection(result->selected.begin(), result->selected.end());
  memory.set(slots::selected_indices, selection);
  memory.set(slots::canvas_selected_indices, selection);
  project_screen::refresh_toolpaths(memory);
  repaint_signal::request_repaint();
  return true;
}

}  // namespace app::canvas::fill_tune
