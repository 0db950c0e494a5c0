#pragma once
// The save-toolpaths dialog without its window: the nouns of the machine
// kind, the program name it starts with, the warning about cuts deeper than
// the stock, the footer's summary line and when "Save…" may be pressed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/operation_sections.hpp"
#include "core_types/units.hpp"

namespace app::ui_memory {
class UiMemory;
}
namespace core::drawing {
class Drawing;
}

namespace app::save_toolpaths {

// "toolpath"/"toolpaths", or "laser operation"/"laser operations".
struct Nouns {
  std::string one;
  std::string many;
};
Nouns nouns_for(bool laser);

// The project file's stem when it has been saved under a valid name, else
// "Untitled".
std::string default_gcode_program_name_for_export(const std::optional<std::filesystem::path>& project_path);

// The carve depth planned for a V-carve that is not restricted, or none.
using PlannedDepthLookup = std::function<std::optional<float>(const toolpath_model::Toolpath&)>;
// The lookup through the settings panel's memo of planned carve depths in
// `memory`: for an unrestricted V-carve, the depth planned for its shapes
// in `drawing` with its V-bit; none for other toolpaths, for no shapes and
// for a tool without an angle. The lookup keeps references to `memory`
// and `drawing`.
PlannedDepthLookup vcarve_planned_depth_lookup(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit);
PlannedDepthLookup vcarve_planned_depth_lookup(ui_memory::UiMemory& memory, const core::drawing::Drawing& drawing,
                                               core_types::units::Unit unit, toolpath_panel::DepthPlanner planner);

// "The tool will break through the bottom of the material: …", naming the
// toolpaths that cut deeper than `thickness` (+0.0001); none when nothing
// does, the thickness is 0 or less, or only lasers are given.
std::optional<std::string> material_breakthrough_warning_with(std::span<const toolpath_model::Toolpath> toolpaths,
                                                              std::string_view unit_text, int decimals,
                                                              const PlannedDepthLookup& planned_depth,
                                                              float thickness);
// The same over the store's toolpaths in cut order.
std::optional<std::string> material_breakthrough_warning_with(const toolpath_model::ToolpathMap& store,
                                                              std::string_view unit_text, int decimals,
                                                              const PlannedDepthLookup& planned_depth,
                                                              float thickness);

// The depths of a milling, drilling or V-carve row, one decimal each:
// "{start} → {finish} {unit}". The finish is the depth the program
// reaches: for a V-carve without Restrict depth the depth the stock
// warning above takes for it (on the side of the stored finish depth),
// for every other toolpath the stored finish depth.
std::string depth_chip_text(const toolpath_model::Toolpath& toolpath, std::string_view unit_text,
                            const PlannedDepthLookup& planned_depth);

struct FooterSummary {
  std::string text;
  bool save_enabled = false;
};

// The footer for this sheet: `selected` ticked of a readable store holding
// `listed` toolpaths, with "Single file" `combine`.
FooterSummary this_sheet_footer(const Nouns& nouns, std::size_t selected, std::size_t listed, bool combine);
// The footer when every sheet is saved, from the per-sheet counts.
FooterSummary all_sheets_footer(const Nouns& nouns, std::span<const std::pair<std::string, std::size_t>> counts);

// "nothing to save", "1 toolpath" or "3 toolpaths" for one sheet's row.
std::string sheet_count_text(const Nouns& nouns, std::size_t count);

// The inlay note: one board when the toolpaths go into one file, separate
// boards otherwise.
std::string inlay_note(bool one_file);

}  // namespace app::save_toolpaths
