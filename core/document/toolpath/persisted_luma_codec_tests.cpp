/*
 * Checks two layers against each other: encode and decode, which turn grey pixels into base64 PNG
 * text and back, and the JSON record that stores such an image. Since encode makes one kind of
 * PNG, the helpers write other formats through libpng and build bare headers by hand, and
 * picture_text wraps the result for decode. The record tests then send images through a value tree
 * and through text. ImageAllowance is state shared by all reads within its scope, so the test that
 * uses it depends on the order of its reads.
 */
#include "core/document/toolpath/persisted_luma_codec.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "core/shapes/mesh/storage.hpp"
#include "core_types/json/record.hpp"

namespace core::project_store::persisted_luma_codec {
namespace persisted_luma_codec_tests {

namespace json = core_types::json;
using Bytes = std::vector<std::uint8_t>;

// --- PNG files of any format, made for the tests ----------------------------

struct PngOut {
  Bytes bytes;
};

// libpng hands over the file piece by piece. The PngOut given to png_set_write_fn comes back as
// the io pointer, and each piece is added at its end.
void append(png_structp png, png_bytep data, std::size_t n) {
  auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
  out->bytes.insert(out->bytes.end(), data, data + n);
}

// Memory needs no flushing, but libpng puts its own flush in place of a null one, and that treats
// the io pointer as a FILE.
void no_flush(png_structp) {}

// `rows` holds height rows of packed samples in the given format.
bool write_png_into(PngOut& out, png_structp png, png_infop info, std::uint32_t width, std::uint32_t height,
                    int bit_depth, int color_type, int interlace, const Bytes& rows) {
  // libpng reports an error by jumping back here, so this must stand before the first call that
  // can fail. The output and both libpng structs belong to the caller and outlive the jump.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, append, no_flush);
  png_set_IHDR(png, info, width, height, bit_depth, color_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette file needs its PLTE chunk, which png_write_info writes out, so the palette must be
  // set before that call.
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
  }
  png_write_info(png, info);
  // One pass for a plain file, seven for Adam7. In each pass libpng wants all the rows and picks
  // the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  // The row length follows from the data: 12 bytes of RGB over 2 rows give 6 bytes a row. The
  // height must not be 0.
  const std::size_t row_bytes = rows.size() / height;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rows.data() + y * row_bytes);
  }
  png_write_end(png, nullptr);
  return true;
}

// Frees the libpng structs whether or not writing worked. A failure is recorded with EXPECT_TRUE,
// which does not stop the test, so the caller still receives the bytes written so far.
Bytes make_png(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type, int interlace,
               const Bytes& rows) {
  PngOut out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = write_png_into(out, png, info, width, height, bit_depth, color_type, interlace, rows);
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(ok);
  return out.bytes;
}

std::string picture_text(const Bytes& png) { return "png:" + mesh::storage::base64_encode(png.data(), png.size()); }

// A file that holds only a header announcing the given size, then the start
// of the image data.
Bytes header_only_png(std::uint32_t width, std::uint32_t height) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Writes a chunk as PNG lays it out: big-endian data length, four-letter type, data, checksum.
  // The length counts the data alone, while the checksum covers type and data, hence the joined
  // copy in `typed`.
  auto chunk = [&](const char* type, const Bytes& data) {
    auto be32 = [&](std::uint32_t v) {
      for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    be32(static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    be32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
  };
  Bytes ihdr;
  for (std::uint32_t v : {width, height}) {
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> s));
  }
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00});
  chunk("IEND", {});
  return out;
}

// --- codec --------------------------------------------------------------------

TEST(LumaCodec, EncodeThenDecodeGivesTheSameBytes) {
  auto one = encode(1, 1, Bytes{128});
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->rfind("png:", 0), 0u);
  EXPECT_EQ(decode(*one).value(), Bytes{128});

  // The shapes include a single column and a row just over 256 pixels wide. The i / 7 term keeps
  // the wrapped pattern from repeating every 256 pixels, so shifted data would show up.
  for (auto [w, h] : {std::pair{3u, 2u}, {17u, 5u}, {1u, 300u}, {257u, 3u}}) {
    Bytes luma(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    auto text = encode(w, h, luma);
    ASSERT_TRUE(text.has_value()) << w << "x" << h;
    EXPECT_EQ(decode(*text).value(), luma);
    EXPECT_EQ(decode(*text, w, h).value(), luma);
  }
}

// A zero side is refused even though an empty buffer matches its 0 pixels. The last case is one
// byte short of 2 × 4 = 8.
TEST(LumaCodec, EncodeRefusesImagesItCannotMake) {
  EXPECT_FALSE(encode(0, 4, {}).has_value());
  EXPECT_FALSE(encode(4, 0, {}).has_value());
  EXPECT_FALSE(encode(2, 4, Bytes(7, 1)).has_value());
}

TEST(LumaCodec, DecodeRefusals) {
  const std::string good = *encode(2, 2, Bytes{1, 2, 3, 4});
  const std::string payload = good.substr(4);
  std::string spaced = good;
  // Position 8 lies behind "png:" and the first four base64 characters, so the space and the line
  // break land inside the payload.
  spaced.insert(8, " ");
  std::string broken = good;
  broken.insert(8, "\n");
  std::string unpadded = good;
  while (unpadded.back() == '=') unpadded.pop_back();
  ASSERT_NE(unpadded, good);  // the test needs a padded text
  Bytes noise(40 * 40);
  // Scattered values compress badly, which keeps the image data long, so that cutting the file in
  // half loses pixels and not just the closing chunk.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  Bytes truncated = make_png(40, 40, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, noise);
  truncated.resize(truncated.size() / 2);

  struct Case {
    std::string text;
    std::string error;  // the whole message, or its start when it ends with ": "
  };
  const Case cases[] = {
      {"PNG:" + payload, "unknown image encoding"},
      {"bmp:" + payload, "unknown image encoding"},
      {"png", "unknown image encoding"},
      {"", "unknown image encoding"},
      {"png:", "image data: "},
      {spaced, "image data: "},
      {broken, "image data: "},
      {unpadded, "image data: "},
      {"png:" + mesh::storage::base64_encode(reinterpret_cast<const std::uint8_t*>("not a png"), 9), "image data: "},
      {picture_text(truncated), "image data: "},
  };
  for (const auto& c : cases) {
    auto r = decode(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // Behind such a prefix comes a detail whose wording is not fixed here. The test asks for the
    // prefix and for at least one character after it.
    if (c.error.ends_with(": ")) {
      EXPECT_EQ(r.message().rfind(c.error, 0), 0u) << r.message();
      EXPECT_GT(r.message().size(), c.error.size()) << c.text;
    } else {
      EXPECT_EQ(r.message(), c.error);
    }
  }
}

TEST(LumaCodec, OnlyEightBitGreyIsAccepted) {
  struct Case {
    const char* what;
    int bit_depth;
    int color_type;
    Bytes rows;  // 2 × 2
  };
  // The row data fits each format: 2 × 2 pixels take 12 bytes as RGB, 8 as 16-bit grey or grey
  // with alpha, and 2 at one bit per pixel, because each row starts on a new byte.
  const Case cases[] = {
      {"rgb", 8, PNG_COLOR_TYPE_RGB, Bytes(12, 9)},
      {"palette", 8, PNG_COLOR_TYPE_PALETTE, Bytes{0, 1, 1, 0}},
      {"grey 16", 16, PNG_COLOR_TYPE_GRAY, Bytes(8, 9)},
      {"grey 1", 1, PNG_COLOR_TYPE_GRAY, Bytes{0x80, 0x40}},
      {"grey alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, Bytes(8, 9)},
  };
  for (const auto& c : cases) {
    auto r = decode(picture_text(make_png(2, 2, c.bit_depth, c.color_type, PNG_INTERLACE_NONE, c.rows)));
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.message(), "image data: expected 8-bit grayscale") << c.what;
  }
  auto grey = decode(picture_text(make_png(2, 2, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, Bytes{1, 2, 3, 4})));
  EXPECT_EQ(grey.value(), (Bytes{1, 2, 3, 4}));
}

// Sides of 13 and 11 are no multiples of the 8 × 8 Adam7 pattern, so the passes have uneven,
// cut-off rows. A decoder that read a single pass would return wrong pixels.
TEST(LumaCodec, InterlacedAndPlainTwinsDecodeAlike) {
  const std::uint32_t w = 13, h = 11;
  Bytes luma(w * h);
  for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = static_cast<std::uint8_t>(i * 11);
  auto plain = decode(picture_text(make_png(w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, luma)));
  auto interlaced = decode(picture_text(make_png(w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7, luma)));
  ASSERT_TRUE(plain.ok()) << plain.message();
  ASSERT_TRUE(interlaced.ok()) << interlaced.message();
  EXPECT_EQ(plain.value(), luma);
  EXPECT_EQ(interlaced.value(), luma);
}

// The files hold almost no image data, so getting "too large" shows that the size was judged from
// the header. 100000 × 100000 is 10,000,000,000 pixels, which does not fit in 32 bits and must not
// wrap to a small number. 8192 × 8193 is one row more than 67,108,864 pixels.
TEST(LumaCodec, HugeHeadersAreRefusedBeforeThePixelsAreAllocated) {
  EXPECT_EQ(decode(picture_text(header_only_png(100000, 100000))).message(), "image data: too large");
  EXPECT_EQ(decode(picture_text(header_only_png(8192, 8193))).message(), "image data: too large");
  // A picture whose size disagrees with its record is refused from its header too.
  auto mismatch = decode(picture_text(header_only_png(3, 2)), 4, 4);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.message(), "image data: the picture is 3 × 2 pixels, which does not fit an image of 4 × 4");
}

// --- the record ----------------------------------------------------------------

json::Value doc(std::string_view text) { return json::parse_document(text).value(); }

TEST(PersistedLaserLumaRecord, WritesAPictureAndReadsItBackOnBothPaths) {
  PersistedLaserLuma image{3, 2, Bytes{0, 50, 100, 150, 200, 250}};
  auto v = json::to_value(image);
  ASSERT_TRUE(v.ok());
  std::vector<std::string> keys;
  for (const auto& m : v->as_object()) keys.push_back(m.key);
  // The order matters as well as the names, since the array form below assigns its values by
  // position.
  EXPECT_EQ(keys, (std::vector<std::string>{"width", "height", "luma"}));
  ASSERT_TRUE(v->find("luma")->is_string());
  // Equality has to compare size and pixels: the image read back is a new one, with storage of its
  // own.
  EXPECT_EQ(json::from_value<PersistedLaserLuma>(v.value()).value(), image);
  EXPECT_EQ(json::from_text<PersistedLaserLuma>(json::to_text(image).value()).value(), image);

  // The array form holds the same three values.
  json::Value array = json::Value::array({json::Value::unsigned_int(3), json::Value::unsigned_int(2),
                                          *v->find("luma")});
  EXPECT_EQ(json::from_value<PersistedLaserLuma>(array).value(), image);
}

// encode refuses a zero side or a wrong byte count, and the record then falls back to a plain
// array of numbers. Saving therefore succeeds, and nothing is lost from the bytes.
TEST(PersistedLaserLumaRecord, AnImageThatCannotBeEncodedIsWrittenAsBytes) {
  PersistedLaserLuma empty{0, 0, {}};
  auto v = json::to_value(empty);
  ASSERT_TRUE(v->find("luma")->is_array());
  EXPECT_EQ(json::from_value<PersistedLaserLuma>(v.value()).value(), empty);

  // Seven bytes for a 2 × 4 image: stored as they are, and the bytes read
  // back unchanged, but the record is refused since the raster code would
  // index an eighth pixel.
  PersistedLaserLuma short_image{2, 4, Bytes{1, 2, 3, 4, 5, 6, 7}};
  auto s = json::to_value(short_image);
  ASSERT_TRUE(s.ok());
  const json::Value& luma = *s->find("luma");
  ASSERT_TRUE(luma.is_array());
  // Reading the field alone through LumaField knows no width or height, so seven bytes pass. The
  // check against 2 × 4 = 8 belongs to the whole record.
  EXPECT_EQ((json::from_value<Bytes, LumaField>(luma).value()), short_image.luma());
  EXPECT_EQ(json::from_value<PersistedLaserLuma>(s.value()).message(),
            "invalid length 7, expected 8 luma bytes for an image of 2 × 4");
}

TEST(PersistedLaserLumaRecord, Refusals) {
  const std::string picture_3x2 = *encode(3, 2, Bytes(6, 7));
  struct Case {
    std::string text;
    std::string error;
  };
  // Where an input is wrong in two ways, the expected text fixes which error wins: the first case
  // has three values for two pixels, yet the 256 that does not fit a byte is reported. The array
  // form needs exactly three elements, as luma has no default.
  const Case cases[] = {
      {R"({"width": 2, "height": 1, "luma": [0, 255, 256]})", "invalid value: integer `256`, expected u8"},
      {R"({"width": 1, "height": 1, "luma": null})",
       "invalid type: null, expected an encoded image string or an array of bytes"},
      {R"({"width": 1, "height": 1, "luma": true})",
       "invalid type: boolean `true`, expected an encoded image string or an array of bytes"},
      {R"({"width": 1, "height": 1, "luma": 5})",
       "invalid type: integer `5`, expected an encoded image string or an array of bytes"},
      {R"({"width": 1, "height": 1, "luma": {}})",
       "invalid type: map, expected an encoded image string or an array of bytes"},
      {R"({"width": 1, "height": 1, "luma": "PNG:AAAA"})", "unknown image encoding"},
      {R"({"width": 1, "height": 1})", "missing field `luma`"},
      {R"({"height": 1, "luma": []})", "missing field `width`"},
      {R"({"width": -1, "height": 1, "luma": []})", "invalid value: integer `-1`, expected u32"},
      {R"([4, 2])", "invalid length 2, expected struct PersistedLaserLuma with 3 elements"},
      {R"([0, 0, [], 1])", "invalid length 4, expected fewer elements in array"},
      {R"({"width": 4, "height": 4, "luma": ")" + picture_3x2 + "\"}",
       "image data: the picture is 3 × 2 pixels, which does not fit an image of 4 × 4"},
  };
  for (const auto& c : cases) {
    auto r = json::from_value<PersistedLaserLuma>(doc(c.text));
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.message(), c.error) << c.text;
  }
  // On the text path the position of the luma value is given.
  auto strict = json::from_text<PersistedLaserLuma>("{\"width\": 1, \"height\": 1,\n \"luma\": \"png:\"}");
  ASSERT_FALSE(strict.ok());
  EXPECT_NE(strict.message().find(" at line 2 column "), std::string::npos) << strict.message();
  EXPECT_EQ(strict.message().rfind("image data: ", 0), 0u) << strict.message();
}

// A picture costs its decoded size, not the length of its text. From 150 bytes, the 10 × 10
// picture leaves 50, the 5 × 5 array leaves 25, and the empty image takes nothing.
TEST(PersistedLaserLumaRecord, ImagesTakeTheirBytesFromTheAllowanceInPlace) {
  const std::string picture = json::to_compact_string(json::to_value(PersistedLaserLuma{10, 10, Bytes(100, 9)}).value());
  const std::string array = json::to_compact_string(json::to_value(PersistedLaserLuma{0, 0, {}}).value());
  std::string five_by_five = R"({"width": 5, "height": 5, "luma": [1)";
  for (int k = 1; k < 25; ++k) five_by_five += ",1";
  five_by_five += "]}";
  EXPECT_EQ(ImageAllowance::current(), nullptr);
  {
    ImageAllowance allowance(150);
    EXPECT_EQ(ImageAllowance::current(), &allowance);
    EXPECT_TRUE(json::from_value<PersistedLaserLuma>(doc(picture)).ok());
    EXPECT_EQ(allowance.left(), 50u);
    EXPECT_TRUE(json::from_value<PersistedLaserLuma>(doc(five_by_five)).ok());  // bytes count alike
    EXPECT_TRUE(json::from_value<PersistedLaserLuma>(doc(array)).ok());
    EXPECT_EQ(allowance.left(), 25u);

    // The picture needs 100 bytes and 25 are left. A refused image must take nothing, which the
    // unchanged 25 confirms after both reads.
    auto beyond = json::from_value<PersistedLaserLuma>(doc(picture));
    ASSERT_FALSE(beyond.ok());
    EXPECT_EQ(beyond.message(), "image data: the images of this project would take more than 150 bytes together");
    auto strict = json::from_text<PersistedLaserLuma>(picture);
    ASSERT_FALSE(strict.ok());
    EXPECT_EQ(strict.message().rfind(beyond.message() + " at line 1 column ", 0), 0u) << strict.message();
    EXPECT_EQ(allowance.left(), 25u);
    {
      // A nested allowance replaces the outer one until its scope ends. Its 100 bytes cover the
      // picture exactly, and the outer count stays as it was.
      ImageAllowance inner(100);
      EXPECT_TRUE(json::from_value<PersistedLaserLuma>(doc(picture)).ok());
    }
    EXPECT_EQ(ImageAllowance::current(), &allowance);
    EXPECT_EQ(allowance.left(), 25u);
  }
  EXPECT_EQ(ImageAllowance::current(), nullptr);
  // With no allowance in force, the picture that was just refused reads again.
  EXPECT_TRUE(json::from_value<PersistedLaserLuma>(doc(picture)).ok());
}

// An image without pixels has the number 0. A copy keeps the number of its source, so a cache
// keyed by it can recognise the copy.
TEST(LumaCodec, PixelsIdFollowsThePixelsNotTheirAddress) {
  EXPECT_EQ(PersistedLaserLuma().pixels_id(), 0u);
  const PersistedLaserLuma first(2, 1, Bytes{0, 255});
  const PersistedLaserLuma copy = first;
  EXPECT_NE(first.pixels_id(), 0u);
  EXPECT_EQ(copy.pixels_id(), first.pixels_id());
  // Images made and freed in turn often reuse one address; none of them
  // shares a number with another.
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 8; ++i) {
    const PersistedLaserLuma image(2, 1, Bytes{static_cast<std::uint8_t>(i), 0});
    ids.push_back(image.pixels_id());
  }
  // std::unique finds equal neighbours only, so the numbers are sorted first. It returns the end
  // when there were no duplicates.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  // Equal pixels stored twice are two images to a cache.
  EXPECT_NE(PersistedLaserLuma(2, 1, Bytes{0, 255}).pixels_id(), first.pixels_id());
}

}  // namespace persisted_luma_codec_tests
}  // namespace core::project_store::persisted_luma_codec
