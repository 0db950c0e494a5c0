/*
 * Decodes picture bytes into rows of 8-bit samples, top row first, with one to four channels a
 * pixel. decode_image picks a format from the path's extension and reads the file, then
 * decode_image_bytes hands the bytes to that format's decoder. The decoders here share one order
 * of work: read the header, pass the declared size to size_refusal, and only then allocate and
 * fill the samples. Library failures come back as a short reason behind the format's name, while a
 * size refusal is a whole sentence. The C libraries are fed from memory, and their handles are
 * released by hand on the way out.
 */
#include "app/model/importers/decode_image.hpp"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core_types/ascii_case.hpp"
#include "core_types/outside_file.hpp"

namespace app::importers {

namespace detail {

// An empty result means the decoder may go on. The limit itself passes: 8192 × 8192 is 67,108,864
// pixels, while 8192 × 8193 is 67,117,056 and is refused, though both print as 67.1 million.
std::optional<core_types::Error> size_refusal(std::uint64_t width, std::uint64_t height) {
  // Each side is at most 2^32, so the product cannot wrap.
  if (width * height <= kMaxImagePixels) return std::nullopt;
  // to_chars writes no terminating zero, so the string is built up to the returned end. The
  // largest 64-bit count gives 16 characters, well within the 32.
  const auto millions = [](std::uint64_t pixels) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(pixels) / 1e6,
                                   std::chars_format::fixed, 1).ptr;
    return std::string(text, end);
  };
  // The sentence below spells out 8192 × 8192, so changing the limit stops the build here until
  // the wording is changed with it.
  static_assert(kMaxImagePixels == 8192u * 8192u);
  // The closing full stop matters: failure_is_sentence recognises this message by it.
  return core_types::make_error("The picture is " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                                " pixels (" + millions(width * height) +
                                " million); a laser image or a trace can use at most " + millions(kMaxImagePixels) +
                                " million pixels, such as 8192 \u00d7 8192.");
}

}  // namespace detail

namespace {

using core_types::Result;
using detail::size_refusal;

// --- PNG ------------------------------------------------------------------

Result<DecodedImage> decode_png(std::string_view bytes) {
  // libpng's simplified reader wants the struct zeroed and its version set before the first call.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return core_types::make_error(std::string("PNG: ") + image.message);
  }
  // Only the header has been read so far. The refusal skips png_image_finish_read, so the reader's
  // state has to be released here.
  if (auto refused = size_refusal(image.width, image.height)) {
    png_image_free(&image);
    return *refused;
  }
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Replacing the format drops the 16-bit and palette flags, so libpng converts to plain 8-bit
  // samples and needs no colour map below. A palette picture with transparency, for instance,
  // comes out as RGBA with 3 + 1 = 4 channels.
  image.format = colour ? (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) : (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY);
  DecodedImage out{image.width, image.height, (colour ? 3u : 1u) + (alpha ? 1u : 0u), {}};
  // PNG_IMAGE_SIZE works from image.format, so this must follow the assignment above. A 2 × 2 RGB
  // picture takes 12 bytes.
  out.samples.resize(PNG_IMAGE_SIZE(image));
  // The null background is enough because alpha is kept wherever the file has it; a row stride of
  // 0 means rows without padding.
  if (png_image_finish_read(&image, nullptr, out.samples.data(), 0, nullptr) == 0) {
    std::string message = std::string("PNG: ") + image.message;
    png_image_free(&image);
    return core_types::make_error(std::move(message));
  }
  return out;
}

// --- JPEG -----------------------------------------------------------------

struct JpegError {
  // Must stay the first member: jpeg_fail gets a pointer to the manager and casts it to the whole
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, and its default one ends the process. This one
// saves the text, then jumps to the setjmp in decode_jpeg_into, whose frame is still live.
void jpeg_fail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Drops warnings and trace output, so damage that libjpeg can recover from does not fail the
// decode.
void jpeg_quiet(j_common_ptr, int) {}

// Kept free of objects with destructors: the error path jumps out of it.
bool decode_jpeg_into(std::string_view bytes, DecodedImage& out, JpegError& error, bool& oversized) {
  jpeg_decompress_struct info;
  // The error manager has to be in place before jpeg_create_decompress, which can itself fail.
  // jpeg_std_error fills in the defaults, so the two overrides come after it.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  // Zero on the first pass; jpeg_fail comes back here with 1, the message already written.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // The refusal is only tested here and its temporary is gone before the next libjpeg call. The
  // size travels back in `out`, and decode_jpeg builds the message again from it.
  if (size_refusal(info.image_width, info.image_height)) {
    oversized = true;
    out.width = info.image_width;
    out.height = info.image_height;
    jpeg_destroy_decompress(&info);
    return false;
  }
  // libjpeg turns YCCK into CMYK but not into RGB, so both are taken as CMYK and decode_jpeg does
  // the last step.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : (info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB);
  jpeg_start_decompress(&info);
  // The output sizes are settled by jpeg_start_decompress and are not to be read before it.
  const std::size_t row = static_cast<std::size_t>(info.output_width) * info.output_components;
  out.width = info.output_width;
  out.height = info.output_height;
  out.channels = static_cast<std::uint32_t>(info.output_components);
  out.samples.resize(row * info.output_height);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, which moves both the loop and the target row.
    JSAMPROW line = out.samples.data() + row * info.output_scanline;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Result<DecodedImage> decode_jpeg(std::string_view bytes) {
  DecodedImage out;
  // Owned out here, so that the jump inside decode_jpeg_into passes over no destructor and the
  // message outlives the call.
  auto error = std::make_unique<JpegError>();
  bool oversized = false;
  if (!decode_jpeg_into(bytes, out, *error, oversized)) {
    if (oversized) return *size_refusal(out.width, out.height);
    return core_types::make_error(std::string("JPEG: ") + error->message);
  }
  if (out.channels == 4) {
    // Adobe's CMYK is stored inverted: each colour is (255 − ink)·(255 − black).
    DecodedImage rgb{out.width, out.height, 3, {}};
    rgb.samples.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    // Adding 127 rounds to the nearest value: a colour of 200 with k = 128 gives (25600 + 127) /
    // 255 = 100, and 255 with 255 stays 255.
    for (std::size_t i = 0, j = 0; i < out.samples.size(); i += 4, j += 3) {
      const unsigned k = out.samples[i + 3];
      for (std::size_t c = 0; c < 3; ++c) rgb.samples[j + c] = static_cast<std::uint8_t>((out.samples[i + c] * k + 127) / 255);
    }
    return rgb;
  }
  return out;
}

// --- GIF ------------------------------------------------------------------

struct GifSource {
  std::string_view bytes;
  // Never passes bytes.size(), since gif_read advances by no more than what is left; its
  // subtraction relies on that.
  std::size_t at = 0;
};

// Returns fewer bytes than asked at the end of the data, which giflib takes as a failed read.
int gif_read(GifFileType* gif, GifByteType* to, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), source->bytes.size() - source->at);
  std::memcpy(to, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

// "GIF: " and the reader's words for `code`; the reader has no words for
// some codes (it then gives none at all).
std::string gif_error_message(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text != nullptr ? text : "the file could not be read");
}

// The first frame on the picture's canvas; what it leaves uncovered and its
// transparent colour are transparent. The file is read record by record up
// to the first frame, whose declared size is checked before its rows are
// read one at a time (the reader's own slurp would allocate the whole frame
// as declared, and read every frame).
Result<DecodedImage> decode_gif(std::string_view bytes) {
  GifSource source{bytes};
  int error = 0;
  // Opening also reads the screen descriptor, so SWidth and SHeight are known at once. `source`
  // must outlive `gif`, which keeps a pointer to it.
  GifFileType* gif = DGifOpen(&source, gif_read, &error);
  if (gif == nullptr) return core_types::make_error(gif_error_message(error));
  const auto close = [&] {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  };
  // The code is taken by value because callers pass gif->Error, and close() frees `gif` before the
  // message is made.
  const auto fail = [&](int code) {
    close();
    return core_types::make_error(gif_error_message(code));
  };
  if (gif->SWidth <= 0 || gif->SHeight <= 0) {
    close();
    return core_types::make_error("GIF: image has no pixels");
  }
  if (auto refused =
          size_refusal(static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight))) {
    close();
    return *refused;
  }
  GraphicsControlBlock control{};
  // A zeroed block would make palette index 0 transparent; this value matches no index.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail(gif->Error);
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    // Reaching the end of the file before a frame lands here too.
    if (type != EXTENSION_RECORD_TYPE) return fail(D_GIF_ERR_NO_IMAG_DSCR);
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return fail(gif->Error);
    // The last graphic control before the frame gives its transparent colour.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) DGifExtensionToGCB(block[0], block + 1, &control);
    // The remaining sub-blocks have to be read through to the null that ends them, or the next
    // record type would be read from the middle of the extension.
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return fail(gif->Error);
    }
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(gif->Error);
  // Refers to memory inside `gif`, so it must not be used after close().
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return fail(D_GIF_ERR_IMAGE_DEFECT);
  // The frame's size is independent of the canvas: a 1 × 1 canvas can carry a frame of 65535 ×
  // 65535, whose rows would all be read.
  if (auto refused = size_refusal(static_cast<std::uint64_t>(d.Width), static_cast<std::uint64_t>(d.Height))) {
    close();
    return *refused;
  }
  // The frame's own palette wins over the shared one. With neither, the pixels stay transparent.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  const auto w = static_cast<std::uint32_t>(gif->SWidth);
  const auto h = static_cast<std::uint32_t>(gif->SHeight);
  DecodedImage out{w, h, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 0)};
  std::vector<GifPixelType> row(static_cast<std::size_t>(d.Width));
  // Copies the row buffer to canvas row d.Top + y, cutting what falls outside. With a 3 × 2 frame
  // at (1, 1) on a 3 × 2 canvas, the first row keeps two pixels, in columns 1 and 2, and the
  // second row is dropped.
  const auto place_row = [&](int y) {
    const int cy = d.Top + y;
    if (cy < 0 || cy >= gif->SHeight) return;
    for (int x = 0; x < d.Width; ++x) {
      const int cx = d.Left + x;
      if (cx < 0 || cx >= gif->SWidth) continue;
      const int index = row[static_cast<std::size_t>(x)];
      if (index == control.TransparentColor || map == nullptr || index >= map->ColorCount) continue;
      std::uint8_t* p = out.samples.data() + (static_cast<std::size_t>(cy) * w + static_cast<std::size_t>(cx)) * 4;
      p[0] = map->Colors[index].Red;
      p[1] = map->Colors[index].Green;
      p[2] = map->Colors[index].Blue;
      p[3] = 255;
    }
  };
  // An interlaced frame stores every eighth row from 0, every eighth from
  // 4, every fourth from 2, then every second from 1.
  static constexpr int kFirst[] = {0, 4, 2, 1};
  // For ten rows the passes visit 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row once.
  static constexpr int kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int first = d.Interlace ? kFirst[pass] : 0;
    const int step = d.Interlace ? kStep[pass] : 1;
    for (int y = first; y < d.Height; y += step) {
      // Rows come from one continuous compressed stream, so even those outside the canvas must be
      // read to reach the later ones.
      if (DGifGetLine(gif, row.data(), d.Width) == GIF_ERROR) return fail(gif->Error);
      place_row(y);
    }
  }
  close();
  return out;
}

// --- TIFF -----------------------------------------------------------------

struct TiffSource {
  std::string_view bytes;
  // May lie past the end, because tiff_seek does not clamp; tiff_read therefore compares before it
  // subtracts.
  toff_t at = 0;
};

tsize_t tiff_read(thandle_t handle, tdata_t to, tsize_t count) {
  auto* s = static_cast<TiffSource*>(handle);
  if (count <= 0 || s->at >= s->bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), s->bytes.size() - s->at);
  std::memcpy(to, s->bytes.data() + s->at, n);
  s->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
// toff_t is unsigned, so a backward offset arrives wrapped and the addition wraps it back: 100
// plus an offset of −10 gives 90.
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(handle);
  const toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->bytes.size() : 0;
  s->at = base + offset;
  return s->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
// Zero says that no mapping is available, so libtiff goes through tiff_read.
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

// libtiff reports through global handlers; its words are not kept.
void tiff_silent(const char*, const char*, va_list) {}

// Opens the bytes with no single buffer of libtiff's larger than `limit`
// (0: no limit of ours).
TIFF* open_tiff(TiffSource& source, std::uint64_t limit) {
  // decode_tiff opens the same source twice, and the first pass leaves the position wherever its
  // reading ended.
  source.at = 0;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (limit > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limit));
  TIFF* tiff = TIFFClientOpenExt("picture", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                 tiff_map, tiff_unmap, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

Result<DecodedImage> decode_tiff(std::string_view bytes) {
  // These handlers are process-wide and stay set after the return, so they also silence other
  // users of libtiff's global handlers.
  TIFFSetErrorHandler(tiff_silent);
  TIFFSetWarningHandler(tiff_silent);
  TiffSource source{bytes};
  TIFF* tiff = open_tiff(source, 0);
  if (tiff == nullptr) return core_types::make_error("TIFF: not a readable TIFF file");
  // TIFFGetField leaves its target alone when a tag is absent, so a missing size stays 0 and is
  // refused below.
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  TIFFClose(tiff);
  if (w == 0 || h == 0) return core_types::make_error("TIFF: image has no pixels");
  // Has to come before the limit is computed: at most 2^26 pixels keeps w · h · 8 within 512 MiB.
  if (auto refused = size_refusal(w, h)) return *refused;
  // libtiff sizes its strip and tile buffers by the samples and layout the
  // file declares, not by the pixels we read: 166 bytes declaring 8 × 62984
  // pixels of 5632 samples each made it fill one strip of 2.8 GB. No buffer
  // of a picture we can read is larger than the picture at 8 bytes a pixel
  // (16-bit RGBA), or than the file's own tag data, plus room for tiles
  // wider than the picture; the file is opened again under that limit.
  const std::uint64_t limit =
      std::max<std::uint64_t>(std::uint64_t{w} * h * 8, bytes.size()) + (std::uint64_t{16} << 20);
  // For the 8 × 62984 picture the limit is 4,030,976 + 16,777,216 = 20,808,192 bytes, so its 2.8
  // GB strip is not allocated and the read fails.
  tiff = open_tiff(source, limit);
  if (tiff == nullptr) return core_types::make_error("TIFF: not a readable TIFF file");
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // TOPLEFT puts the top row first, as in the other decoders. The final 0 asks libtiff not to stop
  // at the first error.
  const int ok = TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tiff);
  if (ok == 0) return core_types::make_error("TIFF: the pixels could not be read");
  DecodedImage out{w, h, 4, std::vector<std::uint8_t>(raster.size() * 4)};
  // Each raster entry packs a pixel with red in the lowest byte: 0xFF0000FF becomes 255, 0, 0,
  // 255. The macros shift and mask, so the machine's byte order does not matter.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    out.samples[i * 4 + 0] = static_cast<std::uint8_t>(TIFFGetR(raster[i]));
    out.samples[i * 4 + 1] = static_cast<std::uint8_t>(TIFFGetG(raster[i]));
    out.samples[i * 4 + 2] = static_cast<std::uint8_t>(TIFFGetB(raster[i]));
    out.samples[i * 4 + 3] = static_cast<std::uint8_t>(TIFFGetA(raster[i]));
  }
  return out;
}

// --- WebP -----------------------------------------------------------------

Result<DecodedImage> decode_webp(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  // The features are looked at only once the call has succeeded, thanks to the order of the tests.
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK || features.width <= 0 ||
      features.height <= 0) {
    return core_types::make_error("WebP: not a readable WebP file");
  }
  if (auto refused =
          size_refusal(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height))) {
    return *refused;
  }
  const std::uint32_t channels = features.has_alpha ? 4 : 3;
  DecodedImage out{static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height), channels,
                   {}};
  // With at most 2^26 pixels of 4 bytes, the stride fits the int that the decoder takes.
  const std::size_t stride = static_cast<std::size_t>(out.width) * channels;
  out.samples.resize(stride * out.height);
  const std::uint8_t* done =
      features.has_alpha ? WebPDecodeRGBAInto(data, bytes.size(), out.samples.data(), out.samples.size(), static_cast<int>(stride))
                         : WebPDecodeRGBInto(data, bytes.size(), out.samples.data(), out.samples.size(), static_cast<int>(stride));
  if (done == nullptr) return core_types::make_error("WebP: the pixels could not be decoded");
  return out;
}

}  // namespace

// Goes by the name alone; an empty or unknown extension gives none.
std::optional<ImageFormat> image_format_for_extension(std::string_view extension) {
  const std::string lower = core_types::ascii_case::lowered(extension);
  if (lower == "png") return ImageFormat::Png;
  if (lower == "jpg" || lower == "jpeg") return ImageFormat::Jpeg;
  if (lower == "gif") return ImageFormat::Gif;
  if (lower == "tif" || lower == "tiff") return ImageFormat::Tiff;
  if (lower == "webp") return ImageFormat::Webp;
  if (lower == "bmp") return ImageFormat::Bmp;
  return std::nullopt;
}

// The bytes are not sniffed: a PNG passed as Jpeg fails in the JPEG decoder. A new ImageFormat
// needs its case here, or it falls through to the error below.
Result<DecodedImage> decode_image_bytes(std::string_view bytes, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return decode_png(bytes);
    case ImageFormat::Jpeg: return decode_jpeg(bytes);
    case ImageFormat::Gif: return decode_gif(bytes);
    case ImageFormat::Tiff: return decode_tiff(bytes);
    case ImageFormat::Webp: return decode_webp(bytes);
    case ImageFormat::Bmp: return detail::decode_bmp(bytes);
  }
  return core_types::make_error("unsupported image format");
}

Result<DecodedImage> decode_image(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // extension() keeps the point, so ".PNG" becomes "PNG". A name without an extension stays empty
  // and is refused before the file is read.
  if (!extension.empty()) extension.erase(0, 1);
  const std::optional<ImageFormat> format = image_format_for_extension(extension);
  if (!format) return core_types::make_error("unsupported image format");
  core_types::outside_file::ReadOptions options;
  options.max_bytes = kMaxImageFileBytes;
  options.kind = "a picture";
  options.utf8 = false;
  // An empty prefix keeps the reader's reason bare, such as "No such file or directory", for the
  // caller to put its own words before.
  options.failure_prefix = "";
  Result<std::string> bytes = core_types::outside_file::read(path, options);
  if (!bytes.ok()) return bytes.error();
  return decode_image_bytes(*bytes, *format);
}

// Rests on the wording alone, so a new decoder reason that should follow the caller's words must
// not end in a full stop.
bool failure_is_sentence(std::string_view message) { return message.ends_with('.'); }

}  // namespace app::importers
