/*
 * Checks that toolpaths and tools keep their meaning between the interface's record and the
 * project's stored form. Tables of cases cover the texts of the settings, the kinds, the laser's
 * labels, the tool rules and the tool's own unit. The generated part stores random records of five
 * kinds, reads them back and compares whole records. For that to hold, the generator sets only
 * what a kind brings back and leaves the rest as a load or a new laser gives it.
 */
#include "app/model/toolpath_model/toolpath_conversion.hpp"

#include <gtest/gtest.h>

#include <random>
#include <variant>

namespace app::toolpath_model {
namespace toolpath_conversion_tests {

namespace ps = core::project_store;
using core_types::machine::CutThrough;
using core_types::machine::RasterEngrave;
using core_types::units::Unit;

// Adds no tool-unit entry, so a tool's unit follows from the project's unit and the tool's name
// until a test adds one.
ps::Project project_in(Unit unit) {
  ps::Project project;
  project.unit = unit;
  return project;
}

// Stores the record and reads it again under its own name, so a tool-unit entry in the project
// must be filed under `t.name` to take effect.
Toolpath back(const Toolpath& t, const ps::Project& project) {
  return sidebar_toolpath_from_project(t.name, project_toolpath_from_ui(t), project);
}

// The kind must match: `std::get` throws on another one and the test fails. The result refers into
// `s`, so with a temporary it has to be used within the same expression.
template <class P>
const P& params(const ps::Toolpath& s) {
  return std::get<P>(s.params);
}

// ---------------------------------------------------------------------------
// Texts of the enumerated settings.

TEST(ToolpathConversion, ProfileSideTexts) {
  const ps::Project mm = project_in(Unit::Millimeter);
  const struct {
    ProfileType side;
    const char* text;
  } sides[] = {{ProfileType::Inside, "Inside"},
               {ProfileType::Outside, "Outside"},
               {ProfileType::OnLine, "On-line"},
               {ProfileType::Pocket, "Pocket"}};
  // Each side is checked both ways, its exact text on the way out and the side it reads back as.
  for (const auto& c : sides) {
    Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
    t.profile_type = c.side;
    EXPECT_EQ(params<ps::CncParams>(project_toolpath_from_ui(t)).profile_type, c.text);
    EXPECT_EQ(back(t, mm).profile_type, c.side) << c.text;
  }

  // Reading ignores case, and a text that names no side, such as "Sideways", falls back to the
  // line itself.
  const struct {
    const char* stored;
    ProfileType side;
  } readings[] = {{"INSIDE", ProfileType::Inside},   {"outside", ProfileType::Outside}, {"pocket", ProfileType::Pocket},
                  {"Sideways", ProfileType::OnLine}, {"", ProfileType::OnLine},       {"on-line", ProfileType::OnLine}};
  for (const auto& c : readings) {
    // Made afresh for each text, and only the side's text is changed, so nothing carries over
    // between cases.
    ps::Toolpath s = project_toolpath_from_ui(Toolpath::new_for_unit("P", Unit::Millimeter));
    std::get<ps::CncParams>(s.params).profile_type = c.stored;
    EXPECT_EQ(sidebar_toolpath_from_project("P", s, mm).profile_type, c.side) << c.stored;
  }
}

// The stored side says "Outside", yet the inlay beside it decides: the load sets the pocket after
// it has read the text, and the inlay itself comes back unchanged.
TEST(ToolpathConversion, AnInlayIsAPocketWhateverItsTextSays) {
  ps::Toolpath s = project_toolpath_from_ui(Toolpath::new_for_unit("I", Unit::Millimeter));
  std::get<ps::CncParams>(s.params).profile_type = "Outside";
  s.inlay = ps::InlayToolpath{};
  const Toolpath t = sidebar_toolpath_from_project("I", s, project_in(Unit::Millimeter));
  EXPECT_EQ(t.profile_type, ProfileType::Pocket);
  EXPECT_EQ(t.inlay, s.inlay);
}

// Each row sets four texts at once and checks the four choices read from them. Whole words count:
// "climbing" is not climb, and "3 d" is not the 3D tab style although "3D" and "three-d" are.
// Unknown texts have fixed fallbacks, such as "sideways" for a plunge and "raster" for zigzag.
TEST(ToolpathConversion, OtherSettingTexts) {
  const ps::Project mm = project_in(Unit::Millimeter);
  ps::Toolpath s = project_toolpath_from_ui(Toolpath::new_for_unit("P", Unit::Millimeter));
  // Refers into `s.params`, so it stays good only while `s` keeps these parameters; the loop
  // changes the texts in place and never assigns new ones.
  auto& p = std::get<ps::CncParams>(s.params);
  const struct {
    const char* milling;
    const char* strategy;
    const char* ramp;
    const char* tab_style;
    MillingDirection direction;
    PocketStrategy pocket;
    RampMode mode;
    CncTabStyle style;
  } cases[] = {
      {"CLIMB", "offset", "Helix", "three-d", MillingDirection::Climb, PocketStrategy::Offset, RampMode::Helix,
       CncTabStyle::ThreeD},
      {"Conventional", "Spiral", "zig zag", "3D", MillingDirection::Conventional, PocketStrategy::Offset,
       RampMode::Zigzag, CncTabStyle::ThreeD},
      {"", "", "linear", "Regular", MillingDirection::Conventional, PocketStrategy::Zigzag, RampMode::Ramp,
       CncTabStyle::Regular},
      {"climbing", "raster", "sideways", "3 d", MillingDirection::Conventional, PocketStrategy::Zigzag,
       RampMode::Plunge, CncTabStyle::Regular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milling);
    p.milling_direction = c.milling;
    p.pocket_strategy = c.strategy;
    p.ramp_mode = c.ramp;
    s.cnc_tab_style = c.tab_style;
    const Toolpath t = sidebar_toolpath_from_project("P", s, mm);
    EXPECT_EQ(t.milling_climb, c.direction);
    EXPECT_EQ(t.pocket_strategy_zigzag, c.pocket);
    EXPECT_EQ(t.ramp_mode, c.mode);
    EXPECT_EQ(t.cnc_tab_style_3d, c.style);
  }
}

// ---------------------------------------------------------------------------
// Kinds.

TEST(ToolpathConversion, VcarveWithoutClearance) {
  Toolpath t = Toolpath::new_vcarve_for_unit("V", Unit::Inch);
  t.clearance_enabled = false;
  t.clearance_tool.diameter = 0.5f;
  t.pocket_subtract_nested_shapes = true;
  t.vcarve_extra_clearance_tools.push_back(ToolInfo{});
  const ps::Toolpath s = project_toolpath_from_ui(t);
  EXPECT_FALSE(params<ps::VCarveParams>(s).clearance_tool);
  EXPECT_FALSE(params<ps::VCarveParams>(s).pocket_subtract_nested_shapes);

  const Toolpath read = sidebar_toolpath_from_project("V", s, project_in(Unit::Inch));
  EXPECT_EQ(read.clearance_tool, ToolInfo::new_for_unit(Unit::Inch));
  EXPECT_TRUE(read.vcarve_extra_clearance_tools.empty());
  EXPECT_TRUE(read.is_vcarve());

  // The same record with only the switch turned on now stores the tool, which shows that the
  // switch alone decides.
  t.clearance_enabled = true;
  const ps::Toolpath with = project_toolpath_from_ui(t);
  ASSERT_TRUE(params<ps::VCarveParams>(with).clearance_tool);
  EXPECT_EQ(params<ps::VCarveParams>(with).clearance_tool->diameter, 0.5f);
}

// The feed of 300 and the step-over of 2 are stored as 0, while the step-down of 1.5 stays. The
// tab switch is written out for a drill but not read back.
TEST(ToolpathConversion, DrillsStoreNoFeedAndReadBackWithoutTabs) {
  Toolpath t = Toolpath::new_drill_for_unit("D", Unit::Millimeter);
  t.tool.feed_rate = 300.0f;
  t.tool.step_over = 2.0f;
  t.tool.step_down = 1.5f;
  t.cnc_tabs_enabled = true;
  t.emit_clearance = false;
  const ps::Toolpath s = project_toolpath_from_ui(t);
  EXPECT_EQ(params<ps::DrillParams>(s).tool.feed_rate, 0.0f);
  EXPECT_EQ(params<ps::DrillParams>(s).tool.step_over, 0.0f);
  EXPECT_EQ(params<ps::DrillParams>(s).tool.step_down, 1.5f);
  EXPECT_TRUE(s.cnc_tabs_enabled);

  const Toolpath read = sidebar_toolpath_from_project("D", s, project_in(Unit::Millimeter));
  EXPECT_TRUE(read.is_drill());
  // Set to false before storing; a drill's load fixes it to true.
  EXPECT_TRUE(read.emit_clearance);
  EXPECT_FALSE(read.cnc_tabs_enabled);
  // The stored tool has nothing that says drill, so this kind can only come from the hint the load
  // passes.
  EXPECT_EQ(read.tool.tool_type, ToolType::drill);
}

// Only `machining` differs between the rows, on a record otherwise made as a profile, so the
// stored kind must follow from that field and no other.
TEST(ToolpathConversion, MachiningNamesTheStoredKind) {
  using toolpath_model::Machining;
  const struct {
    Machining machining;
    std::string_view stored;
  } cases[] = {{Machining::laser, "Laser"}, {Machining::fluting, "Fluting"}, {Machining::drill, "Drill"},
               {Machining::vcarve, "VCarve"}, {Machining::mill, "CNC"}};
  for (const auto& c : cases) {
    Toolpath t = Toolpath::new_for_unit("K", Unit::Millimeter);
    t.machining = c.machining;
    EXPECT_EQ(ps::kind_name(project_toolpath_from_ui(t).params), c.stored);
    EXPECT_EQ(back(t, project_in(Unit::Millimeter)).machining, c.machining) << c.stored;
  }
}

// The operation can tell only a raster from a cut, so the label is stored beside it. The cases are
// an image, a line, a label outside the known ones and a stored toolpath without a label.
TEST(ToolpathConversion, LaserLabels) {
  const ps::Project mm = project_in(Unit::Millimeter);
  Toolpath image = Toolpath::new_laser("I", "Image");
  image.laser_raster_line_spacing = 0.2f;
  image.laser_raster_angle = 45.0f;
  const ps::Toolpath stored = project_toolpath_from_ui(image);
  EXPECT_EQ(params<ps::LaserParams>(stored).operation, (core_types::machine::LaserOperation{RasterEngrave{0.2f, 45.0f}}));
  EXPECT_EQ(stored.laser_ui_operation, "Image");
  EXPECT_EQ(back(image, mm).laser_ui_operation, "Image");

  Toolpath line = Toolpath::new_laser("L", "Line");
  line.laser_raster_line_spacing = 0.3f;
  line.laser_raster_angle = 30.0f;
  // The cut has no room for the spacing of 0.3 and the angle of 30, which is why the load's 0.1
  // and 0 are expected below.
  EXPECT_TRUE(std::holds_alternative<CutThrough>(params<ps::LaserParams>(project_toolpath_from_ui(line)).operation));
  const Toolpath line_back = back(line, mm);
  EXPECT_EQ(line_back.laser_raster_line_spacing, 0.1f);
  EXPECT_EQ(line_back.laser_raster_angle, 0.0f);

  // A label the panel never wrote is a line cut, never a failure.
  Toolpath odd = Toolpath::new_laser("O", "Engrave deeply");
  // The unknown label picks the cut but is itself stored as it stands, so it comes back word for
  // word.
  const ps::Toolpath odd_stored = project_toolpath_from_ui(odd);
  EXPECT_TRUE(std::holds_alternative<CutThrough>(params<ps::LaserParams>(odd_stored).operation));
  EXPECT_EQ(back(odd, mm).laser_ui_operation, "Engrave deeply");

  // Without a stored label the operation names it.
  ps::Toolpath unlabelled = stored;
  // Taking the label off the stored image leaves a raster operation, whose own label is "Fill".
  unlabelled.laser_ui_operation.reset();
  EXPECT_EQ(sidebar_toolpath_from_project("I", unlabelled, mm).laser_ui_operation, "Fill");
  // Only a laser toolpath keeps a label.
  EXPECT_FALSE(project_toolpath_from_ui(Toolpath::new_for_unit("P", Unit::Millimeter)).laser_ui_operation);
}

// A companion takes the laser values, the picked-region switch and the laser tab points from the
// stored toolpath. The record sets a tab length of 3 and the "layers" mode as well, to show that
// these two do not come over.
TEST(ToolpathConversion, LaserCompanionOfARasterImage) {
  Toolpath image = Toolpath::new_laser("Photo", "Image");
  image.power = 55.0f;
  image.cnc_tab_length = 3.0f;
  image.vector_selection_mode = "layers";
  image.pocket_manual_tune = true;
  image.laser_tabs_manual = {{1.0f, 2.0f}};
  const ps::Toolpath stored = project_toolpath_from_ui(image);
  const std::optional<Toolpath> companion = sidebar_laser_toolpath_from_core(stored);
  ASSERT_TRUE(companion);
  EXPECT_EQ(companion->laser_ui_operation, "Image");
  EXPECT_EQ(companion->power, 55.0f);
  EXPECT_TRUE(companion->pocket_manual_tune);
  EXPECT_EQ(companion->laser_tabs_manual, image.laser_tabs_manual);
  // The CNC tab fields and the selection mode stay as a new laser has them.
  EXPECT_EQ(companion->cnc_tab_length, 10.0f);
  EXPECT_EQ(companion->vector_selection_mode, "manual");

  // Another kind gives no companion at all, not a default laser.
  EXPECT_FALSE(sidebar_laser_toolpath_from_core(project_toolpath_from_ui(Toolpath::new_for_unit("P", Unit::Millimeter))));
}

// The first call stores the record's own text. The second is given another text while the record
// still holds the first, so it shows that the argument wins.
TEST(ToolpathConversion, BodyTakenOverOrCopied) {
  Toolpath t = Toolpath::new_for_unit("P", Unit::Millimeter);
  t.gcode = "G1 X1\n";
  EXPECT_EQ(project_toolpath_from_ui(t).gcode, "G1 X1\n");
  const core_types::SharedText fresh("G1 X2\n");
  const ps::Toolpath s = core_toolpath_from_sidebar_with_gcode(t, fresh);
  // Asks for the same buffer and not just equal text, so a conversion that copied the characters
  // would fail here.
  EXPECT_TRUE(s.gcode.shares_buffer_with(fresh));
}

// ---------------------------------------------------------------------------
// Tools.

TEST(ToolConversion, ToTheProject) {
  struct Case {
    const char* what;
    const char* name;
    ToolType type;
    float angle;
    float shown_angle;
    float clearance_step_over;
    float stored_angle;
    float stored_clearance;
    bool ball_nose;
  };
  // The two escaped bytes are the degree sign in UTF-8. The space after them matters: a hex escape
  // runs on through any hex digits that follow it.
  const Case cases[] = {
      {"a V-bit by its name", "60\xC2\xB0 V bit", ToolType::end_mill, 0.0f, 0.0f, 0.0f, 60.0f, 1.2f, false},
      {"no angle anywhere", "V-bit", ToolType::v_bit, 0.0f, 0.0f, 0.0f, 90.0f, 1.2f, false},
      {"the shown angle", "Engraver", ToolType::v_bit, 0.0f, 30.0f, 0.5f, 30.0f, 0.5f, false},
      {"tapered", "Taper", ToolType::tapered_ball_nose, 20.0f, 0.0f, 0.0f, 20.0f, 1.2f, true},
      {"named an end mill", "V-bit end mill", ToolType::v_bit, 60.0f, 60.0f, 1.0f, 0.0f, 0.0f, false},
      {"tapered named an end mill", "Tapered end mill", ToolType::tapered_ball_nose, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f,
       false},
      {"ball nose by name", "Ballnose 6", ToolType::end_mill, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},
      {"ball nose by kind", "Six", ToolType::ball_nose, 10.0f, 0.0f, 1.0f, 0.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolInfo tool;
    tool.name = c.name;
    tool.diameter = 6.0f;
    tool.tool_type = c.type;
    tool.included_angle_deg = c.angle;
    tool.display_included_angle_deg = c.shown_angle;
    tool.clearance_step_over = c.clearance_step_over;
    tool.tip_diameter = 0.2f;
    const ps::ToolInfo stored = core_tool_from_sidebar(tool);
    EXPECT_EQ(stored.included_angle_deg, c.stored_angle);
    EXPECT_EQ(stored.clearance_step_over, c.stored_clearance);
    // In these rows a stored angle above zero marks the V-bits, and only they keep the tip
    // diameter.
    EXPECT_EQ(stored.tip_diameter, c.stored_angle > 0.0f ? 0.2f : 0.0f);
    EXPECT_EQ(stored.ball_nose, c.ball_nose);
    // No row is a drill, so the feed has to pass through unchanged.
    EXPECT_EQ(stored.feed_rate, tool.feed_rate);
  }
}

// Each row pairs what a stored tool can tell (name, ball flag, angle) with a hint and names the
// kind expected. The hint stands where the stored data does not decide, and also where a name like
// an end mill's cancels the angle, as in "Ball end mill" at 15 degrees.
TEST(ToolConversion, FromTheProject) {
  struct Case {
    const char* what;
    const char* name;
    bool ball_nose;
    float angle;
    ToolType hint;
    ToolType type;
  };
  const Case cases[] = {
      {"flat takes the hint", "Flat", false, 0.0f, ToolType::drill, ToolType::drill},
      {"angle makes a V-bit", "Flat", false, 60.0f, ToolType::end_mill, ToolType::v_bit},
      {"named V-bit", "vbit", false, 0.0f, ToolType::end_mill, ToolType::v_bit},
      {"end mill name keeps the hint", "V-bit end mill", false, 60.0f, ToolType::end_mill, ToolType::end_mill},
      {"ball with an angle is tapered", "Taper", true, 15.0f, ToolType::end_mill, ToolType::tapered_ball_nose},
      {"ball named V-bit", "V-bit", true, 0.0f, ToolType::end_mill, ToolType::v_bit},
      {"ball", "Round", true, 0.0f, ToolType::end_mill, ToolType::ball_nose},
      {"ball under a drill hint", "Round", true, 0.0f, ToolType::drill, ToolType::drill},
      {"ball end mill with angle", "Ball end mill", true, 15.0f, ToolType::v_bit, ToolType::v_bit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ps::ToolInfo stored;
    stored.name = c.name;
    stored.ball_nose = c.ball_nose;
    stored.included_angle_deg = c.angle;
    // The project's and the tool's unit are the same with a factor of 1, so that only the kind is
    // under test.
    EXPECT_EQ(sidebar_tool_from_core(stored, false, false, c.hint, 1.0f).tool_type, c.type);
  }
}

// Four steps on one tool: nothing stored gives 0.2 * 10 = 2, a stored 0.5 is kept, and with
// diameter and step-over both zero the floor of 0.0001 applies. Renamed "Flat" it is no V-bit any
// more and its 0.5 is dropped.
TEST(ToolConversion, ClearanceStepOverOfAStoredVbit) {
  ps::ToolInfo stored;
  stored.name = "V-bit";
  stored.diameter = 10.0f;
  EXPECT_EQ(sidebar_tool_from_core(stored, false, false, ToolType::v_bit, 1.0f).clearance_step_over, 2.0f);
  stored.clearance_step_over = 0.5f;
  EXPECT_EQ(sidebar_tool_from_core(stored, false, false, ToolType::v_bit, 1.0f).clearance_step_over, 0.5f);
  stored.clearance_step_over = 0.0f;
  stored.diameter = 0.0f;
  EXPECT_EQ(sidebar_tool_from_core(stored, false, false, ToolType::v_bit, 1.0f).clearance_step_over, 0.0001f);
  stored.name = "Flat";
  stored.clearance_step_over = 0.5f;
  EXPECT_EQ(sidebar_tool_from_core(stored, false, false, ToolType::end_mill, 1.0f).clearance_step_over, 0.0f);
}

// The main values must come through unscaled and only the shown copies change. In a millimetre
// project an inch tool of 6.35 shows as 6.35 * 0.03937008, about 0.25; in an inch project a
// millimetre tool of 6.35 shows as 161.29.
TEST(ToolConversion, TheToolsOwnUnit) {
  struct Case {
    const char* what;
    Unit project;
    const char* name;
    // Empty means that the project has no entry for the toolpath, which is not the same as an
    // entry saying false: that one overrides the inch mark.
    std::optional<bool> entry;
    bool tool_inch;
    float factor;
  };
  const Case cases[] = {
      {"inch mark in a mm project", Unit::Millimeter, "1/4\" end mill", std::nullopt, true, 0.03937008f},
      {"plain name in a mm project", Unit::Millimeter, "6mm end mill", std::nullopt, false, 1.0f},
      {"the entry wins over the mark", Unit::Millimeter, "1/4\" end mill", false, false, 1.0f},
      {"an inch project", Unit::Inch, "Flat", std::nullopt, true, 1.0f},
      {"a mm tool in an inch project", Unit::Inch, "Flat", false, false, 25.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ps::Project project = project_in(c.project);
    // "P" is also the toolpath's name, under which `back` has the load look the entry up.
    if (c.entry) project.toolpath_tool_is_imperial()["P"] = *c.entry;
    Toolpath t = Toolpath::new_for_unit("P", c.project);
    t.tool.name = c.name;
    t.tool.diameter = 6.35f;
    t.tool.step_down = 2.0f;
    const Toolpath read = back(t, project);
    EXPECT_EQ(read.tool.is_imperial, c.project == Unit::Inch);
    EXPECT_EQ(read.tool.display_is_imperial, c.tool_inch);
    EXPECT_EQ(read.tool.diameter, 6.35f);
    EXPECT_EQ(read.tool.display_diameter, 6.35f * c.factor);
    EXPECT_EQ(read.tool.display_step_down, 2.0f * c.factor);
    // A CNC toolpath stores no clearance tool, so this one is the default of the project's unit
    // and the entry for the main tool does not touch it.
    EXPECT_EQ(read.clearance_tool.display_is_imperial, c.project == Unit::Inch) << "not stored: the unit default";
  }
}

// ---------------------------------------------------------------------------
// Round trip of generated records: every field a kind stores comes back.

class Generator {
 public:
  // Each value comes from this one generator in turn, so a draw added or moved changes the records
  // drawn after it.
  explicit Generator(unsigned seed) : random_(seed) {}

  // Steps of 1/16 from 0 to 250, which a float holds exactly, so a value that is only copied
  // compares equal.
  float length() { return static_cast<float>(pick(0, 4000)) * 0.0625f; }
  // The signed counterpart, in steps of 1/8 from -500 to 500, for depths, angles and coordinates.
  float any() { return static_cast<float>(pick(-4000, 4000)) * 0.125f; }
  bool flag() { return pick(0, 1) == 1; }
  std::uint32_t count() { return static_cast<std::uint32_t>(pick(0, 50)); }
  // Both ends are included, and `lo` must not be above `hi`.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  template <class T>
  const T& one_of(std::initializer_list<T> values) {
    // The last index is the size less one because `pick` includes its upper end; the list must not
    // be empty. The reference points into the caller's list, which ends with the calling
    // expression, so callers copy the value at once.
    return values.begin()[pick(0, static_cast<int>(values.size()) - 1)];
  }

  std::vector<TabPoint> points() {
    std::vector<TabPoint> out(static_cast<std::size_t>(pick(0, 3)));
    for (auto& p : out) p = {any(), any()};
    return out;
  }

  // A tool as it reads back from the project: its kind agrees with its
  // stored data, its display copies are its values in its own unit.
  ToolInfo tool(std::initializer_list<ToolType> kinds, bool project_inch, bool tool_inch) {
    ToolInfo t;
    t.tool_type = one_of(kinds);
    // The names have to agree with the kind. "Engraver" and "Tapered" say nothing themselves and
    // rely on the angle set below, "Round" on the ball flag, and the drill on the hint its
    // toolpath's load gives.
    switch (t.tool_type) {
      case ToolType::end_mill: t.name = one_of({"Flat 6", "Upcut end mill", ""}); break;
      case ToolType::ball_nose: t.name = one_of({"Ball nose 3", "Round"}); break;
      case ToolType::v_bit: t.name = one_of({"V-bit", "Engraver", "90\xC2\xB0 vcarve"}); break;
      case ToolType::tapered_ball_nose: t.name = "Tapered"; break;
      case ToolType::drill: t.name = "Drill 3"; break;
    }
    t.manufacturer = one_of({"", "Maker"});
    // The added 1/16 keeps the diameter above zero.
    t.diameter = length() + 0.0625f;
    // A drill stores 0 for feed and step-over, so another value here could not come back.
    t.feed_rate = t.tool_type == ToolType::drill ? 0.0f : length();
    t.step_over = t.tool_type == ToolType::drill ? 0.0f : length();
    t.step_down = length();
    t.plunge_rate = length();
    t.spindle_speed = static_cast<float>(pick(0, 30000));
    t.tool_number = count();
    t.is_group = flag();
    const bool vbit = t.tool_type == ToolType::v_bit || t.tool_type == ToolType::tapered_ball_nose;
    if (vbit) {
      // At least 1 degree, so that the angle always counts as set.
      t.included_angle_deg = static_cast<float>(pick(1, 170));
      t.tip_diameter = length();
      // Never zero for a V-bit: at or below 0.0001 the conversion would put a fifth of the
      // diameter in its place. Other cutters keep the 0 they read back with.
      t.clearance_step_over = length() + 0.0625f;
    }
    t.is_imperial = project_inch;
    t.display_is_imperial = tool_inch;
    // The same factor function and the same products as the conversion is expected to use, so the
    // rounded results agree to the bit even at 25.4.
    const float f = unit_factor(project_inch, tool_inch);
    t.display_diameter = t.diameter * f;
    t.display_feed_rate = t.feed_rate * f;
    t.display_step_over = t.step_over * f;
    t.display_clearance_step_over = t.clearance_step_over * f;
    t.display_step_down = t.step_down * f;
    t.display_plunge_rate = t.plunge_rate * f;
    t.display_tip_diameter = t.tip_diameter * f;
    t.display_included_angle_deg = t.included_angle_deg;
    return t;
  }

 private:
  std::mt19937 random_;
};

// The record a stored toolpath of the kind reads back as when it holds
// nothing of its own: the fields the kind does not store.
Toolpath read_defaults(const ps::ToolpathParams& params, const std::string& name, const ps::Project& project) {
  ps::Toolpath s;
  s.name = name;
  s.params = params;
  return sidebar_toolpath_from_project(name, s, project);
}

void fill_shared(Generator& g, Toolpath& t) {
  // Reaches 2^50, so an order cut down to 32 bits on the way would show up.
  t.creation_order = static_cast<std::uint64_t>(g.pick(0, 1 << 30)) << 20;
  // The count is drawn once, as the loop starts, and the same shape may come up twice.
  for (int i = g.pick(0, 4); i > 0; --i) t.shape_indices.push_back(static_cast<std::uint64_t>(g.pick(0, 99)));
  t.vector_selection_mode = g.one_of({"manual", "layers"});
  for (int i = g.pick(0, 2); i > 0; --i) t.vector_selected_layers.push_back(static_cast<std::uint64_t>(g.pick(0, 9)));
  t.gcode = g.flag() ? core_types::SharedText("G1 X1 Y2\n") : core_types::SharedText();
  t.start_depth = g.any();
  t.finish_depth = g.any();
  // Length, thickness and spacing of the tabs are drawn for each kind; the other tab settings only
  // where `fill_cnc_tabs` is called.
  t.cnc_tab_length = g.length();
  t.cnc_tab_thickness = g.length();
  t.cnc_tab_spacing = g.length();
}

// Called for CNC and laser records only. A drill, for one, does not read its tab switch back, so
// drawing it there would break the comparison.
void fill_cnc_tabs(Generator& g, Toolpath& t) {
  t.cnc_tabs_enabled = g.flag();
  t.cnc_tab_style_3d = g.flag() ? CncTabStyle::ThreeD : CncTabStyle::Regular;
  t.cnc_tab_auto = g.flag();
  t.cnc_tab_count = g.count();
  t.cnc_tab_max_count = g.count();
  t.cnc_tab_max_count_enabled = g.flag();
  t.cnc_tab_auto_by_spacing = g.flag();
  t.cnc_tab_auto_offset = g.any();
  t.cnc_tab_skip_nested_shapes = g.flag();
  t.cnc_tabs_manual = g.points();
}

// Shared by the CNC and V-carve records, the two kinds whose load takes the stored inlay over.
void fill_pocket(Generator& g, Toolpath& t) {
  t.milling_climb = g.flag() ? MillingDirection::Climb : MillingDirection::Conventional;
  t.pocket_strategy_zigzag = g.flag() ? PocketStrategy::Zigzag : PocketStrategy::Offset;
  t.pocket_finishing_pass = g.flag();
  t.pocket_finishing_allowance = g.length();
  // The cast covers the four ramp modes and needs them numbered from 0 without gaps.
  t.ramp_mode = static_cast<RampMode>(g.pick(0, 3));
  t.ramp_distance = g.length();
  t.pocket_zigzag_vertical = g.flag();
  t.pocket_zigzag_angle = g.any();
  t.pocket_keep_full_depth = g.flag();
  t.pocket_full_depth_overcut = g.length();
  if (g.flag()) {
    core::project_store::InlayToolpath inlay;
    inlay.role = g.flag() ? core::project_store::InlayRole::Plug : core::project_store::InlayRole::Pocket;
    inlay.settings = {g.length(), g.length(), g.length(), g.length(), g.length()};
    t.inlay = inlay;
  }
}

// Builds a random record that should read back unchanged: kinds 0 to 3 are CNC, V-carve, drill and
// fluting, 4 is the laser. It also changes `project`, which the caller must then use for reading
// back.
Toolpath generated(Generator& g, int kind, const std::string& name, ps::Project& project) {
  const bool project_inch = project.unit == Unit::Inch;
  const bool tool_inch = g.flag();
  // Filed under the toolpath's name, so the drawn unit wins over an inch project and over anything
  // the tool's name suggests.
  project.toolpath_tool_is_imperial()[name] = tool_inch;
  const auto tool = [&](std::initializer_list<ToolType> kinds) { return g.tool(kinds, project_inch, tool_inch); };

  // Handled before the table of parameters below, which has no entry for a laser.
  if (kind == 4) {
    Toolpath t = Toolpath::new_laser(name, g.one_of({"Line", "Fill", "Image"}));
    fill_shared(g, t);
    t.start_depth = t.finish_depth = 0.0f;  // a laser keeps no depths
    t.power = g.length();
    t.max_power_value = g.count();
    t.cut_speed = g.length();
    t.travel_speed = g.length();
    t.passes = g.count();
    t.kerf_compensation = g.length();
    t.air_assist = g.flag();
    t.dynamic_power = g.flag();
    // A line stores neither value, so it keeps those of a new laser, which must match the 0.1 and
    // 0 the load gives a line.
    if (t.laser_ui_operation != "Line") {
      t.laser_raster_line_spacing = g.length();
      t.laser_raster_angle = g.any();
    }
    if (g.flag()) t.laser_raster_world_bounds = std::array{g.any(), g.any(), g.any(), g.any()};
    if (g.flag()) t.laser_raster_image = ps::PersistedLaserLuma{2, 1, {0, 255}};
    t.laser_image_gamma = g.length();
    t.laser_image_white_threshold = g.length();
    t.laser_image_invert = g.flag();
    t.laser_image_fast_travel = g.flag();
    t.laser_raster_overscan_enabled = g.flag();
    t.laser_raster_overscan_percent = g.length();
    t.laser_raster_crosshatch = g.flag();
    t.laser_image_adjust = {g.any(), g.any(), g.any()};
    t.laser_tabs_enabled = g.flag();
    t.laser_tab_size = g.length();
    t.laser_tab_power_pct = g.length();
    t.laser_tab_count = g.count();
    t.laser_tabs_manual = g.points();
    fill_cnc_tabs(g, t);
    // A fill's nested shapes and the regions picked on the canvas.
    t.pocket_subtract_nested_shapes = g.flag();
    t.pocket_manual_tune = g.flag();
    if (g.flag()) t.pocket_manual_toggles.push_back({{{g.any(), g.any()}}, {}, g.flag()});
    return t;
  }

  const ps::ToolpathParams kinds[] = {ps::CncParams{}, ps::VCarveParams{}, ps::DrillParams{}, ps::FlutingParams{}};
  // Starting from a load and not from a new toolpath gives the fields this kind does not store the
  // values they will read back with.
  Toolpath t = read_defaults(kinds[kind], name, project);
  fill_shared(g, t);
  switch (kind) {
    case 0:
      // The load's hint here is an end mill, so V-bits and tapered cutters have to come back by
      // name, angle and ball flag.
      t.tool = tool({ToolType::end_mill, ToolType::ball_nose, ToolType::v_bit, ToolType::tapered_ball_nose});
      fill_pocket(g, t);
      // Has to come after `fill_pocket`, which may add an inlay: with one, the load makes a pocket
      // of any side.
      t.profile_type = t.inlay ? ProfileType::Pocket : static_cast<ProfileType>(g.pick(0, 3));
      t.sharp_corners = g.flag();
      t.start_point_index = static_cast<std::uint64_t>(g.pick(0, 40));
      t.start_point_mid_edge = g.flag();
      t.pocket_subtract_nested_shapes = g.flag();
      t.lead_in_enabled = g.flag();
      t.lead_out_enabled = g.flag();
      t.lead_angle_deg = g.any();
      t.lead_out_angle_deg = g.any();
      t.lead_length = g.length();
      t.pocket_manual_tune = g.flag();
      if (g.flag()) t.pocket_manual_toggles.push_back({{{g.any(), g.any()}}, {}, g.flag()});
      t.pocket_area_clear = g.flag();
      t.pocket_emit_finishing_contour = g.flag();
      t.pocket_emit_roughing_perimeter = g.flag();
      t.pocket_rest_from_tool_diameter = g.length();
      fill_cnc_tabs(g, t);
      break;
    case 1:
      // Only angled cutters: the load's hint for a V-carve is a V-bit, so a plain "Flat 6" would
      // come back as one.
      t.tool = tool({ToolType::v_bit, ToolType::tapered_ball_nose});
      fill_pocket(g, t);
      t.clearance_enabled = g.flag();
      // With clearance off the tool is not stored, so the default from the load must stay in the
      // record. The prior tools are stored either way and are drawn regardless.
      if (t.clearance_enabled) t.clearance_tool = tool({ToolType::end_mill});
      for (int i = g.pick(0, 2); i > 0; --i) t.clearance_prior_tools.push_back(tool({ToolType::end_mill}));
      t.restrict_depth_enabled = g.flag();
      t.emit_clearance = g.flag();
      t.emit_carve = g.flag();
      t.rest_from_tool_diameter = g.length();
      break;
    case 2:
      t.tool = tool({ToolType::drill});
      t.peck_enabled = g.flag();
      t.peck_retract_mode = g.one_of({"AboveStart", "PreviousPeck"});
      t.peck_clearance_z = g.length();
      break;
    default:
      t.tool = tool({ToolType::end_mill, ToolType::ball_nose});
      t.fluting.ramp_length = g.length();
      t.fluting.flute_type = static_cast<ps::FluteType>(g.pick(0, 2));
      t.fluting.ramp_type = g.flag() ? ps::FluteRampType::Smooth : ps::FluteRampType::Linear;
      t.fluting.multi_pass = g.flag();
      t.fluting.alternate_direction = g.flag();
      t.fluting.reverse_direction = g.flag();
      break;
  }
  return t;
}

// Stores and reads 100 records of each of the five kinds and compares them whole, so a field that
// is drawn but lost on the way, or changed by the load, fails here.
TEST(ToolpathConversion, EveryKindSurvivesTheRoundTrip) {
  const char* kinds[] = {"CNC", "VCarve", "Drill", "Fluting", "Laser"};
  // The fixed seed repeats the same records on each run with one standard library; another library
  // may spread the same random numbers differently.
  Generator g(20261215);
  for (int round = 0; round < 100; ++round) {
    for (int kind = 0; kind < 5; ++kind) {
      // A new project each time, so no tool-unit entry is left over from the record before.
      ps::Project project = project_in(g.flag() ? Unit::Inch : Unit::Millimeter);
      const std::string name = "T" + std::to_string(round);
      const Toolpath original = generated(g, kind, name, project);
      const ps::Toolpath stored = project_toolpath_from_ui(original);
      // The kind is checked first, so that a wrong one is reported as such and not as a long list
      // of differing fields.
      ASSERT_EQ(ps::kind_name(stored.params), kinds[kind]);
      const Toolpath read = sidebar_toolpath_from_project(name, stored, project);
      ASSERT_EQ(read, original) << kinds[kind] << " round " << round;
    }
  }
}

// A field the kind does not store comes back with its load default.
TEST(ToolpathConversion, FieldsAKindDoesNotStoreReadBackAsDefaults) {
  const ps::Project mm = project_in(Unit::Millimeter);
  // Each field set here belongs to another kind and differs from its load default; otherwise the
  // checks could not tell a default from a value that came through.
  Toolpath drill = Toolpath::new_drill_for_unit("D", Unit::Millimeter);
  drill.lead_length = 7.0f;
  drill.pocket_area_clear = false;
  drill.laser_tab_size = 9.0f;
  drill.milling_climb = MillingDirection::Climb;
  const Toolpath read = back(drill, mm);
  EXPECT_EQ(read.lead_length, 0.0f);
  EXPECT_TRUE(read.pocket_area_clear);
  EXPECT_EQ(read.laser_tab_size, 0.5f);
  EXPECT_EQ(read.milling_climb, MillingDirection::Conventional);
  EXPECT_EQ(read.laser_raster_overscan_percent, 2.5f);
  EXPECT_EQ(read.pocket_finishing_allowance, 0.5f);
}

}  // namespace toolpath_conversion_tests
}  // namespace app::toolpath_model
