/*
 * Fixes the JSON form of StoredMaterialTest: the keys and array lengths it accepts, the defaults
 * for absent values, the exact output and several error texts. record() assembles an input from
 * the required keys plus changes, and read_both() reads it directly and through a parsed document,
 * checks that the two agree and returns the direct result. required_only() is the value those keys
 * should produce. Tests that remove a key or check a full error message read from a parsed
 * document instead.
 */
#include "core/shapes/stored_material_test.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core_types/json/record.hpp"

namespace core::material_test {
namespace material_test_tests {

namespace json = core_types::json;

// The second string is raw JSON, so a text value carries its own quotes. These values must stay in
// step with required_only() and with the ten values in the array test.
const std::vector<std::pair<std::string, std::string>> kRequired = {
    {"rows", "5"},
    {"cols", "4"},
    {"cell_size", "10"},
    {"gap", "2"},
    {"min_power_percent", "10"},
    {"max_power_percent", "90"},
    {"min_speed", "100"},
    {"max_speed", "3000"},
    {"mode", R"("Fill")"},
    {"show_labels", "true"},
};

// The ten required keys, with `changes` replacing their values or added
// after them.
std::string record(const std::vector<std::pair<std::string, std::string>>& changes = {}) {
  auto keys = kRequired;
  for (const auto& change : changes) {
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == change.first; });
    // Replacing in place keeps a key from appearing twice: a change to rows alters the existing
    // entry, while margin_x, absent from the table, would be appended.
    if (it != keys.end()) it->second = change.second;
    else keys.push_back(change);
  }
  std::string out = "{";
  for (const auto& [key, value] : keys) {
    // The text starts as a single brace, so a length above 1 means an entry is already there and a
    // comma is due.
    if (out.size() > 1) out += ", ";
    out += "\"" + key + "\": " + value;
  }
  return out + "}";
}

// The record's file text read straight and through a generic document; both
// readers must agree.
core_types::Result<StoredMaterialTest> read_both(const std::string& text) {
  auto from_text = json::from_text<StoredMaterialTest>(text);
  auto doc = json::parse_document(text);
  // The text must be well-formed JSON, because this check does not stop the function and the next
  // statement takes the document's value. A record that is wrong in content, such as a negative
  // count, is fine.
  EXPECT_TRUE(doc.ok()) << text;
  auto from_doc = json::from_value<StoredMaterialTest>(doc.value());
  // Success and the value read are compared, but not the error messages. A caller that looks at
  // message() sees the one from the direct reader.
  EXPECT_EQ(from_text.ok(), from_doc.ok()) << text;
  if (from_text.ok() && from_doc.ok()) {
    EXPECT_EQ(from_text.value(), from_doc.value());
  }
  return from_text;
}

// Leaves the last ten members at their initializers, so comparing a record read without those keys
// against this value tests the defaults too.
StoredMaterialTest required_only() {
  StoredMaterialTest t;
  t.rows = 5;
  t.cols = 4;
  t.cell_size = 10;
  t.gap = 2;
  t.min_power_percent = 10;
  t.max_power_percent = 90;
  t.min_speed = 100;
  t.max_speed = 3000;
  t.mode = MaterialTestMode::Fill;
  t.show_labels = true;
  return t;
}

TEST(StoredMaterialTest, RequiredKeysAloneReadWithDefaults) {
  auto read = read_both(record());
  ASSERT_TRUE(read.ok()) << read.message();
  const StoredMaterialTest& t = read.value();
  EXPECT_EQ(t, required_only());
  // The comparison above takes its defaults from the struct itself, so a changed initializer would
  // alter both sides and go unnoticed. These literals fix the defaults, which also decide how
  // stored records lacking the keys are read.
  EXPECT_EQ(t.fill_line_spacing, 0.0f);
  EXPECT_FALSE(t.enable_border);
  EXPECT_EQ(t.border_passes, 1u);
  EXPECT_EQ(t.border_power_percent, 100.0f);
  EXPECT_EQ(t.border_speed, 0.0f);
  EXPECT_EQ(t.placement, MaterialTestPlacement::Center);
  EXPECT_EQ(t.margin_x, 0.0f);
  EXPECT_EQ(t.margin_y, 0.0f);
  EXPECT_EQ(t.label_power_percent, 0.0f);
  EXPECT_EQ(t.label_speed, 0.0f);
}

TEST(StoredMaterialTest, WritesAllTwentyKeys) {
  auto text = json::to_value(required_only());
  ASSERT_TRUE(text.ok());
  // Comparing the whole string fixes the key order and number style as well: counts are written as
  // 5, floats as 10.0, and members still at their default are not left out.
  EXPECT_EQ(json::to_compact_string(text.value()),
            R"({"rows":5,"cols":4,"cell_size":10.0,"gap":2.0,"min_power_percent":10.0,"max_power_percent":90.0,)"
            R"("min_speed":100.0,"max_speed":3000.0,"mode":"Fill","show_labels":true,"fill_line_spacing":0.0,)"
            R"("enable_border":false,"border_passes":1,"border_power_percent":100.0,"border_speed":0.0,)"
            R"("placement":"Center","margin_x":0.0,"margin_y":0.0,"label_power_percent":0.0,"label_speed":0.0})");
}

TEST(StoredMaterialTest, RoundTrips) {
  StoredMaterialTest t = required_only();
  t.mode = MaterialTestMode::Line;
  // All ten optional members get a value other than their default; one lost in writing would come
  // back as the default and fail the comparison. 0.1f has no exact binary form, so the text must
  // carry enough digits to restore the same float.
  t.fill_line_spacing = 0.1f;
  t.enable_border = true;
  t.border_passes = 3;
  t.border_power_percent = 55.5f;
  t.border_speed = 1200;
  t.placement = MaterialTestPlacement::BottomRight;
  t.margin_x = 5;
  t.margin_y = 7.5f;
  t.label_power_percent = 20;
  t.label_speed = 800;
  auto text = json::to_text(t);
  ASSERT_TRUE(text.ok());
  auto back = read_both(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), t);
}

TEST(StoredMaterialTest, EachOfTheFirstTenKeysIsRequired) {
  const char* keys[] = {"rows",      "cols",      "cell_size", "gap",  "min_power_percent", "max_power_percent",
                        "min_speed", "max_speed", "mode",      "show_labels"};
  auto full = json::parse_document(record());
  ASSERT_TRUE(full.ok());
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    // Erasing from a fresh copy leaves the other nine required keys in place, so the message can
    // name only the key just removed.
    json::Value v = full.value();
    v.erase(key);
    auto read = json::from_value<StoredMaterialTest>(v);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.message(), std::string("missing field `") + key + "`");
  }
}

TEST(StoredMaterialTest, ReadsEnumerationsByExactName) {
  // A variant may be written as a plain string or as an object with the name as its key and null
  // as its value; the mode uses the second form.
  auto fill = read_both(record({{"mode", R"({"Fill": null})"}, {"placement", R"("TopRight")"}}));
  ASSERT_TRUE(fill.ok()) << fill.message();
  EXPECT_EQ(fill.value().mode, MaterialTestMode::Fill);
  EXPECT_EQ(fill.value().placement, MaterialTestPlacement::TopRight);

  auto doc = json::parse_document(record());
  ASSERT_TRUE(doc.ok());
  // Each of these differs from a valid name only in letter case, so matching must be
  // case-sensitive.
  for (const char* mode : {"fill", "FILL", "line"}) {
    json::Value v = doc.value();
    v.set("mode", json::Value::string(mode));
    auto read = json::from_value<StoredMaterialTest>(v);
    ASSERT_FALSE(read.ok()) << mode;
    EXPECT_EQ(read.message(), std::string("unknown variant `") + mode + "`, expected `Line` or `Fill`");
  }
  json::Value v = doc.value();
  v.set("placement", json::Value::string("center"));
  auto placement = json::from_value<StoredMaterialTest>(v);
  ASSERT_FALSE(placement.ok());
  // With five names the message lists them after "expected one of", whereas the two modes above
  // are joined by "or".
  EXPECT_EQ(placement.message(),
            "unknown variant `center`, expected one of `TopLeft`, `TopRight`, `Center`, `BottomLeft`, `BottomRight`");
}

TEST(StoredMaterialTest, CountsMustBeWholeNumbersInRange) {
  // 2.0 and 2e0 are whole in value but are refused for being written as floats, and 4294967296 is
  // one more than 32 bits can hold. border_passes has a default, yet null still fails: the default
  // stands in for a missing key, not for a null value.
  for (const char* bad : {"-1", "2.5", "2.0", "2e0", "4294967296", "\"2\"", "null"}) {
    for (const char* key : {"rows", "border_passes"}) {
      SCOPED_TRACE(std::string(key) + " = " + bad);
      auto read = read_both(record({{key, bad}}));
      EXPECT_FALSE(read.ok());
    }
  }
  auto max = read_both(record({{"rows", "4294967295"}}));
  ASSERT_TRUE(max.ok()) << max.message();
  EXPECT_EQ(max.value().rows, 4294967295u);
  // Nothing is clamped: zero rows and a minimum above its maximum stay.
  auto odd = read_both(record({{"rows", "0"}, {"min_speed", "5000"}}));
  ASSERT_TRUE(odd.ok()) << odd.message();
  EXPECT_EQ(odd.value().rows, 0u);
  // The maximum speed is still 3000 from kRequired, so the minimum really is above it.
  EXPECT_EQ(odd.value().min_speed, 5000.0f);
}

TEST(StoredMaterialTest, ArrayForm) {
  // The closing bracket is left off so that the same ten values can be extended below. Array
  // values are matched by position, in the order in which the record lists its fields.
  const std::string ten = R"([5, 4, 10, 2, 10, 90, 100, 3000, "Fill", true)";
  auto read = read_both(ten + "]");
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read.value(), required_only());

  // The missing tenth value is show_labels, which has no default, so the array cannot end here.
  auto nine = read_both(R"([5, 4, 10, 2, 10, 90, 100, 3000, "Fill"])");
  ASSERT_FALSE(nine.ok());
  EXPECT_NE(nine.message().find("invalid length 9"), std::string::npos) << nine.message();

  const std::string twenty = ten + R"(, 0.5, true, 2, 80, 900, "TopLeft", 1, 2, 3, 4)";
  auto all = read_both(twenty + "]");
  ASSERT_TRUE(all.ok()) << all.message();
  EXPECT_EQ(all.value().placement, MaterialTestPlacement::TopLeft);
  EXPECT_EQ(all.value().label_speed, 4.0f);

  auto twenty_one = read_both(twenty + ", 5]");
  EXPECT_FALSE(twenty_one.ok());
  // The exact message is checked through the document reader, because read_both() returns the
  // direct reader's result and does not compare the texts.
  auto doc = json::parse_document(twenty + ", 5]");
  ASSERT_TRUE(doc.ok());
  auto value = json::from_value<StoredMaterialTest>(doc.value());
  ASSERT_FALSE(value.ok());
  EXPECT_EQ(value.message(), "invalid length 21, expected fewer elements in array");
}

TEST(StoredMaterialTest, UnknownKeysAreSkipped) {
  // Neither key is in kRequired, so record() appends both. The array value shows that a whole
  // nested value is skipped, not just a single token.
  auto read = read_both(record({{"power_curve", "[1, 2]"}, {"notes", R"("birch")"}}));
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read.value(), required_only());
}

}  // namespace material_test_tests
}  // namespace core::material_test
