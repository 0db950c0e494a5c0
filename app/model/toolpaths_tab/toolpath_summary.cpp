/*
 * Builds the texts and chips that describe toolpaths: the summary, its footer, the tool details
 * and the tick list diameters. Tool numbers come either from the settings, through
 * summary_tool_numbers, or from a finished save, through written_summary_numbers; both give lists
 * that run parallel to the toolpaths. A save also gives one row per toolpath, and a null row means
 * that the settings alone count. as_written lays a row's values over a copy of the toolpath before
 * it is formatted. The dialog's state, the remembered numbers and a pending text save live in UI
 * memory slots between calls.
 */
#include "app/model/toolpaths_tab/toolpath_summary.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "app/model/slots/menu_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/document/project/project_file.hpp"
#include "core/gcode/saving/export_issues.hpp"
#include "core/gcode/saving/tool_changes.hpp"
#include "core_types/number_text.hpp"

namespace app::toolpaths_tab {

using toolpath_model::Machining;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using ui_memory::Id;
using ui_memory::UiMemory;
namespace saving = core::gcode::format_toolpaths_for_saving;

namespace {

// The value with exactly `decimals` digits; a value that has no such text
// (not a number, infinite) shows as "?".
std::string fixed(float value, std::uint64_t decimals) {
  std::string out;
  if (!core_types::number_text::append_fixed(out, value, decimals)) return "?";
  return out;
}

std::string_view flute_type_name(core::project_store::FluteType type) {
  switch (type) {
    case core::project_store::FluteType::FullLength: return "Ramp full length";
    case core::project_store::FluteType::RampStart: return "Ramp at start";
    case core::project_store::FluteType::RampStartEnd: return "Ramp at start and end";
  }
  // Reached only by a value outside the enumerators above; it reads like a ramp at start and end.
  return "Ramp at start and end";
}

std::string_view ramp_type_name(core::project_store::FluteRampType type) {
  return type == core::project_store::FluteRampType::Linear ? "Linear" : "Smooth curve";
}

std::string_view milling_name(toolpath_model::MillingDirection direction) {
  return direction == toolpath_model::MillingDirection::Climb ? "Climb" : "Conventional";
}

std::string_view profile_type_name(toolpath_model::ProfileType type) {
  return core::gcode::tool_compensation::to_str(type);
}

// For example, 0 and 12.5 with "mm" give "0.0 → 12.5 mm".
std::string depths(const Toolpath& t, std::string_view unit) {
  return fmt::format("{} \u2192 {} {}", fixed(t.start_depth, 1), fixed(t.finish_depth, 1), unit);
}

// Only 1 takes the singular, so zero reads "0 passes".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

void add_line(std::string& out, std::string_view line) {
  out.append(line);
  out.push_back('\n');
}

// The number is passed in because it depends on the whole list, not on this toolpath. A 6 mm mill
// as tool 1 gives "  T1 · 6mm end mill · Ø 6.000mm · spindle 18000 RPM · feed 1000 mm · plunge
// 300".
std::string tool_line(const Toolpath& t, std::uint32_t number, std::string_view unit) {
  return fmt::format("  T{} \u00b7 {} \u00b7 \u00d8 {}{} \u00b7 spindle {} RPM \u00b7 feed {} {} \u00b7 plunge {}", number,
                     t.tool.name, fixed(t.tool.diameter, 3), unit, fixed(t.tool.spindle_speed, 0),
                     fixed(t.tool.feed_rate, 0), unit, fixed(t.tool.plunge_rate, 0));
}

// Whether the row's number loads a V-carve's clearance end mill rather than
// its main tool.
bool main_clears(const WrittenRow* row) {
  return row && row->main_clears;
}

// Whether the row names a V-carve's clearance end mill beside its V-bit:
// read from a save, when the program loads the mill before the V-bit; else
// when the settings ask for one.
bool lists_leftover(const Toolpath& t, const WrittenRow* row) {
  // With a row the settings no longer matter: a toolpath that asks for clearance but whose program
  // loaded a single cutter gives false.
  return row ? row->leftover_number.has_value() : t.clearance_enabled;
}

// Expects `t` to have been through as_written already, so that depths and feeds are those of the
// save when there is one. `row` itself matters only for V-carves, where it decides which cutter
// lines appear.
void add_kind_lines(std::string& out, const Toolpath& t, std::uint32_t number, std::string_view unit,
                    const WrittenRow* row) {
  const std::size_t vectors = t.shape_indices.size();
  switch (t.machining) {
    case Machining::laser:
      // A laser has no cutter, so neither the tool number nor a tool line is written.
      add_line(out, fmt::format("  Laser \u00b7 {} \u00b7 power {}% \u00b7 line speed {} \u00b7 passes {}",
                                t.laser_ui_operation, fixed(t.power, 0), fixed(t.cut_speed, 0), t.passes));
      return;
    case Machining::fluting:
      add_line(out, fmt::format("  Fluting \u00b7 {} \u00b7 {} \u00b7 depth {} \u00b7 vectors {}",
                                flute_type_name(t.fluting.flute_type), ramp_type_name(t.fluting.ramp_type),
                                depths(t, unit), vectors));
      add_line(out, tool_line(t, number, unit));
      return;
    case Machining::drill:
      add_line(out, fmt::format("  Drill \u00b7 depth {} \u00b7 vectors {}", depths(t, unit), vectors));
      add_line(out, tool_line(t, number, unit));
      return;
    case Machining::vcarve:
      add_line(out, fmt::format("  V-Carve \u00b7 depth {} \u00b7 vectors {}", depths(t, unit), vectors));
      // When the program only ran the clearance pass, the V-bit was not loaded, and `number`
      // belongs to the end mill; printing the V-bit line would put that number on the wrong tool.
      if (!main_clears(row)) {
        add_line(out, fmt::format("  T{} \u00b7 {} \u00b7 {}\u00b0 V \u00b7 tip \u00d8 {}{} \u00b7 spindle {} RPM "
                                  "\u00b7 feed {} {}",
                                  number, t.tool.name, fixed(t.tool.included_angle_deg, 0),
                                  fixed(t.tool.tip_diameter, 3), unit, fixed(t.tool.spindle_speed, 0),
                                  fixed(t.tool.feed_rate, 0), unit));
      }
      // Tested first, because a clearance tool that was left out must be explained and not listed
      // as if it had cut.
      if (row && row->left_out) {
        add_line(out, "  " + saving::idle_clearance_tool_message(t.name, *row->left_out));
      } else if (main_clears(row) || lists_leftover(t, row)) {
        // The mill's number has three sources: the row's main number when the mill is the main
        // cutter, its leftover number when it ran before the V-bit, and none without a save. In
        // the last case the line names the mill without a "T" part.
        const std::optional<std::uint32_t> leftover_number =
            main_clears(row) ? std::optional<std::uint32_t>(number) : row ? row->leftover_number : std::nullopt;
        const std::string number_part = leftover_number ? fmt::format("T{} \u00b7 ", *leftover_number) : "";
        add_line(out, fmt::format("  Leftover \u00b7 {}{} \u00b7 \u00d8 {}{}", number_part, t.clearance_tool.name,
                                  fixed(t.clearance_tool.diameter, 3), unit));
      }
      return;
    case Machining::mill:
      add_line(out, fmt::format("  {} \u00b7 depth {} \u00b7 {} \u00b7 vectors {}", profile_type_name(t.profile_type),
                                depths(t, unit), milling_name(t.milling_climb), vectors));
      add_line(out, tool_line(t, number, unit));
      return;
  }
}

}  // namespace

SummaryNouns summary_nouns(bool is_laser) {
  if (is_laser) {
    return {"Laser operation summary", "laser operation", "laser operations", "Export order and settings",
            "Check power, speed and passes before you save."};
  }
  return {"Toolpath summary", "toolpath", "toolpaths", "Export order and tool numbers",
          "T numbers, depths and feeds are those a combined export writes."};
}

std::string_view unit_text(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? "in" : "mm";
}

// Keeps the order of the store, on which the numbering and the "1.", "2." of the summary rest.
// Names in `selection` that the store lacks have no effect.
std::vector<NamedToolpath> listed_toolpaths(const ToolpathMap& store, bool show_all,
                                            const std::set<std::string>& selection) {
  std::vector<NamedToolpath> listed;
  for (const auto& [name, t] : store) {
    if (show_all || selection.contains(name)) listed.emplace_back(name, t);
  }
  return listed;
}

// Drops names the store no longer holds, such as those of removed or renamed toolpaths.
void prune_summary_selection(std::set<std::string>& selection, const ToolpathMap& store) {
  std::erase_if(selection, [&](const std::string& name) { return !store.contains(name); });
}

// Numbers are assigned to the list as a whole, so adding or leaving out one toolpath can change
// the others' numbers. The two lists left empty tell later code that no save was read:
// summary_text then passes null rows, and summary_footer_line counts from `tool_numbers`.
SummaryNumbers summary_tool_numbers(const std::vector<NamedToolpath>& listed) {
  std::vector<core::project_store::Toolpath> stored;
  stored.reserve(listed.size());
  for (const auto& [name, t] : listed) {
    stored.push_back(toolpath_model::core_toolpath_from_sidebar_with_gcode(t, t.gcode));
  }
  return {saving::assign_tool_numbers(stored), saving::uses_multiple_tools(stored), {}, {}};
}

// Adds exactly one number and one row per toolpath, even for one without cutters, which gets
// number 0. This keeps the indices in step with the listed toolpaths, provided `written` follows
// the same order.
SummaryNumbers written_summary_numbers(const WrittenCutters& written) {
  SummaryNumbers numbers;
  const saving::WrittenCutter* first = nullptr;
  for (const auto& toolpath : written) {
    const auto& cutters = toolpath.cutters;
    WrittenRow row;
    row.left_out = toolpath.left_out;
    std::uint32_t number = 0;
    if (!cutters.empty()) {
      // The cutter loaded last is the main one. With cutters T2 (end mill) then T1 (V-bit), the
      // row's number is 1 and its leftover number is 2.
      const auto& main = cutters.back();
      number = main.tool_number;
      // Turns a Z below the surface into a positive depth: -3.25 becomes 3.25. Subtracting from
      // zero, rather than negating, keeps a Z of 0 from becoming negative zero, which could print
      // with a minus sign.
      if (main.lowest_z) row.finish_depth = 0.0f - *main.lowest_z;
      row.feed = main.feed;
      row.plunge = main.plunge;
      row.spindle_speed = static_cast<float>(main.spindle_speed);
      row.main_clears = main.clears;
      if (cutters.size() > 1) row.leftover_number = cutters.front().tool_number;
    }
    // Collects each cutter in program order with repeats kept, since the footer counts changes
    // between neighbours.
    for (const auto& cutter : cutters) {
      numbers.cutter_numbers.push_back(cutter.tool_number);
      if (!first) {
        // Comparing with the very first cutter of all toolpaths is enough: if none differs from
        // it, they are all the same tool. Diameters are compared by their bits, so a value that is
        // not a number still equals an identical copy of itself.
        first = &cutter;
      } else if (cutter.name != first->name ||
                 std::bit_cast<std::uint32_t>(cutter.diameter) != std::bit_cast<std::uint32_t>(first->diameter)) {
        numbers.multiple_tools = true;
      }
    }
    numbers.tool_numbers.push_back(number);
    numbers.written.push_back(row);
  }
  return numbers;
}

// Calls `make` only when the stamp or the ordered names differ from the one remembered entry. The
// names say nothing of the settings, so the caller's stamp has to change whenever an edit could
// change the numbers; otherwise old ones are returned.
SummaryNumbers remembered_summary_numbers(UiMemory& memory, std::uint64_t stamp,
                                          const std::vector<NamedToolpath>& listed,
                                          const std::function<SummaryNumbers()>& make) {
  std::vector<std::string> names;
  names.reserve(listed.size());
  for (const auto& [name, t] : listed) names.push_back(name);
  const auto kept = memory.get(slots::toolpath_summary_numbers);
  if (kept && kept->stamp == stamp && kept->names == names) return kept->numbers;
  RememberedSummaryNumbers made{stamp, std::move(names), make()};
  // Copied out first, because `made` is moved into the memory on the next step.
  SummaryNumbers numbers = made.numbers;
  memory.set(slots::toolpath_summary_numbers, std::move(made));
  return numbers;
}

// Works on a copy and replaces only the values that the save reported, so the others still show
// the settings. With no row the copy comes back unchanged.
Toolpath as_written(const Toolpath& toolpath, const WrittenRow* row) {
  Toolpath shown = toolpath;
  if (!row) return shown;
  if (row->finish_depth) shown.finish_depth = *row->finish_depth;
  // The row's feeds and speed belong to the cutter it describes. For a program that only cleared,
  // that is the end mill, and writing them to the V-bit would hide them from written_tool, which
  // picks the same cutter.
  toolpath_model::ToolInfo& main = main_clears(row) ? shown.clearance_tool : shown.tool;
  if (row->feed) main.feed_rate = *row->feed;
  if (row->plunge) main.plunge_rate = *row->plunge;
  if (row->spindle_speed) main.spindle_speed = *row->spindle_speed;
  return shown;
}

// Returns a reference into `toolpath`, so the toolpath must outlive its use; a temporary from
// as_written must be stored first.
const toolpath_model::ToolInfo& written_tool(const Toolpath& toolpath, const WrittenRow* row) {
  return main_clears(row) ? toolpath.clearance_tool : toolpath.tool;
}

std::string summary_text(const std::vector<NamedToolpath>& listed, const SummaryNumbers& numbers,
                         std::string_view unit, bool is_laser) {
  std::string out;
  add_line(out, is_laser ? "Laser operation summary" : "Toolpath summary");
  if (numbers.multiple_tools) {
    add_line(out,
             "This selection uses more than one tool. A combined file inserts M5 / tool change / spindle on between "
             "sections.");
    add_line(out, "");
  }
  add_line(out, "Summary");
  // Stops at the shorter list, so numbers made for fewer toolpaths are not read past their end;
  // toolpaths beyond them are left out.
  const std::size_t count = std::min(listed.size(), numbers.tool_numbers.size());
  for (std::size_t i = 0; i < count; ++i) {
    add_line(out, fmt::format("{}. {}", i + 1, listed[i].first));
    const WrittenRow* row = i < numbers.written.size() ? &numbers.written[i] : nullptr;
    add_kind_lines(out, as_written(listed[i].second, row), numbers.tool_numbers[i], unit, row);
    add_line(out, "");
  }
  return out;
}

std::string summary_footer_line(const std::vector<NamedToolpath>& listed, const SummaryNumbers& numbers,
                                bool is_laser) {
  if (listed.empty()) return {};
  if (is_laser) return counted(listed.size(), "laser operation", "laser operations");
  std::size_t changes = 0;
  std::optional<std::uint32_t> previous;
  // Counts a change only when a number differs from the one before, so the first tool is free: 1,
  // 1, 2, 1 gives two changes.
  const auto count_change = [&](std::uint32_t number) {
    if (previous && *previous != number) ++changes;
    previous = number;
  };
  if (!numbers.written.empty()) {
    // Uses the cutters and not the per-toolpath numbers, so a clearance mill loaded before a V-bit
    // counts, and the 0 of a toolpath without cutters does not.
    for (std::uint32_t number : numbers.cutter_numbers) count_change(number);
  } else {
    const std::size_t count = std::min(listed.size(), numbers.tool_numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
      // Laser toolpaths are skipped without resetting `previous`, so the same tool before and
      // after one is no change.
      if (!listed[i].second.is_laser()) count_change(numbers.tool_numbers[i]);
    }
  }
  if (changes == 0) return "No tool changes";
  return counted(changes, "tool change", "tool changes");
}

// `row` only picks the cutter; the speeds are read from `t`, so pass the result of as_written to
// show saved values. A V-bit is described by its angle, as in "90° V · 16000 RPM · feed 800
// mm/min", and any other cutter by its diameter.
std::string tool_details(const Toolpath& t, const WrittenRow* row, std::string_view unit) {
  const toolpath_model::ToolInfo& tool = written_tool(t, row);
  const std::string first = t.machining == Machining::vcarve && !main_clears(row)
                                ? fmt::format("{}\u00b0 V", fixed(tool.included_angle_deg, 0))
                                : fmt::format("\u00d8 {} {}", fixed(tool.diameter, 3), unit);
  return fmt::format("{} \u00b7 {} RPM \u00b7 feed {} {}/min", first, fixed(tool.spindle_speed, 0),
                     fixed(tool.feed_rate, 0), unit);
}

std::string tick_list_diameter(const Toolpath& t, core_types::units::Unit unit) {
  if (t.is_laser()) return {};
  // The cutter the toolpath's program ends with: a clearance pass alone
  // loads its end mill and never the V-bit.
  const core::project_store::Toolpath stored = toolpath_model::core_toolpath_from_sidebar_with_gcode(t, t.gcode);
  const std::vector<const saving::ToolInfo*> cutters = saving::spindle_cutters(stored);
  // Without a spindle cutter in the program, the main tool of the settings is shown.
  const float diameter = cutters.empty() ? t.tool.diameter : cutters.back()->diameter;
  // Inch sizes get a fourth digit so that a fraction such as 3/16, 0.1875, is shown in full.
  const std::uint64_t decimals = unit == core_types::units::Unit::Inch ? 4 : 3;
  return fmt::format("\u00b7 {} {}", fixed(diameter, decimals), unit_text(unit));
}

// Each chip pairs its text with a longer explanation, left empty where the text is enough. The
// laser case returns early because the depth and tool chips added after the switch do not apply to
// it.
std::vector<SummaryChip> summary_chips(const Toolpath& t, const WrittenRow* row, std::string_view unit) {
  std::vector<SummaryChip> chips;
  const std::string vectors = counted(t.shape_indices.size(), "vector", "vectors");
  const Machining kind = t.machining;
  switch (kind) {
    case Machining::laser:
      chips.push_back({t.laser_ui_operation, ""});
      chips.push_back({fmt::format("Power {}%", fixed(t.power, 0)), ""});
      chips.push_back({fmt::format("Speed {}", fixed(t.cut_speed, 0)), ""});
      chips.push_back({counted(t.passes, "pass", "passes"), ""});
      chips.push_back({vectors, ""});
      return chips;
    case Machining::drill: chips.push_back({"Drill", ""}); break;
    case Machining::fluting:
      chips.push_back({fmt::format("Fluting \u00b7 {}", flute_type_name(t.fluting.flute_type)), ""});
      break;
    case Machining::vcarve: chips.push_back({"V-carve", ""}); break;
    case Machining::mill: chips.push_back({std::string(profile_type_name(t.profile_type)), ""}); break;
  }
  chips.push_back({depths(t, unit), "Start and finish depth"});
  if (kind == Machining::mill) chips.push_back({std::string(milling_name(t.milling_climb)), ""});
  // When the save ran the clearance mill alone, this chip already names it, and the row then has
  // no leftover number that would name it again below.
  chips.push_back({written_tool(t, row).name, ""});
  if (kind == Machining::vcarve && row && row->left_out) {
    chips.push_back({fmt::format("Left out: {}", *row->left_out),
                     saving::idle_clearance_tool_message(t.name, *row->left_out)});
  } else if (kind == Machining::vcarve && lists_leftover(t, row)) {
    chips.push_back({fmt::format("Leftover: {}", t.clearance_tool.name),
                     fmt::format("Clears what the V-bit leaves, \u00d8 {} {}", fixed(t.clearance_tool.diameter, 3),
                                 unit)});
  }
  chips.push_back({vectors, ""});
  return chips;
}

std::string nothing_selected_text(bool is_laser) {
  return fmt::format("Select at least one {} to show a summary.", summary_nouns(is_laser).singular);
}

// The request flag is removed as it is read, so it opens the dialog once, while a separate flag
// keeps it open on later calls. Dropping the remembered numbers makes a newly opened summary work
// them out afresh.
bool take_summary_open_request(UiMemory& memory) {
  if (memory.get_or<bool>(slots::show_toolpath_summary_dialog, false)) {
    memory.remove(slots::show_toolpath_summary_dialog);
    memory.remove(slots::toolpath_summary_numbers);
    memory.set(slots::toolpath_summary_dialog_open, true);
    return true;
  }
  return memory.get_or(slots::toolpath_summary_dialog_open, false);
}

// The open flag stays set until false is stored here, so closing the dialog has to come through
// this call.
void store_summary_open(UiMemory& memory, bool open) {
  memory.set(slots::toolpath_summary_dialog_open, open);
}

// Cancelling the file dialog ends quietly; only a failed write shows a message.
void save_summary_as_text(native_dialogs::NativeDialogs& dialogs, const std::string& text) {
  const auto path = dialogs.choose_save_path("Save summary", {{"Text", {"txt"}}}, "toolpath-summary.txt");
  if (!path) return;
  const core_types::Status written = core::project_store::write_file_atomically(*path, text);
  if (!written) dialogs.message(native_dialogs::Level::error, "Save failed", written.message());
}

// There is one slot, so a second request before the first is run replaces its text.
void request_summary_save(UiMemory& memory, std::string text) {
  memory.set(slots::toolpath_summary_save_request, std::move(text));
}

void run_pending_summary_save(UiMemory& memory, native_dialogs::NativeDialogs& dialogs) {
  // Taking the text empties the slot before the dialog opens, so a cancelled or failed save is not
  // tried again on the next call.
  const auto text = memory.take(slots::toolpath_summary_save_request);
  if (text) save_summary_as_text(dialogs, *text);
}

}  // namespace app::toolpaths_tab
