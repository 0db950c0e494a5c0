/*
 * Exercises background simulator loads from the start call to what they leave in the interface
 * memory. Starting a load only queues its body in FakeServices, so a test can poll, cancel or
 * start again while the job counts as running; finish_threads then runs the body, and the next
 * poll takes over the result. Fixture holds the memory, project, toolpath store and services that
 * these steps share. Two tests skip the start and poll and call the finish functions on a job of
 * their own, to read its state directly.
 */
#include "app/model/sim/sim_load.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/model/sim/playback.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"

namespace app::sim {
namespace sim_load_tests {

using toolpath_model::Toolpath;
using ui_memory::Id;

// Holds back the load thread but not the workers: start_thread queues, while run_workers really
// hands jobs to run_indexed_on_workers. generate_body can therefore run on several threads at
// once, which is why its counters are atomic and the id set is locked. The plain settings, such as
// bodies and throws_for, are read without a lock and have to be set before the load body runs.
class FakeServices final : public SimLoadServices {
 public:
  std::map<std::string, std::string> bodies;  // by toolpath name; missing: "G1 X10 Y10"
  // The toolpath of this name throws only after the counters are updated, so its failed generation
  // still counts in `generated`.
  std::string throws_for;
  bool refuse_thread = false;
  bool refuse_workers = false;
  std::vector<std::function<void()>> pending;
  native_dialogs::ScriptedDialogs scripted;
  int repaints = 0;

  // Calls inside generate_body right now; most_at_once keeps the peak of this number.
  std::atomic<int> generating{0};
  std::atomic<int> most_at_once{0};
  std::atomic<int> generated{0};
  std::mutex mutex;
  std::set<std::thread::id> generation_threads;
  // Holds a value only between install_vcarve_progress and remove_vcarve_progress, so a test can
  // tell whether generation ran with the hook in place.
  std::optional<core::gcode::vcarve::ProgressSink> hook;
  std::vector<std::string> hook_calls;
  // Called inside generation with the hook installed, e.g. to report.
  std::function<void(FakeServices&)> while_generating;

  core_types::SharedText generate_body(const Toolpath& toolpath, const core::project_store::Project&) override {
    // fetch_add returns the count before this call, so 1 is added to include it: the first caller
    // gets 1.
    const int now = generating.fetch_add(1) + 1;
    int seen = most_at_once.load();
    // Raises the peak without a lock. A failed exchange reloads `seen`, so with now = 3 and
    // another thread having just stored 4, the loop ends and the higher peak stays.
    while (now > seen && !most_at_once.compare_exchange_weak(seen, now)) {
    }
    {
      std::lock_guard lock(mutex);
      generation_threads.insert(std::this_thread::get_id());
    }
    // Keeps each call open for a moment so that parallel calls overlap and show in most_at_once.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (while_generating) while_generating(*this);
    // Lowered before the throw below, or a failing toolpath would leave the count one too high for
    // good.
    generating.fetch_sub(1);
    generated.fetch_add(1);
    if (toolpath.name == throws_for) throw std::runtime_error("out of memory");
    const auto found = bodies.find(toolpath.name);
    return core_types::SharedText(found == bodies.end() ? std::string("G1 X10 Y10\n") : found->second);
  }
  void install_vcarve_progress(core::gcode::vcarve::ProgressSink sink) override {
    hook_calls.push_back("install");
    hook = std::move(sink);
  }
  void remove_vcarve_progress() override {
    hook_calls.push_back("remove");
    hook.reset();
  }
  WorkerRun run_workers(std::size_t n, const std::function<void(std::size_t)>& job) override {
    // Reports workers that did not start, with one empty fault per job, so the list has n entries
    // although no job ran.
    if (refuse_workers) return {false, std::vector<std::exception_ptr>(n)};
    core::gcode::IndexedRun run = core::gcode::run_indexed_on_workers(n, job, false);
    return {run.started, std::move(run.faults)};
  }
  void start_thread(std::function<void()> body) override {
    // The error std::thread itself throws when the system has no thread to give. The body is not
    // queued, so finish_threads has nothing to run.
    if (refuse_thread) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    pending.push_back(std::move(body));
  }
  native_dialogs::NativeDialogs& dialogs() override { return scripted; }
  void request_repaint() override { ++repaints; }

  // Runs the load threads started so far, as if they finished now.
  void finish_threads() {
    std::vector<std::function<void()>> bodies_now;
    // The queue is emptied before the bodies run, so a body that starts another thread does not
    // disturb the loop; the new one waits for the next call.
    bodies_now.swap(pending);
    for (auto& body : bodies_now) body();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& asked : scripted.asked) out.push_back(asked.title + ": " + asked.text);
    return out;
  }
};

// Everything one load needs, owned for the length of a test. Because `services` lives here, bodies
// still queued when a test ends are dropped without being run.
struct Fixture {
  ui_memory::UiMemory memory;
  core::project_store::Project project;
  toolpath_sync::ToolpathStore store;
  FakeServices services;

  // The reference returned leads to the stored toolpath, so a change made through it before the
  // start reaches the load.
  Toolpath& add(const std::string& name, bool with_shapes = true) {
    Toolpath t = Toolpath::new_for_unit(name, core_types::units::Unit::Millimeter);
    // The index need not exist in the drawing: many tests leave the drawing empty and still expect
    // the toolpath to be generated.
    if (with_shapes) t.shape_indices = {0};
    store.toolpaths.edit()[name] = t;
    return store.toolpaths.edit()[name];
  }
  // A simulator that already shows something.
  void previous_simulation() {
    ToolpathSimulator sim;
    SimulatorLoadSuccess old;
    old.loaded_label = "Old";
    old.segments = std::vector<ToolpathSegment>(3);
    sim.apply_simulator_load_success(old);
    memory.set(slots::toolpath_simulator, sim);
    // Tests compare against this number: it stays 4 when a load fails or is cancelled and becomes
    // 5 after one success.
    memory.set(slots::simulator_load_generation, 4);
  }
  std::optional<std::string> shown_label() const {
    return memory.get_or(slots::toolpath_simulator, {}).loaded_label;
  }
  std::uint64_t generation() const { return memory.get_or(slots::simulator_load_generation, 0); }
  // Start, body and poll in the order a load needs them. The poll gives no progress view once the
  // job is over, and the same holds when the start failed and nothing was queued.
  void load_all_and_finish() {
    try_begin_simulator_load_all(memory, project, store, services);
    services.finish_threads();
    EXPECT_FALSE(poll_simulator_load(memory, services));
  }
};

// The first load's body is still queued, so its job counts as running. The second start uses the
// other entry point, which shows that loading one and loading all share the same limit of one job.
TEST(SimLoad, ASecondStartWhileOneRunsOnlySaysSo) {
  Fixture f;
  f.add("A");
  try_begin_simulator_load_all(f.memory, f.project, f.store, f.services);
  try_begin_simulator_load_one(f.memory, f.project, "A", f.store, f.services);
  EXPECT_EQ(f.services.pending.size(), 1u);
  EXPECT_EQ(f.services.messages(),
            std::vector<std::string>{"Simulator: A toolpath load is already in progress. Wait for it to finish."});
  EXPECT_TRUE(simulator_load_running(f.memory));
  EXPECT_TRUE(f.memory.get_or(slots::simulator_load_modal_open, false));
}

// The name is checked before a job or thread exists, so the dialog is the only trace.
TEST(SimLoad, AnUnknownNameStartsNothing) {
  Fixture f;
  f.add("A");
  try_begin_simulator_load_one(f.memory, f.project, "B", f.store, f.services);
  EXPECT_TRUE(f.services.pending.empty());
  EXPECT_FALSE(simulator_load_running(f.memory));
  EXPECT_EQ(f.services.messages(), std::vector<std::string>{"Simulator: That toolpath was not found."});
}

// The body has not run yet, so the view shows the values a new job state starts with.
TEST(SimLoad, WhileRunningThePollShowsProgress) {
  Fixture f;
  f.add("A");
  try_begin_simulator_load_all(f.memory, f.project, f.store, f.services);
  const std::optional<LoadProgressView> view = poll_simulator_load(f.memory, f.services);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->status, "Starting\u2026");
  EXPECT_EQ(view->progress, 0.0f);
}

// Cancelling takes the job out of memory at once, without waiting for the thread. The poll then
// finds no job, so whatever the thread still stores cannot reach the simulator, and no dialog
// appears.
TEST(SimLoad, CancelKeepsThePreviousSimulationAndDropsTheLateResult) {
  Fixture f;
  f.add("A");
  f.previous_simulation();
  try_begin_simulator_load_all(f.memory, f.project, f.store, f.services);
  cancel_simulator_load(f.memory, f.services);
  EXPECT_FALSE(f.memory.contains(slots::simulator_load_job));
  EXPECT_FALSE(f.memory.contains(slots::simulator_load_modal_open));
  f.services.finish_threads();  // the thread sees the flag and ends
  EXPECT_FALSE(poll_simulator_load(f.memory, f.services));
  EXPECT_EQ(f.shown_label(), "Old");
  EXPECT_EQ(f.generation(), 4u);
  EXPECT_TRUE(f.services.messages().empty());

  f.load_all_and_finish();  // a later load starts normally
  EXPECT_EQ(f.shown_label(), "All Toolpaths");
  // One above the old 4: the cancelled load used up no generation.
  EXPECT_EQ(f.generation(), 5u);
}

// Sets the flag before the work begins and reads the job directly. A poll could not show this text
// after a cancel, because the job is no longer in memory by then.
TEST(SimLoad, ACancelledJobEndsWithTheCancelledText) {
  Fixture f;
  const Toolpath& t = f.add("A");
  SimulatorLoadJob job;
  job.state.cancel->store(true);
  finish_simulator_load_all(job, f.project, {t}, f.services);
  ASSERT_TRUE(job.state.result);
  ASSERT_TRUE(std::holds_alternative<LoadError>(*job.state.result));
  EXPECT_EQ(std::get<LoadError>(*job.state.result).message, "Loading was cancelled.");
}

TEST(SimLoad, ToolpathsWithoutShapesClearTheSimulatorQuietly) {
  Fixture f;
  f.add("A", false);
  f.previous_simulation();
  // Put there by hand, so that its absence afterwards proves the load removed it.
  f.memory.set(slots::simulator_loaded_segments, SimulatorLoadedSegments{});
  f.load_all_and_finish();
  EXPECT_EQ(f.shown_label(), std::nullopt);
  // shown_label also gives nothing when the slot is missing, so this tells a cleared simulator
  // from a removed one.
  EXPECT_TRUE(f.memory.contains(slots::toolpath_simulator));
  EXPECT_FALSE(f.memory.contains(slots::simulator_loaded_segments));
  EXPECT_TRUE(f.services.messages().empty());
  EXPECT_EQ(f.services.generated.load(), 0) << "nothing to generate without shapes";
}

TEST(SimLoad, ASuccessShowsTheWholePathUnderANewGeneration) {
  Fixture f;
  f.add("A");
  f.services.bodies["A"] = "G0 Z5\nG0 X0 Y0\nG1 Z-1 F300\nG1 X10\nG1 Y10\nG0 Z5\n";
  f.previous_simulation();
  f.load_all_and_finish();
  const ToolpathSimulator sim = f.memory.get_or(slots::toolpath_simulator, {});
  EXPECT_EQ(sim.loaded_label, "All Toolpaths");
  ASSERT_GT(sim.segment_count(), 0u);
  // The playhead stands one past the last segment, which shows the path in full.
  EXPECT_EQ(sim.playhead_index, sim.segment_count());
  EXPECT_TRUE(sim.refit_requested);
  EXPECT_EQ(f.generation(), 5u);
  const std::optional<SimulatorLoadedSegments> loaded =
      f.memory.get(slots::simulator_loaded_segments);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->generation, 5u);
  // Compares pointers, not contents: both records have to share one list, since a load can hold
  // millions of moves.
  EXPECT_EQ(loaded->segments.get(), sim.segments.get());
  EXPECT_FALSE(f.memory.contains(slots::simulator_load_job));
  EXPECT_GT(*sim.job_estimate, 0.0f);
  // The lowest point is Z-1, and the bounds of a millimetre project are widened by 10 on each
  // side: -1 - 10 = -11.
  EXPECT_EQ(sim.bounds_min[2], -11.0f);
}

// The generator reports this failure as a G-code comment in place of moves, without throwing. One
// such body fails the whole load although "A" is fine, so the old simulation stays.
TEST(SimLoad, AVcarveFailureEndsInTheErrorDialog) {
  Fixture f;
  f.add("A");
  Toolpath& v = f.add("V");
  v.machining = toolpath_model::Machining::vcarve;
  const std::string failed = "(Cannot cut: the V-bit is wider than the letters)\n";
  f.services.bodies["V"] = failed;
  f.previous_simulation();
  f.load_all_and_finish();
  EXPECT_EQ(f.services.messages(),
            std::vector<std::string>{"Simulator load error: " +
                                     core::gcode::vcarve::vcarve_generation_failed_message("V", failed)});
  EXPECT_EQ(f.shown_label(), "Old");
}

TEST(SimLoad, ManyToolpathsUseABoundedPool) {
  Fixture f;
  for (int i = 0; i < 200; ++i) f.add("T" + std::to_string(i));
  f.load_all_and_finish();
  // hardware_concurrency may return 0 when the number is unknown; the limit is then one thread.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(f.services.generated.load(), 200);
  EXPECT_LE(f.services.most_at_once.load(), static_cast<int>(hardware));
  // Counts the threads used over the whole load, where most_at_once sees only calls that overlap.
  EXPECT_LE(f.services.generation_threads.size(), hardware);
  EXPECT_EQ(f.shown_label(), "All Toolpaths");
}

// The two refusals arrive differently: the load thread's as an exception from start_thread, the
// workers' as a result that says they did not start. Both have to end in a single dialog, with the
// old simulation and its generation untouched and no job left behind to block the next load.
TEST(SimLoad, ThreadsThatCannotStartEndInTheErrorDialog) {
  struct Case {
    const char* name;
    bool refuse_thread;
    bool refuse_workers;
  };
  for (const Case c : {Case{"load thread", true, false}, Case{"workers", false, true}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.add("A");
    f.previous_simulation();
    f.services.refuse_thread = c.refuse_thread;
    f.services.refuse_workers = c.refuse_workers;
    f.load_all_and_finish();
    ASSERT_EQ(f.services.scripted.asked.size(), 1u);
    EXPECT_EQ(f.services.scripted.asked[0].title, "Simulator load error");
    EXPECT_NE(f.services.scripted.asked[0].text.find("thread"), std::string::npos);
    EXPECT_EQ(f.shown_label(), "Old");
    EXPECT_EQ(f.generation(), 4u);
    EXPECT_FALSE(simulator_load_running(f.memory));
  }
}

// The exception is thrown inside a worker's job and has to come back through the faults. The
// dialog names the toolpath and repeats the exception's text, and the success of "A" is not shown
// on its own.
TEST(SimLoad, AGeneratorThatThrowsIsReportedNotFatal) {
  Fixture f;
  f.add("A");
  f.add("B");
  f.services.throws_for = "B";
  f.previous_simulation();
  f.load_all_and_finish();
  ASSERT_EQ(f.services.scripted.asked.size(), 1u);
  EXPECT_EQ(f.services.scripted.asked[0].title, "Simulator load error");
  EXPECT_NE(f.services.scripted.asked[0].text.find("\"B\""), std::string::npos);
  EXPECT_NE(f.services.scripted.asked[0].text.find("out of memory"), std::string::npos);
  EXPECT_EQ(f.shown_label(), "Old");
}

TEST(SimLoad, OneVcarveReportsItsOwnTextsBeforeParsing) {
  Fixture f;
  Toolpath& v = f.add("V");
  v.machining = toolpath_model::Machining::vcarve;
  SimulatorLoadJob job;
  std::vector<float> seen;
  f.services.while_generating = [&](FakeServices& s) {
    ASSERT_TRUE(s.hook);
    (*s.hook)("Carving", 0.5f);
    seen.push_back(job.state.progress);
    (*s.hook)("Carving", 7.0f);
    seen.push_back(job.state.progress);
    EXPECT_EQ(job.state.status, "Carving");
  };
  finish_simulator_load_one(job, f.project, v, f.services);
  // A failed ASSERT inside the lambda leaves only the lambda, so the count confirms that both
  // reports were made.
  ASSERT_EQ(seen.size(), 2u);
  // Both values fit 0.08 + 0.5 * fraction: 0.5 gives 0.33, and 7 clamped to 1 gives 0.58. The rest
  // up to 1 is left for the work after generation.
  EXPECT_NEAR(seen[0], 0.33f, 1e-6f);
  EXPECT_NEAR(seen[1], 0.58f, 1e-6f) << "the hook's fraction is clamped to 1";
  EXPECT_EQ(f.services.hook_calls, (std::vector<std::string>{"install", "remove"}));
  ASSERT_TRUE(job.state.result);
  ASSERT_TRUE(std::holds_alternative<SimulatorLoadSuccess>(*job.state.result));
  EXPECT_EQ(std::get<SimulatorLoadSuccess>(*job.state.result).loaded_label, "V");
  EXPECT_EQ(job.state.progress, 1.0f);
}

// The single point takes X and Y from the square at (12, -4) and Z from finish_depth. Index 7 is
// skipped without an error, and "Profile" adds no point although it refers to shape 0 too.
TEST(SimLoad, DrillPointsOfDrillToolpathsAtTheirShapes) {
  Fixture f;
  f.project.drawing().add_square("hole", 12, -4, 6, 6, {}, {}, 0, 0, f.project.undo_manager());
  Toolpath& drill = f.add("Drill");
  drill.machining = toolpath_model::Machining::drill;
  drill.finish_depth = -5.0f;
  drill.shape_indices = {0, 7};  // the second is past the drawing
  f.add("Profile");
  f.load_all_and_finish();
  const ToolpathSimulator sim = f.memory.get_or(slots::toolpath_simulator, {});
  EXPECT_EQ(sim.drill_points, (std::vector<Vec3>{{12.0f, -4.0f, -5.0f}}));
}

TEST(SimLoad, RasterBackdropIsTheUnionOfTheImages) {
  Fixture f;
  f.project.machine_type = core_types::machine::MachineType::LaserCutter;
  for (const float x : {0.0f, 50.0f}) {
    core::drawing::RasterImage image;
    image.min_x = x;
    image.min_y = 10.0f;
    image.width = 20.0f;
    image.height = 5.0f;
    f.project.drawing().add_shape(core::drawing::Shape("image", 0, image), f.project.undo_manager());
  }
  Toolpath image = Toolpath::new_laser("Engrave", "Image");
  image.shape_indices = {0, 1};
  f.store.toolpaths.edit()["Engrave"] = image;
  Toolpath line = Toolpath::new_laser("Cut", "Line");
  line.shape_indices = {0};
  line.laser_raster_world_bounds = std::array<float, 4>{-100, -100, 100, 100};  // not a raster style: ignored
  f.store.toolpaths.edit()["Cut"] = line;
  f.services.bodies["Engrave"] = "G0 X0 Y10\nG1 X20 S500\nG0 X0 Y11\nG1 X20 S800\n";
  f.load_all_and_finish();
  const ToolpathSimulator sim = f.memory.get_or(slots::toolpath_simulator, {});
  // The images cover X 0 to 20 and 50 to 70, both at Y 10 to 15, so the union spans the gap
  // between them. Had the bounds of "Cut" counted, it would reach from -100 to 100.
  EXPECT_EQ(sim.raster_backdrop_bounds, (std::array<float, 4>{0.0f, 10.0f, 70.0f, 15.0f}));
  EXPECT_TRUE(sim.raster_preview);
}

// Of 2 and -1.5 the smaller wins; "C" would give -9 if toolpaths without shapes took part.
TEST(SimLoad, StockTopIsTheSmallestStartDepth) {
  Fixture f;
  f.add("A").start_depth = 2.0f;
  f.add("B").start_depth = -1.5f;
  f.add("C", false).start_depth = -9.0f;  // no shapes: left out
  f.load_all_and_finish();
  EXPECT_EQ(f.memory.get_or(slots::toolpath_simulator, {}).stock_top_z, -1.5f);
}

TEST(SimLoad, TimeEstimateCountsInchPrograms) {
  const float mm = job_estimate_secs(false, false, "G1 X100 F600\n");
  const float inch = job_estimate_secs(false, true, "G1 X100 F600\n");
  // 100 mm at 600 mm per minute takes 100 / 600 * 60 = 10 seconds; the tolerance leaves a second
  // for what else the estimate counts.
  EXPECT_NEAR(mm, 10.0f, 1.0f);
  EXPECT_GT(inch, mm);
}

}  // namespace sim_load_tests
}  // namespace app::sim
