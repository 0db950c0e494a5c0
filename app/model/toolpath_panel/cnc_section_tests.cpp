/*
 * Checks the panel rules mostly through tables of cases: each row gives the inputs and the
 * expected result, and the text streamed after a check names the row that failed. Shapes are built
 * in memory, and two fixtures supply a project with a frame state, one for the direction tests and
 * one for the tool picks. The pick tests put a tool into a slot of the interface memory, run one
 * frame with take() and then look at the state, the store, the temps and the recording book.
 * Nothing is shared between tests, so they can run in any order.
 */
#include "app/model/toolpath_panel/cnc_section.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/testing/recording_tools_book.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace cnc_section_tests {

using app::toolpath_panel::ToolpathKind;
using app::toolpath_panel::PanelGroup;
using core::drawing::Shape;
using core_types::units::Unit;
using G = PanelGroup;
using Order = std::vector<PanelGroup>;
using RampMode = app::toolpath_model::RampMode;

// The warning looks at the font size alone, so one letter of text is enough.
Shape text_shape(float font_size) {
  core::drawing::Text t;
  t.text = "A";
  t.font_size = font_size;
  return Shape("text", 0, t);
}

// Does not close the ring itself: the caller has to repeat the first point at the end. The
// open-line case below relies on this by leaving that point out.
Shape closed_polyline(core::drawing::Ring points) {
  core::drawing::Polyline p;
  p.points = std::move(points);
  return Shape("polyline", 0, p);
}

TEST(PanelGroupOrder, EachKindShowsItsGroupsInOrder) {
  struct Case {
    const char* kind;
    // The rows that write {} get the zero value of the enumeration, and the expected groups and
    // messages are those of a profile. Moving profile away from zero would break these rows.
    ToolpathKind flags;
    // Set to true for profile and pocket and to false for the V-bit inlay, to show that the flag
    // matters to a V-carve alone.
    bool rows;
    Order expected;
  };
  const Case cases[] = {
      {"Drill",
       ToolpathKind::drill,
       false,
       {G::selection_summary, G::tool_settings, G::depth_settings, G::peck_drilling, G::home, G::vector_selection}},
      {"End Mill Inlay",
       ToolpathKind::end_mill_inlay,
       false,
       {G::selection_summary, G::pocket_strategy, G::milling_direction, G::tool_settings, G::inlay_end_mill, G::entry,
        G::home, G::vector_selection}},
      {"V-Carve, not in rows",
       ToolpathKind::vcarve,
       false,
       {G::selection_summary, G::milling_direction, G::tool_settings, G::carve_depth, G::entry, G::home,
        G::vcarve_sections, G::vector_selection}},
      {"V-Carve in rows",
       ToolpathKind::vcarve,
       true,
       {G::selection_summary, G::milling_direction, G::tool_settings, G::raster_angle, G::carve_depth, G::entry,
        G::home, G::vcarve_sections, G::vector_selection}},
      {"V-Bit Inlay, not in rows",
       ToolpathKind::vbit_inlay,
       false,
       {G::selection_summary, G::milling_direction, G::tool_settings, G::raster_angle, G::inlay_vbit, G::entry,
        G::home, G::vcarve_sections, G::vector_selection}},
      {"Profile",
       {},
       true,
       {G::selection_summary, G::profile_type, G::milling_direction, G::tool_settings, G::depth_settings, G::entry,
        G::tabs, G::home, G::vector_selection}},
      {"Pocket",
       ToolpathKind::pocket,
       true,
       {G::selection_summary, G::pocket_strategy, G::milling_direction, G::tool_settings, G::depth_settings, G::entry,
        G::home, G::manual_selection, G::vector_selection}},
      {"Fluting",
       ToolpathKind::fluting,
       false,
       {G::selection_summary, G::tool_settings, G::depth_settings, G::fluting, G::home, G::vector_selection}},
      {"Laser", ToolpathKind::laser_line, false, {G::selection_summary, G::laser, G::vector_selection}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::toolpath_panel::panel_group_order(c.flags, false, c.rows), c.expected) << c.kind;
  }
  // The laser flag is false in the whole table, where the laser row gets its groups by kind. This
  // check covers the other way in: the flag overrules a milling kind.
  EXPECT_EQ(app::toolpath_panel::panel_group_order(ToolpathKind::pocket, true, false),
            (Order{G::selection_summary, G::laser, G::vector_selection}))
      << "a laser toolpath shows the laser section whatever the panel kind";
}

TEST(TextToolWarnings, TheLimitIsHeldBetweenAHalfAndThree) {
  struct Case {
    float font_size;
    float limit;
  };
  // One row inside the range and one beyond each end: 10 x 0.12 is 1.2, 40 x 0.12 is 4.8 and held
  // at 3, 2 x 0.12 is 0.24 and raised to 0.5.
  const Case cases[] = {{10.0f, 1.2f}, {40.0f, 3.0f}, {2.0f, 0.5f}};
  for (const Case& c : cases) {
    const std::vector<Shape> shapes{text_shape(c.font_size)};
    const std::vector<std::size_t> selection{0};
    // A tool just 0.01 wider than the limit must already be reported.
    const auto hit = app::toolpath_panel::check_text_tool_warnings(c.limit + 0.01f, shapes, selection);
    ASSERT_TRUE(hit.has_value()) << c.font_size;
    EXPECT_FLOAT_EQ(hit->limit, c.limit) << c.font_size;
    // Uses the limit that came back, not the one in the table. The product of the font size can
    // differ from the literal in its last bit, and the strict comparison would notice that.
    EXPECT_FALSE(app::toolpath_panel::check_text_tool_warnings(hit->limit, shapes, selection).has_value())
        << "a tool as wide as the limit fits, size " << c.font_size;
  }
}

TEST(TextToolWarnings, TheLargestSelectedTextCountsAndOtherShapesDoNot) {
  const std::vector<Shape> shapes{text_shape(10.0f), core::drawing::testing::circle(0, 0, 50), text_shape(40.0f)};
  // Picks the small text, the circle and an index past the three shapes. The limit is 1.2, so a
  // tool of 2 is too wide.
  const std::vector<std::size_t> small_only{0, 1, 7};
  const auto hit = app::toolpath_panel::check_text_tool_warnings(2.0f, shapes, small_only);
  ASSERT_TRUE(hit.has_value()) << "an index past the sheet is skipped";
  EXPECT_FLOAT_EQ(hit->font_size, 10.0f);
  // Adding the text of size 40 raises the limit to 3, and the same tool of 2 now passes.
  const std::vector<std::size_t> both{0, 2};
  EXPECT_FALSE(app::toolpath_panel::check_text_tool_warnings(2.0f, shapes, both).has_value())
      << "size 40 allows a tool of 3";
  const std::vector<std::size_t> circle_only{1};
  EXPECT_FALSE(app::toolpath_panel::check_text_tool_warnings(99.0f, shapes, circle_only).has_value());
  // A text of size 0 counts as no text. Otherwise the lower bound of 0.5 would make the tool of 99
  // a hit.
  const std::vector<Shape> empty_text{text_shape(0.0f)};
  const std::vector<std::size_t> first{0};
  EXPECT_FALSE(app::toolpath_panel::check_text_tool_warnings(99.0f, empty_text, first).has_value());
}

TEST(InsideCircleFit, CirclesAtOrBelowTheToolAreCounted) {
  // The third argument of circle is the radius, so the diameters are 6 and 10. The square checks
  // that other shapes are ignored, and index 9 in the selection lies past the end.
  const std::vector<Shape> shapes{core::drawing::testing::circle(0, 0, 3), core::drawing::testing::circle(20, 0, 5),
                                  core::drawing::testing::square(40, 0, 4)};
  const std::vector<std::size_t> selection{0, 1, 2, 9};
  // The circle of 6 is exactly as wide as the tool and counts; the one of 10 leaves room to
  // circle.
  const std::size_t count = app::toolpath_panel::inside_circle_fit_count(6.0f, shapes, selection);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(app::toolpath_panel::inside_circle_warning(count),
            "Inside circle fit warning: 1 selected circle(s) are at or below tool diameter; these will be "
            "plunge-only (no circular XY pass).");
  // A tool slightly narrower than the small circle ends the warning, which shows that the
  // allowance in the comparison is tiny.
  EXPECT_EQ(app::toolpath_panel::inside_circle_fit_count(5.9f, shapes, selection), 0u);
}

TEST(PassesNote, CountsEveryPassThatIsCut) {
  struct Case {
    const char* what;
    ToolpathKind kind;
    bool multi_pass;
    float start, finish, step;
    std::optional<int> passes;
  };
  // 10 / 3 is 3.33 and needs 4 passes, 9 / 3 is exactly 3, and from 2 to 8 with steps of 2.5 is
  // 2.4, so 3. The rows with nullopt are those where no note is shown: no step-down, a depth of
  // just one step, a drill, and fluting without multiple passes.
  const Case cases[] = {
      {"a part pass is a pass", {}, false, 0.0f, 10.0f, 3.0f, 4},
      {"whole steps", {}, false, 0.0f, 9.0f, 3.0f, 3},
      {"from a start depth", ToolpathKind::pocket, false, 2.0f, 8.0f, 2.5f, 3},
      {"a step-down of 0", {}, false, 0.0f, 10.0f, 0.0f, std::nullopt},
      {"one pass deep", {}, false, 0.0f, 3.0f, 3.0f, std::nullopt},
      {"a drill", ToolpathKind::drill, false, 0.0f, 10.0f, 3.0f, std::nullopt},
      {"fluting in one pass", ToolpathKind::fluting, false, 0.0f, 10.0f, 3.0f, std::nullopt},
      {"fluting in passes", ToolpathKind::fluting, true, 0.0f, 10.0f, 3.0f, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::toolpath_panel::passes_needed(c.kind, c.multi_pass, c.start, c.finish, c.step), c.passes)
        << c.what;
  }
  EXPECT_EQ(app::toolpath_panel::passes_note(4), "Material thickness requires 4 passes");
}

// The depth fields of a new profile or pocket hold 0 and 0: the form says
// what the save would refuse, for the kinds that show the fields.
TEST(ZeroDepthWarning, NamesTheCutThatStaysOnTheTop) {
  struct Case {
    const char* what;
    ToolpathKind kind;
    float start, finish;
    std::optional<std::string> shown;
  };
  // A start depth of 3 with a finish of 0 still warns for a pocket, while fluting from 2 to 0 does
  // not. The last three kinds have no depth fields and stay silent even with both depths at 0.
  const Case cases[] = {
      {"new profile", {}, 0.0f, 0.0f, "Profile \"Cut 1\" cuts nothing: its finish depth is 0."},
      {"new pocket", ToolpathKind::pocket, 0.0f, 0.0f, "Pocket \"Cut 1\" cuts nothing: its finish depth is 0."},
      {"pocket from a start depth", ToolpathKind::pocket, 3.0f, 0.0f,
       "Pocket \"Cut 1\" cuts nothing: its finish depth is 0."},
      {"drill", ToolpathKind::drill, 0.0f, 0.0f, "Drill \"Cut 1\" cuts nothing: its finish depth is 0."},
      {"profile with a depth", {}, 0.0f, 0.5f, std::nullopt},
      {"fluting from a start depth", ToolpathKind::fluting, 2.0f, 0.0f, std::nullopt},
      {"end mill inlay", ToolpathKind::end_mill_inlay, 0.0f, 0.0f, std::nullopt},
      {"V-carve", ToolpathKind::vcarve, 0.0f, 0.0f, std::nullopt},
      {"laser", ToolpathKind::laser_line, 0.0f, 0.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::toolpath_panel::zero_depth_warning(c.kind, "Cut 1", c.start, c.finish), c.shown) << c.what;
  }
}

TEST(EntryRules, LeadInAndPocketsNarrowTheRampModes) {
  using app::toolpath_panel::pocket_like_ramp;
  using app::toolpath_panel::profile_ramp_with_lead_in;
  // One row follows a stored mode through all the rules: what it becomes with a lead-in, what it
  // becomes in a pocket, and the names shown for it as it was stored.
  struct Case {
    RampMode stored;
    RampMode with_lead_in;
    RampMode pocket_like;
    const char* picture;
    const char* profile_text;
    const char* pocket_text;
  };
  const Case cases[] = {
      {RampMode::Plunge, RampMode::Plunge, RampMode::Plunge, "None", "Vertical Plunge", "Vertical Plunge"},
      {RampMode::Ramp, RampMode::Zigzag, RampMode::Zigzag, "Smooth", "Smooth", "Ramp"},
      {RampMode::Zigzag, RampMode::Zigzag, RampMode::Zigzag, "ZigZag", "Zig Zag", "Ramp"},
      {RampMode::Helix, RampMode::Zigzag, RampMode::Zigzag, "Spiral", "Spiral", "Ramp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(profile_ramp_with_lead_in(c.stored, true), c.with_lead_in) << c.picture;
    // Without a lead-in each mode must come back untouched, Smooth and Spiral included.
    EXPECT_EQ(profile_ramp_with_lead_in(c.stored, false), c.stored) << c.picture;
    EXPECT_EQ(pocket_like_ramp(c.stored), c.pocket_like) << c.picture;
    // The function returns a string_view, so this compares the characters and not the pointers.
    EXPECT_EQ(app::toolpath_panel::ramp_picture_name(c.stored), c.picture);
    // The texts are asked for the stored mode, not the narrowed one. That is why a Helix reads
    // "Spiral" for a profile and "Ramp" for a pocket.
    EXPECT_EQ(app::toolpath_panel::ramp_choice_text(c.stored, false), c.profile_text);
    EXPECT_EQ(app::toolpath_panel::ramp_choice_text(c.stored, true), c.pocket_text);
  }
}

TEST(ForceFullDepth, AnOvercutOfZeroGetsTheUnitsDefault) {
  struct Case {
    float before;
    Unit unit;
    float after;
    bool changed;
  };
  // The third row lies below the threshold of 1e-6 and is replaced like a zero. The last is small
  // but real, so it must stay and report no change.
  const Case cases[] = {{0.0f, Unit::Millimeter, 0.2f, true},
                        {0.0f, Unit::Inch, 0.008f, true},
                        {1e-7f, Unit::Millimeter, 0.2f, true},
                        {0.05f, Unit::Millimeter, 0.05f, false}};
  for (const Case& c : cases) {
    // A copy, because the function writes the new overcut into its argument.
    float overcut = c.before;
    EXPECT_EQ(app::toolpath_panel::ensure_full_depth_overcut(overcut, c.unit), c.changed) << c.before;
    EXPECT_FLOAT_EQ(overcut, c.after) << c.before;
  }
}

// The state points at the project in the same object, so a fixture must stay where it was built; a
// copy would still point at the first one's project. On-line is set here because the other profile
// types skip the orientation check.
struct DirectionFixture {
  core::project_store::Project project;
  app::toolpath_panel::PanelFrameState state;
  DirectionFixture() {
    state.project = &project;
    state.values.profile_type = app::toolpath_model::ProfileType::OnLine;
  }
  void add(Shape shape) {
    // The number of shapes before the insertion is the index the new shape will get. With the two
    // lines swapped, the selection would point one past the end and the shape would be skipped.
    state.panel_selection.push_back(project.drawing().shapes().size());
    project.drawing().add_shape(std::move(shape), project.undo_manager());
  }
};

TEST(DirectionView, ClosedOnLinePolylinesDecideTheShownDirection) {
  core::drawing::Ring ccw = core::drawing::testing::square_ring(0, 0, 5);
  // The same corners run backwards: first and last point are still equal, so the ring stays closed
  // and only the sign of its area changes.
  core::drawing::Ring cw(ccw.rbegin(), ccw.rend());

  // One ring of each orientation is enough for mixed, whatever the milling direction is set to.
  DirectionFixture mixed;
  mixed.add(closed_polyline(ccw));
  mixed.add(closed_polyline(cw));
  EXPECT_TRUE(app::toolpath_panel::direction_view(mixed.state).mixed);

  // A clockwise line shows the setting as it is: Climb reads as climb, Conventional as not climb.
  DirectionFixture one;
  one.add(closed_polyline(cw));
  one.state.values.milling_climb = app::toolpath_model::MillingDirection::Climb;
  EXPECT_FALSE(app::toolpath_panel::direction_view(one.state).mixed);
  EXPECT_TRUE(app::toolpath_panel::direction_view(one.state).climb_shown) << "clockwise with Climb";
  one.state.values.milling_climb = app::toolpath_model::MillingDirection::Conventional;
  EXPECT_FALSE(app::toolpath_panel::direction_view(one.state).climb_shown);

  // A counter-clockwise line turns the setting round, so Conventional is shown as climb.
  DirectionFixture counter;
  counter.add(closed_polyline(ccw));
  counter.state.values.milling_climb = app::toolpath_model::MillingDirection::Conventional;
  EXPECT_TRUE(app::toolpath_panel::direction_view(counter.state).climb_shown)
      << "counter-clockwise with Conventional";
  // The same line and setting as just before. With an Outside profile the orientation is not
  // looked at, and Conventional shows plainly as not climb.
  counter.state.values.profile_type = app::toolpath_model::ProfileType::Outside;
  EXPECT_FALSE(app::toolpath_panel::direction_view(counter.state).climb_shown) << "only On-line paths turn";

  DirectionFixture open;
  // These three points turn counter-clockwise. If the open line were counted, it would clash with
  // the clockwise ring and give mixed.
  open.add(closed_polyline({{0, 0}, {10, 0}, {10, 10}}));
  open.add(closed_polyline(cw));
  open.state.values.milling_climb = app::toolpath_model::MillingDirection::Climb;
  EXPECT_FALSE(app::toolpath_panel::direction_view(open.state).mixed) << "an open line has no orientation";
}

using BookFake = app::toolpath_panel::testing::RecordingToolsBook;

// Builds an entry as the recent tools hold it: the sizes are in the unit named by the flag, and
// the feeds are chosen to suit that unit. A diameter of 6 gives a step-over of 3 and a step-down
// of 2.
core::settings::RecentTool recent(std::string name, float diameter, bool imperial) {
  core::settings::RecentTool t;
  t.tool.name = std::move(name);
  t.tool.diameter = diameter;
  t.tool.feed_rate = imperial ? 40.0f : 1000.0f;
  t.tool.step_over = diameter / 2.0f;
  t.tool.step_down = diameter / 3.0f;
  t.tool.plunge_rate = imperial ? 10.0f : 300.0f;
  t.tool.spindle_speed = 18000.0f;
  t.is_imperial = imperial;
  return t;
}

// Holds everything take_pending_picks works on. The state points at the project beside it, so the
// fixture must not be copied. The panel id is fixed in the constructor and stays the same when a
// test switches the project to inches, so temps are looked up under the id they were written with.
struct PickFixture {
  app::ui_memory::UiMemory memory;
  core::project_store::Project project;
  app::toolpath_panel::ToolpathMap store;
  BookFake book;
  app::toolpath_panel::PanelFrameState state;
  PickFixture() {
    state.project = &project;
    state.panel = app::toolpath_panel::panel_id(1, Unit::Millimeter);
  }
  // Stands for one frame of the panel; calling it again shows what remains for the next frame.
  void take() { app::toolpath_panel::take_pending_picks(memory, state, store, book); }
};

TEST(PendingPicks, AMainPickIsTakenOnceRecordedAndKeptForTheNewToolpath) {
  using app::toolpath_panel::Temp;
  using app::toolpath_panel::ToolSetting;
  PickFixture f;
  app::toolpath_panel::store_recent_pick(f.memory, app::slots::selected_tool,
                                         recent("6 mm end mill", 6.0f, false));
  f.take();
  EXPECT_EQ(f.state.tool.name, "6 mm end mill");
  EXPECT_FLOAT_EQ(f.state.tool.diameter, 6.0f);
  // The tool in the frame and the one inside its toolpath must not drift apart.
  EXPECT_EQ(f.state.toolpath.tool, f.state.tool);
  ASSERT_EQ(f.book.settings.recent_tools.size(), 1u);
  EXPECT_EQ(f.book.saves, 1);
  EXPECT_EQ(app::toolpath_panel::read_temp<std::string>(f.memory, f.state.panel, ToolSetting::name, ""),
            "6 mm end mill")
      << "a new toolpath keeps the pick in the tool temps";
  EXPECT_TRUE(app::toolpath_panel::read_temp<bool>(f.memory, f.state.panel, Temp::tool_changed, false));
  // The slot has to be empty after the frame, or the same pick would be applied again in the next
  // one.
  EXPECT_FALSE(f.memory.contains(app::slots::selected_tool));

  // A mark made by hand between two frames: a pick applied twice would put the old name back.
  f.state.tool.name = "changed here";
  f.take();
  EXPECT_EQ(f.state.tool.name, "changed here") << "the pick was taken in the frame before";

  // The same tool again. It already heads the recent list, so the count of saves stays at 1.
  app::toolpath_panel::store_recent_pick(f.memory, app::slots::selected_tool,
                                         recent("6 mm end mill", 6.0f, false));
  f.take();
  EXPECT_EQ(f.book.saves, 1) << "already first: the settings are not saved again";

  // A different tool goes to the front of the list, pushes the first one back and costs one more
  // save.
  app::toolpath_panel::store_recent_pick(f.memory, app::slots::selected_tool,
                                         recent("3 mm end mill", 3.0f, false));
  f.take();
  ASSERT_EQ(f.book.settings.recent_tools.size(), 2u);
  EXPECT_EQ(f.book.settings.recent_tools.front().tool.name, "3 mm end mill");
  EXPECT_EQ(f.book.saves, 2);
}

TEST(PendingPicks, AMainPickReachesTheEditedToolpathInTheStore) {
  PickFixture f;
  app::toolpath_model::Toolpath stored;
  stored.name = "Profile 1";
  f.store.insert({"Profile 1", stored});
  // Having an edited name is what sends the pick to the store and keeps it out of the temps.
  f.state.edited_name = "Profile 1";
  // The project uses the same unit as the picked tool, so 0.25 must arrive without conversion.
  f.project.unit = Unit::Inch;
  app::toolpath_panel::store_recent_pick(f.memory, app::slots::selected_tool, recent("Quarter", 0.25f, true));
  f.take();
  EXPECT_EQ(f.store.at("Profile 1").tool.name, "Quarter");
  EXPECT_FLOAT_EQ(f.store.at("Profile 1").tool.diameter, 0.25f);
  EXPECT_FALSE(f.memory.contains(app::toolpath_panel::temp_id(f.state.panel, app::toolpath_panel::ToolSetting::name)))
      << "an edited toolpath keeps its tool in the store, not in the temps";
}

TEST(PendingPicks, ADialogPickIsAlreadyInTheProjectUnit) {
  PickFixture f;
  f.project.unit = Unit::Inch;
  // Takes just the tool out of the entry and so drops its unit flag. The slot then holds a plain
  // ToolInfo and not a recent entry, and its numbers count as being in the unit of the project.
  core::project_store::ToolInfo handed = recent("Eighth", 0.125f, true).tool;
  f.memory.set(app::slots::selected_tool, handed);
  f.take();
  EXPECT_FLOAT_EQ(f.state.tool.diameter, 0.125f);
  // The project is in inches, so the tool must be marked imperial here and in the recent list
  // below, although the pick did not say so.
  EXPECT_TRUE(f.state.tool.display_is_imperial);
  ASSERT_EQ(f.book.settings.recent_tools.size(), 1u);
  EXPECT_TRUE(f.book.settings.recent_tools.front().is_imperial);
}

TEST(PendingPicks, RoughingAndClearancePicksFindTheirSlots) {
  using app::toolpath_panel::Temp;
  using app::toolpath_panel::ToolSetting;
  PickFixture f;
  app::toolpath_panel::store_recent_pick(f.memory, app::slots::selected_roughing_tool,
                                         recent("Rougher", 8.0f, false));
  f.take();
  EXPECT_EQ(f.state.pocket_roughing_tool.name, "Rougher");
  EXPECT_TRUE(app::toolpath_panel::read_temp<bool>(f.memory, f.state.panel, Temp::pocket_roughing_changed, false));
  // A roughing pick raises its own flag and must leave that of the main tool alone.
  EXPECT_FALSE(app::toolpath_panel::read_temp<bool>(f.memory, f.state.panel, Temp::tool_changed, false));

  // Gives the number of extra clearance tools before the pick, the slot asked for, the number
  // afterwards and the tool that should have changed.
  struct Case {
    std::size_t extras_before;
    std::size_t slot;
    std::size_t extras_after;
    std::optional<std::size_t> changed;  // 0: the clearance tool, k: the k-th extra
  };
  // Slot 0 is the clearance tool itself, and slots 1 and 2 replace an existing extra. Slot 2 with
  // one extra adds the second. Slot 5 with none adds just one, as the first, so no gaps appear.
  // Slot 3 with two extras has no place and is dropped.
  const Case cases[] = {{0, 0, 0, 0}, {2, 1, 2, 1}, {2, 2, 2, 2}, {1, 2, 2, 2}, {0, 5, 1, 1}, {2, 3, 2, std::nullopt}};
  for (const Case& c : cases) {
    PickFixture g;
    g.state.toolpath.vcarve_extra_clearance_tools.assign(c.extras_before, app::toolpath_model::ToolInfo{});
    // Kept to show that a dropped pick leaves the whole toolpath untouched, not just its list of
    // extra tools.
    const app::toolpath_model::Toolpath before = g.state.toolpath;
    g.memory.set(app::slots::clearance_tool_slot, c.slot);
    app::toolpath_panel::store_recent_pick(g.memory, app::slots::selected_clearance_tool,
                                           recent("Cleaner", 4.0f, false));
    g.take();
    // The slot number is used up even when the pick is dropped; left behind, it would steer the
    // next one.
    EXPECT_FALSE(g.memory.contains(app::slots::clearance_tool_slot));
    EXPECT_EQ(g.state.toolpath.vcarve_extra_clearance_tools.size(), c.extras_after) << c.slot;
    if (!c.changed) {
      EXPECT_EQ(g.state.toolpath, before) << "slot " << c.slot << " past two extra tools is dropped";
    } else if (*c.changed == 0) {
      EXPECT_EQ(g.state.toolpath.clearance_tool.name, "Cleaner");
    } else {
      // Slots of extra tools count from 1 and the vector from 0.
      EXPECT_EQ(g.state.toolpath.vcarve_extra_clearance_tools[*c.changed - 1].name, "Cleaner") << c.slot;
    }
  }
}

TEST(ToolDetails, LinesFollowTheKindAndTheToolsOwnUnit) {
  // Both kind flags are false below, so the type of the tool alone has to bring the peck lines: no
  // step-over and no feed rate.
  app::toolpath_model::ToolInfo drill;
  drill.tool_type = app::toolpath_model::ToolType::drill;
  drill.display_diameter = 0.25f;
  drill.display_step_down = 0.05f;
  drill.display_plunge_rate = 10.0f;
  drill.display_is_imperial = true;
  EXPECT_EQ(app::toolpath_panel::tool_detail_lines(drill, false, false),
            (std::vector<std::string>{"Type: Drill", "Diameter: \u00d80.2500 in", "Peck Depth: 0.0500 in",
                                      "Plunge Rate: 10.0000 in/min"}));

  app::toolpath_model::ToolInfo mill;  // a 3.175 mm end mill
  // An end mill gets no angle line by its type, so the V-carve flag must be what adds it.
  const std::vector<std::string> on_vcarve = app::toolpath_panel::tool_detail_lines(mill, true, false);
  // Searches for single lines, so that the test does not depend on the other defaults of the tool.
  EXPECT_NE(std::find(on_vcarve.begin(), on_vcarve.end(), "Included Angle: 0.0\u00b0"), on_vcarve.end())
      << "a V-carve shows the V-bit lines for any tool";
  // The step-down keeps its usual name on a V-carve, and a metric tool shows three decimals.
  EXPECT_NE(std::find(on_vcarve.begin(), on_vcarve.end(), "Step Down: 1.000 mm"), on_vcarve.end());
}

// Number and unit are joined without a space, and the caller chooses the decimals.
TEST(TextToolWarnings, TheLabelJoinsNumberAndUnit) {
  EXPECT_EQ(app::toolpath_panel::text_tool_warning(6.0f, 3, "mm"), "Tool diameter 6.000mm may be too large");
}

}  // namespace cnc_section_tests
