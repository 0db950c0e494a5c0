/*
 * Carries a simulator load from its start to the applied result. The try_begin functions copy the
 * input and start a thread, where load_all or load_one generates the bodies and summarise turns
 * them into segments, bounds, an estimate and warnings. run_guarded stores the outcome in the
 * shared job, and poll_simulator_load later takes it out and applies it to the interface's memory.
 * The job slot in that memory doubles as the sign that a load is running, so it is filled only
 * after the thread has started and emptied on completion or cancel.
 */
#include "app/model/sim/sim_load.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <list>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/sim/body_join.hpp"
#include "app/model/sim/body_reader.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/simplify.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_list.hpp"
#include "core/gcode/passes/keep_out.hpp"
#include "core/gcode/saving/format_toolpaths_for_saving.hpp"
#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/text/time_estimate.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/shapes/shape_queries.hpp"

namespace app::sim {

namespace {

using core::project_store::Project;
using toolpath_model::Toolpath;
using ui_memory::Id;

constexpr std::string_view kGenerating = "Generating toolpaths\u2026";
constexpr std::string_view kGeneratingOne = "Generating toolpath\u2026";
constexpr std::string_view kPreparingOne = "Preparing toolpath\u2026";
constexpr std::string_view kParsing = "Parsing toolpath\u2026";

bool is_laser_machine(const Project& project) {
  return project.machine_type == core_types::machine::MachineType::LaserCutter;
}

bool is_inch(const Project& project) { return project.unit == core_types::units::Unit::Inch; }

// An exception_ptr can be read only by throwing it again. The pointer must not be null, which
// load_all checks before calling.
std::string fault_text(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown fault";
  }
}

std::string thread_refused(std::string_view what) {
  return "The toolpaths could not be loaded into the simulator because the system would not start another thread (" +
         std::string(what) + "). Close other programs and try again.";
}

// The cutter in force before any tool comment: the first stored non-laser
// toolpath's tool.
float initial_tool_diameter(const Project& project) {
  for (const auto& [name, stored] : project.toolpaths()) {
    if (std::holds_alternative<core::project_store::LaserParams>(stored.params)) continue;
    if (const auto tool = stored.tool(); tool) return tool.value().diameter;
  }
  return 3.175f;
}

// The depth is forced to zero or below, so a finish depth of 5 or -5 both give z -5. Indices past
// the end of the drawing and shapes without a drill position are skipped.
std::vector<Vec3> drill_points_of(const Toolpath& toolpath, const Project& project) {
  std::vector<Vec3> points;
  if (!toolpath.is_drill() || toolpath.shape_indices.empty()) return points;
  const auto& shapes = project.drawing().shapes();
  for (const std::uint64_t index : toolpath.shape_indices) {
    if (index >= shapes.size()) continue;
    if (const auto xy = core::drawing::shape_drill_xy(shapes[index])) {
      points.push_back(Vec3{xy->x, xy->y, -std::fabs(toolpath.finish_depth)});
    }
  }
  return points;
}

// Declared ahead because backdrop_bounds uses it before its definition.
void unite(std::optional<std::array<float, 4>>& into, const std::optional<std::array<float, 4>>& box);

// The image backdrop of a laser raster toolpath: the rectangles of the
// raster images among its shapes, else its stored raster bounds.
std::optional<std::array<float, 4>> backdrop_bounds(const Toolpath& toolpath, const Project& project) {
  if (!toolpath.is_laser() || !toolpath_model::is_laser_raster_preview_style(toolpath, project.drawing())) {
    return std::nullopt;
  }
  std::optional<std::array<float, 4>> images;
  const auto& shapes = project.drawing().shapes();
  for (const std::uint64_t index : toolpath.shape_indices) {
    if (index >= shapes.size()) continue;
    // Boxes are kept as min x, min y, max x, max y: an image at (10, 20) sized 100 by 50 becomes
    // {10, 20, 110, 70}.
    if (const auto* image = std::get_if<core::drawing::RasterImage>(&shapes[index].geometry)) {
      unite(images, std::array<float, 4>{image->min_x, image->min_y, image->min_x + image->width,
                                         image->min_y + image->height});
    }
  }
  if (images) return images;
  return toolpath.laser_raster_world_bounds;
}

// Grows `into` to cover `box`. A missing box changes nothing and the first one is taken as it is;
// {0, 0, 10, 10} with {5, -5, 20, 5} gives {0, -5, 20, 10}.
void unite(std::optional<std::array<float, 4>>& into, const std::optional<std::array<float, 4>>& box) {
  if (!box) return;
  if (!into) {
    into = box;
    return;
  }
  (*into)[0] = std::min((*into)[0], (*box)[0]);
  (*into)[1] = std::min((*into)[1], (*box)[1]);
  (*into)[2] = std::max((*into)[2], (*box)[2]);
  (*into)[3] = std::max((*into)[3], (*box)[3]);
}

// One toolpath in its two forms. The stored form carries the generated G-code for joining and the
// keep-out check; the shown form supplies the name, tool, shapes and depths.
struct Pair {
  core::project_store::Toolpath stored;
  Toolpath shown;
};

// Steps shared by both forms once the pairs are known: joining, reading,
// the cutter shape and the summary. None when the text is empty.
std::optional<SimulatorLoadSuccess> summarise(SimulatorLoadJob& job, const Project& project,
                                              const std::vector<Pair>& pairs, ParseProgress progress, bool single) {
  const bool laser = is_laser_machine(project);
  const bool inch = is_inch(project);
  std::vector<core::project_store::Toolpath> stored;
  std::vector<Toolpath> shown;
  // Both lists are filled in the same order, so an index means the same toolpath in each.
  for (const Pair& p : pairs) {
    stored.push_back(p.stored);
    shown.push_back(p.shown);
  }
  // The bodies are read where they lie; only the time estimate needs them
  // as one text.
  const JoinedBodies joined =
      simulator_join_toolpath_bodies(stored, shown, project, inch, !laser, simulator_plunge_height(project));
  if (joined.empty()) return std::nullopt;

  // Stays in force until this function returns, so reading, cutter shaping and summary all run
  // under one unit scale. It has to be set up before the segments are read.
  const ScopedSimUnitScale scale(inch);
  ParsedBody parsed = parse_simulator_segments(joined.pieces(), inch, initial_tool_diameter(project), progress);

  // Callers pass at least one pair, so front() is valid. A lone toolpath's tool can shape the
  // whole list, since every move belongs to it.
  if (single || shown.size() == 1) {
    apply_shaped_cutter_from_sidebar(parsed.segments, shown.front());
  } else {
    const SegmentStore& list = parsed.segments;
    // With several toolpaths the sidebar is only a fallback: if any move already carries a V-bit
    // from reading, the cutters are left as read.
    const bool some_vbit = std::any_of(list.moves().begin(), list.moves().end(),
                                       [&](const PackedMove& m) { return list.attributes(m).vbit.has_value(); });
    if (!some_vbit) {
      for (const Toolpath& t : shown) {
        // The call receives the whole segment list, not one toolpath's share, so the loop stops at
        // the first non-laser toolpath with a V-bit.
        if (!t.is_laser() && sidebar_tool_is_vbit(t)) {
          apply_shaped_cutter_from_sidebar(parsed.segments, t);
          break;
        }
      }
    }
  }

  SimulatorLoadSuccess success;
  success.raster_preview =
      laser && std::any_of(shown.begin(), shown.end(), [&](const Toolpath& t) {
        return toolpath_model::is_laser_raster_preview_style(t, project.drawing());
      });
  const LoadSummary summary = summarize_segments(parsed.segments, inch, laser, success.raster_preview,
                                                 parsed.max_spindle);
  success.bounds_min = summary.bounds_min;
  success.bounds_max = summary.bounds_max;
  success.spindle_varies = summary.spindle_varies;
  success.laser_power_reference = summary.laser_power_reference;
  success.max_spindle = summary.max_spindle;
  // Moved out only now, because the cutter shaping and the summary above still read the segments
  // and nothing below does.
  success.segments = std::move(parsed.segments);
  // Drill points are gathered in pair order, while the backdrops merge into one box around them
  // all.
  for (const Pair& p : pairs) {
    for (const Vec3& point : drill_points_of(p.shown, project)) success.drill_points.push_back(point);
    unite(success.raster_backdrop_bounds, backdrop_bounds(p.shown, project));
  }
  success.job_estimate = job_estimate_secs(laser, inch, joined.pieces());
  for (const Pair& p : pairs) {
    // Each toolpath is checked on its own G-code rather than the joined text, so a warning can
    // name it. Crossings only add warnings; the load still succeeds.
    const auto crossings = core::keep_out::check_toolpath(project, p.stored, p.stored.gcode.str());
    if (!crossings.empty()) success.keep_out_warnings.push_back(core::keep_out::describe(project, p.shown.name, crossings));
  }
  success.project_is_inch = inch;
  (void)job;
  return success;
}

// Generates all bodies, then joins and reads them as one program. Generation moves the progress
// from 0.04 to 0.54 and reading takes it from 0.58 to 1. One failed toolpath fails the whole load,
// while toolpaths without shapes or with an empty body are left out.
SimulatorLoadResult load_all(SimulatorLoadJob& job, const Project& project, const std::vector<Toolpath>& toolpaths,
                             SimLoadServices& services) {
  simulator_job_progress(job, kGenerating, 0.04f);
  const std::size_t n = toolpaths.size();
  const float count = static_cast<float>(std::max<std::size_t>(n, 1));
  // Atomic because the workers raise it at the same time and the V-carve sink reads it meanwhile.
  std::atomic<std::size_t> finished{0};
  // Sized before the workers start: each job writes only its own element, so the vector needs no
  // lock.
  std::vector<core_types::SharedText> bodies(n);

  // The sink refers to this function's locals, so it must be removed on every way out, including a
  // throw from the workers.
  services.install_vcarve_progress([&](std::string_view text, float fraction) {
    // A NaN would pass straight through std::min into the progress. With 4 toolpaths, 1 finished
    // and a fraction of 0.5, the result is 1.5 / 4 * 0.5 + 0.04 = 0.2275.
    const float f = std::isnan(fraction) ? 0.0f : fraction;
    simulator_job_progress(job, text,
                           std::min((f + static_cast<float>(finished.load())) / count, 1.0f) * 0.5f + 0.04f);
  });
  WorkerRun run;
  try {
    run = services.run_workers(n, [&](std::size_t i) {
      if (!toolpaths[i].shape_indices.empty()) bodies[i] = services.generate_body(toolpaths[i], project);
      // fetch_add returns the count before the addition, hence the 1. Toolpaths without shapes
      // count too, so the last job brings the progress to 0.54.
      const std::size_t done = finished.fetch_add(1) + 1;
      simulator_job_progress(job, kGenerating,
                             std::min(static_cast<float>(done) / count, 1.0f) * 0.5f + 0.04f);
    });
  } catch (...) {
    services.remove_vcarve_progress();
    throw;
  }
  services.remove_vcarve_progress();
  // With no toolpaths there was no thread to start, so that case goes on to end as nothing to
  // show.
  if (!run.started && n > 0) return LoadError{thread_refused("no worker thread could be had")};
  // Faults are indexed like the toolpaths, so the one reported is the first in list order, not
  // necessarily the first to happen.
  for (std::size_t i = 0; i < run.faults.size(); ++i) {
    if (run.faults[i]) {
      return LoadError{"Toolpath \"" + toolpaths[i].name + "\" could not be generated for the simulator: " +
                       fault_text(run.faults[i]) + "."};
    }
  }
  // Cancelling is checked between the stages. The message is not meant to be seen:
  // cancel_simulator_load takes the job out of the slot, so this result is no longer polled.
  if (simulator_load_cancelled(job)) return LoadError{std::string(kLoadCancelled)};

  std::vector<Pair> pairs;
  // Ends as the lowest start depth of the toolpaths kept: 0 and -2 give -2. The starting maximum
  // cannot leak out, because an empty pair list returns first.
  float stock_top = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < n; ++i) {
    const Toolpath& t = toolpaths[i];
    if (t.shape_indices.empty() || bodies[i].str().empty()) continue;
    // A failed V-carve is reported through the body text instead of an exception, so it must be
    // caught before that text is read as G-code.
    if (core::gcode::vcarve::vcarve_generation_failed(bodies[i].str())) {
      return LoadError{core::gcode::vcarve::vcarve_generation_failed_message(t.name, bodies[i].str())};
    }
    pairs.push_back({toolpath_model::core_toolpath_from_sidebar_with_gcode(t, bodies[i]), t});
    stock_top = std::min(stock_top, t.start_depth);
  }
  if (pairs.empty()) return NothingToShow{};
  // Done before summarise, which copies the stored forms for joining; a later change to the bounds
  // would not reach those copies.
  for (Pair& p : pairs) {
    if (p.shown.is_laser()) {
      core::gcode::format_toolpaths_for_saving::sync_toolpath_laser_raster_bounds_from_drawing(
          p.stored, project.drawing().shapes());
    }
  }
  if (simulator_load_cancelled(job)) return LoadError{std::string(kLoadCancelled)};
  simulator_job_progress(job, kParsing, 0.58f);
  std::optional<SimulatorLoadSuccess> success = summarise(job, project, pairs, {&job, 0.58f, 0.42f}, false);
  if (!success) return NothingToShow{};
  success->stock_top_z = stock_top;
  success->loaded_label = std::string(kAllToolpathsLabel);
  return std::move(*success);
}

// The single form of load_all: generation runs directly on the load thread, and the progress hook
// is installed only for a V-carve. The stock top is simply this toolpath's start depth.
SimulatorLoadResult load_one(SimulatorLoadJob& job, const Project& project, const Toolpath& toolpath,
                             SimLoadServices& services) {
  simulator_job_progress(job, toolpath.is_vcarve() ? kGeneratingOne : kPreparingOne, 0.04f);
  if (toolpath.shape_indices.empty()) return NothingToShow{};
  core_types::SharedText body;
  if (toolpath.is_vcarve()) {
    services.install_vcarve_progress([&](std::string_view text, float fraction) {
      // NaN is tested first because std::clamp would not turn it into a number.
      const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
      simulator_job_progress(job, text, f * 0.5f + 0.08f);
    });
    try {
      body = services.generate_body(toolpath, project);
    } catch (...) {
      // The sink captures the job by reference, so it is taken out before the exception travels on
      // to run_guarded.
      services.remove_vcarve_progress();
      throw;
    }
    services.remove_vcarve_progress();
  } else {
    body = services.generate_body(toolpath, project);
  }
  if (body.str().empty()) return NothingToShow{};
  if (core::gcode::vcarve::vcarve_generation_failed(body.str())) {
    return LoadError{core::gcode::vcarve::vcarve_generation_failed_message(toolpath.name, body.str())};
  }
  std::vector<Pair> pairs{{toolpath_model::core_toolpath_from_sidebar_with_gcode(toolpath, body), toolpath}};
  if (toolpath.is_laser()) {
    core::gcode::format_toolpaths_for_saving::sync_toolpath_laser_raster_bounds_from_drawing(
        pairs.front().stored, project.drawing().shapes());
  }
  if (simulator_load_cancelled(job)) return LoadError{std::string(kLoadCancelled)};
  simulator_job_progress(job, kParsing, 0.55f);
  std::optional<SimulatorLoadSuccess> success = summarise(job, project, pairs, {&job, 0.55f, 0.45f}, true);
  if (!success) return NothingToShow{};
  success->stock_top_z = toolpath.start_depth;
  success->loaded_label = toolpath.name;
  return std::move(*success);
}

// A load that throws ends in the error dialog instead of taking the
// program down.
template <class Body>
void run_guarded(SimulatorLoadJob& job, Body&& body) {
  SimulatorLoadResult result = NothingToShow{};
  try {
    result = body();
  } catch (const std::system_error& e) {
    result = LoadError{thread_refused(e.what())};
  } catch (const std::exception& e) {
    result = LoadError{std::string("Loading the toolpaths into the simulator failed: ") + e.what() + "."};
  } catch (...) {
    result = LoadError{"Loading the toolpaths into the simulator failed."};
  }
  simulator_job_finish(job, std::move(result));
}

// Starts the load thread on copies of the project and toolpaths, so later edits cannot change what
// it reads. `single` acts as a switch: when set, `toolpaths` must hold the one toolpath to load.
// The services are captured by reference and must outlive the thread.
void begin(ui_memory::UiMemory& memory, const Project& project, std::vector<Toolpath> toolpaths,
           std::optional<std::string> single, SimLoadServices& services) {
  auto copy = std::make_shared<const Project>(project);
  SharedLoadJob job = make_load_job();
  auto body = [job, copy, toolpaths = std::move(toolpaths), single, &services]() {
    run_guarded(*job, [&]() -> SimulatorLoadResult {
      if (single) return load_one(*job, *copy, toolpaths.front(), services);
      return load_all(*job, *copy, toolpaths, services);
    });
    // Asked for after the result is stored, so that a frame comes round to poll it.
    services.request_repaint();
  };
  try {
    services.start_thread(std::move(body));
  } catch (const std::system_error& e) {
    services.dialogs().message(native_dialogs::Level::error, kLoadErrorTitle, thread_refused(e.what()));
    return;
  }
  // Set only once the thread has started, so a refused thread leaves the slot empty and another
  // load can be tried. A load that finishes before this line loses nothing: its result waits in
  // the shared job.
  memory.set(slots::simulator_load_job, job);
  memory.set(slots::simulator_load_modal_open, true);
  services.request_repaint();
}

}  // namespace

// Views the one text as a span of length 1, so both forms share the same estimate.
float job_estimate_secs(bool machine_is_laser, bool project_is_inch, std::string_view text) {
  return job_estimate_secs(machine_is_laser, project_is_inch, std::span<const std::string_view>(&text, 1));
}

float job_estimate_secs(bool machine_is_laser, bool project_is_inch, std::span<const std::string_view> pieces) {
  namespace te = core::gcode::time_estimate;
  // The estimator gets a unit command first, G20 for inches or G21 for millimetres, so the
  // distances that follow are read in the project's unit. The total length is added up beforehand
  // to reserve the text once.
  std::string program = project_is_inch ? "G20\n" : "G21\n";
  std::size_t length = program.size();
  for (const std::string_view piece : pieces) length += piece.size();
  program.reserve(length);
  for (const std::string_view piece : pieces) program += piece;
  return te::estimate_job_time(program, machine_is_laser ? te::current_machine_limits() : te::current_cnc_limits())
      .total_seconds;
}

bool simulator_load_running(const ui_memory::UiMemory& memory) {
  return memory.get(slots::simulator_load_job).has_value();
}

void try_begin_simulator_load_all(ui_memory::UiMemory& memory, const Project& project,
                                  const toolpath_sync::ToolpathStore& store, SimLoadServices& services) {
  // Only one load runs per memory: a second request gets a message and leaves the first untouched.
  if (memory.contains(slots::simulator_load_job)) {
    services.dialogs().message(native_dialogs::Level::info, kSimulatorDialogTitle, kAlreadyLoading);
    return;
  }
  std::vector<Toolpath> toolpaths;
  toolpaths.reserve(store.toolpaths.size());
  for (const auto& [name, toolpath] : store.toolpaths) toolpaths.push_back(toolpath);
  begin(memory, project, std::move(toolpaths), std::nullopt, services);
}

void try_begin_simulator_load_one(ui_memory::UiMemory& memory, const Project& project, std::string_view name,
                                  const toolpath_sync::ToolpathStore& store, SimLoadServices& services) {
  if (memory.contains(slots::simulator_load_job)) {
    services.dialogs().message(native_dialogs::Level::info, kSimulatorDialogTitle, kAlreadyLoading);
    return;
  }
  // The lookup happens before anything is started, so an unknown name ends in a message without
  // creating a job.
  const auto found = store.toolpaths.find(std::string(name));
  if (found == store.toolpaths.end()) {
    services.dialogs().message(native_dialogs::Level::info, kSimulatorDialogTitle, kToolpathNotFound);
    return;
  }
  begin(memory, project, {found->second}, std::string(name), services);
}

// Runs the load on the calling thread with the caller's own project and toolpaths, without the
// copies that begin makes. Nothing is put in the interface's memory; the result is left in the
// job.
void finish_simulator_load_all(SimulatorLoadJob& job, const Project& project, const std::vector<Toolpath>& toolpaths,
                               SimLoadServices& services) {
  run_guarded(job, [&] { return load_all(job, project, toolpaths, services); });
}

void finish_simulator_load_one(SimulatorLoadJob& job, const Project& project, const Toolpath& toolpath,
                               SimLoadServices& services) {
  run_guarded(job, [&] { return load_one(job, project, toolpath, services); });
}

// Takes a finished result out of the job and applies it, or returns the current status. Nothing to
// show clears the simulator, an error leaves the current simulation as it is, and a success
// replaces it. It also returns none in the frame that applies a result.
std::optional<LoadProgressView> poll_simulator_load(ui_memory::UiMemory& memory, SimLoadServices& services) {
  const std::optional<SharedLoadJob> job = memory.get(slots::simulator_load_job);
  if (!job || !*job) return std::nullopt;
  std::optional<SimulatorLoadResult> result;
  LoadProgressView view;
  {
    // The load's threads write this state too, so it is copied out under the lock. The lock is
    // released before any dialog opens or the memory changes.
    std::lock_guard lock((*job)->mutex);
    // Moving from an optional leaves it engaged, so it is reset as well to make sure a result is
    // taken only once.
    result = std::move((*job)->state.result);
    (*job)->state.result.reset();
    view.status = (*job)->state.status;
    view.progress = std::clamp((*job)->state.progress, 0.0f, 1.0f);
  }
  if (!result) return view;

  // Both slots go before the outcome is looked at, so a new load is possible whichever way this
  // one ended.
  memory.remove(slots::simulator_load_job);
  memory.remove(slots::simulator_load_modal_open);
  if (std::holds_alternative<NothingToShow>(*result)) {
    memory.update(slots::toolpath_simulator, [](ToolpathSimulator sim) {
      sim.clear();
      return sim;
    });
    memory.remove(slots::simulator_loaded_segments);
  } else if (const LoadError* error = std::get_if<LoadError>(&*result)) {
    services.dialogs().message(native_dialogs::Level::error, kLoadErrorTitle, error->message);
    services.request_repaint();
  } else {
    SimulatorLoadSuccess& success = std::get<SimulatorLoadSuccess>(*result);
    ToolpathSimulator sim = memory.get_or(slots::toolpath_simulator, ToolpathSimulator{});
    sim.apply_simulator_load_success(std::move(success));
    // Goes up by one with each applied load, starting at 1, so a repeated load of the same
    // toolpath still gets a new number.
    const std::uint64_t generation = memory.get_or(slots::simulator_load_generation, 0) + 1;
    // Copies from `sim`, so it must be built before `sim` is moved into its slot.
    SimulatorLoadedSegments loaded{sim.loaded_label, sim.job_estimate, sim.segments, generation};
    memory.set(slots::toolpath_simulator, std::move(sim));
    memory.set(slots::simulator_load_generation, generation);
    memory.set(slots::simulator_loaded_segments, std::move(loaded));
    services.request_repaint();
  }
  return std::nullopt;
}

// Does not wait for the thread, which holds its own share of the job and may run on for a while.
// Its late result lands in a job that is no longer in the slot, so the current simulation stays.
void cancel_simulator_load(ui_memory::UiMemory& memory, SimLoadServices& services) {
  if (const std::optional<SharedLoadJob> job = memory.get(slots::simulator_load_job); job && *job) {
    std::lock_guard lock((*job)->mutex);
    (*job)->state.cancel->store(true);
  }
  memory.remove(slots::simulator_load_job);
  memory.remove(slots::simulator_load_modal_open);
  services.request_repaint();
}

// ---------------------------------------------------------------------------
// The program's services
// ---------------------------------------------------------------------------

struct DefaultSimLoadServices::Impl {
  // A std::thread cannot be asked whether it has finished, so each one comes with a flag that it
  // sets itself.
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex;
  std::list<Running> threads;

  // Joins the threads that have finished.
  void reap() {
    std::lock_guard lock(mutex);
    for (auto it = threads.begin(); it != threads.end();) {
      // Only threads whose flag is set are joined, so starting a new load does not wait for one
      // still running.
      if (it->done->load()) {
        if (it->thread.joinable()) it->thread.join();
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
  }
};

DefaultSimLoadServices::DefaultSimLoadServices(native_dialogs::NativeDialogs& dialogs)
    : dialogs_(dialogs), impl_(std::make_unique<Impl>()) {}

// Waits for the loads still running, because their bodies use these services by reference. This
// can block until a long generation ends.
DefaultSimLoadServices::~DefaultSimLoadServices() {
  std::lock_guard lock(impl_->mutex);
  for (Impl::Running& running : impl_->threads) {
    if (running.thread.joinable()) running.thread.join();
  }
}

// A null body becomes an empty text, which load_all skips and load_one reports as nothing to show.
core_types::SharedText DefaultSimLoadServices::generate_body(const Toolpath& toolpath, const Project& project) {
  const generation_service::Body body = generation_service::generate_toolpath_raw_cached(toolpath, project);
  return body ? core_types::SharedText(*body) : core_types::SharedText();
}

void DefaultSimLoadServices::install_vcarve_progress(core::gcode::vcarve::ProgressSink sink) {
  core::gcode::vcarve::VCarveProgressHook& hook = core::gcode::vcarve::vcarve_progress_hook();
  // The hook is shared by the whole process, so its sink is changed only under its mutex.
  std::lock_guard lock(hook.mutex);
  hook.sink = std::move(sink);
}

void DefaultSimLoadServices::remove_vcarve_progress() {
  core::gcode::vcarve::VCarveProgressHook& hook = core::gcode::vcarve::vcarve_progress_hook();
  std::lock_guard lock(hook.mutex);
  hook.sink.reset();
}

WorkerRun DefaultSimLoadServices::run_workers(std::size_t n, const std::function<void(std::size_t)>& job) {
  // Reports a start even though no thread was needed, so an empty run is not taken for a refused
  // thread.
  if (n == 0) return {true, {}};
  core::gcode::IndexedRun run = core::gcode::run_indexed_on_workers(n, job, false);
  return {run.started, std::move(run.faults)};
}

void DefaultSimLoadServices::start_thread(std::function<void()> body) {
  // Clears out finished threads first so the list does not grow with every load. It locks the same
  // non-recursive mutex as below, so it must not move under that lock.
  impl_->reap();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([body = std::move(body), done] {
    body();
    // The last act of the thread, so a join after seeing the flag has almost nothing left to wait
    // for.
    done->store(true);
  });
  // Reached only if the thread was created; when the constructor throws, the list is unchanged and
  // begin reports the error.
  std::lock_guard lock(impl_->mutex);
  impl_->threads.push_back({std::move(thread), std::move(done)});
}

void DefaultSimLoadServices::request_repaint() { repaint_signal::request_repaint(); }

}  // namespace app::sim
