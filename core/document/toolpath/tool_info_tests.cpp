/*
 * Pins down how a cutter is recognised and how its record is read and written. The name tests run
 * through tables of spellings, and is_vbit gets names and angles that conflict. The record tests
 * read objects and arrays, from text and from a parsed value, and compare exact error messages, so
 * a change to field order, defaults or wording shows up here.
 */
#include "core/document/toolpath/tool_info.hpp"

#include <gtest/gtest.h>

#include "core_types/json/record.hpp"

namespace core::project_store {
namespace tool_info_tests {

namespace json = core_types::json;

// Reads on both paths; the results must agree.
json::Value doc(std::string_view text) { return json::parse_document(text).value(); }

TEST(ToolInfoNames, SpellingsAreFoundInAsciiLowerCaseOnly) {
  struct Case {
    const char* name;
    bool vbit, end_mill, ball_nose;
  };
  // The near misses matter as much as the hits: an underscore or an en dash is not one of the
  // accepted separators. The degree sign is not ASCII and must not disturb the search.
  const Case cases[] = {
      {"60° V-Bit", true, false, false},
      {"VCARVE 90", true, false, false},
      {"v bit", true, false, false},
      {"V_bit", false, false, false},
      {"v\u2013bit", false, false, false},  // en dash
      {"1/4 END-MILL", false, true, false},
      {"Endmill", false, true, false},
      {"1/4 BALL-NOSE", false, false, true},
      {"Ballnose 3mm", false, false, true},
      {"ball_nose", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToolInfo::name_looks_like_vbit(c.name), c.vbit) << c.name;
    EXPECT_EQ(ToolInfo::name_looks_like_end_mill(c.name), c.end_mill) << c.name;
    EXPECT_EQ(ToolInfo::name_looks_like_ball_nose(c.name), c.ball_nose) << c.name;
  }
}

TEST(ToolInfoNames, IsVbitLetsAnEndMillNameWinThenTheNameThenTheAngle) {
  struct Case {
    const char* name;
    float angle;
    bool vbit;
  };
  // The limit itself does not count: 0.001 gives no V-bit, 0.0011 does. An end mill name wins even
  // over an angle of 60.
  const Case cases[] = {
      {"Endmill V-bit", 60.0f, false}, {"V-bit", 0.0f, true},       {"Engraver", 30.0f, true},
      {"Engraver", 0.001f, false},     {"Engraver", 0.0011f, true}, {"Engraver", 0.0f, false},
  };
  for (const auto& c : cases) {
    ToolInfo tool;
    tool.name = c.name;
    tool.included_angle_deg = c.angle;
    tool.ball_nose = true;  // plays no part
    EXPECT_EQ(tool.is_vbit(), c.vbit) << c.name << " " << c.angle;
  }
}

// Holds just the nine keys that have no default. The other five may be missing from a file.
constexpr const char* kRequiredOnly = R"({
  "name": "6mm", "manufacturer": "", "diameter": 6, "feed_rate": 1000.5, "step_over": 2.4,
  "step_down": 1.5, "plunge_rate": 300, "spindle_speed": 18000, "is_group": false
})";

TEST(ToolInfoRecord, OptionalKeysDefaultAndIntegersReadAsFloats) {
  // Both ways of reading go through the same checks, so they cannot drift apart unnoticed.
  for (auto r : {json::from_text<ToolInfo>(kRequiredOnly), json::from_value<ToolInfo>(doc(kRequiredOnly))}) {
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->diameter, 6.0f);
    EXPECT_EQ(r->feed_rate, 1000.5f);
    EXPECT_EQ(r->clearance_step_over, 0.0f);
    EXPECT_EQ(r->included_angle_deg, 0.0f);
    EXPECT_EQ(r->tip_diameter, 0.0f);
    EXPECT_EQ(r->tool_number, 0u);
    EXPECT_FALSE(r->ball_nose);
    ToolInfo made;
    made.name = "6mm";
    made.diameter = 6.0f;
    made.feed_rate = 1000.5f;
    made.step_over = 2.4f;
    made.step_down = 1.5f;
    made.plunge_rate = 300.0f;
    made.spindle_speed = 18000.0f;
    EXPECT_EQ(r.value(), made);
  }
}

TEST(ToolInfoRecord, Refusals) {
  struct Case {
    const char* text;
    const char* error;
  };
  // In an array the tenth element, is_group, is the last required one, so nine are too few and
  // fifteen exceed the fourteen fields. The 1.5 stands in thirteenth place, where tool_number
  // takes whole numbers.
  const Case cases[] = {
      {R"({"name": "a", "manufacturer": "", "diameter": 6, "feed_rate": 1, "step_over": 1,
          "step_down": 1, "plunge_rate": 1, "spindle_speed": 1})",
       "missing field `is_group`"},
      {R"({"manufacturer": ""})", "missing field `name`"},
      {R"(["a", "", 6, 1, 1, 0, 1, 1, 1])", "invalid length 9, expected struct ToolInfo with 14 elements"},
      {R"(["a", "", 6, 1, 1, 0, 1, 1, 1, true, 0, 0, 0, false, 1])",
       "invalid length 15, expected fewer elements in array"},
      {R"(["a", "", 6, 1, 1, 0, 1, 1, 1, true, 0, 0, 1.5])", "invalid type: floating point `1.5`, expected u32"},
      {R"(["a", "", null, 1, 1, 0, 1, 1, 1, true])", "invalid type: null, expected f32"},
  };
  for (const auto& c : cases) {
    auto r = json::from_value<ToolInfo>(doc(c.text));
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.error);
  }
  // The repeated key is reported although required fields are missing too. Only the start of the
  // message is compared.
  auto dup = json::from_text<ToolInfo>(R"({"name": "a", "name": "b"})");
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.message().rfind("duplicate field `name`", 0), 0u) << dup.message();
}

// Elements go by position, so the optional clearance_step_over cannot be skipped: 0.5 is the sixth
// value and 90 the eleventh. The three fields after it keep their defaults.
TEST(ToolInfoRecord, ArrayWithTrailingOptionalsLeftOutReads) {
  auto r = json::from_value<ToolInfo>(doc(R"(["a", "m", 6, 1, 2, 0.5, 3, 4, 5, true, 90])"));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->included_angle_deg, 90.0f);
  EXPECT_EQ(r->clearance_step_over, 0.5f);
  EXPECT_TRUE(r->is_group);
  EXPECT_EQ(r->tool_number, 0u);
}

TEST(ToolInfoRecord, WritesAllFourteenKeysInOrderAndReadsBack) {
  ToolInfo tool{"60° V-Bit", "Acme", 12.7f, 1000.0f, 0.1f, 0.0f, 2.0f, 300.0f, 18000.0f, false, 60.0f, 0.0f, 7, false};
  auto v = json::to_value(tool);
  ASSERT_TRUE(v.ok());
  std::vector<std::string> keys;
  for (const auto& m : v->as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "manufacturer", "diameter", "feed_rate", "step_over",
                                            "clearance_step_over", "step_down", "plunge_rate", "spindle_speed",
                                            "is_group", "included_angle_deg", "tip_diameter", "tool_number",
                                            "ball_nose"}));
  auto text = json::to_text(tool);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("\"tool_number\": 7"), std::string::npos);
  // The comma in the pattern proves that the number ends there: a float written with double
  // precision would show more digits after 0.1.
  EXPECT_NE(text->find("\"step_over\": 0.1,"), std::string::npos);
  auto back = json::from_text<ToolInfo>(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), tool);
}

}  // namespace tool_info_tests
}  // namespace core::project_store
