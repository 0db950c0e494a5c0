/*
 * Tests the Simulate tab through a headless interface: each test draws frames, feeds in pointer
 * and key input, and checks the painted shapes, the noted control rectangles or the interface
 * memory. Tab keeps the state that lasts between frames, and its frame, click and control helpers
 * all advance the tab by drawing. Most tests draw the whole tab, while the two laser view tests
 * call the toolpath view directly with a simulator of their own. Some layouts depend on widths
 * measured in an earlier frame, so tests often draw once, clear the painter and draw again before
 * looking.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim3d/model_bvh.hpp"
#include "app/model/sim3d/orbit_camera.hpp"
#include "app/model/sim3d/testing/meshes.hpp"
#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/project/project.hpp"
#include "core/document/settings/app_settings.hpp"
#include "core/shapes/mesh/model.hpp"
#include "core/shapes/mesh/storage.hpp"

namespace simulate_tab_tests {

using app::ui_memory::Id;
using app::widgets::HeadlessUi;
using app::widgets::Region;

// Loads never start in these tests; a start would be a fault.
class NoLoads final : public app::sim::SimLoadServices {
 public:
  app::native_dialogs::ScriptedDialogs scripted;
  core_types::SharedText generate_body(const app::toolpath_model::Toolpath&,
                                       const core::project_store::Project&) override {
    ADD_FAILURE() << "no load expected";
    return {};
  }
  void install_vcarve_progress(core::gcode::vcarve::ProgressSink) override {}
  void remove_vcarve_progress() override {}
  // Returns an empty run without calling the body, so no work is done on any thread.
  app::sim::WorkerRun run_workers(std::size_t, const std::function<void(std::size_t)>&) override { return {}; }
  void start_thread(std::function<void()>) override { ADD_FAILURE() << "no load expected"; }
  app::native_dialogs::NativeDialogs& dialogs() override { return scripted; }
  void request_repaint() override {}
};

// The tab's surroundings for one test. Everything but the input outlasts a frame, so widths, open
// menus and drags carry over from one frame to the next as they do in the app.
struct Tab {
  HeadlessUi ui;
  app::ui_memory::UiMemory memory;
  core::project_store::ProjectStore project;
  app::toolpath_sync::ToolpathStore store;
  NoLoads loads;
  core::settings::AppSettings settings;
  int saves = 0;
  // Events for the next frame; frame() empties this once they have been shown to the tab.
  app::input::InputSnapshot input;
  // Unlike the input, this stays set until a test changes it.
  bool keyboard_taken = false;
  std::uint64_t frame_number = 0;

  explicit Tab(float width = 1000.0f) : ui(false, {width, 700.0f}) {}

  // Draws one frame of the whole tab with a time step of a sixtieth of a second. The number is
  // raised before use, so the first frame is number 1.
  void frame() {
    app::sim_ui::SimulatorFrame f{memory, project, store, loads, &input, keyboard_taken, ++frame_number, 1.0f / 60.0f};
    ui.frame([&](Region& root) { app::sim_ui::show_cnc_simulate(root, f, settings, [&] { ++saves; }); });
    // Without this a key pushed once would be seen again in each later frame, and a toggle would
    // flip back.
    input = {};
  }
  // Returns a copy, so changing the result does not change the tab.
  app::sim::ToolpathSimulator simulator() {
    return memory.get_or(app::slots::toolpath_simulator, {});
  }
  // A click takes three frames: the pointer arrives, presses, and lets go. State read afterwards
  // is that of the release frame, and the pointer stays where it was.
  void click(app::widgets::Vec2 at) {
    ui.pointer_at(at);
    frame();
    ui.pointer_down();
    frame();
    ui.pointer_up();
    frame();
  }
  // A slot that was never written counts as a closed menu.
  bool load_menu_open() { return memory.get(app::slots::simulator_load_gcode_popup).value_or(false); }
  // Finds a control by drawing one more frame with recording on, so a call also uses up pending
  // input. If a name is noted twice the later rectangle wins; a control that was not drawn gives
  // nullopt.
  std::optional<app::test_state::Rect> control(const std::string& name) {
    app::test_state::set_recording(true);
    frame();
    std::optional<app::test_state::Rect> found;
    for (const auto& c : app::test_state::take_controls()) {
      if (c.name == name) found = c.rect;
    }
    app::test_state::set_recording(false);
    return found;
  }
};

TEST(SimulateTab, SettingsAreSavedOnceWhenADividerDragEndsNotPerFrame) {
  Tab tab;
  tab.settings.simulate_layout.split = 0.95f;  // laid out as 0.8 until dragged
  // Frames without a drag must not save, even though the stored split lies outside the range used
  // for layout.
  for (int i = 0; i < 3; ++i) tab.frame();
  EXPECT_EQ(tab.saves, 0);
  const std::optional<app::test_state::Rect> divider = tab.control("simulate_divider");
  ASSERT_TRUE(divider.has_value());
  // Drawing does not write the limited value back: the setting keeps 0.95 until a drag replaces
  // it.
  EXPECT_EQ(tab.settings.simulate_layout.split, 0.95f);
  // The divider's 8 points come off the width before it is split: 0.8 * 992 = 793.6.
  EXPECT_NEAR(divider->x, 0.8f * (1000.0f - 8.0f), 1.0f);

  const float y = divider->y + divider->height / 2;
  // Four points in is the middle of the 8-point divider. A frame is drawn before the press so that
  // the pointer is already over it.
  tab.ui.pointer_at({divider->x + 4, y});
  tab.frame();
  tab.ui.pointer_down();
  tab.frame();
  // The last position, 10 of 1000 points, would be a split of about 0.01 and so reaches the lower
  // limit of 0.2.
  for (float x : {700.0f, 500.0f, 10.0f}) {
    tab.ui.pointer_at({x, y});
    tab.frame();
  }
  EXPECT_EQ(tab.saves, 0) << "a drag in progress is not saved";
  EXPECT_FLOAT_EQ(tab.settings.simulate_layout.split, 0.2f);  // clamped at the left
  tab.ui.pointer_up();
  // The first frame after the release sees the drag end and saves; the two that follow show that
  // it is not saved again.
  tab.frame();
  tab.frame();
  tab.frame();
  EXPECT_EQ(tab.saves, 1);
}

app::widgets::Vec2 centre_of(const app::test_state::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

TEST(SimulateTab, TheLoadMenuIsAPopUpThatAClickOutsideOrEscapeCloses) {
  Tab tab;
  // This first frame measures the playback row. The arrangement tabs may move after it, so the
  // Load button is looked up in the next one.
  tab.frame();
  const std::optional<app::test_state::Rect> load = tab.control("simulator_load");
  ASSERT_TRUE(load.has_value());
  EXPECT_FALSE(tab.control("simulator_load_all").has_value());

  tab.click(centre_of(*load));
  ASSERT_TRUE(tab.load_menu_open());
  // Drops the earlier frames' shapes, so the texts checked below come from the frame that
  // control() draws.
  tab.ui.painter().clear();
  const std::optional<app::test_state::Rect> all = tab.control("simulator_load_all");
  ASSERT_TRUE(all.has_value());
  EXPECT_GT(all->y, load->y + load->height) << "below the Load button";
  // The store has no toolpaths, so the menu shows its empty text under the button for loading all.
  const std::vector<std::string> texts = tab.ui.painter().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "No toolpaths available"), texts.end());

  // A click inside the menu (not on a button) keeps it open.
  tab.click({all->x + all->width / 2, all->y + all->height + 6.0f});
  EXPECT_TRUE(tab.load_menu_open());
  // A click on the pane below closes it.
  tab.click({900.0f, 600.0f});
  // What counts is where the press began, and this point is outside the menu's rectangle.
  EXPECT_FALSE(tab.load_menu_open());

  // The Load button toggles it; Escape closes it.
  tab.click(centre_of(*load));
  ASSERT_TRUE(tab.load_menu_open());
  tab.click(centre_of(*load));
  // The button also lies outside the menu, but its click is a plain toggle and must not count as a
  // click outside as well.
  EXPECT_FALSE(tab.load_menu_open());
  tab.click(centre_of(*load));
  ASSERT_TRUE(tab.load_menu_open());
  // The key is there for a single frame, with no mouse event that could close the menu instead.
  tab.input.keys.push_back({app::input::Key::escape, true, false, {}});
  tab.frame();
  EXPECT_FALSE(tab.load_menu_open());
}

TEST(SimulateTab, PlanningWarningsShowInOrangeAboveTheStatus) {
  Tab tab;
  // A depth of -12 in stock 10 thick goes 2 past the bottom, which is what brings up the warning.
  tab.project.project.thickness() = 10.0f;
  auto deep = app::toolpath_model::Toolpath::new_for_unit("Profile 1", core_types::units::Unit::Millimeter);
  deep.shape_indices = {0};
  deep.finish_depth = -12.0f;
  tab.store.toolpaths.edit().insert({"Profile 1", deep});
  tab.frame();
  // Leaves just the second frame's shapes, drawn with the widths measured in the first.
  tab.ui.painter().clear();
  tab.frame();
  const auto texts = tab.ui.painter().of_kind(app::widgets::Shape::Kind::text);
  const auto warning = std::find_if(texts.begin(), texts.end(), [](const app::widgets::Shape& t) {
    return t.text.rfind("\u26A0 The tool will break through", 0) == 0;
  });
  ASSERT_NE(warning, texts.end());
  // These are the values of kOrange in simulator_toolbar.cpp; a change of that colour must be made
  // here too.
  EXPECT_EQ(warning->color.r, 230);
  EXPECT_EQ(warning->color.g, 149);
  EXPECT_EQ(warning->color.b, 0);
}

// The top of the first text shape reading `text`, if painted.
std::optional<float> text_top(const app::widgets::RecordingPainter& painter, const std::string& text) {
  for (const app::widgets::Shape& shape : painter.of_kind(app::widgets::Shape::Kind::text)) {
    // The whole text must match, so "Side" does not find "Side by side" and "Iso" does not find
    // "Isometric". The test below relies on this to tell short labels from full ones.
    if (shape.text == text) return shape.rect.min.y;
  }
  return std::nullopt;
}

TEST(SimulateTab, ArrangementTabsShareThePlaybackRowOnceItsWidthIsKnown) {
  struct Case {
    float width;
    const char* tab;     // the first tab's label
    bool one_row;        // beside the playback row once settled
    bool short_views;    // the view tabs' short forms
  };
  // The widths shrink through the fallbacks in turn: one shared row, a row for the tabs, short
  // arrangement labels, then short view labels as well.
  for (const Case c : {Case{1000.0f, "Side by side", true, false}, Case{560.0f, "Side by side", false, false},
                       Case{380.0f, "Side", false, false}, Case{150.0f, "Side", false, true}}) {
    Tab tab(c.width);
    // The playback part's width is not known in the first frame: a row each.
    const std::optional<app::test_state::Rect> load = tab.control("simulator_load");
    ASSERT_TRUE(load.has_value());
    // control() drew the first frame, so the painter holds the layout made before anything was
    // measured.
    const std::optional<float> unsettled = text_top(tab.ui.painter(), c.tab);
    ASSERT_TRUE(unsettled.has_value()) << c.width;
    EXPECT_GT(*unsettled, load->y + load->height) << c.width;
    // Without clearing, text_top would find the first frame's label again, as it returns the first
    // match.
    tab.ui.painter().clear();
    tab.frame();
    const std::optional<float> first_tab = text_top(tab.ui.painter(), c.tab);
    ASSERT_TRUE(first_tab.has_value()) << c.width;
    if (c.one_row) {
      // A tab that starts above the Load button's lower edge shares its row; one that starts below
      // that edge has a row of its own.
      EXPECT_LT(*first_tab, load->y + load->height) << c.width;
    } else {
      EXPECT_GT(*first_tab, load->y + load->height) << c.width;
    }
    // The start-position switch fits beside the (empty) status line.
    EXPECT_TRUE(text_top(tab.ui.painter(), "Select start positions").has_value()) << c.width;
    // The view tabs take their short forms when their full bar does not fit.
    EXPECT_EQ(text_top(tab.ui.painter(), "Iso").has_value(), c.short_views) << c.width;
    // Together with the check before it, this proves that exactly one of the two forms is painted.
    EXPECT_EQ(text_top(tab.ui.painter(), "Isometric").has_value(), !c.short_views) << c.width;
  }
}

TEST(SimulateTab, TheViewRowOffersTheSheetPickerWithMoreThanOneSheet) {
  Tab tab;
  // A new project has one sheet, so no picker is drawn or noted.
  EXPECT_FALSE(tab.control("sheet_picker").has_value());
  tab.project.project.add_sheet();
  const std::optional<app::test_state::Rect> picker = tab.control("sheet_picker");
  ASSERT_TRUE(picker.has_value());
  // The width that show_simulator_view_row asks of the picker.
  EXPECT_EQ(picker->width, 170.0f);
}

TEST(SimulateTab, TheLaserViewShowsRulersOrElseGridNumbers) {
  for (const bool show_ruler : {true, false}) {
    Tab tab;
    tab.project.project.machine_type = core_types::machine::MachineType::LaserCutter;
    tab.project.project.show_ruler = show_ruler;
    // Built by hand since Tab::frame draws the whole tab, while this test wants the view alone in
    // Full mode. Both passes use the same frame number.
    app::sim_ui::SimulatorFrame f{tab.memory, tab.project, tab.store, tab.loads, &tab.input, false, 1, 1.0f / 60.0f};
    app::sim::ToolpathSimulator simulator;
    // The simulator is kept over both passes but the painter is cleared before each, so the checks
    // see the second pass alone.
    for (int i = 0; i < 2; ++i) {
      tab.ui.painter().clear();
      tab.ui.frame([&](Region& root) {
        app::sim_ui::show_toolpath_simulator(root, f, simulator, app::sim::SimulatorPaneMode::Full);
      });
    }
    // The view's background starts inside the ruler band.
    const auto fills = tab.ui.painter().of_kind(app::widgets::Shape::Kind::rect_filled);
    // The background is found by its fill colour, so this must follow any change to that colour in
    // the view.
    const auto background = std::find_if(fills.begin(), fills.end(), [](const app::widgets::Shape& r) {
      return r.color.r == 22 && r.color.g == 22 && r.color.b == 26;
    });
    ASSERT_NE(background, fills.end()) << show_ruler;
    // The ruler takes 25 points off the left; the right edge stays at the full 1000 in both cases.
    EXPECT_EQ(background->rect.min.x, show_ruler ? 25.0f : 0.0f);
    EXPECT_EQ(background->rect.max.x, 1000.0f);
    // Without rulers the grid carries the unit and its numbers.
    EXPECT_EQ(text_top(tab.ui.painter(), "mm").has_value(), !show_ruler);
    const auto texts = tab.ui.painter().of_kind(app::widgets::Shape::Kind::text);
    // Small text that ends within the left 25 points can only stand in the ruler's band, as the
    // view itself starts there.
    const bool left_band_numbers = std::any_of(texts.begin(), texts.end(), [](const app::widgets::Shape& t) {
      return t.points == 9.0f && t.rect.max.x <= 25.0f;
    });
    EXPECT_EQ(left_band_numbers, show_ruler) << "the left ruler's numbers";
  }
}

TEST(SimulateTab, TheLightLaserSheetMovesWithThePan) {
  Tab tab;
  // The search below looks for a pure white fill, which the sheet has in the light theme.
  tab.ui.set_theme(true);
  tab.project.project.machine_type = core_types::machine::MachineType::LaserCutter;
  app::sim_ui::SimulatorFrame f{tab.memory, tab.project, tab.store, tab.loads, &tab.input, false, 1, 1.0f / 60.0f};
  // Each call starts from a new simulator, so the pan given is the only difference between the two
  // drawings.
  const auto white_sheet = [&](std::array<float, 2> pan) -> std::optional<app::widgets::Rect> {
    app::sim::ToolpathSimulator simulator;
    simulator.top_view_pan = pan;
    tab.ui.painter().clear();
    tab.ui.frame([&](Region& root) {
      app::sim_ui::show_toolpath_simulator(root, f, simulator, app::sim::SimulatorPaneMode::Full);
    });
    for (const app::widgets::Shape& r : tab.ui.painter().of_kind(app::widgets::Shape::Kind::rect_filled)) {
      if (r.color.r == 255 && r.color.g == 255 && r.color.b == 255) return r.rect;
    }
    return std::nullopt;
  };
  const std::optional<app::widgets::Rect> still = white_sheet({0, 0});
  const std::optional<app::widgets::Rect> moved = white_sheet({40, 12});
  ASSERT_TRUE(still && moved);
  // Comparing the two positions leaves out where the fit puts the sheet. The pan differs in x and
  // y, so swapped axes would fail.
  EXPECT_FLOAT_EQ(moved->min.x - still->min.x, 40.0f);
  EXPECT_FLOAT_EQ(moved->min.y - still->min.y, 12.0f);
}

TEST(SimulateTab, AModelUnderThePointerIsNamedWithThePointAndPickedOnClick) {
  for (const bool inch : {false, true}) {
    Tab tab;
    // With this arrangement the toolpath view is the one that takes the pointer.
    tab.settings.simulate_layout.arrangement = core::settings::SimulateArrangement::ToolpathOnly;
    core::project_store::Project& project = tab.project.project;
    if (inch) project.unit = core_types::units::Unit::Inch;
    // Taken from the project's own size and reference point, so the model lands in the middle of
    // the stock wherever its origin is.
    const app::sim3d::Box3 box =
        app::sim3d::stock_box(project.width(), project.height(), project.thickness(), project.reference_point, 0.0f);
    const float cx = (box.min[0] + box.max[0]) / 2, cy = (box.min[1] + box.max[1]) / 2;
    core::mesh::model::Model3d cube;
    cube.mesh = core::mesh::storage::MeshData(app::sim3d::testing::unit_cube());
    cube.center = {cx, cy};
    // A quarter of the sheet each way and half its thickness, so the model fits well within the
    // stock in both units.
    cube.size = {project.width() / 4, project.height() / 4, project.thickness() / 2};
    project.drawing().add_shape(core::drawing::Shape("Bowl", 0, core::drawing::Model3d{cube}), project.undo_manager());
    // One entry for each layer, all unlocked, so that the first click below is allowed to pick.
    project.layer_locked.assign(project.layer_visibility.size(), false);

    // The pick tree is built in the background after the first look.
    tab.frame();
    // Drawing the view stores this frame. It turns the model's centre into the screen point where
    // the pointer must go.
    const auto frame = tab.memory.get(app::slots::simulator_stock_frame);
    ASSERT_TRUE(frame.has_value());
    const app::sim3d::Vec2f at = frame->project({cx, cy, 0.0f});
    tab.ui.pointer_at({at[0], at[1]});
    tab.frame();
    // The frame above looks at the model and so asks for its tree. Without this wait the next
    // frame might come too early to name the model.
    app::sim3d::model_bvh::cache().wait_idle();
    tab.ui.painter().clear();
    tab.frame();
    const std::vector<std::string> texts = tab.ui.painter().texts();
    // Inches show three decimals and millimetres two. regex_match needs the whole text to fit, so
    // extra decimals or another unit would fail.
    const std::regex hover(inch ? R"(Bowl   X -?\d+\.\d{3}  Y -?\d+\.\d{3}  Z -?\d+\.\d{3} in)"
                                : R"(Bowl   X -?\d+\.\d{2}  Y -?\d+\.\d{2}  Z -?\d+\.\d{2} mm)");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return std::regex_match(t, hover); }))
        << inch;

    tab.click({at[0], at[1]});
    // The outer optional says whether a click was recorded, the inner one which model it hit; here
    // that is model 0. Taking the value also empties the slot for the second click.
    EXPECT_EQ(tab.memory.take<std::optional<std::size_t>>(app::slots::viewport_3d_clicked_model), std::optional<std::optional<std::size_t>>(0u));
    // A model on a locked layer is shown but not picked.
    project.layer_locked.assign(project.layer_visibility.size(), true);
    tab.click({at[0], at[1]});
    // With the layer locked nothing is recorded at all, which differs from recording a click that
    // hit no model.
    EXPECT_FALSE(tab.memory.take<std::optional<std::size_t>>(app::slots::viewport_3d_clicked_model).has_value());
  }
}

TEST(SimulateTab, SpaceTogglesPlaybackOnlyWithoutATextField) {
  Tab tab;
  // Three cutting moves of 10 each, end to end along x from 0 to 30.
  std::vector<app::sim::ToolpathSegment> moves(3);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    moves[i].kind = app::sim::SimMoveKind::Linear;
    moves[i].start = {static_cast<float>(i) * 10.0f, 0, 0};
    moves[i].end = {static_cast<float>(i + 1) * 10.0f, 0, 0};
  }
  app::sim::ToolpathSimulator loaded;
  loaded.segments = app::sim::make_segment_list(std::move(moves));
  // The record is put straight into memory, because going through a load would fail in NoLoads.
  tab.memory.set(app::slots::toolpath_simulator, loaded);
  tab.frame();
  ASSERT_FALSE(tab.simulator().playing);

  const app::input::KeyEvent space{app::input::Key::space, true, false, {}};
  // While a text field has the keyboard, Space belongs to the text and must not start playback.
  tab.keyboard_taken = true;
  tab.input.keys.push_back(space);
  tab.frame();
  EXPECT_FALSE(tab.simulator().playing);

  tab.keyboard_taken = false;
  // The key has to be pushed again, as the frame before emptied the input.
  tab.input.keys.push_back(space);
  tab.frame();
  EXPECT_TRUE(tab.simulator().playing);
  tab.input.keys.push_back(space);
  tab.frame();
  EXPECT_FALSE(tab.simulator().playing);
}

TEST(SimulateTab, ThePaneDrawsTheGridTheMovesAndTheToolWithoutTheGpu) {
  Tab tab;
  std::vector<app::sim::ToolpathSegment> moves(2);
  // The rapid keeps its default start; the cut then runs on from where the rapid ends, down to 1
  // below zero.
  moves[0].kind = app::sim::SimMoveKind::Rapid;
  moves[0].end = {10, 10, 5};
  moves[1].kind = app::sim::SimMoveKind::Linear;
  moves[1].start = {10, 10, 5};
  moves[1].end = {40, 10, -1};
  app::sim::ToolpathSimulator loaded;
  loaded.segments = app::sim::make_segment_list(std::move(moves));
  loaded.drill_points = {{20, 20, 0}};
  tab.memory.set(app::slots::toolpath_simulator, loaded);
  tab.frame();
  tab.ui.painter().clear();
  tab.frame();
  using Kind = app::widgets::Shape::Kind;
  const auto lines = tab.ui.painter().of_kind(Kind::line);
  // Counts lines by exact width and by colour without alpha. The width is needed because the cut
  // and the drill marker share one blue: 3 for the current move, 2 for the marker.
  const auto coloured = [&](app::theme::Color32 c, float width) {
    return std::count_if(lines.begin(), lines.end(), [&](const app::widgets::Shape& l) {
      return l.color.r == c.r && l.color.g == c.g && l.color.b == c.b && l.width == width;
    });
  };
  EXPECT_EQ(coloured({255, 145, 145, 255}, 1.0f), 1) << "the rapid";
  // A fresh load shows the whole job with the playhead at its end: the cut
  // is the current move.
  EXPECT_EQ(coloured({0, 127, 255, 255}, 3.0f), 1) << "the cut";
  // Lower bounds are used here and for the grid, so further lines of the same colour and width do
  // not fail the test.
  EXPECT_GE(coloured({0, 127, 255, 255}, 2.0f), 2) << "the drill marker's cross";
  EXPECT_GE(coloured({255, 255, 255, 255}, 2.0f), 2) << "the zero lines of the grid";
  const auto discs = tab.ui.painter().of_kind(Kind::circle_filled);
  EXPECT_TRUE(std::any_of(discs.begin(), discs.end(), [](const app::widgets::Shape& d) {
    return d.color.r == 255 && d.color.g == 0 && d.color.b == 0;
  })) << "the tool marker";
  const std::vector<std::string> texts = tab.ui.painter().texts();
  // The material pane has no moves of its own yet.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Load toolpaths to simulate material removal."), texts.end());
}

// The toolbar warns above its status line when a toolpath cuts below the
// stock; a laser project never does.
TEST(SimulateTab, TheToolbarWarnsOfCutsBelowTheStockOnRoutersOnly) {
  for (const bool laser : {false, true}) {
    Tab tab;
    if (laser) tab.project.project.machine_type = core_types::machine::MachineType::LaserCutter;
    // In stock 12 thick, -14 cuts 2 too deep, while the -6 set further down stays inside.
    tab.project.project.thickness() = 12.0f;
    app::toolpath_model::Toolpath deep =
        app::toolpath_model::Toolpath::new_for_unit("Profile 1", core_types::units::Unit::Millimeter);
    deep.shape_indices = {0};
    deep.finish_depth = -14.0f;
    tab.store.toolpaths.edit().insert({"Profile 1", deep});
    // The number in the name is the warning's place in the list, so 0 is there whenever at least
    // one warning is shown.
    EXPECT_EQ(tab.control("simulator_planning_warning_0").has_value(), !laser) << laser;
    if (laser) continue;
    // These are the texts of the frame that control() has just drawn.
    const std::vector<std::string> texts = tab.ui.painter().texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      return t.starts_with("\u26a0 The tool will break through the bottom of the material");
    }));
    // The depth is changed in the store without any load, so this also shows that the warnings
    // follow the toolpaths from frame to frame.
    tab.store.toolpaths.edit().begin().value().finish_depth = -6.0f;
    EXPECT_FALSE(tab.control("simulator_planning_warning_0"));
  }
}

}  // namespace simulate_tab_tests
