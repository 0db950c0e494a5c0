#pragma once
// What the save-toolpaths dialog keeps in interface memory from frame to
// frame and from one opening to the next: the open flags, the ticked names,
// the post-processor choice, "Single file", the sheet choice and the
// program name. Opening resets the program name, ticks every toolpath on
// the first frame and, in laser projects, selects the laser default.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "app/model/save_toolpaths/post_processor_selector.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"

namespace app::save_toolpaths {

struct SaveDialogValues {
  PostProcessorSelectorState selector;
  std::set<std::string> selected;
  bool combine = true;
  bool all_sheets = false;
  std::string combined_filename = "combined_toolpaths";
  std::string program_name = "Untitled";
};

// Takes the one-shot request; on a request the dialog opens with the
// default program name, a fresh first frame and, when given, the laser
// default post-processor. Whether the dialog is open this frame.
bool open_save_dialog_if_requested(ui_memory::UiMemory& memory,
                                   const std::optional<std::filesystem::path>& project_path,
                                   const std::optional<std::string>& laser_default_post);

// The values for this frame: on the first frame every toolpath of the store
// is ticked; names the store no longer has are dropped; with fewer than two
// sheets the sheet choice counts as off.
SaveDialogValues read_save_dialog_values(ui_memory::UiMemory& memory, const toolpath_model::ToolpathMap& store,
                                         std::size_t sheet_count);

// Writes the values back at the end of a frame; the sheet choice only with
// two or more sheets.
void write_save_dialog_values(ui_memory::UiMemory& memory, const SaveDialogValues& values, std::size_t sheet_count);

void set_save_dialog_open(ui_memory::UiMemory& memory, bool open);

}  // namespace app::save_toolpaths
