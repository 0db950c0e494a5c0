/*
 * Saves, renames and deletes toolpaths through a panel frame and checks what lands in the store,
 * the undo commit, the memory slots and the returned effects. The fixture owns all shared state:
 * its edit and fresh helpers build a frame state, and its save helper hands that state, the
 * memory, the store, the footer and a fake generator to save_toolpath. The leave tests run in
 * steps, as a question raised in one frame is asked by run_deferred and its answer is carried out
 * by the next settle_leave_request. The last tests run a job registry with real threads and check
 * that running jobs are cancelled and joined.
 */
#include "app/model/toolpath_panel/panel_saving.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/model/base/deferred_dialogs.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/screen_state/toolpath_undo.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolbar_tool.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "app/model/toolpath_panel/panel_entry.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/save_checks.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/platform/native_dialogs.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/laser/image_engrave.hpp"
#include "core/gcode/text/program_reader.hpp"
#include "core/shapes/shape.hpp"

namespace panel_saving_tests {

using namespace app::toolpath_panel;
using app::project_screen::toolpath_undo::ToolpathUndoCommit;
using app::toolpath_model::ProfileType;
using app::toolpath_model::RampMode;
using core_types::units::Unit;

// Answers the waiting generation as told and counts the calls.
struct FakeGeneration : SaveGeneration {
  // Counted so that a test can tell a body made during the save (1) from one left to a warm-up or
  // not needed (0).
  int lead_calls = 0;
  bool fail = false;
  std::vector<std::string> notes;
  LeadBody lead_body(const Toolpath&, const core::project_store::Project&) override {
    // The call is counted before the throw, so a failing generation still shows up as one call.
    ++lead_calls;
    if (fail) throw std::runtime_error("generator fault");
    return {"G1 X1", notes};
  }
  // Laser bodies are not counted: lead_calls stays at 0 when a laser operation is saved.
  std::string laser_body(const Toolpath&, const core::project_store::Project&) override { return "laser body"; }
};

// Half the diameter becomes the step-over, so a 6 mm tool steps 3 mm. Tool type and angle stay as
// new_for_unit sets them; a test that depends on them has to set them itself.
ToolInfo tool(std::string name, float diameter) {
  ToolInfo t = ToolInfo::new_for_unit(Unit::Millimeter);
  t.name = std::move(name);
  t.diameter = diameter;
  t.step_over = diameter / 2.0f;
  return t;
}

// Builds a toolpath that can be saved as it stands: it has a tool and refers to the shape that
// SetUp draws. Tests pass order 0 for a toolpath that has not been saved yet.
Toolpath stored(std::string name, std::uint64_t order) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.creation_order = order;
  t.tool = tool("6mm End Mill", 6.0f);
  t.shape_indices = {0};
  return t;
}

// Lists the names in the store's own order, so comparing the result with a vector checks positions
// as well as names.
std::vector<std::string> names_of(const ToolpathMap& store) {
  std::vector<std::string> names;
  for (const auto& [name, toolpath] : store) names.push_back(name);
  return names;
}

// GoogleTest builds a new fixture for each test, so a test starts with an empty store and empty
// memory. Tests that loop over cases share one fixture and have to clear the store between cases
// themselves.
struct Saving : ::testing::Test {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  FrameServices services;
  FakeGeneration generation;
  PanelFrame frame;
  ToolpathMap store;
  FooterModel footer;

  void SetUp() override {
    // The toolpaths built by stored() list shape 0, so the drawing needs one shape before a frame
    // is built.
    project.drawing().add_shape(core::drawing::Shape("rect", 0, core::drawing::Square{}), project.undo_manager());
    frame.panel = panel_id(3, Unit::Millimeter);
    frame.temps_in_use = true;
    frame.panel_selection = {0};
    footer.vector_selection = {"manual", {}};
  }
  // The order of the list becomes the order of the store. It is independent of creation_order, and
  // some tests make the two disagree on purpose.
  void keep(std::initializer_list<Toolpath> toolpaths) {
    for (const Toolpath& t : toolpaths) store.insert_or_assign(t.name, t);
  }
  // The toolpath must be in the store first, since at() throws for an unknown name. Setting
  // edited_name is what makes the following save replace this toolpath instead of adding one.
  PanelFrameState edit(const std::string& name, ToolpathKind kind = {}) {
    frame.edited_name = name;
    frame.kind = kind;
    return build_frame_state(memory, frame, store.at(name), project, services);
  }
  PanelFrameState fresh(Toolpath working, ToolpathKind kind = {}) {
    // A name left by an earlier edit() in the same test would turn this new toolpath into an edit
    // of the old one.
    frame.edited_name.reset();
    frame.kind = kind;
    return build_frame_state(memory, frame, std::move(working), project, services);
  }
  // The state goes in by reference because the save reports through it too: the undo commit and
  // the close and deselect requests are read from it afterwards.
  SaveEffects save(PanelFrameState& s) { return save_toolpath(s, memory, store, footer, generation); }
};

TEST_F(Saving, NewToolpathTakesAFreeNameAndTheNextCreationOrder) {
  // The creation orders have a gap: the next one is the highest plus one, 9 + 1 = 10, and not the
  // number of stored toolpaths plus one, which would be 3.
  keep({stored("Profile 1", 4), stored("Other", 9)});
  // This draft name matches no stored toolpath, so it does not excuse the clash over "Profile 1".
  // The save must clear the slot all the same.
  memory.set(app::slots::live_draft_toolpath_name, "Draft");
  PanelFrameState s = fresh(stored("Profile 1", 0));
  const SaveEffects effects = save(s);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"Profile 1", "Other", "Profile 1 (1)"}));
  EXPECT_EQ(store.at("Profile 1 (1)").creation_order, 10u);
  EXPECT_TRUE(s.close_request);
  EXPECT_TRUE(s.deselect_request);
  EXPECT_TRUE(memory.get_or(app::slots::toolpaths_updated, false));
  EXPECT_FALSE(memory.contains(app::slots::live_draft_toolpath_name));
  ASSERT_TRUE(s.undo.has_value());
  const auto& commit = std::get<ToolpathUndoCommit::Saved>(s.undo->form);
  EXPECT_EQ(commit.primary.toolpath.name, "Profile 1 (1)");
  // A new toolpath replaces nothing, so the commit has no earlier name to record.
  EXPECT_FALSE(commit.previous_name.has_value());
  // Without leads the body is not made during the save. One warm-up is handed back for it, and the
  // lead generator is not called.
  ASSERT_EQ(effects.warmups.size(), 1u);
  EXPECT_EQ(generation.lead_calls, 0);
}

TEST_F(Saving, NewToolpathTakesOverItsOwnLiveDraftInPlace) {
  keep({stored("Profile 2", 1), stored("After", 2)});
  // The slot marks the stored "Profile 2" as this panel's own draft. The name therefore counts as
  // free: no " (1)" is added, and the entry keeps its place before "After".
  memory.set(app::slots::live_draft_toolpath_name, "Profile 2");
  PanelFrameState s = fresh(stored("Profile 2", 0));
  save(s);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"Profile 2", "After"}));
}

// The store's order is the cut order: renaming one toolpath must not move
// any other.
TEST_F(Saving, RenameAppendsAndKeepsTheOthersInOrder) {
  keep({stored("A", 1), stored("B", 2), stored("C", 3), stored("D", 4)});
  PanelFrameState s = edit("B");
  // Only the new name changes; the frame still knows the toolpath as "B", which is how the save
  // finds the entry to remove.
  s.name = "Z";
  save(s);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"A", "C", "D", "Z"}));
  // The place in the store moves to the end, but the creation order stays that of "B".
  EXPECT_EQ(store.at("Z").creation_order, 2u);
  const auto& commit = std::get<ToolpathUndoCommit::Saved>(s.undo->form);
  EXPECT_EQ(commit.previous_name, "B");
}

// Escape or another tool with a new toolpath open: nothing is asked inside
// the frame; the question waits for the blocking step and its answer is
// carried out by the panel's next frame, each answer doing what it says.
TEST_F(Saving, LeavingAsksBeforeUnsavedChangesAreDropped) {
  using app::native_dialogs::Answer;
  using app::ui_memory::Id;
  // The last three fields give the outcome once the answer has been carried out. In the last row
  // Yes meets a disabled Save: the panel stays open, nothing is stored and a warning follows.
  const struct Case {
    const char* what;
    bool unsaved;
    bool save_enabled;
    std::optional<Answer> answer;  // none: nothing is asked
    bool closes;
    bool saved;
    bool warned;
  } cases[] = {
      {"nothing to lose", false, true, std::nullopt, true, false, false},
      {"Yes", true, true, Answer::yes, true, true, false},
      {"No", true, true, Answer::no, true, false, false},
      {"Cancel", true, true, Answer::cancel, false, false, false},
      {"Yes before Save can take it", true, false, Answer::yes, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left. After the Yes case a stored "Profile 1" would make the
    // No case look as if it had saved.
    store.clear();
    // Stands for the tool chosen while the panel was open. The slot must survive when the panel
    // closes and be dropped when it stays.
    memory.set(app::slots::tool_after_toolpath_panel, app::toolbar::Tool::star);
    footer.unsaved_changes = c.unsaved;
    footer.save_enabled = c.save_enabled;
    // The footer's status supplies the text of the warning. The sign in front is not part of the
    // message, as the last check of the loop shows.
    footer.status = StatusLine{"\u26a0 You must select a tool before saving", StatusColour::warning};
    app::native_dialogs::ScriptedDialogs dialogs;
    // The case with nothing to lose scripts no answer, because no question is expected there.
    if (c.answer) dialogs.yes_no_cancel_answers = {*c.answer};

    // The frame of the request.
    PanelFrameState s = fresh(stored("Profile 1", 0));
    s.leave_request = true;
    // An empty result means that no save took place in the frame of the request, whatever the
    // answer will be.
    EXPECT_FALSE(settle_leave_request(s, memory, store, footer, generation));
    EXPECT_FALSE(s.leave_request) << "settled";
    EXPECT_EQ(s.close_request, !c.answer) << "only a panel with nothing to lose closes at once";
    // The default passed to get_or is the opposite of the expected value, so a slot that was not
    // written fails the check instead of passing by luck.
    EXPECT_EQ(memory.get_or(app::slots::toolpath_panel_unsaved_changes, !c.unsaved), c.unsaved);

    // The blocking step, then the panel's next frame.
    app::deferred_dialogs::run_deferred(memory, dialogs);
    // Each dialog is flattened to "kind: title: text", so one comparison covers the wording, the
    // number and the order of the dialogs.
    std::vector<std::string> asked;
    for (const auto& a : dialogs.asked) asked.push_back(a.kind + ": " + a.title + ": " + a.text);
    if (c.answer) {
      EXPECT_EQ(asked, std::vector<std::string>{"yes_no_cancel: Unsaved changes: Save changes to this toolpath before closing?"});
      // The test sets no leave request on this frame: the answer waiting in memory is what closes
      // the panel, saves or warns.
      PanelFrameState next = fresh(stored("Profile 1", 0));
      const std::optional<SaveEffects> effects = settle_leave_request(next, memory, store, footer, generation);
      EXPECT_EQ(next.close_request, c.closes);
      EXPECT_EQ(next.deselect_request, c.closes);
      EXPECT_EQ(effects.has_value(), c.saved);
    } else {
      EXPECT_TRUE(asked.empty());
    }
    EXPECT_EQ(store.contains("Profile 1"), c.saved);
    EXPECT_EQ(memory.contains(app::slots::tool_after_toolpath_panel), c.closes) << "the waiting tool follows the close";
    EXPECT_FALSE(memory.contains(app::slots::toolpath_panel_leave_question)) << "the question is settled";

    // The warning, if any, waits for the following blocking step too.
    dialogs.asked.clear();
    app::deferred_dialogs::run_deferred(memory, dialogs);
    asked.clear();
    for (const auto& a : dialogs.asked) asked.push_back(a.kind + ": " + a.title + ": " + a.text);
    EXPECT_EQ(asked, c.warned ? std::vector<std::string>{"message: Unsaved changes: You must select a tool before saving"}
                              : std::vector<std::string>{});
  }
}

TEST_F(Saving, WithoutALeaveRequestNothingIsAskedAndThePanelStays) {
  app::native_dialogs::ScriptedDialogs dialogs;
  footer.unsaved_changes = true;
  // The first half shows that unsaved changes alone raise no question. The laser kind is chosen
  // for the second half, where the question speaks of a laser operation instead of a toolpath.
  PanelFrameState s = fresh(stored("Fill 1", 0), ToolpathKind::laser_line);
  EXPECT_FALSE(settle_leave_request(s, memory, store, footer, generation));
  EXPECT_FALSE(s.close_request);
  app::deferred_dialogs::run_deferred(memory, dialogs);
  EXPECT_TRUE(dialogs.asked.empty());
  s.leave_request = true;
  settle_leave_request(s, memory, store, footer, generation);
  app::deferred_dialogs::run_deferred(memory, dialogs);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].text, "Save changes to this laser operation before closing?");
}

// A second request before the answer (Escape pressed twice, or a tool
// chosen while the question is out) asks once; a panel closed before the
// blocking step asks nothing and leaves no answer for the next panel.
TEST_F(Saving, OneQuestionAtATimeAndNoneForAPanelThatClosed) {
  using app::native_dialogs::Answer;
  app::native_dialogs::ScriptedDialogs dialogs;
  // One question is expected, but two answers are scripted, so a second question would be answered
  // and show up in the count.
  dialogs.yes_no_cancel_answers = {Answer::no, Answer::no};
  footer.unsaved_changes = true;
  PanelFrameState s = fresh(stored("Profile 1", 0));
  s.leave_request = true;
  settle_leave_request(s, memory, store, footer, generation);
  // The flag has to be set again because settling the first request cleared it.
  s.leave_request = true;
  settle_leave_request(s, memory, store, footer, generation);
  EXPECT_FALSE(s.close_request);
  app::deferred_dialogs::run_deferred(memory, dialogs);
  EXPECT_EQ(dialogs.asked.size(), 1u);

  // This frame meets the answer No and a new request at once. The answer wins: the panel closes
  // and no second question is left over from the request.
  PanelFrameState again = fresh(stored("Profile 1", 0));
  again.leave_request = true;
  settle_leave_request(again, memory, store, footer, generation);
  EXPECT_TRUE(again.close_request) << "the answer No closes the panel, the new request with it";
  EXPECT_FALSE(again.leave_request);

  PanelFrameState closing = fresh(stored("Profile 2", 0));
  closing.leave_request = true;
  settle_leave_request(closing, memory, store, footer, generation);
  // Closing between the request and the blocking step must withdraw the question that is already
  // waiting.
  app::shell_slots::close_toolpath_panel(memory);
  app::deferred_dialogs::run_deferred(memory, dialogs);
  // The list was not cleared, so the 1 is still the question from the first half of the test.
  EXPECT_EQ(dialogs.asked.size(), 1u) << "nothing asked for a panel that is gone";
  // No request is set here, so only a leftover answer could close this panel. The second scripted
  // No would do just that if it had been given.
  PanelFrameState next = fresh(stored("Profile 3", 0));
  settle_leave_request(next, memory, store, footer, generation);
  EXPECT_FALSE(next.close_request) << "no answer waits for the next panel";
}

TEST_F(Saving, DeleteKeepsTheOthersInOrderAndAsksNothing) {
  keep({stored("A", 1), stored("B", 2), stored("C", 3), stored("D", 4)});
  PanelFrameState s = edit("B");
  // The entry is erased without moving its neighbours, so A, C, D keep their cut order. The undo
  // commit takes the Deleted form, and the name also goes to the slot for the pending project
  // delete.
  delete_toolpath(s, memory, store);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"A", "C", "D"}));
  ASSERT_TRUE(s.undo.has_value());
  EXPECT_EQ(std::get<ToolpathUndoCommit::Deleted>(s.undo->form).name, "B");
  EXPECT_EQ(memory.get(app::slots::pending_delete_project_toolpath), "B");
  EXPECT_TRUE(memory.get_or(app::slots::toolpaths_updated, false));
  EXPECT_TRUE(s.close_request);
  EXPECT_TRUE(s.deselect_request);
}

// For a profile, the spiral and the smooth ramp are both stored as Zigzag while Plunge stays
// Plunge, and both leads are kept. A pocket keeps its Helix but loses both leads, although the
// frame has them switched on.
TEST_F(Saving, LeadsByKind) {
  struct Case {
    const char* what;
    ProfileType type;
    ToolpathKind kind;
    RampMode ramp;
    RampMode stored_ramp;
    bool lead_in;
    bool lead_out;
  };
  const Case cases[] = {
      {"profile, spiral", ProfileType::Outside, {}, RampMode::Helix, RampMode::Zigzag, true, true},
      {"profile, smooth", ProfileType::Outside, {}, RampMode::Ramp, RampMode::Zigzag, true, true},
      {"profile, plunge", ProfileType::Outside, {}, RampMode::Plunge, RampMode::Plunge, true, true},
      {"pocket, spiral", ProfileType::Pocket, ToolpathKind::pocket, RampMode::Helix, RampMode::Helix, false, false},
  };
  for (const Case& c : cases) {
    store.clear();
    Toolpath t = stored("Cut", 0);
    t.profile_type = c.type;
    PanelFrameState s = fresh(t, c.kind);
    // The save rules read the profile type from the frame's values, so it is set there as well as
    // on the toolpath.
    s.values.profile_type = c.type;
    s.values.ramp_mode = c.ramp;
    s.values.lead_in_enabled = true;
    s.values.lead_out_enabled = true;
    save(s);
    const Toolpath& saved = store.at("Cut");
    EXPECT_EQ(saved.ramp_mode, c.stored_ramp) << c.what;
    // The save also writes the stored ramp back into the frame, so the panel and the record agree
    // afterwards.
    EXPECT_EQ(s.values.ramp_mode, c.stored_ramp) << c.what;
    EXPECT_EQ(saved.lead_in_enabled, c.lead_in) << c.what;
    EXPECT_EQ(saved.lead_out_enabled, c.lead_out) << c.what;
  }
}

TEST_F(Saving, LeadBodyIsMadeNowAndItsNotesAreHandedBack) {
  // Two notes are used to show that they come back as one text, joined by a line break.
  generation.notes = {"Lead-in shortened to 2 mm.", "Lead-out left out."};
  PanelFrameState s = fresh(stored("Cut", 0));
  s.values.lead_in_enabled = true;
  const SaveEffects effects = save(s);
  EXPECT_EQ(generation.lead_calls, 1);
  EXPECT_EQ(store.at("Cut").gcode.view(), "G1 X1");
  EXPECT_EQ(effects.lead_notes, "Lead-in shortened to 2 mm.\nLead-out left out.");
  // The body already exists when the save returns, so there is nothing left to warm up.
  EXPECT_TRUE(effects.warmups.empty());
}

TEST_F(Saving, FailedLeadGenerationSavesAnEmptyBodyWithoutANote) {
  // The generator's exception must not leave save_toolpath. The toolpath is stored with an empty
  // body, the panel still closes, and the notes are lost because the throw comes before they are
  // returned.
  generation.fail = true;
  generation.notes = {"never shown"};
  PanelFrameState s = fresh(stored("Cut", 0));
  s.values.lead_in_enabled = true;
  const SaveEffects effects = save(s);
  EXPECT_EQ(generation.lead_calls, 1);
  EXPECT_TRUE(store.at("Cut").gcode.empty());
  EXPECT_FALSE(effects.lead_notes.has_value());
  EXPECT_TRUE(s.close_request);
}

// A pass saved alone cuts only what the larger tool of its group left.
TEST_F(Saving, SinglePassTakesItsRestDiameterFromItsGroup) {
  {
    Toolpath roughing = stored("P (roughing)", 1);
    roughing.tool = tool("12mm", 12.0f);
    Toolpath finishing = stored("P (finishing)", 2);
    finishing.profile_type = ProfileType::Pocket;
    // A finishing pass is stored with area clearing off; the pocket pair test below expects the
    // same of the pass it creates.
    finishing.pocket_area_clear = false;
    keep({roughing, finishing});
    PanelFrameState s = edit("P (finishing)", ToolpathKind::pocket);
    save(s);
    // The finishing tool from stored() is 6 mm, smaller than the 12 mm roughing tool, so the rest
    // diameter is 12.
    EXPECT_FLOAT_EQ(store.at("P (finishing)").pocket_rest_from_tool_diameter, 12.0f);
  }
  {
    store.clear();
    Toolpath roughing = stored("Q (roughing)", 1);
    // 5 mm is less than the finishing tool's 6 mm: the roughing pass reached everything this tool
    // can reach, so the rest diameter is 0.
    roughing.tool = tool("5mm", 5.0f);
    Toolpath finishing = stored("Q (finishing)", 2);
    finishing.profile_type = ProfileType::Pocket;
    finishing.pocket_area_clear = false;
    keep({roughing, finishing});
    PanelFrameState s = edit("Q (finishing)", ToolpathKind::pocket);
    save(s);
    EXPECT_FLOAT_EQ(store.at("Q (finishing)").pocket_rest_from_tool_diameter, 0.0f) << "a smaller roughing tool";
  }
  {
    store.clear();
    Toolpath first = Toolpath::new_vcarve_for_unit("S (clearance)", Unit::Millimeter);
    first.clearance_tool = tool("8mm", 8.0f);
    // The second pass is a copy that differs only in name and tool. Of the two diameters, 8 and
    // then 4, the carve takes that of the pass just before it.
    Toolpath second = first;
    second.name = "S (clearance 2)";
    second.clearance_tool = tool("4mm", 4.0f);
    Toolpath carve = Toolpath::new_vcarve_for_unit("S (v-carve)", Unit::Millimeter);
    carve.tool = tool("60 V-bit", 12.0f);
    carve.shape_indices = {0};
    keep({first, second, carve});
    PanelFrameState s = edit("S (v-carve)", ToolpathKind::vcarve);
    save(s);
    EXPECT_FLOAT_EQ(store.at("S (v-carve)").rest_from_tool_diameter, 4.0f) << "the last clearance pass";
  }
}

// --- pairs ----------------------------------------------------------------------

TEST(UniquePairBase, SkipsTakenPairsAndIgnoresOwnNames) {
  ToolpathMap store;
  for (const char* name : {"Pocket 1 (roughing)", "Pocket 1 (1) (finishing)", "Pocket 1 (2) (roughing)"}) {
    store.insert({name, Toolpath{}});
  }
  const auto names = &app::toolpath_model::pocket_pair_names;
  EXPECT_EQ(unique_pair_base(store, "Pocket 1", {}, names), "Pocket 1 (3)");
  EXPECT_EQ(unique_pair_base(store, "Pocket 1", {"Pocket 1 (roughing)"}, names), "Pocket 1");
  EXPECT_EQ(unique_pair_base(store, "Pocket 2", {}, names), "Pocket 2");
}

// Turns a frame for one pocket into a frame for a roughing and finishing pair. The state is taken
// by value and returned, so it can wrap fresh() and edit() directly.
struct PocketPairs : Saving {
  PanelFrameState roughing_frame(PanelFrameState s) {
    s.roles.pocket_pair_candidate = true;
    s.pocket_roughing_enabled = true;
    s.pocket_roughing_tool = tool("12mm Roughing End Mill", 12.0f);
    s.values.profile_type = ProfileType::Pocket;
    return s;
  }
};

TEST_F(PocketPairs, NewPairAvoidsATakenNameAndKeepsItOnTheNextSave) {
  // Only the roughing name is taken, yet the whole pair moves on to "Pocket 1 (1)", so that both
  // members share one base.
  keep({stored("Pocket 1 (roughing)", 1)});
  Toolpath pocket = stored("Pocket 1", 0);
  pocket.profile_type = ProfileType::Pocket;
  PanelFrameState s = roughing_frame(fresh(pocket, ToolpathKind::pocket));
  save(s);
  EXPECT_EQ(names_of(store),
            (std::vector<std::string>{"Pocket 1 (roughing)", "Pocket 1 (1) (roughing)", "Pocket 1 (1) (finishing)"}));
  const Toolpath& finishing = store.at("Pocket 1 (1) (finishing)");
  const Toolpath& roughing = store.at("Pocket 1 (1) (roughing)");
  // The finishing pass cuts what the 12 mm roughing tool left, and the roughing pass does the area
  // clearing.
  EXPECT_FLOAT_EQ(finishing.pocket_rest_from_tool_diameter, 12.0f);
  EXPECT_FALSE(finishing.pocket_area_clear);
  EXPECT_EQ(roughing.tool.name, "12mm Roughing End Mill");
  EXPECT_TRUE(roughing.pocket_area_clear);
  // The pair follows the stored order 1 in the sequence it is cut: roughing gets 2, finishing gets
  // 3.
  EXPECT_EQ(roughing.creation_order, 2u);
  EXPECT_EQ(finishing.creation_order, 3u);

  // The pair's own names are in the store now. If they counted as taken, this save would rename
  // the pair to "Pocket 1 (2)".
  PanelFrameState again = roughing_frame(edit("Pocket 1 (1) (finishing)", ToolpathKind::pocket));
  save(again);
  EXPECT_EQ(names_of(store),
            (std::vector<std::string>{"Pocket 1 (roughing)", "Pocket 1 (1) (roughing)", "Pocket 1 (1) (finishing)"}));
  const auto& commit = std::get<ToolpathUndoCommit::Saved>(again.undo->form);
  // Both members are replaced, so the commit records an old name for each: the finishing pass as
  // the primary toolpath, the roughing pass as its pair.
  EXPECT_EQ(commit.pair_previous_name, "Pocket 1 (1) (roughing)");
  EXPECT_EQ(commit.previous_name, "Pocket 1 (1) (finishing)");
}

TEST_F(PocketPairs, PairReplacesBothOldMembersAtTheFirstOnesPlace) {
  // The old members stand apart and in the wrong sequence. The new pair goes in where the first of
  // them stood, right after X, with roughing in front. It takes the lower creation order of the
  // two, 2, and the one after it, 3.
  keep({stored("X", 1), stored("P (finishing)", 4), stored("Y", 3), stored("P (roughing)", 2), stored("Z", 5)});
  PanelFrameState s = roughing_frame(edit("P (finishing)", ToolpathKind::pocket));
  const SaveEffects effects = save(s);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"X", "P (roughing)", "P (finishing)", "Y", "Z"}));
  EXPECT_EQ(store.at("P (roughing)").creation_order, 2u);
  EXPECT_EQ(store.at("P (finishing)").creation_order, 3u);
  EXPECT_EQ(effects.warmups.size(), 2u);
}

TEST_F(Saving, VcarveClearanceToolsAreSortedAndNearDuplicatesDropped) {
  Toolpath carve = Toolpath::new_vcarve_for_unit("Sign", Unit::Millimeter);
  carve.tool = tool("60 V-bit", 12.0f);
  carve.clearance_enabled = true;
  carve.clearance_tool = tool("3mm End Mill", 3.0f);
  // Sorted from large to small, the tools are 6, 3.00005 and 3. The last two differ by only
  // 0.00005 mm, so the 3 mm tool is dropped and two clearance passes remain.
  carve.vcarve_extra_clearance_tools = {tool("6mm End Mill", 6.0f), tool("Almost 3mm", 3.00005f)};
  PanelFrameState s = fresh(carve, ToolpathKind::vcarve);
  s.roles.single_vcarve = true;
  const SaveEffects effects = save(s);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"Sign (clearance)", "Sign (clearance 2)", "Sign (v-carve)"}));
  const Toolpath& first = store.at("Sign (clearance)");
  const Toolpath& second = store.at("Sign (clearance 2)");
  const Toolpath& saved = store.at("Sign (v-carve)");
  EXPECT_FLOAT_EQ(first.clearance_tool.diameter, 6.0f);
  EXPECT_FLOAT_EQ(second.clearance_tool.diameter, 3.00005f);
  // Each later clearance pass lists the tools that ran before it; here that is the 6 mm tool of
  // the first pass.
  ASSERT_EQ(second.clearance_prior_tools.size(), 1u);
  EXPECT_FLOAT_EQ(second.clearance_prior_tools[0].diameter, 6.0f);
  EXPECT_FLOAT_EQ(saved.rest_from_tool_diameter, 3.00005f);
  // Each stored toolpath emits one part of the job: the clearance passes only clear and the last
  // one only carves. With both switched on, the same cut would be made twice.
  EXPECT_TRUE(saved.emit_carve);
  EXPECT_FALSE(saved.emit_clearance);
  EXPECT_TRUE(first.emit_clearance);
  EXPECT_FALSE(first.emit_carve);
  EXPECT_EQ(first.creation_order, 1u);
  EXPECT_EQ(second.creation_order, 2u);
  EXPECT_EQ(saved.creation_order, 3u);
  // V-carve bodies are made on demand.
  EXPECT_TRUE(effects.warmups.empty());
  // Three toolpaths are stored. The commit has a primary and a pair, which leaves one for the
  // further list.
  EXPECT_EQ(std::get<ToolpathUndoCommit::Saved>(s.undo->form).further.size(), 1u);
}

TEST_F(Saving, NewVbitInlayIsStoredAsPocketThenPlug) {
  Toolpath carve = Toolpath::new_vcarve_for_unit("Inlay 1", Unit::Millimeter);
  carve.tool = tool("60 V-bit", 12.0f);
  // The tool() helper sets neither type nor angle, so the V-bit is described here.
  carve.tool.tool_type = app::toolpath_model::ToolType::v_bit;
  carve.tool.included_angle_deg = 60.0f;
  core::project_store::InlayToolpath inlay;
  inlay.settings = {.pocket_depth = 3.0f, .glue_gap = 0.5f, .proud = 1.0f, .boundary_margin = 2.0f};
  carve.inlay = inlay;
  keep({stored("Before", 1)});
  PanelFrameState s = fresh(carve, ToolpathKind::vbit_inlay);
  save(s);
  EXPECT_EQ(names_of(store), (std::vector<std::string>{"Before", "Inlay 1 (pocket)", "Inlay 1 (plug)"}));
  const Toolpath& pocket = store.at("Inlay 1 (pocket)");
  const Toolpath& plug = store.at("Inlay 1 (plug)");
  ASSERT_TRUE(pocket.inlay && plug.inlay);
  EXPECT_EQ(pocket.inlay->role, core::project_store::InlayRole::Pocket);
  EXPECT_EQ(plug.inlay->role, core::project_store::InlayRole::Plug);
  EXPECT_FLOAT_EQ(pocket.finish_depth, 3.0f);
  EXPECT_FLOAT_EQ(plug.start_depth, 0.0f);
  EXPECT_FLOAT_EQ(plug.finish_depth, 3.5f);
  EXPECT_EQ(pocket.shape_indices, std::vector<std::uint64_t>{0});
  EXPECT_TRUE(plug.restrict_depth_enabled);
  // The plug is planned beside the pocket: new shapes wait for the drawing.
  EXPECT_FALSE(plug.shape_indices.empty());
  EXPECT_NE(plug.shape_indices, pocket.shape_indices);
  EXPECT_TRUE(memory.contains(app::slots::pending_inlay_plug_edit));
}

TEST_F(Saving, LaserTakesItsKeptBodyAndNeedsNoWarmup) {
  Toolpath laser = Toolpath::new_laser("Line 1", "Line");
  laser.shape_indices = {0};
  PanelFrameState s = fresh(laser, ToolpathKind::laser_line);
  // The power is changed only in the frame, so finding 40 in the store shows that the save takes
  // it from there.
  s.values.power = 40.0f;
  const SaveEffects effects = save(s);
  const Toolpath& saved = store.at("Line 1");
  EXPECT_TRUE(saved.is_laser());
  EXPECT_FLOAT_EQ(saved.power, 40.0f);
  EXPECT_FLOAT_EQ(saved.travel_speed, 6000.0f);
  // The laser body is made during the save and stored with the toolpath, which is why no warm-up
  // is returned.
  EXPECT_EQ(saved.gcode.view(), "laser body");
  EXPECT_TRUE(effects.warmups.empty());
  EXPECT_EQ(generation.lead_calls, 0);
}

// One image engraving saved in a millimetre project and again in an inch
// project, its settings in each project's unit: read as millimetres, every
// number of the inch body is the millimetre body's to within the rounding
// of its three written decimals, the rapids' travel feed included.
TEST_F(Saving, LaserSavedInInchesMovesAsTheSameJobInMillimetres) {
  const auto saved_body = [&](Unit unit) {
    // Factor from millimetres to the project's unit. The 40 mm image width becomes about 1.575 in,
    // and the cut speed of 1000 becomes about 39.37.
    const float per_mm = unit == Unit::Inch ? 1.0f / 25.4f : 1.0f;
    project.unit = unit;
    frame.panel = panel_id(3, unit);
    store.clear();
    Toolpath image = Toolpath::new_laser("Image 1", "Image");
    image.shape_indices = {0};
    // Two dark columns 20 mm apart: the white between them is crossed by a
    // rapid at the travel feed.
    image.laser_raster_image = core::project_store::PersistedLaserLuma(4, 2, {0, 255, 255, 0, 0, 255, 255, 0});
    // Four columns over 40 mm are 10 mm each. The first and last are dark, so the white gap runs
    // from 10 to 30 mm.
    image.laser_raster_world_bounds = std::array{0.0f, 0.0f, 40.0f * per_mm, 2.0f * per_mm};
    image.laser_image_fast_travel = true;
    image.laser_image_white_threshold = 0.0f;
    PanelFrameState s = fresh(image, ToolpathKind::laser_line);
    s.values.cut_speed = 1000.0f * per_mm;
    s.values.laser_raster_line_spacing = 1.0f * per_mm;
    s.values.laser_raster_overscan_enabled = false;
    s.values.laser_image_fast_travel = true;
    save(s);
    const Toolpath& saved = store.at("Image 1");
    // The test sets no travel speed; the save supplies it. In inches it must be about 236.22,
    // which comes back to 6000 when divided by the factor.
    EXPECT_NEAR(saved.travel_speed / per_mm, 6000.0f, 0.01f) << (unit == Unit::Inch ? "inch" : "mm");
    // The real generator is called here because the fixture's fake returns a fixed text for
    // lasers.
    const auto body = core::laser::image_engrave::try_generate_laser_bitmap_toolpath_gcode_in(
        app::toolpath_model::project_toolpath_from_ui(saved), unit);
    // A failed generation is read as an empty program. Two empty programs would compare equal, but
    // the check for a rapid below fails on them.
    return core::gcode::program_reader::read_program(body.value_or(""));
  };
  const auto mm = saved_body(Unit::Millimeter);
  const auto inch = saved_body(Unit::Inch);
  ASSERT_EQ(inch.size(), mm.size());
  // Without a G0 that carries an F word, the comparison below would pass without having looked at
  // the travel feed.
  ASSERT_TRUE(std::any_of(mm.begin(), mm.end(), [](const auto& b) {
    const auto* g = b.find('G');
    return g != nullptr && g->value == 0.0 && b.find('F') != nullptr;
  })) << "the job should hold a rapid with its travel feed";
  for (std::size_t k = 0; k < mm.size(); ++k) {
    ASSERT_EQ(inch[k].words.size(), mm[k].words.size()) << "line " << mm[k].line;
    for (std::size_t w = 0; w < mm[k].words.size(); ++w) {
      const auto& a = inch[k].words[w];
      const auto& b = mm[k].words[w];
      ASSERT_EQ(a.letter, b.letter) << "line " << mm[k].line;
      // Only coordinates, arc offsets and feeds depend on the unit. Other words, such as G
      // numbers, must be identical in both bodies.
      if (std::string_view("XYIJF").find(a.letter) == std::string_view::npos) {
        EXPECT_EQ(a.value, b.value) << "line " << mm[k].line << " " << a.letter;
      } else {
        // Half a unit of the last decimal on each side, the inch one 25.4 times as large.
        EXPECT_NEAR(a.value * 25.4, b.value, 0.0005 * 25.4 + 0.0005) << "line " << mm[k].line << " " << a.letter;
      }
    }
  }
}

TEST_F(Saving, EditedPlugWithoutItsPocketIsSavedAlone) {
  Toolpath plug = Toolpath::new_vcarve_for_unit("Star (plug)", Unit::Millimeter);
  plug.tool = tool("60 V-bit", 12.0f);
  core::project_store::InlayToolpath inlay;
  inlay.role = core::project_store::InlayRole::Plug;
  inlay.settings = {.pocket_depth = 3.0f, .glue_gap = 0.5f, .proud = 1.0f, .boundary_margin = 2.0f};
  plug.inlay = inlay;
  plug.shape_indices = {0};
  // The store holds no matching pocket. The save must neither invent one nor rename the plug, and
  // the undo commit has no pair.
  keep({plug});
  PanelFrameState s = edit("Star (plug)", ToolpathKind::vbit_inlay);
  save(s);
  EXPECT_EQ(names_of(store), std::vector<std::string>{"Star (plug)"});
  EXPECT_FALSE(std::get<ToolpathUndoCommit::Saved>(s.undo->form).pair.has_value());
}

// --- warm-ups -------------------------------------------------------------------

// A job that runs until it is cancelled, started and seen running.
struct JobUntilCancelled {
  // Both flags are written on the job's thread and read on the test's thread, hence atomic.
  std::atomic<bool> started{false};
  std::atomic<bool> saw_cancel{false};

  // Returns only once the job is running, so a test cannot cancel it before it has begun. The job
  // writes through this object, so the test must end it with shutdown() or finish_running() before
  // the object goes out of scope.
  explicit JobUntilCancelled(JobRegistry& jobs) {
    EXPECT_TRUE(jobs.start([this](const std::atomic<bool>& cancelled) {
      started = true;
      while (!cancelled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      saw_cancel = true;
    }));
    while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST(WarmupJobs, ShutdownCancelsAndJoinsARunningJob) {
  JobRegistry jobs;
  JobUntilCancelled job(jobs);
  EXPECT_EQ(jobs.running(), 1u);
  // The checks follow without any waiting, so they hold only if shutdown() returns after the job
  // has ended. From then on start() refuses new jobs.
  jobs.shutdown();
  EXPECT_TRUE(job.saw_cancel.load());
  EXPECT_EQ(jobs.running(), 0u);
  EXPECT_FALSE(jobs.start([](const std::atomic<bool>&) {}));
}

TEST(WarmupJobs, FinishingTheRunningJobsKeepsTheRegistryOpen) {
  JobRegistry jobs;
  JobUntilCancelled job(jobs);
  // Cancels and waits as shutdown() does, but start() must still accept a job afterwards.
  jobs.finish_running();
  EXPECT_TRUE(job.saw_cancel.load());
  EXPECT_EQ(jobs.running(), 0u);
  std::atomic<bool> ran{false};
  ASSERT_TRUE(jobs.start([&](const std::atomic<bool>&) { ran = true; }));
  // The short job ignores its cancel flag, so waiting for it is enough to see ran set. It also
  // ends the use of the captured local.
  jobs.shutdown();
  EXPECT_TRUE(ran.load());
}

TEST(WarmupJobs, OnlyToolpathsWithShapesStartAJob) {
  core::project_store::Project project;
  JobRegistry jobs;
  Toolpath empty = stored("Empty", 1);
  // A toolpath without shapes has nothing to cut, so it is skipped and no thread is started for
  // it.
  empty.shape_indices.clear();
  start_warmups({empty}, project, jobs);
  EXPECT_EQ(jobs.running(), 0u);
  jobs.shutdown();
}

}  // namespace panel_saving_tests
