/*
 * Checks how a pocket is cut in depth levels: which depths are chosen, how levels of equal contact
 * width are merged into groups, and how the text of each group is joined into one body. Several
 * tests pass a small recording LevelFunction instead of the real generator, so that order, thread
 * and settings can be read back directly. Others generate real pockets and compare whole texts.
 * The clipper multiplier, the level mark and the plan slot are state that outlives a single call,
 * so tests also check that these are back to their resting values afterwards, including after an
 * exception.
 */
#include "core/gcode/pocket/depth_passes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/gcode/output/cnc_output.hpp"
#include "core/gcode/pocket/offset_contour_plan.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/stay_down.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/pocket_test_config.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::pocket {
namespace depth_passes_tests {

using test_config::pocket_mm_config;
using test_config::rect;

using core::gcode::gcode::GCodeConfig;
using core::geometry::kInchClipperMultiplier;
using core::geometry::kMillimeterClipperMultiplier;

// A 90° V-bit of the given diameter cutting `depth` in steps of `step`.
GCodeConfig vbit_config(float diameter, float depth, float step) {
  GCodeConfig c = pocket_mm_config(diameter);
  // A 90° cone is twice as wide as it is deep, so the expected widths below are 2 × depth until
  // the diameter caps them: a 3 mm bit is 2 wide at depth 1 and stays 3 wide from depth 1.5 down.
  c.vbit_angle = 90.0f;
  c.shaped_cutter = true;
  c.finish_depth = depth;
  c.step_down = step;
  return c;
}

std::size_t count_of(const std::string& body, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches would be counted too.
  for (std::size_t pos = body.find(what); pos != std::string::npos; pos = body.find(what, pos + 1)) ++n;
  return n;
}

// --- depth levels -----------------------------------------------------------------

TEST(PocketPositiveDepths, Levels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float depth;
    float step;
    // Levels are positive depths, shallowest first, whatever the sign of the input. With the step
    // floored to 1e-4, a depth of 0.00025 gives 0.0001 and 0.0002, and the remaining 0.00005 is
    // dropped because it is below the same 1e-4 limit.
    std::vector<float> levels;
  } cases[] = {
      {"whole steps", 3.0f, 1.0f, {1.0f, 2.0f, 3.0f}},
      {"remainder as last level", 2.5f, 1.0f, {1.0f, 2.0f, 2.5f}},
      {"remainder within 1e-4 dropped", 2.00005f, 1.0f, {1.0f, 2.0f}},
      {"negative depth and step", -3.0f, -1.0f, {1.0f, 2.0f, 3.0f}},
      {"step deeper than the pocket", 0.8f, 1.0f, {0.8f}},
      {"depth 0", 0.0f, 1.0f, {0.0001f}},
      {"NaN step counts as 1e-4", 0.00025f, nan, {0.0001f, 0.0002f}},
      {"step 0 counts as 1e-4", 0.00025f, 0.0f, {0.0001f, 0.0002f}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got = pocket_positive_depths(c.depth, c.step);
    // Must be an ASSERT: the loop below indexes both vectors by the size of one of them.
    ASSERT_EQ(got.size(), c.levels.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.levels[i]) << c.name << " level " << i;
  }
}

// --- level loop and mark ------------------------------------------------------------

TEST(ShapedCutterLevelBodies, EachLevelRunsMarkedAndTheMarkIsClearedAfterAFault) {
  std::vector<GCodeConfig> levels(3, pocket_mm_config());
  // The diameter serves only as a tag here, so the returned bodies "1", "2", "3" show that the
  // levels ran in the order given.
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i].cutter_diameter = static_cast<float>(i + 1);
  std::vector<bool> marked;
  const LevelFunction record = [&](const GCodeConfig& c) {
    // Read while the level is running, because the mark is expected to be gone once
    // shaped_cutter_level_bodies returns.
    marked.push_back(in_shaped_cutter_level());
    return std::to_string(static_cast<int>(c.cutter_diameter));
  };
  EXPECT_EQ(shaped_cutter_level_bodies(levels, record), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(marked, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(in_shaped_cutter_level());

  const LevelFunction fail_second = [&](const GCodeConfig& c) -> std::string {
    if (c.cutter_diameter == 2.0f) throw std::runtime_error("level broke");
    return "ok";
  };
  // The fault has to reach the caller with its own type, and the mark has to be cleared on that
  // path as well, not only on a normal return.
  EXPECT_THROW(shaped_cutter_level_bodies(levels, fail_second), std::runtime_error);
  EXPECT_FALSE(in_shaped_cutter_level());
}

// --- level groups -----------------------------------------------------------------

TEST(ShapedCutterLevelGroups, WidthsDepthsAndStepDowns) {
  struct Case {
    const char* name;
    GCodeConfig config;
    // The three vectors run in parallel, one entry per expected group. Levels of equal width
    // merge: the 3 mm bit at depths 1, 2, 3, 4 has widths 2, 3, 3, 3, which gives one group for
    // depth 1 and one for depths 2 to 4.
    std::vector<float> widths;
    std::vector<float> depths;
    // A group's step-down is the depth of its first level. The merged group above ends at 4 and
    // first reaches full width at level 2, so it expects 2. A group of one level has step-down
    // equal to depth and so takes a single pass.
    std::vector<float> step_downs;
  };
  GCodeConfig ball = pocket_mm_config(4.0f);
  // A ball of radius 2 at depth 1 touches over 2·√(2² − 1²) = 2·√3. At depth 2 it reaches its full
  // width of 4, so the levels at 2 and 3 form one group.
  ball.ball_nose = true;
  ball.finish_depth = 3.0f;
  ball.step_down = 1.0f;
  const Case cases[] = {
      {"cone deeper than the pocket", vbit_config(6, 3, 1), {2, 4, 6}, {1, 2, 3}, {1, 2, 3}},
      {"depth within one step", vbit_config(6, 0.8f, 1), {1.6f}, {0.8f}, {0.8f}},
      {"cone shallower than the pocket", vbit_config(3, 4, 1), {2, 3}, {1, 4}, {1, 2}},
      {"ball reaches full width at its radius", ball, {2 * std::sqrt(3.0f), 4}, {1, 3}, {1, 2}},
  };
  for (const Case& c : cases) {
    const std::vector<LevelGroup> groups = shaped_cutter_level_groups(c.config);
    ASSERT_EQ(groups.size(), c.widths.size()) << c.name;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // Widths come out of trigonometry or a square root, so they are compared with a tolerance.
      EXPECT_NEAR(groups[g].config.cutter_diameter, c.widths[g], 1e-5) << c.name << " group " << g;
      EXPECT_FLOAT_EQ(groups[g].depth, c.depths[g]) << c.name << " group " << g;
      // The depth is held twice, in the group and as finish_depth of its configuration, and the
      // two have to agree because a level function receives only the configuration.
      EXPECT_FLOAT_EQ(groups[g].config.finish_depth, c.depths[g]) << c.name << " group " << g;
      EXPECT_FLOAT_EQ(groups[g].config.step_down, c.step_downs[g]) << c.name << " group " << g;
    }
  }
}

TEST(ShapedCutterLevelGroups, OnlyTheDeepestGroupFinishes) {
  struct Case {
    const char* name;
    bool valleys;
    bool zigzag;
    // Expected step-over for the groups of width 2, 4 and 6. The deepest takes finish_step_over,
    // 0.3. In the V-bit offset case the first is capped at 0.9 × 2 = 1.8, while 0.9 × 4 = 3.6
    // leaves the configured 2.5 as it is. Zigzag is not capped.
    std::vector<float> step_overs;
    // The flag follows vbit_pocket_valleys and is expected on every group, not just the deepest.
    bool level_flag;
  } cases[] = {
      {"plain shaped cutter", false, false, {2.5f, 2.5f, 0.3f}, false},
      // V-bit pockets keep the offset step-over within 0.9 of the width.
      {"V-bit offset pocket", true, false, {1.8f, 2.5f, 0.3f}, true},
      {"V-bit zigzag pocket", true, true, {2.5f, 2.5f, 0.3f}, true},
  };
  for (const Case& c : cases) {
    GCodeConfig config = vbit_config(6, 3, 1);
    config.step_over = 2.5f;
    config.finish_step_over = 0.3f;
    config.pocket_finishing_pass = true;
    config.pocket_emit_finishing_contour = true;
    config.vbit_pocket_valleys = c.valleys;
    config.zigzag = c.zigzag;
    const std::vector<LevelGroup> groups = shaped_cutter_level_groups(config);
    ASSERT_EQ(groups.size(), 3u) << c.name;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // Finishing belongs to the last group alone, so the finishing pass and contour switched on
      // in the input must be switched off in the shallower groups.
      const bool deepest = g + 1 == groups.size();
      EXPECT_FLOAT_EQ(groups[g].config.step_over, c.step_overs[g]) << c.name << " group " << g;
      EXPECT_EQ(groups[g].config.pocket_finishing_pass, deepest) << c.name << " group " << g;
      EXPECT_EQ(groups[g].config.pocket_emit_finishing_contour, deepest) << c.name << " group " << g;
      EXPECT_EQ(groups[g].config.vbit_level, c.level_flag) << c.name << " group " << g;
    }
  }
}

// --- passes ---------------------------------------------------------------------

TEST(ShapedCutterPocketPasses, GroupsAreJoinedBehindTheirWidthAndDepth) {
  const LevelFunction width_only = [](const GCodeConfig& c) { return "W" + c.fmt(c.cutter_diameter) + "\n"; };
  EXPECT_EQ(with_shaped_cutter_pocket_passes(vbit_config(6, 3, 1), width_only),
            "(Shaped cutter pocket \xe2\x80\x94 contact width 2.000 at depth 1.000)\nW2.000\n"
            "(Shaped cutter pocket \xe2\x80\x94 contact width 4.000 at depth 2.000)\nW4.000\n"
            "(Shaped cutter pocket \xe2\x80\x94 contact width 6.000 at depth 3.000)\nW6.000\n");
  // A body without a final line feed gets one before the next comment.
  const LevelFunction no_feed = [](const GCodeConfig& c) { return c.fmt(c.finish_depth); };
  // The last body is left as it came, so the joined text ends in "4.000" without a line feed.
  EXPECT_EQ(with_shaped_cutter_pocket_passes(vbit_config(3, 4, 1), no_feed),
            "(Shaped cutter pocket \xe2\x80\x94 contact width 2.000 at depth 1.000)\n1.000\n"
            "(Shaped cutter pocket \xe2\x80\x94 contact width 3.000 at depth 4.000)\n4.000");
  // One level: the level function's body alone.
  EXPECT_EQ(with_shaped_cutter_pocket_passes(vbit_config(6, 0.8f, 1), width_only), "W1.600\n");
  // A flat cutter: the given configuration, once.
  EXPECT_EQ(with_shaped_cutter_pocket_passes(pocket_mm_config(3), width_only), "W3.000\n");
}

TEST(ShapedCutterPocketPasses, ThreeGroupsOfARealPocketEachBehindItsComment) {
  const PolygonF64 square{rect(0, 0, 30, 30), {}};
  // The same settings as in the joining test above, so the three widths and depths are already
  // known; here the bodies come from the real generator.
  const GCodeConfig config = vbit_config(6, 3, 1);
  const std::string body = generate_pocket_gcode_at_precision(kMillimeterClipperMultiplier, config, square);
  std::size_t at = 0;
  for (const char* line : {"(Shaped cutter pocket \xe2\x80\x94 contact width 2.000 at depth 1.000)\n",
                           "(Shaped cutter pocket \xe2\x80\x94 contact width 4.000 at depth 2.000)\n",
                           "(Shaped cutter pocket \xe2\x80\x94 contact width 6.000 at depth 3.000)\n"}) {
    const std::size_t found = body.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    // Moving the start past each hit makes the loop check the order of the comments as well as
    // their presence.
    at = found + 1;
    EXPECT_NE(body.find("G1 ", found), std::string::npos) << "a cut follows " << line;
  }
  EXPECT_EQ(count_of(body, "(Shaped cutter pocket"), 3u);
}

TEST(ShapedCutterPocketPasses, FlatCutterIsOnePocketThenTheStayDownPass) {
  // The island in the middle breaks the pocket up, which gives the stay-down step separate pieces
  // to work between.
  const PolygonF64 pocket{rect(0, 0, 40, 30), {rect(15, 10, 25, 20)}};
  for (const bool zigzag : {false, true}) {
    GCodeConfig config = pocket_mm_config(3);
    config.zigzag = zigzag;
    const std::string body = generate_pocket_gcode_at_precision(kMillimeterClipperMultiplier, config, pocket);
    const std::string plain = generate_pocket_gcode_in_clipper_units(pocket, config);
    // For a flat cutter the full entry point must equal the plain body followed by the stay-down
    // step, with no level comments and no other change.
    EXPECT_EQ(body, stay_down_between_pieces(plain, pocket, config)) << zigzag;
    EXPECT_EQ(count_of(body, "(Shaped cutter pocket"), 0u);
  }
}

TEST(ShapedCutterPocketPasses, ALevelThatReachesThePassesAgainRunsOnce) {
  // Levels may run on several workers at once.
  std::mutex widths_lock;
  // Written under widths_lock while levels run. The checks read it without the lock, which is fine
  // once the passes have returned.
  std::vector<float> inner_widths;
  const LevelFunction inner = [&](const GCodeConfig& c) {
    const std::lock_guard<std::mutex> hold(widths_lock);
    inner_widths.push_back(c.cutter_diameter);
    return std::string();
  };
  // Calls the passes again from inside a level. That inner call has to hand its configuration
  // straight to inner and not split it a second time, so three groups lead to exactly three inner
  // calls.
  const LevelFunction outer = [&](const GCodeConfig& c) { return with_shaped_cutter_pocket_passes(c, inner); };
  for (const bool zigzag : {false, true}) {
    inner_widths.clear();
    GCodeConfig config = vbit_config(6, 3, 1);
    config.zigzag = zigzag;
    (void)with_shaped_cutter_pocket_passes(config, outer);
    // Workers may finish in any order, so the widths are sorted before they are compared by
    // position.
    std::sort(inner_widths.begin(), inner_widths.end());
    ASSERT_EQ(inner_widths.size(), 3u) << zigzag;
    EXPECT_NEAR(inner_widths[0], 2.0f, 1e-5);
    EXPECT_NEAR(inner_widths[2], 6.0f, 1e-5);
  }
}

// Where each level ran, and under which precision and mark.
struct LevelLog {
  // Guards the set and the two vectors. The counters are atomic and are updated outside the lock,
  // so waiting for it does not hide levels that overlap.
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<double> multipliers;
  std::vector<bool> marks;
  std::atomic<int> running{0};
  // The highest value running has reached, which shows how many levels overlapped at the busiest
  // moment.
  std::atomic<int> most_running{0};

  LevelFunction function() {
    // The returned function holds a pointer to this log, so the log must outlive every run that
    // uses it.
    return [this](const GCodeConfig& c) {
      const int now = ++running;
      int seen = most_running.load();
      // Raises the maximum without a lock. A failed exchange reloads seen, so the test is repeated
      // against the newer value: with now at 3 and seen at 2, if another thread has just stored 4,
      // the exchange fails, seen becomes 4 and the loop ends.
      while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        multipliers.push_back(core::geometry::clipper_multiplier());
        marks.push_back(in_shaped_cutter_level());
      }
      --running;
      // The depth on a line of its own is what the order check in the next test looks for.
      return c.fmt(c.finish_depth) + "\n";
    };
  }
};

TEST(ShapedCutterPocketPasses, ZigzagGroupsRunOnBoundedWorkersInGroupOrder) {
  // hardware_concurrency may return 0 when the count is unknown; the bound then becomes one
  // worker.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  // A wide V-bit whose every level has its own width: many more groups than
  // hardware threads.
  const int levels = static_cast<int>(hardware) * 3 + 5;
  GCodeConfig config = vbit_config(1000, static_cast<float>(levels), 1);
  config.zigzag = true;
  LevelLog log;
  // The inch multiplier is set on the calling thread. Seeing it in the log shows that it was
  // carried over to the workers.
  const std::string body = core::geometry::with_clipper_multiplier(
      kInchClipperMultiplier, [&] { return with_shaped_cutter_pocket_passes(config, log.function()); });

  EXPECT_LE(log.threads.size(), hardware);
  // Counting distinct thread ids is not enough on its own, since an id can be reused after its
  // thread ends; this bounds the levels running at the same moment.
  EXPECT_LE(log.most_running.load(), static_cast<int>(hardware));
  EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 0u) << "levels run on workers";
  // One entry per level, so no level was lost or run twice.
  ASSERT_EQ(log.multipliers.size(), static_cast<std::size_t>(levels));
  for (double m : log.multipliers) EXPECT_EQ(m, kInchClipperMultiplier);
  for (bool mark : log.marks) EXPECT_TRUE(mark);
  std::size_t at = 0;
  for (int d = 1; d <= levels; ++d) {
    // The leading line feed keeps depth 1 from matching inside the line for 11 or 21. The depth
    // named in a group comment does not match either, as a space comes before it and a bracket
    // after it.
    const std::string depth_line = "\n" + config.fmt(static_cast<float>(d)) + "\n";
    const std::size_t found = body.find(depth_line, at);
    ASSERT_NE(found, std::string::npos) << "level " << d << " in order";
    at = found + 1;
  }
  EXPECT_FALSE(in_shaped_cutter_level());
}

TEST(ShapedCutterPocketPasses, LevelsRunOnTheCallingThreadUnlessZigzagWithoutLeads) {
  struct Case {
    const char* name;
    bool zigzag;
    bool lead_in;
    bool lead_out;
    // True where the levels must run one after another on the caller's thread. Either lead alone
    // is enough to keep zigzag off the workers.
    bool on_caller;
  } cases[] = {
      {"offset", false, false, false, true},
      {"zigzag with lead-in", true, true, false, true},
      {"zigzag with lead-out", true, false, true, true},
      {"zigzag", true, false, false, false},
  };
  for (const Case& c : cases) {
    GCodeConfig config = vbit_config(6, 3, 1);
    config.zigzag = c.zigzag;
    config.lead_in_enabled = c.lead_in;
    config.lead_out_enabled = c.lead_out;
    LevelLog log;
    (void)with_shaped_cutter_pocket_passes(config, log.function());
    // The set holds an id at most once, so the count is 0 or 1 and reads as a yes or no.
    EXPECT_EQ(log.threads.count(std::this_thread::get_id()) == 1, c.on_caller) << c.name;
    for (bool mark : log.marks) EXPECT_TRUE(mark) << c.name;
    EXPECT_FALSE(in_shaped_cutter_level()) << c.name;
  }
}

TEST(ShapedCutterPocketPasses, ZigzagLevelsOnWorkersGiveTheTextOfASequentialRun) {
  // Inch, so that a worker not running under the caller's precision would
  // cut elsewhere. Generated uncached, so that neither run can borrow the
  // other's bodies.
  const double in = 1.0 / 25.4;
  const PolygonF64 pocket = ensure_ccw_outer({rect(0, 0, 40 * in, 30 * in), {rect(15 * in, 10 * in, 25 * in, 20 * in)}});
  GCodeConfig config = vbit_config(static_cast<float>(6 * in), static_cast<float>(3 * in), static_cast<float>(in));
  config.unit = core_types::units::Unit::Inch;
  config.decimals = 4;
  config.safe_z = static_cast<float>(5 * in);
  config.step_over = static_cast<float>(0.8 * in);
  config.zigzag = true;
  const LevelFunction uncached = [&](const GCodeConfig& c) {
    GCodeConfig level = c;
    // The sequential run below switches lead-in on only to stay on the calling thread. Dropping it
    // again here means both runs generate the same cuts, and any difference in text comes from the
    // threading.
    level.lead_in_enabled = false;
    return generate_pocket_gcode_uncached(pocket, level);
  };
  GCodeConfig sequential = config;
  sequential.lead_in_enabled = true;
  const std::string on_workers = core::geometry::with_clipper_multiplier(
      kInchClipperMultiplier, [&] { return with_shaped_cutter_pocket_passes(config, uncached); });
  const std::string in_sequence = core::geometry::with_clipper_multiplier(
      kInchClipperMultiplier, [&] { return with_shaped_cutter_pocket_passes(sequential, uncached); });
  // Guards the final comparison: two empty or single-level texts would also be equal.
  EXPECT_EQ(count_of(on_workers, "(Shaped cutter pocket"), 3u);
  EXPECT_NE(on_workers.find("G1 "), std::string::npos);
  EXPECT_EQ(on_workers, in_sequence);
}

TEST(ShapedCutterPocketPasses, AFailingLevelLeavesTheThreadAsItWas) {
  const PolygonF64 square{rect(0, 0, 30, 30), {}};
  struct Case {
    const char* name;
    bool zigzag;
    bool lead_in;
    // A fault on a worker reaches the caller with a message that starts by naming the level,
    // whereas in sequence the formatter's own message comes through unchanged.
    const char* message_start;
  } cases[] = {
      {"zigzag on workers", true, false, "shaped cutter level"},
      {"zigzag in sequence", true, true, "Formatting argument out of range"},
      {"offset in sequence", false, false, "Formatting argument out of range"},
  };
  for (const Case& c : cases) {
    GCodeConfig config = vbit_config(6, 3, 1);
    config.zigzag = c.zigzag;
    config.lead_in_enabled = c.lead_in;
    config.decimals = core::gcode::gcode::kMaxDecimals + 1;  // every length written fails
    // The calls below run under the inch multiplier, so starting from millimetres makes a
    // multiplier that was not restored visible.
    ASSERT_EQ(core::geometry::clipper_multiplier(), kMillimeterClipperMultiplier);
    try {
      (void)generate_pocket_gcode_at_precision(kInchClipperMultiplier, config, square);
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const std::exception& e) {
      // rfind with position 0 can match only at the very start, so this is a "starts with" test.
      EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << c.name << ": " << e.what();
    }
    EXPECT_EQ(core::geometry::clipper_multiplier(), kMillimeterClipperMultiplier) << c.name;
    EXPECT_FALSE(in_shaped_cutter_level()) << c.name;
    EXPECT_FALSE(shaped_cutter_xy_cache::plan_slot_armed()) << c.name;
  }
}

TEST(ShapedCutterPocketPasses, PlanSlotIsArmedOnlyInsideAShapedCutterPocket) {
  const PolygonF64 square{rect(0, 0, 30, 30), {}};
  // Comparing with a vector of one element also proves that the callback ran exactly once.
  std::vector<bool> armed;
  // The offset levels of a V-bit share the first level's rings.
  const std::string body =
      generate_pocket_gcode_at_precision(kMillimeterClipperMultiplier, vbit_config(6, 3, 1), square);
  EXPECT_NE(body.find("G1 "), std::string::npos);
  EXPECT_FALSE(shaped_cutter_xy_cache::plan_slot_armed());
  // The slot is armed for the length of the callback only, which is why it is read inside and
  // checked again after the call.
  with_shaped_cutter_offset_xy_cache([&] { armed.push_back(shaped_cutter_xy_cache::plan_slot_armed()); });
  EXPECT_EQ(armed, std::vector<bool>{true});
  EXPECT_FALSE(shaped_cutter_xy_cache::plan_slot_armed());
}

TEST(ShapedCutterPocketPasses, SelectionPocketsGoThroughThePerThreadEntry) {
  const double in = 1.0 / 25.4;
  const PolygonF64 pocket{rect(0, 0, 40 * in, 30 * in), {rect(15 * in, 10 * in, 25 * in, 20 * in)}};
  GCodeConfig config = vbit_config(static_cast<float>(6 * in), static_cast<float>(3 * in), static_cast<float>(in));
  config.unit = core_types::units::Unit::Inch;
  config.decimals = 4;
  config.step_over = static_cast<float>(0.8 * in);
  // This entry point gets no multiplier. It has to choose the inch one from config.unit and put
  // the previous one back; the comparison at the end names the inch multiplier outright.
  const std::string body = core::gcode::cnc_output::default_cnc_writers().pocket_polygon(config, pocket);
  EXPECT_EQ(core::geometry::clipper_multiplier(), kMillimeterClipperMultiplier);
  EXPECT_EQ(count_of(body, "(Shaped cutter pocket"), 3u);
  // The reference differs only in the spindle speed, which keeps it out of
  // the body cache entries of the call above without changing the text.
  GCodeConfig reference = config;
  reference.spindle_speed = 7;
  EXPECT_EQ(body, generate_pocket_gcode_at_precision(kInchClipperMultiplier, reference, pocket));
}

// --- bevel levels -------------------------------------------------------------------

TEST(BevelRoughPocketPasses, EachLevelKeepsTheWallBackBehindItsComment) {
  const PolygonF64 square{rect(0, 0, 30, 20), {}};
  GCodeConfig config = pocket_mm_config(3);
  config.finish_depth = 2;
  config.step_down = 1;
  config.rough_bevel_tan = 0.5f;
  std::string expected;
  for (const float z : {1.0f, 2.0f}) {
    GCodeConfig level = config;
    // Depth and step-down are both z, so each level is one pass at its own depth.
    level.finish_depth = z;
    level.step_down = z;
    // Cleared so that the level is generated as a plain pocket and not divided into bevel levels
    // again.
    level.rough_bevel_tan = 0.0f;
    // The wall is kept back by depth × tangent: 0.5 at depth 1 and 1.0 at depth 2, the figures
    // quoted in the comments below.
    level.bevel_wall_allowance = z * 0.5f;
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    expected += z == 1.0f ? "(Roughing level 1.000 \xe2\x80\x94 wall kept 0.500 back for the V-bit bevel)\n"
                          : "(Roughing level 2.000 \xe2\x80\x94 wall kept 1.000 back for the V-bit bevel)\n";
    expected += generate_pocket_gcode_in_clipper_units(square, level);
  }
  EXPECT_EQ(with_bevel_rough_pocket_passes(config, square), expected);
  // The full entry point adds the stay-down step to the joined levels, and that step works from
  // the undivided configuration.
  EXPECT_EQ(generate_pocket_gcode_at_precision(kMillimeterClipperMultiplier, config, square),
            stay_down_between_pieces(expected, square, config));

  // One level: no comment.
  config.finish_depth = 0.5f;
  const std::string one = with_bevel_rough_pocket_passes(config, square);
  EXPECT_EQ(one.find("(Roughing level"), std::string::npos);
  EXPECT_NE(one.find("G1 "), std::string::npos);
}

// --- contour plan -------------------------------------------------------------------

TEST(FilteredOffsetContours, OnlyFromAPlanOfTheSameSpacingAndOnlyRingsClearOfTheWall) {
  // Three rings of a 30 × 30 square, each 1.2 further in than the one before. Negative offsets
  // point inwards, and the trailing 1.2 is the spacing the plan was made for.
  const OffsetContourPlan plan{{{-1.5, {PolygonF64{rect(1.5, 1.5, 28.5, 28.5), {}}}},
                                {-2.7, {PolygonF64{rect(2.7, 2.7, 27.3, 27.3), {}}}},
                                {-3.9, {PolygonF64{rect(3.9, 3.9, 26.1, 26.1), {}}}}},
                               1.2};
  struct Case {
    const char* name;
    bool inside_pocket;
    double radius;
    // A ring is kept when its distance from the wall is at least radius + allowance, less 1e-4.
    // With 1.5 + 1.2 = 2.7 the ring at 1.5 drops out and the one at 2.7 stays; a radius of 2.70009
    // still keeps it.
    double allowance;
    // Has to match the plan's spacing within 1e-6: a difference of 9e-7 is accepted, while 2e-6
    // makes the whole plan unusable.
    double spacing;
    std::vector<double> offsets;  // empty: nothing
  } cases[] = {
      {"outside a shaped-cutter pocket", false, 1.0, 0.0, 1.2, {}},
      {"same spacing, narrow cutter", true, 1.5, 0.0, 1.2, {-1.5, -2.7, -3.9}},
      {"wider cutter skips the outer ring", true, 2.0, 0.0, 1.2, {-2.7, -3.9}},
      {"allowance counts with the radius", true, 1.5, 1.2, 1.2, {-2.7, -3.9}},
      {"within 1e-4 of the wall distance", true, 2.70009, 0.0, 1.2, {-2.7, -3.9}},
      {"spacing within 1e-6", true, 1.5, 0.0, 1.2 + 9e-7, {-1.5, -2.7, -3.9}},
      {"another spacing", true, 1.5, 0.0, 1.2 + 2e-6, {}},
      {"every ring too close to the wall", true, 4.0, 0.0, 1.2, {}},
  };
  for (const Case& c : cases) {
    std::optional<std::vector<OffsetLevel>> got;
    if (c.inside_pocket) {
      // Each case opens its own scope and stores the plan again, because a plan does not last
      // beyond the callback.
      got = with_shaped_cutter_offset_xy_cache([&] {
        store_offset_contour_plan(plan);
        return filtered_offset_contours_for_contact(c.radius, c.allowance, c.spacing);
      });
    } else {
      // With no scope open there is no armed slot, so the plan is not kept and the lookup finds
      // nothing.
      store_offset_contour_plan(plan);
      got = filtered_offset_contours_for_contact(c.radius, c.allowance, c.spacing);
    }
    if (c.offsets.empty()) {
      // "Nothing" means no value at all, not an empty list, even when the plan matched but every
      // ring was too close to the wall.
      EXPECT_FALSE(got.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.name;
    ASSERT_EQ(got->size(), c.offsets.size()) << c.name;
    // Compared exactly: the offsets are expected to be those of the stored plan, not recalculated
    // ones.
    for (std::size_t i = 0; i < got->size(); ++i) EXPECT_EQ((*got)[i].offset, c.offsets[i]) << c.name;
  }
  // The first plan offered wins; an empty one is not kept.
  with_shaped_cutter_offset_xy_cache([&] {
    store_offset_contour_plan(OffsetContourPlan{{}, 1.2});
    EXPECT_FALSE(shaped_cutter_xy_cache::plan_slot_holds_plan());
    store_offset_contour_plan(plan);
    // Offered while the slot is already filled. Its ring at −9.0 would pass the lookup below too,
    // so getting three rings instead of one shows that the earlier plan was kept.
    store_offset_contour_plan(OffsetContourPlan{{{-9.0, {}}}, 1.2});
    const auto got = filtered_offset_contours_for_contact(1.0, 0.0, 1.2);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size(), 3u);
  });
}

}  // namespace depth_passes_tests
}  // namespace core::gcode::pocket
