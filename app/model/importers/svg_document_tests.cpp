#include "app/model/importers/svg_document.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace app::importers::svg_document {
namespace svg_document_tests {

// The document width a `width` attribute gives, read as a double.
double width_of(const std::string& number) {
  const auto document =
      read_svg_document("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number + "\" height=\"1\"/>");
  EXPECT_TRUE(document.ok()) << number;
  return document.ok() ? document->width : 0.0;
}

TEST(SvgNumbers, ReadToTheNearestDouble) {
  // Rows on both sides of the limits of the shortcut for short numbers
  // (2^53 for the digits, 10^22 for the power), where a plain
  // multiplication or division would round twice, and past 2^64, where
  // the digits no longer fit a whole number.
  for (const char* text :
       {"0.1", "1.5", ".5", "5.", "+2.5", "1e-3", "1E+3", "2.5e-7", "0.3e1", "123.456", "1e22", "1e-22", "3e23",
        "1e-23", "4.35e-24", "9007199254740992", "900719925474099.5", "90071992547409.95", "12345678901234567890",
        "0.000000000000000000000000001", "1.7976931348623157e308", "4.9e-324", "1e0005", "0.1e-0",
        "0.000000000000000001", "0000000000000000012", "18446744073709551617", "1844674407370955161.7e-5",
        // Either side of 15 digits, the most read without the full reader.
        "999999999999999", "9999999999999999", ".123456789012345", ".1234567890123456", "99999999999999.9",
        "99999999999999.99", "0.00000000000001", "1.5E2", ".5e+1"}) {
    EXPECT_EQ(width_of(text), std::strtod(text, nullptr)) << text;
  }
}

TEST(SvgLengths, UnitsInAnyCaseAndSpacing) {
  // The root's width: 100 user units stand for 100% and for a length that
  // cannot be read.
  const struct {
    const char* text;
    double width;
  } rows[] = {
      {"7", 7.0},         {"7px", 7.0},          {" 7 PX ", 7.0},     {"1in", 96.0},      {"1IN", 96.0},
      {"25.4mm", 96.0},   {"25.4Mm", 96.0},      {"2.54cm", 96.0},    {"2.54cM", 96.0},   {"72pt", 96.0},
      {"6pc", 96.0},      {"6Pc", 96.0},         {"2em", 32.0},       {"2EX", 16.0},      {"50%", 50.0},
      {"1.5e1 px", 15.0}, {"1 furlong", 100.0},  {"1p", 100.0},       {"1pxx", 100.0},    {"1 p x", 100.0},
      {"1mmm", 100.0},    {"1 %%", 100.0},       {"px", 100.0},
  };
  for (const auto& row : rows) EXPECT_DOUBLE_EQ(width_of(row.text), row.width) << row.text;
}

TEST(SvgLengths, BareWholeNumbersAndWhatFollowsThem) {
  // Bare whole numbers are taken at once up to 9 digits; rows either side
  // of that, and digits followed by anything at all, which must still be
  // read in full (100 user units stand for a length that cannot be read).
  const struct {
    const char* text;
    double width;
  } rows[] = {
      {"1", 1.0},         {"0012", 12.0},         {"123456789", 123456789.0}, {"999999999", 999999999.0},
      {"1234567890", 1234567890.0},                {"4294967296", 4294967296.0},
      {"9999999999", 9999999999.0},                {"12345678901234", 12345678901234.0},
      {"12.", 12.0},      {"12.5", 12.5},         {"12e1", 120.0},          {"12 ", 12.0},
      {"12x", 100.0},     {"12mm", 12.0 * 96.0 / 25.4},                      {"", 100.0},
  };
  for (const auto& row : rows) EXPECT_EQ(width_of(row.text), row.width) << row.text;
}

TEST(SvgDrawingTags, CountsTagsOpeningPathsAndBasicShapes) {
  const struct {
    const char* text;
    std::size_t count;
  } rows[] = {
      {"<svg><path d=\"M0 0\"/><rect/><circle/><ellipse/><line/><polyline/><polygon/></svg>", 7},
      {"<g><text>a</text><image/></g></path></rect>", 0},
      {"<svg:rect/><x:y:rect/><Rect/><rects/><rect\n/><rect\twidth=\"1\"></rect>", 3},
      {"<!-- <path/> --><![CDATA[<line/>]]>", 2},
      {"<", 0},
      {"<path", 1},
      {"a<b<line", 1},
      {"", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(count_drawing_tags(row.text), row.count) << row.text;
}

struct PathRow {
  const char* name;
  const char* data;
  std::vector<Point> points;  // the end point of every step
};

TEST(SvgNumbers, PackedAndUnusualFormsInPathData) {
  const std::vector<PathRow> rows{
      {"exponents", "M1e-3 2E+2", {{0.001f, 200.0f}}},
      {"second point starts at the second dot", "M.5.5", {{0.5f, 0.5f}}},
      {"signs separate numbers", "M-.5-.5L1-2", {{-0.5f, -0.5f}, {1.0f, -2.0f}}},
      {"commas and spaces", "M1,2 3 , 4", {{1.0f, 2.0f}, {3.0f, 4.0f}}},
      {"runs of separators", "M1 \t,\n 2 ,, 3\r\n4  L 5\f6", {{1.0f, 2.0f}, {3.0f, 4.0f}, {5.0f, 6.0f}}},
      {"one space at the very end", "M1 2 ", {{1.0f, 2.0f}}},
      {"a space then the end of a pair", "M1 ", {}},
      {"an exponent then a dot", "M1.5e1.5", {{15.0f, 0.5f}}},
      {"a plus sign", "M+1+2", {{1.0f, 2.0f}}},
      {"long digits", "M12345678901234567890 0.1", {{1.2345679e19f, 0.1f}}},
      {"an e without digits ends the data", "M1e 2", {}},
      {"a number too large ends the data", "M1 2 L1e400 3", {{1.0f, 2.0f}}},
      {"a number too large after zeros ends the data", "M1 2 L0.001e312 3", {{1.0f, 2.0f}}},
      {"a number too small is zero", "M1 2 L1e-400 3 L-123e-99999999999 4",
       {{1.0f, 2.0f}, {0.0f, 3.0f}, {0.0f, 4.0f}}},
      {"many zeros before the digits", "M1 2 L0.0000000000000000000000000000000000000000001e-300 3",
       {{1.0f, 2.0f}, {0.0f, 3.0f}}},
      {"relative commands from the current point", "m1 2 l3 4 h1 v-1 L0 0 l1 1",
       {{1.0f, 2.0f}, {4.0f, 6.0f}, {5.0f, 6.0f}, {5.0f, 5.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}}},
      {"pairs after a relative move are relative lines", "m1 2 3 4 5 6", {{1.0f, 2.0f}, {4.0f, 6.0f}, {9.0f, 12.0f}}},
      {"a letter outside ASCII ends the data", "M1 2 L3 4 \xC3\xA9 5 6", {{1.0f, 2.0f}, {3.0f, 4.0f}}},
  };
  for (const PathRow& row : rows) {
    const std::vector<PathStep> steps = parse_path_data(row.data);
    ASSERT_EQ(steps.size(), row.points.size()) << row.name;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].points[0].x, row.points[i].x) << row.name << " step " << i;
      EXPECT_EQ(steps[i].points[0].y, row.points[i].y) << row.name << " step " << i;
    }
  }
}

// A path of `lines` lines from the origin, closed when asked.
std::string line_path(int lines, bool closed) {
  std::string d = "M0 0";
  for (int i = 1; i <= lines; ++i) d += " L" + std::to_string(i) + " " + std::to_string(i % 7);
  if (closed) d += " Z";
  return d;
}

TEST(SvgPaths, EachPathKeepsItsOwnStepsWhateverCameBefore) {
  // Paths one after another, shorter after longer and longer than any
  // before, each read into the room the previous ones left: every path
  // has its own steps and no more, as read alone.
  const std::vector<std::string> data{line_path(2, false), line_path(40, true), "M5 5 C1 2 3 4 5 6",
                                      line_path(1, false), line_path(100, false), "M1 1 Q2 2 3 3 Z L4 4",
                                      line_path(15, false)};
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
  for (const std::string& d : data) svg += "<path d=\"" + d + "\"/>";
  svg += "</svg>";
  const auto document = read_svg_document(svg);
  ASSERT_TRUE(document.ok()) << document.message();
  ASSERT_EQ(document->nodes.size(), data.size());
  for (std::size_t n = 0; n < data.size(); ++n) {
    const auto* path = std::get_if<SvgPath>(&document->nodes[n].value);
    ASSERT_NE(path, nullptr) << data[n];
    const std::vector<PathStep> alone = parse_path_data(data[n]);
    ASSERT_EQ(path->steps.size(), alone.size()) << data[n];
    for (std::size_t i = 0; i < alone.size(); ++i) {
      EXPECT_EQ(path->steps[i].kind, alone[i].kind) << data[n] << " step " << i;
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(path->steps[i].points[k].x, alone[i].points[k].x) << data[n] << " step " << i;
        EXPECT_EQ(path->steps[i].points[k].y, alone[i].points[k].y) << data[n] << " step " << i;
      }
    }
  }
  // Read alone, the steps are as written: a close, then a line that starts
  // again at the subpath's start.
  const std::vector<PathStep> reopened = parse_path_data("M1 1 Q2 2 3 3 Z L4 4");
  ASSERT_EQ(reopened.size(), 5u);
  EXPECT_EQ(reopened[2].kind, StepKind::close);
  EXPECT_EQ(reopened[3].kind, StepKind::move);
  EXPECT_EQ(reopened[3].points[0].x, 1.0f);
  EXPECT_EQ(reopened[4].points[0].x, 4.0f);
  EXPECT_EQ(parse_path_data(line_path(100, false)).size(), 101u);
}

TEST(SvgPaths, AnArcWhoseNumbersOverflowEndsTheData) {
  // Each number is within double range, but squared or turned they are
  // not: the arc's centre, radii or sweep would not be numbers, so the arc
  // ends the data like any other error, and what came before stays.
  const std::vector<PathRow> rows{
      {"an end too far for the radii", "M10 10 L20 10 A5 8 30 1 0 4e88 5e229", {{10.0f, 10.0f}, {20.0f, 10.0f}}},
      {"flags packed into such an end", "M10 10 L20 10 A5 8 30 1 04444444444e80,5e229 L1 1",
       {{10.0f, 10.0f}, {20.0f, 10.0f}}},
      {"an axis turned by an angle beyond range", "M0 0 A1 1 1e308 0 1 2 0 L3 0", {{0.0f, 0.0f}}},
      {"a relative end beyond range", "M1e308 0 a1 1 0 0 1 1e308 0",
       {{std::numeric_limits<float>::infinity(), 0.0f}}},
  };
  for (const PathRow& row : rows) {
    const std::vector<PathStep> steps = parse_path_data(row.data);
    ASSERT_EQ(steps.size(), row.points.size()) << row.name;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].points[0].x, row.points[i].x) << row.name << " step " << i;
      EXPECT_EQ(steps[i].points[0].y, row.points[i].y) << row.name << " step " << i;
    }
  }
  // An arc of ordinary numbers is still read, as quarter-turn cubics
  // ending where it was asked to.
  const std::vector<PathStep> half = parse_path_data("M0 0 A5 5 0 0 1 10 0");
  ASSERT_EQ(half.size(), 3u);
  EXPECT_EQ(half[2].kind, StepKind::cubic);
  EXPECT_EQ(half[2].points[2].x, 10.0f);
  EXPECT_EQ(half[2].points[2].y, 0.0f);
}

// What a walk gives of each path: where it starts and whether it is
// visible; and why uses were left out.
class UseSink final : public SvgSink {
 public:
  void path(std::span<const PathStep> steps, bool visible) override {
    starts.push_back(steps.front().points[0]);
    visible_paths += visible ? 1 : 0;
  }
  void image(SvgImage) override {}
  void use_left_out(UseLeftOut why) override { left_out.push_back(why); }

  std::vector<Point> starts;
  std::size_t visible_paths = 0;
  std::vector<UseLeftOut> left_out;
};

struct UseRow {
  const char* name;
  std::string body;
  std::vector<Point> starts;  // where each path drawn starts, in order
  std::vector<UseLeftOut> left_out;
};

TEST(SvgUse, DrawsWhatItRefersToMovedByItsPlaceAndTransform) {
  // A rectangle starts at its corner, a circle at its rightmost point.
  const std::string rect = R"~(<rect id="r" x="1" y="2" width="3" height="4"/>)~";
  const std::vector<UseRow> rows{
      {"href, xlink:href, x and y, a transform before x and y",
       rect + R"~(<use href="#r" x="10"/><use xlink:href="#r" y="20"/>)~"
              R"~(<use href="#r" x="5" y="5" transform="scale(2 3)"/>)~",
       {{1, 2}, {11, 2}, {1, 22}, {12, 21}},
       {}},
      {"href wins over xlink:href", rect + R"~(<use href="#r" xlink:href="#nothing" x="10"/>)~", {{1, 2}, {11, 2}}, {}},
      {"a group with its transform, drawn only where used",
       R"~(<defs><g id="g" transform="scale(2)"><rect x="1" y="1" width="1" height="1"/>)~"
       R"~(<circle cx="5" cy="5" r="1"/></g></defs><use href="#g" x="10" transform="translate(0 100)"/>)~",
       {{12, 102}, {22, 110}},
       {}},
      {"a use of a use", rect + R"~(<use id="u" href="#r" x="10"/><use href="#u" y="10"/>)~",
       {{1, 2}, {11, 2}, {11, 12}},
       {}},
      {"a symbol fitted to the use's size, drawn only where used",
       R"~(<symbol id="s" viewBox="0 0 10 10"><rect x="1" y="1" width="2" height="2"/></symbol>)~"
       R"~(<use href="#s" x="5" y="5" width="20" height="20"/>)~",
       {{7, 7}},
       {}},
      {"a symbol without a view box", R"~(<symbol id="s"><rect x="1" y="1" width="2" height="2"/></symbol>)~"
                                      R"~(<use href="#s" x="3" width="50" height="50"/>)~",
       {{4, 1}},
       {}},
      {"an svg takes the use's size when it gives one",
       R"~(<defs><svg id="n" width="10" height="10" viewBox="0 0 1 1"><rect x=".5" y=".5" width=".1" height=".1"/>)~"
       R"~(</svg></defs><use href="#n" width="20" height="20"/><use href="#n" y="100"/>)~",
       {{10, 10}, {5, 105}},
       {}},
      {"the first of a repeated id", R"~(<defs><rect id="r" x="1" y="1" width="1" height="1"/>)~"
                                     R"~(<rect id="r" x="7" y="7" width="1" height="1"/></defs><use href="#r"/>)~",
       {{1, 1}},
       {}},
      {"a use or a target not displayed",
       rect + R"~(<use href="#r" display="none"/><rect id="h" display="none" width="1" height="1"/>)~"
              R"~(<use href="#h"/>)~",
       {{1, 2}},
       {}},
      {"references that name no element of the file",
       rect + R"~(<use href="#missing"/><use href="other.svg#r"/><use href="#"/><use/><use href="r"/>)~",
       {{1, 2}},
       {UseLeftOut::unresolved, UseLeftOut::unresolved, UseLeftOut::unresolved, UseLeftOut::unresolved,
        UseLeftOut::unresolved}},
      {"a use of itself", R"~(<use id="u" href="#u"/>)~", {}, {UseLeftOut::circular}},
      {"a use of the group holding it", R"~(<g id="a"><rect width="1" height="1"/><use href="#a" x="5"/></g>)~",
       {{0, 0}},
       {UseLeftOut::circular}},
      {"groups that use each other",
       R"~(<g id="a"><use href="#b"/></g><g id="b"><rect width="1" height="1"/><use href="#a" x="5"/></g>)~",
       {{0, 0}, {0, 0}},
       {UseLeftOut::circular, UseLeftOut::circular}},
      {"a symbol that uses itself",
       R"~(<symbol id="s"><rect width="1" height="1"/><use href="#s" x="5"/></symbol><use href="#s" y="5"/>)~",
       {{0, 5}},
       {UseLeftOut::circular}},
  };
  for (const UseRow& row : rows) {
    const auto source = SvgSource::read("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\">" +
                                        row.body + "</svg>");
    ASSERT_TRUE(source.ok()) << row.name;
    UseSink sink;
    source->walk(sink);
    ASSERT_EQ(sink.starts.size(), row.starts.size()) << row.name;
    for (std::size_t i = 0; i < row.starts.size(); ++i) {
      EXPECT_FLOAT_EQ(sink.starts[i].x, row.starts[i].x) << row.name << " path " << i;
      EXPECT_FLOAT_EQ(sink.starts[i].y, row.starts[i].y) << row.name << " path " << i;
    }
    EXPECT_EQ(sink.left_out, row.left_out) << row.name;
  }
}

TEST(SvgUse, TheUsesVisibilityPassesToWhatItDraws) {
  const auto document = read_svg_document(
      R"~(<svg xmlns="http://www.w3.org/2000/svg"><defs><rect id="r" width="1" height="1"/>)~"
      R"~(<rect id="v" visibility="visible" width="1" height="1"/></defs>)~"
      R"~(<use href="#r" visibility="hidden"/><use href="#v" visibility="hidden"/><use href="#r"/></svg>)~");
  ASSERT_TRUE(document.ok());
  std::vector<bool> visible;
  for (const SvgNode& node : document->nodes) {
    // Each use is a group holding its one element.
    const auto& group = std::get<SvgGroup>(node.value);
    ASSERT_EQ(group.children.size(), 1u);
    visible.push_back(std::get<SvgPath>(group.children[0].value).visible);
  }
  EXPECT_EQ(visible, (std::vector<bool>{false, true, true}));
}

TEST(SvgUse, UsesOfUsesThatWouldDrawTooMuchAreRefusedWhole) {
  // Ten levels of ten uses each: 10^10 rectangles at the top. Refused
  // before anything is drawn, without drawing it to find out.
  std::string defs = R"~(<g id="l0"><rect width="1" height="1"/></g>)~";
  for (int level = 1; level <= 10; ++level) {
    defs += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) defs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
    defs += "</g>";
  }
  const auto source = SvgSource::read("<svg xmlns=\"http://www.w3.org/2000/svg\"><defs>" + defs +
                                      R"~(</defs><use href="#l10"/><use href="#l2" x="5"/></svg>)~");
  ASSERT_TRUE(source.ok());
  UseSink sink;
  source->walk(sink);
  // The second use, of a hundred rectangles, fits.
  EXPECT_EQ(sink.starts.size(), 100u);
  EXPECT_EQ(sink.left_out, (std::vector<UseLeftOut>{UseLeftOut::too_large}));
}

}  // namespace svg_document_tests
}  // namespace app::importers::svg_document
