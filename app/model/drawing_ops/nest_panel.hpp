#pragma once
// The Nest Parts panel's state and everything it decides without a window:
// the draft kept under "nest_panel_draft", reading its texts, the plan key,
// starting and cancelling background plans, and the texts and switches the
// panel shows. The panel's drawing is in app/ui/drawing_ops/nest_menu.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/nest_apply.hpp"
#include "app/model/drawing_ops/nest_prepare.hpp"
#include "app/model/drawing_ops/nest_runner.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"

namespace app::drawing_ops {

// A run that ends sooner than this never shows the progress row.
inline constexpr std::chrono::milliseconds kNestProgressDelay{150};

struct NestPreview {
  PlanKey key;
  std::shared_ptr<const NestPlan> plan;
};

// The panel's record. Copies share the runner and the plans.
struct NestDraft {
  IndexList parts_at_open;
  std::string copies_text = "1";
  std::string gap_text;
  std::string margin_text;
  std::optional<NestPreview> preview;
  std::optional<RunningPlan> running;
  bool all_shapes = false;
  bool true_shape = true;
  bool keep_clear = true;
  bool parts_in_holes = false;
  bool new_sheets = false;
  std::uint8_t rotation = 0;
  std::uint8_t start_corner = 0;
  // Owns the planning threads; they are cancelled and joined when the last
  // copy of the record goes.
  std::shared_ptr<NestPlanRunner> runner;
};

// 3 decimals, then trailing zeros and a trailing point dropped: 7.000 → "7",
// 0.300 → "0.3", 7.350 → "7.35".
std::string fmt_len(float value);

// "+"? digits, trimmed; valid from 1 to 999.
std::optional<std::size_t> parse_copies(std::string_view text);
// A decimal number, trimmed; valid when finite and not negative.
std::optional<float> parse_spacing(std::string_view text);

// The largest diameter of the non-laser tools of the stored toolpaths that
// cut any of the shapes (all shapes when none are given) plus 1.0 mm or
// 0.04 in; 7.0 or 0.3 without such a tool.
float default_nest_gap(const core::project_store::Project& project, const IndexList& selection);

// A new record for the selection (all shapes when it is empty), replacing
// any earlier one, whose run is cancelled.
void open_nest_panel(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                     const IndexList& selection, NestPacker packer = default_nest_packer());

// Sets the cancel flag of the stored record's run, if any.
void cancel_nest_run(const ui_memory::UiMemory& memory);

// The shapes the panel would nest: every shape off keep-out layers with "All
// shapes", else the selection, or the shapes at opening when it is empty.
IndexList nest_candidates(const core::project_store::Project& project, const NestDraft& draft,
                          const IndexList& selection);

struct ParsedNestInputs {
  std::size_t copies = 1;
  float gap = 0.0f;
  float margin = 0.0f;
  bool copies_valid = false;
  bool spacing_valid = false;
};
ParsedNestInputs parse_nest_inputs(const NestDraft& draft);

PlanKey nest_plan_key(const core::project_store::Project& project, const IndexList& candidates,
                      const NestOptions& options);

// What one frame of the panel shows, decided before anything is drawn.
struct NestFrame {
  IndexList candidates;
  ParsedNestInputs inputs;
  PlanKey key;
  std::optional<std::string> error;  // a run's failure, this frame
  bool current = false;              // the preview was planned for the present key
  bool busy = false;
  bool progress_shown = false;
  bool ready = false;
  std::shared_ptr<const NestPlan> plan;  // the preview's plan, else an empty one
  bool nest_enabled = false;
};

// One frame's planning: a stale preview starts a run for the present key
// (cancelling one for an older key); a finished run becomes the preview.
// `now` is the frame's instant on the runner's clock.
NestFrame step_nest_panel(NestDraft& draft, const core::project_store::Project& project, const IndexList& selection,
                          NestClock::time_point now);

// "{n} part" / "{n} parts".
std::string count_text(std::size_t n, std::string_view singular, std::string_view plural);

// The Preview group's texts for a ready plan.
std::string nest_fit_text(const NestFrame& frame, std::size_t copies);
bool offers_new_sheets(const NestDraft& draft, const NestPlan& plan);
std::optional<std::string> added_sheets_text(const NestPlan& plan);
std::vector<std::string> leftover_warnings(const NestPlan& plan);
// The Parts group's count, or its warning when there is nothing to nest.
std::string parts_text(const NestFrame& frame);
// The Spacing group's warning, if any.
std::optional<std::string> spacing_warning(const ParsedNestInputs& inputs);
std::string material_text(const core::project_store::Project& project);
std::string_view corner_name(std::uint8_t corner);

// "Nest": applies the plan, rebuilds the interface toolpaths, marks the
// project changed and closes the panel. False when the frame does not allow
// it.
bool nest_now(ui_memory::UiMemory& memory, core::project_store::ProjectStore& store,
              toolpath_sync::ToolpathStore& toolpaths, const NestFrame& frame, const ShapeTurner& turner);

// Closes the panel, cancelling its run.
void close_nest_panel(ui_memory::UiMemory& memory);

}  // namespace app::drawing_ops
