/*
 * Drives the add-tool form on a dialog without any window: each test opens a form, or an empty
 * dialog, changes it through the same functions the windows call, and reads the dialog's fields
 * back. State lives in a ToolDatabaseDialog as pairs of typed text and number, plus a target
 * section written as "Category|Section". The tests therefore check both halves of a pair, because
 * one can change while the other stays. Choices of unit, kind and section act on the same target,
 * and the last tests follow a filled form into the library and open one on a custom section.
 */
#include "app/model/tool_library/add_tool_form.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "app/model/tool_library/dialog_rules.hpp"

namespace add_tool_form_tests {

using namespace app::tool_library;

// A fresh dialog on the built-in library (never written) with the form
// opened on `section`.
ToolDatabaseDialog form_on(const std::string& category, const std::string& section) {
  // The selection has to be set before the form opens, since open_add_tool_form derives the target
  // section, the unit and the kind from it.
  ToolDatabaseDialog d(std::nullopt);
  d.selected_section = SectionKey{category, section};
  open_add_tool_form(d);
  return d;
}

// `text` must be the member of `d` that belongs to `field`: the text is stored first, and
// new_tool_text_changed then finds it through the dialog, not through this reference.
void type_into(ToolDatabaseDialog& d, std::string& text, const std::string& typed, NewToolText field) {
  text = typed;
  new_tool_text_changed(d, field);
}

// Runs in both units because the ball size depends on the unit: 0.5 in millimetres, 0.02 in
// inches.
TEST(AddToolForm, ATaperedBallNoseGetsItsOwnTaperAndBall) {
  for (const bool imperial : {false, true}) {
    SCOPED_TRACE(imperial ? "inch" : "mm");
    ToolDatabaseDialog d = form_on(imperial ? "Imperial" : "Metric", "End Mills");
    // The form opens with 90 degrees, so the angle is zeroed in both value and text; otherwise the
    // V-bit choice would have nothing to fill in.
    d.new_tool_included_angle = 0.0;
    d.new_tool_angle_text = "0";
    choose_new_tool_kind(d, ToolType::v_bit);
    EXPECT_EQ(d.new_tool_included_angle, 90.0);
    EXPECT_EQ(d.new_tool_angle_text, "90");
    EXPECT_EQ(d.add_tool_section, std::string(imperial ? "Imperial" : "Metric") + "|V-bits");

    // The 90 left by the V-bit choice counts as that kind's default and gives way to 7.2, while
    // the tip is still 0 from opening and is filled too.
    choose_new_tool_kind(d, ToolType::tapered_ball_nose);
    EXPECT_EQ(d.new_tool_included_angle, 7.2);
    EXPECT_EQ(d.new_tool_angle_text, "7.2");
    EXPECT_EQ(d.new_tool_tip_diameter, imperial ? 0.02 : 0.5);
    EXPECT_EQ(d.new_tool_tip_text, imperial ? "0.02" : "0.5") << "the field shows the ball the tool gets";
    EXPECT_EQ(d.build_new_tool().tip_diameter, d.new_tool_tip_diameter);
  }
}

// An angle of 30 is neither empty nor the V-bit's 90, so the tapered ball nose must not replace
// it; the same goes for a tip that is no longer 0.
TEST(AddToolForm, KindChoicesKeepWhatWasTyped) {
  ToolDatabaseDialog d = form_on("Metric", "V-bits");
  type_into(d, d.new_tool_angle_text, "30", NewToolText::included_angle);
  type_into(d, d.new_tool_tip_text, "1", NewToolText::tip_diameter);
  choose_new_tool_kind(d, ToolType::tapered_ball_nose);
  EXPECT_EQ(d.new_tool_included_angle, 30.0);
  EXPECT_EQ(d.new_tool_tip_diameter, 1.0);
  choose_new_tool_kind(d, ToolType::end_mill);
  EXPECT_EQ(d.add_tool_section, "Metric|End Mills");
  EXPECT_EQ(d.new_tool_included_angle, 30.0) << "other kinds leave the V-bit values in the form";
}

// Text and value may differ on purpose: the text is only cleaned, while the value is clamped.
// Typing "200" leaves "200" in the field and stores 179.
TEST(AddToolForm, TheIncludedAngleIsHeldWithinOneAndOneSeventyNine) {
  struct Case {
    const char* typed;
    const char* text;
    double value;
  };
  // "60.25" loses its second decimal by cutting, not rounding, so both text and value become 60.2.
  // "x" cleans to an empty text, which reads as no number and leaves the value at 45.
  for (const Case& c : {Case{"0", "0", 1.0}, Case{"200", "200", 179.0}, Case{"60.25", "60.2", 60.2},
                        Case{"179.5", "179.5", 179.0}, Case{"0.5", "0.5", 1.0}, Case{"x", "", 45.0}}) {
    SCOPED_TRACE(c.typed);
    ToolDatabaseDialog d = form_on("Metric", "V-bits");
    // 45 differs from the 90 the form opens with and from both limits, so the "x" case can show
    // that the earlier value survived.
    d.new_tool_included_angle = 45.0;
    type_into(d, d.new_tool_angle_text, c.typed, NewToolText::included_angle);
    EXPECT_EQ(d.new_tool_angle_text, c.text) << "the text keeps what was typed";
    EXPECT_EQ(d.new_tool_included_angle, c.value);
  }
}

// Covers the whole life of the following flag: on after opening, off once a clearance is typed, on
// again when the form is reopened.
TEST(AddToolForm, TheClearanceFollowsTheDiameterUntilTyped) {
  ToolDatabaseDialog d = form_on("Metric", "V-bits");
  type_into(d, d.new_tool_diameter_text, "6", NewToolText::diameter);
  EXPECT_EQ(d.new_tool_clearance_step_over, fifth_of(6.0));
  // A fifth of 6 is 1.2, written with the three decimals of a millimetre tool.
  EXPECT_EQ(d.new_tool_clearance_text, "1.200");
  // From here the clearance belongs to the user: the diameter of 10 below would give 2.000, but
  // the text stays "2" exactly as typed.
  type_into(d, d.new_tool_clearance_text, "2", NewToolText::clearance_step_over);
  type_into(d, d.new_tool_diameter_text, "10", NewToolText::diameter);
  EXPECT_EQ(d.new_tool_diameter, 10.0);
  EXPECT_EQ(d.new_tool_clearance_step_over, 2.0);
  EXPECT_EQ(d.new_tool_clearance_text, "2");

  open_add_tool_form(d);
  ASSERT_TRUE(d.clearance_follows_diameter) << "opening the form again starts following once more";
  type_into(d, d.new_tool_diameter_text, "10", NewToolText::diameter);
  // The value equals the one typed earlier, but the three decimals show that it was computed from
  // the diameter this time.
  EXPECT_EQ(d.new_tool_clearance_text, "2.000");

  // An end mill's clearance is not its concern.
  ToolDatabaseDialog e = form_on("Imperial", "End Mills");
  // For an end mill the diameter change leaves the clearance at 0; the following flag stays on, so
  // the later V-bit choice can compute 0.25 / 5 = 0.05.
  type_into(e, e.new_tool_diameter_text, "0.25", NewToolText::diameter);
  EXPECT_EQ(e.new_tool_clearance_step_over, 0.0);
  choose_new_tool_kind(e, ToolType::v_bit);
  EXPECT_EQ(e.new_tool_clearance_text, "0.0500") << "choosing a V-bit catches up in the inch format";
}

// Shows the two stages of an entry: characters that don't belong are dropped and surplus decimals
// cut, then the remaining text is read. When nothing readable remains, the number keeps its last
// value.
TEST(AddToolForm, TypedNumbersAreCleanedAndReadOrIgnored) {
  ToolDatabaseDialog d = form_on("Metric", "End Mills");
  type_into(d, d.new_tool_number_text, "1a2", NewToolText::tool_number);
  EXPECT_EQ(d.new_tool_number_text, "12");
  EXPECT_EQ(d.new_tool_number, 12u);
  type_into(d, d.new_tool_number_text, "0", NewToolText::tool_number);
  EXPECT_EQ(d.new_tool_number, 0u);
  type_into(d, d.new_tool_number_text, "x", NewToolText::tool_number);
  EXPECT_EQ(d.new_tool_number, 0u);

  type_into(d, d.new_tool_diameter_text, "6.12345", NewToolText::diameter);
  EXPECT_EQ(d.new_tool_diameter_text, "6.123");
  EXPECT_EQ(d.new_tool_diameter, 6.123);
  type_into(d, d.new_tool_diameter_text, "-", NewToolText::diameter);
  EXPECT_EQ(d.new_tool_diameter, 6.123) << "a text without a number keeps the last one";
  // With no decimals wanted the cleaned text is "18000.", which still reads as 18000; feed rates
  // below keep one decimal, so 1200.55 becomes 1200.5.
  type_into(d, d.new_tool_spindle_speed_text, "18000.7", NewToolText::spindle_speed);
  EXPECT_EQ(d.new_tool_spindle_speed, 18000.0);
  type_into(d, d.new_tool_feed_rate_text, "1200.55", NewToolText::feed_rate);
  EXPECT_EQ(d.new_tool_feed_rate, 1200.5);
}

// A unit change doesn't convert: a diameter of 3 stays 3 whether it stands for millimetres or
// inches, and only the category half of the target changes.
TEST(AddToolForm, TheUnitsMoveTheSectionButNotTheValues) {
  ToolDatabaseDialog d = form_on("Metric", "Drills");
  type_into(d, d.new_tool_diameter_text, "3", NewToolText::diameter);
  choose_new_tool_units(d, true);
  EXPECT_TRUE(d.new_tool_is_imperial);
  EXPECT_EQ(d.add_tool_section, "Imperial|Drills");
  EXPECT_EQ(d.new_tool_diameter, 3.0);
  choose_new_tool_units(d, false);
  EXPECT_EQ(d.add_tool_section, "Metric|Drills");
}

TEST(AddToolForm, TheSectionPickerListsEverySectionInOrder) {
  ToolDatabaseDialog d(std::nullopt);
  ASSERT_TRUE(add_section(d, "Engraving"));
  const std::vector<SectionChoice> choices = new_tool_section_choices(d.groups);
  // Four built-in sections in each of two categories, plus the added one, make nine.
  ASSERT_EQ(choices.size(), 9u);
  EXPECT_EQ(choices.front().key, "Metric|End Mills");
  EXPECT_EQ(choices.front().label, "Metric / End Mills");
  // The new section is appended to Metric, the current category, so it follows that category's
  // four built-in sections and comes before the Imperial ones.
  EXPECT_EQ(choices[4].key, "Metric|Engraving");
  EXPECT_EQ(choices.back().label, "Imperial / Drills");
  EXPECT_EQ(section_choice_label("A|B|C"), "A / B / C");
}

TEST(AddToolForm, AChosenSectionSetsUnitAndKind) {
  struct Case {
    const char* key;
    bool imperial;
    ToolType kind;
  };
  // The form starts as an Imperial drill. "Metric|Engraving" must switch the unit but keep the
  // drill, since that name stands for no kind.
  for (const Case& c : {Case{"Imperial|Drills", true, ToolType::drill},
                        Case{"Metric|Ball Nose", false, ToolType::ball_nose},
                        Case{"Metric|Engraving", false, ToolType::drill}}) {
    SCOPED_TRACE(c.key);
    ToolDatabaseDialog d = form_on("Imperial", "Drills");
    ASSERT_TRUE(add_section(d, "Engraving"));  // in Metric, the current category
    choose_new_tool_section(d, c.key);
    EXPECT_EQ(d.add_tool_section, c.key);
    EXPECT_EQ(d.new_tool_is_imperial, c.imperial);
    EXPECT_EQ(d.new_tool_type, c.kind) << "a section that names no kind keeps the kind";
  }
  // One choice here changes both unit and kind, and the kind change must bring the V-bit's angle
  // with it just as the kind picker does.
  ToolDatabaseDialog v = form_on("Metric", "End Mills");
  v.new_tool_included_angle = 0.0;
  choose_new_tool_section(v, "Imperial|V-bits");
  EXPECT_EQ(v.new_tool_type, ToolType::v_bit);
  EXPECT_EQ(v.new_tool_angle_text, "90");
}

// Follows a tool from typing to the library. "Engraving" names no kind, so the tool stays the end
// mill the form opened with and still has to land in the chosen section.
TEST(AddToolForm, TheToolLandsInTheChosenSection) {
  ToolDatabaseDialog d = form_on("Metric", "End Mills");
  ASSERT_TRUE(add_section(d, "Engraving"));
  choose_new_tool_section(d, "Metric|Engraving");
  d.new_tool_name = "Engraver";
  // The numbers start at 0 when the form opens, so they are typed before the check. The step over
  // of 0.5 stays below the diameter of 2, as the tool check demands.
  for (const auto& [text, field, typed] :
       {std::tuple{&d.new_tool_diameter_text, NewToolText::diameter, "2"},
        std::tuple{&d.new_tool_feed_rate_text, NewToolText::feed_rate, "600"},
        std::tuple{&d.new_tool_step_over_text, NewToolText::step_over, "0.5"},
        std::tuple{&d.new_tool_step_down_text, NewToolText::step_down, "0.5"},
        std::tuple{&d.new_tool_plunge_rate_text, NewToolText::plunge_rate, "200"},
        std::tuple{&d.new_tool_spindle_speed_text, NewToolText::spindle_speed, "20000"}}) {
    type_into(d, *text, typed, field);
  }
  ASSERT_EQ(add_tool_problem(d), std::nullopt);
  ASSERT_TRUE(add_new_tool(d));
  // Looked up only after the tool was added, so the pointer refers to the section as it now
  // stands.
  const Section* engraving = find_section(d.groups, "Metric", "Engraving");
  ASSERT_NE(engraving, nullptr);
  ASSERT_EQ(engraving->tools.size(), 1u);
  EXPECT_EQ(engraving->tools[0].name, "Engraver");
  EXPECT_EQ(engraving->tools[0].feed_rate, 600.0);
}

// No kind is chosen here: opening the form on such a section has to fit the values by itself,
// replacing the 90 degrees that opening sets first.
TEST(AddToolForm, ATaperedBallNoseSectionOpensTheFormWithItsValues) {
  ToolDatabaseDialog d(std::nullopt);
  ASSERT_TRUE(add_section(d, "Tapered Ball Nose"));
  d.selected_section = SectionKey{"Metric", "Tapered Ball Nose"};
  open_add_tool_form(d);
  EXPECT_EQ(d.new_tool_type, ToolType::tapered_ball_nose);
  EXPECT_EQ(d.new_tool_angle_text, "7.2");
  EXPECT_EQ(d.new_tool_tip_text, "0.5");
}

}  // namespace add_tool_form_tests
