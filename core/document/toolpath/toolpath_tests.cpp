/*
 * Pins down how a Toolpath is read from JSON, written back and compared, including the exact error
 * texts. The helpers build documents from one set of five required keys, so a test adds just the
 * member it is about. Reading has two paths, straight from text and through a parsed json::Value;
 * read_both runs both and expects them to agree, while tests that call from_value alone cover the
 * value path. The later tests check the written key order, a full round trip, and which tool a
 * toolpath reports for its params.
 */
#include "core/document/toolpath/toolpath.hpp"

#include <gtest/gtest.h>

#include "core_types/json/record.hpp"

namespace core::project_store {
namespace toolpath_tests {

namespace json = core_types::json;

// The name holds a degree sign, so it is not plain ASCII; ToolOfEachKind expects it back
// unchanged.
constexpr const char* kTool =
    R"({"name": "60° V-bit", "manufacturer": "", "diameter": 12.7, "feed_rate": 1000, "step_over": 0.5,
        "step_down": 1, "plunge_rate": 300, "spindle_speed": 18000, "is_group": false, "included_angle_deg": 60})";

// Replaces each TOOL marker with kTool, searching from the start again after every replacement.
// This ends only because kTool does not itself contain TOOL in capitals. The search is
// case-sensitive, so the "tool" key in the params stays.
std::string fill(std::string text) {
  for (auto at = text.find("TOOL"); at != std::string::npos; at = text.find("TOOL")) text.replace(at, 4, kTool);
  return text;
}

// Has no clearance_tool key, so the tests that read these params also show that the key may be
// absent.
const std::string kVCarveParams =
    fill(R"({"type": "VCarve", "start_depth": 0, "finish_depth": 2, "tool": TOOL, "milling_direction": "Climb"})");

// Returns the members without the surrounding braces, so that a test can append further keys, or
// repeat one, before closing the object.
std::string required_keys() {
  return R"("name": "Carve", "params": )" + kVCarveParams +
         R"(, "shape_indices": [0, 7], "gcode": "G0 Z5\n", "creation_order": 3)";
}

// Takes the value without checking for a parse error, so `text` must be well-formed JSON; refusals
// under test have to come from reading the record, not from parsing.
json::Value doc(std::string_view text) { return json::parse_document(text).value(); }

// Reads on both paths; they must agree.
core_types::Result<Toolpath> read_both(const std::string& text) {
  // The text goes to both readers unchanged. A disagreement is reported but does not stop the
  // test, and the value path's result is returned, so callers still have to check ok() themselves.
  auto by_text = json::from_text<Toolpath>(text);
  auto by_value = json::from_value<Toolpath>(doc(text));
  EXPECT_EQ(by_text.ok(), by_value.ok()) << text;
  if (by_text.ok() && by_value.ok()) {
    EXPECT_EQ(by_text.value(), by_value.value());
  }
  return by_value;
}

// Covers the fields outside the five required keys. Floats are compared exactly, which works
// because a default is stored as it stands and never computed.
void expect_table_defaults(const Toolpath& t) {
  // The optional members are tested for presence here, not for content. A failure on a joined line
  // tells only that at least one of the fields is set.
  EXPECT_FALSE(t.laser_raster_world_bounds || t.laser_raster_preview || t.laser_raster_image);
  EXPECT_FALSE(t.laser_ui_operation || t.inlay);
  EXPECT_EQ(t.laser_image_gamma, 1.0f);
  EXPECT_FALSE(t.laser_image_invert);
  EXPECT_EQ(t.laser_image_dither, image_dither::ImageDitherMode::Greyscale);
  EXPECT_EQ(t.laser_image_adjust, image_adjust::ImageAdjust{});
  EXPECT_EQ(t.laser_image_white_threshold, 0.12f);
  EXPECT_FALSE(t.laser_raster_overscan_enabled || t.laser_raster_crosshatch || t.laser_image_fast_travel);
  EXPECT_EQ(t.laser_raster_overscan_percent, 2.5f);
  EXPECT_FALSE(t.laser_tabs_enabled);
  EXPECT_TRUE(t.laser_tab_auto);
  EXPECT_EQ(t.laser_tab_size, 0.5f);
  EXPECT_EQ(t.laser_tab_power_pct, 0.0f);
  EXPECT_EQ(t.laser_tab_count, 4u);
  EXPECT_EQ(t.laser_tab_max_count, 10u);
  EXPECT_FALSE(t.laser_tab_max_count_enabled || t.laser_tab_auto_by_spacing || t.laser_tab_skip_nested_shapes);
  EXPECT_EQ(t.laser_tab_spacing, 50.0f);
  EXPECT_EQ(t.laser_tab_auto_offset, 0.0f);
  EXPECT_TRUE(t.laser_tabs_manual.empty());
  EXPECT_FALSE(t.pocket_manual_tune || t.pocket_zigzag_vertical || t.pocket_keep_full_depth);
  EXPECT_EQ(t.pocket_zigzag_angle, 0.0f);
  EXPECT_EQ(t.pocket_full_depth_overcut, 0.0f);
  EXPECT_TRUE(t.pocket_area_clear);
  EXPECT_TRUE(t.pocket_emit_finishing_contour);
  EXPECT_FALSE(t.pocket_emit_roughing_perimeter);
  EXPECT_EQ(t.pocket_rest_from_tool_diameter, 0.0f);
  EXPECT_TRUE(t.pocket_manual_toggles.empty());
  EXPECT_FALSE(t.cnc_tabs_enabled);
  EXPECT_EQ(t.cnc_tab_style, "Regular");
  EXPECT_EQ(t.cnc_tab_length, 10.0f);
  EXPECT_EQ(t.cnc_tab_thickness, 1.0f);
  EXPECT_TRUE(t.cnc_tab_auto);
  EXPECT_EQ(t.cnc_tab_count, 4u);
  EXPECT_EQ(t.cnc_tab_max_count, 10u);
  EXPECT_FALSE(t.cnc_tab_max_count_enabled || t.cnc_tab_auto_by_spacing || t.cnc_tab_skip_nested_shapes);
  EXPECT_EQ(t.cnc_tab_spacing, 50.0f);
  EXPECT_EQ(t.cnc_tab_auto_offset, 0.0f);
  EXPECT_TRUE(t.cnc_tabs_manual.empty());
  EXPECT_EQ(t.vector_selection_mode, "manual");
  EXPECT_TRUE(t.vector_selected_layers.empty());
  EXPECT_EQ(t.laser_raster_rotation, 0.0f);
  // Quarter turns are never written to JSON, as InMemoryFieldsCountForEqualityButAreNotStored
  // shows, so a record just read has to start at 0.
  EXPECT_EQ(t.laser_raster_quarter_turns, 0u);
  EXPECT_FALSE(t.laser_raster_mirrored);
}

TEST(ToolpathRecord, RequiredKeysOnlyReadWithEveryDefault) {
  auto r = read_both("{" + required_keys() + "}");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->name, "Carve");
  EXPECT_EQ(r->shape_indices, (std::vector<std::uint64_t>{0, 7}));
  EXPECT_EQ(r->gcode, "G0 Z5\n");
  EXPECT_EQ(r->creation_order, 3u);
  expect_table_defaults(r.value());
  // A default-made record holds the same defaults as a read one.
  Toolpath made;
  // Only the five required fields are copied over. Everything else in `made` comes from the
  // struct's own initialisers, so the comparison fails if one of them differs from what the reader
  // fills in.
  made.name = r->name;
  made.params = r->params;
  made.shape_indices = r->shape_indices;
  made.gcode = r->gcode;
  made.creation_order = r->creation_order;
  EXPECT_EQ(made, r.value());
}

// In array form a field is known by its position alone. The first five positions are the required
// fields; the array may end anywhere after them, and the rest take their defaults.
TEST(ToolpathRecord, ArrayForm) {
  const std::string five = R"(["Carve", )" + kVCarveParams + R"(, [1], "", 9])";
  auto r = read_both(five);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->creation_order, 9u);
  expect_table_defaults(r.value());

  // Stops just before creation_order, the fifth field. The message gives the 4 elements found
  // against the full count of 56, not against the minimum of five.
  const std::string four = R"(["Carve", )" + kVCarveParams + R"(, [1], ""])";
  EXPECT_EQ(json::from_value<Toolpath>(doc(four)).message(),
            "invalid length 4, expected struct Toolpath with 56 elements");
  EXPECT_EQ(json::from_value<Toolpath>(doc("[]")).message(),
            "invalid length 0, expected struct Toolpath with 56 elements");

  // The full record as an array reads; one more element is refused.
  Toolpath full = r.value();
  // An absent inlay is left out by the writer. It has to be set here, or the array would have 55
  // elements and each value after its place would land one field too early.
  full.inlay = InlayToolpath{InlayRole::Pocket, {3, 0.5f, 1, 2, 0}};
  const json::Value written = json::to_value(full).value();
  json::Value array = json::Value::array();
  // The keys are dropped and only the values kept, so this also proves that the writer's order is
  // the reader's positional order.
  for (const auto& m : written.as_object()) array.push(m.value);
  ASSERT_EQ(array.as_array().size(), 56u);
  EXPECT_EQ(json::from_value<Toolpath>(array).value(), full);
  array.push(json::Value::null());
  EXPECT_EQ(json::from_value<Toolpath>(array).message(), "invalid length 57, expected fewer elements in array");
}

TEST(ToolpathRecord, KeyByKeyRefusalsAndAcceptances) {
  struct Case {
    std::string extra;  // added to the required keys
    const char* error;  // nullptr: reads
  };
  // Whole numbers are accepted for float fields, but 4.0 is refused for a u32 even though it has
  // no fraction. Null is accepted only where the field is optional. Names are matched by case:
  // "Atkinson" is not `atkinson`, and "Name" counts as one more unknown key, which is ignored
  // along with its nested content.
  const Case cases[] = {
      {R"("laser_tab_count": 4.0)", "invalid type: floating point `4.0`, expected u32"},
      {R"("laser_tab_size": 1)", nullptr},
      {R"("laser_image_gamma": null)", "invalid type: null, expected f32"},
      {R"("cnc_tab_count": null)", "invalid type: null, expected u32"},
      {R"("inlay": null, "laser_raster_preview": null, "laser_ui_operation": null)", nullptr},
      {R"("laser_raster_world_bounds": [0, 0, 10])", "invalid length 3, expected an array of length 4"},
      {R"("laser_raster_world_bounds": [0, 0, 10, 20])", nullptr},
      {R"("cnc_tabs_manual": [[1, 2, 3]])", "invalid length 3, expected fewer elements in array"},
      {R"("laser_image_dither": "Atkinson")",
       "unknown variant `Atkinson`, expected one of `greyscale`, `threshold`, `ordered`, `floyd_steinberg`, "
       "`jarvis`, `stucki`, `atkinson`, `halftone`"},
      {R"("laser_image_adjust": {"sharpen": 2, "gamma": 1})", nullptr},
      {R"("laser_image_adjust": [1, 2, 3, 4])", "invalid length 4, expected fewer elements in array"},
      {R"("pocket_manual_toggles": [{"add": false}])", "missing field `exterior`"},
      {R"("pocket_manual_toggles": [{"exterior": [[0, 0], [1, 0], [1, 1]]}, [[[0, 0]]]])", nullptr},
      {R"("pocket_manual_toggles": [[]])", "invalid length 0, expected struct FillManualIsland with 3 elements"},
      {R"("pocket_manual_toggles": [[[], [], true, 1]])", "invalid length 4, expected fewer elements in array"},
      {R"("pocket_manual_toggles": [{"exterior": [[0, 0, 1]]}])", "invalid length 3, expected fewer elements in array"},
      {R"("Name": "x", "unknown": {"deep": [{"a": null}]})", nullptr},
  };
  for (const auto& c : cases) {
    auto r = json::from_value<Toolpath>(doc("{" + required_keys() + ", " + c.extra + "}"));
    if (c.error) {
      // A fatal check: without an error there is no message to compare, so the test ends here and
      // the remaining cases do not run.
      ASSERT_FALSE(r.ok()) << c.extra;
      EXPECT_EQ(r.message(), c.error) << c.extra;
    } else {
      EXPECT_TRUE(r.ok()) << c.extra << ": " << r.message();
    }
  }
  // The table shows only that these inputs are accepted; from here on the values they produce are
  // checked.
  auto size = json::from_value<Toolpath>(doc("{" + required_keys() + R"(, "laser_tab_size": 1})"));
  EXPECT_EQ(size->laser_tab_size, 1.0f);
  auto adjust = json::from_value<Toolpath>(doc("{" + required_keys() + R"(, "laser_image_adjust": {"sharpen": 2}})"));
  // The two adjustments not named in the JSON stay 0, and sharpen is the third member.
  EXPECT_EQ(adjust->laser_image_adjust, (image_adjust::ImageAdjust{0, 0, 2}));
  // The first island is an object with only its exterior, so `add` becomes true and `holes` stays
  // empty. The second is in array form: the outermost bracket is the island, the next its exterior
  // ring, and the innermost the single point (2, 3).
  auto islands = json::from_value<Toolpath>(
      doc("{" + required_keys() + R"(, "pocket_manual_toggles": [{"exterior": [[0, 0], [1, 0], [1, 1]]}, [[[2, 3]]]]})"));
  ASSERT_EQ(islands->pocket_manual_toggles.size(), 2u);
  EXPECT_TRUE(islands->pocket_manual_toggles[0].add);
  EXPECT_TRUE(islands->pocket_manual_toggles[0].holes.empty());
  EXPECT_EQ(islands->pocket_manual_toggles[1].exterior, (geometry::fill_tune::IslandRing{{2.0f, 3.0f}}));
}

TEST(ToolpathRecord, RequiredKeysAndTheOrderOfTheirErrors) {
  EXPECT_EQ(json::from_value<Toolpath>(doc(R"({"name": "a", "params": )" + kVCarveParams +
                                           R"(, "shape_indices": [], "gcode": ""})"))
                .message(),
            "missing field `creation_order`");
  // Both name and creation_order are missing here, and the error names the earlier field.
  EXPECT_EQ(json::from_value<Toolpath>(doc(R"({"params": )" + kVCarveParams + R"(, "shape_indices": [], "gcode": ""})"))
                .message(),
            "missing field `name`");
  // required_keys already gives creation_order as 3. On the value path the later -1 replaces it,
  // so the range error is about the second one.
  EXPECT_EQ(json::from_value<Toolpath>(doc("{" + required_keys() + R"(, "creation_order": -1})")).message(),
            "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(json::from_value<Toolpath>(doc("7")).message(), "invalid type: integer `7`, expected struct Toolpath");
}

TEST(ToolpathRecord, RepeatedParamsFailOnTheTextPathAndTheLaterWinsOnTheValuePath) {
  const std::string laser = R"({"type": "Laser", "operation": "Score", "power": 80, "max_power_value": 1000,
      "cut_speed": 600, "travel_speed": 3000, "passes": 1, "kerf_compensation": 0, "air_assist": false,
      "dynamic_power": true})";
  const std::string text = "{" + required_keys() + R"(, "params": )" + laser + "}";
  auto strict = json::from_text<Toolpath>(text);
  ASSERT_FALSE(strict.ok());
  // rfind with position 0 tests for a prefix, which leaves the line and column at the end of the
  // message unpinned.
  EXPECT_EQ(strict.message().rfind("duplicate field `params` at line ", 0), 0u) << strict.message();
  auto tolerant = json::from_value<Toolpath>(doc(text));
  ASSERT_TRUE(tolerant.ok()) << tolerant.message();
  // The first params were VCarve, so "Laser" proves that the second object replaced them whole.
  EXPECT_EQ(kind_name(tolerant->params), "Laser");
}

TEST(ToolpathRecord, WriterLeavesOutOnlyAnAbsentInlay) {
  auto r = json::from_value<Toolpath>(doc("{" + required_keys() + R"(, "old_key": 1})"));
  ASSERT_TRUE(r.ok()) << r.message();
  auto v = json::to_value(r.value());
  ASSERT_TRUE(v.ok()) << v.message();
  // 55 is the full 56 less the absent inlay. The unknown old_key was dropped on reading and does
  // not come back.
  EXPECT_EQ(v->as_object().size(), 55u);
  EXPECT_EQ(v->find("inlay"), nullptr);
  EXPECT_EQ(v->find("old_key"), nullptr);
  // Unlike inlay, these optional fields are written as null when they are empty, so their keys
  // stay in the output.
  for (const char* key : {"laser_raster_world_bounds", "laser_raster_preview", "laser_raster_image",
                          "laser_ui_operation"}) {
    ASSERT_NE(v->find(key), nullptr) << key;
    EXPECT_TRUE(v->find(key)->is_null()) << key;
  }

  Toolpath with_inlay = r.value();
  with_inlay.inlay = InlayToolpath{InlayRole::Plug, {3, 0.5f, 1, 2, 0}};
  auto w = json::to_value(with_inlay);
  ASSERT_TRUE(w.ok());
  const auto& members = w->as_object();
  ASSERT_EQ(members.size(), 56u);
  // Gives the position of a key, or members.size() when it is not there. Positions matter because
  // array form depends on them.
  auto at = [&](std::string_view key) {
    for (std::size_t k = 0; k < members.size(); ++k) {
      if (members[k].key == key) return k;
    }
    return members.size();
  };
  // A present inlay sits between two pocket fields rather than at the end; moving it would shift
  // positions for array-form documents.
  EXPECT_EQ(at("inlay"), at("pocket_full_depth_overcut") + 1);
  EXPECT_EQ(at("pocket_area_clear"), at("inlay") + 1);
  EXPECT_EQ(members.front().key, "name");
  EXPECT_EQ(members.back().key, "vector_selected_layers");

  auto text = json::to_text(with_inlay);
  ASSERT_TRUE(text.ok());
  auto back = read_both(text.value());
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back.value(), with_inlay);
}

TEST(ToolpathRecord, InMemoryFieldsCountForEqualityButAreNotStored) {
  auto r = json::from_value<Toolpath>(doc("{" + required_keys() + "}"));
  ASSERT_TRUE(r.ok());
  Toolpath turned = r.value();
  turned.laser_raster_quarter_turns = 1;
  EXPECT_NE(turned, r.value());
  // The two records differ in memory yet give the same JSON, so a quarter turn is lost when a
  // record is written and read again.
  EXPECT_EQ(json::to_value(turned).value(), json::to_value(r.value()).value());
}

TEST(ToolpathRecord, ToolOfEachKind) {
  auto r = json::from_value<Toolpath>(doc("{" + required_keys() + "}"));
  ASSERT_TRUE(r.ok());
  Toolpath vcarve = r.value();
  ToolInfo clearance;
  clearance.name = "End mill";
  // The clearance tool gets another name so that the check below can tell which of the two tools
  // tool() returns: the main one.
  std::get<VCarveParams>(vcarve.params).clearance_tool = clearance;
  auto bit = vcarve.tool();
  ASSERT_TRUE(bit.ok());
  EXPECT_EQ(bit->name, "60° V-bit");
  EXPECT_TRUE(bit->is_vbit());

  Toolpath drill = r.value();
  ToolInfo drill_bit;
  drill_bit.name = "3mm drill";
  drill.params = DrillParams{0, 5, drill_bit, false, "PreviousPeck", 0};
  EXPECT_EQ(drill.tool()->name, "3mm drill");

  Toolpath laser = r.value();
  // Laser params carry no tool, so tool() has to return an error naming the kind.
  laser.params = LaserParams{};
  auto none = laser.tool();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), "tool() called on Laser toolpath");
}

}  // namespace toolpath_tests
}  // namespace core::project_store
