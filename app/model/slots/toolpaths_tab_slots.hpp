#pragma once
// Interface-memory slots of the Toolpaths tab and its summary dialog.

#include <cstddef>
#include <set>
#include <string>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/summary_numbers.hpp"

namespace app::slots {

// The sub-tab a laser project's Toolpaths tab shows.
inline constexpr ui_memory::Slot<std::size_t> toolpaths_tab_laser_sub_tab{"toolpaths_tab_laser_sub_tab"};

// A toolpath row's "Save as material preset…": the toolpath's name.
inline constexpr ui_memory::Slot<std::string> request_material_preset_save_toolpath{
    "request_material_preset_save_toolpath"};

// The summary dialog is open, the toolpaths ticked in it, whether it lists
// every toolpath, and the summary text waiting to be saved to a file.
inline constexpr ui_memory::Slot<bool> toolpath_summary_dialog_open{"toolpath_summary_dialog_open"};
inline constexpr ui_memory::Slot<std::set<std::string>> toolpath_summary_selection{"toolpath_summary_selection"};
inline constexpr ui_memory::Slot<bool> toolpath_summary_show_all{"toolpath_summary_show_all"};
inline constexpr ui_memory::Slot<std::string> toolpath_summary_save_request{"toolpath_summary_save_request"};
// The summary's numbers read back from a save, kept from frame to frame.
inline constexpr ui_memory::Slot<toolpaths_tab::RememberedSummaryNumbers> toolpath_summary_numbers{
    "toolpath_summary_numbers"};

}  // namespace app::slots
