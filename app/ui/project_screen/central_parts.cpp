/*
 * Ties the project screen to the simulator load, the Simulate tab, the bottom canvas bar and the
 * project dialogs. The load handler and the Simulate tab share one LoadServices object, created on
 * first use, whose dialogs are pointed at the calling app's messages each time it is fetched. The
 * handler polls the load every time it is called, shows its window while there is progress to
 * show, and either cancels or asks for another frame. The remaining functions mostly pass the
 * app's state on to the views.
 */
#include "app/ui/project_screen/central_parts.hpp"

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>


#include "app/model/sim/sim_load.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/ui/canvas/canvas_area.hpp"
#include "app/ui/drawing_ops/qr_code_menu.hpp"
#include "app/ui/project_screen/simulator_load_window.hpp"
#include "app/ui/save_toolpaths/save_toolpaths_dialog.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/toolpaths_tab/summary_dialog.hpp"
#include "app/ui/vector_library/add_to_library_view.hpp"
#include "app/ui/vector_library/library_dialog_view.hpp"

namespace app::project_screen_view {

namespace {

// The dialogs of the frame that asks (its messages wait for the blocking
// step); the load threads never show one.
class FrameDialogs final : public native_dialogs::NativeDialogs {
 public:
  // Not owned. While it is null, messages are dropped and questions are answered as if declined:
  // false, cancel or no path.
  native_dialogs::NativeDialogs* current = nullptr;
  void message(native_dialogs::Level level, std::string_view title, std::string_view text) override {
    if (current != nullptr) current->message(level, title, text);
  }
  bool ask_yes_no(std::string_view title, std::string_view text) override {
    return current != nullptr && current->ask_yes_no(title, text);
  }
  native_dialogs::Answer ask_yes_no_cancel(std::string_view title, std::string_view text) override {
    return current != nullptr ? current->ask_yes_no_cancel(title, text) : native_dialogs::Answer::cancel;
  }
  std::optional<std::filesystem::path> open_file(std::string_view title,
                                                const std::vector<native_dialogs::FileFilter>& filters) override {
    return current != nullptr ? current->open_file(title, filters) : std::nullopt;
  }
  std::optional<std::filesystem::path> choose_save_path(std::string_view title,
                                                       const std::vector<native_dialogs::FileFilter>& filters,
                                                       std::string_view proposed_name) override {
    return current != nullptr ? current->choose_save_path(title, filters, proposed_name) : std::nullopt;
  }
  std::optional<std::filesystem::path> choose_folder(std::string_view title) override {
    return current != nullptr ? current->choose_folder(title) : std::nullopt;
  }
};

// The program's load services. For the display tests,
// QUARN_TEST_SIMULATOR_LOAD_HOLD=1 holds the first load's generation until
// it is cancelled, so that its window can be seen and cancelled however
// fast the machine is.
class LoadServices final : public sim::SimLoadServices {
 public:
  // Declared ahead of inner_, which takes a reference to it on construction; it is therefore built
  // first and destroyed last.
  FrameDialogs frame_dialogs;

  LoadServices() {
    // Unset gives null, which must be tested before the comparison. Anything but exactly "1"
    // leaves the hold off.
    const char* hold = std::getenv("QUARN_TEST_SIMULATOR_LOAD_HOLD");
    held_ = hold != nullptr && std::string_view(hold) == "1";
  }
  // A thread still waiting in generate_body would never end, and the join in inner_'s destructor
  // would wait for it forever.
  ~LoadServices() override { release(); }

  // The flag changes under the mutex, so a waiter cannot miss it between its test and its sleep.
  // Nothing sets it again, so later loads run unheld, and a repeated call is harmless.
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  core_types::SharedText generate_body(const toolpath_model::Toolpath& toolpath,
                                       const core::project_store::Project& project) override {
    {
      // Returns at once when there is no hold. The braces give the lock back before generation
      // starts, so several threads can generate side by side.
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return !held_; });
    }
    return inner_.generate_body(toolpath, project);
  }
  void install_vcarve_progress(core::gcode::vcarve::ProgressSink sink) override {
    inner_.install_vcarve_progress(std::move(sink));
  }
  void remove_vcarve_progress() override { inner_.remove_vcarve_progress(); }
  sim::WorkerRun run_workers(std::size_t n, const std::function<void(std::size_t)>& job) override {
    return inner_.run_workers(n, job);
  }
  void start_thread(std::function<void()> body) override { inner_.start_thread(std::move(body)); }
  native_dialogs::NativeDialogs& dialogs() override { return frame_dialogs; }
  void request_repaint() override { inner_.request_repaint(); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  // Declared last: its end joins the load threads, after the hold is off.
  sim::DefaultSimLoadServices inner_{frame_dialogs};
};

LoadServices& load_services(MyApp& app) {
  static LoadServices held;
  // Renewed on every call, so messages go to the app that is asking now, though the object itself
  // lives for the whole run.
  held.frame_dialogs.current = &app.frame_messages();
  return held;
}

// Until the Simulate tab has its toolbar, QUARN_TEST_SIMULATOR_LOAD=all
// starts one load of all toolpaths when a project is first shown.
bool test_load_all_requested() {
  static const bool requested = [] {
    const char* value = std::getenv("QUARN_TEST_SIMULATOR_LOAD");
    return value != nullptr && std::string_view(value) == "all";
  }();
  return requested;
}

}  // namespace

void handle_simulator_load_ui(MyApp& app) {
  LoadServices& services = load_services(app);
  static bool test_load_started = false;
  if (!test_load_started && test_load_all_requested()) {
    // Set before the attempt, whose outcome is not looked at, so there is one try per run even if
    // no load starts.
    test_load_started = true;
    sim::try_begin_simulator_load_all(app.memory(), app.state.store.project, app.state.toolpaths, services);
  }
  const std::optional<sim::LoadProgressView> view = sim::poll_simulator_load(app.memory(), services);
  // Without a load to show, Escape is left for others.
  if (!view) return;
  const bool cancel = show_simulator_load_window(*view);
  // Escape reaches an open dialog through the frame's Escape routing.
  const bool escape = app.memory().get_or(slots::escape_dismiss_dialog, false);
  if (cancel || escape) {
    // Cancel first, then release: the held generation wakes with the load already cancelled. The
    // other way round it could run on before the cancel arrives.
    sim::cancel_simulator_load(app.memory(), services);
    services.release();
  } else {
    // Keeps frames coming while a load runs; otherwise its progress might not be polled again
    // until some other event caused a frame.
    services.request_repaint();
  }
}

void show_simulate_area(MyApp& app, const widgets::Rect& area) {
  // Passes the same services that handle_simulator_load_ui polls with, so both work with one set
  // of threads and one hold.
  sim_ui::show_simulate_tab(app, load_services(app), area);
}

void show_bottom_canvas_bar(MyApp& app, const widgets::Rect& strip) {
  widgets::Region bar(strip, widgets::Direction::top_down, theme::current_style());
  canvas_ui::show_bottom_canvas_bar(bar, app.memory(), app.state.store.project, strip.width());
}

void show_project_dialogs(MyApp& app, std::size_t decimals) {
  // Stands in when there is no frame environment, so the QR code dialog still gets a valid
  // snapshot, one with default values.
  const input::InputSnapshot no_input;
  const FrameEnvironment* env = app.frame_environment();
  drawing_ops::show_qr_code_dialog_if_needed(app.memory(), app.state.store, app.state.toolpaths,
                                             static_cast<int>(decimals), env ? env->input : no_input);
  save_toolpaths_view::show_save_toolpaths_dialog_if_needed(app);
  toolpaths_tab_view::show_toolpath_summary_dialog_if_needed(app);
  vector_library_view::show_vector_library_dialog_if_needed(app);
  vector_library_view::show_new_category_dialog_if_needed(app);
}

}  // namespace app::project_screen_view
