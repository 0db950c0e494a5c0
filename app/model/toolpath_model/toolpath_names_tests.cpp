/*
 * Pins the display names of shapes, the search for a free toolpath name, the laser label words
 * with their default names, and how a tool's type and angle are read from its name. Small makers
 * build shapes and stores with only the fields a case needs. Most tests then run a table of inputs
 * and expected texts, with the input traced on failure.
 */
#include "app/model/toolpath_model/toolpath_names.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/shapes/testing/shape_makers.hpp"

namespace app::toolpath_model {
namespace toolpath_names_tests {

namespace d = core::drawing;
using core_types::units::Unit;

// The radii differ, so it is a true ellipse, yet it must share its count with circles.
d::Shape ellipse() {
  d::Ellipse e;
  e.radius_x = 2.0f;
  e.radius_y = 1.0f;
  return d::Shape("e", 0, e);
}

d::Shape text(std::string value) {
  d::Text t;
  t.text = std::move(value);
  return d::Shape("t", 0, t);
}

d::Shape polygon(std::uint64_t sides) {
  d::Polygon p;
  p.sides = sides;
  return d::Shape("p", 0, p);
}

// Names each shape by its own position in the list, as the count depends on the shapes before it.
std::vector<std::string> names_of(const std::vector<d::Shape>& shapes) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < shapes.size(); ++i) out.push_back(get_shape_name(shapes[i], i, shapes));
  return out;
}

TEST(ShapeNames, CirclesAndEllipsesShareOneCountAndTextIsNotCounted) {
  using core::drawing::testing::circle;
  // The text sits between round shapes to show that it takes no number: the circle after it is the
  // third round shape. The two polygons differ in sides but still count as 1 and 2.
  const std::vector<d::Shape> shapes = {circle(0, 0, 1), ellipse(),     text("hi"), circle(0, 0, 1),
                                        polygon(6),      polygon(5),    d::Shape("s", 0, d::Square{})};
  EXPECT_EQ(names_of(shapes), (std::vector<std::string>{"Circle 1", "Ellipse 2", "Text \"hi\"", "Circle 3",
                                                        "Polygon (6-sided) 1", "Polygon (5-sided) 2", "Square 1"}));
}

TEST(ShapeNames, TextIsCutAfterTenCharacters) {
  // The first two rows sit on either side of the limit: ten characters stay whole, and the
  // eleventh brings the cut and the dots.
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"0123456789", "Text \"0123456789\""},
      {"0123456789A", "Text \"0123456789...\""},
      {"", "Text \"\""},
      // Characters, not bytes: ten accented letters fit.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "Text \"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<d::Shape> shapes = {text(c.text)};
    EXPECT_EQ(get_shape_name(shapes[0], 0, shapes), c.name);
  }
}

TEST(ShapeNames, RegionsCountTheirIslands) {
  using core::drawing::testing::region_shape;
  using core::drawing::testing::square_ring;
  std::vector<d::Shape> shapes = {region_shape(square_ring(0, 0, 1)), region_shape(square_ring(0, 0, 1))};
  // The second region gets a copy of the first one's component, which makes two. The word stays
  // "islands" even for one.
  std::get<d::Region>(shapes[1].geometry).components.push_back(
      std::get<d::Region>(shapes[0].geometry).components[0]);
  EXPECT_EQ(names_of(shapes), (std::vector<std::string>{"Region 1 (1 islands)", "Region 2 (2 islands)"}));
}

// Keys each toolpath by its own name, so two with the same name would leave only one in the store.
ToolpathMap store_of(const std::vector<Toolpath>& toolpaths) {
  ToolpathMap store;
  for (const Toolpath& t : toolpaths) store.insert({t.name, t});
  return store;
}

TEST(UniqueToolpathNames, FirstFreeNumberOrTheAllowedName) {
  const ToolpathMap store = store_of({Toolpath::new_for_unit("X", Unit::Millimeter),
                                      Toolpath::new_for_unit("X (1)", Unit::Millimeter)});
  // Both "X" and "X (1)" are taken, so the search goes on to 2.
  EXPECT_EQ(generate_unique_toolpath_name(store, "X"), "X (2)");
  EXPECT_EQ(generate_unique_toolpath_name(store, "Y"), "Y");
  const std::string allowed = "X";
  EXPECT_EQ(generate_unique_toolpath_name(store, "X", &allowed), "X");
  // An allowed name that is not the base is still accepted once the search reaches it, though the
  // store holds it.
  const std::string other = "X (1)";
  EXPECT_EQ(generate_unique_toolpath_name(store, "X", &other), "X (1)");
}

TEST(LaserLabels, CanonicalWords) {
  // The lower-case rows show that a label must match exactly; otherwise it becomes a line, as does
  // the empty label.
  const struct {
    const char* label;
    const char* word;
  } cases[] = {{"Fill", "Fill"},   {"Raster Engrave", "Fill"}, {"fill", "Line"},         {"Image", "Image"},
               {"Bitmap", "Image"}, {"Raster Image", "Image"}, {"raster image", "Line"}, {"", "Line"}};
  for (const auto& c : cases) EXPECT_EQ(canonical_laser_operation_stored(c.label), c.word) << c.label;
}

TEST(LaserLabels, DefaultNamesCountOlderCutToolpathsAsLines) {
  const ToolpathMap store = store_of({Toolpath::new_laser("Cut outline", "Fill"), Toolpath::new_laser("L", "Line"),
                                      Toolpath::new_laser("Laser image", "Image"),
                                      Toolpath::new_for_unit("Cut profile", Unit::Millimeter)});
  // Two toolpaths count as lines: "L" by its label and "Cut outline" by its name, though it is a
  // fill. "Laser image" is left out as an image, and "Cut profile" as it is no laser toolpath.
  EXPECT_EQ(next_default_laser_toolpath_name(store, "Line"), "Line 3");
  // "Cut outline" is still counted under its own word, so the next fill is number 2.
  EXPECT_EQ(next_default_laser_toolpath_name(store, "Raster Engrave"), "Fill 2");
  EXPECT_EQ(next_default_laser_toolpath_name(store, "Bitmap"), "Image 2");
  EXPECT_EQ(next_default_laser_toolpath_name(ToolpathMap{}, "Line"), "Line 1");
}

TEST(ToolNames, KindInferredFromTheName) {
  struct Case {
    const char* name;
    ToolType type_before;
    float angle_before;
    ToolType type;
    float angle;
  };
  // An angle already set wins over the one in the name: "V-bit 30 deg" keeps 45. Without one, the
  // name's angle is used, or 90 when the name has none.
  const Case cases[] = {
      // The end-mill test comes first and drops the angles.
      {"ballnose end mill", ToolType::v_bit, 60.0f, ToolType::end_mill, 0.0f},
      {"60\xC2\xB0 V bit", ToolType::end_mill, 0.0f, ToolType::v_bit, 60.0f},
      {"V-bit", ToolType::end_mill, 0.0f, ToolType::v_bit, 90.0f},
      {"V-bit 30 deg", ToolType::end_mill, 45.0f, ToolType::v_bit, 45.0f},
      {"Ball-Nose 6mm", ToolType::end_mill, 0.0f, ToolType::ball_nose, 0.0f},
      // Only an end mill is re-read from its name.
      {"vcarve", ToolType::drill, 0.0f, ToolType::drill, 0.0f},
      {"6mm flat", ToolType::end_mill, 0.0f, ToolType::end_mill, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolInfo tool;
    tool.name = c.name;
    tool.tool_type = c.type_before;
    tool.included_angle_deg = c.angle_before;
    // Both angle fields start equal and must end equal, so a change that updates just one of them
    // fails.
    tool.display_included_angle_deg = c.angle_before;
    tool.infer_cutter_type_from_name_if_needed();
    EXPECT_EQ(tool.tool_type, c.type);
    EXPECT_EQ(tool.included_angle_deg, c.angle);
    EXPECT_EQ(tool.display_included_angle_deg, c.angle);
  }
}

TEST(ToolNames, IncludedAngleRule) {
  struct Case {
    const char* what;
    float own;
    float shown;
    const char* name;
    float angle;
  };
  // Each row removes the source that won before it: own angle, shown angle, angle in the name,
  // then 90. The value 0.001 is too small to count as set, so the name decides there.
  const Case cases[] = {
      {"own angle first", 60.0f, 30.0f, "V-bit 45 deg", 60.0f},
      {"shown angle next", 0.0f, 30.0f, "V-bit 45 deg", 30.0f},
      {"not a number is unset", std::nanf(""), 0.0f, "V-bit 45 deg", 45.0f},
      {"name next", 0.001f, 0.0f, "V-bit 45 deg", 45.0f},
      {"90 last", 0.0f, 0.0f, "V-bit", 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolInfo tool;
    tool.name = c.name;
    tool.included_angle_deg = c.own;
    tool.display_included_angle_deg = c.shown;
    // Exact comparison works because the expected angles are whole numbers that a float holds
    // exactly.
    EXPECT_EQ(tool.vbit_included_angle_deg(), c.angle);
  }
}

}  // namespace toolpath_names_tests
}  // namespace app::toolpath_model
