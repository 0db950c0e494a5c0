/*
 * Checks the generation service through its public calls: which body a request gives, whether two
 * requests share one object, and how often a generator ran. Most tests build a small drawing,
 * describe a toolpath on it and ask the service. Where the text matters, the expected body usually
 * comes from calling the core generators directly with parameters filled in by hand. Comparing two
 * bodies as pointers tests cache sharing, while comparing the dereferenced strings tests the text.
 * The caches, failed-key sets and run counter belong to the whole process, so the caches are
 * cleared around each test and runs are counted as differences.
 */
#include "app/model/generation_service/generation_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <barrier>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/generation_service/testing/profile_toolpaths.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/gcode/cnc_tabs/tab_rewrite.hpp"
#include "core/gcode/output/selected_shapes.hpp"
#include "core/gcode/saving/export_bodies.hpp"
#include "core/gcode/saving/testing/builtin_posts.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace generation_service_tests {

namespace ps = core::project_store;
namespace gs = app::generation_service;
using app::generation_service::testing::cnc;
using app::generation_service::testing::store;
using app::toolpath_model::ProfileType;
using app::toolpath_model::Toolpath;
using app::toolpath_model::ToolType;
using core::drawing::testing::square;
using core_types::units::Unit;

// Small numeric keys such as 5, 7 and 42 and freshly built projects recur across tests, so an
// entry left by one test could answer another. Clearing on both sides also keeps this suite's
// bodies and failed keys away from other suites in the same program.
class GenerationService : public ::testing::Test {
 protected:
  void SetUp() override { gs::clear_caches(); }
  void TearDown() override { gs::clear_caches(); }
};

// Goes through the drawing's own edit call with the project's undo manager, so shapes arrive the
// way an edit brings them. Shapes are indexed from 0 in the order they are added, which is what
// the tests' shape_indices rely on.
void add(ps::Project& project, core::drawing::Shape shape) {
  project.drawing().add_shape(std::move(shape), project.undo_manager());
}

// Squares of side 10 whose centres lie 20 apart on the x axis.
ps::Project side_by_side(std::size_t count) {
  // For a count of 3 the centres are at x = 0, 20 and 40, which leaves gaps of 10 between the
  // squares. No square contains another, so nested-shape handling has nothing to act on.
  ps::Project project;
  for (std::size_t i = 0; i < count; ++i) add(project, square(20.0f * static_cast<float>(i), 0.0f, 10.0f));
  return project;
}

// The lowest Z the body moves to.
float deepest_z(const std::string& body) {
  // Starting at infinity makes a body without a readable Z return infinity, which fails a
  // comparison with a real depth instead of passing as 0.
  float lowest = std::numeric_limits<float>::infinity();
  for (std::size_t at = body.find('Z'); at != std::string::npos; at = body.find('Z', at + 1)) {
    float z = 0.0f;
    // Parses the number directly behind the letter; a Z that no number follows, as in a word,
    // gives an error code and is skipped. "G0 Z5.000" followed by "G1 Z-5.500" gives -5.5.
    const auto [end, ec] = std::from_chars(body.data() + at + 1, body.data() + body.size(), z);
    if (ec == std::errc()) lowest = std::min(lowest, z);
  }
  return lowest;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Single flight and clearing
// ---------------------------------------------------------------------------

TEST_F(GenerationService, EightAskersOfOneKeyShareOneGeneration) {
  std::atomic<int> runs{0};
  // Holds the eight threads back until the last has started, so that they ask for the key at
  // nearly the same moment.
  std::barrier start(8);
  std::vector<gs::Body> got(8);
  {
    // The inner scope ends the vector of jthreads, whose destructors join. The checks below
    // therefore read the results after every thread has finished.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
      // The index is captured by value because the loop goes on changing its own copy. Each thread
      // writes a different element of the vector, so the writes need no lock.
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        got[i] = gs::get_or_generate_raw(42, [&] {
          ++runs;
          // Long enough for the others to arrive while this one generates.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return std::string("G0 X1\n");
        });
      });
    }
  }
  EXPECT_EQ(runs.load(), 1);
  // Compares addresses, not text: a second generation would give an equal string in another object
  // and go unnoticed by a text comparison.
  for (const gs::Body& body : got) EXPECT_EQ(body.get(), got[0].get());
  EXPECT_EQ(*got[0], "G0 X1\n");
}

TEST_F(GenerationService, AThrowingGeneratorCachesNothingAndTheNextRequestRunsAgain) {
  int runs = 0;
  const auto failing = [&]() -> std::string {
    ++runs;
    throw std::out_of_range("index 7");
  };
  // The exception must arrive with its own type, which shows that the service passes it on and
  // does not turn it into an empty body.
  EXPECT_THROW(gs::get_or_generate_raw(7, failing), std::out_of_range);
  EXPECT_EQ(gs::cached_raw_body(7), nullptr);
  EXPECT_EQ(gs::raw_cache_size(), 0u);
  const gs::Body body = gs::get_or_generate_raw(7, [&] {
    ++runs;
    return std::string("ok\n");
  });
  // One run from the call that threw and one from the call that succeeded. A remembered failure
  // would have left this at 1.
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(*body, "ok\n");
}

TEST_F(GenerationService, ClearingKeepsTheMutexAGenerationHoldsAndDropsIdleOnes) {
  // Holding the shared pointer is what stands for a running generation here. The mutex is
  // referenced but not locked, so the request for the same key below can still lock it.
  const std::shared_ptr<std::mutex> held = gs::generation_lock_for(1001);
  (void)gs::generation_lock_for(1002);
  (void)gs::get_or_generate_raw(1001, [] { return std::string("a"); });
  gs::clear_caches();
  // A dropped mutex would be made anew on this call and have another address while the old one is
  // still alive. Were that to happen during a generation, two threads could generate one key under
  // different mutexes.
  EXPECT_EQ(gs::generation_lock_for(1001), held);
  EXPECT_EQ(gs::cached_raw_body(1001), nullptr);
  gs::clear_caches();
  // Only the mutex still referenced here survived the clearing.
  EXPECT_EQ(gs::generation_lock_count(), 1u);
  // A request after the clearing generates again.
  int runs = 0;
  (void)gs::get_or_generate_raw(1001, [&] {
    ++runs;
    return std::string("b");
  });
  // The mutex outlives the clearing but the body does not, so a kept mutex must not be taken as a
  // sign that a body is cached.
  EXPECT_EQ(runs, 1);
}

TEST_F(GenerationService, ClearingForgetsAnswersAboutShapesOfAnotherProject) {
  // Two projects whose selections have equal keys (revisions start again
  // in each) but different shapes: the first project's answer must not be
  // given for the second after the caches were cleared between them.
  ps::Project nested;
  add(nested, square(0.0f, 0.0f, 40.0f));
  add(nested, square(0.0f, 0.0f, 10.0f));
  ps::Project apart = side_by_side(2);
  const std::vector<std::uint64_t> both{0, 1};
  // The test depends on this collision: with different keys the second project would miss the
  // first one's answer even without any clearing.
  ASSERT_EQ(gs::composite_plan_key(both, nested), gs::composite_plan_key(both, apart));
  // Both expected answers come straight from the core function, which leaves the answer cache
  // untouched until the first cached call below.
  const bool nested_answer = core::gcode::vcarve::selection_is_raised_only(nested.drawing().shapes(), both, false);
  const bool apart_answer = core::gcode::vcarve::selection_is_raised_only(apart.drawing().shapes(), both, false);
  // With equal answers a stale one could not be told from a fresh one.
  ASSERT_NE(nested_answer, apart_answer);
  EXPECT_EQ(gs::selection_is_raised_only_cached(both, nested), nested_answer);
  gs::clear_caches();
  EXPECT_EQ(gs::selection_is_raised_only_cached(both, apart), apart_answer);
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

TEST_F(GenerationService, ALaserHandsOnItsStoredBodyCachedUnderTheRawKey) {
  const ps::Project project = side_by_side(1);
  // The empty text is tried as well, because a laser toolpath without a body must still give a
  // non-null body that is cached like any other.
  for (const char* stored : {"G1 X1 S500\n", ""}) {
    Toolpath t = Toolpath::new_laser("Laser 1", "Line");
    t.shape_indices = {0};
    t.gcode = core_types::SharedText(stored);
    gs::clear_caches();  // the body text is no part of the key
    const gs::Body body = gs::generate_toolpath_raw_cached(t, project);
    EXPECT_EQ(*body, stored);
    // Compares the shared pointers, so the cache must hold the very object that was returned.
    EXPECT_EQ(gs::cached_raw_body(gs::raw_generation_key(t, project)), body) << stored;
  }
}

TEST_F(GenerationService, HoldingTabsDecideWhetherTheRawBodyIsTheBeforeTabsBody) {
  const ps::Project project = side_by_side(1);
  // The last column says whether the raw and the before-tabs request must return one object. A
  // pocket ignores its tab switch, so it behaves like a profile with tabs off.
  const struct {
    const char* name;
    ProfileType type;
    bool tabs;
    bool same_object;
  } cases[] = {
      {"profile without tabs", ProfileType::Outside, false, true},
      {"pocket with tabs on", ProfileType::Pocket, true, true},
      {"profile with tabs", ProfileType::Outside, true, false},
  };
  for (const auto& c : cases) {
    Toolpath t = cnc(c.name, c.type, {0});
    t.finish_depth = 6.0f;  // two passes: the raw body is not the preview's
    t.tool.step_down = 3.0f;
    t.cnc_tabs_enabled = c.tabs;
    t.cnc_tab_thickness = 2.0f;
    ASSERT_FALSE(gs::raw_gcode_matches_gfx_preview_config(t, project)) << c.name;
    const gs::Body raw = gs::generate_toolpath_raw_cached(t, project);
    const gs::Body before = gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project);
    // Pointer comparison: where no tabs apply, the second request must find the body of the first
    // and not make an equal copy.
    EXPECT_EQ(raw == before, c.same_object) << c.name;
    if (!c.same_object) {
      EXPECT_NE(*raw, *before) << c.name;
      // The tabbed body belongs under the raw key, while the body before tabs is a separate
      // object. Mixing up the two would lose the tabs or cut them twice.
      EXPECT_EQ(gs::cached_raw_body(gs::raw_generation_key(t, project)), raw) << c.name;
    }
  }
}

TEST_F(GenerationService, TabsApplyWhereTheStoredFormCutsThem) {
  // The answer is read off the record; it must be the stored form's (CNC
  // parameters of a side other than a pocket, with tabs on) for every kind,
  // side and switch, also for an inlay, which the file reads back as a
  // pocket.
  const Toolpath kinds[] = {
      Toolpath::new_for_unit("Profile 1", Unit::Millimeter),
      Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter),
      Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter),
      Toolpath::new_fluting_for_unit("Fluting 1", Unit::Millimeter),
      Toolpath::new_laser("Laser 1", "Cut"),
  };
  // Five kinds, four sides, two tab switches and two inlay states make 80 combinations. Sides and
  // switches are set even on kinds that have no use for them, since a record can carry such
  // leftovers.
  for (const Toolpath& kind : kinds) {
    for (const ProfileType side :
         {ProfileType::Inside, ProfileType::Outside, ProfileType::OnLine, ProfileType::Pocket}) {
      for (const bool tabs : {false, true}) {
        for (const bool inlay : {false, true}) {
          Toolpath t = kind;
          t.profile_type = side;
          t.cnc_tabs_enabled = tabs;
          if (inlay) t.inlay = ps::InlayToolpath{};
          const ps::Toolpath form = app::toolpath_model::core_toolpath_from_sidebar_with_gcode(t, {});
          // Null for kinds whose stored form has other parameters, such as drills; the test below
          // then stops at its first operand and expects no tabs.
          const auto* cnc = std::get_if<ps::CncParams>(&form.params);
          const bool stored = cnc && cnc->profile_type != "Pocket" && form.cnc_tabs_enabled;
          EXPECT_EQ(gs::cnc_tabs_apply(t), stored)
              << t.name << " side " << static_cast<int>(side) << " tabs " << tabs << " inlay " << inlay;
        }
      }
    }
  }
}

TEST_F(GenerationService, AVbitPocketOfRaisedShapesIsCarvedUnlessToggledOrNotSubtracting) {
  ps::Project project;
  add(project, square(0.0f, 0.0f, 40.0f));
  add(project, square(0.0f, 0.0f, 10.0f));
  const std::vector<std::uint64_t> both{0, 1};
  // Confirms that the drawing meets the condition for carving, so that a mismatch further down
  // points at the dispatch and not at the shapes.
  ASSERT_TRUE(core::gcode::vcarve::selection_is_raised_only(project.drawing().shapes(), both, false));
  Toolpath t = cnc("Pocket 1", ProfileType::Pocket, both);
  t.tool.name = "60 deg V-bit";
  t.tool.tool_type = ToolType::v_bit;
  t.tool.included_angle_deg = 60.0f;
  t.tool.diameter = 6.0f;
  t.pocket_area_clear = false;
  t.pocket_subtract_nested_shapes = true;

  // What the V-carve generator makes of this pocket with restricted depth
  // and rows.
  ps::Toolpath carve = app::toolpath_model::core_toolpath_from_sidebar_with_gcode(t, core_types::SharedText());
  // Taken by value, because assigning the V-carve parameters to the same variant further down
  // destroys the CNC parameters that a reference would point to.
  const ps::CncParams cnc_params = std::get<ps::CncParams>(carve.params);
  ps::VCarveParams v;
  v.tool = app::toolpath_model::core_tool_from_sidebar(t.tool);
  v.milling_direction = cnc_params.milling_direction;
  v.pocket_strategy = "Zigzag";
  v.ramp_mode = cnc_params.ramp_mode;
  v.ramp_distance = cnc_params.ramp_distance;
  v.start_depth = t.start_depth;
  v.finish_depth = t.finish_depth;
  v.pocket_finishing_allowance = 0.0f;
  v.rest_from_tool_diameter = app::generation_settings::finishing_rest_from_tool_diameter(t, project);
  v.restrict_depth_enabled = true;
  v.pocket_subtract_nested_shapes = true;
  v.clearance_enabled = false;
  v.pocket_finishing_pass = true;
  // The carve is written without a clearance stage, as the pocket has one V-bit and no second
  // tool.
  v.emit_clearance = false;
  v.emit_carve = true;
  // Swaps the parameter alternative and leaves the rest of the converted record, including its
  // shapes, as the pocket had it.
  carve.params = v;
  const std::string carved =
      core::gcode::vcarve::generate_vcarve_gcode(carve, project.drawing().shapes(), false, project.safe_z);
  EXPECT_EQ(*gs::generate_toolpath_raw_cached(t, project), carved);

  // A single manual toggle is enough to leave the carving route, although the selection still
  // consists of raised shapes.
  Toolpath toggled = t;
  toggled.pocket_manual_toggles.push_back({{{0, 0}, {1, 0}, {1, 1}}, {}, true});
  Toolpath not_subtracting = t;
  not_subtracting.pocket_subtract_nested_shapes = false;
  // The caches still hold the carved body of t at this point. Both variants must therefore also
  // differ in their raw key, or they would be handed that body.
  for (const Toolpath* plain : {&toggled, &not_subtracting}) {
    const std::string body = *gs::generate_toolpath_raw_cached(*plain, project);
    EXPECT_NE(body, carved);
    EXPECT_EQ(body, *gs::generate_toolpath_raw_before_cnc_tabs_cached(*plain, project));
  }
}

// The point each feed move of a body reaches, X, Y and Z carried over from
// the blocks before it.
std::vector<std::array<double, 3>> feed_points(std::string_view body) {
  std::vector<std::array<double, 3>> out;
  std::array<double, 3> at{0.0, 0.0, 0.0};
  bool feeding = false;
  for (const auto& block : core::gcode::program_reader::read_program(body)) {
    // G1, G2 and G3 count as feed moves; the half-way bounds avoid comparing doubles for equality.
    // Another G word, such as G0, ends feeding, and a block without a G word keeps the current
    // state.
    if (const auto* g = block.find('G')) feeding = g->value >= 0.5 && g->value < 3.5;
    bool moved = false;
    for (const auto& [letter, axis] : {std::pair{'X', 0}, std::pair{'Y', 1}, std::pair{'Z', 2}}) {
      if (const auto* word = block.find(letter)) {
        at[static_cast<std::size_t>(axis)] = word->value;
        moved = true;
      }
    }
    // Rapids move the current point but are not recorded. The blocks "G0 X5", "G1 Z-1" and "Y2"
    // give (5, 0, -1) and (5, 2, -1).
    if (feeding && moved) out.push_back(at);
  }
  return out;
}

TEST_F(GenerationService, AVbitPocketKeepingFullDepthIsCutAsTheCanvasShowsIt) {
  // A channel narrower than the cone at the pocket's depth: the valley pass
  // runs down its middle, as deep as the cone fits.
  ps::Project project;
  // A 90 degree cone is twice as wide as it is deep. At the depth of 3 it would be 6 wide, but a
  // channel of 2.5 lets it down to about 1.25, leaving the overcut aside.
  add(project, core::drawing::testing::rectangle(0.0f, 0.0f, 30.0f, 2.5f));
  Toolpath t = cnc("Pocket 1", ProfileType::Pocket, {0});
  t.tool.name = "90 deg V-bit";
  t.tool.tool_type = ToolType::v_bit;
  t.tool.included_angle_deg = 90.0f;
  t.tool.diameter = 6.0f;
  t.finish_depth = 3.0f;
  t.pocket_keep_full_depth = true;
  t.pocket_full_depth_overcut = 0.2f;
  const std::string shown = *gs::generate_toolpath_raw_cached(t, project);
  // Makes sure that the valley pass is in the body at all; otherwise the two programs could agree
  // without the part this test is about.
  ASSERT_NE(shown.find("(V-bit valleys"), std::string::npos) << shown;

  namespace fts = core::gcode::format_toolpaths_for_saving;
  const core::gcode::post_processor::types::PostProcessor post = fts::testing::builtin_named("GRBL 1.1");
  fts::ExportJob job;
  job.shapes = project.drawing().shapes();
  // The job keeps a pointer to the local post, which must therefore live until the export below
  // has returned.
  job.post = &post;
  job.safe_z = project.safe_z;
  const ps::Toolpath stored = app::toolpath_model::project_toolpath_from_ui(t);
  // With no stored text to hand on, the export has to work out the body itself, which makes this a
  // comparison of two separate routes.
  ASSERT_TRUE(stored.gcode.view().empty());
  const std::string saved = fts::export_toolpath_body_for_save(stored, job, std::nullopt);

  // Reached points are compared and not the text, as a post processor may write the same move in a
  // different form.
  const auto a = feed_points(shown);
  const auto b = feed_points(saved);
  ASSERT_FALSE(a.empty());
  // Stops the test on a mismatch, because the loop uses the indices of the first list on the
  // second. The check before it keeps two empty lists from passing.
  ASSERT_EQ(a.size(), b.size());
  // Keeps the largest difference on a single axis and the move where it occurs, so a failure names
  // one place. The limit of 0.001 is one step of the third decimal.
  double apart = 0.0;
  std::size_t worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (std::fabs(a[i][k] - b[i][k]) > apart) {
        apart = std::fabs(a[i][k] - b[i][k]);
        worst = i;
      }
    }
  }
  EXPECT_LE(apart, 0.001) << "feed move " << worst;
}

TEST_F(GenerationService, TheEndMillHalfOfAVbitPairClearsForTheCarve) {
  ps::Project project;
  add(project, square(0.0f, 0.0f, 40.0f));
  add(project, square(0.0f, 0.0f, 10.0f));
  Toolpath finishing = cnc("Box (finishing)", ProfileType::Pocket, {0, 1});
  finishing.tool.name = "60 deg V-bit";
  finishing.tool.tool_type = ToolType::v_bit;
  finishing.tool.included_angle_deg = 60.0f;
  finishing.tool.diameter = 6.0f;
  // The finishing half has to be in the project, since the service finds the partner there. The
  // roughing half is passed in directly and need not be stored.
  store(project, finishing);
  Toolpath roughing = cnc("Box (roughing)", ProfileType::Pocket, {0, 1});
  roughing.tool.name = "3 mm end mill";
  roughing.pocket_area_clear = true;
  roughing.pocket_emit_finishing_contour = false;
  roughing.pocket_finishing_allowance = 0.3f;
  roughing.pocket_finishing_pass = false;

  ps::Toolpath clear = app::toolpath_model::core_toolpath_from_sidebar_with_gcode(roughing, core_types::SharedText());
  const ps::CncParams cnc_params = std::get<ps::CncParams>(clear.params);
  ps::VCarveParams v;
  // The tools change places compared with the toolpath being generated: the partner's V-bit is the
  // main tool, and the roughing half's own end mill is the clearance tool.
  v.tool = app::toolpath_model::core_tool_from_sidebar(finishing.tool);
  v.clearance_tool = app::toolpath_model::core_tool_from_sidebar(roughing.tool);
  v.clearance_enabled = true;
  v.milling_direction = cnc_params.milling_direction;
  v.pocket_strategy = "Zigzag";
  v.ramp_mode = cnc_params.ramp_mode;
  v.ramp_distance = cnc_params.ramp_distance;
  v.start_depth = roughing.start_depth;
  v.finish_depth = roughing.finish_depth;
  v.pocket_finishing_allowance = 0.3f;
  v.pocket_finishing_pass = false;
  v.rest_from_tool_diameter = 0.0f;
  v.restrict_depth_enabled = true;
  // The clearance is written and the carve left out, since the carve belongs to the finishing
  // half.
  v.emit_clearance = true;
  v.emit_carve = false;
  clear.params = v;
  const std::string carved = *gs::generate_toolpath_raw_cached(roughing, project);
  EXPECT_EQ(carved,
            core::gcode::vcarve::generate_vcarve_gcode(clear, project.drawing().shapes(), false, project.safe_z));

  // Without the V-bit partner it is an ordinary pocket.
  project.toolpaths().erase("Box (finishing)");
  // The same toolpath is asked for again without clearing the caches. Removing the partner must
  // change the raw key, or the cached clearance body would come back.
  const std::string pocketed = *gs::generate_toolpath_raw_cached(roughing, project);
  EXPECT_EQ(pocketed, *gs::generate_toolpath_raw_before_cnc_tabs_cached(roughing, project));
  EXPECT_NE(pocketed, carved);
}

TEST_F(GenerationService, KindsWithoutATabStageGiveTheirRawBodyBeforeTabs) {
  ps::Project project;
  add(project, square(0.0f, 0.0f, 20.0f));
  Toolpath drill = Toolpath::new_drill_for_unit("Drill 1", Unit::Millimeter);
  Toolpath flute = Toolpath::new_fluting_for_unit("Fluting 1", Unit::Millimeter);
  Toolpath carve = Toolpath::new_vcarve_for_unit("V-carve 1", Unit::Millimeter);
  // Pointers let the loop set the shapes on the toolpaths themselves and avoid copying them.
  for (Toolpath* t : {&drill, &flute, &carve}) {
    t->shape_indices = {0};
    const gs::Body raw = gs::generate_toolpath_raw_cached(*t, project);
    // The same object is expected, so the second call must find the first one's body and not run
    // the generator again.
    EXPECT_EQ(gs::generate_toolpath_raw_before_cnc_tabs_cached(*t, project), raw) << t->name;
  }
}

TEST_F(GenerationService, ACarvePassTakesItsRestDiameterFromTheHighestClearancePartner) {
  ps::Project project;
  add(project, square(0.0f, 0.0f, 30.0f));
  Toolpath pass = Toolpath::new_vcarve_for_unit("Sign (v-carve)", Unit::Millimeter);
  pass.shape_indices = {0};
  pass.tool.name = "90 deg V-bit";
  pass.tool.tool_type = ToolType::v_bit;
  pass.tool.included_angle_deg = 90.0f;
  pass.tool.diameter = 12.0f;
  pass.emit_carve = true;
  pass.emit_clearance = false;
  // Zero stands for no rest diameter of its own, which is what sends the service to the clearance
  // partners. The expected value is the 6 of "Sign (clearance 2)", not the 2 of "Sign
  // (clearance)".
  pass.rest_from_tool_diameter = 0.0f;
  pass.finish_depth = 3.0f;
  pass.restrict_depth_enabled = true;
  for (const auto& [name, diameter] : {std::pair{"Sign (clearance)", 2.0f}, std::pair{"Sign (clearance 2)", 6.0f}}) {
    Toolpath clearance = Toolpath::new_vcarve_for_unit(name, Unit::Millimeter);
    clearance.clearance_enabled = true;
    clearance.emit_carve = false;
    clearance.emit_clearance = true;
    clearance.clearance_tool.diameter = diameter;
    store(project, clearance);
  }
  // Takes the current settings of the pass but overrides the rest diameter, so the result does not
  // depend on how the service looks it up.
  const auto carved_with_rest = [&](float rest) {
    ps::Toolpath carve = app::toolpath_model::core_toolpath_from_sidebar_with_gcode(pass, core_types::SharedText());
    std::get<ps::VCarveParams>(carve.params).rest_from_tool_diameter = rest;
    return core::gcode::vcarve::generate_vcarve_gcode(carve, project.drawing().shapes(), false, project.safe_z);
  };
  // Proves that the rest diameter changes this carve; if it did not, the comparison below would
  // accept either partner.
  ASSERT_NE(carved_with_rest(6.0f), carved_with_rest(2.0f));
  EXPECT_EQ(*gs::generate_toolpath_raw_cached(pass, project), carved_with_rest(6.0f));

  pass.rest_from_tool_diameter = 4.0f;  // its own wins
  EXPECT_EQ(*gs::generate_toolpath_raw_cached(pass, project), carved_with_rest(4.0f));
}

// ---------------------------------------------------------------------------
// Before holding tabs
// ---------------------------------------------------------------------------

TEST_F(GenerationService, NoShapesGiveAnEmptyBodyAndTouchNoCache) {
  const ps::Project project = side_by_side(1);
  const Toolpath t = cnc("Pocket 1", ProfileType::Pocket, {});
  EXPECT_EQ(*gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project), "");
  // An empty selection is answered before any caching, so it does not use up one of the limited
  // raw cache entries.
  EXPECT_EQ(gs::raw_cache_size(), 0u);
}

TEST_F(GenerationService, APocketIsJoinedShapeByShapeAndAnEditRegeneratesOneShape) {
  ps::Project project = side_by_side(3);
  const Toolpath t = cnc("Pocket 1", ProfileType::Pocket, {0, 1, 2});
  // Depth and step-down give a single pass here, so raw and preview settings agree. That is why
  // the reference bodies below may be made with the preview adjustments.
  ASSERT_TRUE(gs::raw_gcode_matches_gfx_preview_config(t, project));
  core::gcode::gcode::GCodeConfig config = app::generation_settings::gcode_config_for_toolpath(t, project);
  gs::apply_preview_adjustments(config);
  // Makes one shape's body directly with the core generator and an empty composite plan. It reads
  // the drawing at the time of the call and does not add to the service's run counter.
  const auto alone = [&](std::size_t i) {
    const std::size_t one[] = {i};
    return core::gcode::gcode::generate_gcode_for_selected_shapes_with_composite_plan(
        project.drawing().shapes(), one, config, false, {});
  };
  const std::string b0 = alone(0), b1 = alone(1), b2 = alone(2);
  ASSERT_FALSE(b0.empty());
  // The expected text relies on this: the retract can follow directly, with no line feed added
  // between body and retract.
  ASSERT_EQ(b0.back(), '\n');
  const std::string expected = b0 + "G0 Z5.000\n" + b1 + "G0 Z5.000\n" + b2;
  EXPECT_EQ(*gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project), expected);
  EXPECT_EQ(gs::shape_pocket_cache_size(), 3u);

  // Moves the middle square from (20, 0) to (22, 1), so its neighbours on both sides must come
  // from the cache.
  ASSERT_TRUE(project.drawing().modify_shape(1, square(22.0f, 1.0f, 10.0f), project.undo_manager()));
  const std::uint64_t runs = gs::generator_runs();
  const std::string after = *gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project);
  // One run for the edited shape. Regenerating the whole pocket would have counted three.
  EXPECT_EQ(gs::generator_runs() - runs, 1u);
  EXPECT_EQ(after, b0 + "G0 Z5.000\n" + alone(1) + "G0 Z5.000\n" + b2);
}

TEST_F(GenerationService, EndMillInlayHalvesCutToTheirOwnDepths) {
  ps::Project project;
  add(project, square(0.0f, 0.0f, 40.0f));
  // Both halves get the same inlay settings, so the role alone accounts for the difference between
  // 5.5 and 5.0.
  const struct {
    ps::InlayRole role;
    float deepest;
  } cases[] = {{ps::InlayRole::Plug, -5.5f}, {ps::InlayRole::Pocket, -5.0f}};
  for (const auto& c : cases) {
    Toolpath t = cnc("Inlay", ProfileType::Pocket, {0});
    t.tool.diameter = 3.0f;
    t.tool.step_down = 2.0f;
    ps::InlayToolpath inlay;
    inlay.role = c.role;
    inlay.settings.pocket_depth = 5.0f;
    inlay.settings.glue_gap = 0.5f;
    inlay.settings.proud = 1.0f;
    inlay.settings.boundary_margin = 5.0f;
    t.inlay = inlay;
    t.start_depth = 9.0f;  // the half's own depths replace the toolpath's
    t.finish_depth = 9.0f;
    const std::string body = *gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project);
    // The tolerance covers rounding in the printed coordinates. A half that kept the toolpath's
    // own depth of 9 would miss by several units. The failure message shows just the start of the
    // body, as the whole would be long.
    EXPECT_NEAR(deepest_z(body), c.deepest, 1e-3) << body.substr(0, 400);
  }
}

TEST_F(GenerationService, JoiningShapeBodiesSkipsBlankOnesAndEndsLinesBeforeTheRetract) {
  core::gcode::gcode::GCodeConfig config;
  config.safe_z = 5.0f;
  config.decimals = 3;
  // The blank row holds a space, a line feed and a tab, so blank means white space and not just an
  // empty string. In the row without line feeds one is added before the retract, but none after
  // the last body.
  const struct {
    const char* name;
    std::vector<std::string_view> bodies;
    std::string joined;
  } cases[] = {
      {"three bodies", {"A\n", "B\n", "C\n"}, "A\nG0 Z5.000\nB\nG0 Z5.000\nC\n"},
      {"a blank body adds no retract", {"A\n", " \n\t", "C\n"}, "A\nG0 Z5.000\nC\n"},
      {"a blank first body", {"", "B\n"}, "B\n"},
      {"a body without a line feed", {"A", "B"}, "A\nG0 Z5.000\nB"},
      {"nothing", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gs::join_shape_bodies(c.bodies, config), c.joined) << c.name;
}

// ---------------------------------------------------------------------------
// Holding tabs
// ---------------------------------------------------------------------------

TEST_F(GenerationService, NestedShapesKeepTheirBodiesFreeOfTabs) {
  ps::Project nested;
  add(nested, square(0.0f, 0.0f, 60.0f));
  add(nested, square(0.0f, 0.0f, 20.0f));
  Toolpath t = cnc("Profile 1", ProfileType::Outside, {0, 1});
  t.cnc_tabs_enabled = true;
  t.cnc_tab_skip_nested_shapes = true;
  t.cnc_tab_thickness = 1.5f;
  t.cnc_tab_count = 2;
  const std::string before = *gs::generate_toolpath_raw_before_cnc_tabs_cached(t, nested);
  // The body before tabs is passed in by the caller, with coordinates written to 3 decimals, and
  // the final argument asks for the real cut and not the preview.
  const std::string tabbed = gs::apply_cnc_tabs_for_generation(t, nested, before, 3, false);
  const auto bodies = gs::shape_bodies(t, nested);
  ASSERT_EQ(bodies.size(), 2u);
  // The inner square is the second shape, so its untouched body together with the joining retract
  // must form the very end of the result.
  const std::string joint = "G0 Z5.000\n" + bodies[1].second;
  // Guards the subtraction of unsigned sizes below, which would wrap round for a shorter text.
  ASSERT_GE(tabbed.size(), joint.size());
  EXPECT_EQ(tabbed.substr(tabbed.size() - joint.size()), joint);  // inner body untouched, after the retract
  EXPECT_NE(tabbed.substr(0, tabbed.size() - joint.size()), bodies[0].second);  // the outer has tabs

  const ps::Project apart = side_by_side(2);
  const std::string apart_before = *gs::generate_toolpath_raw_before_cnc_tabs_cached(t, apart);
  const ps::Toolpath form = app::toolpath_model::core_toolpath_from_sidebar_with_gcode(t, core_types::SharedText());
  // Without nested shapes nothing is skipped, and the tabs must be cut into the joined body as a
  // whole, exactly as the core function does it.
  EXPECT_EQ(gs::apply_cnc_tabs_for_generation(t, apart, apart_before, 3, false),
            core::gcode::cnc_tabs::apply_cnc_tabs_to_toolpath_body(apart_before, form, 3, false));
  // Rules out that the two sides above agree merely because neither of them cut any tabs.
  EXPECT_NE(gs::apply_cnc_tabs_for_generation(t, apart, apart_before, 3, false), apart_before);
}

TEST_F(GenerationService, PerShapeBodiesAreMadeOnceUntilTheShapesChange) {
  ps::Project project = side_by_side(2);
  Toolpath t = cnc("Profile 1", ProfileType::Outside, {0, 1});
  const std::uint64_t runs = gs::generator_runs();
  const auto first = gs::shape_bodies(t, project);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(gs::generator_runs() - runs, 2u);
  // Stands for the canvas asking again on every frame, which must not cost a generation.
  for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(gs::shape_bodies(t, project), first);
  EXPECT_EQ(gs::generator_runs() - runs, 2u);

  ASSERT_TRUE(project.drawing().modify_shape(1, square(40.0f, 0.0f, 12.0f), project.undo_manager()));
  const auto moved = gs::shape_bodies(t, project);
  // Editing one shape makes both bodies again, taking the count from 2 to 4. This differs from the
  // pocket, where an edit regenerates the changed shape alone.
  EXPECT_EQ(gs::generator_runs() - runs, 4u);
  EXPECT_EQ(moved[0], first[0]);
  EXPECT_NE(moved[1], first[1]);
}

TEST_F(GenerationService, AFailedTabPlacementStepWaitsForAChange) {
  const ps::Project project = side_by_side(1);
  Toolpath t = cnc("Profile 1", ProfileType::Outside, {0});
  int runs = 0;
  // The return type must be default constructible, since a failed step is answered with an empty
  // value of that type.
  const auto failing = [&]() -> std::vector<int> {
    ++runs;
    throw std::runtime_error("no");
  };
  EXPECT_TRUE(gs::tab_placement_generation_or_nothing(t, project, failing).empty());
  EXPECT_TRUE(gs::tab_placement_generation_or_nothing(t, project, failing).empty());
  EXPECT_EQ(runs, 1);
  // A new depth gives a new before-tabs key, which has not failed yet, so the step is tried once
  // more.
  t.finish_depth = 2.5f;
  EXPECT_TRUE(gs::tab_placement_generation_or_nothing(t, project, failing).empty());
  EXPECT_EQ(runs, 2);
  gs::clear_caches();
  const auto working = [&] { return std::vector<int>{1, 2}; };
  // This state failed just above. The step runs again because the clearing also forgets the failed
  // keys.
  EXPECT_EQ(gs::tab_placement_generation_or_nothing(t, project, working), (std::vector<int>{1, 2}));
}

// ---------------------------------------------------------------------------
// Canvas preview
// ---------------------------------------------------------------------------

TEST_F(GenerationService, CarvesAndVbitRoughingHalvesHaveNoPreview) {
  ps::Project project = side_by_side(1);
  Toolpath carve = Toolpath::new_vcarve_for_unit("Sign (v-carve)", Unit::Millimeter);
  carve.shape_indices = {0};
  Toolpath roughing = cnc("Box (roughing)", ProfileType::Pocket, {0});
  roughing.pocket_emit_finishing_contour = false;
  Toolpath finishing = cnc("Box (finishing)", ProfileType::Pocket, {0});
  finishing.tool.name = "60 deg V-bit";
  finishing.tool.tool_type = ToolType::v_bit;
  finishing.tool.included_angle_deg = 60.0f;
  store(project, roughing);
  store(project, finishing);
  // Confirms that the two stored halves are recognised as a pair; an ordinary pocket would have a
  // preview.
  ASSERT_TRUE(app::generation_settings::is_vbit_pair_roughing(roughing, project));
  for (const Toolpath* t : {&carve, &roughing}) {
    // Dereferencing is intended: the caller gets an empty text and not a null pointer.
    EXPECT_EQ(*gs::generate_toolpath_canvas_preview(*t, project), "") << t->name;
  }
  EXPECT_EQ(gs::preview_cache_size(), 0u);
  // The raw cache is checked too, so the empty answer must come without a carve generated in the
  // background.
  EXPECT_EQ(gs::raw_cache_size(), 0u);
}

TEST_F(GenerationService, AFailedPreviewIsNotRetriedUntilAChangeOrAClearing) {
  int runs = 0;
  const auto failing = [&]() -> gs::Body {
    ++runs;
    throw std::logic_error("broken expectation");
  };
  // The exception is caught by the guard and does not reach the caller, unlike in the raw request,
  // where it passes on.
  EXPECT_EQ(*gs::preview_or_nothing(5, failing), "");
  EXPECT_EQ(*gs::preview_or_nothing(5, failing), "");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(*gs::preview_or_nothing(6, failing), "");  // another state is tried
  EXPECT_EQ(runs, 2);
  gs::clear_caches();
  // Key 5 failed earlier in this test, so getting a body for it now shows that the clearing
  // removed the mark.
  EXPECT_EQ(*gs::preview_or_nothing(5, [] { return std::make_shared<const std::string>("G0 X0\n"); }), "G0 X0\n");
}

TEST_F(GenerationService, ThePreviewIsTheRawBodyOnlyWhenOnePassReachesTheDepth) {
  const ps::Project project = side_by_side(1);
  // A depth equal to the step-down still takes one pass, so 3 by 3 matches, while 6 by 3 needs two
  // passes and does not. A depth of 0 counts as reached in one pass.
  const struct {
    float depth, step_down;
    bool same;
  } cases[] = {{2.0f, 3.0f, true}, {3.0f, 3.0f, true}, {6.0f, 3.0f, false}, {0.0f, 1.0f, true}};
  for (const auto& c : cases) {
    Toolpath t = cnc("Profile 1", ProfileType::Outside, {0});
    t.finish_depth = c.depth;
    t.tool.step_down = c.step_down;
    EXPECT_EQ(gs::raw_gcode_matches_gfx_preview_config(t, project), c.same) << c.depth << " by " << c.step_down;
  }
}

TEST_F(GenerationService, ATabbedPreviewIsCachedUnderThePreviewKey) {
  const ps::Project project = side_by_side(1);
  Toolpath t = cnc("Profile 1", ProfileType::Outside, {0});
  t.cnc_tabs_enabled = true;
  t.cnc_tab_thickness = 1.0f;
  const gs::Body preview = gs::generate_toolpath_canvas_preview(t, project);
  // The lookup uses the preview key and compares pointers, so the tabbed body must be the cached
  // object itself.
  EXPECT_EQ(gs::cached_preview_body(gs::hash_toolpath_gfx_preview_key(t, project)), preview);
  EXPECT_NE(*preview, *gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project));
}

// ---------------------------------------------------------------------------
// Save time and seeding
// ---------------------------------------------------------------------------

TEST_F(GenerationService, ASaveReportsLeadNotesEvenWhenTheCanvasMadeTheBodyFirst) {
  const ps::Project project = side_by_side(1);
  // A straight lead of 30 at a right angle cannot fit inside a square of side 10, so the lead-in
  // has to be dropped and a note written.
  Toolpath t = cnc("Profile 1", ProfileType::Inside, {0});
  t.lead_in_enabled = true;
  t.lead_length = 30.0f;
  t.lead_angle_deg = 90.0f;
  const std::string note =
      "Lead-in could not be placed without gouging the profile and was omitted (using ramp/plunge entry).";
  // The canvas bake made and cached the body on another thread.
  std::jthread([&] { (void)gs::generate_toolpath_canvas_preview(t, project); }).join();
  // The body is cached by now. A save that simply took it would skip the stage that writes leads
  // and so return no notes.
  ASSERT_GT(gs::raw_cache_size(), 0u);
  const gs::BodyWithNotes saved = gs::generate_toolpath_raw_cached_with_lead_warnings(t, project);
  // Searches within each note, so a note may carry more text around the expected sentence.
  EXPECT_NE(std::find_if(saved.notes.begin(), saved.notes.end(),
                         [&](const std::string& n) { return n.find(note) != std::string::npos; }),
            saved.notes.end())
      << (saved.notes.empty() ? std::string("no notes") : saved.notes.front());
}

TEST_F(GenerationService, TheWarmUpFillsTheCacheForAToolpathWithShapes) {
  const ps::Project project = side_by_side(1);
  const Toolpath t = cnc("Profile 1", ProfileType::Outside, {0});
  // The panel's warm-up thread, joined here.
  std::jthread([t, project] { gs::warm_raw_gcode_cache(t, project); }).join();
  // Read after the warm-up thread has been joined, so its own runs are already included and the
  // request below must add none.
  const std::uint64_t runs = gs::generator_runs();
  (void)gs::generate_toolpath_raw_cached(t, project);
  EXPECT_EQ(gs::generator_runs(), runs);
  std::jthread([project] { gs::warm_raw_gcode_cache(cnc("None", ProfileType::Outside, {}), project); }).join();
  // Without shapes the warm-up returns without starting a generator.
  EXPECT_EQ(gs::generator_runs(), runs);
}

}  // namespace generation_service_tests
