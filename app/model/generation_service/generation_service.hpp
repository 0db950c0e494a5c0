#pragma once
// The one place the application gets toolpath bodies from. Panels, the
// canvas preview bake, the simulator, start-point picks and saving all ask
// here, so a body made for one is a cache hit for the others.
//
// Bodies are shared immutable texts kept in process-wide least-recently-used
// caches under the keys of generation_keys.hpp. A raw or before-tabs body is
// made at most once at a time per key (single flight): later askers wait on
// that key's own mutex and then find it cached. No cache lock is held while
// a body is generated; a generator that throws caches nothing, and the next
// request generates again.
//
// Stages of a profile or pocket: the body before holding tabs (made shape by
// shape for pockets, so that editing one shape regenerates one body), then
// the tabs. Laser bodies are made elsewhere and handed on unchanged.
//
// Sections: caches and single flight; raw generation; before holding tabs;
// holding tabs; canvas preview; save time and seeding; clearing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/generation_service/generation_keys.hpp"
#include "core/gcode/pocket/composite_pocket_plan.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/document/project/project.hpp"

namespace app::generation_service {

using Body = std::shared_ptr<const std::string>;

// ---------------------------------------------------------------------------
// Caches and single flight
// ---------------------------------------------------------------------------

inline constexpr std::size_t kRawCacheCapacity = 48;
inline constexpr std::size_t kPreviewCacheCapacity = 48;
inline constexpr std::size_t kShapePocketCacheCapacity = 128;
inline constexpr std::size_t kPlanCacheCapacity = 32;
inline constexpr std::size_t kAnswerCacheCapacity = 32;

// The raw body cache's entry under the key, or nothing.
Body cached_raw_body(std::uint64_t key);
Body cached_preview_body(std::uint64_t key);
std::size_t raw_cache_size();
std::size_t preview_cache_size();
std::size_t shape_pocket_cache_size();
std::size_t composite_plan_cache_size();
std::size_t generation_lock_count();

// The body under the key from the raw cache, made by `produce` when missing,
// one generation at a time per key. What `produce` throws passes on and
// nothing is cached.
Body get_or_generate_raw(std::uint64_t key, const std::function<std::string()>& produce);

// The mutex that serialises the generation of the key; made on first use.
std::shared_ptr<std::mutex> generation_lock_for(std::uint64_t key);

// How many times a generator of the core library was run by this service
// since the program started (each body made, never a cache hit).
std::uint64_t generator_runs();

// ---------------------------------------------------------------------------
// Raw generation
// ---------------------------------------------------------------------------

// The complete body of the toolpath as export and the simulator use it.
// Never fails by value; a generator's exception passes on.
Body generate_toolpath_raw_cached(const Toolpath& toolpath, const core::project_store::Project& project);

// The body of the panel's warm-up thread: fills the cache for a toolpath
// with shapes and discards the body.
void warm_raw_gcode_cache(const Toolpath& toolpath, const core::project_store::Project& project);

// ---------------------------------------------------------------------------
// Before holding tabs
// ---------------------------------------------------------------------------

Body generate_toolpath_raw_before_cnc_tabs_cached(const Toolpath& toolpath,
                                                  const core::project_store::Project& project);

// The plan of nested pocket shapes, cached per selection state; empty for
// fewer than two shapes, other profiles or without nested subtraction.
core::gcode::composite_pocket::CompositePocketPlan get_or_compute_composite_plan(
    std::span<const std::uint64_t> shape_indices, bool subtract_nested, toolpath_model::ProfileType profile_type,
    const core::project_store::Project& project);

// The body of an end-mill inlay half, or nothing for other toolpaths.
std::optional<std::string> end_mill_inlay_body(const Toolpath& toolpath, const core::project_store::Project& project,
                                               bool preview);

bool selection_is_raised_only_cached(std::span<const std::uint64_t> shape_indices,
                                     const core::project_store::Project& project);
bool vcarve_clears_in_rows_cached(std::span<const std::uint64_t> shape_indices,
                                  const core::project_store::Project& project, bool asked);
bool clearance_mill_saves_time_unrestricted_cached(std::span<const std::uint64_t> shape_indices,
                                                   const core::project_store::Project& project);

// One pass to full depth; for shaped tips a step-over of at least 20 % of
// the cutter.
void apply_preview_adjustments(core::gcode::gcode::GCodeConfig& config);

// ---------------------------------------------------------------------------
// Holding tabs
// ---------------------------------------------------------------------------

// Whether holding tabs apply: a profile other than a pocket with tabs on.
bool cnc_tabs_apply(const Toolpath& toolpath);

std::string apply_cnc_tabs_for_generation(const Toolpath& toolpath, const core::project_store::Project& project,
                                          const std::string& before_tabs, std::uint64_t decimals, bool preview);

// Shape bodies joined into one body: blank ones are left out, and before
// every one but the first a "G0 Z" retract to the safe height, on a line
// of its own.
std::string join_shape_bodies(const std::vector<std::string_view>& bodies,
                              const core::gcode::gcode::GCodeConfig& config);

// Each selected shape's own body, blank ones left out, in selection order.
std::vector<std::pair<std::size_t, std::string>> shape_bodies(const Toolpath& toolpath,
                                                             const core::project_store::Project& project);
// The shapes that get no tabs: the nested ones when the toolpath asks so
// and has more than one shape.
std::set<std::size_t> nested_tab_skip_indices(const Toolpath& toolpath, const core::project_store::Project& project);

bool tab_placement_key_failed(std::uint64_t key);
void remember_failed_tab_placement(std::uint64_t key);

// Runs a step of the canvas's tab placement under the fault guard: a state
// whose step failed gives the empty value until it changes or the caches are
// cleared.
template <class Step>
auto tab_placement_generation_or_nothing(const Toolpath& toolpath, const core::project_store::Project& project,
                                         Step&& step) -> std::invoke_result_t<Step&> {
  using R = std::invoke_result_t<Step&>;
  const std::uint64_t key = hash_toolpath_before_cnc_tabs_key(toolpath, project);
  if (tab_placement_key_failed(key)) return R{};
  auto result = core::gcode::generation_fault::catch_generation_panic(step);
  if (result) return std::move(result).value();
  remember_failed_tab_placement(key);
  return R{};
}

// ---------------------------------------------------------------------------
// Canvas preview
// ---------------------------------------------------------------------------

// The preview body under the fault guard; empty, never cached, for a state
// that failed before.
Body generate_toolpath_canvas_preview(const Toolpath& toolpath, const core::project_store::Project& project);
// The lines a V-carve's program writes for the selected shapes it leaves
// out, found without carving (the canvas has no preview body of a V-carve
// to read them from); empty for other kinds, and when planning fails.
std::string vcarve_left_out_lines(const Toolpath& toolpath, const core::project_store::Project& project);
// The guard of the preview: `produce` runs unless the key failed before; a
// failure is remembered and gives the empty body.
Body preview_or_nothing(std::uint64_t key, const std::function<Body()>& produce);
Body generate_toolpath_raw_gfx_preview_cached(const Toolpath& toolpath, const core::project_store::Project& project);
Body get_or_generate_gfx_preview_raw_gcode(std::uint64_t key, const Toolpath& toolpath,
                                           const core::project_store::Project& project,
                                           const std::string& before_tabs);
// Whether the preview's adjusted settings equal the raw ones, so the preview
// body is the raw body.
bool raw_gcode_matches_gfx_preview_config(const Toolpath& toolpath, const core::project_store::Project& project);

// ---------------------------------------------------------------------------
// Save time and seeding
// ---------------------------------------------------------------------------

struct BodyWithNotes {
  Body body;
  std::vector<std::string> notes;  // what became of leads, in the project unit
};

// The panel's save: the body with the lead notes of this generation. The
// toolpath's raw, before-tabs and preview entries are dropped first, so the
// stages that write leads run again and the notes are complete.
BodyWithNotes generate_toolpath_raw_cached_with_lead_warnings(const Toolpath& toolpath,
                                                              const core::project_store::Project& project);

// Puts a stored body where generation will look for it; never replaces.
void seed_raw_gcode_cache_from_toolpath(const Toolpath& toolpath, const core::project_store::Project& project);

// A copy of a laser toolpath's body under the fault guard; empty for a state
// that failed before.
std::string laser_gcode_on_ui_thread(const Toolpath& toolpath, const core::project_store::Project& project);

// ---------------------------------------------------------------------------
// Clearing
// ---------------------------------------------------------------------------

// Empties every body, plan and answer cache (also the bodies saving posted)
// and the failed-key sets, and drops the per-key mutexes no generation
// holds.
void clear_caches();

}  // namespace app::generation_service
