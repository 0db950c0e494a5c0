#pragma once
// Interface-memory slots of the Save toolpaths dialog: whether it is open
// and the choices it keeps between frames while it is.

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "app/model/base/ui_memory.hpp"

namespace app::save_toolpaths {
struct PostProcessorSelectorState;
struct InlayPlugProblems;
}  // namespace app::save_toolpaths

namespace app::slots {

// The dialog is open; it was opened this frame and has not drawn yet.
inline constexpr ui_memory::Slot<bool> save_toolpaths_dialog_open{"save_toolpaths_dialog_open"};
inline constexpr ui_memory::Slot<bool> save_toolpaths_fresh_open{"save_toolpaths_fresh_open"};

// The program name, the chosen post-processor, the names of the toolpaths
// ticked for saving, whether they go into one file and under which name,
// and whether every sheet is saved.
inline constexpr ui_memory::Slot<std::string> gcode_program_name_save{"gcode_program_name_save"};
inline constexpr ui_memory::Slot<save_toolpaths::PostProcessorSelectorState> post_processor_selector_state{
    "post_processor_selector_state"};
inline constexpr ui_memory::Slot<std::set<std::string>> save_selected_toolpaths{"selected_toolpaths"};
inline constexpr ui_memory::Slot<bool> combine_toolpaths_mode{"combine_toolpaths_mode"};
inline constexpr ui_memory::Slot<std::string> combined_filename{"combined_filename"};
inline constexpr ui_memory::Slot<bool> save_toolpaths_all_sheets{"save_toolpaths_all_sheets"};

// The inlay plug problems the dialog lists, with the key of what they were
// found from; found again only when the key changes.
inline constexpr ui_memory::Slot<std::pair<std::uint64_t, save_toolpaths::InlayPlugProblems>>
    save_dialog_inlay_plug_problems{"save_dialog_inlay_plug_problems"};

}  // namespace app::slots
