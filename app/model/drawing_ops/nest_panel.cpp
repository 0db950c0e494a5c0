/*
 * Turns the Nest panel's stored draft into background plans, texts and finally an applied nest.
 * Each call of step_nest_panel reads the draft's inputs, builds a key from everything the plan
 * depends on, and compares it with the keys of the preview and of the run to decide whether to
 * keep, cancel, start or collect a plan. It changes only the draft it is given, so the caller has
 * to store that draft again. A stored draft begins with open_nest_panel, and nest_now acts on the
 * frame a step returned, then closes the panel.
 */
#include "app/model/drawing_ops/nest_panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

#include "app/model/base/number_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core_types/blank_text.hpp"
#include "core_types/number_text.hpp"

namespace app::drawing_ops {

namespace {

using core_types::units::Unit;
using ui_memory::Id;

// One shared plan without parts, so a frame from step_nest_panel has a plan to read even before
// the first preview.
const std::shared_ptr<const NestPlan>& empty_plan() {
  static const std::shared_ptr<const NestPlan> plan = std::make_shared<const NestPlan>();
  return plan;
}

std::string whole(std::size_t n) { return std::to_string(n); }

}  // namespace

std::string fmt_len(float value) {
  std::string out;
  if (!core_types::number_text::append_fixed(out, value, 3)) return out;
  // Zeros are dropped only behind a point; otherwise "600" would shrink to "6".
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    // The loop above stops at the point, so 10.000 has become "10." here and keeps the zero of its
    // whole part.
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  return out;
}

std::optional<std::size_t> parse_copies(std::string_view text) {
  text = core_types::blank_text::trim(text);
  // Takes off a single plus: "+12" reads as 12, while "++2" fails at the digit test and a lone "+"
  // is empty on the next line.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::size_t digit = static_cast<std::size_t>(c - '0');
    // Tested before multiplying, because an unsigned value would wrap around and a very long
    // number could land between 1 and 999.
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < 1 || value > 999) return std::nullopt;
  return value;
}

std::optional<float> parse_spacing(std::string_view text) {
  const std::optional<float> value = number_text::read_trimmed_number(text);
  // Negative zero passes, since -0.0 is not less than 0.0.
  if (!value || !std::isfinite(*value) || *value < 0.0f) return std::nullopt;
  return value;
}

float default_nest_gap(const core::project_store::Project& project, const IndexList& selection) {
  // Indices of the shapes that count; a toolpath's tool is considered as soon as one of its shapes
  // is among them.
  std::unordered_set<std::uint64_t> shapes;
  if (selection.empty()) {
    for (std::size_t i = 0; i < project.drawing().shapes().size(); ++i) shapes.insert(i);
  } else {
    shapes.insert(selection.begin(), selection.end());
  }
  std::optional<float> largest;
  for (const auto& [name, toolpath] : project.toolpaths()) {
    const core::project_store::ToolInfo* tool = core::project_store::tool_of(toolpath.params);
    if (tool == nullptr) continue;
    const bool cuts = std::any_of(toolpath.shape_indices.begin(), toolpath.shape_indices.end(),
                                  [&](std::uint64_t i) { return shapes.count(i) != 0; });
    // A tool without a usable diameter is passed over, so a toolpath with diameter 0 leaves the
    // default gap in place.
    if (!cuts || !std::isfinite(tool->diameter) || !(tool->diameter > 0.0f)) continue;
    if (!largest || tool->diameter > *largest) largest = tool->diameter;
  }
  const bool inch = project.unit == Unit::Inch;
  if (!largest) return inch ? 0.3f : 7.0f;
  // A 6 mm tool gives 7, a 0.25 in tool gives 0.29.
  return *largest + (inch ? 0.04f : 1.0f);
}

void open_nest_panel(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                     const IndexList& selection, NestPacker packer) {
  // The old run's flag is reached through the stored record, so this must come before the record
  // is replaced. A cancelled run also lets the old runner join its threads sooner.
  cancel_nest_run(memory);
  NestDraft draft;
  // Kept so that clearing the selection later still leaves the panel with shapes to nest.
  draft.parts_at_open = selection;
  draft.all_shapes = selection.empty();
  draft.gap_text = fmt_len(default_nest_gap(project, selection));
  draft.margin_text = fmt_len(project.unit == Unit::Inch ? 0.4f : 10.0f);
  draft.runner = std::make_shared<NestPlanRunner>(std::move(packer));
  memory.remove(slots::nest_panel_draft);
  memory.set(slots::nest_panel_draft, std::move(draft));
}

// A const memory is enough: the draft read here is a copy, but its cancel flag is shared with the
// running plan. The record itself stays as it was.
void cancel_nest_run(const ui_memory::UiMemory& memory) {
  if (const std::optional<NestDraft> draft = memory.get<NestDraft>(slots::nest_panel_draft)) {
    if (draft->running && draft->running->cancel) draft->running->cancel->store(true);
  }
}

IndexList nest_candidates(const core::project_store::Project& project, const NestDraft& draft,
                          const IndexList& selection) {
  if (draft.all_shapes) {
    IndexList all;
    const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      if (!on_keep_out_layer(project, shapes[i])) all.push_back(i);
    }
    return all;
  }
  // The live selection wins over the one at opening and is passed on in its own order.
  return selection.empty() ? draft.parts_at_open : selection;
}

ParsedNestInputs parse_nest_inputs(const NestDraft& draft) {
  ParsedNestInputs out;
  const std::optional<std::size_t> copies = parse_copies(draft.copies_text);
  const std::optional<float> gap = parse_spacing(draft.gap_text);
  const std::optional<float> margin = parse_spacing(draft.margin_text);
  // Unreadable texts fall back to one copy and no spacing, so planning can go on, while the two
  // flags keep Nest disabled.
  out.copies = copies.value_or(1);
  out.copies_valid = copies.has_value();
  out.gap = gap.value_or(0.0f);
  out.margin = margin.value_or(0.0f);
  out.spacing_valid = gap && margin;
  return out;
}

PlanKey nest_plan_key(const core::project_store::Project& project, const IndexList& candidates,
                      const NestOptions& options) {
  PlanKey key;
  key.parts = candidates;
  const std::vector<core::drawing::Shape>& shapes = project.drawing().shapes();
  // With keep-clear or active keep-outs, shapes that are not being nested also matter, so a change
  // to one of them has to make the plan stale. Otherwise only the candidates' revisions count.
  if (options.keep_clear || project.keep_out_active()) {
    for (const core::drawing::Shape& shape : shapes) key.revisions.push_back(shape.geometry_revision);
  } else {
    for (std::size_t index : candidates) {
      // An index past the end adds no revision, though it stays in key.parts.
      if (index < shapes.size()) key.revisions.push_back(shapes[index].geometry_revision);
    }
  }
  key.options = options;
  key.sheet = nest_sheet_rectangle(project.width(), project.height(), project.reference_point);
  return key;
}

NestFrame step_nest_panel(NestDraft& draft, const core::project_store::Project& project, const IndexList& selection,
                          NestClock::time_point now) {
  NestFrame frame;
  // Corrected in the draft itself and before the key is built. Turning true shape on again
  // therefore doesn't bring rotation 3 back.
  if (!draft.true_shape && draft.rotation == 3) draft.rotation = 2;
  if (!draft.true_shape) draft.parts_in_holes = false;
  frame.candidates = nest_candidates(project, draft, selection);
  frame.inputs = parse_nest_inputs(draft);

  NestOptions options;
  options.copies = frame.inputs.copies;
  options.gap = frame.inputs.gap;
  options.margin = frame.inputs.margin;
  options.true_shape = draft.true_shape;
  options.keep_clear = draft.keep_clear;
  options.parts_in_holes = draft.parts_in_holes && draft.true_shape;
  options.new_sheets = draft.new_sheets;
  options.rotation = draft.rotation;
  options.start_corner = draft.start_corner;
  frame.key = nest_plan_key(project, frame.candidates, options);

  if (!(draft.preview && draft.preview->key == frame.key)) {
    // A run for an older key would deliver a plan nobody asked for any more, so it is told to stop
    // and dropped before a new one starts.
    if (draft.running && !(draft.running->key == frame.key)) {
      draft.running->cancel->store(true);
      draft.running.reset();
    }
    if (!draft.running) {
      if (!draft.runner) draft.runner = std::make_shared<NestPlanRunner>();
      // prepare_nest is evaluated here, on the caller's thread; the runner gets its result
      // together with the key that later identifies the run.
      draft.running = draft.runner->start(prepare_nest(project, frame.candidates, options), frame.key, now);
    }
    if (std::optional<PlanOutcome> outcome = draft.running->take()) {
      if (const auto* plan = std::get_if<std::shared_ptr<const NestPlan>>(&*outcome)) {
        draft.preview = NestPreview{frame.key, *plan};
      } else {
        // The error lasts for this frame only: the run is dropped below and the preview still
        // doesn't match, so the next step starts another run.
        frame.error = std::get<std::string>(*outcome);
      }
      draft.running.reset();
    }
  }

  // Compared again because the preview may have been replaced just above.
  frame.current = draft.preview && draft.preview->key == frame.key;
  frame.busy = !frame.error && !frame.current;
  frame.progress_shown = frame.busy && draft.running && now - draft.running->started >= kNestProgressDelay;
  // A stale preview stays visible until its successor arrives; only nest_enabled insists on a
  // current one.
  frame.plan = draft.preview ? draft.preview->plan : empty_plan();
  frame.ready = frame.inputs.copies_valid && frame.inputs.spacing_valid && !frame.plan->parts.empty();
  // The first sheet may be empty while added sheets hold parts, so both are looked at.
  const bool places_something =
      !frame.plan->placements.empty() ||
      std::any_of(frame.plan->sheet_placements.begin(), frame.plan->sheet_placements.end(),
                  [](const std::vector<core::nesting::Placement>& sheet) { return !sheet.empty(); });
  frame.nest_enabled = frame.current && frame.ready && places_something;
  return frame;
}

std::string count_text(std::size_t n, std::string_view singular, std::string_view plural) {
  return whole(n) + " " + std::string(n == 1 ? singular : plural);
}

std::string nest_fit_text(const NestFrame& frame, std::size_t copies) {
  const std::size_t total = copies * frame.plan->parts.size();
  std::string percent;
  // 0.126 becomes 12.6 and is written as "13".
  if (!core_types::number_text::append_fixed(percent, frame.plan->used_fraction * 100.0, 0)) percent = "0";
  return whole(frame.plan->placements.size()) + " of " + count_text(total, "part", "parts") + " fit \u00b7 " +
         percent + "% of the material used";
}

bool offers_new_sheets(const NestDraft& draft, const NestPlan& plan) {
  // An option already on stays offered: once new sheets take the copies there may be no NoRoom
  // entry left to show it.
  return draft.new_sheets ||
         std::any_of(plan.unplaced.begin(), plan.unplaced.end(), [](const core::nesting::UnplacedCopy& entry) {
           return entry.reason == core::nesting::UnplacedReason::NoRoom;
         });
}

std::optional<std::string> added_sheets_text(const NestPlan& plan) {
  if (plan.sheet_placements.empty()) return std::nullopt;
  std::size_t placed = 0;
  for (const auto& sheet : plan.sheet_placements) placed += sheet.size();
  return "+ " + count_text(placed, "part", "parts") + " on " +
         count_text(plan.sheet_placements.size(), "new sheet", "new sheets");
}

std::vector<std::string> leftover_warnings(const NestPlan& plan) {
  std::size_t own = 0;
  std::size_t copies = 0;
  // Copy 0 is the part already on the drawing, higher numbers are copies still to be added.
  // Entries with copies 0, 0 and 1 give two parts and one copy.
  for (const core::nesting::UnplacedCopy& entry : plan.leftover) (entry.copy == 0 ? own : copies) += 1;
  std::vector<std::string> out;
  if (own > 0) {
    out.push_back("\u26a0 " + count_text(own, "part", "parts") + ", too big for the space left will stay where " +
                  (own == 1 ? "it is." : "they are."));
  }
  if (copies > 0) out.push_back("\u26a0 " + count_text(copies, "copy", "copies") + " that don't fit won't be added.");
  return out;
}

std::string parts_text(const NestFrame& frame) {
  if (frame.candidates.empty()) return "\u26a0 Select the parts to nest on the canvas.";
  // The part count belongs to the plan shown, which may be older than the candidates counted
  // beside it.
  return count_text(frame.plan->parts.size(), "part", "parts") + " from " +
         count_text(frame.candidates.size(), "shape", "shapes");
}

std::optional<std::string> spacing_warning(const ParsedNestInputs& inputs) {
  // Spacing is tested first, so it is the one reported when both inputs are wrong.
  if (!inputs.spacing_valid) return "\u26a0 Gap and margin must be zero or more.";
  if (!inputs.copies_valid) return "\u26a0 Copies must be a whole number from 1 to 999.";
  return std::nullopt;
}

std::string material_text(const core::project_store::Project& project) {
  return "Material " + fmt_len(project.width()) + " \u00d7 " + fmt_len(project.height()) + " " +
         std::string(core_types::units::short_name(project.unit));
}

std::string_view corner_name(std::uint8_t corner) {
  switch (corner) {
    case 1:
      return "Bottom right";
    case 2:
      return "Top left";
    case 3:
      return "Top right";
    // Covers 0, the draft's initial corner, and values above 3.
    default:
      return "Bottom left";
  }
}

bool nest_now(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
              toolpath_sync::ToolpathStore& toolpaths, const NestFrame& frame, const ShapeTurner& turner) {
  // The key is not compared again here, so the frame must come from a step made on the project as
  // it is now.
  if (!frame.nest_enabled) return false;
  // The nest moves the project's toolpaths with their shapes and the store
  // is rebuilt from them: they must first hold what the interface holds.
  toolpath_sync::save_toolpaths_to_project(store, toolpaths);
  apply_nest(store.project, *frame.plan, turner);
  // The interface toolpaths still describe the project before the nest until they are rebuilt
  // here.
  toolpath_sync::sync_project_toolpaths(store, toolpaths);
  project_screen::finish_edit(store.project, memory, project_screen::Changed::toolpaths);
  close_nest_panel(memory);
  return true;
}

void close_nest_panel(ui_memory::UiMemory& memory) {
  // Has to precede the removal, after which the run's flag can no longer be found through memory.
  cancel_nest_run(memory);
  memory.remove(slots::nest_panel_draft);
}

}  // namespace app::drawing_ops
