/*
 * Tests how a shape entry is turned into a Shape and back, through the table-driven JSON layer.
 * Small builders make entry texts from a kind's keys, read_both sends each text down two reading
 * paths and compares the outcomes, and the tests then look at the resulting Shape, the written
 * document or the failure message. They fix the key order, which keys may be absent, which values
 * are refused and in what words, and what reading changes, such as rotations. The tests share
 * constants and builders but no changing state, so they can run in any order.
 */
#include "core/shapes/shape_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core_types/json/record.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace core::drawing {
namespace shape_record_tests {

namespace json = core_types::json;

// Reads one entry both ways a project reads shapes: straight from the file
// text and from a generic document. Both must agree.
core_types::Result<Shape> read_both(const std::string& text) {
  // The two results are kept apart until the end, so that a disagreement is reported with the
  // entry text that caused it. The checks are EXPECT and not ASSERT because gtest's ASSERT macros
  // can only return from a void function.
  auto from_text = json::from_text<Shape>(text);
  auto doc = json::parse_document(text);
  EXPECT_TRUE(doc.ok()) << text;
  auto from_doc = json::from_value<Shape>(doc.value());
  EXPECT_EQ(from_text.ok(), from_doc.ok()) << text;
  // The values are compared only when both paths succeed, since a failed result holds no Shape to
  // take out.
  if (from_text.ok() && from_doc.ok()) {
    EXPECT_EQ(from_text.value(), from_doc.value()) << text;
  }
  // If just the document path failed, its failure is returned, so a caller expecting success sees
  // the error and not the good result of the other path. In the remaining cases the text result
  // stands for both.
  if (!from_doc.ok() && from_text.ok()) return from_doc;
  return from_text;
}

// For entries that must read. On failure it records the message and hands back a default Shape, so
// the calling test goes on; a later std::get for another kind then throws, and gtest reports that
// as a further failure.
Shape read_ok(const std::string& text) {
  auto shape = read_both(text);
  EXPECT_TRUE(shape.ok()) << text << "\n" << (shape.ok() ? "" : shape.message());
  return shape.ok() ? shape.value() : Shape{};
}

// Wraps a geometry value in the smallest current record: name, layer and geometry, with the
// optional shape keys absent. The text is pasted in unquoted, so callers can also pass a bare null
// or [] to test a geometry of the wrong type.
std::string entry(const std::string& geometry) {
  return R"({"name": "s", "layer_index": 0, "geometry": )" + geometry + "}";
}

// Takes the document writer, not the text writer. Tests that need exact text turn this value into
// a compact string themselves.
json::Value written(const Shape& shape) {
  auto v = json::to_value(shape);
  EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.message());
  return v.ok() ? v.value() : json::Value{};
}

// Keeps the members in the order the object holds them, so comparing the result with a list checks
// the order of the keys as well as their presence.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (const auto& m : object.as_object()) keys.push_back(m.key);
  return keys;
}

// The content of the geometry kind in a written shape.
const json::Value& kind_content(const json::Value& shape) {
  // A written geometry has a single member, named after its kind, so the front member's value is
  // the object with the kind's own keys. The reference points into the given document, which must
  // outlive its use.
  return shape.find("geometry")->as_object().front().value;
}

// The members of a readable square without the enclosing braces, so that a test can add more. Its
// start_point_mid_edge is left out on purpose: that key may be absent, and a test below relies on
// it.
const char* kSquareKeys =
    R"("center_x": 1, "center_y": 2, "width": 3, "height": 4, "corner_radius": [0, 0, 0, 0],
       "internal_corners": [false, false, false, false], "rotation": 0, "start_point_index": 0,
       "fillet_type": ["Regular", "Regular", "Regular", "Regular"])";

// A non-empty extra must begin with a comma. It goes after the standard keys, so repeating one of
// them replaces its value: extra with "rotation": 360.0 gives a text with rotation 0 and then
// 360.0, and the later one counts.
std::string square_entry(const std::string& extra) {
  return entry(std::string(R"({"Square": {)") + kSquareKeys + extra + "}}");
}

// Only the keys a text cannot do without. The scale, curve and curve path keys are absent, which
// the test of defaults depends on. As with the square's keys, anything added must start with a
// comma.
std::string text_keys() {
  return R"("text": "Hi", "font_type": "OpenSansRegular", "font_size": 10, "center_x": 0, "center_y": 0,
            "alignment": "Center", "bold": false, "italic": true, "letter_spacing": 0, "line_height": 1.2,
            "rotation": 0)";
}

// One triangle is the smallest mesh with a face, enough to send vertices and indices through the
// model's stored form.
mesh::storage::MeshData triangle_mesh() {
  auto mesh = mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  EXPECT_TRUE(mesh.ok());
  return mesh::storage::MeshData(std::move(mesh).value());
}

// Each kind is written, read and compared. Members are mostly given values other than their
// defaults, because a key lost on the way would otherwise come back as its default and go
// unnoticed.
TEST(ShapeRecord, EveryKindRoundTrips) {
  mesh::model::Model3d model;
  model.name = "bowl";
  model.mesh = triangle_mesh();
  model.size = {10, 20, 5};
  model.rotation = 30;
  model.center = {4, 5};

  // The two corner maps deliberately cover different corners: 0 and 2 have a fillet size, 1 and 2
  // a fillet type. Neither map may be filled in or trimmed to match the other.
  Polyline polyline{.points = {{0, 0}, {2, 0}, {2, 2}, {0, 0}},
                    .corner_fillets = {{0, 0.5f}, {2, 0.25f}},
                    .fillet_type = {{1, FilletType::DogBone}, {2, FilletType::TBoneExit}},
                    .clockwise = true,
                    .rotation = -15,
                    .start_point_index = 2,
                    .start_point_mid_edge = true};
  // Sets the optional curve path and a system font with several values of its own, while the plain
  // text in the list below covers the absent path and a font without any.
  Text curved{.text = "along\nthe curve",
              .font_type = fonts::SystemFont{"Futura", "/f/futura.ttc", fonts::FontFaceStyle::Bold},
              .font_size = 12.5f,
              .alignment = TextAlignment::Right,
              .bold = true,
              .letter_spacing = 0.1f,
              .line_height = 1.5f,
              .rotation = 10,
              .scale_x = 2,
              .scale_y = 0.5f,
              .curved = true,
              .curve_bulge = -3,
              .curve_path_start = 1.25f,
              .curve_path = TextCurvePath{{{0, 0}, {5, 5}}, true, true}};

  // Rotations that reading normalises must already lie within one turn here, such as 359.5 or -90,
  // or the shape read back would differ from the one written. The raster image can use 725 because
  // its rotation is left as it is.
  std::vector<Shape> shapes = {
      Shape("square", 1,
            Square{.center_x = 1, .center_y = 2, .width = 3, .height = 4, .corner_radius = {0.5f, 0, 1, 0},
                   .internal_corners = {true, false, false, true}, .rotation = 45, .start_point_index = 3,
                   .start_point_mid_edge = true,
                   .fillet_type = {FilletType::Regular, FilletType::DogBone, FilletType::TBoneEntry,
                                   FilletType::TBoneExit}}),
      Shape("circle", 0, Circle{.center_x = -1, .center_y = 1e-7f, .radius = 2, .use_diameter = true,
                                .start_point_index = 5}),
      Shape("ellipse", 2, Ellipse{.radius_x = 3, .radius_y = 1, .rotation = 359.5f, .start_point_index = 1}),
      Shape("polygon", 0,
            Polygon{.radius = 5, .sides = 6, .rotation = -90, .corner_fillets = {{0, 1.0f}, {5, 0.5f}},
                    .start_point_index = 4, .fillet_type = {{3, FilletType::DogBone}}}),
      Shape("polyline", 0, polyline),
      Shape("arc", 0, Arc{.radius = 2, .start_angle = 0.5f, .end_angle = -3.1f, .clockwise = true, .rotation = 12}),
      Shape("path", 0,
            JoinedPath{.segments = {LineSegment{{0, 0}, {1, 0}},
                                    ArcSegment{.center_x = 1, .center_y = 1, .radius = 1, .start_angle = -1.5f,
                                               .end_angle = 0, .clockwise = true, .rotation = 30}},
                       .closed = true,
                       .clockwise = false}),
      Shape("text", 0, Text{.text = "plain", .font_type = fonts::OpenSansBold{}, .font_size = 8}),
      Shape("curved", 0, curved),
      Shape("image", 0,
            RasterImage{.min_x = 1, .min_y = 2, .width = 30, .height = 20, .opacity = 0.5f, .mirrored = true,
                        .quarter_turns = 3, .rotation = 725}),
      Shape("model", 0, Model3d{model}),
      Shape("region", 0,
            Region{.components = {RegionComponent{{{0, 0}, {4, 0}, {4, 4}}, {{{1, 1}, {2, 1}, {2, 2}}}},
                                  RegionComponent{{{9, 9}, {8, 9}, {8, 8}}, {}}},
                   .rotation = 5}),
  };
  // These shape-level values are set by index, so the order of the list matters: 0 is the square
  // and 4 the polyline.
  shapes[0].vector_group_id = 7;
  // Needs more than 32 bits: 3 * 2^40 + 12 is 3298534883340, and a path that cut it to 32 bits
  // would give back 12.
  shapes[0].geometry_revision = (std::uint64_t{3} << 40) | 12;
  shapes[4].node_edit_smooth = 3;

  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    auto text = json::to_text(shape);
    ASSERT_TRUE(text.ok()) << text.message();
    // Goes through both reading paths, so what the text writer produces is also checked as a
    // generic document.
    Shape back = read_ok(text.value());
    EXPECT_EQ(back, shape) << text.value();
    // Writing what was read gives the same text again.
    auto again = json::to_text(back);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), text.value());
  }
}

// Fixes the written form exactly: the order follows the tables of fields, and members at their
// defaults still appear.
TEST(ShapeRecord, WritesEveryKeyInTableOrder) {
  // The values show how numbers are written: 25 becomes 25.0, the float 0.1 stays 0.1 without the
  // digits of its binary value, and a rotation of -0.0 appears as 0.0.
  Shape square("s", 2, Square{.width = 25, .height = 0.1f, .rotation = -0.0f});
  json::Value v = written(square);
  EXPECT_EQ(keys_of(v), (std::vector<std::string>{"name", "layer_index", "vector_group_id", "geometry_revision",
                                                  "node_edit_smooth", "geometry"}));
  // An absent key would make find return a null pointer, so these lines need the key to be there
  // with the value null.
  EXPECT_TRUE(v.find("vector_group_id")->is_null());
  EXPECT_TRUE(v.find("node_edit_smooth")->is_null());
  EXPECT_EQ(json::to_compact_string(*v.find("geometry")),
            R"({"Square":{"center_x":0.0,"center_y":0.0,"width":25.0,"height":0.1,)"
            R"("corner_radius":[0.0,0.0,0.0,0.0],"internal_corners":[false,false,false,false],)"
            R"("rotation":0.0,"start_point_index":0,"start_point_mid_edge":false,)"
            R"("fillet_type":["Regular","Regular","Regular","Regular"]}})");

  // Optional values are written as null, maps as objects (also when empty).
  json::Value poly = written(Shape("p", 0, Polyline{.points = {{1, 2}}}));
  EXPECT_EQ(json::to_compact_string(kind_content(poly)),
            R"({"points":[[1.0,2.0]],"corner_fillets":{},"fillet_type":{},"clockwise":false,"rotation":0.0,)"
            R"("start_point_index":null,"start_point_mid_edge":false})");
  json::Value text = written(Shape("t", 0, Text{}));
  EXPECT_TRUE(kind_content(text).find("curve_path")->is_null());
}

TEST(ShapeRecord, RasterImageLeavesOutDefaultPlacementKeys) {
  // Both zeros must drop the key. The skip condition compares with == 0.0f, which also holds for
  // -0.0.
  for (float rotation : {0.0f, -0.0f}) {
    Shape image("img", 0, RasterImage{.min_x = 1, .min_y = 2, .width = 3, .height = 4, .rotation = rotation});
    json::Value v = written(image);
    // Opacity may be absent on reading but has no skip condition, so it is written even at its
    // default.
    EXPECT_EQ(keys_of(kind_content(v)), (std::vector<std::string>{"min_x", "min_y", "width", "height", "opacity"}));
  }
  // With all three values away from their defaults the keys come back, after opacity and in table
  // order.
  Shape placed("img", 0, RasterImage{.mirrored = true, .quarter_turns = 1, .rotation = 0.5f});
  EXPECT_EQ(keys_of(kind_content(written(placed))),
            (std::vector<std::string>{"min_x", "min_y", "width", "height", "opacity", "mirrored", "quarter_turns",
                                      "rotation"}));

  // Reads what the writer produces for an unplaced image: five keys, with the three omitted ones
  // falling back to false, 0 and 0.0.
  Shape five = read_ok(entry(R"({"RasterImage": {"min_x": 1, "min_y": 2, "width": 3, "height": 4, "opacity": 0.25}})"));
  const auto& image = std::get<RasterImage>(five.geometry);
  EXPECT_EQ(image, (RasterImage{1, 2, 3, 4, 0.25f, false, 0, 0.0f}));
  // Without opacity the image is fully opaque: the default is the member's own 1.0, not a zero.
  Shape four = read_ok(entry(R"({"RasterImage": {"min_x": 1, "min_y": 2, "width": 3, "height": 4}})"));
  EXPECT_EQ(std::get<RasterImage>(four.geometry).opacity, 1.0f);
}

// Covers keys that may be absent for two different reasons: those the table marks with or_default,
// and those whose member type is optional, for which null means the same as absent.
TEST(ShapeRecord, MissingKeysTakeTheirDefaults) {
  Shape text = read_ok(entry(R"({"Text": {)" + text_keys() + "}}"));
  const auto& t = std::get<Text>(text.geometry);
  // A missing scale must read as 1, since 0 would shrink the text to nothing.
  EXPECT_EQ(t.scale_x, 1.0f);
  EXPECT_EQ(t.scale_y, 1.0f);
  EXPECT_FALSE(t.curved);
  EXPECT_EQ(t.curve_bulge, 0.0f);
  // The table has no or_default for this key. It may be absent because OptionalBox is declared an
  // optional type to the record layer.
  EXPECT_FALSE(t.curve_path.has_value());
  EXPECT_EQ(t.curve_path_start, 0.0f);
  EXPECT_EQ(t.alignment, TextAlignment::Center);
  EXPECT_TRUE(t.italic);
  // A null curve path is no path as well.
  Shape null_path = read_ok(entry(R"({"Text": {)" + text_keys() + R"(, "curve_path": null}})"));
  EXPECT_EQ(null_path, text);

  // The shape record: no group, revision 0, no smoothing.
  EXPECT_FALSE(text.vector_group_id.has_value());
  EXPECT_EQ(text.geometry_revision, 0u);
  EXPECT_FALSE(text.node_edit_smooth.has_value());

  Shape polyline = read_ok(
      entry(R"({"Polyline": {"points": [[0, 0], [1, 1]], "corner_fillets": {}, "fillet_type": {}, "clockwise": true}})"));
  const auto& p = std::get<Polyline>(polyline.geometry);
  EXPECT_EQ(p.rotation, 0.0f);
  EXPECT_FALSE(p.start_point_index.has_value());
  EXPECT_FALSE(p.start_point_mid_edge);
  Polyline made;
  made.points = {{0, 0}, {1, 1}};
  made.clockwise = true;
  // Comparing the whole geometry with one built in code also covers the members not checked one by
  // one above.
  EXPECT_EQ(polyline.geometry, ShapeGeometry(made));
  Shape null_start = read_ok(entry(
      R"({"Polyline": {"points": [], "corner_fillets": {}, "fillet_type": {}, "clockwise": false, "start_point_index": null}})"));
  EXPECT_FALSE(std::get<Polyline>(null_start.geometry).start_point_index.has_value());

  EXPECT_FALSE(std::get<Square>(read_ok(square_entry("")).geometry).start_point_mid_edge);
  EXPECT_EQ(read_ok(entry(R"({"Region": {"components": []}})")).geometry, ShapeGeometry(Region{}));
  // The zeros given here equal the members' defaults, so this holds only if opacity and the
  // placement members also come out at theirs.
  EXPECT_EQ(read_ok(entry(R"({"RasterImage": {"min_x": 0, "min_y": 0, "width": 0, "height": 0}})")).geometry,
            ShapeGeometry(RasterImage{}));
}

// Each entry is wrong in a way that should decide the message, and the expected text is only a
// part of it, so the wording around it may change freely.
TEST(ShapeRecord, RefusedEntries) {
  struct Case {
    std::string text;
    std::string message;  // the failure holds this text
  };
  // Valid by itself, so in the cases that use it the failure must come from a key of the shape
  // record around it.
  const std::string circle =
      R"({"Circle": {"center_x": 0, "center_y": 0, "radius": 1, "use_diameter": false, "start_point_index": 0}})";
  // Texts built on this are not wrapped by entry and have no "geometry" key, so they are taken as
  // older records. They show that a bad point is refused with the same words there.
  const std::string polyline_start = R"({"Polyline": {"corner_fillets": {}, "fillet_type": {}, "clockwise": false, )";
  // Number cases sit just past a limit: 4294967296 is 2^32, one more than a u32 holds; 256 is one
  // more than a u8 holds; 18446744073709551616 is 2^64, one more than a u64 holds. Cases that add
  // a key to the square repeat a valid one, and fail because the later value replaces it.
  const Case cases[] = {
      // The shape record itself.
      {R"({"layer_index": 0, "geometry": )" + circle + "}", "missing field `name`"},
      {R"({"name": "c", "geometry": )" + circle + "}", "missing field `layer_index`"},
      {R"({"name": "c", "layer_index": -1, "geometry": )" + circle + "}", "invalid value: integer `-1`, expected u64"},
      {R"({"name": "c", "layer_index": 1.0, "geometry": )" + circle + "}",
       "invalid type: floating point `1.0`, expected u64"},
      {R"({"name": "c", "layer_index": 0, "vector_group_id": 4294967296, "geometry": )" + circle + "}",
       "expected u32"},
      {R"({"name": 5, "layer_index": 0, "geometry": )" + circle + "}", "expected a string"},
      // Keys are taken in byte order and the first bad value ends the
      // reading: the geometry is read before the layer and the name.
      {R"({"name": 5, "layer_index": 0, "geometry": {"Circle": {}}})", "missing field `center_x`"},
      // The geometry value.
      {entry("null"), "invalid type: null, expected string or map"},
      {entry("[]"), "invalid type: sequence, expected string or map"},
      {entry(R"("Square")"), "invalid type: unit variant, expected struct variant"},
      {entry("{}"), "expected map with a single key"},
      {entry(R"({"Square": {}, "Circle": {}})"), "expected map with a single key"},
      {entry(R"({"circle": {}})"), "unknown variant `circle`, expected one of `Square`, `Circle`, `Ellipse`"},
      {entry(R"({"Circle": [0, 0, 1, false, 0]})"), "invalid type: sequence, expected struct variant"},
      {entry(R"({"Circle": null})"), "invalid type: null, expected struct variant"},
      {entry(R"({"Circle": {"center_x": 0, "center_y": 0, "radius": 1, "use_diameter": false}})"),
       "missing field `start_point_index`"},
      // Values inside the kinds.
      {square_entry(R"(, "start_point_index": null)"), "invalid type: null, expected u64"},
      {entry(R"({"Circle": {"center_x": 0, "center_y": 0, "radius": 1, "use_diameter": false, "start_point_index": 2.0}})"),
       "expected u64"},
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {}, "fillet_type": {}, "clockwise": false, "rotation": null}})"),
       "invalid type: null, expected f32"},
      {entry(R"({"Square": {)" + std::string(kSquareKeys) + R"(, "center_x": "1"}})"), "expected f32"},
      {square_entry(R"(, "fillet_type": ["Regular", "Regular", "Regular"])"),
       "invalid length 3, expected an array of length 4"},
      {square_entry(R"(, "fillet_type": ["Regular", "Regular", "Regular", "Regular", "Regular"])"),
       "invalid length 5, expected fewer elements in array"},
      {square_entry(R"(, "fillet_type": ["Regular", "regular", "Regular", "Regular"])"),
       "unknown variant `regular`, expected one of `Regular`, `DogBone`, `TBoneEntry`, `TBoneExit`"},
      {square_entry(R"(, "internal_corners": [0, 0, 0, 0])"), "expected a boolean"},
      {polyline_start + R"("points": [[1]]}})", "invalid length 1, expected a tuple of size 2"},
      {polyline_start + R"("points": [[1, 2, 3]]}})", "invalid length 3, expected fewer elements in array"},
      {polyline_start + R"("points": [{"x": 1, "y": 2}]}})", "expected a tuple of size 2"},
      {entry(R"({"RasterImage": {"min_x": 0, "min_y": 0, "width": 1, "height": 1, "quarter_turns": 256}})"),
       "expected u8"},
      // Corner map keys must be plain decimal integers.
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {"a": 1}, "fillet_type": {}, "clockwise": false}})"),
       "string \"a\""},
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {"-1": 1}, "fillet_type": {}, "clockwise": false}})"),
       "string \"-1\""},
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {"01": 1}, "fillet_type": {}, "clockwise": false}})"),
       "string \"01\""},
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {"1.0": 1}, "fillet_type": {}, "clockwise": false}})"),
       "string \"1.0\""},
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {}, "fillet_type": {"18446744073709551616": "Regular"}, "clockwise": false}})"),
       "string \"18446744073709551616\""},
      {entry(R"({"Polyline": {"points": [], "corner_fillets": {}, "fillet_type": {"1": "Round"}, "clockwise": false}})"),
       "unknown variant `Round`"},
      // Segments, region components, curve paths.
      {entry(R"({"JoinedPath": {"segments": [{"Curve": {}}], "closed": false, "clockwise": false}})"),
       "unknown variant `Curve`, expected `Line` or `Arc`"},
      {entry(R"({"JoinedPath": {"segments": [{"Line": [[0, 0], [1, 1]]}], "closed": false, "clockwise": false}})"),
       "invalid type: sequence, expected struct variant"},
      {entry(R"({"JoinedPath": {"segments": [{"Line": {"start": [0, 0]}}], "closed": false, "clockwise": false}})"),
       "missing field `end`"},
      {entry(R"({"Region": {"components": [[[[0, 0]]]]}})"),
       "invalid length 1, expected struct RegionComponent with 2 elements"},
      {entry(R"({"Region": {"components": [[[], [], []]]}})"), "invalid length 3, expected fewer elements in array"},
      {entry(R"({"Text": {)" + text_keys() + R"(, "curve_path": [[]]}})"),
       "invalid length 1, expected struct TextCurvePath with 3 elements"},
      {entry(R"({"Text": {)" + text_keys() + R"(, "curve_path": [[], true, false, 1]}})"),
       "invalid length 4, expected fewer elements in array"},
      {entry(R"({"Text": {)" + text_keys() + R"(, "font_type": "Helvetica"}})"), "unknown variant `Helvetica`"},
      {entry(R"({"Text": {)" + text_keys() + R"(, "alignment": "center"}})"), "unknown variant `center`"},
      // Not JSON at all.
      {R"({"name": "c", )", "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto text = json::from_text<Shape>(c.text);
    // Asking for the message needs a failed result, so this must be an ASSERT. It ends the whole
    // test, and the cases after it are then not run.
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.message().find(c.message), std::string::npos) << text.message();
    auto doc = json::parse_document(c.text);
    // Text that is not JSON, as in the last case, gives no document to read from, so only the text
    // path can be checked for it.
    if (!doc.ok()) continue;
    auto value = json::from_value<Shape>(doc.value());
    ASSERT_FALSE(value.ok());
    EXPECT_NE(value.message().find(c.message), std::string::npos) << value.message();
  }
}

// The presence of "geometry" alone chooses the reader. Trying the other form after a failure would
// hide the real error, or accept an entry whose current part is broken.
TEST(ShapeRecord, AnEntryWithGeometryIsNeverTriedAsAnOlderRecord) {
  // Without "geometry" these keys make a valid older circle record...
  const std::string circle =
      R"({"Circle": {"name": "c", "center_x": 0, "center_y": 0, "radius": 1, "use_diameter": false,
                     "start_point_index": 0, "layer_index": 0}})";
  // Shows that the older record reads by itself, so the failure that follows can only come from
  // the added key.
  EXPECT_TRUE(read_both(circle).ok());
  // ...but "geometry", even null, makes it a current record, which fails.
  auto with_null = read_both(R"({"geometry": null, )" + circle.substr(1));
  // Dropping the first character of circle removed its opening brace, so "geometry" and "Circle"
  // are members of one object. A second attempt as an older record would succeed here.
  ASSERT_FALSE(with_null.ok());
  EXPECT_NE(with_null.message().find("expected string or map"), std::string::npos) << with_null.message();
  // An object with name, layer and a kind's keys but no "geometry" goes to
  // the older reader and fails there.
  auto flat = read_both(R"({"name": "c", "layer_index": 0, "center_x": 0})");
  ASSERT_FALSE(flat.ok());
  EXPECT_NE(flat.message().find("map with a single key"), std::string::npos) << flat.message();
}

// Records without named keys are matched by position, in the order of their table: exterior then
// holes for a region component, points then closed then flipped for a curve path.
TEST(ShapeRecord, ArrayFormsReadLikeObjects) {
  Shape as_object = read_ok(entry(
      R"({"Region": {"components": [{"exterior": [[0, 0], [1, 0], [1, 1]], "holes": [[[0.2, 0.2], [0.4, 0.2], [0.4, 0.4]]]}]}})"));
  // From the outside in, the four opening brackets are the component list, one component, its
  // exterior ring and the first point.
  Shape as_array = read_ok(entry(
      R"({"Region": {"components": [[[[0, 0], [1, 0], [1, 1]], [[[0.2, 0.2], [0.4, 0.2], [0.4, 0.4]]]]]}})"));
  EXPECT_EQ(as_array, as_object);
  // Makes sure the two equal shapes really hold the component and are not equal by both being
  // empty.
  ASSERT_EQ(std::get<Region>(as_array.geometry).components.size(), 1u);

  Shape path_object = read_ok(entry(R"({"Text": {)" + text_keys() +
                                    R"(, "curve_path": {"points": [[0, 0], [3, 4]], "closed": true}}})"));
  // Only two of the three elements are given. The last one, flipped, may be left out of the array
  // just as its key may be left out of the object, and reads as false.
  Shape path_array = read_ok(entry(R"({"Text": {)" + text_keys() + R"(, "curve_path": [[[0, 0], [3, 4]], true]}})"));
  EXPECT_EQ(path_array, path_object);
  EXPECT_EQ(std::get<Text>(path_array.geometry).curve_path, (TextCurvePath{{{0, 0}, {3, 4}}, true, false}));
}

// Unknown keys are accepted at each level tried here: the shape, the kind, and a segment inside a
// path. They are not kept, so saving a project drops them.
TEST(ShapeRecord, UnknownKeysAreSkippedAndNotWrittenBack) {
  Shape shape = read_ok(R"({"name": "s", "layer_index": 0, "colour": "red", "geometry": {"Square": {)" +
                        std::string(kSquareKeys) + R"(, "bevel": [1, 2]}}})");
  json::Value v = written(shape);
  EXPECT_EQ(v.find("colour"), nullptr);
  EXPECT_EQ(kind_content(v).find("bevel"), nullptr);

  Shape path = read_ok(entry(
      R"({"JoinedPath": {"segments": [{"Line": {"start": [0, 0], "end": [1, 0], "width": 2}}], "closed": false, "clockwise": false, "z": 1}})"));
  std::string text = json::to_compact_string(written(path));
  // None of this path's own keys contains the word, so a match could only be the unknown segment
  // key.
  EXPECT_EQ(text.find("width"), std::string::npos) << text;
  EXPECT_EQ(text.find("\"z\""), std::string::npos) << text;
}

TEST(ShapeRecord, ARepeatedKeyCountsWithItsLaterValue) {
  // Through the file text too, where other records refuse a repeated key.
  Shape shape = read_ok(R"({"name": "first", "layer_index": 0, "name": "second", "geometry": {"Circle": {
      "center_x": 1, "center_y": 2, "radius": 3, "radius": 4, "use_diameter": false, "start_point_index": 0}}})");
  EXPECT_EQ(shape.name, "second");
  EXPECT_EQ(std::get<Circle>(shape.geometry).radius, 4.0f);
  // A key that is first unreadable and then valid reads.
  Shape fixed = read_ok(square_entry(R"(, "rotation": "bad", "rotation": 30)"));
  // The text holds three rotations: 0 from the standard keys, then "bad", then 30. Repeats are
  // settled before values are converted, so the unreadable one is never looked at.
  EXPECT_EQ(std::get<Square>(fixed.geometry).rotation, 30.0f);
}

// The keys are given in descending order and one is 18446744073709551615, the largest a 64-bit
// index can hold. One more is refused, as the table of refused entries shows.
TEST(ShapeRecord, CornerMapsReadAsGiven) {
  Shape shape = read_ok(entry(
      R"({"Polygon": {"center_x": 0, "center_y": 0, "radius": 5, "sides": 0, "use_diameter": false, "rotation": 0,
          "corner_fillets": {"2": 0.5, "0": 1}, "start_point_index": 99, "fillet_type": {"18446744073709551615": "DogBone"}}})"));
  const auto& polygon = std::get<Polygon>(shape.geometry);
  EXPECT_EQ(polygon.corner_fillets, (CornerMap<float>{{0, 1.0f}, {2, 0.5f}}));
  EXPECT_EQ(polygon.fillet_type, (CornerMap<FilletType>{{18446744073709551615u, FilletType::DogBone}}));
  // Nothing is validated: no sides and a start beyond the corners stay.
  EXPECT_EQ(polygon.sides, 0u);
  // Code that uses a polygon read from a file must therefore cope with a start index past its last
  // corner, and with no corners at all.
  EXPECT_EQ(polygon.start_point_index, 99u);
  // Written back in ascending key order.
  EXPECT_EQ(json::to_compact_string(*kind_content(written(shape)).find("corner_fillets")), R"({"0":1.0,"2":0.5})");
}

// Whole turns are removed and the sign is kept: 360 becomes 0 and -370 becomes -10, not 350.
TEST(ShapeRecord, RotationsAreNormalisedOnReading) {
  Shape square = read_ok(square_entry(R"(, "rotation": 360.0)"));
  float rotation = std::get<Square>(square.geometry).rotation;
  EXPECT_EQ(rotation, 0.0f);
  // Checked apart from the value because -0.0 == 0.0 holds, so the line above would pass with
  // either sign.
  EXPECT_FALSE(std::signbit(rotation));
  EXPECT_EQ(std::get<Square>(read_ok(square_entry(R"(, "rotation": -370)")).geometry).rotation, -10.0f);

  // The raster image is the exception: its full turn stays 360, which is not 0, so the key is also
  // written back.
  Shape image = read_ok(entry(R"({"RasterImage": {"min_x": 0, "min_y": 0, "width": 1, "height": 1, "rotation": 360.0}})"));
  EXPECT_EQ(std::get<RasterImage>(image.geometry).rotation, 360.0f);

  // A joined path has no rotation of its own, so normalising has to reach into its arc segments:
  // here 720 becomes 0.
  Shape path = read_ok(entry(
      R"({"JoinedPath": {"segments": [{"Arc": {"center_x": 0, "center_y": 0, "radius": 1, "start_angle": 7,
          "end_angle": 8, "clockwise": false, "rotation": 720}}], "closed": false, "clockwise": false}})"));
  const auto& arc = std::get<ArcSegment>(std::get<JoinedPath>(path.geometry).segments.at(0));
  EXPECT_EQ(arc.rotation, 0.0f);
  EXPECT_EQ(arc.start_angle, 7.0f);  // arc angles are not touched
}

// The failure carries the path from the shape down to the value, with list positions counted from
// 0, so the bad member can be found in a large project.
TEST(ShapeRecord, ANonFiniteValueIsRefusedByTheWriterNamingItsKey) {
  // A file cannot hold it and it would be refused on reading, so the save
  // fails instead of writing a shape that cannot be opened again.
  Shape image("img", 0, RasterImage{.width = 1, .height = 1, .rotation = std::numeric_limits<float>::quiet_NaN()});
  auto v = json::to_value(image);
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.message().find("geometry.RasterImage.rotation"), std::string::npos) << v.message();

  Shape polyline("p", 0, Polyline{.points = {{0, 0}, {std::numeric_limits<float>::infinity(), 1}}});
  auto p = json::to_value(polyline);
  ASSERT_FALSE(p.ok());
  // The infinity is the x of the second point, hence [1] for the point and [0] for the coordinate.
  EXPECT_NE(p.message().find("geometry.Polyline.points[1][0]"), std::string::npos) << p.message();
}

TEST(ShapeRecord, ShapeListsReadAndWrite) {
  // How a drawing holds its shapes: a list of entries, current and older
  // records mixed.
  const std::string text = "[" + square_entry("") +
                           R"(, {"Circle": {"name": "old", "center_x": 0, "center_y": 0, "radius": 1,
                                 "use_diameter": true, "start_point_index": 0, "layer_index": 2}}])";
  // Each entry chooses its own form: the first has "geometry" and the second does not, so one list
  // may mix them.
  auto shapes = json::from_text<std::vector<Shape>>(text);
  ASSERT_TRUE(shapes.ok()) << shapes.message();
  // Must stop the test on a wrong size, since the lines below index the second element.
  ASSERT_EQ(shapes.value().size(), 2u);
  EXPECT_EQ(shapes.value()[1].name, "old");
  EXPECT_EQ(shapes.value()[1].layer_index, 2u);
  auto again = json::to_text(shapes.value());
  ASSERT_TRUE(again.ok());
  auto back = json::from_text<std::vector<Shape>>(again.value());
  ASSERT_TRUE(back.ok());
  // The older circle must survive a save and a second reading without any change, just like the
  // current record beside it.
  EXPECT_EQ(back.value(), shapes.value());
}

}  // namespace shape_record_tests
}  // namespace core::drawing
