/*
 * Exercises start-point picking from the simulator's view down to the shapes, the stored toolpaths
 * and the undo stack. The tests build a small job in Picking, add toolpaths to its store, then
 * either ask for anchors and dots directly or send a pointer through hover(), which runs the
 * per-frame handler for hovering and clicking. The later tests also apply picks without a pointer.
 * Results are read back from interface memory, the drawing and the store, so a test that looks for
 * a flag's absence has to start without it or remove it first.
 */
#include "app/model/toolpath_panel/start_point_selection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/model/generation_service/generation_service.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/screen_state/undo_dispatch.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/shapes/shape.hpp"

namespace app::start_point_selection {
namespace start_point_selection_tests {

namespace d = core::drawing;
namespace ps = core::project_store;
using core_types::units::Unit;
using toolpath_model::Toolpath;

// 20 by 10 job units around the given centre, so the corners lie 10 across and 5 up or down from
// it. The start point keeps its default, which the tests below read as index 0 and not mid-edge.
d::Shape rectangle(float cx, float cy) {
  d::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = 20.0f;
  s.height = 10.0f;
  return d::Shape("r", 0, s);
}

// The creation order matters wherever several toolpaths are shown, since it decides the order of
// their names and anchors. Tests that compare G-code bodies store one themselves.
Toolpath profile(std::string name, std::vector<std::uint64_t> shapes, std::uint64_t order) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.shape_indices = std::move(shapes);
  t.creation_order = order;
  t.finish_depth = 3.0f;
  return t;
}

// Three rectangles far apart; the screen shows the job at twice its size.
struct Picking {
  ps::ProjectStore project;
  toolpath_sync::ToolpathStore store;
  ui_memory::UiMemory memory;
  SimulatorView simulator;
  // Wide enough for all three rectangles: the farthest centre, job x 200, appears at 400.
  ViewRect view{{-1000.0f, -1000.0f}, {1000.0f, 1000.0f}};

  Picking() {
    for (float x : {0.0f, 100.0f, 200.0f}) project.project.drawing().add_shape(rectangle(x, 0.0f), project.project.undo_manager());
    // Adding the shapes goes through the undo manager, so its steps are dropped here; the tests
    // can then count undo steps that come from picks alone.
    project.project.undo_manager().undo_stack.clear();
    simulator.selected_toolpath = std::string(kAllToolpaths);
    // Height is ignored, so a dot's place depends on x and y only: job (10, 5) appears at (20,
    // 10).
    simulator.project_toolpath_3d_to_2d = [](float x, float y, float) { return PointF32{2.0f * x, 2.0f * y}; };
    memory.set<bool>(slots::start_point_select_active, true);
  }
  void add(Toolpath t) { store.toolpaths.edit().insert({t.name, std::move(t)}); }
  std::vector<StartPointDot> dots() { return start_point_overlay_dots(simulator, memory, project.project, view, store); }
  bool hover(PointF32 at, bool click = false) {
    // The pointer is over the view and starts no drag, so a click given here can count as a pick
    // when a dot is in reach.
    return handle_start_point_selection(simulator, PointerFacts{true, at, click, false}, memory, project, view, store);
  }
  // std::get throws if the shape holds another geometry, so a pick that replaced the square's type
  // would fail the test.
  const d::Square& square(std::size_t i) const { return std::get<d::Square>(project.project.drawing().shapes()[i].geometry); }
};

TEST(StartPointSelection, NoSimulatorSelectionShowsNoDots) {
  Picking f;
  f.add(profile("P", {0}, 1));
  // The eight dots come first, so the empty result after the reset is due to the missing
  // selection.
  EXPECT_EQ(f.dots().size(), 8u);
  f.simulator.selected_toolpath.reset();
  EXPECT_TRUE(f.dots().empty());
  // The click lands at the centre of shape 0, whose long edges are 10 points away (5 job units
  // times 2), inside the 12 point reach. It is refused for want of a selection, not for distance.
  EXPECT_FALSE(f.hover({0.0f, 0.0f}, true));
  EXPECT_FALSE(f.memory.contains(slots::start_point_pick_changed));
}

TEST(StartPointSelection, AllToolpathsListsTheCutsThatCanTakeAStart) {
  Picking f;
  Toolpath pocket = profile("Pocket", {0}, 1);
  pocket.profile_type = core::gcode::tool_compensation::ProfileType::Pocket;
  Toolpath vcarve = Toolpath::new_vcarve_for_unit("Carve", Unit::Millimeter);
  Toolpath drill = Toolpath::new_drill_for_unit("Drill", Unit::Millimeter);
  Toolpath fluting = Toolpath::new_fluting_for_unit("Flute", Unit::Millimeter);
  Toolpath line = Toolpath::new_laser("Line 1", "Line");
  line.creation_order = 2;
  Toolpath fill = Toolpath::new_laser("Fill 1", "Fill");
  Toolpath image = Toolpath::new_laser("Image 1", "Image");
  // The cuts go in out of creation order. Late and Tied share order 9 and Late is expected first,
  // which both the order of adding and the names give.
  for (Toolpath t : {profile("Late", {1}, 9), pocket, vcarve, drill, fluting, line, fill, image,
                     profile("Early", {0}, 1), profile("Tied", {2}, 9)}) {
    f.add(std::move(t));
  }
  EXPECT_EQ(loaded_profile_toolpath_names(std::string(kAllToolpaths), f.store),
            (std::vector<std::string>{"Early", "Line 1", "Late", "Tied"}));
  // Naming a cut that cannot take a start gives an empty list, the same as no selection.
  EXPECT_EQ(loaded_profile_toolpath_names(std::string("Pocket"), f.store), std::vector<std::string>{});
  EXPECT_EQ(loaded_profile_toolpath_names(std::string("Late"), f.store), std::vector<std::string>{"Late"});
  EXPECT_EQ(loaded_profile_toolpath_names(std::nullopt, f.store), std::vector<std::string>{});

  // The line has no shapes; each profile's rectangle gives eight dots.
  const std::vector<ProfileStartAnchor> anchors = collect_loaded_anchors(f.project.project, std::string(kAllToolpaths), f.store);
  ASSERT_EQ(anchors.size(), 24u);
  EXPECT_EQ(anchors.front().toolpath_name, "Early");
  EXPECT_EQ(anchors.back().toolpath_name, "Tied");
  EXPECT_EQ(anchors.back().shape_index, 2u);
}

TEST(StartPointSelection, OnlyADotCloserThanTwelvePointsIsHighlighted) {
  Picking f;
  f.add(profile("P", {0}, 1));
  const std::vector<ProfileStartAnchor> anchors = collect_loaded_anchors(f.project.project, f.simulator.selected_toolpath, f.store);
  ASSERT_FALSE(anchors.empty());
  // The anchor's job position is doubled just as the simulator's projection does it, so the
  // pointer offsets below are in screen points.
  const PointF32 dot{2.0f * anchors[0].position.x, 2.0f * anchors[0].position.y};
  // Straight up, away from every other dot.
  const auto at = [&](float up) { return hovered_start_anchor(anchors, f.simulator, {true, PointF32{dot.x, dot.y + up}, false, false}, f.view); };
  EXPECT_FALSE(at(12.0f).has_value());
  ASSERT_TRUE(at(11.9f).has_value());
  EXPECT_EQ(*at(11.9f), anchors[0]);
  EXPECT_FALSE(hovered_start_anchor(anchors, f.simulator, {false, dot, false, false}, f.view).has_value())
      << "not over the view";
  // The pointer counts as hovering here, but its position lies outside this rectangle, and that
  // alone rules the highlight out.
  const ViewRect elsewhere{{500.0f, 500.0f}, {600.0f, 600.0f}};
  EXPECT_FALSE(hovered_start_anchor(anchors, f.simulator, {true, dot, false, false}, elsewhere).has_value());

  // Two toolpaths on the same shape: equal distances, the earlier wins.
  f.add(profile("Q", {0}, 2));
  // Collected again because the first list holds P's anchors only. Both toolpaths use shape 0, so
  // their dots coincide and are equally far from the pointer.
  const std::vector<ProfileStartAnchor> both = collect_loaded_anchors(f.project.project, f.simulator.selected_toolpath, f.store);
  const std::optional<ProfileStartAnchor> tie =
      hovered_start_anchor(both, f.simulator, {true, PointF32{dot.x, dot.y + 1.0f}, false, false}, f.view);
  ASSERT_TRUE(tie.has_value());
  EXPECT_EQ(tie->toolpath_name, "P");
}

TEST(StartPointSelection, TheHoveredDotIsDrawnLargeAndOnlyInTheStillTopView) {
  Picking f;
  f.add(profile("P", {0}, 1));
  const std::vector<ProfileStartAnchor> anchors = collect_loaded_anchors(f.project.project, f.simulator.selected_toolpath, f.store);
  const PointF32 dot{2.0f * anchors[3].position.x, 2.0f * anchors[3].position.y};
  EXPECT_TRUE(f.hover(dot));
  std::vector<StartPointDot> dots = f.dots();
  // Eight anchors plus the highlighted one, which is painted a second time on top rather than
  // replacing its small dot.
  ASSERT_EQ(dots.size(), 9u);
  EXPECT_EQ(dots.back(), (StartPointDot{dot, 7.0f, 255}));
  EXPECT_EQ(dots.front().radius, 4.0f);
  EXPECT_EQ(dots.front().alpha, 115);

  // The hover above has already stored a highlight, so the empty lists show that a stored
  // highlight is not painted in these views either.
  for (std::uint8_t preset : {1, 2, 3}) {
    f.simulator.view_preset = preset;
    EXPECT_TRUE(f.dots().empty()) << int(preset);
    EXPECT_FALSE(f.hover(dot, true)) << int(preset);
  }
  f.simulator.view_preset = 0;
  f.simulator.playback_running = true;
  EXPECT_TRUE(f.dots().empty());
  f.hover(dot, true);
  EXPECT_FALSE(f.memory.contains(slots::hovered_start_anchor)) << "playback clears the highlight";
  // Three clicks in other views and one during playback left no pick behind.
  EXPECT_FALSE(f.memory.contains(slots::start_point_pick_changed));
}

TEST(StartPointSelection, AClickChangesTheShapeAndTheBodyAndOneUndoRevertsIt) {
  Picking f;
  f.add(profile("Three", {0, 1, 2}, 1));
  // Shares shape 2 with Three but is not the toolpath shown. It has one shape only, which matters
  // for the direct pick further down.
  f.add(profile("Single", {2}, 2));
  f.simulator.selected_toolpath = "Three";
  // Switched on so that the click can be seen to switch it off.
  f.memory.set<bool>(slots::start_point_optimize_active, true);
  // The body for the untouched start points, stored as the toolpath's G-code so that the later
  // comparison shows a regenerated body and not merely a filled one.
  const generation_service::Body before = generation_service::generate_toolpath_raw_cached(f.store.toolpaths.at("Three"), f.project.project);
  f.store.toolpaths.edit()["Three"].gcode = core_types::SharedText(*before);

  const std::vector<ProfileStartAnchor> anchors = collect_loaded_anchors(f.project.project, f.simulator.selected_toolpath, f.store);
  // Shape 1's corner 2, as the pointer finds it.
  const auto chosen = std::find_if(anchors.begin(), anchors.end(), [](const ProfileStartAnchor& a) {
    // The flag is checked as well because an index alone does not say whether a corner or the
    // middle of an edge is meant.
    return a.shape_index == 1 && a.anchor_index == 2 && !a.mid_edge;
  });
  ASSERT_NE(chosen, anchors.end());
  EXPECT_TRUE(f.hover(PointF32{2.0f * chosen->position.x, 2.0f * chosen->position.y}, true));

  EXPECT_EQ(f.square(1).start_point_index, 2u);
  EXPECT_EQ(f.square(0).start_point_index, 0u);
  EXPECT_EQ(f.store.toolpaths.at("Three").start_point_index, 0u) << "a toolpath of several shapes keeps its own";
  EXPECT_NE(f.store.toolpaths.at("Three").gcode.str(), *before);
  EXPECT_FALSE(f.store.toolpaths.at("Three").gcode.empty());
  EXPECT_EQ(f.memory.get<bool>(slots::start_point_optimize_active), false);
  EXPECT_EQ(f.memory.get<bool>(slots::start_point_select_active), true);
  EXPECT_EQ(f.memory.get<bool>(slots::toolpaths_updated), true);
  EXPECT_EQ(f.memory.get(slots::start_point_pick_changed), true);
  // The pick is also kept per shape in interface memory, here under the slots for shape 1.
  EXPECT_EQ(f.memory.get<std::uint64_t>(slots::start_point_index_of_shape.at(1)), 2u);
  EXPECT_EQ(f.memory.get<bool>(slots::start_point_mid_edge_of_shape.at(1)), false);
  EXPECT_TRUE(f.project.project.has_unsaved_changes);

  // A single-shape toolpath records the pick in itself too.
  apply_start_point_pick(f.memory, f.project, "Single", 2, 3, true, f.store);
  EXPECT_EQ(f.store.toolpaths.at("Single").start_point_index, 3u);
  EXPECT_TRUE(f.store.toolpaths.at("Single").start_point_mid_edge);
  EXPECT_TRUE(f.square(2).start_point_mid_edge);

  // Undo, twice: each batch is one step.
  ui_memory::UiMemory frame_memory;
  state::UiState ui;
  bool panel_open = false;
  project_screen::ProjectServices services;
  project_screen::FrameState frame{frame_memory, f.project, f.store, ui, panel_open, core::settings::Theme::Dark,
                                   services};
  // Steps come off newest first: the first undo takes back shape 2's pick and leaves shape 1 at
  // corner 2, the second takes that back too. Nothing is left then, because the setup emptied the
  // stack.
  project_screen::undo_dispatch(frame);
  EXPECT_EQ(f.square(2).start_point_index, 0u);
  EXPECT_FALSE(f.square(2).start_point_mid_edge);
  EXPECT_EQ(f.square(1).start_point_index, 2u);
  project_screen::undo_dispatch(frame);
  EXPECT_EQ(f.square(1).start_point_index, 0u);
  EXPECT_FALSE(f.project.project.undo_manager().can_undo());
}

TEST(StartPointSelection, ABatchRegeneratesEachToolpathOnce) {
  Picking f;
  f.add(profile("All", {0, 1, 2}, 1));
  f.add(profile("Untouched", {0}, 2));
  // A marker body: as long as it is there, this toolpath has not been regenerated.
  f.store.toolpaths.edit()["Untouched"].gcode = core_types::SharedText(std::string("G0 X0\n"));
  std::vector<StartPointAnchorPick> picks;
  for (std::uint64_t shape : {0u, 1u, 2u}) {
    // Nine picks, three for each shape, ending with anchor 3.
    for (std::uint64_t anchor : {1u, 2u, 3u}) picks.push_back({"All", shape, anchor, false});
  }
  // Shape 0 is Untouched's too, but the batch names only "All".
  const std::uint64_t runs = generation_service::generator_runs();
  // The generator count keeps running, so only the difference over this batch is compared.
  apply_start_point_picks(f.memory, f.project, picks, f.store);
  EXPECT_EQ(generation_service::generator_runs(), runs + 1);
  EXPECT_EQ(f.square(0).start_point_index, 3u) << "later picks of a shape win";
  EXPECT_EQ(f.store.toolpaths.at("Untouched").gcode.str(), "G0 X0\n");
  EXPECT_EQ(f.project.project.undo_manager().undo_stack.size(), 1u);

  // A name that cannot take a start falls back to the panel's toolpath.
  f.memory.set<std::string>(slots::edit_toolpath_name, "Untouched");
  // The unknown name leads to Untouched, whose marker body is replaced. Having one shape, it also
  // takes anchor 2 as its own start.
  apply_start_point_picks(f.memory, f.project, {{"No such toolpath", 0, 2, false}}, f.store);
  EXPECT_NE(f.store.toolpaths.at("Untouched").gcode.str(), "G0 X0\n");
  EXPECT_EQ(f.store.toolpaths.at("Untouched").start_point_index, 2u);

  // Nothing at all for an empty batch; a shape past the drawing is skipped.
  f.memory.remove(slots::start_point_pick_changed);
  apply_start_point_picks(f.memory, f.project, {}, f.store);
  EXPECT_FALSE(f.memory.contains(slots::start_point_pick_changed));
  // A copy to compare with: the drawing has indices 0 to 2 only, so the pick of shape 9 must leave
  // the shapes equal.
  const std::vector<d::Shape> shapes = f.project.project.drawing().shapes();
  apply_start_point_picks(f.memory, f.project, {{"All", 9, 1, false}}, f.store);
  EXPECT_EQ(f.project.project.drawing().shapes(), shapes);
}

}  // namespace start_point_selection_tests
}  // namespace app::start_point_selection
