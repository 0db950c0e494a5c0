#include "app/ui/shell/program_window.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <signal.h>
#include <time.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gfx/welcome_hero_gpu.hpp"
#include "app/model/base/background_result.hpp"
#include "app/model/base/frame_pacer.hpp"
#include "app/model/base/input_queue.hpp"
#include "app/model/base/input_snapshot.hpp"
#include "app/model/base/kept_threads.hpp"
#include "app/model/base/made_on_first_use.hpp"
#include "app/model/base/open_files.hpp"
#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/base/window_size.hpp"
#include "app/model/canvas/canvas_image_drop.hpp"
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/screen_state/frame_layout.hpp"
#include "app/model/screen_state/open_documents.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/shell/my_app.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim3d/model_bvh.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolbar/left_toolbar_rules.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/model/updates/release_service_address.hpp"
#include "app/model/updates/update_service.hpp"
#include "app/platform/app_icon.hpp"
#include "app/platform/app_paths.hpp"
#include "app/platform/command_runner.hpp"
#include "app/platform/curl_transport.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/platform/system_opener.hpp"
#include "app/ui/project_screen/project_screen_view.hpp"
#include "app/ui/shell/app_screens.hpp"
#include "app/ui/shell/glfw_input.hpp"
#include "app/ui/shell/in_app_dialogs.hpp"
#include "app/ui/shell/x11_drop.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/tool_library/tool_database_window.hpp"
#include "app/ui/updates/update_dialogs.hpp"
#include "app/ui/welcome/new_project_screen.hpp"
#include "app/ui/welcome/welcome_screen.hpp"
#include "app/ui/widgets/cursor.hpp"
#include "core/document/settings/version_note.hpp"

namespace app {

namespace {

constexpr const char* kAppName = "Quarn CNC";

// Set from the signal handler, read after every start-up step and once per
// frame.
volatile sig_atomic_t g_stop_requested = 0;

extern "C" void request_stop(int) { g_stop_requested = 1; }

bool stop_requested() { return g_stop_requested != 0; }

// Turns SIGTERM and SIGINT into a normal end of the program, and puts the
// previous handlers back when start-up or the frame loop ends. Installed
// before anything else, so that a stop asked for during start-up ends the
// program cleanly too.
class StopSignals {
 public:
  StopSignals() {
    g_stop_requested = 0;
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &old_term_);
    sigaction(SIGINT, &action, &old_int_);
  }
  ~StopSignals() {
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGINT, &old_int_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_term_ {};
  struct sigaction old_int_ {};
};

// The whole positive number of milliseconds the environment variable
// `name` holds; 0 when it is unset or holds anything else.
long test_milliseconds(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return 0;
  long milliseconds = 0;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, milliseconds);
  if (error != std::errc() || rest != end || milliseconds <= 0) return 0;
  return milliseconds;
}

// Tests hold start-up here for QUARN_TEST_STARTUP_DELAY_MS milliseconds to
// send a signal while the program is starting. The wait ends early when a
// stop is asked for. Entering it is announced on standard error, so that a
// test knows when to send the signal.
void test_startup_delay() {
  const long milliseconds = test_milliseconds("QUARN_TEST_STARTUP_DELAY_MS");
  if (milliseconds == 0) return;

  // With both signals blocked, a signal can no longer slip in between the
  // check of the flag and the wait; sigtimedwait takes it instead of the
  // handler.
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, SIGTERM);
  sigaddset(&stop_set, SIGINT);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &stop_set, &old_mask);

  std::fprintf(stderr, "Quarn CNC: start-up held for %ld ms (QUARN_TEST_STARTUP_DELAY_MS)\n", milliseconds);
  std::fflush(stderr);

  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += (milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (!stop_requested()) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
    if (left.tv_nsec < 0) {
      left.tv_sec -= 1;
      left.tv_nsec += 1000000000L;
    }
    if (left.tv_sec < 0) break;
    const int signal = sigtimedwait(&stop_set, nullptr, &left);
    if (signal == SIGTERM || signal == SIGINT) g_stop_requested = 1;
    else if (errno != EINTR) break;  // EAGAIN: the time is up
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

// The text of the last error GLFW reported, for the user-facing message.
std::string g_last_glfw_error;

extern "C" void remember_glfw_error(int, const char* description) {
  g_last_glfw_error = description ? description : "";
}

core_types::Error start_error(const std::string& what) {
  std::string message = what;
  if (!g_last_glfw_error.empty()) message += ": " + g_last_glfw_error;
  if (message.back() != '.') message += '.';
  return core_types::Error(std::move(message));
}

class GlfwSession {
 public:
  GlfwSession() : ok_(glfwInit() == GLFW_TRUE) {}
  ~GlfwSession() {
    if (ok_) glfwTerminate();
  }
  GlfwSession(const GlfwSession&) = delete;
  GlfwSession& operator=(const GlfwSession&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

class Window {
 public:
  Window(PixelSize size, const char* title) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    handle_ = glfwCreateWindow(size.width, size.height, title, nullptr, nullptr);
  }
  ~Window() {
    if (handle_) glfwDestroyWindow(handle_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  GLFWwindow* get() const { return handle_; }

 private:
  GLFWwindow* handle_ = nullptr;
};

// The ImGui context with its GLFW and OpenGL 3 backends; shuts down only
// what was started.
class ImGuiSession {
 public:
  explicit ImGuiSession(GLFWwindow* window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Interface layout is not kept between runs; without this ImGui would
    // write "imgui.ini" into whatever the current directory is.
    ImGui::GetIO().IniFilename = nullptr;
    platform_ = ImGui_ImplGlfw_InitForOpenGL(window, true);
    if (platform_) renderer_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  ~ImGuiSession() {
    if (renderer_) ImGui_ImplOpenGL3_Shutdown();
    if (platform_) ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
  bool ok() const { return platform_ && renderer_; }

 private:
  bool platform_ = false;
  bool renderer_ = false;
};

// The first display is the primary monitor; no monitor gives an empty list.
std::vector<PixelSize> list_displays() {
  std::vector<PixelSize> displays;
  if (GLFWmonitor* primary = glfwGetPrimaryMonitor()) {
    if (const GLFWvidmode* mode = glfwGetVideoMode(primary)) displays.push_back({mode->width, mode->height});
  }
  return displays;
}

// One frame: the interface built by `body` (which may draw nothing), then
// rendered over the window's background. False when the frame was not
// shown: it asked for a size of the interface font the atlas did not hold
// yet, and the next frame, drawn with every size, takes its place.
bool draw_frame(GLFWwindow* window, const std::function<void()>& body) {
  ImGui_ImplOpenGL3_NewFrame();
  // The sizes the first screens do not draw with join the atlas once the
  // first frame is on the screen, or before a frame that asked for one.
  if (theme::font_rest_due()) {
    theme::add_remaining_font_sizes();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplGlfw_NewFrame();
  widgets::apply_custom_cursor(window);
  ImGui::NewFrame();
  widgets::begin_widget_frame();
  if (body) body();
  widgets::end_widget_frame();
  ImGui::Render();
  if (!theme::font_frame_may_be_shown()) return false;

  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
  const theme::Color32 fill = theme::current_style().visuals.panel_fill;
  glClearColor(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(window);
  theme::font_frame_shown();
  return true;
}

// What the window's callbacks reach through the window's user pointer.
struct WindowEvents {
  FramePacer* pacer = nullptr;
  input::InputCollector* input = nullptr;
  input::InputQueue* queue = nullptr;
};

WindowEvents& events_of(GLFWwindow* window) { return *static_cast<WindowEvents*>(glfwGetWindowUserPointer(window)); }
void redraw(GLFWwindow* window) { events_of(window).pacer->request_frames(); }

// Every event of the window asks for a redraw; wheel steps and dropped
// files go into the frame's input snapshot. These callbacks are installed
// before the ImGui backend, which keeps them and calls them first, before
// its own handling. Keys, buttons and typed characters go through the input
// queue instead (queue_window_input).
void watch_window_events(GLFWwindow* window, WindowEvents* events) {
  glfwSetWindowUserPointer(window, events);
  glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { redraw(w); });
  glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { redraw(w); });
  glfwSetScrollCallback(window, [](GLFWwindow* w, double dx, double dy) {
    events_of(w).input->wheel(dx, dy, glfw_input::modifiers_held(w));
    redraw(w);
  });
  glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
    // The addresses as the source sent them, so that the host and every
    // escape are checked; GLFW's own decoding drops the host and ends a
    // path at an escaped NUL.
    std::vector<std::string> dropped = open_files::uri_list_items(x11_drop::dropped_uri_list(w).value_or(""));
    if (dropped.empty()) {
      for (int i = 0; i < count; ++i) {
        if (paths[i]) dropped.emplace_back(paths[i]);
      }
    }
    // Where the pointer was at the drop, for the canvas to tell whether the
    // files landed on it.
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(w, &x, &y);
    std::optional<std::array<float, 2>> at;
    if (std::isfinite(x) && std::isfinite(y)) at = std::array<float, 2>{static_cast<float>(x), static_cast<float>(y)};
    events_of(w).input->drop(std::move(dropped), at);
    redraw(w);
  });
  glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { redraw(w); });
  glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { redraw(w); });
  glfwSetFramebufferSizeCallback(window, [](GLFWwindow* w, int, int) { redraw(w); });
  glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float, float) { redraw(w); });
  glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int) { redraw(w); });
  glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { redraw(w); });
}

input::QueuedEvent::Action queued_action(int action) {
  if (action == GLFW_PRESS) return input::QueuedEvent::Action::press;
  if (action == GLFW_REPEAT) return input::QueuedEvent::Action::repeat;
  return input::QueuedEvent::Action::release;
}

// Keys, buttons and typed characters wait in the input queue until a frame
// takes them (take_frame_input). Installed after the ImGui backend, in
// place of its own callbacks for these, which take_frame_input calls.
void queue_window_input(GLFWwindow* window) {
  glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
    events_of(w).queue->push({input::QueuedEvent::Kind::key, queued_action(action), key, scancode, mods, 0});
    redraw(w);
  });
  glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
    // When and where, for double-clicks.
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(w, &x, &y);
    events_of(w).queue->push({input::QueuedEvent::Kind::button, queued_action(action), button, 0, mods, 0,
                              glfwGetTime(), static_cast<float>(x), static_cast<float>(y)});
    redraw(w);
  });
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int character) {
    events_of(w).queue->push({input::QueuedEvent::Kind::character, input::QueuedEvent::Action::press, 0, 0, 0,
                              static_cast<std::uint32_t>(character)});
    redraw(w);
  });
}

// The next frame's share of the queued input, handed to the interface
// toolkit and to the frame's input snapshot alike, so that the program's
// own shortcuts and the toolkit see each press in the same frame. Input
// left over keeps frames coming.
input::InputSnapshot take_frame_input(GLFWwindow* window) {
  WindowEvents& events = events_of(window);
  for (const input::QueuedEvent& event : events.queue->take_frame()) {
    const bool pressed = event.action != input::QueuedEvent::Action::release;
    const bool repeat = event.action == input::QueuedEvent::Action::repeat;
    switch (event.kind) {
      case input::QueuedEvent::Kind::key:
        events.input->key(glfw_input::key_from_glfw(event.code, event.scancode), pressed, repeat,
                          glfw_input::modifiers_from_glfw(event.mods));
        ImGui_ImplGlfw_KeyCallback(window, event.code, event.scancode,
                                   repeat ? GLFW_REPEAT : (pressed ? GLFW_PRESS : GLFW_RELEASE), event.mods);
        break;
      case input::QueuedEvent::Kind::button:
        events.input->button(glfw_input::button_from_glfw(event.code), pressed,
                             glfw_input::modifiers_from_glfw(event.mods), event.time, {event.x, event.y});
        ImGui_ImplGlfw_MouseButtonCallback(window, event.code, pressed ? GLFW_PRESS : GLFW_RELEASE, event.mods);
        break;
      case input::QueuedEvent::Kind::character:
        ImGui_ImplGlfw_CharCallback(window, event.character);
        break;
    }
  }
  if (events.queue->pending()) events.pacer->request_frames();
  return events.input->take();
}

// The window icon, drawn from the program's SVG icon off the main thread;
// a failure is reported and the window keeps the desktop's default icon.
using WindowIcon = BackgroundResult<core_types::Result<app_icon::IconImage>>;

core_types::Result<app_icon::IconImage> draw_window_icon() {
  return app_icon::rasterize_svg(app_icon::embedded_svg(), app_icon::kWindowIconScale);
}

void set_window_icon(GLFWwindow* window, core_types::Result<app_icon::IconImage>& icon) {
  if (!icon) {
    std::fprintf(stderr, "Quarn CNC: %s\n", icon.message().c_str());
    return;
  }
  GLFWimage image{static_cast<int>(icon->width), static_cast<int>(icon->height), icon->rgba.data()};
  glfwSetWindowIcon(window, 1, &image);
}

// The welcome animation's GPU resources, or null (reported) when they
// cannot be made.
std::unique_ptr<welcome_screen::hero_shader::WelcomeHeroGpu> make_welcome_hero() {
  auto hero = welcome_screen::hero_shader::WelcomeHeroGpu::create();
  if (hero) return std::move(*hero);
  std::fprintf(stderr, "Quarn CNC: %s\n", hero.message().c_str());
  return nullptr;
}

// The window the canvas asks to focus after a drop; set while it is open.
GLFWwindow* g_focus_window = nullptr;

// Dropped files that are projects join the queue of files to open; one
// that cannot be opened safely is reported.
void queue_dropped_files(const input::InputSnapshot& input) {
  open_files::queue_dropped(input.dropped_paths);
}

// The update check asks the release service named by the build over HTTPS;
// its Download button hands the address to the desktop's opener.
std::unique_ptr<UpdateService> make_update_service(system_opener::SystemOpener& opener) {
  updates::service::ServiceConfig config;
  config.transport = std::make_shared<release_transport::CurlTransport>();
  config.release_service = {std::string(updates::release_service_address()), release_transport::platform_text()};
  config.version_text = std::string(core::settings::kProgramVersion);
  return std::make_unique<updates::ui::UpdateServiceWithDialogs>(
      std::move(config), [&opener](const std::string& address) {
        if (core_types::Status opened = opener.open_address(address); !opened) {
          std::fprintf(stderr, "Quarn CNC: %s\n", opened.message().c_str());
        }
      });
}

}  // namespace

core_types::Status run_main_window() {
  // First of all: a stop asked for from here on ends the program cleanly.
  // Every step below returns early, with success, once one was asked for.
  StopSignals stop_signals;
  test_startup_delay();
  if (stop_requested()) return core_types::Status::success();

  app_paths::AppPaths::ensure_directories();
  if (stop_requested()) return core_types::Status::success();

  g_last_glfw_error.clear();
  glfwSetErrorCallback(remember_glfw_error);
  GlfwSession glfw;
  if (stop_requested()) return core_types::Status::success();
  if (!glfw.ok()) return start_error("Could not start the window system");

  const std::vector<PixelSize> displays = list_displays();
  const PixelSize size = initial_window_size(displays);

  // Outlive the window, whose event callbacks reach them.
  FramePacer pacer;
  input::InputCollector input_collector;
  input::InputQueue input_queue;
  WindowEvents events{&pacer, &input_collector, &input_queue};

  g_last_glfw_error.clear();
  Window window(size, kAppName);
  if (stop_requested()) return core_types::Status::success();
  if (!window.get()) return start_error("Could not open the main window with an OpenGL 3.3 context");
  glfwMakeContextCurrent(window.get());
  glfwSwapInterval(1);

  watch_window_events(window.get(), &events);

  g_last_glfw_error.clear();
  ImGuiSession imgui(window.get());
  if (stop_requested()) return core_types::Status::success();
  if (!imgui.ok()) return start_error("Could not set up drawing in the main window");
  queue_window_input(window.get());
  // The application object: settings, recent projects and an untitled
  // project; the theme of the settings goes into the toolkit with the font.
  state::StateManager state = state::StateManager::with_app_paths();
  theme::apply_first_screens_font_to_context(state.theme == core::settings::Theme::Light);
  if (stop_requested()) return core_types::Status::success();

  // Workers wake the loop when they have something to show.
  repaint_signal::set_waker(glfwPostEmptyEvent);
  struct ClearWaker {
    ~ClearWaker() { repaint_signal::set_waker(nullptr); }
  } clear_waker;
  // Files dropped on the canvas bring the window to the front.
  g_focus_window = window.get();
  canvas_image_drop::set_window_focuser([] {
    if (g_focus_window) glfwFocusWindow(g_focus_window);
  });
  struct ClearFocuser {
    ~ClearFocuser() {
      canvas_image_drop::set_window_focuser(nullptr);
      g_focus_window = nullptr;
    }
  } clear_focuser;

  // The test state hook; its snapshot is written after every frame, the
  // in-window dialogs' frames included.
  const std::optional<std::filesystem::path> test_state_file = test_state::state_file_from_environment();
  test_state::set_recording(test_state_file.has_value());
  std::uint64_t frames_drawn = 0;
  MyApp* my_app_for_snapshot = nullptr;
  std::string title = kAppName;
  const auto write_test_state = [&](bool shown) {
    std::vector<test_state::NamedRect> controls = test_state::take_controls();
    std::optional<test_state::CanvasView> canvas = test_state::take_canvas();
    if (!shown) {
      // What a frame that was not shown recorded is not on the screen.
      test_state::take_material_removal();
      return;
    }
    ++frames_drawn;
    if (!test_state_file || !my_app_for_snapshot) return;
    test_state::Snapshot snapshot;
    snapshot.frame = frames_drawn;
    snapshot.input_received = input_queue.received();
    snapshot.input_waiting = input_queue.waiting();
    static constexpr const char* kScreens[] = {"welcome", "new_project", "project"};
    snapshot.screen = kScreens[static_cast<int>(my_app_for_snapshot->screen)];
    snapshot.title = title;
    snapshot.theme = my_app_for_snapshot->state.theme == core::settings::Theme::Light ? "light" : "dark";
    snapshot.canvas = canvas;
    snapshot.controls = std::move(controls);
    snapshot.generator_runs = generation_service::generator_runs();
    snapshot.preview_bake_running = canvas_draw::toolpath_preview_bake_running().load(std::memory_order_acquire);
    snapshot.model_tree_builds_started = sim3d::model_bvh::cache().builds_started();
    snapshot.model_tree_builds_running = sim3d::model_bvh::cache().builds_running();
    if (my_app_for_snapshot->screen == Screen::project) {
      const ui_memory::UiMemory& memory = my_app_for_snapshot->memory();
      test_state::ProjectFacts project;
      project.central_tab = static_cast<std::uint64_t>(project_screen::central_tab(memory));
      project.left_panel_open = memory.get_or<bool>(slots::left_sidebar_open, false);
      project.right_panel_open = memory.get_or<bool>(slots::right_sidebar_open, false);
      project.right_column = toolbar::right_column_view(my_app_for_snapshot->state.ui, memory,
                                                        my_app_for_snapshot->toolpath_panel_open);
      snapshot.project = project;
      const core::project_store::Project& open = my_app_for_snapshot->state.store.project;
      snapshot.sheets = test_state::SheetFacts{open.sheet_names(), open.active_index()};
      snapshot.selection =
          test_state::selection_facts(open.drawing().shapes(), my_app_for_snapshot->state.ui.selected_shape);
      snapshot.picked =
          test_state::selection_facts(open.drawing().shapes(), my_app_for_snapshot->state.ui.primary_shape);
      std::vector<std::string> shapes;
      std::vector<std::string> kinds;
      std::vector<std::string> texts;
      std::vector<test_state::ShapeFacts> details;
      for (const core::drawing::Shape& shape : open.drawing().shapes()) {
        shapes.push_back(shape.name);
        kinds.push_back(test_state::shape_kind_name(shape));
        texts.push_back(test_state::shape_text(shape));
        details.push_back(test_state::shape_facts(shape));
      }
      snapshot.shapes = std::move(shapes);
      snapshot.shape_kinds = std::move(kinds);
      snapshot.shape_texts = std::move(texts);
      snapshot.shape_details = std::move(details);
      snapshot.undo_steps = open.undo_manager().undo_stack.size();
      snapshot.toolpaths = test_state::toolpath_facts(my_app_for_snapshot->state.toolpaths.toolpaths);
      const ToolpathSimulator shown =
          memory.get_or(slots::toolpath_simulator, {});
      snapshot.simulator = test_state::SimulatorFacts{
          memory.get_or(slots::simulator_load_generation, 0), shown.segment_count(),
          sim::simulator_load_running(memory), shown.playing, shown.playhead_index};
      if (const auto material = test_state::take_material_removal()) {
        snapshot.simulator->removed_pieces = material->removed_pieces;
        snapshot.simulator->loose_piece = material->loose_piece;
      }
      const std::vector<std::size_t> canvas_selection =
          memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
      snapshot.canvas_selected_indices = std::vector<std::uint64_t>(canvas_selection.begin(), canvas_selection.end());
    }
    if (core_types::Status written = test_state::write_snapshot(*test_state_file, snapshot); !written) {
      std::fprintf(stderr, "Quarn CNC: %s\n", written.message().c_str());
    }
  };

  // Dialogs: zenity's, or the in-window ones, which draw frames of their own
  // while they wait (the input of those frames belongs to the dialog).
  // A stop asked for while zenity is open ends zenity too.
  command_runner::SystemRunner runner(stop_requested);
  in_app_dialogs::InAppDialogs in_window([&](const in_app_dialogs::InAppDialogs::FrameBody& body) {
    if (stop_requested()) glfwSetWindowShouldClose(window.get(), GLFW_TRUE);
    if (glfwWindowShouldClose(window.get())) return false;
    glfwWaitEventsTimeout(0.1);
    const input::InputSnapshot input = take_frame_input(window.get());
    queue_dropped_files(input);
    write_test_state(draw_frame(window.get(), [&] { body(input); }));
    return true;
  });
  native_dialogs::ZenityDialogs dialogs(runner, in_window);

  ui_memory::UiMemory memory;
  app_screens::ImGuiStyleTarget style_target;
  SystemFontDiscovery font_discovery;
  system_opener::SystemOpener opener(runner);

  // The welcome animation's GPU resources, made when the welcome screen is
  // first painted (a project opened from the command line does without);
  // without them the welcome screen paints the grid background instead.
  MadeOnFirstUse<welcome_screen::hero_shader::WelcomeHeroGpu> hero(make_welcome_hero);

  AppParts parts;
  parts.welcome = std::make_unique<welcome_screen::WelcomeScreenPanel>(&hero, opener);
  parts.new_project = std::make_unique<new_project_screen::NewProjectScreenPanel>();
  parts.project = std::make_unique<project_screen_view::ProjectScreenView>(&opener);
  parts.update_service = make_update_service(opener);
  parts.tool_library_dialog = std::make_unique<tool_library_ui::ToolDatabaseWindow>();
  MyApp my_app(std::move(state), AppServices{memory, dialogs, style_target, font_discovery}, std::move(parts));
  my_app_for_snapshot = &my_app;
  my_app.install_theme();

  // Tests make every frame take at least QUARN_TEST_SLOW_FRAMES_MS
  // milliseconds, as on a loaded machine, to check that input arriving
  // during a frame is neither lost nor taken twice.
  const long slow_frames_ms = test_milliseconds("QUARN_TEST_SLOW_FRAMES_MS");

  // The window icon is drawn once the first frame is on the screen, and
  // set by the frame after it is ready.
  WindowIcon window_icon(draw_window_icon, repaint_signal::request_repaint);

  while (true) {
    if (stop_requested()) break;
    const double now = glfwGetTime();
    if (repaint_signal::take_request()) pacer.request_frames();
    // A close request is answered by the frame (it may ask about unsaved
    // changes first), so it does not wait for the pacer.
    if (!glfwWindowShouldClose(window.get())) {
      if (const double wait = pacer.seconds_until_next_frame(now); wait > 0.0) {
        // Returns early on an event; the next turn decides again.
        glfwWaitEventsTimeout(wait);
        continue;
      }
    }
    glfwPollEvents();
    if (stop_requested()) break;

    if (std::optional<core_types::Result<app_icon::IconImage>> icon = window_icon.take()) {
      set_window_icon(window.get(), *icon);
    }

    FrameEnvironment env;
    env.input = take_frame_input(window.get());
    queue_dropped_files(env.input);
    env.text_field_focused = ImGui::GetIO().WantTextInput;
    env.close_requested = glfwWindowShouldClose(window.get());
    env.now = now;

    // The half of the frame that may block in a dialog runs before the
    // interface frame starts, so that the in-window dialogs can draw frames
    // of their own.
    const FrameRequests requests = my_app.begin_frame(env);
    if (env.close_requested) {
      if (!requests.cancel_close) break;
      glfwSetWindowShouldClose(window.get(), GLFW_FALSE);
    }
    if (requests.title != title) {
      title = requests.title;
      glfwSetWindowTitle(window.get(), title.c_str());
    }
    const bool shown = draw_frame(window.get(), [&] {
      my_app.draw_frame(env);
      app_screens::select_text_on_tab_focus(memory, env.input);
    });
    write_test_state(shown);
    if (slow_frames_ms > 0) {
      const timespec pause{slow_frames_ms / 1000, (slow_frames_ms % 1000) * 1000000L};
      nanosleep(&pause, nullptr);
    }
    pacer.frame_drawn(now);
    if (shown) window_icon.start();
    else pacer.request_frames();  // the frame that takes its place
    if (requests.repaint_after) pacer.request_repaint_after(now, *requests.repaint_after);
  }
  return core_types::Status::success();
}

int run(int argc, char** argv) {
  open_files::init(argc, argv);
  core_types::Status status = run_main_window();
  // A preview bake still running is cancelled and waited for; it stops
  // between toolpaths.
  canvas_draw::shutdown_toolpath_preview_bake();
  // Save warm-ups hold project copies and use the generation caches: they
  // are cancelled and waited for before those go away.
  toolpath_panel::shutdown_warmup_jobs();
  // Work the interface let go of (a deviation target whose pane went, the
  // traces of a closed window) has been told to stop; it is waited for here.
  kept_threads::program_threads().join_all();
  if (!status) {
    std::fprintf(stderr, "Quarn CNC: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace app
