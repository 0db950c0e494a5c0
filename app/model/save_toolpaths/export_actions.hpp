#pragma once
// Saving toolpaths as G-code programs: the selected toolpaths of the sheet
// are generated (or fetched from the generation caches), checked against
// the keep-out zones, wrapped into programs by the export and written where
// the user says, one file each or one combined file; or every sheet with
// something to cut becomes one program in a folder the user picks. The
// outcome is reported in a message. No program text is made here; the
// export makes it all.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/save_toolpaths/post_processor_selector.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/project/project.hpp"
#include "core/document/project/project_file.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core_types/result.hpp"
#include "core_types/units.hpp"

namespace app::save_toolpaths {

using core_types::units::Unit;

// What saving wrote: the number of files and the warnings to show.
struct SavedFiles {
  std::size_t files = 0;
  std::vector<std::string> warnings;
};
using SaveResult = core_types::Result<SavedFiles>;

// The answer of a declined keep-out question; never shown.
inline constexpr std::string_view kKeepOutCancelled = "keep-out: save cancelled";
inline constexpr std::string_view kCancelledByUser = "Save operation cancelled by user";

// Makes the body of a milling toolpath for the project; the generation
// service's cached raw body unless a caller stands in its own.
using GenerateBody = std::function<std::shared_ptr<const std::string>(const toolpath_model::Toolpath&,
                                                                      const core::project_store::Project&)>;
GenerateBody cached_generation();

// Tool numbers by tool name, from the tool library.
using ToolNumbers = std::map<std::string, std::uint32_t>;

// Everything one save needs besides the toolpaths.
struct SaveSettings {
  PostProcessor post;
  std::string extension;  // ".gcode", ".nc", ...
  std::string program_name;
  Unit project_unit = Unit::Millimeter;
  Unit output_unit = Unit::Millimeter;
  float factor = 1.0f;  // project unit to output unit
  float home_x = 0.0f;  // output units
  float home_y = 0.0f;
  float home_z = 0.0f;
  float safe_z = 0.0f;
  float plunge_height = 0.0f;  // project units
  bool cnc_project = false;    // also: the plunge height is used
  ToolNumbers tool_numbers;
  GenerateBody generate;
  // The steps of writing a file; tests stand in failing ones.
  core::project_store::FileSteps file_steps;
};

// The settings of a save of `project` through `post`, written in
// `output_unit`, or in the project's unit when none is given.
SaveSettings save_settings_for(const core::project_store::Project* project, PostProcessor post,
                               const std::vector<std::string>& extensions, std::string program_name,
                               std::optional<Unit> output_unit = std::nullopt);

// ".{first extension}", or ".gcode" for a definition that lists none.
std::string file_extension_for(const std::vector<std::string>& extensions);

// Scales a laser toolpath's speeds, kerf, raster spacing and bounds, and the
// X, Y, I, J and F words of its body, by `factor`. Other kinds stay as they are.
void convert_laser_toolpath_units_in_place(core::project_store::Toolpath& toolpath, float factor);

// The toolpath in the project's form with the body to export, or the
// user's message when its generation failed.
core_types::Result<core::project_store::Toolpath> catch_toolpath_generation(
    const toolpath_model::Toolpath& toolpath, const core::project_store::Project* project, const SaveSettings& settings);

// The cutters of each toolpath as a combined save of them all writes them:
// the bodies and tool numbers made as run_save_action makes them, read
// back from the program's bodies. A toolpath whose generation fails keeps
// its stored body.
std::vector<core::gcode::format_toolpaths_for_saving::WrittenToolpath> written_cutters_of_save(
    std::span<const toolpath_model::Toolpath> toolpaths, const core::project_store::Project& project,
    const SaveSettings& settings);

// Whether one program of the toolpaths loads more than one cutter, counted
// as the save counts them: a V-carve whose settings ask for a clearance end
// mill and a V-bit reads which of them cut from the body `generate` gives
// (none: the generation service's cached body), every other toolpath from
// its settings. A body that fails to be made leaves the settings to count.
bool save_uses_multiple_tools(std::span<const toolpath_model::Toolpath> toolpaths,
                              const core::project_store::Project* project, const GenerateBody& generate = {});

// True to go on saving: nothing crosses a keep-out zone, or the user said Yes.
bool confirm_keep_out_crossings(native_dialogs::NativeDialogs& dialogs, const core::project_store::Project* project,
                                std::span<const core::project_store::Toolpath> toolpaths, bool output_unit_differs,
                                float factor);

// One program for all toolpaths, with its warnings, or the failure text.
core_types::Result<std::pair<std::string, std::vector<std::string>>> combined_gcode(
    std::span<const core::project_store::Toolpath> toolpaths, const core::drawing::Drawing& drawing,
    const SaveSettings& settings, const std::string& program_name);

SaveResult save_individual_toolpaths_with_post_processor(native_dialogs::NativeDialogs& dialogs,
                                                         std::span<const core::project_store::Toolpath> toolpaths,
                                                         const core::drawing::Drawing& drawing,
                                                         const SaveSettings& settings);

SaveResult save_combined_toolpaths_with_post_processor(native_dialogs::NativeDialogs& dialogs,
                                                       std::span<const core::project_store::Toolpath> toolpaths,
                                                       const core::drawing::Drawing& drawing,
                                                       const SaveSettings& settings,
                                                       const std::string& combined_file_name);

// Shows the outcome; returns true when the dialog should close (a success).
bool report_save_result(native_dialogs::NativeDialogs& dialogs, const SaveResult& result,
                        const std::string& post_name);

// --- all sheets ----------------------------------------------------------------

struct SheetSave {
  std::string sheet_name;
  core::project_store::Project project;  // the sheet alone
  std::vector<toolpath_model::Toolpath> toolpaths;
};

std::vector<SheetSave> sheets_to_save(const core::project_store::Project& project,
                                      const toolpath_model::ToolpathMap& store, const std::set<std::string>& selection);

std::vector<std::pair<std::string, std::size_t>> sheet_toolpath_counts(const core::project_store::Project& project,
                                                                       const toolpath_model::ToolpathMap& store,
                                                                       const std::set<std::string>& selection);

// "Job - Sheet 1.nc": both names with characters no file name may hold made
// hyphens and outer blanks trimmed.
std::string sheet_file_name(std::string_view base, std::string_view sheet_name, std::string_view suffix);

SaveResult save_all_sheets(native_dialogs::NativeDialogs& dialogs, const std::vector<SheetSave>& sheets,
                           const SaveSettings& settings);

// --- the Save button -------------------------------------------------------------

struct SaveRequest {
  const toolpath_model::ToolpathMap* store = nullptr;
  std::set<std::string> selected;
  core::project_store::Project* project = nullptr;
  PostProcessorSelectorState selector;
  std::string program_name;
  std::string combined_file_name = "combined_toolpaths";
  bool combine = true;
  bool all_sheets = false;
  // The tool library file, read at each press: a tool found there by name
  // is written with its library number. None: the built-in tools alone.
  std::optional<std::filesystem::path> tool_library;
  GenerateBody generate;  // none: the generation service
  core::project_store::FileSteps file_steps;
};

// The import entry of the post-processor combo: the chosen definition file
// is imported and selected, with "Success" or "Error" shown; the request is
// cleared, also when the chooser is cancelled.
void run_post_processor_import_request(native_dialogs::NativeDialogs& dialogs, PostProcessorManager& registry,
                                       PostProcessorSelectorState& selector);

// Runs one press of "Save…"; true when the dialog should close.
bool run_save_action(native_dialogs::NativeDialogs& dialogs, PostProcessorManager& registry,
                     const SaveRequest& request);

// The dialog's Save and its "Import…" entry ask through file choosers,
// questions and messages, so the frame leaves them for its blocking step.
// A save that succeeds closes the dialog there; an import selects the
// imported post-processor in the dialog's stored choice.
void defer_save_action(ui_memory::UiMemory& memory, PostProcessorManager registry, SaveRequest request);
void defer_post_processor_import(ui_memory::UiMemory& memory);

}  // namespace app::save_toolpaths
