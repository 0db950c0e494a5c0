/*
 * Carries the save dialog's state through interface memory, one frame at a time. A request opens
 * the dialog and sets a marker for a fresh opening; the next read of the values consumes that
 * marker and ticks the whole store. The caller then works on a plain SaveDialogValues and writes
 * it back, so changes not written back are lost on the next read.
 */
#include "app/model/save_toolpaths/save_dialog_state.hpp"

#include <iterator>

#include "app/model/save_toolpaths/save_dialog_model.hpp"
#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"

namespace app::save_toolpaths {

using ui_memory::Id;

bool open_save_dialog_if_requested(ui_memory::UiMemory& memory,
                                   const std::optional<std::filesystem::path>& project_path,
                                   const std::optional<std::string>& laser_default_post) {
  // Taking the request removes it, so one request resets the name and selection once and not on
  // each frame.
  const bool requested = memory.take<bool>(slots::show_save_toolpaths_dialog).value_or(false);
  if (requested) {
    memory.set(slots::save_toolpaths_dialog_open, true);
    memory.set(slots::gcode_program_name_save, default_gcode_program_name_for_export(project_path));
    memory.set(slots::save_toolpaths_fresh_open, true);
    // Replaces the remembered post-processor; without a default, the earlier choice stays.
    if (laser_default_post) memory.set(slots::post_processor_selector_state, PostProcessorSelectorState{*laser_default_post, false});
    return true;
  }
  return memory.get_or(slots::save_toolpaths_dialog_open, false);
}

SaveDialogValues read_save_dialog_values(ui_memory::UiMemory& memory, const toolpath_model::ToolpathMap& store,
                                         std::size_t sheet_count) {
  SaveDialogValues values;
  // Taken even if the store is empty, so the marker applies to this read alone.
  const bool fresh = memory.take(slots::save_toolpaths_fresh_open).value_or(false);
  values.selector = memory.get_or(slots::post_processor_selector_state, PostProcessorSelectorState{});
  values.selected = memory.get_or(slots::save_selected_toolpaths, std::set<std::string>{});
  if (fresh && !store.empty()) {
    values.selected.clear();
    for (const auto& [name, toolpath] : store) values.selected.insert(name);
  }
  for (auto it = values.selected.begin(); it != values.selected.end();) {
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    it = store.contains(*it) ? std::next(it) : values.selected.erase(it);
  }
  values.combine = memory.get_or(slots::combine_toolpaths_mode, true);
  values.all_sheets = sheet_count >= 2 && memory.get_or(slots::save_toolpaths_all_sheets, false);
  values.combined_filename = memory.get_or(slots::combined_filename, std::string("combined_toolpaths"));
  values.program_name = memory.get_or(slots::gcode_program_name_save, std::string("Untitled"));
  return values;
}

void write_save_dialog_values(ui_memory::UiMemory& memory, const SaveDialogValues& values, std::size_t sheet_count) {
  memory.set(slots::post_processor_selector_state, values.selector);
  memory.set(slots::save_selected_toolpaths, values.selected);
  memory.set(slots::combine_toolpaths_mode, values.combine);
  // With fewer than two sheets the read reports false whatever is stored; writing that back would
  // wipe the user's remembered choice.
  if (sheet_count >= 2) memory.set(slots::save_toolpaths_all_sheets, values.all_sheets);
  memory.set(slots::combined_filename, values.combined_filename);
  memory.set(slots::gcode_program_name_save, values.program_name);
}

void set_save_dialog_open(ui_memory::UiMemory& memory, bool open) { memory.set(slots::save_toolpaths_dialog_open, open); }

}  // namespace app::save_toolpaths
