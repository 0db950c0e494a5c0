/*
 * Rewrites typed numbers as fixed-decimal text and words the fillet notice. Both format through
 * append_fixed but treat its failure differently: a field gets its own text back, while the notice
 * is dropped.
 */
#include "app/model/screen_state/field_text.hpp"

#include "app/model/base/number_text.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core_types/number_text.hpp"

namespace app::project_screen {

std::string format_to_n_decimals(std::string_view text, std::size_t decimals) {
  const std::optional<float> value = number_text::read_number(text);
  if (!value) return std::string(text);
  std::string out;
  if (!core_types::number_text::append_fixed(out, *value, decimals)) return std::string(text);
  return out;
}

std::size_t length_decimals(core_types::units::Unit unit) {
  return unit == core_types::units::Unit::Inch ? 4 : 3;
}

void notify_if_fillet_clamped(ui_memory::UiMemory& memory, core_types::units::Unit unit, float requested,
                              float applied) {
  // Written as a negated greater-than so that a NaN radius returns here too. 5.0 against 4.9995
  // differs by about 0.0005 and stays silent.
  if (!(requested - applied > 0.001f)) return;
  const std::size_t decimals = length_decimals(unit);
  const std::string unit_text = unit == core_types::units::Unit::Inch ? "in" : "mm";
  std::string requested_text;
  std::string applied_text;
  // Both texts are finished before the slot is written, so a failed format leaves an earlier
  // message as it was.
  if (!core_types::number_text::append_fixed(requested_text, requested, decimals) ||
      !core_types::number_text::append_fixed(applied_text, applied, decimals)) {
    return;
  }
  memory.set<std::string>(slots::fillet_error_message,
                          "Requested " + requested_text + " " + unit_text + " was limited to " + applied_text + " " +
                              unit_text + " for that corner.");
  repaint_signal::request_repaint();
}

}  // namespace app::project_screen
