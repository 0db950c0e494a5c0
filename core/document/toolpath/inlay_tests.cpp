/*
 * Pins the order and wording of the inlay checks, and the JSON forms that the inlay and fluting
 * records accept, refuse and write. Error messages are compared as whole strings, so rewording one
 * in the code under test means changing it here too. The fluting test shows that a record's
 * default for an absent key can differ from the member initialiser of its type.
 */
#include "core/document/toolpath/inlay.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/document/toolpath/fluting.hpp"
#include "core_types/json/record.hpp"

namespace core::project_store {
namespace inlay_tests {

namespace json = core_types::json;

// The parse result is taken without a check, so the text must be valid JSON; the faults tested
// with it lie in the record's shape or values.
json::Value doc(std::string_view text) { return json::parse_document(text).value(); }

constexpr const char* kDepth = "The inlay's pocket depth must be above 0.";
constexpr const char* kGlue =
    "The inlay's glue gap must be less than its pocket depth, or the plug would not reach into the pocket.";
constexpr const char* kProud = "The inlay's plug must stand above the surface, or its field would stop it seating.";
constexpr const char* kMargin = "The inlay's plug boundary margin must be above 0.";
constexpr const char* kWall = "The inlay's wall clearance cannot be below 0.";

TEST(InlaySettingsProblem, FirstFailingCheckInOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    InlaySettings s;
    const char* problem;  // nullptr: usable
  };
  // Values stand in member order: depth, glue gap, proud, margin, clearance. The third row breaks
  // the depth, glue and proud checks at once and expects the depth message, which pins the order.
  const Case cases[] = {
      {{3, 0.5f, 1, 2, 0}, nullptr},
      {{3, 0, 1, 2, 0.1f}, nullptr},
      {{0, 0.5f, 0, 2, 0}, kDepth},
      {{nan, 0.5f, 1, 2, 0}, kDepth},
      {{3, 3, 1, 2, 0}, kGlue},
      {{3, -0.1f, 1, 2, 0}, kGlue},
      {{3, nan, 1, 2, 0}, kGlue},
      {{3, 0.5f, 0, 2, 0}, kProud},
      {{3, 0.5f, 1, 0, 0}, kMargin},
      {{3, 0.5f, 1, 2, -0.01f}, kWall},
      {{3, 0.5f, 1, 2, nan}, kWall},
  };
  for (const auto& c : cases) {
    auto p = c.s.problem();
    if (!c.problem) {
      // The streamed part is evaluated only when the expectation fails, so *p is read only when
      // there is a text.
      EXPECT_FALSE(p.has_value()) << *p;
    } else {
      ASSERT_TRUE(p.has_value());
      EXPECT_EQ(*p, c.problem);
    }
  }
}

TEST(InlayRecords, Reading) {
  // The unknown key "x" is ignored, and the absent wall_clearance reads as 0.
  auto plug = json::from_text<InlayToolpath>(
      R"({"role": "Plug", "settings": {"pocket_depth": 3, "glue_gap": 0.5, "proud": 1, "boundary_margin": 2}, "x": 1})");
  ASSERT_TRUE(plug.ok()) << plug.message();
  EXPECT_EQ(plug.value(), (InlayToolpath{InlayRole::Plug, {3, 0.5f, 1, 2, 0}}));

  // Records also read from arrays in field order, and the role from a one-key object holding null.
  // Four settings are enough because the last one has a default.
  auto pocket = json::from_value<InlayToolpath>(doc(R"([{"Pocket": null}, [3, 0.5, 1, 2]])"));
  ASSERT_TRUE(pocket.ok()) << pocket.message();
  EXPECT_EQ(pocket->role, InlayRole::Pocket);

  struct Case {
    const char* text;
    const char* error;
  };
  // Three settings are too few, since only the fifth may be left out, yet the message counts all
  // 5.
  const Case cases[] = {
      {R"({"role": "plug", "settings": [3, 0.5, 1, 2]})", "unknown variant `plug`, expected `Pocket` or `Plug`"},
      {R"({"settings": [3, 0.5, 1, 2]})", "missing field `role`"},
      {R"({"role": "Plug"})", "missing field `settings`"},
      {R"({"role": "Plug", "settings": {"pocket_depth": 3, "glue_gap": 0.5, "boundary_margin": 2}})",
       "missing field `proud`"},
      {R"({"role": "Plug", "settings": [3, 0.5, 1]})", "invalid length 3, expected struct InlaySettings with 5 elements"},
      {R"({"role": "Plug", "settings": [3, 0.5, 1, 2, 0, 9]})", "invalid length 6, expected fewer elements in array"},
      {R"(["Plug"])", "invalid length 1, expected struct InlayToolpath with 2 elements"},
      {R"({"role": "Plug", "settings": [3, "0.5", 1, 2]})", "invalid type: string \"0.5\", expected f32"},
  };
  for (const auto& c : cases) {
    auto r = json::from_value<InlayToolpath>(doc(c.text));
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.error);
  }
  // A repeated key is refused, even for a field that may be absent.
  EXPECT_FALSE(json::from_text<InlaySettings>(
                   R"({"pocket_depth": 3, "glue_gap": 0.5, "proud": 1, "boundary_margin": 2, "wall_clearance": 0, "wall_clearance": 1})")
                   .ok());
}

TEST(InlayRecords, RoundTrip) {
  // Values such as 0.2 have no exact binary form, so equality needs enough digits written to
  // restore the same float.
  InlayToolpath inlay{InlayRole::Plug, {3.175f, 0.2f, 1.5f, 2.0f, 0.05f}};
  auto text = json::to_text(inlay);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(json::from_text<InlayToolpath>(text.value()).value(), inlay);
}

TEST(FlutingSettingsRecord, KeyDefaultsDifferFromTheTypesDefault) {
  EXPECT_EQ(FlutingSettings{}.ramp_length, 25.0f);
  // An absent ramp_length reads as 0, while a default-constructed object has 25.
  auto empty = json::from_text<FlutingSettings>("{}");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), (FlutingSettings{FluteType::RampStartEnd, FluteRampType::Smooth, 0.0f, true, true, false}));

  FlutingSettings s{FluteType::RampStart, FluteRampType::Linear, 12.5f, false, true, true};
  auto v = json::to_value(s);
  ASSERT_TRUE(v.ok());
  std::vector<std::string> keys;
  for (const auto& m : v->as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"flute_type", "ramp_type", "ramp_length", "multi_pass",
                                            "alternate_direction", "reverse_direction"}));
  EXPECT_EQ(v->find("flute_type")->as_string(), "RampStart");
  EXPECT_EQ(json::from_value<FlutingSettings>(v.value()).value(), s);

  EXPECT_EQ(json::from_value<FlutingSettings>(doc(R"({"flute_type": "rampstart"})")).message(),
            "unknown variant `rampstart`, expected one of `FullLength`, `RampStart`, `RampStartEnd`");
  EXPECT_EQ(to_str(FluteType::RampStartEnd), "RampStartEnd");
  EXPECT_EQ(to_str(FluteRampType::Smooth), "Smooth");
}

}  // namespace inlay_tests
}  // namespace core::project_store
