#pragma once
// The toolpath summary without the toolkit: which toolpaths are listed,
// their tool numbers as a combined export gives them, the plain text that
// "Save as text…" writes, the footer's line, the chips and tool lines of
// the dialog, and the request and open flags of the dialog.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/summary_numbers.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core_types/units.hpp"

namespace app::toolpaths_tab {

struct SummaryNouns {
  std::string_view window_title;
  std::string_view singular;
  std::string_view plural;
  std::string_view header_title;
  std::string_view header_subtitle;
};
SummaryNouns summary_nouns(bool is_laser);

// "mm" or "in".
std::string_view unit_text(core_types::units::Unit unit);

using NamedToolpath = std::pair<std::string, toolpath_model::Toolpath>;

// All toolpaths in store order, or only those whose names are selected.
std::vector<NamedToolpath> listed_toolpaths(const toolpath_model::ToolpathMap& store, bool show_all,
                                            const std::set<std::string>& selection);

// Drops the names no longer in the store.
void prune_summary_selection(std::set<std::string>& selection, const toolpath_model::ToolpathMap& store);

// The numbers from the toolpaths' own tools, numbered as a combined export
// numbers tools that carry no number; nothing is read from a program.
SummaryNumbers summary_tool_numbers(const std::vector<NamedToolpath>& listed);

using WrittenCutters = std::vector<core::gcode::format_toolpaths_for_saving::WrittenToolpath>;
// The numbers of what a combined save of the listed toolpaths writes, one
// list of cutters per listed toolpath (save_toolpaths::written_cutters_of_save).
SummaryNumbers written_summary_numbers(const WrittenCutters& written);

// The numbers the dialog shows this frame: made by `make` when the dialog
// has just been opened, or the store's `stamp` or the listed names differ
// from the last frame's; else those of the last frame. Reading a save back
// makes every body, which no frame should do twice.
SummaryNumbers remembered_summary_numbers(ui_memory::UiMemory& memory, std::uint64_t stamp,
                                          const std::vector<NamedToolpath>& listed,
                                          const std::function<SummaryNumbers()>& make);

// The toolpath as the summary shows it: the written depth, and the written
// feed, plunge and spindle speed of the tool the row's number loads, in
// place of its settings where the row has them.
toolpath_model::Toolpath as_written(const toolpath_model::Toolpath& toolpath, const WrittenRow* row);

// The tool the row's number loads: the toolpath's own, or a clearance
// pass's end mill.
const toolpath_model::ToolInfo& written_tool(const toolpath_model::Toolpath& toolpath, const WrittenRow* row);

// The text saved as "toolpath-summary.txt"; every line ends with a line
// feed, the last one empty.
std::string summary_text(const std::vector<NamedToolpath>& listed, const SummaryNumbers& numbers,
                         std::string_view unit, bool is_laser);

// The footer's line: the tool changes of a CNC list (between the cutters
// of a save where they were read from one), the count of a laser one;
// empty when nothing is listed.
std::string summary_footer_line(const std::vector<NamedToolpath>& listed, const SummaryNumbers& numbers,
                                bool is_laser);

// The tools list's description of written_tool: "Ø 3.175 mm · 18000 RPM ·
// feed 1000 mm/min" (a V-bit shows its angle, "90° V").
std::string tool_details(const toolpath_model::Toolpath& toolpath, const WrittenRow* row, std::string_view unit);

// The tick list's tool diameter: "· 3.175 mm", four decimals in inch
// projects; that of the end mill for a V-carve's clearance pass alone;
// empty for laser toolpaths.
std::string tick_list_diameter(const toolpath_model::Toolpath& toolpath, core_types::units::Unit unit);

// The row's chips, in order, with their hover texts (may be empty).
struct SummaryChip {
  std::string text;
  std::string hover;
  bool operator==(const SummaryChip&) const = default;
};
// The tool's is written_tool's. A V-carve's "Leftover" chip stands for a
// clearance end mill the program loads before the V-bit (without a row:
// one the settings ask for); one left out of the program is named as such,
// with the save's words as its hover text.
std::vector<SummaryChip> summary_chips(const toolpath_model::Toolpath& toolpath, const WrittenRow* row,
                                       std::string_view unit);

// "Select at least one {} to show a summary." with the singular noun.
std::string nothing_selected_text(bool is_laser);

// The opener's bookkeeping for one frame: the one-shot request taken, the
// open flag read. True when the dialog is to be shown this frame.
bool take_summary_open_request(ui_memory::UiMemory& memory);
void store_summary_open(ui_memory::UiMemory& memory, bool open);

// "Save as text…": the save dialog with the "Text" filter and the proposed
// "toolpath-summary.txt"; the chosen file replaced by the text as a whole.
// A failed write is reported as "Save failed" with the system's text;
// cancelling writes nothing.
void save_summary_as_text(native_dialogs::NativeDialogs& dialogs, const std::string& text);

// The dialogs may draw frames of their own while they wait, so the click
// only leaves the text in memory; the part of the next frame that may
// block takes it and saves it.
void request_summary_save(ui_memory::UiMemory& memory, std::string text);
void run_pending_summary_save(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs);

}  // namespace app::toolpaths_tab
