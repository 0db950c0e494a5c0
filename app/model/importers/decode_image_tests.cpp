#include "app/model/importers/decode_image.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/importers/raster_laser_import.hpp"

namespace decode_image_tests {

using namespace app::importers;
namespace fs = std::filesystem;

// Black, white, mid grey and red: greys 0, 255, 128 and 54.
const std::vector<std::uint8_t> kRgb = {0, 0, 0, 255, 255, 255, 128, 128, 128, 255, 0, 0};
const std::vector<std::uint8_t> kGreys = {0, 255, 128, 54};

std::string png_bytes(const std::vector<std::uint8_t>& rgb, std::uint32_t w, std::uint32_t h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

int gif_write(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  return count;
}

std::string gif_bytes() {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifPutScreenDesc(gif, 2, 2, 2, 0, map);
  EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
  GifPixelType row0[2] = {0, 1};
  GifPixelType row1[2] = {2, 3};
  EGifPutLine(gif, row0, 2);
  EGifPutLine(gif, row1, 2);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::string bmp_bytes() {
  // 24-bit, rows bottom up, each padded to 4 bytes, colours as blue green red.
  const std::uint32_t row = 8, data = row * 2, file = 54 + data;
  std::string b(file, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, file);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  b[26] = 1;
  b[28] = 24;
  put32(34, data);
  const std::uint8_t bottom[6] = {128, 128, 128, 0, 0, 255};
  const std::uint8_t top[6] = {0, 0, 0, 255, 255, 255};
  std::memcpy(b.data() + 54, bottom, 6);
  std::memcpy(b.data() + 54 + row, top, 6);
  return b;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string tiff_bytes(const fs::path& dir) {
  const fs::path path = dir / "fixture.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
  std::vector<std::uint8_t> rows = kRgb;
  TIFFWriteScanline(tiff, rows.data(), 0, 0);
  TIFFWriteScanline(tiff, rows.data() + 6, 1, 0);
  TIFFClose(tiff);
  return file_bytes(path);
}

std::string webp_lossless_bytes() {
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGB(kRgb.data(), 2, 2, 6, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("quarn_decode_" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

TEST(DecodeImage, EveryFormatGivesTheSameGreys) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    ImageFormat format;
  };
  const std::vector<Case> cases = {
      {"png", png_bytes(kRgb, 2, 2), ImageFormat::Png},
      {"gif", gif_bytes(), ImageFormat::Gif},
      {"bmp", bmp_bytes(), ImageFormat::Bmp},
      {"tiff", tiff_bytes(dir.path), ImageFormat::Tiff},
      {"webp", webp_lossless_bytes(), ImageFormat::Webp},
  };
  for (const Case& c : cases) {
    auto decoded = decode_image_bytes(c.bytes, c.format);
    ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.message();
    EXPECT_EQ(decoded->width, 2u) << c.name;
    EXPECT_EQ(decoded->height, 2u) << c.name;
    EXPECT_EQ(luma8_on_white(*decoded).pixels, kGreys) << c.name;
  }
}

TEST(DecodeImage, DamagedDataIsRefusedWithTheFormatsName) {
  for (const auto& [format, prefix] : std::vector<std::pair<ImageFormat, std::string>>{
           {ImageFormat::Png, "PNG: "}, {ImageFormat::Jpeg, "JPEG: "}, {ImageFormat::Gif, "GIF: "},
           {ImageFormat::Tiff, "TIFF: "}, {ImageFormat::Webp, "WebP: "}, {ImageFormat::Bmp, "BMP: "}}) {
    auto r = decode_image_bytes("not a picture at all", format);
    ASSERT_FALSE(r.ok()) << prefix;
    EXPECT_EQ(r.message().rfind(prefix, 0), 0u) << r.message();
  }
}

// A GIF whose only image is cut off in its pixel data: the reader stops
// with an error code it has no text for, which must still give a message
// rather than a crash.
TEST(DecodeImage, AGifCutOffInItsPixelsIsRefusedWithAMessage) {
  const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x02, 0x00,
                                 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c,
                                 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  const auto r = decode_image_bytes(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                                    ImageFormat::Gif);
  if (r.ok()) return;  // a reader that recovers the pixel is fine too
  EXPECT_EQ(r.message().rfind("GIF: ", 0), 0u) << r.message();
  EXPECT_GT(r.message().size(), 5u);
}

// A GIF of a `screen_w` × `screen_h` canvas holding one frame of `rows`
// (palette indices, black, white, grey, red) at `left`, `top`; the rows are
// stored in the interlaced order when asked; `transparent` is the index of
// a graphic control's transparent colour, if not negative.
std::string gif_frame_bytes(int screen_w, int screen_h, int left, int top, const std::vector<std::vector<int>>& rows,
                            bool interlace, int transparent) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  GifColorType colours[4] = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screen_w, screen_h, 2, 0, map);
  if (transparent >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = transparent;
    GifByteType block[4];
    const std::size_t n = EGifGCBToExtension(&control, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block);
  }
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  EGifPutImageDesc(gif, left, top, w, h, interlace, nullptr);
  std::vector<int> order;
  if (interlace) {
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = first; y < h; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < h; ++y) order.push_back(y);
  }
  for (const int y : order) {
    std::vector<GifPixelType> line(rows[static_cast<std::size_t>(y)].begin(), rows[static_cast<std::size_t>(y)].end());
    EGifPutLine(gif, line.data(), w);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The first frame is read row by row onto its canvas: interlaced rows go
// back to their places, a frame reaching past the canvas is cut, and what
// it leaves uncovered or marks transparent is transparent (white on white).
TEST(DecodeImage, AGifFrameIsPlacedOnItsCanvas) {
  const std::vector<std::vector<int>> ten_rows = {{0}, {1}, {2}, {3}, {0}, {1}, {2}, {3}, {0}, {1}};
  const std::vector<std::uint8_t> ten_greys = {0, 255, 128, 54, 0, 255, 128, 54, 0, 255};
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::uint8_t> greys;
  } cases[] = {
      {"rows in order", gif_frame_bytes(1, 10, 0, 0, ten_rows, false, -1), ten_greys},
      {"rows interlaced", gif_frame_bytes(1, 10, 0, 0, ten_rows, true, -1), ten_greys},
      {"a frame at (1, 1) cut by a 3 × 2 canvas", gif_frame_bytes(3, 2, 1, 1, {{0, 3, 0}, {0, 0, 0}}, false, -1),
       {255, 255, 255, 255, 0, 54}},
      {"black transparent", gif_frame_bytes(2, 2, 0, 0, {{0, 1}, {2, 3}}, false, 0), {255, 255, 128, 54}},
  };
  for (const auto& c : cases) {
    const auto r = decode_image_bytes(c.bytes, ImageFormat::Gif);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.message();
    EXPECT_EQ(luma8_on_white(*r).pixels, c.greys) << c.name;
  }
}

// A 1 × 1 PNG whose header is rewritten to declare another size.
std::string png_declaring(std::uint32_t w, std::uint32_t h) {
  std::string bytes = png_bytes({0, 0, 0}, 1, 1);
  // Signature (8), length (4), "IHDR" (4), then width and height.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<char>(w >> (24 - 8 * i));
    bytes[20 + i] = static_cast<char>(h >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return bytes;
}

TEST(DecodeImage, RefusesHugeDeclaredSizesBeforeDecoding) {
  auto huge = decode_image_bytes(png_declaring(100000, 100000), ImageFormat::Png);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.message(),
            "The picture is 100000 \u00d7 100000 pixels (10000.0 million); a laser image or a trace can use at most "
            "67.1 million pixels, such as 8192 \u00d7 8192.");
  EXPECT_TRUE(failure_is_sentence(huge.message()));
  // 8192 × 8192 is exactly the limit: it passes the check and fails later
  // for want of pixel data, not for its size.
  auto limit = decode_image_bytes(png_declaring(8192, 8192), ImageFormat::Png);
  ASSERT_FALSE(limit.ok());
  EXPECT_EQ(limit.message().rfind("PNG: ", 0), 0u) << limit.message();
  EXPECT_FALSE(failure_is_sentence(limit.message()));
  auto over = decode_image_bytes(png_declaring(8192, 8193), ImageFormat::Png);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.message().rfind("The picture is 8192 \u00d7 8193 pixels (67.1 million); ", 0), 0u) << over.message();
}

// Small files that declare more pixels than a laser image or a trace can
// use, in every format: the first five were found by the fuzzer, each
// taking seconds and up to gigabytes when decoded in full (the GIF and the
// JPEG as a canvas of blank pixels, the WebP, PNG and TIFF failing only
// after the pixels were allocated). Each is refused from its header.
TEST(DecodeImage, SmallFilesDeclaringHugePicturesAreRefusedFromTheirHeaders) {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  const fs::path seeds = fs::path(source != nullptr ? source : ".") / "fuzz/image_seeds";
  const struct {
    const char* file;
    ImageFormat format;
    const char* size;
  } cases[] = {
      {"gif-29-bytes.gif", ImageFormat::Gif, "6401 \u00d7 32769"},
      {"tiff-166-bytes.tif", ImageFormat::Tiff, "1544 \u00d7 44801"},
      {"webp-27-bytes.webp", ImageFormat::Webp, "14856 \u00d7 8199"},
      {"bmp-29-bytes.bmp", ImageFormat::Bmp, "65461 \u00d7 2358"},
      {"jpeg-161-bytes.jpg", ImageFormat::Jpeg, "16000 \u00d7 16000"},
      {"png-16384-squared.png", ImageFormat::Png, "16384 \u00d7 16384"},
      // A 1 × 1 canvas whose frame declares 65535 × 65535 pixels.
      {"gif-65535-frame.gif", ImageFormat::Gif, "65535 \u00d7 65535"},
  };
  for (const auto& c : cases) {
    const std::string bytes = file_bytes(seeds / c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    const auto r = decode_image_bytes(bytes, c.format);
    if (r.ok()) {
      ADD_FAILURE() << c.file << " decoded to " << r->width << " \u00d7 " << r->height;
      continue;
    }
    EXPECT_EQ(r.message().rfind(std::string("The picture is ") + c.size + " pixels", 0), 0u)
        << c.file << ": " << r.message();
  }
}

// A TIFF of a size we can read whose pixels declare 5632 samples each, with
// the whole picture in one strip: the reader filled a 2.8 GB strip for 10 s
// and gave a blank picture. It is refused from the strip's size.
TEST(DecodeImage, ATiffWhoseStripIsFarLargerThanItsPixelsIsRefused) {
  const char* source = std::getenv("QUARN_SOURCE_DIR");
  const fs::path file = fs::path(source != nullptr ? source : ".") / "fuzz/image_seeds/tiff-5632-samples.tif";
  const std::string bytes = file_bytes(file);
  ASSERT_EQ(bytes.size(), 166u);
  const auto r = decode_image_bytes(bytes, ImageFormat::Tiff);
  ASSERT_FALSE(r.ok()) << "decoded to " << r->width << " \u00d7 " << r->height;
  EXPECT_EQ(r.message(), "TIFF: the pixels could not be read");
}

// BMP rows are stored uncompressed, so a short file cannot hold the picture
// it declares; read as black, it would cost its full size for a few bytes.
TEST(DecodeImage, BmpFilesShorterThanTheirPixelsAreRefused) {
  const std::string whole = bmp_bytes();  // two rows of 6 bytes, each padded to 8
  std::string wide = whole;               // the same headers declaring 1024 × 1024
  wide[18] = wide[22] = 0;
  wide[19] = wide[23] = 4;
  std::string no_bits = wide;
  no_bits[28] = no_bits[29] = 0;
  const struct {
    const char* name;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"whole", whole, true},
      {"last row's padding left out", whole.substr(0, whole.size() - 2), true},
      {"last row cut short", whole.substr(0, whole.size() - 3), false},
      {"headers only", whole.substr(0, 54), false},
      {"a megapixel declared in 70 bytes", wide, false},
      {"cut off before its bits per pixel", wide.substr(0, 28), false},
      {"no bits per pixel", no_bits, false},
      // A fuzzer's find (65,461 × 2,358 pixels, now over the size limit)
      // narrowed to 28,000 × 2,358, under it: declared in 29 bytes that end
      // inside the bits per pixel.
      {"28000 × 2358 in 29 bytes", std::string("BMv\x04\x00\xf8\x00\x00\x00\x00\x30\x04\x00\x00\x28\x00\x00\x00"
                                              "\x60\x6d\x00\x00\x36\x09\x00\x00\x01\x00\x01", 29),
       false},
  };
  for (const auto& c : cases) {
    const auto r = decode_image_bytes(c.bytes, ImageFormat::Bmp);
    EXPECT_EQ(r.ok(), c.decodes) << c.name;
    if (!c.decodes && !r.ok()) {
      EXPECT_EQ(r.message(), "BMP: the file is shorter than the pixels it declares") << c.name;
    }
  }
}

TEST(DecodeImage, ReadsFilesByExtensionAndOnlyRegularOnes) {
  TempDir dir;
  const fs::path png = dir.path / "Picture.PNG";
  {
    std::ofstream out(png, std::ios::binary);
    out << png_bytes(kRgb, 2, 2);
  }
  auto read = decode_image(png);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(luma8_on_white(*read).pixels, kGreys);

  const fs::path fifo = dir.path / "a.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pipe = decode_image(fifo);
  ASSERT_FALSE(pipe.ok());
  EXPECT_NE(pipe.message().find("named pipe"), std::string::npos) << pipe.message();

  auto missing = decode_image(dir.path / "none.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "No such file or directory");

  auto other = decode_image(dir.path / "x.svgz");
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.message(), "unsupported image format");
}

}  // namespace decode_image_tests
