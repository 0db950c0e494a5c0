/*
 * Keeps, separately for each thread, a list of shortened or omitted leads and a current shape
 * name. Records taken on one thread can be replayed into the list of another.
 */
#include "core/gcode/lead_adjustments.hpp"

#include <utility>

namespace core::gcode::ramp {

namespace {
thread_local std::vector<LeadAdjustments> tls_adjustments;
thread_local std::optional<std::string> tls_shape_name;
}  // namespace

void record_lead_adjustments(LeadAdjustments record) {
  if (record.lead_in_shortened || record.lead_out_shortened || record.lead_in_omitted || record.lead_out_omitted) {
    tls_adjustments.push_back(std::move(record));
  }
}

// Leaves the list empty, so a second take returns nothing.
std::vector<LeadAdjustments> take_lead_adjustments() { return std::exchange(tls_adjustments, {}); }

// Appends without the filter used when recording.
void replay_lead_adjustments(std::vector<LeadAdjustments> records) {
  for (LeadAdjustments& r : records) tls_adjustments.push_back(std::move(r));
}

void clear_lead_adjustments() {
  tls_adjustments.clear();
  tls_shape_name.reset();
}

const std::optional<std::string>& lead_shape_name() { return tls_shape_name; }

void set_lead_shape_name(std::optional<std::string> name) { tls_shape_name = std::move(name); }

}  // namespace core::gcode::ramp
