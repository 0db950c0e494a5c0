/*
 * Turns grey images into "png:" Base64 text and back, and reads and writes the image record around
 * that text. Both directions run libpng on memory buffers held in job objects, whose destructors
 * free the libpng structures on each way out. When a record is read, its width × height is first
 * charged to the thread's allowance, then the text is decoded with that count as a check, and the
 * number of bytes is compared once more before the image is built. An image that will not encode
 * is written as plain byte values.
 */
#include "core/document/toolpath/persisted_luma_codec.hpp"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <limits>

#include "core/shapes/mesh/storage.hpp"
#include "core_types/json/record.hpp"
#include "core_types/outside_file.hpp"

namespace core::project_store {
namespace {

// The first call returns 1, which leaves 0 free for the empty image. Relaxed order is enough: the
// numbers only have to differ, and they order no other memory.
std::uint64_t next_pixels_id() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

PersistedLaserLuma::PersistedLaserLuma(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> luma)
    : data_(std::make_shared<const Data>(Data{next_pixels_id(), width, height, std::move(luma)})) {}

// The result is a reference, so the empty image needs a vector that outlives the call.
const std::vector<std::uint8_t>& PersistedLaserLuma::luma() const {
  static const std::vector<std::uint8_t> none;
  return data_ ? data_->luma : none;
}

}  // namespace core::project_store

namespace core::project_store::persisted_luma_codec {

namespace json = core_types::json;
using core_types::Error;
using core_types::Result;

namespace {

constexpr std::string_view kPrefix = "png:";

std::string size_text(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " × " + std::to_string(height);
}

// --- libpng plumbing --------------------------------------------------------
//
// libpng reports errors by calling the error handler, which must not return;
// it leaves through longjmp to the setjmp of the function that called into
// libpng. Those functions keep no C++ objects of their own between the
// setjmp and the libpng calls: everything they fill lives in their caller.

void record_error(std::string& slot, png_const_charp message) noexcept {
  // No exception may pass through libpng's C frames, so a message that cannot be stored is
  // dropped.
  try {
    slot = message ? message : "unknown fault";
  } catch (...) {
  }
}

// The state of one read. libpng keeps a pointer to it for the error and read callbacks, so it must
// stay in place as long as png is in use.
struct PngReadJob {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // Stays at or below size, because read_from_memory checks before it advances; size - pos
  // therefore cannot wrap.
  std::size_t pos = 0;
  std::string error;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~PngReadJob() {
    // Either pointer may still be null when creation failed half-way.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// The message may lie in a stack frame that the jump abandons, so it is copied first.
void on_read_error(png_structp png, png_const_charp message) {
  record_error(static_cast<PngReadJob*>(png_get_error_ptr(png))->error, message);
  png_longjmp(png, 1);
}

// Takes the place of libpng's own handler, which prints to stderr. A picture that only raises
// warnings still decodes.
void on_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep out, std::size_t count) {
  auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below runs only when all the bytes are there.
  if (count > job->size - job->pos) png_error(png, "unexpected end of data");
  std::memcpy(out, job->data + job->pos, count);
  job->pos += count;
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  int passes = 1;
  std::size_t row_bytes = 0;
};

// Reads the signature and the chunks up to the image data. False after a
// libpng error, whose message is in job.error.
bool read_png_header(PngReadJob& job, PngHeader& header) {
  // setjmp gives 0 when called directly and non-zero when the error handler jumps back. Each
  // function that calls libpng sets its own, since jumping into a function that has returned is
  // undefined.
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_read_info(job.png, job.info);
  header.width = png_get_image_width(job.png, job.info);
  header.height = png_get_image_height(job.png, job.info);
  header.bit_depth = png_get_bit_depth(job.png, job.info);
  header.color_type = png_get_color_type(job.png, job.info);
  // Must come before png_read_update_info, which fixes the row layout that row_bytes is then read
  // from. The result is 7 passes for an interlaced picture and 1 for a plain one.
  header.passes = png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  header.row_bytes = png_get_rowbytes(job.png, job.info);
  return true;
}

// Decodes every pass of every row into `pixels` (row_bytes × height bytes);
// the passes of an interlaced picture fill in the rows left by the earlier.
bool read_png_rows(PngReadJob& job, const PngHeader& header, std::uint8_t* pixels) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  for (int pass = 0; pass < header.passes; ++pass) {
    for (png_uint_32 y = 0; y < header.height; ++y) {
      png_read_row(job.png, pixels + static_cast<std::size_t>(y) * header.row_bytes, nullptr);
    }
  }
  return true;
}

struct PngWriteJob {
  std::vector<std::uint8_t> out;
  bool failed = false;
  png_structp png = nullptr;
  png_infop info = nullptr;

  ~PngWriteJob() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Keeps no message, because encode reports failure without a reason.
void on_write_error(png_structp png, png_const_charp) {
  static_cast<PngWriteJob*>(png_get_error_ptr(png))->failed = true;
  png_longjmp(png, 1);
}

void write_to_memory(png_structp png, png_bytep data, std::size_t count) {
  auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
  // png_error leaves by longjmp, which must not jump out of a catch block. The failure is noted
  // there and raised once the handler has ended.
  bool grown = true;
  try {
    job->out.insert(job->out.end(), data, data + count);
  } catch (...) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}

// With a null flush function libpng would use its own, which treats the I/O pointer as a stdio
// file.
void flush_nothing(png_structp) {}

bool write_png(PngWriteJob& job, std::uint32_t width, std::uint32_t height, const std::uint8_t* luma) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_write_fn(job.png, &job, write_to_memory, flush_nothing);
  png_set_IHDR(job.png, job.info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(job.png, 6);
  // Lets libpng pick a filter for each row; this affects the length of the text, not the pixels.
  png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(job.png, job.info);
  for (std::uint32_t y = 0; y < height; ++y) {
    // The offset is formed in size_t, as a 32-bit product of row and width could wrap.
    png_write_row(job.png, luma + static_cast<std::size_t>(y) * width);
  }
  png_write_end(job.png, nullptr);
  return true;
}

// Checks run from cheap to costly: prefix, Base64, header, size, and only then pixel memory and
// rows. Without `expected_pixels` only the size limit applies; the record's width and height serve
// the error message alone.
Result<std::vector<std::uint8_t>> decode_png(std::string_view text, std::optional<std::uint64_t> expected_pixels,
                                             std::uint32_t record_width, std::uint32_t record_height) {
  if (text.size() < kPrefix.size() || text.substr(0, kPrefix.size()) != kPrefix) {
    return Error("unknown image encoding");
  }
  auto bytes = mesh::storage::base64_decode(text.substr(kPrefix.size()));
  if (!bytes) {
    return Error("image data: not strict Base64 (standard alphabet, \"=\" padding, no spaces or line breaks)");
  }

  PngReadJob job;
  // The job only points into `bytes`, which must live until the last row is read.
  job.data = bytes->data();
  job.size = bytes->size();
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_read_error, on_warning);
  if (!job.png) return Error("image data: the PNG reader could not start");
  job.info = png_create_info_struct(job.png);
  if (!job.info) return Error("image data: the PNG reader could not start");
  png_set_read_fn(job.png, &job, read_from_memory);
  // Sizes are checked below against our own limit; libpng's own limits only
  // bound what it allocates for ancillary chunks.
  png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_chunk_malloc_max(job.png, kMaxDecodedBytes);

  PngHeader header;
  if (!read_png_header(job, header)) return Error("image data: " + job.error);
  // The format is known from the header, so a picture of another format is
  // refused before anything is allocated for its pixels.
  if (header.bit_depth != 8 || header.color_type != PNG_COLOR_TYPE_GRAY) {
    return Error("image data: expected 8-bit grayscale");
  }
  const std::uint64_t row_bytes = header.row_bytes;
  // Dividing the maximum tests the product without forming it, and the zero test guards the
  // division.
  if (row_bytes != 0 && header.height > std::numeric_limits<std::uint64_t>::max() / row_bytes) {
    return Error("image data: too large");
  }
  // At 8-bit grey a row takes one byte a pixel, so this is also the pixel count: a 4 × 3 picture
  // gives 4 × 3 = 12.
  const std::uint64_t total = row_bytes * header.height;
  if (total > kMaxDecodedBytes) return Error("image data: too large");
  if (expected_pixels && total != *expected_pixels) {
    return Error("image data: the picture is " + size_text(header.width, header.height) +
                 " pixels, which does not fit an image of " + size_text(record_width, record_height));
  }

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(total));
  if (!read_png_rows(job, header, pixels.data())) return Error("image data: " + job.error);
  return pixels;
}

// --- the record ----------------------------------------------------------------

constexpr std::string_view kLumaExpected = "an encoded image string or an array of bytes";

// The "luma" value as met: a picture text, decoded once the record's size is
// known, or the byte values.
struct RawLuma {
  // Points into the JSON value being read, so it is valid only while that value lives.
  const std::string* text = nullptr;
  std::vector<std::uint8_t> bytes;
  // Kept so that faults found after the fields are read can still name the place of the luma.
  json::Position at;
};

struct RawLumaField {
  static RawLuma read(const json::Value& v, const json::ReadContext& cx) {
    RawLuma raw;
    raw.at = v.position();
    if (v.is_string()) {
      // Only noted here: decoding waits until the whole record is read, when its size can be
      // checked and charged to the allowance.
      raw.text = &v.as_string();
    } else if (v.is_array()) {
      raw.bytes = json::read<std::vector<std::uint8_t>>(v, cx);
    } else {
      json::invalid_type(v, kLumaExpected);
    }
    return raw;
  }
  static json::Value write(const RawLuma&) { return json::Value(); }
};

struct RawRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  RawLuma luma;
};

}  // namespace

std::optional<std::string> encode(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> luma) {
  if (width == 0 || height == 0) return std::nullopt;
  // Widened to 64 bits before multiplying, so a large width and height cannot wrap to a small
  // count that matches.
  if (luma.size() != static_cast<std::uint64_t>(width) * height) return std::nullopt;
  // PNG stores each side in 31 bits.
  if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) return std::nullopt;

  PngWriteJob job;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, on_write_error, on_warning);
  if (!job.png) return std::nullopt;
  job.info = png_create_info_struct(job.png);
  if (!job.info) return std::nullopt;
  png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  if (!write_png(job, width, height, luma.data()) || job.failed) return std::nullopt;

  std::string out(kPrefix);
  out += mesh::storage::base64_encode(job.out.data(), job.out.size());
  return out;
}

namespace {
// Head of a chain of nested allowances, linked through outer_; each thread has its own.
thread_local ImageAllowance* t_image_allowance = nullptr;
}  // namespace

// outer_ takes the previous head before the body replaces it. An inner allowance does not draw on
// the outer one.
ImageAllowance::ImageAllowance(std::uint64_t bytes) : total_(bytes), left_(bytes), outer_(t_image_allowance) {
  t_image_allowance = this;
}

// Puts the previous allowance back, so allowances must end in the reverse order of their making,
// on the thread that made them.
ImageAllowance::~ImageAllowance() { t_image_allowance = outer_; }

ImageAllowance* ImageAllowance::current() { return t_image_allowance; }

core_types::Status ImageAllowance::take(std::uint64_t bytes) {
  // Tested before subtracting, so left_ cannot wrap and a refused image takes nothing. With 100
  // left, taking 60 leaves 40; a further 50 fails and the 40 remain.
  if (bytes > left_) {
    return core_types::Status::fail("image data: the images of this project would take more than " +
                                    core_types::outside_file::byte_size_text(total_) + " together");
  }
  left_ -= bytes;
  return core_types::Status::success();
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) { return decode_png(text, std::nullopt, 0, 0); }

Result<std::vector<std::uint8_t>> decode(std::string_view text, std::uint32_t width, std::uint32_t height) {
  return decode_png(text, static_cast<std::uint64_t>(width) * height, width, height);
}

// No record size is known here, so the allowance is charged with the actual pixel count, after
// decoding. The code relies on json::fail not returning.
std::vector<std::uint8_t> LumaField::read(const json::Value& v, const json::ReadContext& cx) {
  std::vector<std::uint8_t> pixels;
  if (v.is_string()) {
    auto decoded = decode(v.as_string());
    if (!decoded) json::fail(decoded.message(), v.position());
    pixels = std::move(decoded).value();
  } else if (v.is_array()) {
    pixels = json::read<std::vector<std::uint8_t>>(v, cx);
  } else {
    json::invalid_type(v, kLumaExpected);
  }
  if (ImageAllowance* allowance = ImageAllowance::current()) {
    if (auto taken = allowance->take(pixels.size()); !taken) json::fail(taken.message(), v.position());
  }
  return pixels;
}

}  // namespace core::project_store::persisted_luma_codec

template <>
struct core_types::json::Record<core::project_store::persisted_luma_codec::RawRecord> {
  static constexpr std::string_view name = "PersistedLaserLuma";
  static auto fields() {
    using namespace core::project_store::persisted_luma_codec;
    return std::make_tuple(json::field("width", &RawRecord::width), json::field("height", &RawRecord::height),
                           json::field("luma", &RawRecord::luma).with<RawLumaField>());
  }
};

namespace core_types::json {

using core::project_store::PersistedLaserLuma;

PersistedLaserLuma Codec<PersistedLaserLuma>::read(const Value& v, const ReadContext& cx) {
  namespace codec = core::project_store::persisted_luma_codec;
  auto raw = read_struct<codec::RawRecord>(v, cx, StructOptions{RecordInfo<codec::RawRecord>::label()});
  // The product is formed in 64 bits; both sides can be as large as 32 bits allow.
  const std::uint64_t pixels = static_cast<std::uint64_t>(raw.width) * raw.height;
  // Taken before the picture is decoded: a record whose luma turns out to
  // have another size fails below, and its whole record with it.
  if (auto* allowance = codec::ImageAllowance::current()) {
    if (auto taken = allowance->take(pixels); !taken) fail(taken.message(), raw.luma.at);
  }
  std::vector<std::uint8_t> luma;
  if (raw.luma.text) {
    auto decoded = codec::decode(*raw.luma.text, raw.width, raw.height);
    if (!decoded) fail(decoded.message(), raw.luma.at);
    luma = std::move(decoded).value();
  } else {
    luma = std::move(raw.luma.bytes);
  }
  // A decoded text has already matched this count, so this is the check for the array form: a 2 ×
  // 2 image with 3 values is refused, expecting 4.
  if (luma.size() != pixels) {
    invalid_length(luma.size(),
                   std::to_string(pixels) + " luma bytes for an image of " + codec::size_text(raw.width, raw.height),
                   raw.luma.at);
  }
  return PersistedLaserLuma(raw.width, raw.height, std::move(luma));
}

Value Codec<PersistedLaserLuma>::write(const PersistedLaserLuma& image) {
  namespace codec = core::project_store::persisted_luma_codec;
  Value obj = Value::object();
  obj.push_member("width", Value::unsigned_int(image.width()));
  obj.push_member("height", Value::unsigned_int(image.height()));
  if (auto text = codec::encode(image.width(), image.height(), image.luma())) {
    obj.push_member("luma", Value::string(std::move(*text)));
  } else {
    // The empty image also comes here, since encode refuses a zero side. Its empty array reads
    // back, as 0 bytes match 0 × 0.
    obj.push_member("luma", json::write(image.luma()));
  }
  return obj;
}

// Gives the same members in the same order as write, but straight to the text writer without
// building a Value. A change to either form belongs in both.
void Codec<PersistedLaserLuma>::emit(const PersistedLaserLuma& image, TextWriter& w) {
  namespace codec = core::project_store::persisted_luma_codec;
  w.begin_object();
  w.key("width");
  w.unsigned_int(image.width());
  w.key("height");
  w.unsigned_int(image.height());
  w.key("luma");
  if (auto text = codec::encode(image.width(), image.height(), image.luma())) {
    w.string(*text);
  } else {
    json::emit(image.luma(), w);
  }
  w.end_object();
}

}  // namespace core_types::json
