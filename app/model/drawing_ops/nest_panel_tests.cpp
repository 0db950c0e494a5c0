/*
 * Exercises the panel's logic without a window, mostly through the Panel fixture, which owns a
 * project store, interface toolpaths and UI memory. Each fixture step reads the draft, runs
 * step_nest_panel on it and stores it back, as successive frames would. Time is passed in by hand,
 * but plans run on real background threads, so tests wait for them with bounded polling. Where a
 * run must block or fail, a packer given to open_nest_panel takes the place of the default one.
 */
#include "app/model/drawing_ops/nest_panel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/drawing_ops/testing/join_fixtures.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/geometry/nesting/nesting.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace nest_panel_tests {

using core::drawing::testing::rectangle;
using core_types::units::Unit;
using ui_memory::Id;
using namespace std::chrono_literals;

// Builds a toolpath over the given shape indices. With laser set the diameter is ignored, which
// gives a toolpath without a tool.
core::project_store::Toolpath cutting(std::vector<std::uint64_t> shapes, float diameter, bool laser = false) {
  core::project_store::Toolpath t;
  if (laser) {
    t.params = core::project_store::LaserParams{};
  } else {
    core::project_store::CncParams params;
    params.profile_type = "Outside";
    params.tool.diameter = diameter;
    t.params = params;
  }
  t.shape_indices = std::move(shapes);
  return t;
}

// Three rectangles on a 300 × 200 sheet.
struct Panel {
  core::project_store::ProjectStore store;
  // Bound to the project inside store, so a change through either name is seen by both.
  core::project_store::Project& project = store.project;
  toolpath_sync::ToolpathStore toolpaths;
  ui_memory::UiMemory memory;
  NestClock::time_point t0{std::chrono::seconds(100)};

  Panel() {
    project.width() = 300.0f;
    project.height() = 200.0f;
    testing::put_shapes(store, {rectangle(0, 0, 40, 20), rectangle(50, 0, 40, 20), rectangle(100, 0, 40, 20)});
  }
  // Dereferences without a check, so it may be called only between opening and closing the panel.
  NestDraft draft() const { return *memory.get<NestDraft>(slots::nest_panel_draft); }
  NestFrame step(const IndexList& selection = {}, NestClock::time_point now = {}) {
    NestDraft d = draft();
    // A default time point stands for "not given" and becomes t0. Steps without a time therefore
    // see no time pass, however long the test really takes.
    NestFrame frame = step_nest_panel(d, project, selection, now == NestClock::time_point{} ? t0 : now);
    // Without this the run just started would be lost with the local copy, and the next step would
    // start another.
    memory.set(slots::nest_panel_draft, d);
    return frame;
  }
  template <class Edit>
  void edit(Edit change) {
    NestDraft d = draft();
    change(d);
    memory.set(slots::nest_panel_draft, d);
  }
  // Steps until the plan for the present key has arrived; the bound only
  // keeps a broken run from hanging the program.
  NestFrame settle(const IndexList& selection = {}) {
    NestFrame frame = step(selection);
    // Also ends when a run fails, because a frame with an error isn't busy. The sleeps add up to
    // at least 20 seconds before it gives up.
    for (int i = 0; i < 20000 && frame.busy; ++i) {
      std::this_thread::sleep_for(1ms);
      frame = step(selection);
    }
    return frame;
  }
};

TEST(NestPanelTexts, LengthsAreWrittenWithAtMostThreeDecimals) {
  struct Case {
    float value;
    const char* text;
  };
  // -0.0001 rounds to zero and must lose its sign, 12.3456 is rounded up in the third decimal, and
  // 10 and 600 must keep the zeros before the point.
  for (const Case& c : {Case{7.0f, "7"}, Case{0.3f, "0.3"}, Case{7.35f, "7.35"}, Case{10.0f, "10"},
                        Case{0.0f, "0"}, Case{-0.0001f, "0"}, Case{12.3456f, "12.346"}, Case{600.0f, "600"}}) {
    EXPECT_EQ(fmt_len(c.value), c.text) << c.value;
  }
}

TEST(NestPanelTexts, CopiesAndSpacingRead) {
  struct CopiesCase {
    const char* text;
    std::optional<std::size_t> copies;
  };
  // "2.0" fails at the point because only digits are read, and the long row of nines is stopped by
  // the overflow test before the range is looked at.
  for (const CopiesCase& c : {CopiesCase{"1", 1}, CopiesCase{" +12 ", 12}, CopiesCase{"999", 999},
                              CopiesCase{"0", std::nullopt}, CopiesCase{"1000", std::nullopt},
                              CopiesCase{"+", std::nullopt}, CopiesCase{"-1", std::nullopt},
                              CopiesCase{"2.0", std::nullopt}, CopiesCase{"", std::nullopt},
                              CopiesCase{"99999999999999999999999", std::nullopt}}) {
    EXPECT_EQ(parse_copies(c.text), c.copies) << c.text;
  }
  struct SpacingCase {
    const char* text;
    std::optional<float> value;
  };
  // "-0" is accepted as negative zero, which compares equal to zero. "1e39" is beyond the largest
  // float, about 3.4e38.
  for (const SpacingCase& c : {SpacingCase{" 2.5 ", 2.5f}, SpacingCase{"0", 0.0f}, SpacingCase{"-0", -0.0f},
                               SpacingCase{"-1", std::nullopt}, SpacingCase{"abc", std::nullopt},
                               SpacingCase{"1e39", std::nullopt}, SpacingCase{"", std::nullopt}}) {
    EXPECT_EQ(parse_spacing(c.text), c.value) << c.text;
  }
}

TEST(NestPanelOpen, DefaultsFollowTheSelectionTheToolsAndTheUnit) {
  struct Case {
    const char* what;
    Unit unit;
    IndexList selection;
    std::vector<core::project_store::Toolpath> toolpaths;
    const char* gap;
    const char* margin;
  };
  // For the selection {1} the gap is 6 + 1 = 7, as the tool of 12 cuts only shape 2. With nothing
  // selected that tool counts too and gives 12 + 1 = 13. In inches 0.25 + 0.04 gives 0.29.
  const std::vector<Case> cases{
      {"no tool", Unit::Millimeter, {}, {}, "7", "10"},
      {"no tool, inches", Unit::Inch, {}, {}, "0.3", "0.4"},
      {"largest tool of the selection", Unit::Millimeter, {1}, {cutting({1}, 6), cutting({1}, 3), cutting({2}, 12)}, "7", "10"},
      {"every shape when nothing is selected", Unit::Millimeter, {}, {cutting({1}, 6), cutting({2}, 12)}, "13", "10"},
      {"lasers have no tool", Unit::Millimeter, {1}, {cutting({1}, 0, true)}, "7", "10"},
      {"inch tool", Unit::Inch, {0}, {cutting({0}, 0.25f)}, "0.29", "0.4"},
      {"a tool of no size", Unit::Millimeter, {0}, {cutting({0}, 0)}, "7", "10"},
  };
  for (const Case& c : cases) {
    Panel p;
    p.project.unit = c.unit;
    // Numbered names keep the toolpaths of a case apart in the map.
    for (std::size_t i = 0; i < c.toolpaths.size(); ++i) p.project.toolpaths().insert({"t" + std::to_string(i), c.toolpaths[i]});
    open_nest_panel(p.memory, p.project, c.selection);
    const NestDraft d = p.draft();
    EXPECT_EQ(d.gap_text, c.gap) << c.what;
    EXPECT_EQ(d.margin_text, c.margin) << c.what;
    EXPECT_EQ(d.all_shapes, c.selection.empty()) << c.what;
    EXPECT_EQ(d.copies_text, "1");
    EXPECT_TRUE(d.true_shape && d.keep_clear && !d.parts_in_holes && !d.new_sheets);
  }
}

TEST(NestPanelOpen, TheSelectionAtOpeningStaysTheCandidates) {
  Panel p;
  open_nest_panel(p.memory, p.project, {2, 0});
  // {2, 0} is out of numerical order on purpose: the candidates must come back in the order of the
  // selection.
  EXPECT_EQ(p.step({}).candidates, (IndexList{2, 0})) << "cleared selection: the shapes at opening";
  EXPECT_EQ(p.step({1}).candidates, IndexList{1});
  p.edit([](NestDraft& d) { d.all_shapes = true; });
  p.project.layers = {"Layer 1", "Keep out"};
  // Flags go by layer index, so layer 1 is the keep-out layer and the shape added below, index 3,
  // lies on it.
  p.project.layer_keep_out = {false, true};
  core::drawing::Shape kept_out = rectangle(200, 0, 10, 10);
  kept_out.layer_index = 1;
  p.project.drawing().add_shape_as_built(kept_out, p.project.undo_manager());
  // The selection {1} is passed but must have no effect while all shapes are chosen.
  EXPECT_EQ(p.step({1}).candidates, (IndexList{0, 1, 2})) << "all shapes but keep-out ones";
}

TEST(NestPanelOpen, ReopeningCancelsTheRunningPlan) {
  Panel p;
  // This packer returns only once it is cancelled, so the run is certain to be unfinished when the
  // panel is opened again.
  open_nest_panel(p.memory, p.project, {}, [](std::span<const core::nesting::NestPart>,
                                              const core::nesting::NestSettings&, const std::atomic<bool>& cancel) {
    while (!cancel.load()) std::this_thread::sleep_for(1ms);
    return std::optional<core::nesting::NestResult>();
  });
  p.step();
  // The shared flag is taken before reopening, since the new record no longer leads to the old
  // run.
  const std::shared_ptr<std::atomic<bool>> cancel = p.draft().running->cancel;
  open_nest_panel(p.memory, p.project, {1});
  EXPECT_TRUE(cancel->load());
  // Opening alone starts nothing; a run begins with the first step.
  EXPECT_FALSE(p.draft().running.has_value());
}

TEST(NestPanelPlanning, APreviewArrivesAndGoesStaleWhenAnythingChanges) {
  Panel p;
  open_nest_panel(p.memory, p.project, {});
  NestFrame frame = p.settle();
  ASSERT_TRUE(frame.current);
  EXPECT_TRUE(frame.ready);
  EXPECT_TRUE(frame.nest_enabled);
  EXPECT_EQ(frame.plan->parts.size(), 3u);
  EXPECT_EQ(parts_text(frame), "3 parts from 3 shapes");
  // Held so that the last plan can be told from the first by its pointer.
  const std::shared_ptr<const NestPlan> first = frame.plan;

  struct Change {
    const char* what;
    std::function<void(Panel&)> apply;
  };
  // Between them these touch the parts of the key: options, geometry revisions and sheet. They
  // pile up on one panel, so each starts from the settled plan of the one before.
  const std::vector<Change> changes{
      {"gap", [](Panel& q) { q.edit([](NestDraft& d) { d.gap_text = "3"; }); }},
      {"a shape moved",
       [](Panel& q) {
         q.project.drawing().modify_shape(0, q.project.drawing().shapes()[0].offset(1, 0), q.project.undo_manager());
       }},
      {"material", [](Panel& q) { q.project.width() = 310.0f; }},
      {"start corner", [](Panel& q) { q.edit([](NestDraft& d) { d.start_corner = 3; }); }},
  };
  for (const Change& change : changes) {
    change.apply(p);
    frame = p.step();
    EXPECT_FALSE(frame.current) << change.what;
    EXPECT_FALSE(frame.nest_enabled) << change.what << ": Nest waits for the new plan";
    // Compares pointers: the frame must show the very plan stored in the draft, not an empty one.
    EXPECT_EQ(frame.plan, p.draft().preview->plan) << change.what << ": the old preview stays visible";
    frame = p.settle();
    EXPECT_TRUE(frame.current && frame.nest_enabled) << change.what;
  }
  EXPECT_NE(frame.plan, first);
}

TEST(NestPanelPlanning, InvalidInputsWarnAndDisableNest) {
  struct Case {
    const char* copies;
    const char* gap;
    std::optional<std::string> warning;
  };
  // In the third case both inputs are wrong and only the spacing warning is expected, because that
  // one is tested first.
  for (const Case& c : {Case{"0", "7", "\u26a0 Copies must be a whole number from 1 to 999."},
                        Case{"2", "-1", "\u26a0 Gap and margin must be zero or more."},
                        Case{"x", "-1", "\u26a0 Gap and margin must be zero or more."},
                        Case{"2", "7", std::nullopt}}) {
    Panel p;
    open_nest_panel(p.memory, p.project, {});
    p.edit([&](NestDraft& d) {
      d.copies_text = c.copies;
      d.gap_text = c.gap;
    });
    // Settles even with bad texts, since planning goes on with the fallback values.
    const NestFrame frame = p.settle();
    EXPECT_EQ(spacing_warning(frame.inputs), c.warning) << c.copies << " " << c.gap;
    EXPECT_EQ(frame.ready, !c.warning.has_value()) << c.copies << " " << c.gap;
    EXPECT_EQ(frame.nest_enabled, !c.warning.has_value());
    if (std::string(c.copies) == "0") {
      // "0" falls back to one copy, so the three rectangles give three placements although Nest is
      // disabled.
      EXPECT_EQ(frame.plan->placements.size(), 3u) << "one of each part is previewed";
    }
  }
}

TEST(NestPanelPlanning, TurningTrueShapeOffLeavesAnyAngleForQuarterTurns) {
  Panel p;
  open_nest_panel(p.memory, p.project, {});
  p.edit([](NestDraft& d) {
    d.rotation = 3;
    d.parts_in_holes = true;
  });
  p.step();
  EXPECT_EQ(p.draft().rotation, 3) << "any angle stays while true shape is on";
  p.edit([](NestDraft& d) { d.true_shape = false; });
  const NestFrame frame = p.step();
  // The draft is read back from memory, which shows that the step changed the stored setting and
  // not just the options it planned with.
  EXPECT_EQ(p.draft().rotation, 2);
  EXPECT_EQ(frame.key.options.rotation, 2);
  EXPECT_FALSE(frame.key.options.parts_in_holes);
}

TEST(NestPanelPlanning, ProgressShowsOnlyAfter150Milliseconds) {
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  Panel p;
  // Holds the run open until the test releases it, then plans for real. Watching cancel as well
  // lets the thread end if the panel goes away before the release.
  open_nest_panel(p.memory, p.project, {}, [release](std::span<const core::nesting::NestPart> parts,
                                                     const core::nesting::NestSettings& settings,
                                                     const std::atomic<bool>& cancel) {
    while (!release->load() && !cancel.load()) std::this_thread::sleep_for(1ms);
    return core::nesting::nest_cancellable(parts, settings, cancel);
  });
  NestFrame frame = p.step({}, p.t0);
  EXPECT_TRUE(frame.busy);
  EXPECT_FALSE(frame.progress_shown);
  // The limit is inclusive: 149 ms after the start hides the row, 150 ms shows it.
  EXPECT_FALSE(p.step({}, p.t0 + 149ms).progress_shown);
  EXPECT_TRUE(p.step({}, p.t0 + 150ms).progress_shown);
  release->store(true);
  frame = p.settle();
  EXPECT_FALSE(frame.progress_shown);

  // A run that ends within 150 ms never shows it.
  Panel quick;
  open_nest_panel(quick.memory, quick.project, {});
  frame = quick.step({}, quick.t0);
  for (int i = 0; i < 20000 && frame.busy; ++i) {
    std::this_thread::sleep_for(1ms);
    // The clock given stays at 100 ms however long the thread really needs, so a slow machine
    // can't bring the row up.
    frame = quick.step({}, quick.t0 + 100ms);
    EXPECT_FALSE(frame.progress_shown);
  }
  EXPECT_TRUE(frame.current);
}

TEST(NestPanelPlanning, AFailedRunShowsItsMessageOnce) {
  Panel p;
  open_nest_panel(p.memory, p.project, {}, [](std::span<const core::nesting::NestPart>,
                                              const core::nesting::NestSettings&,
                                              const std::atomic<bool>&) -> std::optional<core::nesting::NestResult> {
    throw std::runtime_error("no");
  });
  NestFrame frame = p.step();
  // Stops at the first frame with an error, because the message is not kept and another step would
  // start a new run.
  for (int i = 0; i < 20000 && !frame.error; ++i) {
    std::this_thread::sleep_for(1ms);
    frame = p.step();
  }
  // The text is the panel's own; the exception's "no" must not reach the user.
  EXPECT_EQ(frame.error, "The nest could not be planned.");
  EXPECT_FALSE(frame.busy);
  EXPECT_FALSE(frame.nest_enabled);
}

TEST(NestPanelTexts, PreviewLabelsCountPartsCopiesAndSheets) {
  NestFrame frame;
  NestPlan plan;
  plan.parts = {{0}};
  // Default placements will do, as the text uses only their number: 3 copies of 1 part make the
  // total of 3.
  plan.placements.resize(3);
  plan.used_fraction = 0.126;
  frame.plan = std::make_shared<const NestPlan>(plan);
  EXPECT_EQ(nest_fit_text(frame, 3), "3 of 3 parts fit \u00b7 13% of the material used");

  // Sheets of two and one placements add up to 3 parts on 2 sheets.
  plan.sheet_placements = {std::vector<core::nesting::Placement>(2), std::vector<core::nesting::Placement>(1)};
  EXPECT_EQ(added_sheets_text(plan), "+ 3 parts on 2 new sheets");
  plan.sheet_placements = {std::vector<core::nesting::Placement>(1)};
  EXPECT_EQ(added_sheets_text(plan), "+ 1 part on 1 new sheet");

  struct Case {
    std::vector<core::nesting::UnplacedCopy> leftover;
    std::vector<std::string> warnings;
  };
  // The second number of an entry is the copy. In the third case {0, 0} and {1, 0} are parts that
  // stay where they are, and {0, 1} is a copy that isn't added.
  const std::vector<Case> cases{
      {{}, {}},
      {{{0, 0}}, {"\u26a0 1 part, too big for the space left will stay where it is."}},
      {{{0, 0}, {1, 0}, {0, 1}},
       {"\u26a0 2 parts, too big for the space left will stay where they are.",
        "\u26a0 1 copy that don't fit won't be added."}},
      {{{0, 2}, {0, 3}}, {"\u26a0 2 copies that don't fit won't be added."}},
  };
  for (const Case& c : cases) {
    plan.leftover = c.leftover;
    EXPECT_EQ(leftover_warnings(plan), c.warnings);
  }
  NestDraft draft;
  // The option is off and nothing is unplaced yet, so there is no reason to offer new sheets; one
  // NoRoom entry below is enough.
  EXPECT_FALSE(offers_new_sheets(draft, plan));
  plan.unplaced = {{0, 1, core::nesting::UnplacedReason::NoRoom}};
  EXPECT_TRUE(offers_new_sheets(draft, plan));
  // The warning depends on the empty candidates, not on the empty plan, which is there because the
  // frame's plan must not be null.
  NestFrame empty;
  empty.plan = std::make_shared<const NestPlan>();
  EXPECT_EQ(parts_text(empty), "\u26a0 Select the parts to nest on the canvas.");
}

TEST(NestPanelNest, AppliesThePlanRebuildsToolpathsAndCloses) {
  Panel p;
  p.project.toolpaths().insert({"Profile", cutting({0}, 6)});
  // nest_now first saves the interface toolpaths into the project, so the interface has to hold
  // "Profile" before that.
  toolpath_sync::sync_project_toolpaths(p.store, p.toolpaths);
  open_nest_panel(p.memory, p.project, {0});
  p.edit([](NestDraft& d) { d.copies_text = "2"; });
  const NestFrame frame = p.settle({0});
  ASSERT_TRUE(frame.nest_enabled);
  const CentreShapeTurner turner;
  EXPECT_TRUE(nest_now(p.memory, p.store, p.toolpaths, frame, turner));
  // Two copies of shape 0 mean one extra shape, so 3 become 4 and the new one has index 3. The
  // toolpath must follow it and cut {0, 3}.
  EXPECT_EQ(p.project.drawing().shapes().size(), 4u);
  EXPECT_TRUE(p.project.has_unsaved_changes);
  EXPECT_FALSE(p.memory.contains(slots::nest_panel_draft));
  ASSERT_EQ(p.toolpaths.toolpaths.size(), 1u);
  EXPECT_EQ(p.project.toolpaths().at("Profile").shape_indices, (std::vector<std::uint64_t>{0, 3}));

  NestFrame stale = frame;
  // Only the switch is cleared, while the plan stays usable, so the refusal can come from nothing
  // else.
  stale.nest_enabled = false;
  EXPECT_FALSE(nest_now(p.memory, p.store, p.toolpaths, stale, turner));
}

}  // namespace nest_panel_tests
}  // namespace app::drawing_ops
