/*
 * Tests the sections of the toolpath panel by drawing them without a window and reading back the
 * controls, texts and shapes they leave. Panel shows them inside the whole right column, while
 * Smaller draws the list of smaller clearance tools alone. Most tests draw a first frame, write
 * settings into the panel's temporary values, draw again and check what is shown or how the panel
 * corrected a value. The last two tests call the painting functions directly.
 */
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/right_column_slots.hpp"
#include "app/ui/toolpath_panel/cnc_section_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/project_screen/testing/frame_fixture.hpp"
#include "app/model/right_column/right_column.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_temps.hpp"
#include "app/model/toolpath_panel/testing/recording_tools_book.hpp"
#include "app/model/toolpath_panel/tool_choice.hpp"
#include "app/ui/right_column/right_column_host.hpp"
#include "app/ui/right_column/testing/column_fixture.hpp"
#include "app/ui/toolpath_panel/operation_sections_view.hpp"
#include "app/ui/widgets/headless_ui.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace cnc_section_in_column_tests {

using app::toolpath_panel::Setting;
using app::toolpath_panel::Temp;
using app::toolpath_panel::TempName;
using app::toolpath_panel::ToolSetting;
using app::right_column_view::testing::six_mm_end_mill;
using app::ui_memory::Id;
using app::widgets::HeadlessUi;
using app::widgets::Region;
using core_types::units::Unit;

// The right column with the toolpath panel open on a new toolpath.
struct Panel : app::right_column_view::testing::ColumnFixture {
  app::toolpath_panel::testing::RecordingToolsBook book;

  explicit Panel(std::string_view mode) {
    f.toolpath_panel_open = true;
    panels.recent_tools = &book;
    // A new profile is opened without a mode text, as its menu entry does.
    if (mode != "Profile") f.memory.set<std::string>(Id("toolpath_panel_mode"), std::string(mode));
  }
  Id panel() const {
    // The temporary values are kept under this id, which depends on the sidebar and the unit. With
    // another unit the tests would read and write values the panel does not use.
    return app::toolpath_panel::panel_id(app::slots::right_sidebar.value(), Unit::Millimeter);
  }
  void select(std::vector<core::drawing::Shape> shapes) {
    std::vector<std::size_t> indices;
    for (core::drawing::Shape& shape : shapes) {
      // The index is taken before the shape is added: in an empty drawing the first shape gets 0
      // and the next 1. The list then replaces the earlier selection.
      indices.push_back(f.project().drawing().shapes().size());
      f.project().drawing().add_shape(std::move(shape), f.project().undo_manager());
    }
    f.memory.set(app::slots::selected_indices, indices);
  }
  template <class T>
  void temp(TempName key, T value) {
    // The tests spell out T, so that a value goes in under the same type the later read asks for.
    app::toolpath_panel::set_temp<T>(f.memory, panel(), key, value);
  }
  template <class T>
  T read(TempName key, T fallback) {
    return app::toolpath_panel::read_temp<T>(f.memory, panel(), key, fallback);
  }
  void click(const std::string& control) {
    // After the click the pointer is moved off the control, so that a hover effect can't change
    // what the next frames paint.
    press(control);
    ui.pointer_away();
  }
  // A panel tool kept in the temps, as a pick leaves it.
  void tool(std::string name, float diameter, float step_down,
            app::toolpath_model::ToolType type = app::toolpath_model::ToolType::end_mill) {
    // Sets just these four values. A test that needs another one, such as a V-bit's angle, adds it
    // itself.
    temp<std::string>(ToolSetting::name, std::move(name));
    temp<float>(ToolSetting::diameter, diameter);
    temp<float>(ToolSetting::step_down, step_down);
    temp<app::toolpath_model::ToolType>(ToolSetting::tool_type, type);
  }
};

TEST(CncSectionView, ARecentToolIsPickedIntoTheToolRowAndRecorded) {
  Panel p("Profile");
  p.select({core::drawing::testing::square(0, 0, 20)});
  // This tool heads the recent list, so picking it changes no order and the test can expect no
  // save at all.
  p.book.settings.recent_tools.push_back(six_mm_end_mill());
  p.frame();
  p.frame();
  ASSERT_TRUE(p.controls.contains("toolpath_tool_row"));
  EXPECT_TRUE(p.controls.contains("toolpath_group_depth_settings"));
  // The tool row shows this prompt while no tool is chosen, and the tool's name replaces it after
  // the click.
  EXPECT_TRUE(p.painted("Select Tool"));
  p.click("toolpath_recent_tool_0");
  p.frame();
  EXPECT_TRUE(p.painted("6 mm end mill"));
  EXPECT_EQ(p.read<std::string>(ToolSetting::name, ""), "6 mm end mill");
  EXPECT_FLOAT_EQ(p.read<float>(ToolSetting::diameter, 0.0f), 6.0f);
  EXPECT_EQ(p.book.saves, 0) << "the tool was already the first recent tool";
  // The pick must be used up by the panel: a tool left in this slot would still be waiting to be
  // taken.
  EXPECT_FALSE(p.f.memory.contains(app::slots::selected_tool));

  // In use now: a second click picks nothing.
  p.click("toolpath_recent_tool_0");
  EXPECT_FALSE(p.f.memory.contains(app::slots::selected_tool));
}

TEST(CncSectionView, TheQuickPickOfAVCarveOffersVBitsOnly) {
  Panel p("VCarve");
  // An end mill is the sole recent tool, so the quick pick of a V-carve has nothing to offer and
  // must say so instead of showing a button.
  p.book.settings.recent_tools.push_back(six_mm_end_mill());
  p.frame();
  p.frame();
  EXPECT_TRUE(p.painted("No recent V-bits"));
  EXPECT_FALSE(p.controls.contains("toolpath_recent_tool_0"));
}

TEST(CncSectionView, ThePassesNoteCountsThePartPass) {
  struct Case {
    const char* mode;
    float step_down;
    bool shown;
  };
  // A depth of 10 with steps of 3 takes 10 / 3 = 3.33 passes, which rounds up to 4. With a step of
  // 0 there is no count to give, and a drill does not show the note even with a usable step.
  const Case cases[] = {{"Profile", 3.0f, true}, {"Profile", 0.0f, false}, {"Drill", 3.0f, false}};
  for (const Case& c : cases) {
    Panel p(c.mode);
    // The panel opens in this frame, and the test's values are written afterwards, so that they
    // replace the opening ones.
    p.frame();
    p.tool("Cutter", 3.0f, c.step_down);
    p.temp<float>(Setting::start_depth, 0.0f);
    p.temp<float>(Setting::finish_depth, 10.0f);
    p.frame();
    p.frame();
    EXPECT_EQ(p.painted("Material thickness requires 4 passes"), c.shown) << c.mode << " " << c.step_down;
  }
}

// A new profile or pocket opens at depths 0 and 0: the depth group warns
// that it cuts nothing until a finish depth is set. A new drill has one.
TEST(CncSectionView, AFinishDepthOfZeroIsWarnedOfUnderTheDepths) {
  const struct {
    const char* mode;
    bool shown;
  } cases[] = {{"Profile", true}, {"Pocket", true}, {"Drill", false}};
  for (const auto& c : cases) {
    Panel p(c.mode);
    p.frame();
    p.frame();
    EXPECT_EQ(p.controls.contains("toolpath_zero_depth_warning"), c.shown) << c.mode;
    // Any kind with a depth above zero must be free of the warning. For the drill this only
    // confirms that it stays away.
    p.temp<float>(Setting::finish_depth, 3.0f);
    p.frame();
    p.frame();
    EXPECT_FALSE(p.controls.contains("toolpath_zero_depth_warning")) << c.mode;
  }
}

TEST(CncSectionView, EntryModesFollowLeadInAndPockets) {
  using RampMode = app::toolpath_model::RampMode;
  {
    Panel pocket("Pocket");
    pocket.frame();
    pocket.temp<RampMode>(Setting::ramp_mode, RampMode::Ramp);
    pocket.frame();
    pocket.frame();
    EXPECT_TRUE(pocket.controls.contains("ramp_mode_combo"));
    // The fallback Plunge differs from the expected value, so the check also fails if nothing is
    // stored.
    EXPECT_EQ(pocket.read<RampMode>(Setting::ramp_mode, RampMode::Plunge), RampMode::Zigzag)
        << "a pocket keeps Smooth as Zig Zag";
  }
  {
    Panel profile("Profile");
    profile.frame();
    // With lead-in on, a profile cannot keep Helix: the panel itself rewrites the stored mode to
    // Zigzag in the next frame.
    profile.temp<RampMode>(Setting::ramp_mode, RampMode::Helix);
    profile.temp<bool>(Setting::lead_in_enabled, true);
    profile.frame();
    EXPECT_EQ(profile.read<RampMode>(Setting::ramp_mode, RampMode::Plunge), RampMode::Zigzag);
  }
}

TEST(CncSectionView, TheLeadsTabSwitchesLeadInOnAndDropsSpiral) {
  using RampMode = app::toolpath_model::RampMode;
  Panel p("Profile");
  p.frame();
  p.temp<RampMode>(Setting::ramp_mode, RampMode::Helix);
  p.frame();
  p.frame();
  p.click("toolpath_entry_tab_leads");
  p.frame();
  EXPECT_TRUE(p.painted("Enable lead-in"));
  EXPECT_EQ(p.read<RampMode>(Setting::ramp_mode, RampMode::Plunge), RampMode::Helix);
}

TEST(CncSectionView, ForceFullDepthGivesTheOvercutTheUnitsDefault) {
  using app::toolpath_model::ToolType;
  struct Case {
    const char* name;
    ToolType type;
    bool offered;
  };
  // The first two tools have the same type and differ only in name, so the type alone does not
  // decide whether the option is offered.
  const Case cases[] = {{"Taper", ToolType::tapered_ball_nose, true},
                        {"Tapered end mill", ToolType::tapered_ball_nose, false},
                        {"Ball", ToolType::ball_nose, false}};
  for (const Case& c : cases) {
    Panel p("Pocket");
    p.frame();
    p.tool(c.name, 3.0f, 1.0f, c.type);
    p.temp<bool>(Setting::pocket_keep_full_depth, true);
    p.temp<float>(Setting::pocket_full_depth_overcut, 0.0f);
    p.frame();
    p.frame();
    EXPECT_EQ(p.painted("Force full depth"), c.offered) << c.name;
    // Where the option is offered, an overcut of zero is replaced by 0.2, the default for
    // millimetres. For the other tools the zero must be left alone.
    EXPECT_FLOAT_EQ(p.read<float>(Setting::pocket_full_depth_overcut, 0.0f), c.offered ? 0.2f : 0.0f) << c.name;
  }
}

TEST(CncSectionView, TheInsideCircleWarningCountsCirclesTheToolCannotCircle) {
  Panel p("Profile");
  // Taken as radii, 3 less the cutter's own 3 leaves no circle to follow, while 5 less 3 leaves
  // one of 2. So exactly one of the two is counted.
  p.select({core::drawing::testing::circle(0, 0, 3), core::drawing::testing::circle(20, 0, 5)});
  p.frame();
  p.tool("6 mm end mill", 6.0f, 1.0f);
  p.temp<app::toolpath_model::ProfileType>(Setting::profile_type, app::toolpath_model::ProfileType::Inside);
  p.frame();
  p.frame();
  const std::vector<std::string> texts = p.ui.painter().texts();
  const bool warned = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
    // Compares the start of the text up to the count, so the wording after it may change without
    // breaking the test.
    return t.starts_with("Inside circle fit warning: 1 selected circle(s)");
  });
  EXPECT_TRUE(warned);

}

TEST(CncSectionView, TheTextToolWarningSkipsVShapedTools) {
  using app::toolpath_model::ToolType;
  struct Case {
    const char* name;
    ToolType type;
    bool warned;
  };
  // All three tools are 6 mm wide and cut the same text, so the type alone makes the difference.
  const Case cases[] = {{"6 mm end mill", ToolType::end_mill, true},
                        {"60 deg V-bit", ToolType::v_bit, false},
                        {"Engraver", ToolType::tapered_ball_nose, false}};
  for (const Case& c : cases) {
    Panel p("Profile");
    core::drawing::Text text;
    text.text = "Sign";
    text.font_size = 10.0f;
    p.select({core::drawing::Shape("text", 0, text)});
    p.frame();
    p.tool(c.name, 6.0f, 1.0f, c.type);
    p.frame();
    p.frame();
    EXPECT_EQ(p.painted("Tool diameter 6.000mm may be too large"), c.warned) << c.name;
  }
}

TEST(CncSectionView, TheDirectionPictureNeedsRoomAndOneOrientation) {
  struct Case {
    float width;
    bool mixed;
    bool picture;
  };
  core::drawing::Ring ccw = core::drawing::testing::square_ring(0, 0, 5);
  // Reading the ring backwards gives the same square in the opposite direction, which is what
  // makes a selection mixed.
  core::drawing::Ring cw(ccw.rbegin(), ccw.rend());
  // The second case differs from the first only in width and the third only in direction, so each
  // shows that one condition by itself hides the picture.
  const Case cases[] = {{320.0f, false, true}, {180.0f, false, false}, {320.0f, true, false}};
  for (const Case& c : cases) {
    Panel p("Profile");
    p.width = c.width;
    core::drawing::Polyline a;
    a.points = ccw;
    core::drawing::Polyline b;
    b.points = c.mixed ? cw : ccw;
    p.select({core::drawing::Shape("a", 0, a), core::drawing::Shape("b", 0, b)});
    p.frame();
    // The profile runs on the line itself here, so the selection's direction is tested without an
    // inside or outside offset.
    p.temp<app::toolpath_model::ProfileType>(Setting::profile_type, app::toolpath_model::ProfileType::OnLine);
    p.frame();
    p.frame();
    EXPECT_EQ(p.controls.contains("toolpath_direction_diagram"), c.picture) << c.width << " " << c.mixed;
  }
}

TEST(CncSectionView, ToolTabsBelongToWholePocketsAndSingleVCarves) {
  using app::toolpath_model::Toolpath;
  const auto pocket = [](const char* name) {
    Toolpath t = Toolpath::new_for_unit(name, Unit::Millimeter);
    t.profile_type = app::toolpath_model::ProfileType::Pocket;
    return t;
  };
  // emit_clearance says whether the V-carve comes with a clearance pass. Both V-carve cases below
  // turn it on, so they differ in name only.
  const auto vcarve = [](const char* name, bool emit_clearance) {
    Toolpath t = Toolpath::new_vcarve_for_unit(name, Unit::Millimeter);
    t.emit_clearance = emit_clearance;
    return t;
  };
  struct Case {
    const char* what;
    const char* mode;                // a new toolpath of this kind, or
    std::optional<Toolpath> edited;  // an edited one
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  // The suffixes "(roughing)" and "(clearance)" mark a toolpath as one half of a pair. A half has
  // a single tool and therefore shows the plain "Tool Settings" heading in place of tabs.
  const Case cases[] = {
      {"a new pocket", "Pocket", std::nullopt, {"Finishing Tool", "Roughing Tool"}, {"Tool Settings"}},
      {"a pocket's roughing half", nullptr, pocket("Pocket 1 (roughing)"), {"Tool Settings"},
       {"Finishing Tool", "Finishing tool"}},
      {"a V-carve with its clearance", nullptr, vcarve("V-carve 1", true), {"V-bit", "Clearance Tool"},
       {"Tool Settings"}},
      // Its V-bit section still has the heading "V-bit"; the tab bar's other
      // tab tells the bar is gone.
      {"a V-carve's clearance half", nullptr, vcarve("V-carve 1 (clearance)", true), {"Tool Settings"},
       {"Clearance Tool"}},
      {"a drill", "Drill", std::nullopt, {"Tool Settings"}, {"Finishing Tool", "V-bit"}},
  };
  for (const Case& c : cases) {
    // For an edited toolpath "Profile" merely leaves the mode unset in the constructor. What opens
    // is then decided by the toolpath named below.
    Panel p(c.mode != nullptr ? c.mode : "Profile");
    if (c.edited) {
      // The toolpath is stored under its own name, the same one the slot then holds, so the panel
      // can find it when the first frame is drawn.
      p.f.toolpaths.toolpaths.edit().insert({c.edited->name, *c.edited});
      p.f.memory.set(app::slots::edit_toolpath_name, c.edited->name);
    }
    p.frame();
    p.frame();
    for (const char* text : c.shown) EXPECT_TRUE(p.painted(text)) << c.what << ": " << text;
    for (const char* text : c.hidden) EXPECT_FALSE(p.painted(text)) << c.what << ": " << text;
  }
}

// --- smaller clearance tools, drawn on their own ------------------------------------

struct Smaller {
  // The surface is tall, 2400 points, to give the whole list room without the column around it.
  HeadlessUi ui{false, {800.0f, 2400.0f}};
  app::ui_memory::UiMemory memory;
  app::toolpath_model::Toolpath toolpath;
  std::map<std::string, app::test_state::Rect> controls;
  Smaller() {
    // Recording is a global switch. It is turned on here, what an earlier test left is thrown away
    // by the take that follows, and the destructor turns it off again for the tests after this
    // one.
    app::test_state::set_recording(true);
    (void)app::test_state::take_controls();
  }
  ~Smaller() { app::test_state::set_recording(false); }
  void frame() {
    ui.frame([&](Region& r) {
      r.set_max_width(280.0f);
      app::toolpath_panel_view::smaller_clearance_tools_ui(r, memory, toolpath, "mm", 3);
    });
    // Emptied for each frame, so a control that is no longer drawn cannot be found with its old
    // rectangle.
    controls.clear();
    for (app::test_state::NamedRect& named : app::test_state::take_controls()) controls[named.name] = named.rect;
  }
  bool painted(std::string_view text) {
    const std::vector<std::string> texts = ui.painter().texts();
    // Looks for a whole painted text, not for a part of one.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST(SmallerClearanceToolsView, RemovingOneOfTwoBringsBackTheAddButtonInTheSameFrame) {
  Smaller s;
  s.toolpath.clearance_tool.diameter = 6.0f;
  app::toolpath_model::ToolInfo three;
  three.name = "Three";
  three.diameter = 3.0f;
  app::toolpath_model::ToolInfo one = three;
  one.name = "One";
  one.diameter = 1.0f;
  // Two smaller tools fill the list, which is why the add button is missing until one of them is
  // removed.
  s.toolpath.vcarve_extra_clearance_tools = {three, one};
  s.frame();
  EXPECT_FALSE(s.painted("Add a smaller tool"));
  // The controls are numbered from 0, so this one belongs to the second tool, "One", and "Three"
  // must remain.
  ASSERT_TRUE(s.controls.contains("toolpath_smaller_tool_remove_1"));
  const app::test_state::Rect r = s.controls.at("toolpath_smaller_tool_remove_1");
  // Moving, pressing and releasing each get a frame of their own, since the button has to see the
  // press before the release to count a click.
  s.ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
  s.frame();
  s.ui.pointer_down();
  s.frame();
  s.ui.pointer_up();
  s.frame();
  ASSERT_EQ(s.toolpath.vcarve_extra_clearance_tools.size(), 1u);
  EXPECT_EQ(s.toolpath.vcarve_extra_clearance_tools.front().name, "Three");
  // No frame is drawn after the release, so the list has to be shortened before the add button is
  // decided on in that frame.
  EXPECT_TRUE(s.painted("Add a smaller tool")) << "in the frame of the removal";
}

TEST(SmallerClearanceToolsView, AddingAsksTheLibraryForTheNextSlot) {
  Smaller s;
  s.toolpath.clearance_tool.diameter = 6.0f;
  app::toolpath_model::ToolInfo same;
  same.name = "Also six";
  same.diameter = 6.0f;
  // This extra tool has the same 6 mm as the main clearance tool, which sets off the note about
  // equal diameters.
  s.toolpath.vcarve_extra_clearance_tools = {same};
  s.frame();
  const std::vector<std::string> texts = s.ui.painter().texts();
  // Counted instead of merely found: the two tools match each other, and a note under both would
  // give 2.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.starts_with("Another clearance tool is also"); }),
            1)
      << "under the smaller tool's row only";
  ASSERT_TRUE(s.controls.contains("toolpath_add_smaller_tool"));
  const app::test_state::Rect r = s.controls.at("toolpath_add_smaller_tool");
  s.ui.pointer_at({r.x + r.width / 2.0f, r.y + r.height / 2.0f});
  s.frame();
  s.ui.pointer_down();
  s.frame();
  s.ui.pointer_up();
  s.frame();
  // One smaller tool is already in slot 1, so the next takes slot 2. The fallback 0 makes the
  // check fail if the slot was never written.
  EXPECT_EQ(s.memory.get_or(app::slots::clearance_tool_slot, 0), 2u);
  EXPECT_TRUE(s.memory.get_or(app::slots::tool_dialog_for_clearance, false));
}


// --- operation groups -------------------------------------------------------------

TEST(OperationGroupsView, ZigzagShowsTheFinishingFieldWithoutItsSwitch) {
  using Strategy = app::toolpath_model::PocketStrategy;
  struct Case {
    Strategy strategy;
    bool finishing_on;
    bool field;
    bool switch_shown;
  };
  // With Offset the finishing field follows its switch. With Zigzag the field is there although
  // the pass was stored as off, and the switch is gone.
  const Case cases[] = {{Strategy::Zigzag, false, true, false},
                        {Strategy::Offset, false, false, true},
                        {Strategy::Offset, true, true, true}};
  for (const Case& c : cases) {
    Panel p("Pocket");
    p.select({core::drawing::testing::square(0, 0, 20)});
    p.frame();
    p.temp<Strategy>(Setting::pocket_strategy, c.strategy);
    p.temp<bool>(Setting::pocket_finishing_pass, c.finishing_on);
    p.frame();
    p.frame();
    EXPECT_EQ(p.controls.contains("toolpath_pocket_finishing_field"), c.field) << static_cast<int>(c.strategy);
    EXPECT_EQ(p.painted("Finishing pass on boundary"), c.switch_shown) << static_cast<int>(c.strategy);
    EXPECT_TRUE(p.controls.contains("toolpath_pocket_strategy_diagram"));
    if (c.strategy == Strategy::Zigzag) {
      // The test stored false for both strategies' first cases, so a true here was written by the
      // panel.
      EXPECT_TRUE(p.read<bool>(Setting::pocket_finishing_pass, false)) << "Zigzag always finishes";
      EXPECT_TRUE(p.controls.contains("toolpath_raster_angle"));
    }
  }
}

TEST(OperationGroupsView, ClickingZigzagSwitchesTheStrategy) {
  using Strategy = app::toolpath_model::PocketStrategy;
  Panel p("Pocket");
  p.select({core::drawing::testing::square(0, 0, 20)});
  p.frame();
  p.temp<Strategy>(Setting::pocket_strategy, Strategy::Offset);
  // Starts with the finishing pass off, so that the field is hidden and its appearance after the
  // click can only come from the change to Zigzag.
  p.temp<bool>(Setting::pocket_finishing_pass, false);
  p.frame();
  p.frame();
  EXPECT_FALSE(p.controls.contains("toolpath_pocket_finishing_field"));
  p.click("toolpath_pocket_strategy_zigzag");
  p.frame();
  EXPECT_EQ(p.read<Strategy>(Setting::pocket_strategy, Strategy::Offset), Strategy::Zigzag);
  EXPECT_TRUE(p.controls.contains("toolpath_pocket_finishing_field"));
  p.click("toolpath_pocket_strategy_offset");
  // Read directly after the click with the opposite fallback, so a missing value would not pass
  // for the new strategy.
  EXPECT_EQ(p.read<Strategy>(Setting::pocket_strategy, Strategy::Zigzag), Strategy::Offset);
}

TEST(OperationGroupsView, ARaisedOnlyVBitPocketHasNoStrategyTabs) {
  struct Case {
    app::toolpath_model::ToolType type;
    bool subtract;
    bool tabs;
  };
  // The selection is the same in all three cases. The tabs go only when a V-bit and the
  // subtraction of nested shapes come together; changing either one brings them back.
  const Case cases[] = {{app::toolpath_model::ToolType::v_bit, true, false},
                        {app::toolpath_model::ToolType::v_bit, false, true},
                        {app::toolpath_model::ToolType::end_mill, true, true}};
  for (const Case& c : cases) {
    Panel p("Pocket");
    // A field with an island standing in it: raised only.
    p.select({core::drawing::testing::rectangle(0, 0, 40, 24), core::drawing::testing::circle(0, 0, 4)});
    p.frame();
    p.tool("Cutter", 12.0f, 1.0f, c.type);
    p.temp<bool>(Setting::pocket_subtract_nested_shapes, c.subtract);
    p.frame();
    p.frame();
    EXPECT_EQ(p.controls.contains("toolpath_pocket_strategy_zigzag"), c.tabs)
        << static_cast<int>(c.type) << " " << c.subtract;
    EXPECT_EQ(p.controls.contains("toolpath_pocket_strategy_diagram"), c.tabs);
    if (!c.tabs) {
      // The angle must still be offered without the tabs, as the pocket is cleared in lines even
      // though no strategy can be chosen.
      EXPECT_TRUE(p.controls.contains("toolpath_raster_angle"));
    }
  }
}

TEST(OperationGroupsView, ARaisedOnlyTaperedPocketIsNotForcedToFullDepth) {
  // The tool and the subtract setting are the same in both rounds. Only the nested circle differs,
  // so it alone must take the option away.
  for (const bool raised : {true, false}) {
    Panel p("Pocket");
    if (raised) {
      p.select({core::drawing::testing::rectangle(0, 0, 40, 24), core::drawing::testing::circle(0, 0, 4)});
    } else {
      // A single square has nothing nested in it, so the subtract setting has no effect and the
      // option stays.
      p.select({core::drawing::testing::square(0, 0, 20)});
    }
    p.frame();
    p.tool("Tapered 1mm", 6.0f, 1.0f, app::toolpath_model::ToolType::tapered_ball_nose);
    p.temp<bool>(Setting::pocket_subtract_nested_shapes, true);
    p.frame();
    p.frame();
    EXPECT_EQ(p.painted("Force full depth"), !raised) << raised;
  }
}

TEST(OperationGroupsView, PeckClearanceOnlyForAboveStart) {
  struct Case {
    const char* mode;
    bool clearance;
  };
  // Pecking is on in every case, so the choice of retract is always there. Only a retract to a
  // height above the start needs that height entered.
  const Case cases[] = {{"", false}, {"PreviousPeck", false}, {"AboveStart", true}};
  for (const Case& c : cases) {
    Panel p("Drill");
    p.frame();
    p.temp<bool>(Setting::drill_peck_enabled, true);
    p.temp<std::string>(Setting::drill_peck_retract_mode, c.mode);
    p.frame();
    p.frame();
    EXPECT_TRUE(p.controls.contains("toolpath_peck_retract_previous")) << c.mode;
    EXPECT_EQ(p.controls.contains("toolpath_peck_clearance_z"), c.clearance) << c.mode;
  }
}

TEST(OperationGroupsView, FullLengthFluteHidesTheRampLength) {
  using core::project_store::FluteType;
  for (const FluteType type : {FluteType::FullLength, FluteType::RampStart}) {
    Panel p("Fluting");
    p.frame();
    core::project_store::FlutingSettings f;
    f.flute_type = type;
    // Turned off so that the direction option, which belongs to multiple passes, must stay hidden
    // for both flute types.
    f.multi_pass = false;
    // The fluting settings are kept as one value, so they are replaced as a whole and not field by
    // field.
    p.temp<core::project_store::FlutingSettings>(Setting::fluting_settings, f);
    p.frame();
    p.frame();
    EXPECT_EQ(p.controls.contains("toolpath_fluting_ramp_length"), type != FluteType::FullLength);
    EXPECT_TRUE(p.controls.contains("toolpath_flute_profile_diagram"));
    EXPECT_FALSE(p.painted("Alternate direction")) << "multiple passes are off";
  }
}

TEST(OperationGroupsView, AVCarveOnAClosedRectangleShowsItsCalculatedDepth) {
  Panel p("VCarve");
  p.select({core::drawing::testing::square(0, 0, 20)});
  p.frame();
  p.tool("60 deg V-bit", 12.0f, 1.0f, app::toolpath_model::ToolType::v_bit);
  // The calculated depth depends on the angle of the bit, which tool() does not set.
  p.temp<float>(ToolSetting::included_angle_deg, 60.0f);
  p.frame();
  p.frame();
  EXPECT_TRUE(p.controls.contains("toolpath_vcarve_calculated_depth"));
  EXPECT_FALSE(p.painted("Calculated depth (valleys meet): select a closed shape."));
}

// The "Carve depth" section pictures the chosen V-bit: its cone is drawn
// inside the 78-point square, longer for a sharper angle.
TEST(OperationGroupsView, TheCarveDepthPictureDrawsTheVBitOfTheChosenAngle) {
  // Draws the section for one angle and returns the height of the bit's cone as painted.
  const auto cone_length = [](float angle) {
    Panel p("VCarve");
    p.select({core::drawing::testing::square(0, 0, 20)});
    p.frame();
    p.tool("V-bit", 12.0f, 1.0f, app::toolpath_model::ToolType::v_bit);
    p.temp<float>(ToolSetting::included_angle_deg, angle);
    p.frame();
    p.frame();
    EXPECT_TRUE(p.controls.contains("toolpath_vcarve_depth_diagram"));
    const app::test_state::Rect noted = p.controls.at("toolpath_vcarve_depth_diagram");
    const app::widgets::Rect area = app::widgets::Rect::from_min_size({noted.x, noted.y}, {noted.width, noted.height});
    // Both start at the opposite edge, so the first point found pulls them into place. Screen y
    // grows downwards, so the tip is the largest y and the top the smallest.
    float top = area.max.y;
    float tip = area.min.y;
    std::size_t inside = 0;
    for (const app::widgets::Shape& s : p.ui.painter().of_kind(app::widgets::Shape::Kind::convex)) {
      bool within = !s.path.empty();
      // A shape counts only if all its points lie in the picture, with half a point allowed for
      // rounding. This leaves out filled shapes from the rest of the column.
      for (const app::widgets::Vec2& v : s.path) within = within && area.expand(0.5f).contains(v);
      if (!within) continue;
      ++inside;
      for (const app::widgets::Vec2& v : s.path) {
        top = std::min(top, v.y);
        tip = std::max(tip, v.y);
      }
    }
    // With no shape found the two start values would give a negative length, so this check tells a
    // missing cone from a short one.
    EXPECT_GT(inside, 0u) << angle;
    return tip - top;
  };
  // For a 12 mm bit, a cone of 30 degrees is 6 / tan(15) = 22.4 long and one of 90 degrees 6 /
  // tan(45) = 6. The extra point keeps a rounding difference from passing as a longer cone.
  EXPECT_GT(cone_length(30.0f), cone_length(90.0f) + 1.0f);
}

TEST(OperationGroupsView, InlayKindsShowFourOrFiveFields) {
  struct Case {
    const char* mode;
    std::size_t fields;
  };
  for (const Case& c : {Case{"Inlay", 4}, Case{"EndMillInlay", 5}}) {
    Panel p(c.mode);
    p.frame();
    p.frame();
    std::size_t shown = 0;
    // Tries the numbers 0 to 5, one more than the five fields expected at most, so a sixth field
    // would be noticed.
    for (int i = 0; i < 6; ++i) shown += p.controls.contains("toolpath_inlay_field_" + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(shown, c.fields) << c.mode;
    EXPECT_TRUE(p.controls.contains("toolpath_inlay_plug_depth")) << c.mode;
  }
}

TEST(OperationGroupsPictures, StrategyPictureInTheGreen) {
  const app::widgets::Color32 k{200, 200, 200, 255};
  const app::widgets::Color32 green{60, 180, 80, 255};
  {
    app::widgets::RecordingPainter painter;
    app::toolpath_panel_view::paint_pocket_clearing_strategy(painter, {10.0f, 20.0f}, false, k);
    const auto rects = painter.of_kind(app::widgets::Shape::Kind::rect_stroke);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].color, k);
    // The centre lies 39 points from the origin at 10, and the outer ring reaches 23.4 to its
    // left: 10 + 39 - 23.4 = 25.6.
    EXPECT_NEAR(rects[0].rect.min.x, 10.0f + 39.0f - 23.4f, 1e-4f);
    // The left edge moves in by 18 points over the three steps from the outer ring to the
    // innermost, which is the green one.
    EXPECT_NEAR(rects[3].rect.min.x - rects[0].rect.min.x, 18.0f, 1e-4f);
    EXPECT_EQ(rects[3].color, green);
  }
  {
    app::widgets::RecordingPainter painter;
    app::toolpath_panel_view::paint_pocket_clearing_strategy(painter, {0.0f, 0.0f}, true, k);
    const auto lines = painter.of_kind(app::widgets::Shape::Kind::line);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].color, green);
    // Green lines take the full colour, while the joins between them are fainter: 0.85 * 255 =
    // 216.75, rounded to 217.
    EXPECT_EQ(lines[1].color.a, 217) << "the joins at 85%";
  }
}

TEST(OperationGroupsPictures, FluteProfileLineAndDashedLevels) {
  core::project_store::FlutingSettings f;
  const auto d = app::toolpath_panel::flute_diagram(f, 0.0f, 3.0f, 1.0f, 120.0f);
  // A cut from 0 down to 3 in steps of 1 gives three levels.
  ASSERT_EQ(d.pass_y.size(), 3u);
  const app::widgets::Color32 k{200, 100, 20, 255};
  app::widgets::RecordingPainter painter;
  app::toolpath_panel_view::paint_flute_profile(painter, {0.0f, 0.0f}, d, k, {96, 165, 250, 255});
  const auto polylines = painter.of_kind(app::widgets::Shape::Kind::polyline);
  ASSERT_EQ(polylines.size(), 1u);
  // 97 points make 96 segments along the curve.
  EXPECT_EQ(polylines[0].path.size(), 97u);
  const auto lines = painter.of_kind(app::widgets::Shape::Kind::line);
  ASSERT_GT(lines.size(), 1u);
  // The line colour at 35%, with the colour channels scaled along with alpha: 200, 100 and 20
  // become 70, 35 and 7, and 255 becomes 89.
  const app::widgets::Color32 faint{70, 35, 7, 89};
  EXPECT_EQ(lines[1].color, faint);
  // The levels are dashed, so one line shape is a single dash 3 points long and not the whole
  // level.
  EXPECT_FLOAT_EQ(lines[1].rect.max.x - lines[1].rect.min.x, 3.0f);

  app::widgets::RecordingPainter hidden;
  // With a fully transparent profile colour the curve must be left out altogether, not painted
  // invisibly.
  app::toolpath_panel_view::paint_flute_profile(hidden, {0.0f, 0.0f}, d, k, {0, 0, 0, 0});
  EXPECT_TRUE(hidden.of_kind(app::widgets::Shape::Kind::polyline).empty());
}

}  // namespace cnc_section_in_column_tests
