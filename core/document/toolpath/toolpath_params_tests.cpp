/*
 * Checks how toolpath settings are read, written, compared and rendered as debug text. Most inputs
 * are JSON texts built from shared fragments, with a placeholder replaced by a full tool object.
 * Where both reading paths should agree, a helper runs the text path and the value path and
 * compares them; refusals and repeated keys call one path directly, because there the message
 * matters or the paths differ on purpose. The round trips also turn the written object into the
 * array form, which ties the order of written keys to the order of the field tables.
 */
#include "core/document/toolpath/toolpath_params.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "core_types/json/record.hpp"

namespace core::project_store {
namespace toolpath_params_tests {

namespace json = core_types::json;

// Leaves out some of the tool's keys, tool_number among them, so every read that uses it also
// relies on those keys being optional.
constexpr const char* kTool =
    R"({"name": "6mm", "manufacturer": "", "diameter": 6, "feed_rate": 1000, "step_over": 2.4,
        "step_down": 1.5, "plunge_rate": 300, "spindle_speed": 18000, "is_group": false})";

// Replaces the first "TOOL" only. The text must contain one: otherwise find gives npos and replace
// throws std::out_of_range.
std::string with_tool(std::string text) {
  auto at = text.find("TOOL");
  text.replace(at, 4, kTool);
  return text;
}

// Reads on the text path and on the value path and checks they agree.
json::Value doc(std::string_view text) { return json::parse_document(text).value(); }

// The text must be well-formed JSON, because doc unwraps the parse result without a check.
// Repeated keys do not belong here either, since the two paths treat them differently. When both
// paths fail, only the failure itself is compared, not the messages; the caller gets the value
// path's result.
core_types::Result<ToolpathParams> read_both(const std::string& text) {
  auto by_text = json::from_text<ToolpathParams>(text);
  auto by_value = json::from_value<ToolpathParams>(doc(text));
  EXPECT_EQ(by_text.ok(), by_value.ok()) << text;
  // EXPECT_EQ does not stop the function, so value() needs its own guard.
  if (by_text.ok() && by_value.ok()) {
    EXPECT_EQ(by_text.value(), by_value.value());
  }
  return by_value;
}

// Holds just the ten CNC keys that the field table does not mark or_default, plus "type". Other
// tests edit this text by exact spelling and by inserting right after the opening brace, so
// changing its layout can break them.
const std::string kMinimalCnc = with_tool(R"({"type": "CNC", "profile_type": "Inside", "sharp_corners": false,
  "start_depth": 0, "finish_depth": 3, "tool": TOOL, "milling_direction": "Climb", "start_point_index": 2,
  "pocket_strategy": "Spiral", "pocket_finishing_pass": false, "pocket_finishing_allowance": 0.1})");

TEST(ToolpathParams, CncDefaults) {
  auto r = read_both(kMinimalCnc);
  ASSERT_TRUE(r.ok()) << r.message();
  const auto& cnc = std::get<CncParams>(r.value());
  EXPECT_EQ(cnc.ramp_mode, "None");
  EXPECT_EQ(cnc.ramp_distance, 0.0f);
  EXPECT_FALSE(cnc.lead_in_enabled);
  EXPECT_FALSE(cnc.lead_out_enabled);
  EXPECT_EQ(cnc.lead_angle_deg, 45.0f);
  EXPECT_EQ(cnc.lead_out_angle_deg, 45.0f);
  EXPECT_EQ(cnc.lead_length, 0.0f);
  EXPECT_FALSE(cnc.start_point_mid_edge);
  EXPECT_TRUE(cnc.pocket_subtract_nested_shapes);
  EXPECT_EQ(cnc.start_point_index, 2u);
  EXPECT_EQ(cnc.finish_depth, 3.0f);  // an integer reads as a float
  EXPECT_EQ(cnc.tool.diameter, 6.0f);
  // Every key left out holds what a default-made record holds.
  CncParams made;
  made.profile_type = "Inside";
  made.finish_depth = 3.0f;
  // Copied from the result, so the comparison below says nothing about how the tool was read.
  made.tool = cnc.tool;
  made.milling_direction = "Climb";
  made.start_point_index = 2;
  made.pocket_strategy = "Spiral";
  // Floats are compared exactly, so the JSON number 0.1 must arrive as the same float as 0.1f.
  made.pocket_finishing_allowance = 0.1f;
  EXPECT_EQ(cnc, made);
}

TEST(ToolpathParams, VCarveDefaults) {
  auto r = read_both(with_tool(
      R"({"type": "VCarve", "start_depth": 0, "finish_depth": 2, "tool": TOOL, "milling_direction": "Climb"})"));
  ASSERT_TRUE(r.ok()) << r.message();
  const auto& v = std::get<VCarveParams>(r.value());
  EXPECT_TRUE(v.restrict_depth_enabled);
  EXPECT_TRUE(v.pocket_subtract_nested_shapes);
  EXPECT_FALSE(v.clearance_enabled);
  // The field table does not mark clearance_tool as or_default; being a std::optional is what lets
  // its key be absent.
  EXPECT_FALSE(v.clearance_tool.has_value());
  EXPECT_EQ(v.pocket_strategy, "Offset");
  EXPECT_TRUE(v.pocket_finishing_pass);
  EXPECT_EQ(v.pocket_finishing_allowance, 0.25f);
  EXPECT_TRUE(v.emit_clearance);
  EXPECT_TRUE(v.emit_carve);
  EXPECT_EQ(v.rest_from_tool_diameter, 0.0f);
  EXPECT_TRUE(v.clearance_prior_tools.empty());
  EXPECT_EQ(v.ramp_mode, "None");
  EXPECT_EQ(v.ramp_distance, 0.0f);
  VCarveParams made;
  made.finish_depth = 2.0f;
  made.tool = v.tool;
  made.milling_direction = "Climb";
  EXPECT_EQ(v, made);

  // An absent clearance tool is written as null and read back as absent.
  auto written = json::to_value(r.value());
  ASSERT_TRUE(written.ok());
  // find gives a null pointer for a missing key, so this has to stop the test before the next line
  // dereferences it.
  ASSERT_NE(written->find("clearance_tool"), nullptr);
  EXPECT_TRUE(written->find("clearance_tool")->is_null());
  EXPECT_EQ(json::from_value<ToolpathParams>(written.value()).value(), r.value());
}

TEST(ToolpathParams, FlutingSettingsAbsentOrEmpty) {
  // Left without its closing brace, so that each case can add its own ending.
  const std::string base = with_tool(R"({"type": "Fluting", "start_depth": 0, "finish_depth": 2, "tool": TOOL)");
  auto absent = read_both(base + "}");
  ASSERT_TRUE(absent.ok()) << absent.message();
  // Absent settings keep the record's default of 25, while an empty settings object below is read
  // key by key and gives 0. The two inputs therefore cannot stand in for each other.
  EXPECT_EQ(std::get<FlutingParams>(absent.value()).settings.ramp_length, 25.0f);
  auto empty = read_both(base + R"(, "settings": {}})");
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_EQ(std::get<FlutingParams>(empty.value()).settings.ramp_length, 0.0f);
}

TEST(ToolpathParams, LaserNestedShapesKeyIsWrittenOnlyWhenOff) {
  const std::string laser = R"({"type": "Laser", "operation": "CutThrough", "power": 80, "max_power_value": 1000,
      "cut_speed": 600, "travel_speed": 3000, "passes": 1, "kerf_compensation": 0, "air_assist": true,
      "dynamic_power": false)";
  struct Case {
    const char* name;
    std::string text;
    bool subtract;
  };
  const Case cases[] = {
      {"a file from before the key", laser + "}", true},
      {"switched off", laser + R"(, "pocket_subtract_nested_shapes": false})", false},
      {"switched on", laser + R"(, "pocket_subtract_nested_shapes": true})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_both(c.text);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(std::get<LaserParams>(r.value()).pocket_subtract_nested_shapes, c.subtract);

    auto text = json::to_text(r.value());
    ASSERT_TRUE(text.ok());
    // The key must appear exactly when the value is false. In the third case the input has the key
    // as true, and writing drops it.
    EXPECT_EQ(text->find("pocket_subtract_nested_shapes") != std::string::npos, !c.subtract) << text.value();
    auto value = json::to_value(r.value());
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value->find("pocket_subtract_nested_shapes") != nullptr, !c.subtract);
    // Reading back restores a dropped key as true, the member's default, so leaving it out loses
    // nothing.
    EXPECT_EQ(read_both(text.value()).value(), r.value());
  }
}

TEST(ToolpathParams, Refusals) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Has no braces and lacks dynamic_power. One case closes it as it is to get the missing field;
  // the other adds that key and a second "passes". On the value path the later "passes" counts, so
  // 1.0 is the value that gets refused.
  const std::string laser = R"("type": "Laser", "operation": "CutThrough", "power": 80, "max_power_value": 1000,
      "cut_speed": 600, "travel_speed": 3000, "passes": 1, "kerf_compensation": 0.1, "air_assist": true)";
  // Seven values follow the kind name, ending with start_point_index. The expected "invalid length
  // 8" is not their number: position 7, start_point_mid_edge, may fall back to its default, and
  // position 8, pocket_strategy, is the first required value without an element.
  const std::string cnc_array_short = with_tool(R"(["CNC", "Inside", false, 0, 3, TOOL, "Climb", 0])");
  const Case cases[] = {
      {"\"CNC\"", "invalid type: string \"CNC\", expected internally tagged enum ToolpathParams"},
      {"null", "invalid type: null, expected internally tagged enum ToolpathParams"},
      {"{}", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type": "cnc"})", "unknown variant `cnc`, expected one of `CNC`, `Laser`, `Drill`, `VCarve`, `Fluting`"},
      {R"({"type": 0})", "invalid type: integer `0`, expected variant identifier"},
      {"{" + laser + "}", "missing field `dynamic_power`"},
      {"{" + laser + R"(, "dynamic_power": false, "passes": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {with_tool(R"({"type": "Drill", "start_depth": 0, "finish_depth": 3, "tool": TOOL, "peck_enabled": true,
          "peck_retract_mode": "AboveStart"})"),
       "missing field `peck_clearance_z`"},
      {cnc_array_short, "invalid length 8, expected struct variant ToolpathParams::CNC with 19 elements"},
  };
  for (const auto& c : cases) {
    auto r = json::from_value<ToolpathParams>(doc(c.text));
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.error) << c.text;
  }

  // start_point_index has a default in the struct, but its table entry lacks or_default, so the
  // key is still required. The erased text includes the comma, which keeps the remaining JSON
  // valid.
  std::string no_index = kMinimalCnc;
  no_index.erase(no_index.find(R"("start_point_index": 2,)"), std::string(R"("start_point_index": 2,)").size());
  EXPECT_EQ(json::from_value<ToolpathParams>(doc(no_index)).message(), "missing field `start_point_index`");
}

TEST(ToolpathParams, RepeatedKeysFailOnlyOnTheTextPath) {
  std::string twice_type = kMinimalCnc;
  // Offset 1 is just behind the opening brace, so "Laser" comes first and the original "CNC"
  // second. The value path therefore ends up with CNC.
  twice_type.insert(1, R"("type": "Laser", )");
  auto strict = json::from_text<ToolpathParams>(twice_type);
  ASSERT_FALSE(strict.ok());
  // rfind with position 0 tests for a prefix, so whatever follows the field name in the message is
  // left open.
  EXPECT_EQ(strict.message().rfind("duplicate field `type`", 0), 0u) << strict.message();
  auto tolerant = json::from_value<ToolpathParams>(doc(twice_type));
  ASSERT_TRUE(tolerant.ok()) << tolerant.message();
  EXPECT_EQ(kind_name(tolerant.value()), "CNC");

  std::string twice_field = kMinimalCnc;
  twice_field.insert(1, R"("finish_depth": 9, )");
  auto strict_field = json::from_text<ToolpathParams>(twice_field);
  ASSERT_FALSE(strict_field.ok());
  EXPECT_EQ(strict_field.message().rfind("duplicate field `finish_depth`", 0), 0u) << strict_field.message();
}

TEST(ToolpathParams, ArrayFormAndRoundTripOfEveryKind) {
  ToolInfo tool{"V-bit", "", 12.7f, 1000, 0.5f, 0, 1, 300, 18000, false, 60, 0, 3, false};
  CncParams cnc;
  cnc.profile_type = "Outside";
  cnc.milling_direction = "Conventional";
  cnc.pocket_strategy = "Zigzag";
  cnc.tool = tool;
  LaserParams laser{core_types::machine::RasterEngrave{0.1f, 45.0f}, 80, 1000, 600, 3000, 2, 0.05f, true, true};
  DrillParams drill{0, 5, tool, true, "PreviousPeck", 1};
  VCarveParams vcarve;
  vcarve.tool = tool;
  vcarve.milling_direction = "Climb";
  vcarve.clearance_tool = tool;
  vcarve.clearance_prior_tools = {tool, tool};
  // These aggregates are filled by position, so a member added or moved in one of the structs
  // shifts the values here.
  FlutingParams fluting{0, 3, tool, FlutingSettings{FluteType::FullLength, FluteRampType::Linear, 10, false, false, true}};

  for (const ToolpathParams& p : {ToolpathParams(cnc), ToolpathParams(laser), ToolpathParams(drill),
                                  ToolpathParams(vcarve), ToolpathParams(fluting)}) {
    auto v = json::to_value(p);
    ASSERT_TRUE(v.ok()) << v.message();
    // front() below needs at least one member.
    ASSERT_FALSE(v->as_object().empty());
    EXPECT_EQ(v->as_object().front().key, "type");
    EXPECT_EQ(v->as_object().front().value.as_string(), kind_name(p));
    auto text = json::to_text(p);
    ASSERT_TRUE(text.ok());
    auto back = read_both(text.value());
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(back.value(), p);

    // The same values as an array: the kind name, then the fields in order.
    json::Value array = json::Value::array();
    // This works only if no key is left out before another one. The laser record here writes nine
    // of its ten fields, because pocket_subtract_nested_shapes is true and skipped; as the last
    // field, it can be filled from its default without shifting the others.
    for (const auto& m : v->as_object()) array.push(m.value);
    auto from_array = json::from_value<ToolpathParams>(array);
    ASSERT_TRUE(from_array.ok()) << from_array.message();
    EXPECT_EQ(from_array.value(), p);
  }
}

TEST(ToolpathParams, UnknownKeysAreDroppedAndNonFiniteFloatsCannotBeWritten) {
  std::string extra = kMinimalCnc;
  // The unknown key holds an object with an array inside, so the reader has to pass over a whole
  // nested value and not just a scalar.
  extra.insert(1, R"("legacy_depth": {"a": [1, 2]}, )");
  auto r = read_both(extra);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(json::to_value(r.value())->find("legacy_depth"), nullptr);

  auto cnc = std::get<CncParams>(r.value());
  // JSON has no notation for infinity, so writing must fail, and the message must name the key at
  // fault.
  cnc.lead_length = std::numeric_limits<float>::infinity();
  auto written = json::to_value(ToolpathParams(cnc));
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.message().find("`lead_length`"), std::string::npos) << written.message();

  cnc.lead_length = std::numeric_limits<float>::quiet_NaN();
  ToolpathParams nan_params(cnc);
  // The defaulted comparison uses the float ==, under which NaN differs from itself, so params
  // holding a NaN do not even equal themselves.
  EXPECT_NE(nan_params, nan_params);
}

TEST(ToolpathParams, ToolOfEveryKindAndDebugText) {
  ToolInfo bit;
  bit.name = "V-bit";
  ToolInfo clearance;
  clearance.name = "End mill";
  VCarveParams vcarve;
  vcarve.tool = bit;
  vcarve.clearance_tool = clearance;
  ASSERT_NE(tool_of(ToolpathParams(vcarve)), nullptr);
  // tool_of points into the temporary, which lives until the end of the full expression. The
  // pointer may be used within it but must not be kept.
  EXPECT_EQ(tool_of(ToolpathParams(vcarve))->name, "V-bit");
  EXPECT_EQ(tool_of(ToolpathParams(LaserParams{})), nullptr);

  // Every field shows in the text, so values differing anywhere differ there.
  CncParams a;
  // A set drops equal texts, so its final size tells whether all the texts differ.
  std::set<std::string> texts{debug_string(ToolpathParams(a))};
  CncParams b = a;
  // A change inside the nested tool must reach the outer text as well.
  b.tool.tool_number = 1;
  texts.insert(debug_string(ToolpathParams(b)));
  CncParams c = a;
  c.lead_out_angle_deg = 45.5f;
  texts.insert(debug_string(ToolpathParams(c)));
  CncParams d = a;
  d.milling_direction = "Climb";
  texts.insert(debug_string(ToolpathParams(d)));
  // The two laser values differ only inside the operation variant, 0.1 against 0.2, so its
  // alternative has to be rendered with its fields.
  texts.insert(debug_string(ToolpathParams(LaserParams{core_types::machine::RasterEngrave{0.1f, 0}})));
  texts.insert(debug_string(ToolpathParams(LaserParams{core_types::machine::RasterEngrave{0.2f, 0}})));
  // Six texts: the four CNC values a to d and the two lasers.
  EXPECT_EQ(texts.size(), 6u);
  const std::string text = debug_string(ToolpathParams(a));
  // Checks the start and the last field of the text, which fixes the quoting of empty strings, the
  // separators and the closing brace.
  EXPECT_EQ(text.rfind("CNC { profile_type: \"\", sharp_corners: false,", 0), 0u) << text;
  EXPECT_NE(text.find("lead_out_enabled: false }"), std::string::npos) << text;
}

}  // namespace toolpath_params_tests
}  // namespace core::project_store
