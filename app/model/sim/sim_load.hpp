#pragma once
// Loading toolpaths into the simulator in the background. A load copies the
// project and the toolpaths, generates their bodies on a bounded set of
// worker threads, joins, reads and summarises them on its own thread, and
// reports through a shared job that the interface polls every frame. While
// it runs the interface shows a progress window with Cancel; a cancelled
// load's result is dropped, and the current simulation stays.

#include <cstddef>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/vcarve/vcarve_progress.hpp"
#include "core_types/shared_text.hpp"

namespace app::sim {

struct WorkerRun {
  bool started = false;  // a worker thread could be had (or there was nothing to do)
  std::vector<std::exception_ptr> faults;  // per job
};

// What a load needs from the rest of the program. The default one asks the
// generation service, the V-carve progress hook, real threads and the
// native dialogs; tests count and script.
class SimLoadServices {
 public:
  virtual ~SimLoadServices() = default;
  // The toolpath's body from the generation service.
  virtual core_types::SharedText generate_body(const toolpath_model::Toolpath& toolpath,
                                               const core::project_store::Project& project) = 0;
  // Installs the process-wide V-carve progress hook, replacing any; and
  // removes it.
  virtual void install_vcarve_progress(core::gcode::vcarve::ProgressSink sink) = 0;
  virtual void remove_vcarve_progress() = 0;
  // Runs job(i) for every i < n on at most the hardware's number of
  // threads and returns when all are done.
  virtual WorkerRun run_workers(std::size_t n, const std::function<void(std::size_t)>& job) = 0;
  // Starts the load thread; throws std::system_error when none can be had.
  virtual void start_thread(std::function<void()> body) = 0;
  virtual native_dialogs::NativeDialogs& dialogs() = 0;
  virtual void request_repaint() = 0;
};

// The program's services. Load threads are kept and joined: those that
// finished at each new start, the rest when the services end.
class DefaultSimLoadServices final : public SimLoadServices {
 public:
  explicit DefaultSimLoadServices(native_dialogs::NativeDialogs& dialogs);
  ~DefaultSimLoadServices() override;
  DefaultSimLoadServices(const DefaultSimLoadServices&) = delete;
  DefaultSimLoadServices& operator=(const DefaultSimLoadServices&) = delete;

  core_types::SharedText generate_body(const toolpath_model::Toolpath& toolpath,
                                       const core::project_store::Project& project) override;
  void install_vcarve_progress(core::gcode::vcarve::ProgressSink sink) override;
  void remove_vcarve_progress() override;
  WorkerRun run_workers(std::size_t n, const std::function<void(std::size_t)>& job) override;
  void start_thread(std::function<void()> body) override;
  native_dialogs::NativeDialogs& dialogs() override { return dialogs_; }
  void request_repaint() override;

 private:
  struct Impl;
  native_dialogs::NativeDialogs& dialogs_;
  std::unique_ptr<Impl> impl_;
};

inline constexpr std::string_view kSimulatorDialogTitle = "Simulator";
inline constexpr std::string_view kLoadErrorTitle = "Simulator load error";
inline constexpr std::string_view kAlreadyLoading = "A toolpath load is already in progress. Wait for it to finish.";
inline constexpr std::string_view kToolpathNotFound = "That toolpath was not found.";
inline constexpr std::string_view kLoadCancelled = "Loading was cancelled.";
inline constexpr std::string_view kAllToolpathsLabel = "All Toolpaths";

// Start a load of every toolpath of the store, or of the one named.
void try_begin_simulator_load_all(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                  const toolpath_sync::ToolpathStore& store, SimLoadServices& services);
void try_begin_simulator_load_one(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                  std::string_view name, const toolpath_sync::ToolpathStore& store,
                                  SimLoadServices& services);

// The bodies of the load thread; each stores its result in the job.
void finish_simulator_load_all(SimulatorLoadJob& job, const core::project_store::Project& project,
                               const std::vector<toolpath_model::Toolpath>& toolpaths, SimLoadServices& services);
void finish_simulator_load_one(SimulatorLoadJob& job, const core::project_store::Project& project,
                               const toolpath_model::Toolpath& toolpath, SimLoadServices& services);

// Seconds of the joined text on the machine's limits.
float job_estimate_secs(bool machine_is_laser, bool project_is_inch, std::string_view text);
// The same for a text given in pieces.
float job_estimate_secs(bool machine_is_laser, bool project_is_inch, std::span<const std::string_view> pieces);

// What the progress window shows while a load runs.
struct LoadProgressView {
  std::string status;
  float progress = 0.0f;  // 0 to 1
};

// Each frame: none when no load runs (a finished one is applied first),
// else what the progress window shows.
std::optional<LoadProgressView> poll_simulator_load(ui_memory::UiMemory& memory, SimLoadServices& services);

// Cancel or Escape: the job is told to stop and forgotten at once.
void cancel_simulator_load(ui_memory::UiMemory& memory, SimLoadServices& services);

// Whether a load runs in this context.
bool simulator_load_running(const ui_memory::UiMemory& memory);

}  // namespace app::sim
