/*
 * Runs the probe the way the command does, from argument words to the JSON text, and compares the
 * text. `run` joins parsing and probing for the tests. Some inputs are fixture files, while
 * pictures and named pipes are made on the spot in a temporary folder and removed again. Where
 * exact bounds or messages are not the point, the tests compare just the beginning of the line and
 * look for single keys in the rest.
 */
#include "tools/import_probe/import_probe.hpp"

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quarn_tools::import_probe {
namespace import_probe_tests {

// The fallback path is relative, so without the environment variable the tests have to run from
// the source root.
std::string fixture(const std::string& name) {
  const char* dir = std::getenv("QUARN_IMPORT_FIXTURES");
  return std::string(dir != nullptr ? dir : "tools/import_probe/fixtures") + "/" + name;
}

std::string run(std::vector<std::string> args) {
  const auto options = parse_arguments(args);
  // This expectation does not stop the test, so the next line still has to check before it reads
  // the options. An empty string then fails the caller's comparison as well.
  EXPECT_TRUE(options.has_value());
  return options ? probe(*options) : std::string();
}

TEST(ImportProbe, DescribesWhatTheFixturesImportAs) {
  const std::string svg = run({"--material", "300x200", fixture("square_and_circle.svg")});
  // `rfind` with position 0 can match at the very start only, which makes it a test for a prefix.
  EXPECT_EQ(svg.rfind("{\"ok\": true, \"shapes\": 2, \"kinds\": {\"polyline\": 1, \"circle\": 1}, \"bounds\": [", 0),
            0u)
      << svg;
  // The whole line is compared here, which also fixes the form of whole numbers: -5, not -5.0.
  EXPECT_EQ(run({fixture("one_line.dxf")}),
            "{\"ok\": true, \"shapes\": 1, \"kinds\": {\"polyline\": 1}, \"bounds\": [-5, 0, 5, 0]}");
  const std::string notes = run({fixture("notes.svg")});
  EXPECT_EQ(notes.rfind("{\"ok\": false, \"message\": \"SVG parse error: ", 0), 0u) << notes;
}

TEST(ImportProbe, PdfFilesGoThroughTheirRoutes) {
  const std::string rectangles = run({"--laser", fixture("two_rectangles.pdf")});
  EXPECT_EQ(rectangles.rfind("{\"ok\": true, \"shapes\": 2, \"kinds\": {\"polyline\": 2}, \"bounds\": [", 0), 0u)
      << rectangles;
  EXPECT_NE(rectangles.find("\"closed\": 2"), std::string::npos) << rectangles;
  EXPECT_EQ(run({fixture("not_pdf.ai")}),
            "{\"ok\": false, \"message\": \"This file is not PDF-compatible (missing %PDF header). For .ai, save a "
            "PDF-compatible copy from your design software, or export SVG or DXF.\"}");

  // A named pipe is refused at once, not waited on.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quarn-probe-fifo-" + std::to_string(::getpid()));
  // Process ids are reused, and `mkfifo` fails on a path that exists, so remains of an earlier run
  // have to go first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path fifo = folder / "a.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading normally blocks until a writer comes, and there is none here. A
  // probe that opened it that way would hang the test instead of failing it.
  const std::string piped = run({"--laser", fifo.string()});
  std::filesystem::remove_all(folder);
  EXPECT_EQ(piped.rfind("{\"ok\": false, \"message\": \"Failed to read file: ", 0), 0u) << piped;
  EXPECT_NE(piped.find("named pipe"), std::string::npos) << piped;
}

TEST(ImportProbe, ArgumentsItDoesNotUnderstand) {
  // In order: no file, a size without an x, a width of zero, an unknown option, and two files.
  const std::vector<std::vector<std::string>> bad{
      {}, {"--material", "300", "a.svg"}, {"--material", "0x5", "a.svg"}, {"--frobnicate", "a.svg"}, {"a.svg", "b.svg"}};
  // The word count is printed on failure to help tell which row it was.
  for (const auto& args : bad) EXPECT_FALSE(parse_arguments(args).has_value()) << args.size();
  const auto good = parse_arguments({"--laser", "--inch", "--material", "24x12.5", "a.svg"});
  ASSERT_TRUE(good.has_value());
  EXPECT_TRUE(good->laser && good->inch);
  // 24 and 12.5 have exact float values, so comparing for equality is sound.
  EXPECT_EQ(good->material, (std::pair{24.0f, 12.5f}));
}

// A white picture of `w` × `h` with a black square in its middle half.
std::string write_png(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> grey(std::size_t{w} * h, 255);
  // For 40 × 40 the loops cover 10 to 29 both ways, a black square of 20 × 20 with a white margin
  // of 10.
  for (std::uint32_t y = h / 4; y < 3 * h / 4; ++y)
    for (std::uint32_t x = w / 4; x < 3 * w / 4; ++x) grey[std::size_t{y} * w + x] = 0;
  png_image image;
  // libpng's simplified interface wants the structure zeroed, with the version set, before its
  // use.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_GRAY;
  // A row stride of 0 tells libpng that the rows follow each other without padding, as they do in
  // `grey`.
  EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr), 0);
  return path.string();
}

// The destructor clears the folder even when an ASSERT leaves the test early. The process id in
// the name keeps parallel runs apart.
struct Folder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("quarn_probe_" + std::to_string(::getpid()));
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

TEST(ImportProbe, PicturesBecomeImageToolpathsOrTracedOutlines) {
  Folder folder;
  const std::string png = write_png(folder.path / "square.png", 40, 40);
  const std::string laser = run({"--laser", "--material", "400x300", png});
  EXPECT_EQ(laser.rfind("{\"ok\": true, \"shapes\": 1, \"kinds\": {\"raster_image\": 1}", 0), 0u) << laser;
  EXPECT_NE(laser.find("\"raster\": 1, \"toolpaths\": [\"Image\"]"), std::string::npos) << laser;

  // The white margin lets the square's outline close within the picture, so one polyline is
  // expected, and it is closed.
  const std::string traced = run({"--trace", png});
  EXPECT_EQ(traced.rfind("{\"ok\": true, \"shapes\": 1, \"kinds\": {\"polyline\": 1}", 0), 0u) << traced;
  EXPECT_NE(traced.find("\"closed\": 1"), std::string::npos) << traced;

  // A picture in a router project is refused by the dispatch's importers.
  EXPECT_EQ(run({png}).rfind("{\"ok\": false", 0), 0u);

  const std::filesystem::path fifo = folder.path / "a.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string pipe = run({"--laser", fifo.string()});
  EXPECT_EQ(pipe.rfind("{\"ok\": false, \"message\": \"Failed to decode image: ", 0), 0u) << pipe;
  EXPECT_NE(pipe.find("named pipe"), std::string::npos) << pipe;
}

}  // namespace import_probe_tests
}  // namespace quarn_tools::import_probe
