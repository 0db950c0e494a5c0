/*
 * Checks that shape records in the older form, a one-key object such as {"Circle": {...}}, are
 * read into the current Shape. The kKinds table holds one complete record per kind, legacy_record
 * turns a row into JSON text, and read_entry reads that text by two routes that have to agree. The
 * tests convert whole records, leave out one key at a time, try malformed records, and show which
 * odd values are taken as they stand. Rows are found by position as well as by kind, so the order
 * of kKinds matters.
 */
#include "core/shapes/legacy_shape.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/shapes/shape_record.hpp"
#include "core_types/json/record.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace core::drawing {
namespace legacy_shape_tests {

namespace json = core_types::json;

// Older records reach the reader as entries of a drawing's shape list.
core_types::Result<Shape> read_entry(const std::string& text) {
  // The same text is read twice, straight from the text and through a parsed document, so that the
  // two readers cannot drift apart unnoticed.
  auto from_text = json::from_text<Shape>(text);
  auto doc = json::parse_document(text);
  // Even a record meant to be refused must be well-formed JSON, since the document's value is
  // taken on the next line.
  EXPECT_TRUE(doc.ok()) << text;
  auto from_doc = json::from_value<Shape>(doc.value());
  // Only success or failure is compared here. The message a test looks at comes from the document
  // route, which is the result returned.
  EXPECT_EQ(from_text.ok(), from_doc.ok()) << text;
  if (from_text.ok() && from_doc.ok()) {
    EXPECT_EQ(from_text.value(), from_doc.value());
  }
  return from_doc;
}

// Falls back to a default Shape after recording the failure, so the caller can go on and compare
// without touching a missing value.
Shape read_ok(const std::string& text) {
  auto shape = read_entry(text);
  EXPECT_TRUE(shape.ok()) << text << "\n" << (shape.ok() ? "" : shape.message());
  return shape.ok() ? shape.value() : Shape{};
}

// Every key of each older kind, in its table order.
const std::pair<const char*, std::vector<std::pair<std::string, std::string>>> kKinds[] = {
    {"Square",
     {{"name", R"("sq")"},
      {"center_x", "1"},
      {"center_y", "2"},
      {"width", "3"},
      {"height", "4"},
      {"corner_radius", "[0.5, 0, 0, 1]"},
      {"internal_corners", "[true, false, false, false]"},
      {"rotation", "450"},
      {"start_point_index", "2"},
      {"start_point_mid_edge", "true"},
      {"fillet_type", R"(["DogBone", "Regular", "TBoneEntry", "TBoneExit"])"},
      {"layer_index", "1"}}},
    {"Circle",
     {{"name", R"("ci")"},
      {"center_x", "1"},
      {"center_y", "2"},
      {"radius", "3"},
      {"use_diameter", "true"},
      {"start_point_index", "4"},
      {"layer_index", "5"}}},
    {"Polygon",
     {{"name", R"("po")"},
      {"center_x", "1"},
      {"center_y", "2"},
      {"radius", "3"},
      {"sides", "5"},
      {"use_diameter", "false"},
      {"rotation", "-30"},
      {"corner_fillets", R"({"0": 0.5, "3": 0.25})"},
      {"start_point_index", "1"},
      {"start_point_mid_edge", "true"},
      {"fillet_type", R"({"3": "DogBone"})"},
      {"layer_index", "0"}}},
    {"Polyline",
     {{"name", R"("pl")"},
      {"points", "[[0, 0], [4, 0], [4, 3]]"},
      {"corner_fillets", R"({"1": 0.5})"},
      {"fillet_type", R"({"1": "TBoneExit"})"},
      {"clockwise", "true"},
      {"layer_index", "3"},
      {"rotation", "15"}}},
    {"Arc",
     {{"name", R"("ar")"},
      {"center_x", "1"},
      {"center_y", "2"},
      {"radius", "3"},
      {"start_angle", "0.5"},
      {"end_angle", "2.5"},
      {"clockwise", "false"},
      {"rotation", "-370"},
      {"layer_index", "0"}}},
    {"Text",
     {{"name", R"("tx")"},
      {"text", R"("Hello")"},
      {"font_type", R"({"System": {"family": "Futura"}})"},
      {"font_size", "12"},
      {"center_x", "1"},
      {"center_y", "2"},
      {"alignment", R"("Right")"},
      {"bold", "true"},
      {"italic", "false"},
      {"letter_spacing", "0.5"},
      {"line_height", "1.25"},
      {"rotation", "10"},
      {"layer_index", "2"}}},
};

// The record of `kind` with every key except `leave_out`.
std::string legacy_record(const char* kind, const std::vector<std::pair<std::string, std::string>>& keys,
                          const std::string& leave_out = "") {
  // For kind Circle and a single pair name, "ci" this builds {"Circle": {"name": "ci"}}. Values
  // are pasted in as raw JSON, which is why strings in the table carry their own quotes.
  std::string out = std::string(R"({")") + kind + R"(": {)";
  bool first = true;
  for (const auto& [key, value] : keys) {
    if (key == leave_out) continue;
    // The comma goes before an entry, not after it, so leaving out the first or the last key still
    // gives valid JSON.
    if (!first) out += ", ";
    first = false;
    out += "\"" + key + "\": " + value;
  }
  return out + "}}";
}

// Name and layer_index sit among the kind's own keys in the older record but belong to the Shape
// itself in the current one.
TEST(LegacyShape, EveryKindConvertsIntoTheCurrentShape) {
  // Listed in the row order of kKinds, because both are indexed by k below. Whole turns are taken
  // off a rotation and its sign is kept: 450 becomes 90, -370 becomes -10, and -30 stays. Text
  // also gains scale 1 and no curve, which its older record cannot express.
  const Shape expected[] = {
      Shape("sq", 1,
            Square{.center_x = 1, .center_y = 2, .width = 3, .height = 4, .corner_radius = {0.5f, 0, 0, 1},
                   .internal_corners = {true, false, false, false}, .rotation = 90, .start_point_index = 2,
                   .start_point_mid_edge = true,
                   .fillet_type = {FilletType::DogBone, FilletType::Regular, FilletType::TBoneEntry,
                                   FilletType::TBoneExit}}),
      Shape("ci", 5, Circle{.center_x = 1, .center_y = 2, .radius = 3, .use_diameter = true, .start_point_index = 4}),
      Shape("po", 0,
            Polygon{.center_x = 1, .center_y = 2, .radius = 3, .sides = 5, .use_diameter = false, .rotation = -30,
                    .corner_fillets = {{0, 0.5f}, {3, 0.25f}}, .start_point_index = 1,
                    .start_point_mid_edge = true, .fillet_type = {{3, FilletType::DogBone}}}),
      Shape("pl", 3,
            Polyline{.points = {{0, 0}, {4, 0}, {4, 3}}, .corner_fillets = {{1, 0.5f}},
                     .fillet_type = {{1, FilletType::TBoneExit}}, .clockwise = true, .rotation = 15,
                     .start_point_index = std::nullopt, .start_point_mid_edge = false}),
      Shape("ar", 0,
            Arc{.center_x = 1, .center_y = 2, .radius = 3, .start_angle = 0.5f, .end_angle = 2.5f,
                .clockwise = false, .rotation = -10}),
      Shape("tx", 2,
            Text{.text = "Hello", .font_type = fonts::SystemFont{"Futura", std::nullopt, fonts::FontFaceStyle::Regular},
                 .font_size = 12, .center_x = 1, .center_y = 2, .alignment = TextAlignment::Right, .bold = true,
                 .italic = false, .letter_spacing = 0.5f, .line_height = 1.25f, .rotation = 10, .scale_x = 1,
                 .scale_y = 1, .curved = false, .curve_bulge = 0, .curve_path_start = 0,
                 .curve_path = std::nullopt}),
  };
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    const auto& [kind, keys] = kKinds[k];
    SCOPED_TRACE(kind);
    Shape shape = read_ok(legacy_record(kind, keys));
    EXPECT_EQ(shape, expected[k]);
    // These three have no key in the older record, so a converted shape must hold them empty or
    // zero.
    EXPECT_FALSE(shape.vector_group_id.has_value());
    EXPECT_EQ(shape.geometry_revision, 0u);
    EXPECT_FALSE(shape.node_edit_smooth.has_value());

    // The public reader gives the older record itself; its conversion is the
    // same shape.
    auto doc = json::parse(legacy_record(kind, keys));
    ASSERT_TRUE(doc.ok());
    auto legacy = read_legacy_shape(doc.value());
    ASSERT_TRUE(legacy.ok()) << legacy.message();
    // The alternative's index equals the row number, so the older variant's alternatives and the
    // rows of kKinds must keep the same order.
    EXPECT_EQ(legacy.value().index(), k);
    EXPECT_EQ(legacy_shape_to_shape(legacy.value()), expected[k]);

    // Saved again, it is in the current form.
    auto text = json::to_text(shape);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text.value().find("\"geometry\""), std::string::npos);
    // Reading the saved text goes through both routes again, so the current form is checked for a
    // lossless round trip as well.
    EXPECT_EQ(read_ok(text.value()), shape);
  }
}

TEST(LegacyShape, EveryKeyIsRequiredExceptTheDefaultedOnes) {
  for (const auto& [kind, keys] : kKinds) {
    for (const auto& [key, value] : keys) {
      SCOPED_TRACE(std::string(kind) + " without " + key);
      auto shape = read_entry(legacy_record(kind, keys, key));
      // A missing rotation is forgiven for Polyline alone; for Square, Polygon, Arc and Text it is
      // an error. The kind is wrapped in a string because comparing two char pointers would
      // compare addresses.
      bool defaulted = key == "start_point_mid_edge" || (std::string(kind) == "Polyline" && key == "rotation");
      if (defaulted) {
        ASSERT_TRUE(shape.ok()) << shape.message();
        const ShapeGeometry& g = shape.value().geometry;
        // The rows give 15 and true for these keys, so the 0 and false expected here can only come
        // from the defaults.
        if (const auto* p = std::get_if<Polyline>(&g)) {
          EXPECT_EQ(p->rotation, 0.0f);
        } else if (const auto* s = std::get_if<Square>(&g)) {
          EXPECT_FALSE(s->start_point_mid_edge);
        } else {
          // Only Square, Polygon and Polyline rows have a defaulted key, so Polygon is what
          // remains; std::get would throw for another kind.
          EXPECT_FALSE(std::get<Polygon>(g).start_point_mid_edge);
        }
      } else {
        ASSERT_FALSE(shape.ok());
        // The whole message is compared, so it must name exactly the key left out, such as
        // "missing field `radius`".
        EXPECT_EQ(shape.message(), "missing field `" + key + "`");
      }
    }
  }
}

TEST(LegacyShape, RefusedRecords) {
  struct Case {
    std::string text;
    std::string message;
  };
  const auto& square = kKinds[0].second;
  // Gives the Square record with one value replaced, working on a copy so the table stays intact.
  // A key that is not in the row changes nothing and would leave a valid record, which the loop
  // below reports as a failure.
  auto square_with = [&](const std::string& key, const std::string& value) {
    auto keys = square;
    for (auto& [k, v] : keys) {
      if (k == key) v = value;
    }
    return legacy_record("Square", keys);
  };
  // The first eight cases break the outer form, such as the wrong kind name, two keys or no object
  // at all; the rest put one bad value into an otherwise valid Square.
  const Case cases[] = {
      {R"("Circle")", "invalid type: unit variant, expected struct variant"},
      {R"({"Ellipse": {"name": "e", "layer_index": 0}})",
       "unknown variant `Ellipse`, expected one of `Square`, `Circle`, `Polygon`, `Polyline`, `Arc`, `Text`"},
      {R"({"circle": {}})", "unknown variant `circle`"},
      {R"({"Square": {}, "Circle": {}})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"Circle": ["c", 0, 0, 1, false, 0, 0]})", "invalid type: sequence, expected struct variant"},
      {R"([1, 2])", "invalid type: sequence, expected string or map"},
      {R"(7)", "invalid type: integer `7`, expected string or map"},
      {square_with("corner_radius", "[1, 2, 3]"), "invalid length 3, expected an array of length 4"},
      {square_with("corner_radius", "[1, 2, 3, 4, 5]"), "invalid length 5, expected fewer elements in array"},
      {square_with("fillet_type", R"(["Regular", "Regular", "Regular", "Fillet"])"), "unknown variant `Fillet`"},
      {square_with("start_point_index", "-1"), "expected u64"},
      {square_with("layer_index", "1.5"), "expected u64"},
      {square_with("rotation", "null"), "invalid type: null, expected f32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto shape = read_entry(c.text);
    ASSERT_FALSE(shape.ok());
    // A substring is enough, so a case may give just the telling part: the one for `circle` leaves
    // out the list of expected kinds that the one for `Ellipse` spells out.
    EXPECT_NE(shape.message().find(c.message), std::string::npos) << shape.message();
  }
}

TEST(LegacyShape, NothingBeyondTheRecordIsChecked) {
  // Unknown keys are skipped; a negative size and a start beyond the corners
  // are taken as they stand.
  Shape shape = read_ok(
      R"({"Circle": {"name": "c", "center_x": 0, "center_y": 0, "radius": -2, "use_diameter": false,
                     "start_point_index": 40, "layer_index": 99, "colour": "blue"}})");
  // The centre and use_diameter are not named here, so the check also relies on a default Circle
  // having centre 0, 0 and use_diameter false.
  EXPECT_EQ(shape, Shape("c", 99, Circle{.radius = -2, .start_point_index = 40}));
}

}  // namespace legacy_shape_tests
}  // namespace core::drawing
