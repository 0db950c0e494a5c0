/*
 * Checks the text writers by building small projects and shapes in memory and comparing number
 * strings, layer names, SVG text and DXF text with exact expected pieces. The geometry is chosen
 * so that the shift to the drawing's corner and the flip of y can be worked out by hand. The last
 * test goes further and feeds the DXF text to the project's own DXF importer, so writer and reader
 * must agree. Most checks match literal text, so a change of spacing, attribute order or number
 * format breaks them.
 */
#include "app/model/vector_export/vector_writers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/model/importers/dxf_import.hpp"
#include "core/document/project/project.hpp"

namespace app::vector_export {
namespace vector_writers_tests {

using core::project_store::Project;

// A project whose layers are the given names, each coloured as given.
Project with_layers(const std::vector<std::string>& names,
                    const std::vector<core::project_store::LayerColor>& colours = {}) {
  Project project;
  project.layers = names;
  // The colour list may be shorter than the layer list; with the default it is empty, and those
  // layers take the writer's fallback of black.
  project.layer_colors = colours;
  project.layer_visibility.assign(names.size(), true);
  return project;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Num, FourDecimalsWithoutTrailingZerosOrNegativeZero) {
  struct Case {
    float value;
    const char* text;
  };
  // Rounding comes before trimming: 1.00004 becomes 1.0000 and then "1", while 0.00006 rounds up
  // to "0.0001". -0.00001 rounds to a negative zero, whose sign has to go as well.
  const Case cases[] = {{10.0f, "10"}, {12.5f, "12.5"}, {0.1f, "0.1"}, {-0.00001f, "0"}, {-3.25f, "-3.25"},
                        {1.00004f, "1"}, {0.00006f, "0.0001"}};
  for (const Case& c : cases) EXPECT_EQ(num(c.value), c.text) << c.value;
}

TEST(DxfNum, SixDecimalsKeepingOneAfterThePoint) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.1f widened to double is about 0.1000000015, so six decimals hide the float error. Unlike the
  // SVG form, whole numbers keep ".0", and -1e-7 gives "0.0" without a sign.
  const Case cases[] = {{10.0, "10.0"}, {static_cast<double>(0.1f), "0.1"}, {2.5, "2.5"}, {-1e-7, "0.0"},
                        {-12.3456789, "-12.345679"}};
  for (const Case& c : cases) EXPECT_EQ(dxf_num(c.value), c.text) << c.value;
}

TEST(BuildSvg, ACircleOfRadiusFive) {
  const Project project = with_layers({"Cut"}, {{255, 0, 0, 255}});
  // The circle spans x 5 to 15 and y 15 to 25, so the page is 10 by 10 mm and the centre (10, 20)
  // moves to (5, 5).
  const std::string svg = build_svg(project, {{{CircleItem{{10, 20}, 5}}, 0}});
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg ", 0), 0u);
  EXPECT_TRUE(contains(svg, "width=\"10mm\" height=\"10mm\" viewBox=\"0 0 10 10\""));
  EXPECT_TRUE(contains(svg, "<circle cx=\"5\" cy=\"5\" r=\"5\" />\n"));
  EXPECT_TRUE(contains(svg, "inkscape:label=\"Cut\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"0.1\""));
  EXPECT_TRUE(contains(svg, "<!-- Exported from Quarn. Units: millimetres. -->\n"));
  EXPECT_EQ(svg.substr(svg.size() - 12), "</g>\n</svg>\n");
}

TEST(BuildSvg, LightLayersAreStrokedBlack) {
  struct Case {
    core::project_store::LayerColor colour;
    const char* stroke;
  };
  // Yellow counts as too light although its blue is 0, so the test for lightness is not just one
  // for pure white. 18, 52, 86 are hex 12, 34, 56, which shows that the channel order and
  // two-digit padding hold.
  const Case cases[] = {{{255, 255, 255, 255}, "#000000"}, {{255, 255, 0, 255}, "#000000"},
                        {{255, 0, 0, 255}, "#ff0000"}, {{18, 52, 86, 255}, "#123456"}};
  for (const Case& c : cases) {
    const std::string svg = build_svg(with_layers({"A"}, {c.colour}), {{{CircleItem{{0, 0}, 1}}, 0}});
    EXPECT_TRUE(contains(svg, std::string("stroke=\"") + c.stroke + "\"")) << c.stroke;
  }
}

TEST(BuildSvg, LayerNamesAreEscapedAndBlankNamesNumbered) {
  const Project project = with_layers({"a", "b", "  ", "<Cut & \"Score\">\x01"});
  // The blank name at index 2 becomes "Layer 3" because the fallback counts from one. The control
  // byte after the last name is dropped, since XML 1.0 does not allow it even when escaped.
  const std::string svg = build_svg(project, {{{CircleItem{{0, 0}, 1}}, 2}, {{CircleItem{{0, 0}, 1}}, 3}});
  EXPECT_TRUE(contains(svg, "inkscape:label=\"Layer 3\""));
  EXPECT_TRUE(contains(svg, "inkscape:label=\"&lt;Cut &amp; &quot;Score&quot;&gt;\""));
}

TEST(BuildSvg, ShapesOfOneLayerShareAGroupInExportOrder) {
  const Project project = with_layers({"a", "b"});
  // The bounds run from -1 to 10 on both axes, so x becomes x + 1 and y becomes 10 - y: the
  // centres land at (1, 10), (6, 5) and (10, 1). The third shape must join the first one's group,
  // ahead of the second group, although it was exported last.
  const std::string svg = build_svg(project, {{{CircleItem{{0, 0}, 1}}, 0},
                                              {{CircleItem{{5, 5}, 1}}, 1},
                                              {{CircleItem{{9, 9}, 1}}, 0}});
  const std::size_t first_group = svg.find("id=\"layer1\"");
  const std::size_t second_group = svg.find("id=\"layer2\"");
  ASSERT_NE(second_group, std::string::npos);
  EXPECT_LT(svg.find("cx=\"1\" cy=\"10\""), second_group);
  EXPECT_LT(svg.find("cx=\"10\" cy=\"1\""), second_group);
  EXPECT_GT(svg.find("cx=\"10\" cy=\"1\""), svg.find("cx=\"1\" cy=\"10\""));
  EXPECT_GT(svg.find("cx=\"6\" cy=\"5\""), second_group);
  EXPECT_LT(first_group, second_group);
}

TEST(BuildSvg, PathDataOfArcsEllipsesAndCurves) {
  const Project project = with_layers({"a"});
  // With bounds x from -5 and y up to 15, a point maps to (x + 5, 15 - y), so the start (0, 0) is
  // written as 5,15. The sweep of -3.0 radians is under half a turn, giving large-arc flag 0, and
  // its clockwise direction becomes sweep flag 1 once y points down. The ellipse needs two half
  // arcs, because an SVG arc that ends where it starts draws nothing.
  PathItem path{{LineSeg{{10, 0}}, ArcSeg{5, -3.0f, {10, 5}, {10, 10}}, QuadSeg{{5, 15}, {0, 10}},
                 CubicSeg{{0, 8}, {0, 2}, {0, 0}}},
                {0, 0},
                true};
  // The circle holds the bounds at x from -5 and y up to 15.
  const std::string svg =
      build_svg(project, {{{CircleItem{{5, 5}, 10}, path, EllipseItem{{5, 5}, 5, 2, 0}}, 0}});
  EXPECT_TRUE(contains(svg, "<path d=\"M5,15 L15,15 A5,5 0 0 1 15,5 Q10,0 5,5 C5,7 5,13 5,15 Z M15,10 A5,2 0 0 1 "
                            "5,10 A5,2 0 0 1 15,10 Z\" />"))
      << svg;
}

TEST(BuildSvg, ZeroExtentStillGivesASizeAndNoPointsGiveNothing) {
  const Project project = with_layers({"a"});
  // A line from (3, 3) to itself has a point but no extent; the size is held at 0.001 mm so that
  // the page and view box never become zero. A shape without items has no point at all and yields
  // an empty string.
  const std::string svg = build_svg(project, {{{PathItem{{LineSeg{{3, 3}}}, {3, 3}, false}}, 0}});
  EXPECT_TRUE(contains(svg, "width=\"0.001mm\" height=\"0.001mm\""));
  EXPECT_TRUE(build_svg(project, {{{}, 0}}).empty());
}

TEST(DxfLayers, NamesAreSanitisedAndMadeUnique) {
  const std::string forty(40, 'x');
  // Replacement works per character, not per byte: the space and the two-byte letter give one
  // underscore each. Names are compared after upper-casing, so "Outline" collides with "outline".
  // "0" is replaced because DXF reserves that layer name. The second long name is cut to 29
  // characters so that "_2" still fits into 31.
  const Project project = with_layers({"Cut lines", "Gravure \xC3\xA9", "outline", "Outline", "0", forty, forty});
  std::vector<ExportShape> shapes;
  for (std::uint64_t i = 0; i < 7; ++i) shapes.push_back({{CircleItem{{0, 0}, 1}}, i});
  const auto layers = dxf_layers(project, shapes);
  std::vector<std::string> names;
  for (const DxfLayer& l : layers) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"CUT_LINES", "GRAVURE__", "OUTLINE", "OUTLINE_2", "QUARN",
                                             std::string(31, 'X'), std::string(29, 'X') + "_2"}));
}

TEST(DxfColourNumber, NearestReferenceColour) {
  struct Case {
    std::array<std::uint8_t, 3> colour;
    int number;
  };
  const Case cases[] = {{{200, 30, 20}, 1}, {{0, 0, 0}, 7}, {{130, 130, 130}, 8}, {{10, 10, 250}, 5}};
  for (const Case& c : cases) EXPECT_EQ(dxf_colour_number(c.colour), c.number);
  const Project white = with_layers({"a"}, {{255, 255, 255, 255}});
  EXPECT_EQ(dxf_layers(white, {{{CircleItem{{0, 0}, 1}}, 0}})[0].colour, 7);
}

TEST(BuildDxf, HeaderTablesAndACircle) {
  const Project project = with_layers({"Cut"}, {{255, 0, 0, 255}});
  const std::string dxf = build_dxf(project, {{{CircleItem{{10, 20}, 5}}, 0}});
  EXPECT_EQ(dxf.rfind("999\nExported from Quarn. Units: millimetres.\n  0\nSECTION\n  2\nHEADER\n", 0), 0u);
  // The extents stay in world coordinates with y up, so unlike in the SVG nothing is shifted to
  // the origin.
  EXPECT_TRUE(contains(dxf, "  9\n$EXTMIN\n 10\n5.0\n 20\n15.0\n 30\n0.0\n  9\n$EXTMAX\n 10\n15.0\n 20\n25.0\n"));
  EXPECT_TRUE(contains(dxf, "  9\n$INSUNITS\n 70\n4\n  9\n$MEASUREMENT\n 70\n1\n"));
  EXPECT_TRUE(contains(dxf, "  0\nLAYER\n  2\nCUT\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"));
  EXPECT_TRUE(contains(dxf, "  0\nCIRCLE\n  8\nCUT\n 10\n10.0\n 20\n20.0\n 30\n0.0\n 40\n5.0\n"));
  EXPECT_EQ(dxf.substr(dxf.size() - 19), "  0\nENDSEC\n  0\nEOF\n");
  EXPECT_EQ(dxf.find('\r'), std::string::npos);
}

TEST(BuildDxf, PolylinesWithBulgesAndClosedOutlines) {
  const Project project = with_layers({"a"});
  PathItem full_circle;
  full_circle.start = {10, 0};
  // The full turn reaches the file as three arcs of 120 degrees. A bulge is the tangent of a
  // quarter of the arc's angle, here tan(30°) = 0.57735; a single full-circle arc would have no
  // finite bulge. The path is not marked closed, so the start is written again as a fourth vertex
  // and flag 70 stays 0.
  push_arc(full_circle.segments, 0, 0, 10, 0, 6.2831855f, 10, 0);
  // The last segment returns to the start of a closed path, so that repeated point is left out:
  // three vertices remain and flag 70 is 1, which makes the reader draw the closing edge.
  PathItem square{{LineSeg{{10, 0}}, LineSeg{{10, 10}}, LineSeg{{0, 0}}}, {0, 0}, true};
  const std::string dxf = build_dxf(project, {{{full_circle}, 0}, {{square}, 0}});
  const std::size_t first = dxf.find("POLYLINE");
  const std::size_t second = dxf.find("POLYLINE", first + 1);
  const std::string arcs = dxf.substr(first, second - first);
  const std::string lines = dxf.substr(second);
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(arcs, "VERTEX"), 4u);
  EXPECT_EQ(count(arcs, " 42\n0.57735"), 3u);
  EXPECT_TRUE(contains(arcs, " 70\n0\n"));
  EXPECT_EQ(count(lines, "VERTEX"), 3u);
  EXPECT_EQ(count(lines, " 42\n"), 0u);
  EXPECT_TRUE(contains(lines, " 70\n1\n"));
}

TEST(BuildDxf, AnEllipseIsAClosedPolylineOfItsSamples) {
  const std::string dxf = build_dxf(with_layers({"a"}), {{{EllipseItem{{0, 0}, 50, 20, 0}}, 0}});
  std::size_t vertices = 0;
  for (std::size_t at = dxf.find("VERTEX"); at != std::string::npos; at = dxf.find("VERTEX", at + 1)) ++vertices;
  // Release 12 has no ellipse entity, so the curve is written as points. The exact count pins the
  // sampling density, and a change to the sampling must update it.
  EXPECT_EQ(vertices, 158u);
}

TEST(BuildDxf, EmptyExportHasZeroExtents) {
  // Without shapes there are no bounds to take, and the extents must come out as plain zeros
  // rather than the start values of a minimum and maximum search.
  const std::string dxf = build_dxf(with_layers({"a"}), {});
  EXPECT_TRUE(contains(dxf, "$EXTMIN\n 10\n0.0\n 20\n0.0\n"));
  EXPECT_TRUE(contains(dxf, "  2\nLAYER\n 70\n0\n  0\nENDTAB\n"));
}

TEST(BuildDxf, ReadsBackWithinATenThousandthOfAMillimetre) {
  const Project source = with_layers({"a"});
  PathItem outline{{LineSeg{{12.345678f, 0.5f}}, ArcSeg{5, 1.5f, {12.345678f, 5.5f}, {17.33f, 5.85f}},
                    LineSeg{{-3.25f, 7.125f}}},
                   {0.001f, -2.5f},
                   true};
  const std::string dxf = build_dxf(source, {{{CircleItem{{-4.5f, 3.75f}, 2.125f}, outline}, 0}});
  Project target;
  auto imported = importers::read_dxf_import_batch(target, dxf, "round trip");
  ASSERT_TRUE(imported.ok()) << imported.message();
  imported->append_to(target);
  const auto& shapes = target.drawing().shapes();
  // The two items were exported as one shape, but DXF entities stand alone, so they come back as
  // two shapes in the order they were written.
  ASSERT_EQ(shapes.size(), 2u);
  const auto& circle = std::get<core::drawing::Circle>(shapes[0].geometry);
  EXPECT_NEAR(circle.center_x, -4.5f, 1e-5);
  EXPECT_NEAR(circle.radius, 2.125f, 1e-5);
  const auto& points = std::get<core::drawing::Polyline>(shapes[1].geometry).points;
  EXPECT_NEAR(points.front().x, 0.001f, 1e-5);
  EXPECT_NEAR(points.front().y, -2.5f, 1e-5);
  bool found_arc_end = false;
  // The importer turns the arc into polyline points, so its end is searched for among them instead
  // of at a fixed index.
  for (const auto& p : points) found_arc_end |= std::fabs(p.x - 17.33f) < 1e-5 && std::fabs(p.y - 5.85f) < 1e-4;
  EXPECT_TRUE(found_arc_end);
  // Closedness survives the round trip as a last point exactly equal to the first.
  EXPECT_EQ(points.front(), points.back());
}

}  // namespace vector_writers_tests
}  // namespace app::vector_export
