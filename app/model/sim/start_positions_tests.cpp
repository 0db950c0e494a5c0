/*
 * Checks the route search against an exhaustive search, and the switch rules and the optimiser
 * against small states built by hand. The helpers at the top make candidate points and measure
 * routes without using the code under test. The optimiser tests use a fixture that owns a project,
 * a toolpath store and a UI memory, and compare the drawing's shapes with a copy taken before the
 * call.
 */
#include "app/model/sim/start_positions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/model/sim3d/view_controls.hpp"
#include "app/model/sim_state/toolpath_simulator.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/sim3d_slots.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/start_point_selection.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace start_positions_tests {

using namespace app::sim;
using app::ui_memory::Id;
using core::geometry::PointF32;
namespace d = core::drawing;

// Corners and edge midpoints of a square of side 10 centred at (cx, cy).
std::vector<PointF32> square_candidates(float cx, float cy) {
  std::vector<PointF32> out;
  // Starts at (cx - 5, cy + 5) and goes round the outline, with corners at even indices and edge
  // midpoints at odd ones.
  for (auto [dx, dy] : {std::pair{-5, 5}, {0, 5}, {5, 5}, {5, 0}, {5, -5}, {0, -5}, {-5, -5}, {-5, 0}}) {
    out.push_back({cx + static_cast<float>(dx), cy + static_cast<float>(dy)});
  }
  return out;
}

// Adds up the legs from home to the last shape, with no way back, just as the search counts them.
// `r` needs a valid index for every list in `c`.
double route_length(PointF32 home, const std::vector<std::vector<PointF32>>& c, const std::vector<std::size_t>& r) {
  double total = 0.0;
  PointF32 at = home;
  for (std::size_t k = 0; k < c.size(); ++k) {
    const PointF32 next = c[k][r[k]];
    total += std::hypot(static_cast<double>(next.x - at.x), static_cast<double>(next.y - at.y));
    at = next;
  }
  return total;
}

// Tries every combination of candidates. Each list must hold at least one point, because the first
// pass already reads index 0 of all of them.
double brute_force_best(PointF32 home, const std::vector<std::vector<PointF32>>& c) {
  std::vector<std::size_t> r(c.size(), 0);
  double best = std::numeric_limits<double>::infinity();
  while (true) {
    best = std::min(best, route_length(home, c, r));
    // Advances `r` like an odometer: an index that reaches the end of its list returns to 0 and
    // carries into the next. A carry past the last list means all combinations were measured. With
    // 8 candidates each, two squares give 64 routes and six give 262144.
    std::size_t k = 0;
    while (k < c.size() && ++r[k] == c[k].size()) r[k++] = 0;
    if (k == c.size()) return best;
  }
}

TEST(StartPositions, ShortestRouteMatchesBruteForce) {
  const std::vector<std::vector<PointF32>> layouts = {
      {{30, 0}},
      {{20, 0}, {20, 20}},
      {{0, 40}, {40, 0}, {40, 40}},
      {{-30, 10}, {25, 25}, {60, -15}, {5, 70}},
      {{100, 0}, {0, 100}, {50, 50}, {-50, 20}, {12, -40}},
      {{15, 15}, {35, 15}, {55, 15}, {55, 35}, {35, 35}, {15, 35}},
  };
  for (const auto& centres : layouts) {
    std::vector<std::vector<PointF32>> candidates;
    for (PointF32 c : centres) candidates.push_back(square_candidates(c.x, c.y));
    const std::vector<std::size_t> route = shortest_start_route({0, 0}, candidates);
    ASSERT_EQ(route.size(), centres.size());
    // Lengths are compared rather than indices, since different routes may be equally short. The
    // tolerance absorbs rounding in the sums.
    EXPECT_NEAR(route_length({0, 0}, candidates, route), brute_force_best({0, 0}, candidates), 1e-4)
        << centres.size() << " squares";
  }
}

TEST(StartPositions, FirstStartServesTheCheapestWholeRouteNotTheNearestToHome) {
  // The first shape's nearest candidate to home is (10, 0); (10, 8) is a
  // little further from home but much closer to the second shape.
  const std::vector<std::vector<PointF32>> candidates = {{{10, 0}, {10, 8}}, {{10, 30}, {40, 0}}};
  // Through (10, 0) the best total is 10 + 30 = 40; through (10, 8) it is about 12.8 + 22 = 34.8,
  // so the farther first point wins.
  EXPECT_EQ(shortest_start_route({0, 0}, candidates), (std::vector<std::size_t>{1, 0}));
  // Equal routes keep the earlier candidate.
  EXPECT_EQ(shortest_start_route({0, 0}, {{{0, 5}, {5, 0}}}), (std::vector<std::size_t>{0}));
  // A single shape without candidates empties the whole result, even though the first shape has
  // one.
  EXPECT_TRUE(shortest_start_route({0, 0}, {{{1, 1}}, {}}).empty());
}

TEST(StartPositions, ClosedOutline) {
  struct Case {
    std::vector<PointF32> points;
    bool closed;
  };
  // The gaps sit on both sides of the limit: 2e-6 is too wide, while 1e-6f equals the limit and
  // still counts as closed. The last case has matching ends but too few points.
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 2e-6f}}, false},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 1e-6f}}, true},
      {{{0, 0}, {10, 0}, {10, 10}}, false},
      {{{0, 0}, {0, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(closed_outline(c.points), c.closed) << c.points.size();
}

TEST(StartPositions, HiddenToolpathPaneOrTurnedViewSwitchesSelectionOff) {
  struct Case {
    bool visible;
    std::uint8_t preset;
    bool stays_on;
  };
  // Each switched-off case breaks just one condition, so hiding the pane and turning the view are
  // shown to be enough on their own.
  for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 1, false}}) {
    app::ui_memory::UiMemory memory;
    memory.set<bool>(app::slots::start_point_select_active, true);
    memory.set<bool>(app::slots::start_point_optimize_active, true);
    settle_start_switches(memory, c.visible, c.preset);
    // The slot is read as an optional, so the off cases need a stored false; a removed slot would
    // fail.
    EXPECT_EQ(memory.get<bool>(app::slots::start_point_select_active), c.stays_on);
    EXPECT_EQ(memory.get<bool>(app::slots::start_point_optimize_active), c.stays_on);
  }
}

TEST(StartPositions, SwitchingSelectionOnSnapsTheViewToTheTop) {
  app::ui_memory::UiMemory memory;
  app::sim3d::SimCamera turned;
  turned.orientation = app::sim3d::view_preset(1);
  turned.zoom = 3.0f;
  turned.pan = {5.0f, 6.0f};
  memory.set(app::slots::simulator_shared_camera, turned);
  // Uses the string id instead of the slot constant, which ties the test to the slot's name as
  // well as to its value.
  memory.set<bool>(Id("cnc_tab_place_active"), true);
  ToolpathSimulator sim;
  sim.view_preset = 1;
  on_start_selection_switched_on(memory, sim);
  EXPECT_EQ(sim.view_preset, 0u);
  EXPECT_TRUE(sim.refit_requested);
  EXPECT_EQ(memory.get<bool>(Id("cnc_tab_place_active")), false);
  const auto camera = memory.get(app::slots::simulator_shared_camera);
  ASSERT_TRUE(camera.has_value());
  EXPECT_EQ(camera->orientation, app::sim3d::view_preset(0));
  EXPECT_EQ(camera->zoom, 1.0f);
  EXPECT_EQ(camera->pan, (app::sim3d::Vec2f{0.0f, 0.0f}));
}

d::Shape square_shape(float cx, float cy) {
  d::Square s;
  s.center_x = cx;
  s.center_y = cy;
  s.width = 20.0f;
  s.height = 20.0f;
  return d::Shape("sq", 0, s);
}

// Takes the points as given, so the outline is closed only if the caller repeats the first point
// at the end.
d::Shape polyline_shape(std::vector<PointF32> points) {
  d::Polyline p;
  p.points = std::move(points);
  return d::Shape("pl", 0, p);
}

// Holds the three stores that the optimiser works on. Shapes are known by the order in which they
// were added, and add_profile takes those indices in cut order.
struct Optimising {
  core::project_store::ProjectStore project;
  app::toolpath_sync::ToolpathStore store;
  app::ui_memory::UiMemory memory;

  void add_shape(d::Shape s) {
    project.project.drawing().add_shape_as_built(std::move(s), project.project.undo_manager());
  }
  void add_profile(std::vector<std::uint64_t> shapes) {
    auto t = app::toolpath_model::Toolpath::new_for_unit("Profile", core_types::units::Unit::Millimeter);
    t.shape_indices = std::move(shapes);
    t.finish_depth = 3.0f;
    store.toolpaths.edit().insert({t.name, std::move(t)});
  }
  const d::Shape& shape(std::size_t i) const { return project.project.drawing().shapes()[i]; }
};

TEST(StartPositions, OptimisingPicksTheShortestRouteAndSkipsOpenOutlines) {
  Optimising f;
  f.add_shape(square_shape(100, 0));
  f.add_shape(polyline_shape({{0, 0}, {10, 0}, {10, 10}}));                       // open
  f.add_shape(polyline_shape({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 2e-6f}}));  // open by 2e-6
  f.add_shape(square_shape(100, -100));
  f.add_profile({0, 1, 2, 3});
  // A full copy, not a reference, because the drawing is changed by the call below.
  const std::vector<d::Shape> before = f.project.project.drawing().shapes();

  apply_optimized_start_positions(f.memory, f.project, std::string("Profile"), f.store);
  EXPECT_EQ(f.shape(1), before[1]);
  EXPECT_EQ(f.shape(2), before[2]);
  {
    const auto& a = std::get<d::Polyline>(f.shape(2).geometry);
    const auto& b = std::get<d::Polyline>(before[2].geometry);
    EXPECT_EQ(a.start_point_index, b.start_point_index);
    EXPECT_EQ(a.start_point_mid_edge, b.start_point_mid_edge);
    EXPECT_EQ(a.points.size(), b.points.size());
    EXPECT_EQ(f.shape(2).geometry_revision, before[2].geometry_revision);
    EXPECT_EQ(f.shape(2).name, before[2].name);
  }

  // The picks give the shortest home -> first -> second route over all the
  // candidates of the two squares.
  const auto anchors = app::start_point_selection::collect_loaded_anchors(f.project.project, "Profile", f.store);
  // Place 0 stands for shape 0 and place 1 for shape 3, the two closed squares in cut order.
  std::vector<std::vector<PointF32>> candidates(2);
  PointF32 picked[2]{};
  for (const auto& a : anchors) {
    if (a.shape_index != 0 && a.shape_index != 3) continue;
    const std::size_t k = a.shape_index == 0 ? 0 : 1;
    candidates[k].push_back(a.position);
    const d::Square& sq = std::get<d::Square>(f.shape(a.shape_index).geometry);
    // An anchor is the chosen one only if both its index and its mid-edge flag match what the
    // square now stores. If neither square matched, both points would stay at (0, 0) and the
    // length of 0 would fail the comparison below.
    if (sq.start_point_index == a.anchor_index && sq.start_point_mid_edge == a.mid_edge) picked[k] = a.position;
  }
  ASSERT_EQ(candidates[0].size(), 8u);
  const double chosen = std::hypot(picked[0].x, picked[0].y) +
                        std::hypot(picked[1].x - picked[0].x, picked[1].y - picked[0].y);
  // The stored picks are measured with the same home (0, 0) as the exhaustive search, so this
  // covers the mapping from route indices back to anchors and not only the search.
  EXPECT_NEAR(chosen, brute_force_best({0, 0}, candidates), 1e-3);
  EXPECT_NE(f.shape(0), before[0]) << "the first square's start is not the stored default";
}

// The open polyline leaves a single anchor list, one short of the two that optimising needs. The
// second call passes no loaded label, and the shapes must still equal the copy after both.
TEST(StartPositions, OneQualifyingShapeChangesNothing) {
  Optimising f;
  f.add_shape(square_shape(100, 0));
  f.add_shape(polyline_shape({{0, 0}, {10, 0}, {10, 10}}));
  f.add_profile({0, 1});
  const std::vector<d::Shape> before = f.project.project.drawing().shapes();
  apply_optimized_start_positions(f.memory, f.project, std::string("Profile"), f.store);
  apply_optimized_start_positions(f.memory, f.project, std::nullopt, f.store);
  EXPECT_EQ(f.project.project.drawing().shapes(), before);
}

}  // namespace start_positions_tests
