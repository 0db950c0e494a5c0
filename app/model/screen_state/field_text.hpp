#pragma once
// Number texts of the project screen's fields: a typed number rewritten
// with a fixed count of decimals, and the fillet tool's notice when a
// corner could not take the radius asked for.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "core_types/units.hpp"

namespace app::project_screen {

// The text read as a 32-bit float and written with exactly `decimals`
// decimals (rounded, no exponent); a text that is not a number comes back
// unchanged.
std::string format_to_n_decimals(std::string_view text, std::size_t decimals);

// Decimals of lengths in drafting forms and notices: 3 in millimetre
// projects, 4 in inch projects.
std::size_t length_decimals(core_types::units::Unit unit);

// When the applied radius falls short of the requested one by more than
// 0.001 (project units), stores the notice under "fillet_error_message" and
// asks for a repaint; otherwise does nothing.
void notify_if_fillet_clamped(ui_memory::UiMemory& memory, core_types::units::Unit unit, float requested,
                              float applied);

}  // namespace app::project_screen
