/*
 * Drives MyApp frame by frame through scripted screens, dialogs, style and font fakes, and checks
 * which screen runs, what the window is asked to do and what ends up on disk. Input goes in
 * through a FrameEnvironment, the queue of pending files or the answers queued in the fakes;
 * results are read from the returned FrameRequests, the app's state and the fakes' counters. One
 * frame is begin_frame followed by draw_frame with the same environment, and tests that care what
 * happens between the two call them separately. The pending-file queue and the current CNC limits
 * are reached without the app, so they outlive a single test's fixture.
 */
#include "app/model/shell/my_app.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <fstream>
#include <iterator>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/open_files.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/slots/welcome_slots.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/settings_file.hpp"
#include "core/document/settings/settings_test_dir.hpp"
#include "core/gcode/text/time_estimate.hpp"

namespace app {
namespace my_app_tests {

namespace fs = std::filesystem;
using core::settings::Theme;
using core::settings::testing::ConfigDir;
using input::InputSnapshot;
using input::Key;
using native_dialogs::Answer;
using native_dialogs::ScriptedDialogs;

class RecordingStyle final : public StyleTarget {
 public:
  // Holds one entry per call, repeats included, so a test can tell a theme applied again from one
  // that was left alone.
  std::vector<Theme> applied;
  int refreshes = 0;
  void apply_theme(Theme theme) override { applied.push_back(theme); }
  void refresh_accent_visuals() override { ++refreshes; }
};

class FakeFonts final : public FontDiscovery {
 public:
  int starts = 0;
  // Stays true after start() until a test clears it, which is how a test decides when discovery
  // ends.
  bool running = false;
  void start() override {
    ++starts;
    running = true;
  }
  bool in_progress() const override { return running; }
};

// Screens that return what the test queues (then stay) and count their frames.
class ScriptedWelcome final : public WelcomeScreen {
 public:
  std::deque<std::uint8_t> results;
  // What the blocking step before the frame returns, once.
  std::optional<std::uint8_t> blocking_result;
  int shown = 0;
  std::uint8_t run_blocking_actions(MyApp&) override {
    // The value is read before the reset, so a queued result acts in one frame and later frames
    // get kStayOnScreen.
    const std::uint8_t next = blocking_result.value_or(kStayOnScreen);
    blocking_result.reset();
    return next;
  }
  std::uint8_t show_welcome_screen(MyApp&) override {
    ++shown;
    if (results.empty()) return kStayOnScreen;
    const std::uint8_t next = results.front();
    results.pop_front();
    return next;
  }
};

class ScriptedNewProject final : public NewProjectScreen {
 public:
  std::deque<std::uint8_t> results;
  std::uint8_t show_create_new_project(MyApp&) override {
    if (results.empty()) return kStayOnScreen;
    const std::uint8_t next = results.front();
    results.pop_front();
    return next;
  }
};

class CountingProject final : public ProjectScreen {
 public:
  // Menu and body are counted apart, so a test can see a frame that skipped the top bar as well as
  // one that skipped the whole screen.
  int menus = 0;
  int bodies = 0;
  int copies = 0;
  int pastes = 0;
  void show_options_menu(MyApp&) override { ++menus; }
  // Run inside the interface frame, with its body.
  std::function<void(MyApp&)> during_body;
  void show_drawing_screen(MyApp& app) override {
    ++bodies;
    if (during_body) during_body(app);
  }
  void perform_copy(MyApp&) override { ++copies; }
  void perform_paste(MyApp&) override { ++pastes; }
};

class CountingUpdates final : public UpdateService {
 public:
  int due_checks = 0;
  void maybe_check_if_needed(state::StateManager&) override { ++due_checks; }
};

// Builds the input of one frame in which a single key is pressed with ctrl held; the other input
// fields keep their defaults.
InputSnapshot command(Key key) {
  InputSnapshot input;
  input::KeyEvent event;
  event.key = key;
  event.modifiers.ctrl = true;
  input.keys.push_back(event);
  return input;
}

class MyAppTest : public ::testing::Test {
 protected:
  MyAppTest() {
    (void)open_files::take_pending();  // nothing left from another test
    auto welcome_part = std::make_unique<ScriptedWelcome>();
    auto new_project_part = std::make_unique<ScriptedNewProject>();
    auto project_part = std::make_unique<CountingProject>();
    // The raw pointers are taken before the parts are moved into the app. Moving a unique_ptr
    // leaves the object at its address, so they still point at the screens the app then owns.
    welcome = welcome_part.get();
    new_project = new_project_part.get();
    project = project_part.get();
    AppParts parts;
    parts.welcome = std::move(welcome_part);
    parts.new_project = std::move(new_project_part);
    parts.project = std::move(project_part);
    app = std::make_unique<MyApp>(state::StateManager(config.path()), AppServices{memory, dialogs, style, fonts},
                                  std::move(parts));
  }

  // One whole frame; returns what it asked of the window.
  FrameRequests frame(FrameEnvironment env = {}) {
    // The requests are those of begin_frame, so a title in them was settled before the screen body
    // ran in draw_frame.
    FrameRequests requests = app->begin_frame(env);
    app->draw_frame(env);
    return requests;
  }

  // Writes a default project with a store of its own, so the app's store learns of it only by
  // opening the file. The check is an EXPECT because a fatal ASSERT cannot be used in a function
  // that returns a value.
  fs::path saved_project(const std::string& file) {
    core::project_store::ProjectStore store;
    EXPECT_TRUE(store.save(config.path() / file));
    return config.path() / file;
  }

  // Opens a saved project through the queue, as the command line does.
  void open_project(const std::string& file) {
    // Opening uses up one whole frame, so tests that count frames or screens read their counters
    // after this helper. A failed ASSERT here leaves only the helper; the calling test runs on.
    open_files::push_pending(saved_project(file));
    frame();
    ASSERT_EQ(app->screen, Screen::project);
  }

  // The app is declared last and so destroyed first, while the memory, dialogs, style and fonts it
  // was given still exist. Keep it below them.
  ConfigDir config;
  ui_memory::UiMemory memory;
  ScriptedDialogs dialogs;
  RecordingStyle style;
  FakeFonts fonts;
  // These three do not own anything: they point into the app built by the constructor and end with
  // it. A test that replaces app must not use them afterwards.
  ScriptedWelcome* welcome = nullptr;
  ScriptedNewProject* new_project = nullptr;
  CountingProject* project = nullptr;
  std::unique_ptr<MyApp> app;
};

// A blocking result of 2 takes effect before drawing: the same frame already has the project's
// title and draws the project body once, while the welcome counter stands still. The hero's start
// time must be gone by then and the layer names must survive.
TEST_F(MyAppTest, AProjectOpenedBeforeTheFrameShowsTheProjectScreenInThatFrame) {
  frame();
  memory.set(app::slots::welcome_hero_started_at, 4.0);
  state::UiState& ui = app->state.ui;
  ui.layer_names = {"Cuts", "Engraving"};
  welcome->blocking_result = 2;
  const int shown_before = welcome->shown;
  EXPECT_EQ(frame().title, "Quarn CNC \u2014 Untitled");
  EXPECT_EQ(app->screen, Screen::project);
  EXPECT_EQ(welcome->shown, shown_before) << "the welcome screen is not drawn again";
  EXPECT_EQ(project->bodies, 1);
  EXPECT_FALSE(memory.contains(app::slots::welcome_hero_started_at));
  EXPECT_EQ(ui.layer_names, (std::vector<std::string>{"Cuts", "Engraving"})) << "the opened project's layers stay";
}

// Walks through the result codes: 1 leads to the new-project screen, 0 back to welcome and 2 to
// the project. A code returned by a screen body changes app->screen at once, but the new screen is
// first drawn in the following frame.
TEST_F(MyAppTest, ScreensFollowWhatTheScreenBodiesReturn) {
  EXPECT_EQ(frame().title, "Quarn CNC");
  EXPECT_EQ(app->screen, Screen::welcome);

  // welcome → new project: the animation starts again next time.
  memory.set(app::slots::welcome_hero_started_at, 4.0);
  welcome->results = {1};
  frame();
  EXPECT_EQ(app->screen, Screen::new_project);
  EXPECT_FALSE(memory.contains(app::slots::welcome_hero_started_at));

  // new project → back → welcome → a project opened from it.
  new_project->results = {0};
  frame();
  EXPECT_EQ(app->screen, Screen::welcome);
  welcome->results = {2};
  frame();
  EXPECT_EQ(app->screen, Screen::project);
  EXPECT_EQ(frame().title, "Quarn CNC \u2014 Untitled");
  // Two frames have run since the welcome screen was told to return 2, yet the counts are 1: the
  // first drew the welcome screen and only the second drew the project.
  EXPECT_EQ(project->menus, 1);
  EXPECT_EQ(project->bodies, 1);
  EXPECT_EQ(fonts.starts, 1);  // discovery starts on the project screen

  // A new project made on the new-project screen opens the project screen.
  app->screen = Screen::new_project;
  new_project->results = {2};
  frame();
  EXPECT_EQ(app->screen, Screen::project);
}

TEST_F(MyAppTest, CommandNShowsTheWelcomeScreenInTheSameFrame) {
  open_project("My Part.quarn-cnc");
  EXPECT_EQ(frame().title, "Quarn CNC \u2014 My Part");
  // Both counters are read after the project has been opened and drawn, so the checks below
  // measure the shortcut's frame alone.
  const int welcome_frames = welcome->shown;
  const int menus = project->menus;

  FrameEnvironment env;
  env.input = command(Key::n);
  const FrameRequests requests = frame(env);
  EXPECT_EQ(requests.title, "Quarn CNC \u2014 My Part");  // this frame still names the old project
  EXPECT_EQ(app->screen, Screen::welcome);
  EXPECT_EQ(welcome->shown, welcome_frames + 1);  // drawn in the same frame
  EXPECT_EQ(project->menus, menus);               // without the project's top bar
  EXPECT_FALSE(app->state.store.path.has_value());
  EXPECT_EQ(frame().title, "Quarn CNC");
}

TEST_F(MyAppTest, QueuedDocumentWhileUnsavedAnsweredWithCancelIsDropped) {
  open_project("Mine.quarn-cnc");
  // The flag is set by hand because the freshly opened project was not edited; it is what makes
  // the queued file raise a question.
  app->state.store.project.has_unsaved_changes = true;
  dialogs.yes_no_cancel_answers = {Answer::cancel};
  open_files::push_pending(saved_project("Other.quarn-cnc"));
  EXPECT_EQ(frame().title, "Quarn CNC \u2014 Mine");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "yes_no_cancel");
  EXPECT_TRUE(app->state.store.project.has_unsaved_changes);
  // The refused file has left the queue, so the next frame does not ask about it again.
  EXPECT_TRUE(open_files::take_pending().empty());
}

TEST_F(MyAppTest, AFailedLoadShowsTheErrorAndKeepsTheScreen) {
  const fs::path broken = config.path() / "Broken.quarn-cnc";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is queued for loading.
  std::ofstream(broken) << "not a project";
  open_files::push_pending(broken);
  EXPECT_EQ(frame().title, "Quarn CNC");
  EXPECT_EQ(app->screen, Screen::welcome);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "message");
  EXPECT_EQ(dialogs.asked[0].title, "Error");
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix. The rest of the message is left open.
  EXPECT_EQ(dialogs.asked[0].text.rfind("Failed to load project: ", 0), 0u) << dialogs.asked[0].text;
  frame();
  EXPECT_EQ(dialogs.asked.size(), 1u);  // shown once
}

// What the open put right is said once the project's first frame is drawn:
// a message box before it would hold the window blank for as long as the
// user takes to read it.
TEST_F(MyAppTest, AnOpenReportWaitsForTheProjectsFirstFrame) {
  // The oversized polygon is built in a separate store and saved, so the app meets it only when
  // loading the file. Saving accepts the billion sides; the report comes from the open.
  core::project_store::ProjectStore store;
  core::drawing::Polygon polygon;
  polygon.radius = 5.0f;
  polygon.sides = 1'000'000'000;
  store.project.drawing().add_shape(core::drawing::Shape("Huge", 0, polygon), store.project.undo_manager());
  const fs::path file = config.path() / "Huge.quarn-cnc";
  ASSERT_TRUE(store.save(file));
  open_files::push_pending(file);

  frame();
  EXPECT_EQ(app->screen, Screen::project);
  EXPECT_EQ(project->bodies, 1);
  // The text after << is evaluated only when the expectation fails, that is when asked has an
  // entry, so asked[0] is not read from an empty list.
  EXPECT_TRUE(dialogs.asked.empty()) << "asked before the first frame: " << dialogs.asked[0].text;

  frame();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "message");
  EXPECT_EQ(dialogs.asked[0].title, "Some items were left out");
  EXPECT_NE(dialogs.asked[0].text.find("The polygon \"Huge\" had 1000000000 sides"), std::string::npos)
      << dialogs.asked[0].text;
  frame();
  EXPECT_EQ(dialogs.asked.size(), 1u);  // shown once
}

TEST_F(MyAppTest, ARefusedDropIsShownAndNothingOpens) {
  // The address names a host, \"elsewhere\", so the drop yields no file to open. The refusal is
  // shown by the next frame in the same wording as a failed load.
  open_files::queue_dropped({"file://elsewhere/x/Part.quarn-cnc"});
  EXPECT_EQ(frame().title, "Quarn CNC");
  EXPECT_EQ(app->screen, Screen::welcome);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].kind, "message");
  EXPECT_EQ(dialogs.asked[0].text,
            "Failed to load project: The dropped file is not on this computer, or its address is not valid.");
  frame();
  EXPECT_EQ(dialogs.asked.size(), 1u);  // shown once
}

TEST_F(MyAppTest, DialogsAskedForInsideTheFrameAreAskedBeforeTheNextOne) {
  open_project("Asking.quarn-cnc");
  // Drops whatever was asked while opening, so the counts below start from zero.
  dialogs.asked.clear();
  dialogs.yes_no_answers = {true};
  // The body only queues the question. The callback runs later with the dialogs and the memory,
  // and leaves its answer in memory, where the next frame's body can read it.
  project->during_body = [](MyApp& a) {
    deferred_dialogs::defer(a.memory(), [](native_dialogs::NativeDialogs& d, ui_memory::UiMemory& m) {
      m.set<bool>(ui_memory::Id("test_answer"), d.ask_yes_no("Delete icon", "Delete it?"));
    });
  };
  const FrameEnvironment env;
  app->begin_frame(env);
  app->draw_frame(env);
  // Without this the second draw would queue the question again, and the last begin_frame would
  // bring the count to 2 instead of 1.
  project->during_body = nullptr;
  EXPECT_TRUE(dialogs.asked.empty()) << "nothing opens inside the frame";
  app->begin_frame(env);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].title, "Delete icon");
  EXPECT_EQ(memory.get<bool>(ui_memory::Id("test_answer")), true) << "the next frame finds the answer";
  app->draw_frame(env);
  app->begin_frame(env);
  EXPECT_EQ(dialogs.asked.size(), 1u) << "asked once";
}

TEST_F(MyAppTest, MachineLimitsComeFromTheSettingsEveryFrame) {
  // The first and third numbers serve two axes each, the second and fourth the remaining one: 2400
  // and 600 become the rates {2400, 2400, 600}, 150 and 40 the accelerations {150, 150, 40}. Other
  // limits keep their defaults, which is why expected starts from them.
  app->state.settings.cnc_motion = {2400.0f, 600.0f, 150.0f, 40.0f};
  frame();
  core::gcode::time_estimate::MachineLimits expected = core::gcode::time_estimate::default_cnc_limits();
  expected.max_rate = {2400.0f, 2400.0f, 600.0f};
  expected.acceleration = {150.0f, 150.0f, 40.0f};
  EXPECT_EQ(core::gcode::time_estimate::current_cnc_limits(), expected);

  // Empty settings must bring the defaults back in the next frame. This also leaves the shared
  // limits at their defaults for the tests that follow.
  app->state.settings.cnc_motion = {};
  frame();
  EXPECT_EQ(core::gcode::time_estimate::current_cnc_limits(), core::gcode::time_estimate::default_cnc_limits());
}

TEST_F(MyAppTest, CopyWaitsForTextFieldsAndDialogsButSaveDoesNot) {
  open_project("Part.quarn-cnc");
  FrameEnvironment copy;
  copy.input = command(Key::c);
  copy.text_field_focused = true;
  frame(copy);
  EXPECT_EQ(project->copies, 0);
  // Focus is released before the dialog flag is set, so the second frame can be held back by the
  // dialog alone; the third has neither obstacle and copies once.
  copy.text_field_focused = false;
  shell_slots::set_flag(memory, slots::qr_code_dialog_open, true);
  frame(copy);
  EXPECT_EQ(project->copies, 0);
  shell_slots::set_flag(memory, slots::qr_code_dialog_open, false);
  frame(copy);
  EXPECT_EQ(project->copies, 1);
  EXPECT_EQ(project->pastes, 0);

  const fs::path file = config.path() / "Part.quarn-cnc";
  // The file already exists from opening the project. Removing it first makes its return proof
  // that the shortcut saved, even with a text field focused.
  fs::remove(file);
  FrameEnvironment save;
  save.input = command(Key::s);
  save.text_field_focused = true;
  frame(save);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(MyAppTest, SavingWithoutAFileAsksForOneAndAFailureIsShown) {
  // Reaches the project screen without opening a file, so the store has no path and saving has to
  // ask for one.
  welcome->results = {2};
  frame();
  ASSERT_EQ(app->screen, Screen::project);
  FrameEnvironment save;
  save.input = command(Key::s);
  dialogs.save_answers = {std::nullopt};
  frame(save);  // cancelled: nothing happens
  EXPECT_FALSE(app->state.store.path.has_value());
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "untitled.quarn-cnc");

  // The folder does not exist, so writing fails after the name is chosen. The log then holds three
  // entries: the cancelled question, the second question and, at index 2, the error.
  dialogs.save_answers = {config.path() / "missing folder" / "Part"};
  frame(save);
  ASSERT_EQ(dialogs.asked.size(), 3u);
  EXPECT_EQ(dialogs.asked[2].title, "Error");
  EXPECT_EQ(dialogs.asked[2].text.rfind("Failed to save project: ", 0), 0u) << dialogs.asked[2].text;
}

TEST_F(MyAppTest, FollowingTheSystemThemeSwitchesAndSavesOnce) {
  app->state.settings.follow_system_theme = true;
  FrameEnvironment env;
  env.system_theme = Theme::Dark;
  frame(env);
  // The first report differs from "none reported": the theme in force is
  // applied again, and stays dark.
  EXPECT_EQ(style.applied, std::vector<Theme>{Theme::Dark});
  EXPECT_TRUE(memory.get_or(app::slots::os_theme_known, false));

  env.system_theme = Theme::Light;
  // Two frames report the same light theme, but only the first may apply it, so the list grows by
  // one entry.
  frame(env);
  frame(env);
  EXPECT_EQ(style.applied, (std::vector<Theme>{Theme::Dark, Theme::Light}));
  EXPECT_EQ(app->state.theme, Theme::Light);
  // Reads the settings back from disk, which shows that the switch was saved and not just held in
  // memory.
  EXPECT_EQ(core::settings::load_settings(config.path()).theme, Theme::Light);

  // The system stops reporting: the theme in force is applied again once.
  env.system_theme.reset();
  frame(env);
  frame(env);
  EXPECT_EQ(style.applied, (std::vector<Theme>{Theme::Dark, Theme::Light, Theme::Light}));
  EXPECT_FALSE(memory.get_or(app::slots::os_theme_known, false));
  EXPECT_EQ(style.refreshes, 5);  // every frame
}

// A first system report still triggers an apply, but of the chosen dark theme. Neither the state
// nor the disk may take over the reported light one, so no settings file appears.
TEST_F(MyAppTest, NotFollowingTheSystemThemeReappliesTheChosenOne) {
  FrameEnvironment env;
  env.system_theme = Theme::Light;
  frame(env);
  EXPECT_EQ(style.applied, std::vector<Theme>{Theme::Dark});
  EXPECT_EQ(app->state.theme, Theme::Dark);
  EXPECT_FALSE(fs::exists(config.path() / "settings.json"));
}

TEST_F(MyAppTest, CloseRequestOnTheProjectScreenAsksAboutUnsavedChanges) {
  FrameEnvironment close;
  close.close_requested = true;
  EXPECT_FALSE(frame(close).cancel_close);  // the welcome screen closes at once
  EXPECT_TRUE(dialogs.asked.empty());

  open_project("Part.quarn-cnc");
  app->state.store.project.has_unsaved_changes = true;
  // The answers are used in order, one for each close request. Cancel keeps the window open and
  // the changes unsaved, so the second request asks again, and no lets it close.
  dialogs.yes_no_cancel_answers = {Answer::cancel, Answer::no};
  EXPECT_TRUE(frame(close).cancel_close);
  EXPECT_FALSE(frame(close).cancel_close);
}

TEST_F(MyAppTest, FontDiscoveryAsksForRepaintsWhileItRuns) {
  open_project("Part.quarn-cnc");
  EXPECT_EQ(frame().repaint_after, std::optional<double>(0.2));
  fonts.running = false;
  EXPECT_FALSE(frame().repaint_after.has_value());
  // Discovery has already ended here, so a start guarded only by in_progress() would run again on
  // return to the project screen and make the count 2.
  app->screen = Screen::welcome;
  frame();
  app->screen = Screen::project;
  frame();
  EXPECT_EQ(fonts.starts, 1);  // once per run
}

TEST_F(MyAppTest, TheUpdateCheckWaitsUntilTheFirstFrameIsDrawn) {
  auto updates_part = std::make_unique<CountingUpdates>();
  CountingUpdates* updates = updates_part.get();
  AppParts parts;
  parts.update_service = std::move(updates_part);
  // The new app is fully built before the assignment destroys the old one. From here on the
  // fixture's welcome, new_project and project pointers are no longer valid.
  app = std::make_unique<MyApp>(state::StateManager(config.path()), AppServices{memory, dialogs, style, fonts},
                                std::move(parts));
  // begin_frame is called alone so the counter can be read before anything has been drawn; the
  // check becomes due only in the frame after the first draw.
  app->begin_frame({});
  EXPECT_EQ(updates->due_checks, 0);
  app->draw_frame({});
  frame();
  EXPECT_EQ(updates->due_checks, 1);
}

}  // namespace my_app_tests
}  // namespace app
