#pragma once
// Choosing the panel's cutters: a tool from the library or from the recent
// tools becomes the panel tool in the project unit, picks wait one frame in
// the interface memory until the CNC section takes them, and a V-carve's
// clearance end mill may be followed by up to two smaller ones.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/tool_library/library_tool.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "core/document/settings/app_settings.hpp"

namespace app::toolpath_panel {

using core::settings::RecentTool;
using toolpath_model::ToolType;

// The most smaller clearance tools a V-carve takes.
inline constexpr std::size_t kMaxSmallerClearanceTools = 2;

// Overwrites `target` with the library tool: working values in the project
// unit (factor computed in double precision from the single-precision 25.4),
// display values, angle and spindle speed as the tool defines them.
void apply_database_tool_to_sidebar(toolpath_model::ToolInfo& target, const tool_library::LibraryTool& tool,
                                    bool project_is_imperial);

// The cutter kind a tool kept without one (a recent tool, a pick handed
// over by the library dialog) stands for: a drill has neither feed rate nor
// step over; otherwise the name, the ball-nose flag and the angle decide.
ToolType kind_of_kept_tool(const core::project_store::ToolInfo& tool);

// A recent tool as a library tool in its own unit.
tool_library::LibraryTool library_tool_of(const RecentTool& recent);

// --- recent tools -------------------------------------------------------------

struct RecentFilter {
  bool drills_only = false;
  bool vbits_only = false;
  bool end_mills_only = false;
};

struct QuickPickRow {
  std::size_t index = 0;  // into the recent list
  std::string name;
  std::string hover;
  bool in_use = false;  // clicking it does nothing
};

struct QuickPick {
  std::vector<QuickPickRow> rows;
  std::string empty_text;  // shown when there are no rows
};

// The recent tools a row offers, in their order, with their hover texts; a
// tool named exactly like the current one is in use whatever its unit.
QuickPick recent_tools_quick_pick(std::span<const RecentTool> recent, const RecentFilter& filter,
                                  std::string_view current_name);

// --- pending picks ------------------------------------------------------------

// Where the recent tools live: the application settings, saved when a pick
// changed them.
class RecentToolsBook {
 public:
  virtual ~RecentToolsBook() = default;
  virtual std::span<const RecentTool> tools() const = 0;
  // Puts the tool first; true when that changed the list.
  virtual bool record(const RecentTool& tool) = 0;
  virtual void save() = 0;
};

// The application settings as the book, saved through `save`.
class SettingsRecentTools final : public RecentToolsBook {
 public:
  SettingsRecentTools(core::settings::AppSettings& settings, std::function<void()> save)
      : settings_(settings), save_(std::move(save)) {}
  std::span<const RecentTool> tools() const override { return settings_.recent_tools; }
  bool record(const RecentTool& tool) override { return settings_.record_recent_tool(tool); }
  void save() override {
    if (save_) save_();
  }

 private:
  core::settings::AppSettings& settings_;
  std::function<void()> save_;
};

// Stores a recent tool clicked in a row as the pending pick in `slot` (one
// of the three tools the library dialog hands over). The recent tool, with
// the unit it was recorded in, shares the id of the handed-over tool it
// stands for: one pick at a time.
void store_recent_pick(UiMemory& memory, const ui_memory::TypedId<core::project_store::ToolInfo>& slot,
                       const RecentTool& tool);

// Takes the pending pick in `slot`: a recent tool as stored by a row, or
// a tool the library dialog handed over, which is already in the project
// unit. Records it in the book (saving only when the list changed).
std::optional<tool_library::LibraryTool> take_pick(UiMemory& memory,
                                                   const ui_memory::TypedId<core::project_store::ToolInfo>& slot,
                                                   bool project_is_imperial, RecentToolsBook& book);

// Which clearance tool a clearance pick is for: 0 the V-carve's clearance
// tool, k the k-th smaller tool; a slot past the list adds a tool made for
// the project unit while fewer than two exist. None: the pick is dropped.
toolpath_model::ToolInfo* clearance_pick_target(toolpath_model::Toolpath& toolpath, std::size_t slot,
                                                core_types::units::Unit unit);

// --- smaller clearance tools ------------------------------------------------------

struct SmallerToolRow {
  std::string name;
  std::optional<std::string> same_diameter_warning;
};

// One row per smaller tool; a tool within 1e-4 of the clearance tool's
// diameter or of an earlier row's warns under its own row.
std::vector<SmallerToolRow> smaller_clearance_rows(const toolpath_model::Toolpath& toolpath,
                                                   std::string_view unit_label, int decimals);

// Whether "Add a smaller tool" is offered.
bool can_add_smaller_clearance_tool(const toolpath_model::Toolpath& toolpath);

// The library request of a clearance slot: the dialog opens for a
// clearance end mill with the tool's name preselected.
void request_clearance_tool(UiMemory& memory, std::size_t slot, std::string_view preselect_name,
                            bool preselect_imperial);

// The library request of the main or roughing tool.
struct LibraryRequest {
  bool for_drill = false;
  bool for_vcarve = false;
  bool for_roughing = false;
  std::string preselect_name;
  bool preselect_imperial = false;
};
void request_tool_library(UiMemory& memory, const LibraryRequest& request);

// The diameter text of a recent tool: 4 decimals and "in" for an inch tool,
// 3 and "mm" otherwise.
std::string recent_diameter_text(const RecentTool& tool);

// `value` with `decimals` decimals.
std::string fixed_text(double value, int decimals);

}  // namespace app::toolpath_panel
