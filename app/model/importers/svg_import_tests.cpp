/*
 * Runs the SVG importers on small documents and compares the shapes, messages and vector group
 * numbers they leave in a fresh Project. Most cases build their text with svg or svg96 and go
 * through import_text, which writes a real file and imports it; others call the in-memory, tree
 * and node entry points directly. RecordingRasterFillInstaller shows which picture, if any, was
 * handed on. Unless a test sets them, the project's unit is the millimetre and its machine is not
 * a laser, which the expected numbers and messages rely on.
 */
#include "app/model/importers/svg_import.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cmath>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/joined_path_sampling.hpp"

namespace app::importers {
namespace svg_import_tests {

using core::drawing::Circle;
using core::drawing::Point;
using core::drawing::Polyline;
using core::project_store::Project;
using testing::TempFolder;

// `size` is the attribute text of the root element, quotes included, and `body` goes in unescaped.
std::string svg(const std::string& size, const std::string& body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + body + "</svg>";
}
// One inch square without a viewBox, so coordinates are plain user units: expected x values are x
// / 96 inch and y values (96 - y) / 96 inch.
std::string svg96(const std::string& body) { return svg("width=\"96\" height=\"96\"", body); }

// The file lives in a folder local to this call, so the import has to be finished with it on
// return. The file name matters to tests that look at shape names, which are derived from it.
core_types::Result<bool> import_text(Project& project, const std::string& text, RasterFillInstaller& rasters,
                                     const std::string& name = "drawing.svg") {
  const TempFolder folder("svg");
  return import_svg_into_project(project, rasters, folder.write(name, text));
}

// Waits for the import at most a minute; an import stuck on reading a pipe
// is let go by opening the pipe's writing end and closing it, so that the
// test fails instead of hanging.
core_types::Result<bool> finished_within_a_minute(std::future<core_types::Result<bool>>& pending,
                                                  const std::filesystem::path& fifo) {
  if (pending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    // With O_NONBLOCK, opening a pipe for writing fails at once if nobody is reading, instead of
    // blocking the test as well. If a reader is waiting, the open releases it and the close gives
    // it end of file.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "the import waited on " << fifo;
  }
  // ADD_FAILURE does not leave the function, so the result is collected in either case and the
  // import is over before the caller's locals go.
  return pending.get();
}

// Both at() and std::get throw, so a missing shape or one of another kind fails the test instead
// of reading something else. The reference is good while the project keeps its shapes unchanged.
const std::vector<Point>& polyline_points(const Project& project, std::size_t index) {
  return std::get<Polyline>(project.drawing().shapes().at(index).geometry).points;
}

TEST(ImportSvgFile, A96UnitSquareIsAnInchSquare) {
  struct Case {
    core_types::units::Unit unit;
    float side;
  };
  for (const Case& c : {Case{core_types::units::Unit::Millimeter, 25.4f}, Case{core_types::units::Unit::Inch, 1.0f}}) {
    Project project;
    project.unit = c.unit;
    RecordingRasterFillInstaller rasters;
    const auto result = import_text(project, svg96("<path d=\"M0 0 H96 V96 H0 Z\"/>"), rasters);
    ASSERT_TRUE(result.ok()) << result.message();
    // False is the successful answer for shapes; true would mean that a picture was installed.
    EXPECT_FALSE(*result);
    const auto& points = polyline_points(project, 0);
    // Four corners, and the first one repeated to close the ring.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points.front(), points.back());
    EXPECT_NEAR(points[1].x - points[0].x, c.side, c.side * 1e-6);
    // Points 0 and 2 are the top left and bottom right corners. Since y is flipped, the top one
    // has the larger y and the difference is positive.
    EXPECT_NEAR(points[0].y - points[2].y, c.side, c.side * 1e-6);
    EXPECT_EQ(project.drawing().shapes()[0].name, "drawing");
  }
}

TEST(ImportSvgFile, TopEdgeLandsAtTheDocumentHeight) {
  Project project;
  RecordingRasterFillInstaller rasters;
  // Document y 0 is the top edge and must land at 96 / 96 inch = 25.4 mm; y 96 is the bottom edge
  // and must land at 0.
  ASSERT_TRUE(import_text(project, svg96("<path d=\"M0 0 H96\"/><path d=\"M0 96 H96\"/>"), rasters).ok());
  EXPECT_NEAR(polyline_points(project, 0)[0].y, 25.4f, 1e-5);
  EXPECT_NEAR(polyline_points(project, 1)[0].y, 0.0f, 1e-5);
}

TEST(ImportSvgFile, NestedTransformsPlaceTheShapeExactly) {
  Project project;
  project.unit = core_types::units::Unit::Inch;
  RecordingRasterFillInstaller rasters;
  // The innermost transform applies first and rotation turns x towards y: corner (10,5) is scaled
  // to (20,10), turned to (-10,20) and moved to (0,40). A wrong order would give other corners.
  const std::string body =
      "<g transform=\"translate(10,20)\"><g transform=\"rotate(90) scale(2)\">"
      "<rect width=\"10\" height=\"5\"/></g></g>";
  ASSERT_TRUE(import_text(project, svg96(body), rasters).ok());
  // (0,0) (10,0) (10,5) (0,5) scaled by 2, turned a quarter, moved by (10,20),
  // then flipped in the 96-unit document and divided by 96.
  const std::vector<Point> want{{10, 20}, {10, 40}, {0, 40}, {0, 20}, {10, 20}};
  const auto& points = polyline_points(project, 0);
  ASSERT_EQ(points.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(points[i].x, want[i].x / 96.0f, 1e-6) << i;
    EXPECT_NEAR(points[i].y, (96.0f - want[i].y) / 96.0f, 1e-6) << i;
  }
}

TEST(ImportSvgFile, CubicCirclesAndCircleElementsBecomeCircles) {
  // The same circle as an element, as four cubics and as two half arcs. The cubics' control points
  // lie 48 * 0.5523 = 26.51 from the quarter points, which gives the 74.51 and 21.49. Radius 48 is
  // half an inch, 12.7 mm.
  for (const std::string& body :
       {std::string("<circle cx=\"48\" cy=\"48\" r=\"48\"/>"),
        std::string("<path d=\"M96 48 C96 74.51 74.51 96 48 96 C21.49 96 0 74.51 0 48 C0 21.49 21.49 0 48 0 "
                    "C74.51 0 96 21.49 96 48 Z\"/>"),
        std::string("<path d=\"M0 48 A48 48 0 0 1 96 48 A48 48 0 0 1 0 48 Z\"/>")}) {
    Project project;
    RecordingRasterFillInstaller rasters;
    ASSERT_TRUE(import_text(project, svg96(body), rasters).ok());
    ASSERT_EQ(project.drawing().shapes().size(), 1u) << body;
    const auto* circle = std::get_if<Circle>(&project.drawing().shapes()[0].geometry);
    ASSERT_NE(circle, nullptr) << body;
    EXPECT_NEAR(circle->radius, 12.7f, 1e-4) << body;
    EXPECT_NEAR(circle->center_x, 12.7f, 1e-4) << body;
  }
}

TEST(ImportSvgFile, AnArcShortOfATurnKeepsTheChordThatClosesIt) {
  // A 276 degree arc, cut into four curves, and the chord back to its start:
  // a circle in its place would reach 3.8 units past the chord.
  Project project;
  // The chord is 20 long in a circle of radius 15, so it passes sqrt(225 - 100) = 11.18 from the
  // centre, and the cap it cuts off is 15 - 11.18 = 3.82 deep.
  RecordingRasterFillInstaller rasters;
  ASSERT_TRUE(import_text(project, svg96("<path d=\"M 40 20 a 15 15 0 1 1 0 20 z\"/>"), rasters).ok());
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  const auto& geometry = project.drawing().shapes()[0].geometry;
  ASSERT_FALSE(std::holds_alternative<Circle>(geometry));
  ASSERT_TRUE(std::holds_alternative<core::drawing::JoinedPath>(geometry));
  const auto& segments = std::get<core::drawing::JoinedPath>(geometry).segments;
  ASSERT_FALSE(segments.empty());
  // The closing line is drawn last, so it must be the final segment of the joined path.
  const auto* chord = std::get_if<core::drawing::LineSegment>(&segments.back());
  ASSERT_NE(chord, nullptr);
  EXPECT_NEAR(chord->start.x, chord->end.x, 1e-4);  // the chord is upright at x = 40 px
  EXPECT_NEAR(chord->start.x, 40.0f * 25.4f / 96.0f, 1e-3);
}

// `count` corners evenly round a circle, as the points of a <polygon>.
std::string polygon(int count, double r, double cx, double cy) {
  // Starts at the rightmost point, (cx + r, cy), and does not repeat it at the end, because a
  // polygon closes itself.
  std::string points;
  for (int i = 0; i < count; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / count;
    points += std::to_string(cx + r * std::cos(a)) + "," + std::to_string(cy + r * std::sin(a)) + " ";
  }
  return "<polygon points=\"" + points + "\"/>";
}

TEST(ImportSvgFile, RingsBecomeCirclesByTheirSizeOnPaperInEitherUnit) {
  // In millimetres: an octagon, and 16 corners on r 2 (the sides sag
  // 0.038 inside the circle) and on r 4 (0.077).
  const std::string body = polygon(8, 10, 15, 15) + polygon(16, 2, 40, 15) + polygon(16, 4, 60, 15);
  // Repeated in inches because the choice between circle and polyline must depend on the size on
  // paper. A tolerance applied to bare project units would treat the same ring differently in the
  // two projects.
  for (const auto unit : {core_types::units::Unit::Millimeter, core_types::units::Unit::Inch}) {
    Project project;
    project.unit = unit;
    RecordingRasterFillInstaller rasters;
    // An 80 by 30 viewBox on 80 by 30 mm makes one user coordinate one millimetre, so the radii
    // given to polygon() are millimetres.
    ASSERT_TRUE(import_text(project, svg("width=\"80mm\" height=\"30mm\" viewBox=\"0 0 80 30\"", body), rasters).ok());
    const auto& shapes = project.drawing().shapes();
    ASSERT_EQ(shapes.size(), 3u);
    const auto* octagon = std::get_if<Polyline>(&shapes[0].geometry);
    ASSERT_NE(octagon, nullptr);
    // Eight corners and the first one again; the coarse ring below has 17 points for the same
    // reason.
    EXPECT_EQ(octagon->points.size(), 9u);
    const auto* circle = std::get_if<Circle>(&shapes[1].geometry);
    ASSERT_NE(circle, nullptr);
    // Turns the expected radius, and its tolerance with it, into the unit of the project.
    const float mm = unit == core_types::units::Unit::Millimeter ? 1.0f : 1.0f / 25.4f;
    EXPECT_NEAR(circle->radius, 2.0f * mm, 1e-4f * mm);
    const auto* coarse = std::get_if<Polyline>(&shapes[2].geometry);
    ASSERT_NE(coarse, nullptr);
    EXPECT_EQ(coarse->points.size(), 17u);
  }
}

TEST(ImportSvgFile, UnitsAndViewBoxGiveRealSize) {
  Project project;
  RecordingRasterFillInstaller rasters;
  ASSERT_TRUE(
      import_text(project, svg("width=\"20mm\" height=\"10mm\" viewBox=\"0 0 2 1\"", "<path d=\"M0 1 H2\"/>"), rasters)
          .ok());
  const auto& points = polyline_points(project, 0);
  EXPECT_NEAR(points[1].x - points[0].x, 20.0f, 1e-4);
  EXPECT_NEAR(points[0].y, 0.0f, 1e-4);
}

TEST(ImportSvgFile, HiddenPathsAndTextAreLeftOut) {
  Project project;
  RecordingRasterFillInstaller rasters;
  // The lengths 10, 20, 30 and 40 tell which paths survived. `visibility` is inherited but a child
  // can turn it back on, so the line of 30 shows inside a hidden group, whereas `display:none`
  // removes the line of 10.
  const std::string body =
      "<path d=\"M0 0 H10\" style=\"fill:red; display:none\"/>"
      "<g visibility=\"hidden\"><path d=\"M0 0 H20\"/><path visibility=\"visible\" d=\"M0 0 H30\"/></g>"
      "<text x=\"0\" y=\"0\">label</text>"
      "<path d=\"M0 0 H40\"/>";
  ASSERT_TRUE(import_text(project, svg96(body), rasters).ok());
  ASSERT_EQ(project.drawing().shapes().size(), 2u);
  EXPECT_NEAR(polyline_points(project, 0)[1].x, 30.0f * 25.4f / 96.0f, 1e-4);
  EXPECT_NEAR(polyline_points(project, 1)[1].x, 40.0f * 25.4f / 96.0f, 1e-4);
}

TEST(ImportSvgFile, MovesWithNothingDrawnAddNoShape) {
  struct Case {
    const char* name;
    const char* data;
    std::size_t shapes;
  };
  // The second case has six moves, of which the two followed by H10 give shapes. The relative move
  // after M7 7 must not turn the empty subpath before it into a line.
  const Case cases[] = {
      {"a lone move", "M5 5", 0},
      {"moves before, between and after two lines", "M5 5 M0 0 H10 M7 7 m1 1 M0 20 H10 M9 9", 2},
      {"a move then a close", "M5 5 Z", 0},
  };
  for (const Case& c : cases) {
    Project project;
    RecordingRasterFillInstaller rasters;
    const auto result = import_text(project, svg96(std::string("<path d=\"") + c.data + "\"/>"), rasters);
    EXPECT_EQ(result.ok(), c.shapes > 0) << c.name;  // nothing drawn is reported
    EXPECT_EQ(project.drawing().shapes().size(), c.shapes) << c.name;
    for (const core::drawing::Shape& shape : project.drawing().shapes()) {
      // A line has two points; more would mean that a stray move had been joined to it.
      EXPECT_EQ(std::get<Polyline>(shape.geometry).points.size(), 2u) << c.name;
    }
  }
}

TEST(ImportSvgFile, CoordinatesBeyondFloatRangeAreLeftOut) {
  Project project;
  RecordingRasterFillInstaller rasters;
  // 1e39 is beyond the largest float, about 3.4e38, so the scaled line and circle have no finite
  // coordinates. The plain line beside them must still be imported.
  const auto result = import_text(
      project, svg96("<g transform=\"scale(1e39)\"><path d=\"M1 1 H2\"/><circle r=\"3\"/></g><path d=\"M0 0 H1\"/>"),
      rasters);
  ASSERT_TRUE(result.ok()) << result.message();
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_TRUE(geometry_is_finite(project.drawing().shapes()[0].geometry));
}

// The document reads well and just holds nothing visible, so its group is used up although the
// import fails. ParseFailuresChangeNothing checks the opposite for text that cannot be read.
TEST(ImportSvgFile, NothingVisibleIsReportedAndStillTakesAGroup) {
  Project project;
  RecordingRasterFillInstaller rasters;
  const std::uint32_t before = project.drawing().next_vector_group_id();
  const auto result = import_text(project, svg96("<path d=\"M0 0 H10\" display=\"none\"/>"), rasters);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), kSvgNothingToImport);
  EXPECT_EQ(project.drawing().next_vector_group_id(), before + 1);
  EXPECT_TRUE(project.drawing().shapes().empty());
}

TEST(ImportSvgFile, EmbeddedPicturesOnlyInLaserProjects) {
  // Both pictures have 10000 pixels, 100 * 100 and 200 * 50, to test which one wins a tie.
  const std::string body = testing::png_image_element(100, 100) + testing::png_image_element(200, 50);
  Project router;
  RecordingRasterFillInstaller router_rasters;
  const auto refused = import_text(router, svg96(body), router_rasters);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), kSvgRasterInRouterProject);
  // The refusal must come before the installer is called.
  EXPECT_TRUE(router_rasters.installed.empty());

  Project laser;
  laser.machine_type = core_types::machine::MachineType::LaserCutter;
  RecordingRasterFillInstaller laser_rasters;
  const auto taken = import_text(laser, svg96(body), laser_rasters);
  ASSERT_TRUE(taken.ok()) << taken.message();
  // True tells the caller that a picture was installed instead of shapes.
  EXPECT_TRUE(*taken);
  ASSERT_EQ(laser_rasters.installed.size(), 1u);
  EXPECT_EQ(laser_rasters.installed[0].width, 100u);  // equal pixel counts: the first stays
}

TEST(ImportSvgFile, PicturesDeclaringTooManyPixelsArePassedOver) {
  Project laser;
  laser.machine_type = core_types::machine::MachineType::LaserCutter;
  RecordingRasterFillInstaller rasters;
  const auto result =
      import_text(laser, svg96(testing::png_image_element(65536, 65536) + testing::png_image_element(3, 3)), rasters);
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(rasters.installed.size(), 1u);
  EXPECT_EQ(rasters.installed[0].width, 3u);
}

TEST(ImportSvgFile, NestedSvgPicturesAreSearchedOnlyEightDeep) {
  // Puts a document with a picture inside `levels` further documents, each embedding the previous
  // one as a base64 data URL. With 0 levels the picture would stand in the outermost document.
  const auto wrapped = [](int levels) {
    std::string inner = svg96(testing::png_image_element(4, 4));
    for (int i = 0; i < levels; ++i) {
      inner = svg96("<image href=\"data:image/svg+xml;base64," + testing::base64(inner) + "\"/>");
    }
    return inner;
  };
  struct Case {
    int levels;
    bool found;
  };
  // The values on both sides of the limit: eight wrappers are still searched, a ninth is not, and
  // the import then finds nothing.
  for (const Case& c : {Case{7, true}, Case{8, true}, Case{9, false}}) {
    Project laser;
    laser.machine_type = core_types::machine::MachineType::LaserCutter;
    RecordingRasterFillInstaller rasters;
    const auto result = import_text(laser, wrapped(c.levels), rasters);
    EXPECT_EQ(result.ok(), c.found) << c.levels;
  }
}

TEST(ImportSvgFile, ParseFailuresChangeNothing) {
  Project project;
  RecordingRasterFillInstaller rasters;
  const std::uint32_t before = project.drawing().next_vector_group_id();
  // Three different failures: text that is no markup, tags that do not match, and well-formed
  // markup whose root is not an svg element.
  for (const std::string& text : {std::string("just some words\n"), std::string("<svg><path d=\"M0 0 L1 1\"></svg>"),
                                 std::string("<html><body/></html>")}) {
    const auto result = import_text(project, text, rasters);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.message().rfind("SVG parse error: ", 0), 0u) << result.message();
    // Something must follow the prefix, so that the reason reaches the user.
    EXPECT_GT(result.message().size(), std::string("SVG parse error: ").size());
  }
  // A failed parse takes no vector group, so the next number is still the one from before the
  // loop.
  EXPECT_EQ(project.drawing().next_vector_group_id(), before);
}

TEST(ImportSvgFile, OtherFilesNamedByTheDocumentAreNeverOpened) {
  const TempFolder folder("svg-href");
  const std::filesystem::path fifo = folder.path() / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Project laser;
  laser.machine_type = core_types::machine::MachineType::LaserCutter;
  RecordingRasterFillInstaller rasters;
  // The same pipe named twice, as a file URL in `href` and as a bare path in `xlink:href`, since
  // either form could lead to an open.
  const std::string text =
      svg96("<image href=\"file://" + fifo.string() + "\"/><image xlink:href=\"" + fifo.string() + "\"/>");
  // Opening the pipe would wait for a writer forever.
  auto pending = std::async(std::launch::async,
                            [&] { return import_svg_into_project(laser, rasters, folder.write("a.svg", text)); });
  // The task uses the project, the folder and the text by reference; its result is collected here,
  // before they go out of scope.
  const auto result = finished_within_a_minute(pending, fifo);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.message(), kSvgNothingToImport);
}

TEST(ImportSvgFile, DeepNestingIsCutOffWithoutHarm) {
  // Wraps one line in `depth` groups. The limit is 256 levels, so 200 groups pass and 300 do not.
  const auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<g>";
      close += "</g>";
    }
    return svg96(open + "<path d=\"M0 0 H10\"/>" + close);
  };
  Project shallow;
  RecordingRasterFillInstaller rasters;
  EXPECT_TRUE(import_text(shallow, nested(200), rasters).ok());
  Project deep;
  const auto result = import_text(deep, nested(300), rasters);
  ASSERT_FALSE(result.ok());
  // The line is cut off rather than the document refused, so the failure is the one for an empty
  // drawing and not a parse error.
  EXPECT_EQ(result.message(), kSvgNothingToImport);
  Project very_deep;
  // No message is expected by name; what matters is that a nesting this deep comes back as an
  // error instead of exhausting the stack.
  EXPECT_FALSE(import_text(very_deep, nested(100000), rasters).ok());
}

// A case of what an import leaves out: the SVG body, how many shapes it
// keeps and the sentences it tells.
struct LeftOutCase {
  const char* name;
  std::string body;
  std::size_t shapes;
  std::vector<std::string> left_out;
};

// No case holds a picture, so an import succeeds exactly when it keeps a shape. The sentences are
// compared as a whole list, order included, and also when the import fails, because they must be
// told then too.
void expect_left_out_told(const LeftOutCase& c) {
  const TempFolder folder("svg-left-out");
  Project project;
  RecordingRasterFillInstaller rasters;
  std::vector<std::string> left_out;
  const auto result = import_svg_into_project(project, rasters, folder.write("left-out.svg", svg96(c.body)),
                                              kMaxSvgFileBytes, nullptr, &left_out);
  EXPECT_EQ(result.ok(), c.shapes > 0) << c.name;
  EXPECT_EQ(project.drawing().shapes().size(), c.shapes) << c.name;
  EXPECT_EQ(left_out, c.left_out) << c.name;
}

TEST(ImportSvgFile, ElementsNestedTooDeepAreLeftOutAndCounted) {
  // `inner` stands at level depth + 1, the root not being counted: 255 groups put it at 256, the
  // last level read, and 256 groups put it at 257.
  const auto nested = [](int depth, const std::string& inner) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<g>";
      close += "</g>";
    }
    return open + inner + close;
  };
  const std::string line = "<path d=\"M0 0 H10\"/>";
  const std::string one = "An element nested more than 256 levels deep was left out, with all it holds.";
  // With 300 groups the one at level 257 is left out and takes the rest with it, so a single
  // element is told and not the ones below it. The extra line outside the groups keeps most of
  // these imports from failing for want of a shape.
  const LeftOutCase cases[] = {
      {"a path 256 deep", nested(255, line), 1, {}},
      {"a path 257 deep", nested(256, line) + line, 1, {one}},
      {"a group 257 deep, not what it holds", nested(300, line) + line, 1, {one}},
      {"two groups 257 deep", nested(256, "<g>" + line + "</g><g/>") + line, 1,
       {"2 elements nested more than 256 levels deep were left out, with all they hold."}},
      {"what draws nothing is not counted", nested(256, "<title>t</title><defs/>") + line, 1, {}},
      {"nothing else to import", nested(300, line), 0, {one}},
  };
  for (const LeftOutCase& c : cases) expect_left_out_told(c);
}

TEST(ImportSvgFile, PathsCutShortAtAnOverflowingArcAreCounted) {
  // The end point's square overflows, so the arc's centre is no number.
  const std::string overflow = "A5 8 30 1 0 4e88 5e229";
  const std::string one =
      "A path was cut short at an arc too large to work out; the arc and the rest of the path were left out.";
  // Two cut paths make one sentence with a count, and both keep the line drawn before the arc,
  // hence two shapes. When nothing precedes the arc, the subpath has no steps and gives no shape,
  // yet the sentence is still told. Hidden paths and malformed text end without one.
  const LeftOutCase cases[] = {
      {"an ordinary arc", "<path d=\"M0 0 L10 0 A5 5 0 0 1 20 0\"/>", 1, {}},
      {"the part before the arc is kept", "<path d=\"M0 0 L10 0 " + overflow + " L30 30\"/>", 1, {one}},
      {"two such paths", "<path d=\"M0 0 H10 " + overflow + "\"/><path d=\"M0 5 H10 " + overflow + "\"/>", 2,
       {"2 paths were cut short at arcs too large to work out; each arc and the rest of its path were left out."}},
      {"nothing drawn before it", "<path d=\"M0 0 " + overflow + "\"/>", 0, {one}},
      {"a hidden path is not told",
       "<path visibility=\"hidden\" d=\"M0 0 H10 " + overflow + "\"/><path d=\"M0 0 H1\"/>", 1, {}},
      {"bad text after a good arc is no overflow", "<path d=\"M0 0 A5 5 0 0 1 10 0 A5 5 0 0 1 x\"/>", 1, {}},
  };
  for (const LeftOutCase& c : cases) expect_left_out_told(c);
}

TEST(ImportSvgFile, UsesAreDrawnAndThoseLeftOutAreTold) {
  const std::string rect = R"~(<rect id="r" width="10" height="10"/>)~";
  const std::string unresolved = "A <use> was left out: its reference is not to an element of this file.";
  const std::string circular = "A <use> that refers to itself or to an element holding it was left out.";
  // Ten levels of ten uses each: 10^10 rectangles.
  std::string bomb = "<defs><g id=\"l0\">" + rect + "</g>";
  // Level n holds ten uses of level n - 1, and level 0 holds the rectangle. It is all inside defs,
  // so nothing is drawn or counted until the last case uses level 10.
  for (int level = 1; level <= 10; ++level) {
    bomb += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) bomb += "<use href=\"#l" + std::to_string(level - 1) + "\" x=\"1\"/>";
    bomb += "</g>";
  }
  bomb += "</defs>";
  // References by `href` and `xlink:href` must both work. A use that is left out costs nothing
  // else: the rectangle beside it is still imported, and the sentences differ for missing,
  // circular and oversized uses.
  const LeftOutCase cases[] = {
      {"a rectangle and three uses of it",
       rect + R"~(<use href="#r" x="20"/><use xlink:href="#r" y="20"/><use href="#r" x="20" y="20"/>)~", 4, {}},
      {"uses alone, of what defs hold",
       "<defs>" + rect + R"~(</defs><use href="#r"/><use href="#r" x="20"/>)~", 2, {}},
      {"a symbol", R"~(<symbol id="s" viewBox="0 0 1 1"><rect width="1" height="1"/></symbol><use href="#s"/>)~", 1,
       {}},
      {"a missing id", rect + R"~(<use href="#nothing"/>)~", 1, {unresolved}},
      {"another file's element", rect + R"~(<use href="other.svg#r"/><use href="#gone"/>)~", 1,
       {"2 <use> elements were left out: their references are not to elements of this file."}},
      {"a use of itself, nothing else", R"~(<use id="u" href="#u"/>)~", 0, {circular}},
      {"a use of its own group", R"~(<g id="g"><rect width="1" height="1"/><use href="#g" x="5"/></g>)~", 1,
       {circular}},
      {"uses that would draw too much", bomb + R"~(<use href="#l10"/>)~" + rect, 1,
       {"A <use> was left out: with the uses before it, it would draw more than 1000000 elements."}},
  };
  // ru_maxrss is the highest memory use so far, not the present one, so the difference shows how
  // far the cases raised the peak.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  for (const LeftOutCase& c : cases) expect_left_out_told(c);
  // The refusal is made from a count of what the uses hold, without
  // drawing them: no more memory than the small cases need.
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // 64 * 1024 KiB is 64 MiB, while drawing even part of the 10^10 rectangles would need far more.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB
}

TEST(ImportSvgFile, ReadFailuresNameTheReaderReason) {
  const TempFolder folder("svg-read");
  const std::filesystem::path fifo = folder.path() / "x.svg";
  // A pipe with an ordinary SVG name: it has to be refused for what it is, before a read could
  // wait for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Project project;
  RecordingRasterFillInstaller rasters;
  auto pending = std::async(std::launch::async, [&] { return import_svg_into_project(project, rasters, fifo); });
  const auto from_pipe = finished_within_a_minute(pending, fifo);
  ASSERT_FALSE(from_pipe.ok());
  EXPECT_EQ(from_pipe.message(), "Failed to read SVG: not a regular file (a named pipe)");

  // 2048 bytes against a limit of 1024. The content is blank and no SVG, so the message also shows
  // that the size is judged before the text is parsed.
  const auto large = import_svg_into_project(project, rasters, folder.write("big.svg", std::string(2048, ' ')), 1024);
  ASSERT_FALSE(large.ok());
  EXPECT_EQ(large.message(), "Failed to read SVG: file is too large for an SVG drawing (more than 1 KiB)");

  const auto missing = import_svg_into_project(project, rasters, folder.path() / "none.svg");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message().rfind("Failed to read SVG: ", 0), 0u);
  // None of the three failures took a vector group; the project is still at its first number.
  EXPECT_EQ(project.drawing().next_vector_group_id(), 1u);
}

TEST(ImportSvgBytes, IconsAreFittedTo96PercentAndCentred) {
  Project project;
  // Twice as wide as high, so that the height decides the scale of a square icon: 0.96 * 300 =
  // 288, where the width alone would allow 576.
  project.width() = 600;
  project.height() = 300;
  // With the origin at the bottom left, the centre of the material is (300, 150).
  project.reference_point = core_types::units::ReferencePoint::BottomLeft;
  RecordingRasterFillInstaller rasters;
  const auto result = import_svg_bytes_into_project(
      project, rasters, svg("viewBox=\"0 0 24 24\"", "<path d=\"M0 0 H24 V24 H0 Z\"/>"), "star");
  ASSERT_TRUE(result.ok()) << result.message();
  const auto box = project.drawing().shapes()[0].bounding_box();
  EXPECT_NEAR(box.width(), 288.0f, 1e-3);
  EXPECT_NEAR(box.height(), 288.0f, 1e-3);
  EXPECT_NEAR((box.min_x + box.max_x) / 2, 300.0f, 1e-3);
  EXPECT_NEAR((box.min_y + box.max_y) / 2, 150.0f, 1e-3);
  EXPECT_EQ(project.drawing().shapes()[0].name, "star");

  // A copy, because undo removes the shape it would otherwise refer to.
  const core::drawing::Shape placed = project.drawing().shapes()[0];
  // One undo must take back the whole import. The shapes are fitted before they are appended, so
  // redo brings them back already in place rather than at their original size.
  ASSERT_TRUE(project.drawing().undo_last_action(project.undo_manager()));
  EXPECT_TRUE(project.drawing().shapes().empty());
  ASSERT_TRUE(project.drawing().redo_last_action(project.undo_manager()));
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_EQ(project.drawing().shapes()[0].geometry, placed.geometry);
}

TEST(ImportSvgBytes, AFlatIconIsFittedByItsWidth) {
  Project project;
  project.width() = 600;
  project.height() = 300;
  RecordingRasterFillInstaller rasters;
  // The line has no height, and a side of zero must not enter the scale; the width gives 0.96 *
  // 600 = 576.
  ASSERT_TRUE(
      import_svg_bytes_into_project(project, rasters, svg("viewBox=\"0 0 24 24\"", "<path d=\"M0 12 H24\"/>"), "line")
          .ok());
  EXPECT_NEAR(project.drawing().shapes()[0].bounding_box().width(), 576.0f, 1e-3);
}

// A file the fuzzer found: an arc whose flags run into an end beyond what
// the arc's sums can hold. The path is read up to that arc.
TEST(ImportSvgBytes, AnArcThatOverflowsEndsItsPathAndTheRestIsImported) {
  // Tests may run outside the source tree; the variable names its root, and the current directory
  // serves when it is not set.
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source != nullptr ? source : ".") / "fuzz/svg_seeds/svg-arc-overflow.svg",
                   std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened leaves the text empty; stopping here keeps that from looking like
  // an import failure.
  ASSERT_FALSE(bytes.empty());
  Project project;
  RecordingRasterFillInstaller rasters;
  const auto result = import_svg_bytes_into_project(project, rasters, bytes, "arc");
  ASSERT_TRUE(result.ok()) << result.message();
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_TRUE(geometry_is_finite(project.drawing().shapes()[0].geometry));
}

TEST(ImportSvgFile, ElementsAreKnownByTheirLocalNames) {
  // Each body sits beside one square, so that every import has a shape.
  const struct {
    const char* body;
    std::size_t shapes;  // besides the square
  } rows[] = {
      {"<path d=\"M0 0 L5 5\"/>", 1},
      {"<rect width=\"4\" height=\"4\"/>", 1},
      {"<circle r=\"4\"/>", 1},
      {"<ellipse rx=\"4\" ry=\"2\"/>", 1},
      {"<line x2=\"4\"/>", 1},
      {"<polyline points=\"0 0 4 4\"/>", 1},
      {"<polygon points=\"0 0 4 4 0 4\"/>", 1},
      {"<svg:rect width=\"4\" height=\"4\"/>", 1},
      {"<g><a><switch><rect width=\"4\" height=\"4\"/></switch></a></g>", 1},
      {"<svg width=\"10\" height=\"10\"><rect width=\"4\" height=\"4\"/></svg>", 1},
      {"<x:y:rect width=\"4\" height=\"4\"/>", 0},
      {"<Rect width=\"4\" height=\"4\"/>", 0},
      {"<rects width=\"4\" height=\"4\"/>", 0},
      {"<defs><rect width=\"4\" height=\"4\"/></defs>", 0},
      {"<symbol><path d=\"M0 0 L5 5\"/></symbol>", 0},
      {"<text>M0 0 L5 5</text>", 0},
  };
  // One namespace prefix is dropped before the name is compared, but x:y:rect still has one left
  // and does not match. Rect and rects show that case and the full name count. A rect in defs or a
  // path in a symbol is not drawn where it stands, and text is never read as path data.
  for (const auto& row : rows) {
    Project project;
    RecordingRasterFillInstaller rasters;
    const std::string body = std::string("<path d=\"M50 50 h9 v9 h-9 z\"/>") + row.body;
    ASSERT_TRUE(import_text(project, svg96(body), rasters).ok()) << row.body;
    // The square is the 1, so a row that expects 0 still has a successful import to look at.
    EXPECT_EQ(project.drawing().shapes().size(), 1 + row.shapes) << row.body;
  }
}

TEST(ImportSvgFile, WalkingTheParsedDocumentGivesWhatItsTreeGives) {
  // Every kind of element, hidden and shown ones mixed, in nested and
  // transformed groups and an inner <svg>, with a picture and text between.
  std::string deep;
  // Deeper than the 256 levels allowed, so the rectangle has to be missing from both results
  // alike.
  for (int i = 0; i < 300; ++i) deep += "<g>";
  deep += "<rect width=\"3\" height=\"3\"/>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  const std::string body =
      "<g transform=\"translate(10 5) rotate(30)\">"
      "<path d=\"M0 0 L20 0 L20 10 Z M30 0 l5 5 m10 0 h4 v4 z l2 2\"/>"
      "<rect x=\"2\" y=\"3\" width=\"20\" height=\"12\" rx=\"3\"/>"
      "<g visibility=\"hidden\"><circle r=\"4\"/><line x1=\"1\" y1=\"1\" x2=\"9\" y2=\"9\" "
      "visibility=\"visible\"/></g>"
      "<text>words</text>"
      "<image href=\"data:image/png;base64,iVBORw0KGgo=\"/>"
      "<ellipse cx=\"40\" cy=\"40\" rx=\"10\" ry=\"14\" style=\"display:none\"/>"
      "<ellipse cx=\"40\" cy=\"40\" rx=\"10\" ry=\"12\"/>"
      "</g>"
      "<svg x=\"50\" y=\"50\" width=\"20\" height=\"20\" viewBox=\"0 0 10 10\">"
      "<polygon points=\"0,0 10,0 5,8\"/><polyline points=\"0 10 5 5 10 10\"/>"
      "<path d=\"M1 1 C2 0 4 0 5 1 S8 2 9 1 Q9 5 5 9 T1 1 A3 2 20 1 0 4 4\" visibility=\"collapse\"/>"
      "<path d=\"M1 1 C2 0 4 0 5 1 S8 2 9 1 Q9 5 5 9 T1 1 A3 2 20 1 0 4 4\"/>"
      "</svg>" +
      deep;
  const std::string text = svg("width=\"200\" height=\"150\"", body);
  const auto document = svg_document::read_svg_document(text);
  ASSERT_TRUE(document.ok());
  Project from_tree;
  ASSERT_GT(import_vdoc_tree_as_polylines(from_tree, *document, 1, "t"), 0u);
  // The tree import leaves user units, whereas the file import scales to the project, here in
  // millimetres. Scaling the tree's shapes from index 0 on by the same factor makes the two
  // comparable.
  transform_new_shapes(from_tree, 0, 0.0f, 0.0f, 25.4f / 96.0f, 0.0f, 0.0f);
  Project walked;
  RecordingRasterFillInstaller rasters;
  ASSERT_TRUE(import_text(walked, text, rasters).ok());
  const auto& expected = from_tree.drawing().shapes();
  const auto& got = walked.drawing().shapes();
  // Ends the test on a difference in number, since the loop uses one index for both lists.
  ASSERT_EQ(got.size(), expected.size());
  // Compared for equality without a tolerance, so the two routes must do the same arithmetic in
  // the same order.
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].geometry == expected[i].geometry) << "shape " << i;
}

TEST(ImportSvg, JoinedPathsAreOrientedWhereTheyEndUp) {
  // The same rounded rectangle drawn both ways round.
  const std::string body =
      "<path d=\"M5 0 H35 A5 5 0 0 1 40 5 V15 A5 5 0 0 1 35 20 H5 A5 5 0 0 1 0 15 V5 A5 5 0 0 1 5 0 Z\"/>"
      "<path d=\"M35 0 H5 A5 5 0 0 0 0 5 V15 A5 5 0 0 0 5 20 H35 A5 5 0 0 0 40 15 V5 A5 5 0 0 0 35 0 Z\"/>";
  const std::string text = svg96(body);
  const auto document = svg_document::read_svg_document(text);
  ASSERT_TRUE(document.ok());
  struct Entry {
    const char* name;
    std::function<void(Project&)> import;
  };
  // The first two entries scale or fit the batch, which orients the joined paths on the way; the
  // other two append it unmoved, so the orientation has to be found without a move. An ASSERT
  // inside a lambda leaves just that lambda, and the shape count in the loop then reports the
  // entry.
  const std::vector<Entry> entries{
      {"file",
       [&](Project& project) {
         RecordingRasterFillInstaller rasters;
         ASSERT_TRUE(import_text(project, text, rasters).ok());
       }},
      {"bytes",
       [&](Project& project) {
         RecordingRasterFillInstaller rasters;
         ASSERT_TRUE(import_svg_bytes_into_project(project, rasters, text, "icon").ok());
       }},
      {"one node at a time",
       [&](Project& project) {
         std::size_t count = 0;
         // The node walk is told the document height instead of finding it; 96 is the height svg96
         // declares.
         for (const auto& node : document->nodes) walk_vdoc_node_for_import(project, node, count, 1, "n", 96.0);
       }},
      {"a tree read elsewhere", [&](Project& project) { import_vdoc_tree_as_polylines(project, *document, 1, "t"); }},
  };
  for (const Entry& entry : entries) {
    Project project;
    project.width() = 600;
    project.height() = 300;
    entry.import(project);
    ASSERT_EQ(project.drawing().shapes().size(), 2u) << entry.name;
    std::vector<bool> flags;
    for (const core::drawing::Shape& shape : project.drawing().shapes()) {
      const auto* path = std::get_if<core::drawing::JoinedPath>(&shape.geometry);
      ASSERT_NE(path, nullptr) << entry.name;
      // The flag is checked against the direction of points sampled from the stored segments, so
      // it must describe the path where it ended up after the flip and any move.
      EXPECT_EQ(path->clockwise, ring_is_clockwise(core::shape_fill::sample_joined_path_points(path->segments)))
          << entry.name;
      flags.push_back(path->clockwise);
    }
    // The two outlines run opposite ways, so a flag with one fixed value would fail here.
    EXPECT_NE(flags[0], flags[1]) << entry.name;
  }
}

TEST(RasterDeclaredSize, ReadsTheHeaderOfEachKnownKind) {
  // The length is given because the text holds zero bytes. The first segment, at 2 with length 4,
  // leads to 2 + 2 + 4 = 8, where the frame stands; height 0x30 = 48 is read at 13 and width 0x40
  // = 64 at 15.
  std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08\x00\x30\x00\x40\x01\x01\x11\x00", 21);
  std::string gif("GIF89a\x20\x00\x10\x00", 10);
  // 26 bytes are the fewest the BMP branch accepts: the height's last byte is number 25.
  std::string bmp(26, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  bmp[18] = 7;
  bmp[22] = static_cast<char>(0xFB);  // -5: a top-down picture
  bmp[23] = bmp[24] = bmp[25] = static_cast<char>(0xFF);
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  // The cut PNG keeps its signature and chunk name but ends at 20 bytes, after the width and
  // before the height, so no size may be reported from it.
  const Case cases[] = {
      {"png", testing::png_header(640, 480), std::pair{640u, 480u}},
      {"jpeg", jpeg, std::pair{64u, 48u}},
      {"gif", gif, std::pair{32u, 16u}},
      {"bmp", bmp, std::pair{7u, 5u}},
      {"cut short", testing::png_header(1, 1).substr(0, 20), std::nullopt},
      {"text", "hello", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(raster_declared_size(c.bytes), c.size) << c.name;
}

}  // namespace svg_import_tests
}  // namespace app::importers
