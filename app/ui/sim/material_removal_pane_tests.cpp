/*
 * Tests the material pane without a window: frames are drawn by a headless UI, and the tests read
 * back the painted shapes, the noted controls and the pane's state. The Pane fixture joins the
 * stores, an input collector and load services that report a failure if a load is tried. Moves are
 * written straight into the memory slots, so a test calls load before its first frame, or leaves
 * it out to see the empty pane. Presses reach the pane twice, as timed events and as the pointer
 * of the headless UI.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/sim/material_removal/material_frame.hpp"
#include "app/model/sim/material_removal/stock_cutouts.hpp"
#include "app/model/sim/playback.hpp"
#include "app/model/sim/sim_load.hpp"
#include "app/model/sim/simulate_layout.hpp"
#include "app/model/sim_state/sim_records.hpp"
#include "app/model/slots/sim_slots.hpp"
#include "app/platform/native_dialogs.hpp"
#include "app/ui/sim/simulator_ui.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/document/project/project.hpp"

namespace material_removal_pane_tests {

namespace mr = app::sim::material_removal;
using app::ui_memory::Id;
using app::widgets::HeadlessUi;
using app::widgets::Region;
using Kind = app::widgets::Shape::Kind;

// Load services for tests in which the moves are already in the memory: making a toolpath's body
// or starting a thread fails the test, and the remaining calls do nothing. scripted exists because
// dialogs has to return a reference to something that lives on.
class NoLoads final : public app::sim::SimLoadServices {
 public:
  app::native_dialogs::ScriptedDialogs scripted;
  core_types::SharedText generate_body(const app::toolpath_model::Toolpath&,
                                       const core::project_store::Project&) override {
    // ADD_FAILURE records the failure but does not leave the function, so a value is still
    // returned.
    ADD_FAILURE() << "no load expected";
    return {};
  }
  void install_vcarve_progress(core::gcode::vcarve::ProgressSink) override {}
  void remove_vcarve_progress() override {}
  app::sim::WorkerRun run_workers(std::size_t, const std::function<void(std::size_t)>&) override { return {}; }
  void start_thread(std::function<void()>) override { ADD_FAILURE() << "no load expected"; }
  app::native_dialogs::NativeDialogs& dialogs() override { return scripted; }
  void request_repaint() override {}
};

// Every move gets a tool diameter of 4, so a cut reaches 2 to each side of its path.
app::sim::ToolpathSegment move(app::sim::SimMoveKind kind, app::sim::Vec3 a, app::sim::Vec3 b) {
  app::sim::ToolpathSegment s;
  s.kind = kind;
  s.start = a;
  s.end = b;
  s.tool_diameter = 4.0f;
  return s;
}

// A square cut right through 12 mm stock around (50, 50), after a rapid
// and a plunge: the square inside comes loose.
std::vector<app::sim::ToolpathSegment> square_cut_out() {
  using K = app::sim::SimMoveKind;
  // The cut runs at -13, which is 1 below the bottom of the stock, and ends where it began, so the
  // groove is closed. With 2 taken on each side of the path, the loose piece spans 32 to 68, 36 on
  // a side.
  return {move(K::Rapid, {30, 30, 5}, {30, 30, 1}), move(K::LinearZ, {30, 30, 1}, {30, 30, -13}),
          move(K::Linear, {30, 30, -13}, {70, 30, -13}), move(K::Linear, {70, 30, -13}, {70, 70, -13}),
          move(K::Linear, {70, 70, -13}, {30, 70, -13}), move(K::Linear, {30, 70, -13}, {30, 30, -13})};
}

// One pane with everything it draws from. Each test, or each case of a test, makes its own, so no
// state is carried over.
struct Pane {
  HeadlessUi ui;
  app::ui_memory::UiMemory memory;
  core::project_store::ProjectStore project;
  app::toolpath_sync::ToolpathStore store;
  NoLoads loads;
  std::uint64_t frame_number = 0;
  app::widgets::Rect rect{{0.0f, 0.0f}, {600.0f, 500.0f}};

  Pane() : ui(false, {600.0f, 500.0f}) {
    // The stock covers 0 to 100 in x and y from its bottom-left corner, which puts the square of
    // square_cut_out in the middle.
    project.project.width() = 100.0f;
    project.project.height() = 100.0f;
    project.project.thickness() = 12.0f;
    project.project.reference_point = core_types::units::ReferencePoint::BottomLeft;
  }

  // Presses as the window reports them, with their times; each frame
  // takes what came since the one before.
  app::input::InputCollector input;
  // The callback refers to this object, so it must not outlive it. It may be run for several
  // frames; each run takes the waiting input and raises the frame number.
  std::function<void(Region&)> body() {
    return [this](Region& root) {
      const app::input::InputSnapshot events = input.take();
      // The frame keeps a pointer to events, which is why the snapshot is a local that lives until
      // the drawing is done.
      app::sim_ui::SimulatorFrame f{memory, project, store, loads, &events, false, ++frame_number, 1.0f / 60.0f};
      app::sim_ui::show_material_removal(root, f, rect);
    };
  }
  void frame() { ui.frame(body()); }
  void load(std::vector<app::sim::ToolpathSegment> moves) {
    app::sim::SimulatorLoadedSegments loaded;
    loaded.loaded_label = std::string(app::sim::kAllToolpathsLabel);
    loaded.segments = app::sim::make_segment_list(std::move(moves));
    // The record and the generation slot carry the same number, which the playhead record made by
    // the pane then repeats.
    loaded.generation = 1;
    memory.set(app::slots::simulator_loaded_segments, loaded);
    memory.set(app::slots::simulator_load_generation, 1);
  }
  // Read between frames, so the mutex is not taken. The reference is good as long as memory keeps
  // the state.
  mr::MaterialPaneState& state() { return *mr::material_pane_state(memory); }
  // A click at `at`, its press `time` seconds into the session.
  void click(app::widgets::Vec2 at, double time) {
    // The timed press and release go in first, because ui.click runs the frames that take them.
    // The times alone decide on a double-click; ui.click supplies the pointer and the click on the
    // widgets.
    input.button(app::input::Button::primary, true, {}, time, {at.x, at.y});
    input.button(app::input::Button::primary, false, {}, time + 0.05, {at.x, at.y});
    ui.click(at, body());
  }
};

TEST(MaterialRemovalPane, WithoutMovesOnlyTheBackgroundAndTheHint) {
  Pane pane;
  pane.frame();
  const auto& shapes = pane.ui.painter().shapes();
  // The background and the hint: the pane returns before it paints anything else.
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].kind, Kind::rect_filled);
  EXPECT_EQ(shapes[0].color, (app::theme::Color32{22, 22, 26, 255}));
  EXPECT_EQ(shapes[1].text, "Load toolpaths to simulate material removal.");
  EXPECT_EQ(shapes[1].points, 15.0f);
  // With no moves there is no path to place a playhead on, so no record is made.
  EXPECT_FALSE(pane.memory.get(app::slots::simulator_shared_playhead));
}

TEST(MaterialRemovalPane, WithoutTheStockRendererTheMovesAreFlatLines) {
  Pane pane;
  pane.load(square_cut_out());
  pane.memory.set(app::slots::simulate_paths_on_stock, true);
  pane.frame();
  const auto lines = pane.ui.painter().of_kind(Kind::polyline);
  // One line for each run of moves of a kind, in the order of the path: the rapid, the plunge and
  // the four cuts joined.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].color, (app::theme::Color32{255, 145, 145, 255}));
  EXPECT_EQ(lines[1].color, (app::theme::Color32{255, 200, 0, 255}));
  EXPECT_EQ(lines[2].color, (app::theme::Color32{0, 127, 255, 255}));
  // Four joined moves share their corners, which makes five points, the last equal to the first.
  EXPECT_EQ(lines[2].path.size(), 5u);
  for (const auto& l : lines) EXPECT_EQ(l.width, 1.5f);
  // The pane made the playhead record at the end of the path.
  const auto record = pane.memory.get(app::slots::simulator_shared_playhead);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->generation, 1u);
  // All six moves were cut into the stock in the first frame.
  EXPECT_EQ(pane.state().sim.stamped_index, 6u);

  // Rapids hidden: the rapid ends its line and is not drawn.
  pane.memory.set(app::slots::simulate_show_rapids, false);
  // Cleared so that only the lines of the second frame are counted.
  pane.ui.painter().clear();
  pane.frame();
  EXPECT_EQ(pane.ui.painter().of_kind(Kind::polyline).size(), 2u);
}

TEST(MaterialRemovalPane, ADoubleClickLiftsALoosePieceAndTheButtonPutsItBack) {
  Pane pane;
  pane.load(square_cut_out());
  // The pane notes its facts only while recording is on. The switch is global and not part of the
  // fixture, so the test turns it off at its end.
  app::test_state::set_recording(true);
  pane.frame();
  const auto facts = app::test_state::take_material_removal();
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->removed_pieces, 0u);
  ASSERT_TRUE(facts->loose_piece);
  // The pane reports the piece as a point on the screen, so it can be clicked as it stands.
  const app::widgets::Vec2 at{facts->loose_piece->x, facts->loose_piece->y};
  const auto texts = pane.ui.painter().texts();
  // The hint is there because the playhead is at the end and no piece has been taken out.
  EXPECT_NE(std::find(texts.begin(), texts.end(), mr::kPieceHint), texts.end());

  // Two clicks a second apart are two clicks, whatever the frames.
  pane.click(at, 1.0);
  pane.click(at, 2.0);
  EXPECT_TRUE(pane.state().sim.removed_pieces.empty());
  // This press comes 0.25 s after the one at 2.0, which makes the pair a double-click and lifts
  // the piece.
  pane.click(at, 2.25);
  ASSERT_EQ(pane.state().sim.removed_pieces.size(), 1u);
  // The square was the only loose piece, so none is left to point at.
  EXPECT_FALSE(mr::loose_piece_centre(pane.state().sim));

  pane.ui.pointer_away();
  pane.frame();
  std::optional<app::test_state::Rect> button;
  for (const auto& c : app::test_state::take_controls()) {
    // The button may have been noted by several frames; the last entry wins, which is where it
    // stands now.
    if (c.name == "material_restore_pieces") button = c.rect;
  }
  ASSERT_TRUE(button);
  const auto shown = pane.ui.painter().texts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Restore removed piece"), shown.end());

  // This click goes to the widgets only. No timed press is given to the collector, so it cannot
  // count as a double-click on the stock.
  pane.ui.click({button->x + button->width / 2.0f, button->y + button->height / 2.0f}, pane.body());
  EXPECT_TRUE(pane.state().sim.removed_pieces.empty());
  // The piece is back in its place and still cut free, so it can be found and lifted again.
  EXPECT_TRUE(mr::loose_piece_centre(pane.state().sim));
  app::test_state::set_recording(false);
}

TEST(MaterialRemovalPane, TheLegendNeedsTheDeviationViewAModelAndRoom) {
  struct Case {
    const char* what;
    bool deviation;
    bool model;
    float width;
    bool legend;
  };
  // The first case meets all three conditions; each of the others breaks exactly one of them.
  for (const Case& c : {Case{"shown", true, true, 600.0f, true}, Case{"deviation off", false, true, 600.0f, false},
                        Case{"no model", true, false, 600.0f, false},
                        Case{"narrower than 174", true, true, 170.0f, false}}) {
    SCOPED_TRACE(c.what);
    Pane pane;
    // Narrows the pane only; the headless window stays 600 wide.
    pane.rect.max.x = c.width;
    pane.load(square_cut_out());
    pane.memory.set(app::slots::simulate_show_deviation, c.deviation);
    if (c.model) {
      core::drawing::Shape shape;
      shape.name = "Block";
      // A model without any content is enough to count as visible, and no target is ready for it
      // in the first frame.
      shape.geometry = core::drawing::Model3d{};
      pane.project.project.drawing().add_shape(shape, pane.project.project.undo_manager());
    }
    pane.frame();
    const auto texts = pane.ui.painter().texts();
    // Compares whole texts, so an expected line must fit the legend's width without being wrapped.
    const auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_EQ(has("Too deep"), c.legend);
    EXPECT_EQ(has("On target"), c.legend);
    EXPECT_EQ(has("Left on"), c.legend);
    // No target yet: the statistics wait for it.
    EXPECT_EQ(has("Reading the model\u2026"), c.legend);
    if (!c.legend) continue;
    const auto fills = pane.ui.painter().of_kind(Kind::rect_filled);
    // The colour bar: 60 bins, the middle ones on target.
    const auto on_target = std::count_if(fills.begin(), fills.end(), [](const app::widgets::Shape& f) {
      return f.color == app::theme::Color32{230, 230, 217, 255};
    });
    // The two bins nearest to zero lie about 0.17 of the tolerance away from it, so at least these
    // have the on-target colour.
    EXPECT_GE(on_target, 2);
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](const app::widgets::Shape& f) {
      // The frame starts 12 in from the pane's corner and is 250 wide in a pane of 600. Its height
      // is left out, as it depends on the measured text.
      return f.rect.min.x == 12.0f && f.rect.min.y == 12.0f && f.rect.width() == 250.0f;
    })) << "the legend's frame";
  }
}

}  // namespace material_removal_pane_tests
