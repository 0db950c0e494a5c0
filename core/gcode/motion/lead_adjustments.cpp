/*
 * Collects, per thread, what happened to leads while toolpaths are generated, and turns a record
 * into warning texts. Records and placed leads pile up in two lists until a caller takes or clears
 * them, while the shape name stays until it is replaced or reset. Since the storage belongs to the
 * thread, a worker's records reach another thread's list only by being taken and replayed there.
 */
#include "core/gcode/motion/lead_adjustments.hpp"

#include <utility>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::ramp {

namespace {
thread_local std::vector<LeadAdjustments> tls_adjustments;
thread_local std::optional<std::string> tls_shape_name;
thread_local std::vector<PlacedLead> tls_placed_leads;
}  // namespace

void record_placed_lead(PlacedLead lead) { tls_placed_leads.push_back(lead); }

// Exchanging with an empty list makes the emptiness certain, which a plain move would not promise,
// so the next generation starts from nothing.
std::vector<PlacedLead> take_placed_leads() { return std::exchange(tls_placed_leads, {}); }

void record_lead_adjustments(LeadAdjustments record) {
  if (record.lead_in_shortened || record.lead_out_shortened || record.lead_in_omitted || record.lead_out_omitted) {
    tls_adjustments.push_back(std::move(record));
  }
}

std::vector<LeadAdjustments> take_lead_adjustments() { return std::exchange(tls_adjustments, {}); }

void replay_lead_adjustments(std::vector<LeadAdjustments> records) {
  // Unlike record_lead_adjustments, this does not filter, as records taken from another list have
  // passed that test already.
  for (LeadAdjustments& r : records) tls_adjustments.push_back(std::move(r));
}

void clear_lead_adjustments() {
  tls_adjustments.clear();
  tls_placed_leads.clear();
  tls_shape_name.reset();
}

std::vector<std::string> LeadAdjustments::warning_messages(std::string_view units, std::uint64_t decimals) const {
  const std::string prefix = shape_name ? *shape_name + ": " : std::string();
  const auto reduced = [&](const char* which, float applied) {
    std::string text = prefix + which + " length reduced from ";
    gcode::append_length(text, requested_length, decimals);
    text += " to ";
    gcode::append_length(text, applied, decimals);
    text += ' ';
    text += units;
    text += " (profile clearance).";
    return text;
  };
  std::vector<std::string> out;
  // Omission is tested before shortening, so a lead-in yields one text at most, and following the
  // path is the more specific cause.
  if (lead_in_omitted && lead_in_follows_path) {
    out.push_back(prefix +
                  "Lead-in follows the cut path and was omitted (using ramp/plunge entry). Try an angle above 90\xC2\xB0 "
                  "to sit more inward at a corner.");
  } else if (lead_in_omitted) {
    out.push_back(prefix +
                  "Lead-in could not be placed without gouging the profile and was omitted (using ramp/plunge entry).");
  } else if (lead_in_shortened) {
    out.push_back(reduced("Lead-in", lead_in_length));
  }
  // A lead-out that was not asked for gives no omission text, even if its omitted flag is set.
  if (lead_out_omitted && lead_out_enabled && lead_out_follows_path) {
    out.push_back(prefix +
                  "Lead-out follows the cut path and was omitted. Try an angle above 90\xC2\xB0 to sit more inward at a "
                  "corner.");
  } else if (lead_out_omitted && lead_out_enabled) {
    out.push_back(prefix + "Lead-out could not be placed without gouging the profile and was omitted.");
  } else if (lead_out_shortened && !lead_out_omitted) {
    out.push_back(reduced("Lead-out", lead_out_length));
  }
  return out;
}

const std::optional<std::string>& lead_shape_name() { return tls_shape_name; }

void set_lead_shape_name(std::optional<std::string> name) { tls_shape_name = std::move(name); }

}  // namespace core::gcode::ramp
