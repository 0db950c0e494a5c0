/*
 * Works out the texts and enabled states of the sheet controls from the project, the interface
 * memory and the reason a sheet switch is refused. The label, size, hover and menu functions only
 * compute values. The rename functions keep their state in one memory slot, and finish_rename
 * hands the typed name on as a queued request, so the project isn't changed here.
 */
#include "app/model/sheets/sheet_panel_rules.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "app/model/screen_state/dialog_flags.hpp"
#include "app/model/sheets/sheet_requests.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "core_types/units.hpp"

namespace app::sheets {

using ui_memory::Id;

namespace {

// One decimal, as "{:.1}" writes it; "nan" or "inf" never reach a label.
std::string one_decimal(float value) {
  if (!std::isfinite(value)) return "0.0";
  // The largest float has 39 digits before the point, so with a sign and one decimal it takes 42
  // characters and fits.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<double>(value),
                                    std::chars_format::fixed, 1);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string sheet_position_label(const core::project_store::Project& project) {
  return "Sheet " + std::to_string(project.active_index() + 1) + " of " + std::to_string(project.sheet_count()) +
         " \u00b7 " + project.sheet_name(project.active_index()).value_or(std::string());
}

std::string sheet_size_text(const core::project_store::Project& project, std::size_t index) {
  if (project.machine_type == core_types::machine::MachineType::LaserCutter) return {};
  if (index >= project.sheets().size()) return {};
  const auto& sheet = project.sheets()[index];
  const bool active = index == project.active_index();
  // The active sheet's size is read through the project, another sheet's from its own entry.
  const float width = active ? project.width() : sheet.width;
  const float height = active ? project.height() : sheet.height;
  return one_decimal(width) + " \u00d7 " + one_decimal(height) + " " +
         std::string(core_types::units::short_name(project.unit));
}

std::string_view row_hover_text(bool active_row, std::optional<std::string_view> reason) {
  if (!active_row && reason) return *reason;
  return kRowHint;
}

std::optional<RenameState> rename_state(const ui_memory::UiMemory& memory) {
  return memory.get<RenameState>(slots::sheet_tabs_rename);
}

void store_rename_state(ui_memory::UiMemory& memory, const std::optional<RenameState>& state) {
  if (state) {
    memory.set(slots::sheet_tabs_rename, *state);
  } else {
    memory.remove(slots::sheet_tabs_rename);
  }
}

void finish_rename(ui_memory::UiMemory& memory, const RenameState& state, bool escape_pressed) {
  if (!escape_pressed) issue(memory, request::Rename{state.sheet, state.text});
  memory.set(slots::escape_consumed, true);
  memory.remove(slots::sheet_tabs_rename);
}

RowMenuState row_menu_state(std::size_t index, std::size_t sheet_count, std::size_t active,
                            std::optional<std::string_view> reason) {
  RowMenuState state;
  // A duplicate becomes the active sheet, so it is refused whenever a switch is.
  state.duplicate = !reason;
  state.move_up = index > 0;
  // Adding to the index rather than subtracting from the count keeps this right for a count of 0.
  state.move_down = index + 1 < sheet_count;
  // The last sheet stays. With three sheets, sheet 0 active and a reason set, row 1 can be deleted
  // but row 0 can't.
  state.remove = sheet_count >= 2 && (!reason || index != active);
  return state;
}

}  // namespace app::sheets
