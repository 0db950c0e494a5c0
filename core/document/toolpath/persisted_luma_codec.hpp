#pragma once
// The grey images that raster laser toolpaths keep: one byte a pixel, row by
// row. In the project file the pixels are stored as "png:" followed by the
// Base64 text of an 8-bit greyscale PNG, or, for an image that cannot be
// encoded (and in older files), as a plain array of byte values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_types/json/record_decl.hpp"
#include "core_types/result.hpp"

namespace core::project_store {

// An image is made once and never changed: copies share its pixels, so
// copying a toolpath or recording it in an undo step does not copy them.
class PersistedLaserLuma {
 public:
  // The empty image, 0 × 0.
  PersistedLaserLuma() = default;
  // Takes the pixels as they are: the constructor does not check that there
  // are width × height of them (the reader does).
  PersistedLaserLuma(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> luma);

  std::uint32_t width() const { return data_ ? data_->width : 0; }
  std::uint32_t height() const { return data_ ? data_->height : 0; }
  // width × height grey levels, row by row, 0 black to 255 white.
  const std::vector<std::uint8_t>& luma() const;

  // A number given to the pixels when they are stored, never given to other
  // pixels in this run (copies share it); 0 for the empty image. Caches of
  // work done on an image key on it.
  std::uint64_t pixels_id() const { return data_ ? data_->id : 0; }

  // Whether the two hold one and the same pixels (copies do).
  bool shares_pixels_with(const PersistedLaserLuma& other) const { return data_ != nullptr && data_ == other.data_; }

  // Equal sizes and pixels; copies compare equal without reading the pixels.
  friend bool operator==(const PersistedLaserLuma& a, const PersistedLaserLuma& b) {
    return a.data_ == b.data_ || (a.width() == b.width() && a.height() == b.height() && a.luma() == b.luma());
  }

 private:
  struct Data {
    std::uint64_t id = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> luma;
  };
  std::shared_ptr<const Data> data_;  // null for the empty image
};

namespace persisted_luma_codec {

// No picture whose pixels take more than this is decoded.
inline constexpr std::uint64_t kMaxDecodedBytes = 64ull * 1024 * 1024;

// The grey images of one project together take at most this many bytes.
inline constexpr std::uint64_t kMaxProjectDecodedBytes = 512ull * 1024 * 1024;

// What the grey images read on this thread may still take, while it lives:
// a reader of a whole project sets one up with the project's limit, and every
// image record read meanwhile (in either form) takes its bytes from it. An
// image beyond what is left is refused as damaged, before its pixels are
// decoded. Without one, only the limit of each picture holds.
class ImageAllowance {
 public:
  explicit ImageAllowance(std::uint64_t bytes);
  ~ImageAllowance();
  ImageAllowance(const ImageAllowance&) = delete;
  ImageAllowance& operator=(const ImageAllowance&) = delete;

  // The innermost allowance alive on this thread, or null.
  static ImageAllowance* current();

  std::uint64_t total() const { return total_; }
  std::uint64_t left() const { return left_; }
  // Takes `bytes`, or fails with the message of an image beyond the allowance.
  core_types::Status take(std::uint64_t bytes);
  // Puts back what was left at an earlier point, for images of a record that
  // was not kept after all.
  void restore(std::uint64_t left) { left_ = left; }

 private:
  std::uint64_t total_;
  std::uint64_t left_;
  ImageAllowance* outer_;
};

// The picture text of an image, or nothing when it cannot be made (a zero
// width or height, or a luma that is not width × height bytes).
std::optional<std::string> encode(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> luma);

// The pixels of a picture text. Fails with "unknown image encoding" when the
// text does not begin with "png:", and with "image data: " and the fault
// when the rest is not strict Base64 of an 8-bit greyscale PNG of at most
// kMaxDecodedBytes pixels.
core_types::Result<std::vector<std::uint8_t>> decode(std::string_view text);

// As above, and also refuses a picture whose pixel count is not
// width × height, before its pixels are decoded.
core_types::Result<std::vector<std::uint8_t>> decode(std::string_view text, std::uint32_t width,
                                                     std::uint32_t height);

// The "luma" value on its own: a picture text goes through decode, an array
// is read as byte values; anything else is a type error expecting "an
// encoded image string or an array of bytes". Writing needs the image's
// size, so only the record writes.
struct LumaField {
  static std::vector<std::uint8_t> read(const core_types::json::Value& v, const core_types::json::ReadContext& cx);
};

}  // namespace persisted_luma_codec
}  // namespace core::project_store

// {"width", "height", "luma"} or the array of the three. The reader refuses a
// record whose luma is not width × height bytes: the raster code indexes the
// pixels by the record's size. With an ImageAllowance in place, a record whose
// width × height bytes exceed what is left of it is refused before its
// picture is decoded.
template <>
struct core_types::json::Codec<core::project_store::PersistedLaserLuma> {
  static core::project_store::PersistedLaserLuma read(const Value& v, const ReadContext& cx);
  static Value write(const core::project_store::PersistedLaserLuma& image);
  static void emit(const core::project_store::PersistedLaserLuma& image, TextWriter& w);
};
