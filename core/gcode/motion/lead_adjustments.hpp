#pragma once
// What became of the leads of closed profiles during one generation, kept
// per thread: each thread has its own list of records and its own name of
// the shape being generated, never shared and never locked. Work handed to
// another thread takes the caller's shape name along and hands its records
// back with its result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::gcode::ramp {

// One closed contour whose leads were shortened or left out.
struct LeadAdjustments {
  std::optional<std::string> shape_name;  // the thread's shape name when the record was made
  float requested_length = 0.0f;
  float lead_in_length = 0.0f;   // applied; 0 when none
  float lead_out_length = 0.0f;  // applied; 0 when none
  bool lead_in_enabled = false;
  bool lead_out_enabled = false;
  bool lead_in_shortened = false;
  bool lead_out_shortened = false;
  bool lead_in_omitted = false;
  bool lead_out_omitted = false;
  bool lead_in_follows_path = false;   // the omitted lead-in would have run along the contour
  bool lead_out_follows_path = false;  // the omitted lead-out would have run along the contour
  bool operator==(const LeadAdjustments&) const = default;

  // The texts that tell the user what happened, at most one for the lead-in
  // and one for the lead-out, each prefixed "{shape name}: " when the record
  // has a name. Lengths carry `decimals` digits and are followed by `units`.
  std::vector<std::string> warning_messages(std::string_view units, std::uint64_t decimals) const;
};

// Adds the record to this thread's list when a lead was shortened or left
// out; a record of leads cut in full is dropped.
void record_lead_adjustments(LeadAdjustments record);

// This thread's list, moved out; the list is left empty.
std::vector<LeadAdjustments> take_lead_adjustments();

// Appends records (from a worker) to this thread's list, in their order.
void replay_lead_adjustments(std::vector<LeadAdjustments> records);

// One lead as it is cut at depth, from its first point to its last.
struct PlacedLead {
  double from_x = 0.0, from_y = 0.0;
  double to_x = 0.0, to_y = 0.0;
  bool lead_out = false;
  bool operator==(const PlacedLead&) const = default;
};

// This thread's list of the leads placed since it was last taken or
// cleared: the generation of a selection checks them against its other
// shapes.
void record_placed_lead(PlacedLead lead);
std::vector<PlacedLead> take_placed_leads();

// Empties this thread's lists (adjustments and placed leads) and forgets its
// shape name.
void clear_lead_adjustments();

// The name of the shape this thread is generating, if any.
const std::optional<std::string>& lead_shape_name();
void set_lead_shape_name(std::optional<std::string> name);

// Sets this thread's shape name for the life of the scope and forgets it
// when the scope ends, however it ends.
class LeadShapeNameScope {
 public:
  explicit LeadShapeNameScope(std::optional<std::string> name) { set_lead_shape_name(std::move(name)); }
  ~LeadShapeNameScope() { set_lead_shape_name(std::nullopt); }
  LeadShapeNameScope(const LeadShapeNameScope&) = delete;
  LeadShapeNameScope& operator=(const LeadShapeNameScope&) = delete;
};

}  // namespace core::gcode::ramp
