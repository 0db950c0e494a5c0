// The selection entry, the per-shape dispatch and the generation fault
// guard, with stand-in writers where a test needs to see what a writer is
// handed.

#include "core/gcode/output/selected_shapes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/text/generation_fault.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/saving/testing/hostile_names.hpp"
#include "core/gcode/motion/leads.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::gcode {
namespace selected_shapes_tests {

using cnc_output::CncWriters;
using cnc_output::ShapeEmissionContext;
using core::drawing::Shape;
using core::geometry::PolygonF64;
using tool_compensation::ProfileType;

// The settings most tests start from. Three decimals and a safe height of 5 give the "G0 Z5.000"
// retracts in the expected bodies, and the cutter of 6 gives the radius of 3 that the dispatch
// test counts with.
GCodeConfig mm_config(ProfileType type = ProfileType::OnLine) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.safe_z = 5;
  c.cutter_diameter = 6;
  c.tool_diameter = 6;
  c.profile_type = type;
  c.pocket_inner_clearing = true;
  return c;
}

Shape circle(const char* name, float x) { return Shape(name, 0, core::drawing::Circle{x, 0, 5}); }
// The position is the centre: the square at 50 reaches from 45 to 55, which the manual island test
// relies on.
Shape square(const char* name, float x) { return Shape(name, 0, core::drawing::Square{x, 0, 10, 10}); }

// Writers that cut a circle as "G1 X{centre x} F100" without a final line
// feed, and everything else through the program's own table.
CncWriters circle_marks() {
  CncWriters w = cnc_output::default_cnc_writers();
  w.circle = [](ShapeEmissionContext& ctx) {
    const auto& c = std::get<core::drawing::Circle>(ctx.shape.geometry);
    // The line is left open so that the line feed in the expected bodies can only come from the
    // code that calls the writer.
    ctx.output += "G1 X" + ctx.config.fmt(c.center_x) + " F100";
  };
  return w;
}

core::drawing::Text text_geometry(float font_size, float x = 0, float y = 0, float scale_x = 1, float scale_y = 1) {
  core::drawing::Text t;
  t.text = "T";
  t.font_size = font_size;
  t.center_x = x;
  t.center_y = y;
  t.scale_x = scale_x;
  t.scale_y = scale_y;
  return t;
}

core::drawing::Polyline polyline(core::drawing::Ring points) {
  core::drawing::Polyline p;
  p.points = std::move(points);
  return p;
}

PolygonF64 unit_square_at(double x) { return PolygonF64{{{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}, {x, 0}}, {}}; }

TEST(SelectedShapes, WalkJoinsShapesWithRetracts) {
  const std::vector<Shape> shapes{circle("A", 1), circle("B", 2),
                                  Shape("image", 0, core::drawing::RasterImage{0, 0, 4, 4}),
                                  Shape("model", 0, core::drawing::Model3d{})};
  struct Case {
    const char* name;
    std::vector<std::size_t> selected;
    const char* body;
  };
  // A retract stands only between shapes, never before the first or after the last. Index 7 lies
  // past the four shapes and leaves no retract behind, while the 3D model writes nothing and still
  // counts as a shape, so the circle after it gets one. Both circles keep their F100, since a feed
  // is not carried over from one shape to the next.
  const Case cases[] = {
      {"empty selection", {}, ""},
      {"one shape, no leading retract", {0}, "G1 X1.000 F100\n"},
      {"two shapes", {0, 1}, "G1 X1.000 F100\nG0 Z5.000\nG1 X2.000 F100\n"},
      {"invalid index skipped", {7, 1}, "G1 X2.000 F100\n"},
      {"raster image writes its comment only",
       {2},
       "(Raster image \xE2\x80\x94 use laser toolpath; no CNC profile: image)\n"},
      {"3D model writes nothing but counts", {3, 0}, "G0 Z5.000\nG1 X1.000 F100\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generate_gcode_for_selected_shapes(shapes, c.selected, mm_config(), false, circle_marks()), c.body)
        << c.name;
  }
}

TEST(SelectedShapes, CompositeEntryAndAbsorbedShapes) {
  const std::vector<Shape> shapes{square("outer", 0), square("inner", 2), circle("C", 9)};
  composite_pocket::CompositePocketPlan plan;
  // The plan's polygon takes the place of the outer square's own cut, and the inner square, being
  // absorbed, is neither written nor given a retract. Of three selected shapes two are left, so
  // the body has a single retract.
  plan.fills[0] = {unit_square_at(0)};
  plan.absorbed = {1};
  CncWriters w = circle_marks();
  w.pocket_polygon = [](const GCodeConfig& config, const PolygonF64& p) {
    return "P" + config.fmt(static_cast<float>(p.exterior[0].x));  // no line feed
  };
  const std::vector<std::size_t> selected{0, 1, 2};
  EXPECT_EQ(generate_gcode_for_selected_shapes_with_composite_plan(shapes, selected, mm_config(ProfileType::Pocket),
                                                                   false, plan, w),
            "(Composite pocket \xE2\x80\x94 selection nesting: alternate fill by depth)\n"
            "P0.000\nG0 Z5.000\nG1 X9.000 F100\n");

  // The entry that plans for itself asks the planner only for pockets with
  // nested shapes subtracted.
  int plans = 0;
  w.plan_composite_pockets = [&](std::span<const Shape>, std::span<const std::size_t> sel, bool) {
    ++plans;
    // The planner has to run under the multiplier that fits its inch flag, here millimetres,
    // although the config below says inches. It is also handed the whole selection, not just the
    // shapes that can be pocketed.
    EXPECT_EQ(core::geometry::clipper_multiplier(), core::geometry::kMillimeterClipperMultiplier);
    EXPECT_EQ(sel.size(), 3u);
    return plan;
  };
  GCodeConfig config = mm_config(ProfileType::Pocket);
  config.unit = core_types::units::Unit::Inch;  // the plan follows the inch flag, not the units text
  config.pocket_subtract_nested_shapes = true;
  // The start of the body shows which way was taken: the composite comment when nested shapes are
  // subtracted, the rectangle's own comment when they are not. The count below then proves that
  // the second run never asked the planner.
  EXPECT_EQ(generate_gcode_for_selected_shapes(shapes, selected, config, false, w).substr(0, 9), "(Composit");
  config.pocket_subtract_nested_shapes = false;
  EXPECT_EQ(generate_gcode_for_selected_shapes(shapes, selected, config, false, w).substr(0, 6), "(Recta");
  EXPECT_EQ(plans, 1);
}

// The shapes of a run share one config that writers may change. A writer that moves the start
// point must not move it for the next shape, so the start fields are put back between shapes.
TEST(SelectedShapes, StartFieldsComeBackForEveryShape) {
  const std::vector<Shape> shapes{circle("A", 1), circle("B", 2)};
  std::vector<std::pair<std::uint64_t, bool>> seen;
  CncWriters w = cnc_output::default_cnc_writers();
  w.circle = [&](ShapeEmissionContext& ctx) {
    seen.emplace_back(ctx.config.start_point_index, ctx.config.start_point_mid_edge);
    // Shape B must see index 2 and false again, not the 9 and true left here by shape A.
    ctx.config.start_point_index = 9;
    ctx.config.start_point_mid_edge = true;
    ctx.config.corner_radii[0] = 4;  // not restored: only the start fields are
  };
  GCodeConfig config = mm_config();
  config.start_point_index = 2;
  (void)generate_gcode_for_selected_shapes(shapes, std::vector<std::size_t>{0, 1}, config, false, w);
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, bool>>{{2, false}, {2, false}}));
}

TEST(SelectedShapes, PrecisionMultiplierForTheRunOnly) {
  const std::vector<Shape> shapes{circle("A", 1)};
  struct Case {
    const char* units;
    double inside;
    bool throws;
  };
  // The last row repeats the inch case with a writer that throws, so that leaving the run by an
  // exception is covered as well as returning from it.
  const Case cases[] = {{"mm", 100.0, false},
                        {"in", 2539.9999618530273, false},
                        {"inch", 100.0, false},  // only "in" exactly is inches
                        {"in", 2539.9999618530273, true}};
  for (const Case& c : cases) {
    double seen = 0;
    CncWriters w = cnc_output::default_cnc_writers();
    w.circle = [&](ShapeEmissionContext&) {
      seen = core::geometry::clipper_multiplier();
      if (c.throws) throw std::runtime_error("writer fault");
    };
    GCodeConfig config = mm_config();
    config.unit = core::gcode::gcode::unit_of_text(c.units);
    // 7.0 differs from both multipliers a run sets here, so reading it again afterwards proves
    // that the run put the caller's value back, after an exception too.
    core::geometry::ClipperMultiplierScope outer(7.0);
    if (c.throws) {
      EXPECT_THROW(generate_gcode_for_selected_shapes(shapes, std::vector<std::size_t>{0}, config, false, w),
                   std::runtime_error);
    } else {
      (void)generate_gcode_for_selected_shapes(shapes, std::vector<std::size_t>{0}, config, false, w);
    }
    // The run's inch flag is false in all rows, so while a shape is cut the multiplier follows the
    // config's unit, unlike the one used for planning.
    EXPECT_EQ(seen, c.inside) << c.units;
    EXPECT_EQ(core::geometry::clipper_multiplier(), 7.0) << c.units;
    // The shape name is held only while a shape is written; one left behind by a throwing writer
    // would be put on the lead records of later work.
    EXPECT_FALSE(ramp::lead_shape_name().has_value()) << c.units;
  }
}

TEST(SelectedShapes, ShapeNameHeldWhileTheShapeIsWritten) {
  const std::vector<Shape> shapes{circle("A", 1), circle("B", 2)};
  std::vector<std::string> names;
  CncWriters w = cnc_output::default_cnc_writers();
  // A "?" in the list would mean that the writer ran with no name held.
  w.circle = [&](ShapeEmissionContext&) { names.push_back(ramp::lead_shape_name().value_or("?")); };
  (void)generate_gcode_for_selected_shapes(shapes, std::vector<std::size_t>{1, 0}, mm_config(), false, w);
  // Shapes are written in the order of the selection, {1, 0}, not in the order of the drawing.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A"}));
  EXPECT_FALSE(ramp::lead_shape_name().has_value());
}

// A lead is cut at depth: one that runs through another shape of the
// toolpath cuts into that part, and the body says so with a warning line.
// The 60 x 40 rectangle's cut starts at its top left corner; with 45° leads
// the lead-in comes from the upper left, the lead-out leaves to the lower left.
TEST(SelectedShapes, LeadsThroughAnotherPartOfTheToolpathAreWarnedOf) {
  struct Case {
    const char* name;
    float lead_length;
    core::drawing::Square other;
    std::vector<std::string> warnings;
  };
  const std::string through = " of this toolpath at cutting depth. Shorten the lead or move the start point.";
  // The rectangle's corner lies at (-30, 20). Leaving the tool offset aside, a lead-in of 100 at
  // 45° reaches about 70 along each axis and passes (-60, 50), inside the first other square,
  // which spans -90 to -50 and 30 to 70. A lead of 10 reaches only about 7 and ends near x = -37,
  // short of that square. The lead-out runs down to (-70, -20), the centre of the second one.
  const Case cases[] = {
      {"lead-in into the part", 100, {-70, 50, 40, 40},
       {"Shape \"R\": the lead-in runs through Shape \"S\"" + through}},
      {"lead-out into the part", 100, {-70, -20, 20, 20},
       {"Shape \"R\": the lead-out runs through Shape \"S\"" + through}},
      {"leads that end short of the part", 10, {-70, 50, 40, 40}, {}},
      {"part away from the leads", 100, {100, 0, 20, 20}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Shape> shapes{Shape("R", 0, core::drawing::Square{0, 0, 60, 40}), Shape("S", 0, c.other)};
    GCodeConfig config = mm_config(ProfileType::Outside);
    config.finish_depth = 2;
    config.step_down = 2;
    config.plunge_rate = 300;
    config.lead_in_enabled = true;
    config.lead_out_enabled = true;
    config.lead_angle_deg = 45;
    config.lead_out_angle_deg = 45;
    config.lead_length = c.lead_length;
    const std::vector<std::size_t> selected{0, 1};
    const std::string body = generate_gcode_for_selected_shapes(shapes, selected, config, false);
    // Whole lists are compared, so a warning given twice fails too. Both shapes are cut with
    // leads, and the lists also hold that those of "S" raise no warning.
    EXPECT_EQ(body_warnings::warnings_of(body), c.warnings) << c.name;
  }
}

TEST(CompositePocketWorkers, Count) {
  struct Case {
    unsigned hardware;
    std::size_t polygons, workers;
  };
  // The count is the smallest of hardware threads, polygons and 8, but at least 1. So 32 threads
  // and 20 polygons give 8, and a hardware count of 0, which the standard library returns when it
  // cannot tell, still gives one worker.
  const Case cases[] = {{16, 3, 3}, {2, 3, 2}, {0, 3, 1}, {32, 20, 8}, {8, 2, 2}, {1, 5, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(composite_pocket_worker_count(c.hardware, c.polygons), c.workers) << c.hardware << " " << c.polygons;
  }
}

// Holds what must not depend on timing: the text and the lead records come back in polygon order
// even when the first polygon is made to finish last.
TEST(CompositePocketWorkers, ResultsInPolygonOrderWhateverFinishesFirst) {
  const std::vector<Shape> shapes{square("outer", 0)};
  composite_pocket::CompositePocketPlan plan;
  plan.fills[0] = {unit_square_at(0), unit_square_at(1), unit_square_at(2)};
  // Asked of the same function as in the count test, so the test fits machines with fewer than
  // three threads. The writer waits only when there are three workers: a single worker waiting in
  // polygon 0 would never get to polygon 2.
  const std::size_t workers = composite_pocket_worker_count(std::thread::hardware_concurrency(), 3);

  std::mutex m;
  std::condition_variable last_done;
  bool polygon_2_done = false;
  std::set<std::thread::id> threads;
  std::vector<double> multipliers;
  CncWriters w = cnc_output::default_cnc_writers();
  w.pocket_polygon = [&](const GCodeConfig&, const PolygonF64& p) {
    const int i = static_cast<int>(p.exterior[0].x);
    // Guards the set, the list and the flag, which all workers write. The wait gives the lock up
    // while it sleeps, so the other polygons can get in and polygon 2 can set the flag.
    std::unique_lock lock(m);
    threads.insert(std::this_thread::get_id());
    multipliers.push_back(core::geometry::clipper_multiplier());
    // With a worker each, polygon 0 finishes only after polygon 2.
    if (i == 0 && workers >= 3) last_done.wait(lock, [&] { return polygon_2_done; });
    if (i == 2) {
      polygon_2_done = true;
      last_done.notify_all();
    }
    ramp::LeadAdjustments record;
    record.shape_name = ramp::lead_shape_name();
    record.lead_in_length = static_cast<float>(i);
    // A record is kept only when a lead was changed, so the omitted flag is needed for these to be
    // kept at all. The length carries the polygon's index, by which the order is checked below.
    record.lead_in_omitted = true;
    ramp::record_lead_adjustments(record);
    return "P" + std::to_string(i) + "\n";
  };
  GCodeConfig config = mm_config(ProfileType::Pocket);
  config.unit = core_types::units::Unit::Inch;
  // Records gather on the thread until they are taken, so any left there by earlier work would
  // spoil the count of three.
  ramp::clear_lead_adjustments();
  const std::string body = generate_gcode_for_selected_shapes_with_composite_plan(shapes, std::vector<std::size_t>{0},
                                                                                  config, true, plan, w);
  EXPECT_EQ(body, "(Composite pocket \xE2\x80\x94 selection nesting: alternate fill by depth)\nP0\nP1\nP2\n");
  EXPECT_EQ(threads.size(), workers);
  // The caller's thread cuts no polygon itself, not even when there is only one worker.
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  // Each worker has to cut under the inch multiplier; a worker left at another value would show up
  // in this list.
  EXPECT_EQ(multipliers, std::vector<double>(3, core::geometry::kInchClipperMultiplier));
  // The records were made on the workers' threads, and the run has to hand them over to the
  // caller's thread, where this call finds them.
  const std::vector<ramp::LeadAdjustments> records = ramp::take_lead_adjustments();
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].lead_in_length, static_cast<float>(i));
    EXPECT_FALSE(records[i].shape_name.has_value());  // a composite entry runs without a shape name
  }
}

TEST(CompositePocketWorkers, LeadRecordsComeBackInPolygonOrder) {
  // Each polygon's cut places its leads inside a square whose side grows
  // with the polygon's index, so each shortens its lead-in to a length of
  // its own; the records are the lead placement's, made on the workers.
  auto cut_with_leads = [](int i) {
    GCodeConfig c = mm_config(ProfileType::Inside);
    c.cutter_diameter = 2;
    c.lead_in_enabled = true;
    c.lead_length = 10;
    c.lead_angle_deg = 45;
    const double side = 12 + i;
    std::ostringstream square;
    // For i = 0 the path starts at (6, 0), runs through (12, 0), (12, 12), (0, 12) and (0, 0) and
    // returns to (6, 0). The text holds only the moves, so the start is handed to place_leads
    // separately.
    square << "G1 X" << side << " Y0\nG1 X" << side << " Y" << side << "\nG1 X0 Y" << side << "\nG1 X0 Y0\nG1 X"
           << side / 2 << " Y0\n";
    (void)ramp::place_leads(c, square.str(), static_cast<float>(side / 2), 0);
  };
  ramp::clear_lead_adjustments();
  // The reference comes from the same cuts made one after another on this thread.
  for (int i = 0; i < 3; ++i) cut_with_leads(i);
  const std::vector<ramp::LeadAdjustments> in_order = ramp::take_lead_adjustments();
  ASSERT_EQ(in_order.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(in_order[i].lead_in_shortened) << i;
    // Lengths that grow with the index make the three records differ, so a swapped order cannot
    // pass the comparison at the end.
    if (i > 0) { ASSERT_GT(in_order[i].lead_in_length, in_order[i - 1].lead_in_length) << i; }
  }

  const std::vector<Shape> shapes{square("outer", 0)};
  composite_pocket::CompositePocketPlan plan;
  plan.fills[0] = {unit_square_at(0), unit_square_at(1), unit_square_at(2)};
  const std::size_t workers = composite_pocket_worker_count(std::thread::hardware_concurrency(), 3);
  std::mutex m;
  std::condition_variable last_done;
  bool polygon_2_done = false;
  CncWriters w = cnc_output::default_cnc_writers();
  w.pocket_polygon = [&](const GCodeConfig&, const PolygonF64& p) {
    const int i = static_cast<int>(p.exterior[0].x);
    {
      // With a worker each, polygon 0 records only after polygon 2.
      std::unique_lock lock(m);
      if (i == 0 && workers >= 3) last_done.wait(lock, [&] { return polygon_2_done; });
    }
    // Runs outside the lock, so that the workers place their leads side by side and not in turn.
    cut_with_leads(i);
    if (i == 2) {
      std::lock_guard lock(m);
      // Set only after polygon 2 has made its record; set earlier, it would let polygon 0 record
      // first and the order would go untested.
      polygon_2_done = true;
      last_done.notify_all();
    }
    return std::string("P\n");
  };
  (void)generate_gcode_for_selected_shapes_with_composite_plan(shapes, std::vector<std::size_t>{0},
                                                               mm_config(ProfileType::Pocket), false, plan, w);
  EXPECT_EQ(ramp::take_lead_adjustments(), in_order);
}

// An exception that leaves a thread's function ends the whole program, so a worker's fault has to
// be carried to the calling thread and thrown there, where the guard can turn it into a result.
TEST(CompositePocketWorkers, AWorkersFaultReachesTheCaller) {
  const std::vector<Shape> shapes{square("outer", 0)};
  composite_pocket::CompositePocketPlan plan;
  plan.fills[0] = {unit_square_at(0), unit_square_at(1)};
  CncWriters w = cnc_output::default_cnc_writers();
  w.pocket_polygon = [](const GCodeConfig&, const PolygonF64& p) -> std::string {
    // Only the second polygon fails. The first one succeeds, and its text must not hide the fault.
    if (p.exterior[0].x == 1) throw std::out_of_range("index 4 of 3");
    return "P\n";
  };
  auto result = generation_fault::catch_generation_panic([&] {
    return generate_gcode_for_selected_shapes_with_composite_plan(shapes, std::vector<std::size_t>{0},
                                                                  mm_config(ProfileType::Pocket), false, plan, w);
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), "index 4 of 3");
  EXPECT_EQ(core::geometry::clipper_multiplier(), core::geometry::kMillimeterClipperMultiplier);
}

TEST(SelectedShapes, ManualIslandsPocketTheSwitchedFill) {
  using core::geometry::fill_tune::FillManualIsland;
  const std::vector<Shape> shapes{square("left out", 0), square("kept", 50), Shape("label", 0, text_geometry(10))};
  composite_pocket::CompositePocketPlan plan;
  // The key is the shape's index in the drawing, not its place in the selection: the last run
  // selects shape 2 alone and still finds this entry.
  plan.fills[2] = {unit_square_at(100)};  // the text's polygons come from the plan
  struct Seen {
    double x;
    float allowance;
    bool inner_clearing;
  };
  std::vector<Seen> seen;
  CncWriters w = cnc_output::default_cnc_writers();
  w.pocket_polygon = [&](const GCodeConfig& config, const PolygonF64& p) {
    // The ring may start at any corner, so the smallest x is used to tell the polygons apart.
    double min_x = p.exterior[0].x;
    for (const auto& pt : p.exterior) min_x = std::min(min_x, pt.x);
    seen.push_back({min_x, config.pocket_finishing_allowance, config.pocket_inner_clearing});
    return std::string("P\n");
  };
  GCodeConfig config = mm_config(ProfileType::Pocket);
  // 0.3 is neither the text's own allowance nor 0, so the checks below can tell which allowance
  // each polygon was given.
  config.pocket_finishing_allowance = 0.3f;
  // Leave out the first square; the second switch matches nothing.
  config.pocket_manual_toggles = {FillManualIsland{{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {}, false},
                                  FillManualIsland{{{500, 500}, {501, 500}, {501, 501}}, {}, false}};
  EXPECT_EQ(generate_gcode_for_selected_shapes_with_composite_plan(shapes, std::vector<std::size_t>{0, 1, 2}, config,
                                                                   false, plan, w),
            "P\nG0 Z5.000\nP\n");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0].x, 45, 1e-6);
  EXPECT_EQ(seen[0].allowance, 0.3f);
  EXPECT_TRUE(seen[0].inner_clearing);
  EXPECT_NEAR(seen[1].x, 100, 1e-6);
  EXPECT_EQ(seen[1].allowance, 0.05f);  // text pockets leave their own allowance
  // The config asks for inner clearing, and the square gets it; for text it is turned off,
  // whatever the config says.
  EXPECT_FALSE(seen[1].inner_clearing);

  seen.clear();
  config.zigzag = true;
  (void)generate_gcode_for_selected_shapes_with_composite_plan(shapes, std::vector<std::size_t>{2}, config, true, plan,
                                                               w);
  ASSERT_EQ(seen.size(), 1u);
  // With zigzag on, the text's own allowance of 0.05 gives way to none.
  EXPECT_EQ(seen[0].allowance, 0.0f);
}

// Every line of a body is one comment or one motion statement, and nothing
// in it but the line feed ends a line for any reader.
void expect_clean_lines(const std::string& body, const std::string& label) {
  std::istringstream lines(body);
  std::string line;
  while (std::getline(lines, line)) {
    // The search starts after the opening parenthesis, and the first parenthesis or percent sign
    // it meets has to be the closing one. A nested pair or a "%" inside a comment therefore fails.
    const bool comment = line.size() >= 2 && line.front() == '(' && line.back() == ')' &&
                         line.find_first_of("()%", 1) == line.size() - 1;
    const bool motion = line.size() >= 2 && line[0] == 'G';
    EXPECT_TRUE(comment || motion) << label << ": " << line;
    // Such a line would pass as a motion, since it starts with G, so the move carried by the names
    // below is ruled out by its text.
    EXPECT_NE(line, "G0 Z-50") << label;
    for (const char* breaks : {"\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85", "\v", "\f"}) {
      EXPECT_EQ(line.find(breaks), std::string::npos) << label << ": " << line;
    }
    // Searched for as a character: as a C string it would be empty, and an empty string is found
    // in every line.
    EXPECT_EQ(line.find('\0'), std::string::npos) << label << ": " << line;
  }
}

TEST(SelectedShapes, ShapeNamesCannotInjectMotion) {
  for (const std::string& hostile : testing::hostile_names()) {
    // One shape for each of four writers: raster image, region, text and polyline.
    const std::vector<Shape> shapes{
        Shape(hostile, 0, core::drawing::RasterImage{0, 0, 4, 4}),
        Shape(hostile, 0, core::drawing::Region{{core::drawing::RegionComponent{{{0, 0}, {4, 0}, {4, 4}}, {}}}}),
        Shape(hostile, 0, text_geometry(10)),
        Shape(hostile, 0, polyline({{0, 0}, {10, 0}, {0, 5}})),
    };
    const std::vector<std::size_t> all{0, 1, 2, 3};
    const std::string body = generate_gcode_for_selected_shapes(shapes, all, mm_config(), false);
    expect_clean_lines(body, ::testing::PrintToString(hostile));
  }
  // A fixed name shows the exact replacement: ")" becomes "]", "(" becomes "[" and a line feed
  // becomes a blank, so "x)\nG0 Z-50\n(" is written as "x] G0 Z-50 [" on one line. The region
  // comment's own "(s)" turns into "[s]" in the same way, leaving one pair of parentheses per
  // line.
  const std::vector<Shape> shapes{
      Shape("x)\nG0 Z-50\n(", 0, core::drawing::RasterImage{0, 0, 4, 4}),
      Shape("x)\nG0 Z-50\n(", 0, core::drawing::Region{{core::drawing::RegionComponent{{{0, 0}, {4, 0}, {4, 4}}, {}}}}),
      Shape("x)\nG0 Z-50\n(", 0, text_geometry(10)),
  };
  const std::vector<std::size_t> all{0, 1, 2};
  const std::string body = generate_gcode_for_selected_shapes(shapes, all, mm_config(), false);
  EXPECT_NE(body.find("(Raster image \xE2\x80\x94 use laser toolpath; no CNC profile: x] G0 Z-50 [)\n"),
            std::string::npos);
  EXPECT_NE(body.find("(Region ctx.shape \xE2\x80\x94 1 island[s]: x] G0 Z-50 [)\n"), std::string::npos);
  EXPECT_NE(body.find("(Text ctx.shape: x] G0 Z-50 [)\n"), std::string::npos);
}

TEST(Dispatch, ContextOfTheWriter) {
  struct Seen {
    std::array<float, 4> radii;
    float offset, left, right, bottom, top, tool, compensation;
    std::array<float, 4> config_radii;
  };
  struct Case {
    const char* name;
    Shape shape;
    ProfileType type;
    Seen want;
  };
  // The rectangle spans -10 to 30 and 5 to 35. Cut outside with a radius of 3, it grows to -13 to
  // 33 and 2 to 38, and the corner radii 1, 5, 0, 2 become 4, 8, 3, 5. Cut inside, the radii
  // shrink by 3 but never below 0, giving 0, 2, 0, 0.
  core::drawing::Square rect{10, 20, 40, 30, {1, 5, 0, 2}};
  const core::drawing::Text text = text_geometry(10, 5, 6, 2, 0);
  // h is 15.15, so the estimate for the text reaches 75.75 to each side of x = 5 with its scale of
  // 2, and 7.575 above and below y = 6. The vertical scale of 0 counts as 1. Moved in by 3, the
  // edges are -67.75, 77.75, 1.425 and 10.575.
  const float h = 10 * 1.515f;
  const Case cases[] = {
      {"rectangle outside",
       Shape("r", 0, rect),
       ProfileType::Outside,
       {{4, 8, 3, 5}, 3, -13, 33, 2, 38, 3, 3, {1, 5, 0, 2}}},
      {"rectangle inside",
       Shape("r", 0, rect),
       ProfileType::Inside,
       {{0, 2, 0, 0}, -3, -7, 27, 8, 32, 3, 3, {1, 5, 0, 2}}},
      {"rectangle on-line",
       Shape("r", 0, rect),
       ProfileType::OnLine,
       {{1, 5, 0, 2}, 0, -10, 30, 5, 35, 3, 0, {1, 5, 0, 2}}},
      {"text estimate",
       Shape("t", 0, text),
       ProfileType::Pocket,
       {{0, 0, 0, 0},
        -3,
        5 - h * 5 * 2 / 2 + 3,
        5 + h * 5 * 2 / 2 - 3,
        6 - h / 2 + 3,
        6 + h / 2 - 3,
        3,
        3,
        {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    Seen seen{};
    CncWriters w = cnc_output::default_cnc_writers();
    auto record = [&](ShapeEmissionContext& ctx) {
      seen = {ctx.corner_radii,
              ctx.offset,
              ctx.left,
              ctx.right,
              ctx.bottom,
              ctx.top,
              ctx.tool_radius,
              ctx.compensation_radius,
              ctx.config.corner_radii};
    };
    w.square = record;
    w.text = record;
    GCodeConfig config = mm_config(c.type);
    (void)cnc_output::generate_cnc_output_for_shape(c.shape, config, w);
    EXPECT_EQ(seen.radii, c.want.radii) << c.name;
    // The config keeps the radii as drawn; only the context's copy is adjusted for the tool.
    EXPECT_EQ(seen.config_radii, c.want.config_radii) << c.name;
    EXPECT_EQ(seen.offset, c.want.offset) << c.name;
    // The edges are compared with a small tolerance, because those of the text come out of several
    // rounded float steps.
    EXPECT_FLOAT_EQ(seen.left, c.want.left) << c.name;
    EXPECT_FLOAT_EQ(seen.right, c.want.right) << c.name;
    EXPECT_FLOAT_EQ(seen.bottom, c.want.bottom) << c.name;
    EXPECT_FLOAT_EQ(seen.top, c.want.top) << c.name;
    EXPECT_EQ(seen.tool, c.want.tool) << c.name;
    // On-line cutting compensates by 0 while the tool radius stays 3, so a writer must not take
    // one for the other.
    EXPECT_EQ(seen.compensation, c.want.compensation) << c.name;
  }
}

TEST(Dispatch, WriterSeesDogBonesAndTheBodyIsFinished) {
  core::drawing::Polyline line = polyline({{0, 0}, {10, 0}, {0, 5}});
  line.fillet_type[1] = core::drawing::FilletType::TBoneEntry;
  const Shape shape("p", 0, line);
  CncWriters w = cnc_output::default_cnc_writers();
  w.polyline = [](ShapeEmissionContext& ctx) {
    const auto& seen = std::get<core::drawing::Polyline>(ctx.shape.geometry);
    EXPECT_EQ(seen.fillet_type.at(1), core::drawing::FilletType::DogBone);
    // Two open lines with the same feed show what happens after a writer returns: the second F100
    // is dropped and a final line feed is added.
    ctx.output += "G1 X1 Y0 F100\nG1 X2 Y0 F100";
  };
  GCodeConfig config = mm_config();
  const cnc_output::CncShapeOutput out = cnc_output::generate_cnc_output_for_shape(shape, config, w);
  EXPECT_EQ(out.text, "G1 X1 Y0 F100\nG1 X2 Y0\n");
  EXPECT_EQ(std::get<core::drawing::Polyline>(shape.geometry).fillet_type.at(1),
            core::drawing::FilletType::TBoneEntry);  // the drawing's shape keeps the user's choice

  // A joined path's writer may return an output of its own. That is passed on untouched, with its
  // repeated F5, no line feed at the end and both values, and whatever was put into ctx.output is
  // left out.
  w.joined_path = [](ShapeEmissionContext& ctx) -> std::optional<cnc_output::CncShapeOutput> {
    ctx.output += "ignored";
    return cnc_output::CncShapeOutput{"G1 X1 F5\nG1 X2 F5", 1.5f, 2.5f};
  };
  const cnc_output::CncShapeOutput own =
      cnc_output::generate_cnc_output_for_shape(Shape("j", 0, core::drawing::JoinedPath{}), config, w);
  EXPECT_EQ(own.text, "G1 X1 F5\nG1 X2 F5");
  EXPECT_EQ(own.value_a, 1.5f);
  EXPECT_EQ(own.value_b, 2.5f);
}

TEST(GenerationFault, GuardPassesResultsAndCatchesFaults) {
  using generation_fault::catch_generation_panic;
  auto fine = catch_generation_panic([] { return std::string("G0 Z5\n"); });
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(*fine, "G0 Z5\n");

  struct Case {
    const char* name;
    std::function<int()> work;
    const char* text;
  };
  // The lambdas do nothing but throw, so their return type is written out to fit
  // std::function<int()>. Exceptions, C strings and std::string keep their text as the message,
  // and a thrown value of another type, here 42, gives an empty one.
  const Case cases[] = {
      {"formatted message", []() -> int { throw std::out_of_range("index " + std::to_string(4) + " of 3"); },
       "index 4 of 3"},
      {"fixed text", []() -> int { throw "every region generated"; }, "every region generated"},
      {"owned text", []() -> int { throw std::string("owned"); }, "owned"},
      {"anything else", []() -> int { throw 42; }, ""},
  };
  for (const Case& c : cases) {
    auto r = catch_generation_panic(c.work);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.message(), c.text) << c.name;
  }
  // Work that returns nothing must pass through the guard as well.
  EXPECT_TRUE(catch_generation_panic([] {}).ok());
}

TEST(GenerationFault, AThrowingWriterCostsOneToolpath) {
  const std::vector<Shape> shapes{circle("A", 1)};
  CncWriters w = cnc_output::default_cnc_writers();
  w.circle = [](ShapeEmissionContext& ctx) {
    // A copy is broken, not the config itself, because the shapes of a run share that one.
    GCodeConfig broken = ctx.config;
    broken.decimals = 65536;
    ctx.output += broken.fmt(1);
  };
  auto r = generation_fault::catch_generation_panic(
      [&] { return generate_gcode_for_selected_shapes(shapes, std::vector<std::size_t>{0}, mm_config(), false, w); });
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "Formatting argument out of range");
}

TEST(GenerationFault, FailedMessage) {
  const char* tail =
      "This is a fault in Quarn, not in your settings. Changing the shapes or settings may get round it. Please "
      "send us the project file so we can fix it.";
  const std::vector<std::string> one{"Pocket 1"};
  EXPECT_EQ(generation_fault::toolpaths_generation_failed_message(one),
            std::string("Toolpath \"Pocket 1\" could not be generated, so no G-code was made for it. ") + tail);
  // With several names the message cannot tell which toolpath failed, so it lists them all in
  // quotes; with a single one it names it outright.
  const std::vector<std::string> two{"A", "B"};
  EXPECT_EQ(generation_fault::toolpaths_generation_failed_message(two),
            std::string("One of these toolpaths could not be generated, so no G-code was made: \"A\", \"B\". ") + tail);
}

TEST(LeadAdjustments, OnlyChangedLeadsAreKeptPerThread) {
  ramp::clear_lead_adjustments();
  ramp::LeadAdjustments full;
  // A lead that is enabled but neither shortened nor omitted has nothing to report, so this record
  // is not kept.
  full.lead_in_enabled = true;
  ramp::record_lead_adjustments(full);
  ramp::LeadAdjustments shortened = full;
  shortened.lead_in_shortened = true;
  ramp::record_lead_adjustments(shortened);
  // This record belongs to the other thread and must not appear here. Joining first makes sure
  // that it has been made before the list is taken.
  std::thread([&] { ramp::record_lead_adjustments(shortened); }).join();
  EXPECT_EQ(ramp::take_lead_adjustments(), std::vector<ramp::LeadAdjustments>{shortened});
  // Taking the records also empties the list, so a second call finds none.
  EXPECT_TRUE(ramp::take_lead_adjustments().empty());
}

}  // namespace selected_shapes_tests
}  // namespace core::gcode::gcode
