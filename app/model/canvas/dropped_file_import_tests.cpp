/*
 * Checks the PNG header reader on byte vectors and the import on real files in a temporary folder.
 * The files hold only a header, which is enough because the importer reads no further. The import
 * tests look at the returned message and at the project's shapes afterwards.
 */
#include "app/model/canvas/dropped_file_import.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "core/document/project/project.hpp"

namespace app::canvas_image_drop {
namespace dropped_file_import_tests {

namespace fs = std::filesystem;

// Builds exactly the 24 bytes that png_size needs, with no checksum and no pixel data after them.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {width, height}) {
    // Writes the high byte first: 192 becomes 0, 0, 0, 192.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return b;
}

TEST(PngSize, TheHeaderGivesTheSizeAndAnythingElseIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool ok;
  };
  std::vector<std::uint8_t> wrong_chunk = png_header(4, 4);
  // Byte 12 is the first letter of the chunk type, so the signature and length still pass and only
  // the type is wrong.
  wrong_chunk[12] = 'X';
  std::vector<std::uint8_t> short_header = png_header(4, 4);
  // Twenty bytes end right after the width, so the height is missing.
  short_header.resize(20);
  // The JPEG entry is 24 bytes long on purpose: it passes the length check and has to be refused
  // by its signature.
  const Case cases[] = {
      {"a 192 × 96 picture", png_header(192, 96), true},
      {"no IHDR first", wrong_chunk, false},
      {"cut short", short_header, false},
      {"zero width", png_header(0, 5), false},
      {"a width past 2^31 - 1", png_header(0x80000000u, 5), false},
      {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const core_types::Result<PictureSize> size = png_size(c.bytes);
    EXPECT_EQ(size.ok(), c.ok) << c.name;
    // Just one case is accepted, so its size can be written here directly.
    if (size) EXPECT_EQ(*size, (PictureSize{192, 96})) << c.name;
  }
}

// The process id in the name keeps test programs running at the same time apart. Tests in one
// process share the path, and each removes the folder when it ends.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("quarn_drop_import_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    // With an error code, remove_all reports a failure there instead of throwing from the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // The stream is closed on return, so the bytes are on file before the caller opens the path.
  fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(path / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path / name;
  }
};

TEST(PicturePlacementImport, APngIsPlacedAt96PixelsAnInchCentredOnTheMaterial) {
  TempDir dir;
  core::project_store::Project project;
  project.width() = 300;
  project.height() = 200;
  // With the origin at the bottom left, the centre of 300 × 200 is (150, 100).
  project.reference_point = core_types::units::ReferencePoint::BottomLeft;
  project.has_unsaved_changes = false;
  PicturePlacementImport import(project);
  // The upper-case extension must be accepted too, and the shape's name keeps its capital letter.
  EXPECT_EQ(import.dispatch_file_import(dir.write("Logo.PNG", png_header(192, 96))), std::nullopt);
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  const core::drawing::Shape& shape = project.drawing().shapes()[0];
  EXPECT_EQ(shape.name, "Logo");
  const auto& image = std::get<core::drawing::RasterImage>(shape.geometry);
  EXPECT_FLOAT_EQ(image.width, 50.8f);  // two inches
  EXPECT_FLOAT_EQ(image.height, 25.4f);
  EXPECT_FLOAT_EQ(image.min_x + image.width / 2, 150.0f);
  EXPECT_FLOAT_EQ(image.min_y + image.height / 2, 100.0f);
  EXPECT_TRUE(project.has_unsaved_changes);
}

TEST(PicturePlacementImport, FilesItCannotPlaceGiveAMessageAndChangeNothing) {
  TempDir dir;
  struct Case {
    const char* name;
    fs::path path;
    std::string message;
  };
  // The false PNG has 40 bytes, so the read succeeds and the refusal comes from the signature.
  const Case cases[] = {
      {"an SVG", dir.write("a.svg", {'<', 's', 'v', 'g', '>'}),
       "Importing SVG files is not available in this program yet."},
      {"a PNG name on other bytes", dir.write("b.png", std::vector<std::uint8_t>(40, 'x')),
       "The file is not a PNG picture."},
      {"a missing file", dir.path / "gone.png", "The picture gone.png could not be read."},
  };
  for (const Case& c : cases) {
    // A new project for each case, so a shape added by one could not show up in another.
    core::project_store::Project project;
    PicturePlacementImport import(project);
    EXPECT_EQ(import.dispatch_file_import(c.path), c.message) << c.name;
    EXPECT_TRUE(project.drawing().shapes().empty()) << c.name;
  }
}

}  // namespace dropped_file_import_tests
}  // namespace app::canvas_image_drop
