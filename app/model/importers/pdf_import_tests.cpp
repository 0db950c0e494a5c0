/*
 * Checks how PDF and .ai files become shapes in a project, by building small PDFs in memory,
 * importing them and comparing the points, messages and undo steps that result. The fixtures
 * assemble the document bytes; the helpers below add content streams, compressed data and images
 * to them. The same bytes can then go through the vector interpreter, the embedded picture decoder
 * or the tracer of the rendered page. Tables of cases sit on both sides of the limits on paths,
 * points, operations, nesting and object numbers. Failing vector imports must leave the project as
 * it was, because another route may follow on the same project.
 */
#include "app/model/importers/pdf_import.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/pdf_adapter.h"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "app/model/importers/testing/pdf_fixtures.hpp"

namespace pdf_import_tests {

using app::importers::testing::make_pdf;
using app::importers::testing::one_page_pdf;
using app::importers::testing::pdf_stream;
using app::importers::testing::TempFolder;
using app::importers::Placement;
using app::importers::place_imported_vectors_at_real_size;
using core::drawing::Polyline;
using core::project_store::Project;
namespace pdf = app::importers::pdf;

// Millimetres in one PDF point: 25.4 / 72 = 0.35277778. Expected coordinates are written in points
// and multiplied by this, which holds for a project in millimetres on a page without a UserUnit.
constexpr float kPt = 0.35277778f;

// Copies the points in the order the shapes are stored. Shapes of another geometry, such as
// circles and raster images, are skipped, so an index here equals the shape's index only in a
// drawing made of polylines.
std::vector<std::vector<core::drawing::Point>> polylines(const Project& project) {
  std::vector<std::vector<core::drawing::Point>> out;
  for (const auto& shape : project.drawing().shapes()) {
    if (const auto* p = std::get_if<Polyline>(&shape.geometry)) out.push_back(p->points);
  }
  return out;
}

// Wraps the content in a one-page document. The extra objects are numbered from 5 in the order
// given, which is why the page entries of the callers refer to `5 0 R` and `6 0 R`.
core_types::Result<std::size_t> import_content(Project& project, std::string_view content,
                                               std::string_view page_entries = "",
                                               const std::vector<std::string>& extra = {}) {
  return pdf::import_pdf_vector_bytes(project, one_page_pdf(content, page_entries, extra), "drawing");
}

// Gives a zlib stream, the form that /FlateDecode reads. The buffer starts at the worst-case size;
// compress2 then overwrites `size` with the length really written, and the final resize cuts off
// the unused tail.
std::string compress(std::string_view bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(),
            9);
  out.resize(size);
  return out;
}

// A grey JPEG of the given size, mid grey all over.
std::string grey_jpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The standard handler must be set before the compressor is created, since creation already
  // reports errors through it. On a fatal error it ends the process, so a mistake here stops the
  // test run rather than returning.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the library allocates the memory itself and enlarges it as
  // needed. It belongs to this function afterwards and is released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  // One row serves for the whole picture. The library advances next_scanline with each row
  // written, which is what ends the loop.
  std::vector<unsigned char> row(static_cast<std::size_t>(width), 128);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing flushes the last bytes and sets `buffer` and `size` to their final values, so both
  // may be read only after this call. Destroying the compressor leaves the output buffer alone.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// A file of the PDF fuzzer's seeds.
std::string pdf_seed(const std::string& name) {
  // Without the variable the path is taken from the working directory. A missing file gives an
  // empty string and no error, so callers check the length first and a wrong directory shows up
  // there.
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source != nullptr ? source : ".") / "fuzz/pdf_seeds" / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Width and height are merely declared: nothing ties them to the data, and some cases make them
// disagree on purpose. The data goes in as it stands, so it must already be encoded as the /Filter
// in `entries` says.
std::string image_object(int width, int height, std::string_view entries, std::string_view data) {
  return pdf_stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                        std::to_string(height) + " /BitsPerComponent 8 " + std::string(entries),
                    data);
}

TEST(PdfGate, TheMarkerMustLieWholeInTheFirst64KiB) {
  struct Case {
    const char* name;
    std::size_t junk;  // bytes before the marker
    bool accepted;
  };
  // The four bytes of `%PDF` after 65,532 others end at byte 65,536, the last of the window. One
  // byte more of junk pushes the F outside, and a marker cut by the edge does not count.
  const Case cases[] = {{"at the start", 0, true},
                        {"after a little junk", 7, true},
                        {"ending at the last byte of the window", 65532, true},
                        {"starting at byte 65,533", 65533, false}};
  for (const Case& c : cases) {
    const std::string bytes = std::string(c.junk, 'x') + "%PDF-1.4\n";
    EXPECT_EQ(pdf::has_pdf_marker(bytes), c.accepted) << c.name;
  }
  // Input shorter than the marker is a plain no.
  EXPECT_FALSE(pdf::has_pdf_marker("%PD"));

  TempFolder folder("pdf-gate");
  // The same limit seen through the file loader: 65,533 blanks put the marker one byte too far,
  // and the refusal has to tell the user what to do instead.
  const auto rejected = pdf::load_pdf_compatible_bytes(folder.write("a.ai", std::string(65533, ' ') + "%PDF"));
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.message(),
            "This file is not PDF-compatible (missing %PDF header). For .ai, save a PDF-compatible copy from your "
            "design software, or export SVG or DXF.");
  // Junk before the header still reads as a document.
  Project project;
  const auto imported = pdf::import_pdf_vectors_into_project(
      project, folder.write("junk.pdf", one_page_pdf("0 0 10 5 re f", "", {}, "garbage\n")));
  ASSERT_TRUE(imported.ok()) << imported.message();
  EXPECT_EQ(*imported, 1u);
  // The shape is named after the file without its extension.
  EXPECT_EQ(project.drawing().shapes()[0].name, "junk");
}

// Opening a named pipe for reading waits until something writes to it. Nothing does here, so a
// reader that opened the file before looking at its kind would hang the test instead of failing
// it.
TEST(PdfGate, AFifoIsRefusedAtOnceWithTheReadersReason) {
  TempFolder folder("pdf-fifo");
  const std::filesystem::path fifo = folder.path() / "a.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Project project;
  const auto imported = pdf::import_pdf_vectors_into_project(project, fifo);
  ASSERT_FALSE(imported.ok());
  // `rfind(text, 0) == 0` means that the message begins with the text. This form is used
  // throughout where the rest of a message comes from the system or a library.
  EXPECT_EQ(imported.message().rfind("Failed to read file: ", 0), 0u) << imported.message();
  EXPECT_NE(imported.message().find("named pipe"), std::string::npos) << imported.message();
}

TEST(PdfVectors, MatricesConcatenateLaterFirst) {
  // The first matrix applies to the point first: (1, 1) is scaled to (2, 2) and then moved to (12,
  // 22). In the other order it would be moved to (11, 21) and scaled to (22, 42).
  const pdf::Matrix m = pdf::concat_pdf_cm(pdf::Matrix{2, 0, 0, 2, 0, 0}, pdf::Matrix{1, 0, 0, 1, 10, 20});
  EXPECT_FLOAT_EQ(1 * m.a + 1 * m.c + m.e, 12.0f);
  EXPECT_FLOAT_EQ(1 * m.b + 1 * m.d + m.f, 22.0f);

  Project project;
  // In a content stream the later `cm` acts first on the points. So (1, 1) again gives (12, 22)
  // and (2, 1) gives (4 + 10, 2 + 20) = (14, 22), with y still pointing up as in the PDF.
  ASSERT_TRUE(import_content(project, "1 0 0 1 10 20 cm 2 0 0 2 0 0 cm 1 1 m 2 1 l S").ok());
  const auto lines = polylines(project);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0][0].x, 12.0f * kPt);
  EXPECT_FLOAT_EQ(lines[0][0].y, 22.0f * kPt);
  EXPECT_FLOAT_EQ(lines[0][1].x, 14.0f * kPt);
}

TEST(PdfVectors, PathsBecomePolylines) {
  struct Case {
    const char* content;
    std::vector<std::size_t> points;  // of each shape; none: the no-paths error
  };
  // A curve adds 16 points to the current one, so `c` gives 17 and `v` followed by `y` gives 1 +
  // 16 + 16 = 33. `h` repeats the start point unless the path has already returned there, hence 4
  // both times for the triangle. BT is counted: after `BT BT ET` the text is still open and its
  // path is not drawn. `W n` keeps the clipping path, while a bare `n` drops the path. Several
  // subpaths painted at once become separate shapes.
  const Case cases[] = {
      {"0 0 10 5 re f", {5}},
      {"0 0 m 10 0 l 10 10 l h S", {4}},
      {"0 0 m 10 0 l 10 10 l 0 0 l h S", {4}},
      {"0 0 m 0 10 10 10 10 0 c S", {17}},
      {"0 0 m 5 5 10 0 v 10 0 5 -5 y S", {33}},
      {"10 10 20 20 v 0 0 m 1 0 l S", {2}},  // v without a current point is ignored
      {"0 0 m S", {}},
      {"0 0 m 10 0 l n", {}},
      {"0 0 m 10 0 l 10 10 l W n", {3}},
      {"0 0 m 10 0 l", {2}},  // left unpainted at the end
      {"BT 0 0 m 10 0 l S ET", {}},
      {"BT BT ET 0 0 m 10 0 l S ET 0 0 m 1 1 l S", {2}},
      {"BT /F1 12 Tf (Hello) Tj ET", {}},
      {"0 0 m 10 0 l 0 0 m 0 10 l 5 5 l S", {2, 3}},
      {"q 2 0 0 2 0 0 cm Q 0 0 m 10 0 l S", {2}},
      {"[3 1] 0 d /GS1 gs 0 0 m BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI 10 0 l S", {2}},
      // Subpaths of one point are dropped wherever they stand.
      {"0 0 m 5 5 m 10 0 l S", {2}},
      {"0 0 m 10 0 l h 5 5 m S", {3}},
      {"0 0 m 10 0 l 20 0 m 30 0 l n 0 0 m 1 1 l S", {2}},
      {"0 0 m 10 0 l h 0 0 10 10 re 3 3 m f", {3, 5}},
      {"0 0 m 10 0 l S 5 5 m 6 6 l 7 7 l 8 8 l S", {2, 4}},
      {"0 0 m 10 0 l S 0 10 10 10 10 0 c S", {2}},  // a painted path leaves no current point
  };
  for (const Case& c : cases) {
    Project project;
    const auto imported = import_content(project, c.content);
    // An import without one drawable path is an error and not an empty success, and it must not
    // leave a shape behind.
    if (c.points.empty()) {
      ASSERT_FALSE(imported.ok()) << c.content;
      EXPECT_EQ(imported.message(), pdf::kNoVectorPaths) << c.content;
      EXPECT_TRUE(project.drawing().shapes().empty()) << c.content;
      continue;
    }
    ASSERT_TRUE(imported.ok()) << c.content << ": " << imported.message();
    // Comparing the whole list checks the number of shapes and their order along with the sizes.
    std::vector<std::size_t> got;
    for (const auto& line : polylines(project)) got.push_back(line.size());
    EXPECT_EQ(got, c.points) << c.content;
  }
}

TEST(PdfVectors, CurvesAreSampledAtSixteenthsOfTheirParameter) {
  Project project;
  ASSERT_TRUE(import_content(project, "0 0 m 0 16 16 16 16 0 c S").ok());
  const auto lines = polylines(project);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 17u);
  struct Sample {
    std::size_t index;
    float x, y;  // points
  };
  // B(t) = (16·(3t² − 2t³), 48·t·(1 − t)); t = index / 16.
  const Sample samples[] = {{0, 0.0f, 0.0f}, {1, 0.1796875f, 2.8125f}, {8, 8.0f, 12.0f}, {16, 16.0f, 0.0f}};
  for (const Sample& s : samples) {
    EXPECT_NEAR(lines[0][s.index].x, s.x * kPt, 1e-5f) << s.index;
    EXPECT_NEAR(lines[0][s.index].y, s.y * kPt, 1e-5f) << s.index;
  }
}

// Operators come from the lexer in runs; a name, the operands kept and the
// text and form state carry over from one run to the next.
TEST(PdfVectors, OperatorsReadInRunsDrawAsOne) {
  const std::string form = pdf_stream("/Subtype /Form", "0 0 m 1 0 l S");
  // The counts stand on both sides of 128 and 256, so that `Do` and `BT` shift across those
  // places. After 127 operators, for example, `Do` is the 128th and `BT` the 129th.
  for (const int before : {126, 127, 128, 129, 255, 256, 300}) {
    std::string content;
    // Alternating `q` and `Q` keeps the stack of saved states at most one deep, so the filler
    // changes nothing but the position of what follows.
    for (int i = 0; i < before; ++i) content += i % 2 == 0 ? "q " : "Q ";
    content += "/Fx Do BT ";
    // 130 lines of three operators make 390 operators inside one text object. If the text state
    // were lost on the way, some of these lines would be drawn and the count would exceed 2.
    for (int i = 0; i < 130; ++i) content += "0 0 m 1 1 l S ";
    content += "ET 0 0 10 5 re f";
    Project project;
    const auto imported = import_content(project, content, "/Resources << /XObject << /Fx 5 0 R >> >>", {form});
    ASSERT_TRUE(imported.ok()) << before << ": " << imported.message();
    // The form's line and the rectangle; the text's paths are not drawn.
    EXPECT_EQ(*imported, 2u) << before;
  }
}

// Only the first and the latest operands are kept: the first, then up to 15
// of the latest, dropping the older half of those when they fill up.
TEST(PdfVectors, OperandsBeyondTheKeptOnesAreCountedNotRead) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t points;  // of the one shape; 0: the import fails with `error`
    const char* error;
  };
  // Gives the numbers from 0 up, each followed by a blank: numbers(3) is `0 1 2 `.
  const auto numbers = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::to_string(i) + " ";
    return out;
  };
  // In the second row 1 is the first operand and `/x` with 14 numbers fills the 15 places, so the
  // name is still there and `l` fails, although its own last two operands are numbers. In the
  // third row a fifteenth number makes 16, the older half goes, and the name with it. In the last
  // row the curve is read from 18 to 23.
  const Case cases[] = {
      {"a name first is always read", "0 0 m /x " + numbers(30) + "l S", 0, "Malformed PDF path op."},
      {"a name 15 places before l is still kept", "0 0 m 1 /x " + numbers(14) + "l S", 0, "Malformed PDF path op."},
      {"a name dropped with the older operands", "0 0 m 1 /x " + numbers(15) + "l S", 2, ""},
      {"a curve from the last six of many", "0 0 m 1 /x " + numbers(24) + "c S", 17, ""},
  };
  for (const Case& c : cases) {
    Project project;
    const auto imported = import_content(project, c.content);
    // A failing import must give exactly this message; the count of points applies to a successful
    // one.
    if (c.points == 0) {
      ASSERT_FALSE(imported.ok()) << c.name;
      EXPECT_EQ(imported.message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(imported.ok()) << c.name << ": " << imported.message();
    const auto lines = polylines(project);
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].size(), c.points) << c.name;
  }
}

// A page is drawn as it is read, but a page that cannot be read fails as
// such, whatever went wrong before the unreadable part, and only a page
// read whole takes a group number.
TEST(PdfVectors, AnUnreadablePageFailsAsSuchAndTakesNoGroup) {
  struct Case {
    std::string content;
    const char* error;  // its beginning
    bool group_taken;
  };
  // Far more operators than are read at once.
  std::string many;
  // 1,000 times two operators, which draw nothing and only put distance between the start of the
  // page and its end.
  for (int i = 0; i < 1000; ++i) many += "q Q ";
  // The second row has a malformed `l` early and a stray parenthesis at the very end: the parse
  // error must win over the path error found before it. The fourth row is the same page without
  // the parenthesis, so there the path error is reported and the group number is used up.
  const Case cases[] = {
      {"0 0 m 10 0 l S )", "PDF content parse error: ", false},
      {"0 0 m /x 1 l S " + many + "0 0 m 1 1 l S )", "PDF content parse error: ", false},
      {"0 0 m 10 0 l S " + many + "0 0 m BI /W 1 ID \x01", "PDF content parse error: an inline image has no end (EI)",
       false},
      {"0 0 m /x 1 l S " + many, "Malformed PDF path op.", true},
      {"BT 0 0 m 1 1 l S ET", "No supported vector paths", true},
  };
  for (const Case& c : cases) {
    Project project;
    // Taking a number first fixes the starting point: the next one is now `group` + 1. An import
    // that takes a number of its own moves it to `group` + 2, even when that import fails.
    const std::uint32_t group = project.drawing().take_vector_group_id();
    const auto imported = import_content(project, c.content);
    ASSERT_FALSE(imported.ok()) << c.content;
    EXPECT_EQ(imported.message().rfind(c.error, 0), 0u) << c.content << ": " << imported.message();
    EXPECT_EQ(project.drawing().next_vector_group_id(), group + (c.group_taken ? 2u : 1u)) << c.content;
    EXPECT_TRUE(project.drawing().shapes().empty()) << c.content;
  }
}

TEST(PdfVectors, ARectangleIsAClosedRingAtRealSize) {
  struct Case {
    const char* name;
    core_types::units::Unit unit;
    std::string page_entries;
    float width;
  };
  // 10 pt are 10 · 25.4 / 72 = 3.5277778 mm or 10 / 72 inch, and a UserUnit of 2 doubles the size.
  // The rectangle is twice as wide as high, so the height is checked as half of `width`.
  const Case cases[] = {{"millimetres", core_types::units::Unit::Millimeter, "", 3.5277778f},
                        {"UserUnit 2", core_types::units::Unit::Millimeter, "/UserUnit 2", 7.0555556f},
                        {"a UserUnit below zero counts as 1", core_types::units::Unit::Millimeter, "/UserUnit -3",
                         3.5277778f},
                        {"inches", core_types::units::Unit::Inch, "", 10.0f / 72.0f}};
  for (const Case& c : cases) {
    Project project;
    project.unit = c.unit;
    ASSERT_TRUE(import_content(project, "0 0 10 5 re f", c.page_entries).ok()) << c.name;
    const auto lines = polylines(project);
    ASSERT_EQ(lines.size(), 1u) << c.name;
    ASSERT_EQ(lines[0].size(), 5u) << c.name;
    // The ring is closed by an exact copy of its first point; the comparison allows no rounding.
    // The next two checks rely on the point order as well: the first side runs along x, the second
    // along y.
    EXPECT_EQ(lines[0].front(), lines[0].back()) << c.name;
    EXPECT_FLOAT_EQ(lines[0][1].x - lines[0][0].x, c.width) << c.name;
    EXPECT_FLOAT_EQ(lines[0][2].y - lines[0][1].y, c.width / 2.0f) << c.name;
  }
}

TEST(PdfVectors, PlacedOnTheWayInTheShapesEndWhereThePlacementStepPutsThem) {
  const std::string content = "0 0 10 5 re f 20 0 m 900 300 l S 5 5 m 6 9 l 8 2 l h f";
  // The second shape reaches 900 pt = 317.5 mm to the right. That fits on 2,000 mm of material but
  // not on 100 mm, so the two runs cover a placement at real size and one scaled down.
  for (const float material : {2000.0f, 100.0f}) {
    Project stored;
    stored.width() = stored.height() = material;
    stored.reference_point = core_types::units::ReferencePoint::BottomLeft;
    ASSERT_TRUE(import_content(stored, content).ok());
    // The reference result: store the shapes first, then run the separate placement step over
    // them.
    const Placement want = place_imported_vectors_at_real_size(stored, 0);

    Project placed;
    placed.width() = placed.height() = material;
    placed.reference_point = core_types::units::ReferencePoint::BottomLeft;
    Placement got;
    // Passing a Placement makes the import place the points while it reads them, and reports here
    // what it did.
    const auto imported = pdf::import_pdf_vector_bytes(placed, one_page_pdf(content, "", {}), "drawing", &got);
    ASSERT_TRUE(imported.ok()) << material;
    EXPECT_EQ(got.scaled_down, want.scaled_down) << material;
    EXPECT_EQ(got.factor, want.factor) << material;
    // The points are compared exactly, not within a tolerance. Both ways must therefore do the
    // same arithmetic in the same order, or the last bits will differ.
    EXPECT_EQ(polylines(placed), polylines(stored)) << material;
    // The page's shapes are stored as one step, which takes all of them away.
    EXPECT_EQ(placed.undo_manager().undo_stack.size(), 1u) << material;
    EXPECT_TRUE(placed.drawing().undo_last_action(placed.undo_manager())) << material;
    EXPECT_TRUE(placed.drawing().shapes().empty()) << material;
  }
}

TEST(PdfVectors, MalformedOperatorsAbortTheImportAndLeaveNothing) {
  struct Case {
    const char* content;
    const char* error;
  };
  // Each row first draws a good line, so there is something to take back when the second operator
  // fails. The two `cm` rows differ in their message: five operands are a wrong count, six with a
  // name among them a wrong type.
  const Case cases[] = {
      {"0 0 m 10 0 l S 0 /x m", "Malformed PDF path op."},
      {"0 0 m 10 0 l S 0 0 1 1 (a) 2 c", "Malformed PDF `c`."},
      {"0 0 m 10 0 l S 0 0 1 /a v", "Malformed PDF `v`."},
      {"0 0 m 10 0 l S 0 0 1 /a y", "Malformed PDF `y`."},
      {"0 0 m 10 0 l S 0 0 10 /x re", "Malformed PDF `re`."},
      {"0 0 m 10 0 l S 1 0 0 1 0 cm", "Malformed PDF `cm` matrix."},
      {"0 0 m 10 0 l S 1 0 0 /a 0 0 cm", "Malformed PDF `cm` operator (6 operands)"},
  };
  for (const Case& c : cases) {
    Project project;
    // A shape that was there before, with its own undo step, shows that the clean-up removes no
    // more than the import added.
    project.drawing().add_circle("kept", 0, 0, 1, false, 0, 0, project.undo_manager());
    const std::size_t steps = project.undo_manager().undo_stack.size();
    // Adding the circle may have set the flag. It is cleared so that the last check sees the
    // effect of the import alone.
    project.has_unsaved_changes = false;
    const auto imported = import_content(project, c.content);
    ASSERT_FALSE(imported.ok()) << c.content;
    EXPECT_EQ(imported.message(), c.error) << c.content;
    // The shape flushed before the error went again, with its undo step.
    ASSERT_EQ(project.drawing().shapes().size(), 1u) << c.content;
    EXPECT_EQ(project.drawing().shapes()[0].name, "kept") << c.content;
    EXPECT_EQ(project.undo_manager().undo_stack.size(), steps) << c.content;
    EXPECT_FALSE(project.has_unsaved_changes) << c.content;
  }
}

// Forms 5 … 13: form i draws a rectangle at x = i and then form i + 1.
std::vector<std::string> nested_forms(int count) {
  std::vector<std::string> forms;
  for (int i = 0; i < count; ++i) {
    // The object number is also the x of the rectangle, so the coordinates of a drawn shape tell
    // which form it came from. This relies on extra objects being numbered from 5.
    const int number = 5 + i;
    std::string content = std::to_string(number) + " 0 1 1 re f";
    std::string entries = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
    // The last form draws no other, so a chain of n forms is exactly n levels deep.
    if (i + 1 < count) {
      content += " /Fx Do";
      entries += " /Resources << /XObject << /Fx " + std::to_string(number + 1) + " 0 R >> >>";
    }
    forms.push_back(pdf_stream(entries, content));
  }
  return forms;
}

TEST(PdfVectors, FormsAreDrawnEightDeepAndTheImportSaysWhatWasLeftOut) {
  struct Case {
    int forms;
    const char* content;
    std::size_t drawn;
    std::vector<std::string> left_out;
  };
  // With nine forms the last one would be object 13. Drawing the chain twice gives 2 · 8 = 16
  // rectangles, and the two omissions are joined in one sentence with their number.
  const Case cases[] = {
      {8, "/Fx Do", 8, {}},
      // Levels 1 to 8 are drawn; the ninth (x = 13) is not.
      {9, "/Fx Do", 8, {"A form nested more than 8 levels deep was left out, with all it holds."}},
      {9, "/Fx Do /Fx Do", 16, {"2 forms nested more than 8 levels deep were left out, with all they hold."}},
  };
  for (const Case& c : cases) {
    Project project;
    std::vector<std::string> left_out;
    const auto imported = pdf::import_pdf_vector_bytes(
        project, one_page_pdf(c.content, "/Resources << /XObject << /Fx 5 0 R >> >>", nested_forms(c.forms)),
        "drawing", nullptr, &left_out);
    ASSERT_TRUE(imported.ok()) << imported.message();
    ASSERT_EQ(*imported, c.drawn) << c.forms << " " << c.content;
    // In all three rows the last rectangle drawn belongs to the eighth form, object 12, so its x
    // is 12 pt.
    EXPECT_FLOAT_EQ(polylines(project).back()[0].x, 12.0f * kPt) << c.forms << " " << c.content;
    EXPECT_EQ(left_out, c.left_out) << c.forms << " " << c.content;
  }
}

TEST(PdfVectors, FormsTakeTheirMatrixAndResourcesFromTheParentPage) {
  // The form's matrix applies before the page's: the origin moves to x = 100 and is then doubled
  // to 200. In the other order it would land at 100.
  const std::string form = pdf_stream("/Subtype /Form /Matrix [1 0 0 1 100 0]", "0 0 m 10 0 l S");
  // The page has no resources of its own: its parent's serve.
  const std::string doc = make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /XObject << /A 5 0 R >> >> >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                    pdf_stream("", "2 0 0 2 0 0 cm /A Do /A Do /Missing Do 0 0 m 1 0 l S"), form});
  Project project;
  const auto imported = pdf::import_pdf_vector_bytes(project, doc, "forms");
  ASSERT_TRUE(imported.ok()) << imported.message();
  const auto lines = polylines(project);
  // Two drawings of the form and the page's own line. `/Missing` names no resource; it is passed
  // over without failing the import.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FLOAT_EQ(lines[0][0].x, 200.0f * kPt);  // the form's matrix, then the page's
  EXPECT_FLOAT_EQ(lines[1][0].x, 200.0f * kPt);
  EXPECT_FLOAT_EQ(lines[2][1].x, 2.0f * kPt);  // the page's matrix is its own again
}

// A form may not draw itself, directly or through others; one that does
// is drawn where the page draws it and left out inside itself, however
// often it asks.
TEST(PdfVectors, AFormDrawnInsideItselfIsLeftOutThere) {
  // Given to the page and to the forms alike, so a form can name itself as `/S` and the other one
  // as `/T`.
  const std::string resources = "/Resources << /XObject << /S 5 0 R /T 6 0 R >> >>";
  std::string nine_smaller_selves;
  for (int i = 0; i < 9; ++i) nine_smaller_selves += " q 0.5 0 0 0.5 0 0 cm /S Do Q";
  struct Case {
    const char* name;
    std::vector<std::string> forms;
    std::vector<std::string> left_out;
  };
  // In the last row the page draws S, S draws T, and T asks for S while S is still being drawn.
  // That third request is left out, which leaves one line from S and one from T.
  const Case cases[] = {
      {"drawing itself twice",
       {pdf_stream("/Subtype /Form " + resources, "0 0 m 1 0 l S /S Do /S Do")},
       {"2 forms drawn inside themselves were left out there, with all they hold."}},
      {"drawing itself nine times, scaled down each time",
       {pdf_stream("/Subtype /Form " + resources, "0 0 m 1 0 l S" + nine_smaller_selves)},
       {"9 forms drawn inside themselves were left out there, with all they hold."}},
      {"through another form",
       {pdf_stream("/Subtype /Form " + resources, "0 0 m 1 0 l S /T Do"),
        pdf_stream("/Subtype /Form " + resources, "0 0 m 2 0 l S /S Do")},
       {"A form drawn inside itself was left out there, with all it holds."}},
  };
  for (const Case& c : cases) {
    Project project;
    std::vector<std::string> left_out;
    const auto imported =
        pdf::import_pdf_vector_bytes(project, one_page_pdf("/S Do", resources, c.forms), "drawing", nullptr, &left_out);
    ASSERT_TRUE(imported.ok()) << c.name << ": " << imported.message();
    // Each form draws one line of its own and is drawn once, so the number of shapes equals the
    // number of forms.
    EXPECT_EQ(*imported, c.forms.size()) << c.name;
    EXPECT_EQ(left_out, c.left_out) << c.name;
  }
}

// Joins the text to itself without a separator, so callers put a blank at its start or end where
// the operators need one.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Forms that draw forms draw more than the file holds: in 1,565 bytes,
// seven forms each drawing the next nine times draw 9^6 = 531,441
// rectangles, which took 3.8 s and 370 MB to import as as many shapes.
TEST(PdfVectors, APageThatDrawsFarMoreThanItsFileHoldsIsRefused) {
  const std::string forms = pdf_seed("forms-drawing-forms.pdf");
  // The refusal below quotes this length, and the check also catches a seed that was not found.
  ASSERT_EQ(forms.size(), 1565u);
  Project project;
  project.drawing().add_circle("kept", 0, 0, 1, false, 0, 0, project.undo_manager());
  const std::size_t steps = project.undo_manager().undo_stack.size();
  const auto imported = pdf::import_pdf_vector_bytes(project, forms, "forms");
  // The number of shapes is read only when the assertion fails, which means that the import
  // succeeded and holds a value.
  ASSERT_FALSE(imported.ok()) << *imported << " shapes";
  EXPECT_EQ(imported.message(),
            "This PDF's first page draws more than 65536 paths, far more than a file of 1565 bytes can hold, so it "
            "was not imported. Flatten the artwork in your design software, or export SVG or DXF.");
  // The paths drawn before the limit was reached are gone again, and so is any undo step they
  // brought; the circle alone remains.
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_EQ(project.undo_manager().undo_stack.size(), steps);
}

// A small file may draw 65,536 paths of 1,048,576 points in all, a larger
// one 1 path for each 8 bytes and 16 points for each byte; forms drawn
// again count each time.
TEST(PdfVectors, WhatAPageMayDrawGrowsWithItsFile) {
  const std::string resources = "/Resources << /XObject << /X 5 0 R >> >>";
  // 256 squares drawn 256 times are 65,536 paths. At 5 points each they make 327,680 points, well
  // below the limit on points, so this form tests the limit on paths alone.
  const std::string squares = pdf_stream("/Subtype /Form", repeated("0 0 1 1 re ", 256) + "f");
  // 1 + 255 × 16 + 15 = 4,096 points.
  const std::string long_line =
      pdf_stream("/Subtype /Form", "0 0 m" + repeated(" 1 1 2 2 3 3 c", 255) + repeated(" 1 1 l", 15) + " S");
  // One path of two points: it takes the squares to 65,537 paths and the long lines to 1,048,576 +
  // 2 points, just past either limit.
  const std::string one_more = " 0 0 m 1 0 l S";
  const std::string draws = repeated("/X Do ", 256);
  // An object nothing refers to, making the file 8 × 65,537 bytes or more.
  const std::string padding = "(" + std::string(8 * 65537, 'x') + ")";
  struct Case {
    const char* name;
    std::string bytes;
    const char* refusal;  // how the message begins; none when accepted
  };
  // The long line is a single path, drawn 256 times, so in the last two rows the points reach
  // their limit long before the paths do.
  const Case cases[] = {
      {"65,536 paths", one_page_pdf(draws, resources, {squares}), nullptr},
      {"65,537 paths", one_page_pdf(draws + one_more, resources, {squares}),
       "This PDF's first page draws more than 65536 paths, far more than a file of "},
      {"65,537 paths in a larger file", one_page_pdf(draws + one_more, resources, {squares, padding}), nullptr},
      {"1,048,576 points", one_page_pdf(draws, resources, {long_line}), nullptr},
      {"1,048,578 points", one_page_pdf(draws + one_more, resources, {long_line}),
       "This PDF's first page draws more than 1048576 path points, far more than a file of "},
  };
  for (const Case& c : cases) {
    Project project;
    const auto imported = pdf::import_pdf_vector_bytes(project, c.bytes, "drawing");
    if (c.refusal == nullptr) {
      EXPECT_TRUE(imported.ok()) << c.name << ": " << imported.message();
    } else {
      ASSERT_FALSE(imported.ok()) << c.name;
      EXPECT_EQ(imported.message().rfind(c.refusal, 0), 0u) << c.name << ": " << imported.message();
      EXPECT_TRUE(project.drawing().shapes().empty()) << c.name;
    }
  }
}

// A small file may ask for 262,144 operations, a larger one 16 for each
// byte; a page that asks for more keeps what it drew before and says that
// the rest was left out. In the fuzzer's file, the seed above with the
// last form's object damaged, forms that draw forms ask for 597,871
// operations that draw nothing; each asked the library for objects, each
// time again, which took over 10 s in a sanitizer build.
TEST(PdfVectors, TheOperationsAPageMayAskForGrowWithItsFile) {
  const std::string resources = "/Resources << /XObject << /X 5 0 R >> >>";
  // 1,023 operations, the page's 256 `Do` included: 262,144.
  const std::string form = pdf_stream("/Subtype /Form", "0 0 1 1 re f" + repeated(" n", 1021));
  const std::string draws = repeated("/X Do ", 256);
  // 16 · 16,385 = 262,160 operations, enough room for the two operators that the third row adds.
  // The object is referred to by nothing and serves only to lengthen the file.
  const std::string padding = "(" + std::string(16385, 'x') + ")";
  const std::string fuzzed = pdf_seed("forms-drawing-a-damaged-form.pdf");
  ASSERT_EQ(fuzzed.size(), 1565u);
  const std::string too_many = "The first page asks for more than 262144 operations, too many for a file of ";
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t drawn;
    bool left_out;
  };
  // Unlike too many paths, too many operations do not fail the import. The second row keeps its
  // 256 rectangles, loses the one at (5, 5) and says so.
  const Case cases[] = {
      {"262,144 operations", one_page_pdf(draws, resources, {form}), 256, false},
      {"one more", one_page_pdf(draws + " 5 5 1 1 re f", resources, {form}), 256, true},
      {"one more in a larger file", one_page_pdf(draws + " 5 5 1 1 re f", resources, {form, padding}), 257, false},
      {"the fuzzer's file", fuzzed, 0, true},
  };
  for (const Case& c : cases) {
    Project project;
    std::vector<std::string> left_out;
    const auto imported = pdf::import_pdf_vector_bytes(project, c.bytes, "drawing", nullptr, &left_out);
    const std::string sentence = too_many + std::to_string(c.bytes.size()) + " bytes; the rest of it was left out.";
    // When nothing was drawn before the limit there is nothing to keep. The import then fails, and
    // the sentence about the rest follows the error on a line of its own instead of going into the
    // list.
    if (c.drawn == 0) {
      ASSERT_FALSE(imported.ok()) << c.name;
      EXPECT_EQ(imported.message(), std::string(pdf::kNoVectorPaths) + "\n" + sentence) << c.name;
      continue;
    }
    ASSERT_TRUE(imported.ok()) << c.name << ": " << imported.message();
    EXPECT_EQ(*imported, c.drawn) << c.name;
    EXPECT_EQ(left_out, c.left_out ? std::vector<std::string>{sentence} : std::vector<std::string>{}) << c.name;
  }
}

TEST(PdfVectors, DocumentErrors) {
  struct Case {
    std::string bytes;
    std::string prefix;
  };
  // One row for each stage at which a document can fail: opening it, finding its first page, and
  // reading that page's content.
  const Case cases[] = {
      {"%PDF-1.4\nnothing else", "PDF load error: "},
      {make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}), "PDF has no pages."},
      {one_page_pdf("0 0 m 10 0 l S )"), "PDF content parse error: "},
  };
  for (const Case& c : cases) {
    Project project;
    const auto imported = pdf::import_pdf_vector_bytes(project, c.bytes, "x");
    ASSERT_FALSE(imported.ok()) << c.prefix;
    EXPECT_EQ(imported.message().rfind(c.prefix, 0), 0u) << imported.message();
    EXPECT_TRUE(project.drawing().shapes().empty()) << c.prefix;
  }
}

// `size` zero bytes, deflated a mebibyte at a time.
std::string deflated_zeros(std::size_t size) {
  z_stream z{};
  // Level 1 is the fastest; a long run of zeros shrinks to a small fraction even so.
  deflateInit(&z, 1);
  // The same chunk is fed again and again, so the memory used does not grow with `size`.
  const std::string chunk(std::size_t{1} << 20, '\0');
  std::string out;
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(chunk.size(), size - done);
    done += n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    z.avail_in = static_cast<uInt>(n);
    // Z_FINISH may come only with the last piece, because it writes the end of the stream. `done`
    // has to be advanced before this line for the last piece to be recognised.
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled buffer may mean that more output is waiting, so deflate is called again
    // until it leaves room. Stopping after one call could lose compressed bytes.
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

TEST(PdfVectors, AContentStreamOver256MiBIsRefused) {
  // One byte above the limit once inflated, though the file itself is far smaller. The limit
  // therefore has to apply to the decoded content and not to the length of the stream. The
  // document is written out object by object because the stream needs a /Filter entry.
  const std::string doc = make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                    pdf_stream("/Filter /FlateDecode", deflated_zeros(pdf::kMaxContentBytes + 1))});
  Project project;
  const auto imported = pdf::import_pdf_vector_bytes(project, doc, "big");
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.message(), "Failed to read page content: the content is larger than 256 MiB");
}

TEST(PdfVectors, ThePieceInfoHintIsAddedOnlyWhenTheDocumentCarriesIt) {
  TempFolder folder("pdf-hint");
  const auto plain = folder.write("plain.ai", one_page_pdf("BT ET"));
  const auto packaged = folder.write(
      "packaged.ai", make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /PieceInfo << >> >>"}));
  EXPECT_EQ(pdf::append_ai_pdf_hint_if_applicable(plain, "E."), "E.");
  EXPECT_EQ(pdf::append_ai_pdf_hint_if_applicable(packaged, "E."), "E." + std::string(pdf::kPieceInfoHint));
  // A file that cannot be read leaves the message as it was: adding the hint must not replace the
  // first error by another.
  EXPECT_EQ(pdf::append_ai_pdf_hint_if_applicable(folder.path() / "missing.ai", "E."), "E.");
}

TEST(PdfImages, TheLargestDeclaredImageWins) {
  // Three bytes for each pixel, 6,000,000 in all, without a filter. The file is thus far larger
  // than the JPEG in the same document.
  const std::string raw_big(std::size_t{2000} * 1000 * 3, '\x40');
  struct Case {
    const char* name;
    std::vector<std::string> images;
    std::uint32_t width;  // of the winner
  };
  // The declared areas decide: 2,000,000 pixels against 10,000 in the first row, 90,000 against
  // 300 in the second, 200 against 200 in the third. In the last two rows the larger picture
  // cannot be used, and the next one takes its place instead of an error. The 40 × 40 RGB image
  // would need 4,800 samples and has 40.
  const Case cases[] = {
      {"a large raw RGB image over a small JPEG",
       {image_object(100, 100, "/ColorSpace /DeviceGray /Filter /DCTDecode", grey_jpeg(100, 100)),
        image_object(2000, 1000, "/ColorSpace /DeviceRGB", raw_big)},
       2000},
      {"a large JPEG over a small raw image",
       {image_object(30, 10, "/ColorSpace /DeviceGray", std::string(300, '\x10')),
        image_object(300, 300, "/ColorSpace /DeviceGray /Filter [/DCTDecode]", grey_jpeg(300, 300))},
       300},
      {"equal areas keep the lower object number",
       {image_object(20, 10, "/ColorSpace /DeviceGray", std::string(200, '\x10')),
        image_object(10, 20, "/ColorSpace /DeviceGray", std::string(200, '\x20'))},
       20},
      {"a picture of more pixels than the decoders take is refused unread",
       {image_object(20, 10, "/ColorSpace /DeviceGray", std::string(200, '\x10')),
        image_object(20000, 20000, "/ColorSpace /DeviceGray /Filter /DCTDecode", grey_jpeg(10, 10))},
       20},
      {"too few samples skip the image",
       {image_object(20, 10, "/ColorSpace /DeviceGray", std::string(200, '\x10')),
        image_object(40, 40, "/ColorSpace /DeviceRGB", std::string(40, '\x20'))},
       20},
  };
  for (const Case& c : cases) {
    const auto found = pdf::decode_largest_pdf_embedded_image(std::string_view(one_page_pdf("", "", c.images)));
    ASSERT_TRUE(found.ok()) << c.name << ": " << found.message();
    // There are two layers to the result: ok() says that the document could be read, has_value()
    // that it held a usable image.
    ASSERT_TRUE(found->has_value()) << c.name;
    EXPECT_EQ((*found)->width, c.width) << c.name;
  }
}

TEST(PdfImages, APngPredictedImageDecodesToItsTruePixels) {
  // Two rows of four grey samples: the first as it is (type 0), the second
  // as differences from the row above (type 2).
  const std::string predicted("\x00\x0a\x14\x1e\x28\x02\x01\x01\x01\x01", 10);
  const std::string image =
      image_object(4, 2,
                   "/ColorSpace /DeviceGray /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 "
                   "/BitsPerComponent 8 /Columns 4 >>",
                   compress(predicted));
  const auto found = pdf::decode_largest_pdf_embedded_image(std::string_view(one_page_pdf("", "", {image})));
  ASSERT_TRUE(found.ok()) << found.message();
  ASSERT_TRUE(found->has_value());
  // The second row is the first with 1 added to each sample: 10 + 1 = 11 up to 40 + 1 = 41. Type
  // bytes left among the samples or differences not added up would show here.
  EXPECT_EQ((*found)->samples, (std::vector<std::uint8_t>{10, 20, 30, 40, 11, 21, 31, 41}));
}

// A damaged file is read by repairing its table of objects, which then
// has an entry for every number up to the largest: a fuzzer's 521-byte file
// numbering an object 7,777,777 took 640 MB and seconds for each of the
// import's five openings. No object is numbered beyond the file's size in
// bytes, or 65,536 in a smaller file.
TEST(PdfImages, AFileNumberingObjectsBeyondItsSizeIsRefusedUnopened) {
  using namespace std::string_literals;
  const std::string fuzzed = pdf_seed("pdf-521-bytes.pdf");
  ASSERT_EQ(fuzzed.size(), 521u);
  const std::string image = image_object(4, 2, "/ColorSpace /DeviceGray", std::string(8, '\x10'));
  const std::string valid = one_page_pdf("", "", {image});
  // The valid file is far smaller than 65,536 bytes, so 65,536 is the highest number it may use
  // and 65,537 is refused. The scan must find a number wherever PDF syntax lets one begin: after a
  // bracket, and with zero bytes counting as blanks. After a slash the digits are part of a name
  // and do not count.
  const struct {
    const char* name;
    std::string bytes;
    bool opens;
  } cases[] = {
      {"the fuzzer's file", fuzzed, false},
      {"a stray object numbered 65536 after the end", valid + "65536 0 obj\n<< >>\nendobj\n", true},
      {"a stray object numbered 65537 after the end", valid + "65537 0 obj\n<< >>\nendobj\n", false},
      {"the number after a bracket, nulls as blanks", valid + "]7777777\0\0\0" "0 obj\n<< >>\nendobj\n"s, false},
      {"a number inside a name is none", valid + "/7777777 0 obj\n", true},
  };
  for (const auto& c : cases) {
    const auto found = pdf::decode_largest_pdf_embedded_image(std::string_view(c.bytes));
    if (c.opens) {
      ASSERT_TRUE(found.ok()) << c.name << ": " << found.message();
      EXPECT_TRUE(found->has_value()) << c.name;
    } else {
      ASSERT_FALSE(found.ok()) << c.name;
      EXPECT_EQ(found.message(),
                "PDF load error: the file is damaged: an object is numbered beyond what its size can hold")
          << c.name;
    }
  }
}

TEST(PdfImages, OnlyCmykImagesOrARouterProjectGiveNoImage) {
  TempFolder folder("pdf-images");
  // 4 · 4 pixels of four colours need 64 bytes, and 64 are there. The image is passed over for its
  // colour space, not for missing samples.
  const auto cmyk = folder.write(
      "cmyk.pdf", one_page_pdf("", "", {image_object(4, 4, "/ColorSpace /DeviceCMYK", std::string(64, '\x10'))}));
  app::toolpath_sync::ToolpathStore store;
  Project laser;
  laser.machine_type = core_types::machine::MachineType::LaserCutter;
  const auto none = pdf::import_pdf_or_ai_as_raster_fill_toolpath(laser, store, cmyk, 1.0f);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), pdf::kNoEmbeddedImage);
  EXPECT_TRUE(laser.drawing().shapes().empty());

  // A project whose machine type is left as it starts. The file is the same as before, so the
  // different message shows that the machine is judged and not the picture.
  Project router;
  const auto refused = pdf::import_pdf_or_ai_as_raster_fill_toolpath(router, store, cmyk, 1.0f);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), pdf::kEmbeddedNotSupported);

  const auto grey = folder.write(
      "grey.pdf", one_page_pdf("", "", {image_object(4, 2, "/ColorSpace /DeviceGray", std::string(8, '\x10'))}));
  // The laser project is used again: the failed attempt left nothing in it, so the picture must be
  // its one shape.
  const auto installed = pdf::import_pdf_or_ai_as_raster_fill_toolpath(laser, store, grey, 1.0f);
  ASSERT_TRUE(installed.ok()) << installed.message();
  ASSERT_EQ(laser.drawing().shapes().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::RasterImage>(laser.drawing().shapes()[0].geometry));
}

TEST(PdfRoutes, AnAbortedVectorRouteLeavesNothingBeforeThePicture) {
  // Two paths are flushed before the malformed matrix aborts the vectors;
  // the picture then comes in alone.
  TempFolder folder("pdf-routes");
  // The last `cm` has three operands instead of six, and it comes after two complete lines.
  const auto file = folder.write(
      "mixed.pdf", one_page_pdf("0 0 m 10 0 l S 0 5 m 10 5 l S 1 0 0 cm",
                                "", {image_object(4, 2, "/ColorSpace /DeviceGray", std::string(8, '\x10'))}));
  Project project;
  // Needed for the second route: in a project with the starting machine type the embedded picture
  // would be refused, and the whole import would fail.
  project.machine_type = core_types::machine::MachineType::LaserCutter;
  app::toolpath_sync::ToolpathStore store;
  app::ui_memory::UiMemory memory;
  app::importers::DeferredRasterFillInstaller svg_rasters;
  pdf::MupdfPdfImporter importer;
  app::importers::PictureImportWorkers pictures;
  app::importers::ImportServices services{project, store, memory, svg_rasters, importer, pictures, {}};
  // Goes through the general entry point for files, which picks the routes itself, so the change
  // from vectors to picture is tested as a user would meet it.
  const core_types::Status imported = app::importers::dispatch_file_import(services, file);
  ASSERT_TRUE(imported.ok()) << imported.message();
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::drawing::RasterImage>(project.drawing().shapes()[0].geometry));
  EXPECT_EQ(store.toolpaths.size(), 1u);
  // Undoing everything leaves an empty drawing: no step of the vectors stayed.
  while (project.drawing().undo_last_action(project.undo_manager())) {
  }
  EXPECT_TRUE(project.drawing().shapes().empty());
}

TEST(PdfTrace, PageBoxes) {
  struct Case {
    std::string entries;  // of the page, instead of the MediaBox
    std::string result;   // "w x h" or the error
  };
  // A box may be given by any two opposite corners, and the size comes from their differences: 110
  // − 10 by 60 − 10 gives 100 x 50. In the references, object 5 is the array at the end of the
  // document and object 6 the number 42. An entry that is not a number is reported by its place,
  // x1 being the third.
  const Case cases[] = {
      {"/MediaBox [0 0 612 792]", "612 x 792"},
      {"/MediaBox [612 792 0 0]", "612 x 792"},
      {"/CropBox [10 10 110 60]", "100 x 50"},
      {"/MediaBox 5 0 R", "100 x 200"},
      {"", "PDF page has no MediaBox/CropBox."},
      {"/MediaBox 6 0 R", "MediaBox reference is not an array."},
      {"/MediaBox (a)", "MediaBox has unexpected type."},
      {"/MediaBox [0 0 612]", "MediaBox array too short."},
      {"/CropBox [0 0 /a 1]", "MediaBox x1"},
  };
  for (const Case& c : cases) {
    const std::string bytes = make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R " + c.entries + " >>", "<< >>",
                                        "[0 0 100 200]", "42"});
    auto document = pdf::PdfDocument::open(bytes);
    ASSERT_TRUE(document.ok()) << document.message();
    const void* page = quarn_pdf_page(document->handle(), 0);
    ASSERT_NE(page, nullptr);
    const auto size = pdf::mediabox_wh_pt(*document, page);
    // The cast drops fractions, which is enough here as the sizes in the table are whole numbers.
    const std::string got = size.ok() ? std::to_string(static_cast<int>(size->first)) + " x " +
                                            std::to_string(static_cast<int>(size->second))
                                      : size.message();
    EXPECT_EQ(got, c.result) << c.entries;
  }
}

TEST(PdfTrace, TheRenderedPageIsTracedAtRealSize) {
  Project project;
  // A black rectangle from (100, 200) to (300, 500) in points. It is off centre in both
  // directions, so a page traced upside down would put its lower edge at 792 − 500 = 292 pt and
  // fail.
  const std::string doc = one_page_pdf("0 g 100 200 200 300 re f");
  const auto traced = pdf::append_traced_vectors_from_pdf_bytes(project, doc, "logo");
  ASSERT_TRUE(traced.ok()) << traced.message();
  ASSERT_GE(*traced, 1u);
  const auto& shape = project.drawing().shapes()[0];
  EXPECT_EQ(shape.name, "logo trace");
  // The square sits 100 pt from the left and 200 pt from the bottom of a
  // 215.9 × 279.4 mm page.
  const auto box = shape.bounding_box();
  // Half a millimetre is allowed because the outline is recovered from the pixels of a rendered
  // page and not from the path itself.
  EXPECT_NEAR(box.min_x, 100 * kPt, 0.5);
  EXPECT_NEAR(box.max_x, 300 * kPt, 0.5);
  EXPECT_NEAR(box.min_y, 200 * kPt, 0.5);
  EXPECT_NEAR(box.max_y, 500 * kPt, 0.5);
  EXPECT_NEAR(612 * kPt, 215.9f, 1e-3);
  EXPECT_NEAR(792 * kPt, 279.4f, 1e-3);

  // Finding nothing to trace is a success with 0 shapes, whereas the vector route treats a page
  // without paths as an error.
  Project blank;
  const auto nothing = pdf::append_traced_vectors_from_pdf_bytes(blank, one_page_pdf("BT ET"), "empty");
  ASSERT_TRUE(nothing.ok()) << nothing.message();
  EXPECT_EQ(*nothing, 0u);
  EXPECT_TRUE(blank.drawing().shapes().empty());
}

// The library renders forms nested at any depth, so the page that the
// vector route refuses took 3.5 s to render here, and forms thirty deep,
// each drawing the next twice, did not end in minutes. The page may ask
// the library for as many drawing operations as the vector route may
// interpret.
TEST(PdfTrace, APageThatDrawsFarMoreThanItsFileHoldsIsNotRendered) {
  const std::string forms = pdf_seed("forms-drawing-forms.pdf");
  ASSERT_EQ(forms.size(), 1565u);
  const std::string resources = "/Resources << /XObject << /X 5 0 R >> >>";
  // The /BBox matches the square, so that clipping to it cuts nothing away.
  const std::string square = pdf_stream("/Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f");
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // none: traced
  };
  // 1,000 drawings of a form of three operators stay far below 262,144, so repeating a form is not
  // itself a reason to refuse. They lie on top of each other, and at least one outline must come
  // out of the trace.
  const Case cases[] = {
      {"a form drawn 1,000 times", one_page_pdf(repeated("/X Do ", 1000), resources, {square}), nullptr},
      {"forms drawing forms", forms,
       "Failed to render the PDF page: the page asks for more than 262144 drawing operations, too many for a file "
       "of 1565 bytes"},
  };
  for (const Case& c : cases) {
    Project project;
    const auto traced = pdf::append_traced_vectors_from_pdf_bytes(project, c.bytes, "drawing");
    if (c.error == nullptr) {
      ASSERT_TRUE(traced.ok()) << c.name << ": " << traced.message();
      EXPECT_GE(*traced, 1u) << c.name;
    } else {
      ASSERT_FALSE(traced.ok()) << c.name;
      // The whole message is compared, including the file's length, so the page must have been
      // stopped by this limit and not by some other rendering error.
      EXPECT_EQ(traced.message(), c.error) << c.name;
      EXPECT_TRUE(project.drawing().shapes().empty()) << c.name;
    }
  }
}

}  // namespace pdf_import_tests
