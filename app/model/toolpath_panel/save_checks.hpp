#pragma once
// The panel footer's decisions, made again every frame from the frame
// state: the first problem that blocks a save, whether Save is enabled, the
// one status line, the V-carve outline offer and the switch that carries a
// save to the toolpaths of the same name on linked sheets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::ui_memory {
class UiMemory;
}

namespace app::toolpath_panel {

struct PanelFrameState;

// Where a status line takes its colour: orange warnings, or the theme's
// colour for unsaved changes (yellow on dark, dark orange on light).
enum class StatusColour : std::uint8_t { warning, unsaved };

struct StatusLine {
  std::string text;
  StatusColour colour = StatusColour::warning;
};

struct VectorSelectionForSave {
  std::string mode;  // "manual" or "layers"
  std::vector<std::uint64_t> layers;
};

// What the outline offer under an unsupported V-carve selection is given.
struct OutlineOfferValues {
  bool is_vbit = false;
  float included_angle_deg = 0.0f;
  float pocket_depth = 0.0f;
};

struct FooterModel {
  std::optional<std::string> problem;
  std::optional<StatusLine> status;
  bool save_enabled = false;
  bool unsaved_changes = false;
  // Shown below the status line for a new V-carve with open lines.
  std::optional<OutlineOfferValues> outline_offer;
  VectorSelectionForSave vector_selection;
  // The linked sheets' names; the switch shows only when there are some.
  std::vector<std::string> linked_names;
  bool update_linked_sheets = false;
};

inline constexpr std::string_view kLinkedSheetsHover =
    "These sheets have a toolpath with this name and the same settings. They keep their own shapes and tabs.";

// "layers" with the kept layer list, else "manual" with none.
VectorSelectionForSave vector_selection_for_save(const ui_memory::UiMemory& memory, std::string_view mode);

// The sentence of the first failing check (inlay settings, inlay tool, tool
// fields), or none.
std::optional<std::string> save_problem(const PanelFrameState& state);

// The label of the linked-sheets switch: "Also update on A, B".
std::string linked_sheets_label(const std::vector<std::string>& names);

// Takes the stored toolpath's tab data into the frame's working copy, then
// decides the footer. Reads "toolpath_update_linked_sheets" (on when
// missing); nothing else is written.
FooterModel footer_model(PanelFrameState& state, const ui_memory::UiMemory& memory,
                         const toolpath_model::ToolpathMap& store);

}  // namespace app::toolpath_panel
