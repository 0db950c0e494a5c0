/*
 * Turns a list of horizontal laser moves into a grey pixel image and keeps its texture in step
 * with the playhead. prepare() drives it: when the list pointer changes it builds a new white
 * grid, then it paints the moves between the last drawn count and the visible one, hands the host
 * the changed rows and answers the rectangle to show. The slot's mutex guards its state
 * throughout. An image remembers the host that made its texture, and clearing or destroying the
 * slot calls that host, so the host must outlive the slot's image.
 */
#include "app/model/sim_state/raster_slot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::sim {

namespace {

constexpr float kRowTolerance = 0.0001f;
// Limits the grid to about 24 MB of RGBA: build_raster_image makes the cells coarser when the line
// pitch alone would need more pixels.
constexpr float kMaxPixels = 6000000.0f;

void release(RasterSimImage& image) {
  if (image.texture && image.host != nullptr) image.host->release_texture(*image.texture);
  image.texture.reset();
}

// Casting a float outside the integer's range is undefined, so such values are settled first: NaN,
// infinity and anything not above zero give 0, huge finite values give the maximum.
std::uint64_t trunc_u64(float value) {
  if (!std::isfinite(value) || value <= 0.0f) return 0;
  if (value >= 1.8e19f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// Rounds toward zero, so -0.5 gives 0. Infinities saturate here, unlike in trunc_u64.
std::int64_t trunc_i64(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18f) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Keeps one half-open range that spans all changes: {2, 3} and then {18, 19} give {2, 19}. The
// rows between are sent again unchanged.
void mark_dirty(RasterSimImage& image, std::uint64_t r0, std::uint64_t r1) {
  if (!image.dirty_rows) {
    image.dirty_rows = {r0, r1};
  } else {
    (*image.dirty_rows)[0] = std::min((*image.dirty_rows)[0], r0);
    (*image.dirty_rows)[1] = std::max((*image.dirty_rows)[1], r1);
  }
}

}  // namespace

bool is_raster_segment(const ToolpathSegment& segment) {
  return segment.kind == SimMoveKind::Linear && segment.spindle.has_value() && *segment.spindle != 0;
}

std::optional<RasterSimImage> build_raster_image(const SegmentStore& segments, float power_reference) {
  std::vector<float> heights;
  float xmin = std::numeric_limits<float>::infinity();
  float xmax = -std::numeric_limits<float>::infinity();
  float z = 0.0f;
  bool any = false;
  for (const ToolpathSegment& s : segments) {
    if (!is_raster_segment(s)) continue;
    // One lit move that is not level rules out the whole list. The negated test also rejects a NaN
    // height, which a plain `>` would let through.
    if (!(std::fabs(s.start[1] - s.end[1]) <= kRowTolerance)) return std::nullopt;
    any = true;
    const float y = s.start[1];
    // Comparing with the last height alone keeps runs of moves on one line from filling the list;
    // rows visited again later are merged after the sort.
    if (heights.empty() || std::fabs(y - heights.back()) > kRowTolerance) heights.push_back(y);
    xmin = std::min({xmin, s.start[0], s.end[0]});
    xmax = std::max({xmax, s.start[0], s.end[0]});
    // The image is flat, so the last raster move's height stands for all of them.
    z = s.end[2];
  }
  if (!any) return std::nullopt;
  std::sort(heights.begin(), heights.end());
  std::vector<float> rows_y;
  for (const float y : heights) {
    if (rows_y.empty() || std::fabs(y - rows_y.back()) > kRowTolerance) rows_y.push_back(y);
  }
  float pitch = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < rows_y.size(); ++i) {
    const float gap = rows_y[i] - rows_y[i - 1];
    if (gap > kRowTolerance) pitch = std::min(pitch, gap);
  }
  const float ymin = rows_y.front();
  const float ymax = rows_y.back();
  const float width = std::max(xmax - xmin, kRowTolerance);
  // A single row has no gap to measure. Its pitch is taken from the width instead, which gives
  // about 256 columns and one row.
  if (!std::isfinite(pitch)) pitch = width / 256.0f;
  // Each row reaches half a pitch above and below its line, so rows from 0 to 10 at pitch 0.5 need
  // a height of 10.5, or 21 rows.
  const float height = (ymax - ymin) + pitch;

  RasterSimImage image;
  // An area of 3000 by 2000 at pitch 0.1 would need 600 million pixels; the square root gives a
  // cell of 1.0 and 6 million instead. Several lines then share one pixel row, and the later one
  // painted shows.
  image.cell = std::max(pitch, std::sqrt(width * height / kMaxPixels));
  image.cols = std::max<std::uint64_t>(trunc_u64(width / image.cell), 1);
  image.rows = std::max<std::uint64_t>(trunc_u64(height / image.cell), 1);
  image.line_px = std::max<std::uint64_t>(trunc_u64(pitch / image.cell), 1);
  image.x0 = xmin;
  image.y_top = ymax + pitch / 2.0f;
  image.z = z;
  image.power_reference = power_reference;
  image.pixels.assign(image.cols * image.rows * 4, 255);
  return image;
}

void paint_raster_segment(RasterSimImage& image, const ToolpathSegment& segment) {
  if (!is_raster_segment(segment)) return;
  // The fill power is a percentage. It is held between 1 % and 100 %, and a move without one
  // counts as full.
  const float fill = segment.fill_power ? std::clamp(*segment.fill_power / 100.0f, 0.01f, 1.0f) : 1.0f;
  const float reference = std::max(image.power_reference, 1.0f);
  const float s = static_cast<float>(*segment.spindle);
  const float level = std::min(s / std::max(reference * fill, 1.0f), 1.0f);
  // With reference 1000, S 500 at 50 % fill reaches level 1, and v = 1 - 0.85 * (0.55 + 0.225) =
  // 0.341, grey 87. The darkest value is 0.15, grey 38, so burnt lines never turn fully black.
  const float v = std::clamp(1.0f - 0.85f * level * (0.55f + 0.45f * fill), 0.15f, 1.0f);
  const auto grey = static_cast<std::uint8_t>(std::min<std::uint64_t>(trunc_u64(v * 255.0f), 255));

  const std::int64_t line_px = static_cast<std::int64_t>(image.line_px);
  // Row 0 is the top, so y is measured downwards from y_top; half a cell is taken off because
  // lines run through row centres. With y_top 10.25 and cell 0.5, y 5 gives 10.5 - 0.5 = row 10.
  const std::int64_t r0 = trunc_i64((image.y_top - segment.start[1]) / image.cell - 0.5f) - (line_px - 1) / 2;
  const std::int64_t row_begin = std::max<std::int64_t>(r0, 0);
  const std::int64_t row_end = std::min<std::int64_t>(r0 + line_px, static_cast<std::int64_t>(image.rows));
  const std::int64_t cols = static_cast<std::int64_t>(image.cols);
  const std::int64_t c0 =
      std::max<std::int64_t>(trunc_i64((std::min(segment.start[0], segment.end[0]) - image.x0) / image.cell), 0);
  // The c0 + 1 gives a move shorter than a cell one pixel, so it does not vanish.
  const std::int64_t c1 = std::min<std::int64_t>(
      std::max<std::int64_t>(trunc_i64((std::max(segment.start[0], segment.end[0]) - image.x0) / image.cell), c0 + 1),
      cols);
  if (row_begin >= row_end || c0 >= c1) return;
  for (std::int64_t r = row_begin; r < row_end; ++r) {
    for (std::int64_t c = c0; c < c1; ++c) {
      std::uint8_t* px = &image.pixels[static_cast<std::size_t>((r * cols + c) * 4)];
      px[0] = grey;
      px[1] = grey;
      px[2] = grey;
      px[3] = 255;
    }
  }
  mark_dirty(image, static_cast<std::uint64_t>(row_begin), static_cast<std::uint64_t>(row_end));
}

RasterImageSlot::~RasterImageSlot() { clear(); }

// Nothing is taken from `other`: this slot only drops its own image and builds afresh at the next
// prepare().
RasterImageSlot& RasterImageSlot::operator=(const RasterImageSlot& other) {
  if (this != &other) clear();
  return *this;
}

RasterImageSlot::RasterImageSlot(RasterImageSlot&& other) noexcept {
  std::lock_guard lock(other.mutex_);
  source_ = std::move(other.source_);
  built_ = other.built_;
  image_ = std::move(other.image_);
  // A moved-from optional still holds a value, texture number included. Without these resets both
  // slots would release the same texture.
  other.built_ = false;
  other.image_.reset();
}

RasterImageSlot& RasterImageSlot::operator=(RasterImageSlot&& other) noexcept {
  if (this == &other) return *this;
  // Takes both mutexes without deadlock even if two threads assign a pair of slots in opposite
  // directions. clear_locked() follows because clear() would lock mutex_ a second time.
  std::scoped_lock lock(mutex_, other.mutex_);
  clear_locked();
  source_ = std::move(other.source_);
  built_ = other.built_;
  image_ = std::move(other.image_);
  other.built_ = false;
  other.image_.reset();
  return *this;
}

// The caller holds mutex_. The texture is released first, while the image still knows its number
// and host.
void RasterImageSlot::clear_locked() {
  if (image_) release(*image_);
  image_.reset();
  source_.reset();
  built_ = false;
}

void RasterImageSlot::clear() {
  std::lock_guard lock(mutex_);
  clear_locked();
}

// A list found not to be a raster also counts as built, so this can be false while image() answers
// none.
bool RasterImageSlot::empty() const {
  std::lock_guard lock(mutex_);
  return !built_;
}

std::optional<RasterSimImage> RasterImageSlot::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

std::optional<RasterQuad> RasterImageSlot::prepare(RasterTextureHost& host, const SegmentList& segments,
                                                   std::uint64_t visible_count, float power_reference) {
  std::lock_guard lock(mutex_);
  // Lists are compared by pointer, not by content, so an equal list at another address is built
  // again.
  if (!built_ || source_ != segments) {
    clear_locked();
    static const SegmentStore kNone;
    image_ = build_raster_image(segments ? *segments : kNone, power_reference);
    source_ = segments;
    built_ = true;
  }
  if (!image_) return std::nullopt;
  RasterSimImage& image = *image_;
  const std::uint64_t total = segments ? segments->size() : 0;
  const std::uint64_t n = std::min(total, visible_count);
  // Painted pixels cannot be taken back, so a playhead that moves backwards whitens the image and
  // repaints from the first move.
  if (n < image.drawn) {
    std::fill(image.pixels.begin(), image.pixels.end(), std::uint8_t{255});
    image.drawn = 0;
    image.dirty_rows = std::array<std::uint64_t, 2>{0, image.rows};
  }
  for (std::uint64_t i = image.drawn; i < n; ++i) paint_raster_segment(image, (*segments)[i]);
  image.drawn = n;

  // A new texture receives the whole image, so the dirty rows matter only to one that already
  // exists. If nothing was painted since the last call, the host is not called.
  if (!image.texture) {
    image.texture = host.create_texture(image.cols, image.rows, image.pixels);
    image.host = &host;
  } else if (image.dirty_rows) {
    const auto [r0, r1] = *image.dirty_rows;
    const std::size_t row_bytes = image.cols * 4;
    host.update_rows(*image.texture, r0, image.cols,
                     std::span<const std::uint8_t>(image.pixels.data() + r0 * row_bytes, (r1 - r0) * row_bytes));
  }
  image.dirty_rows.reset();

  // The far edges come from the grid, not from the moves, so that pixels keep their size where the
  // division into cells was truncated.
  const float x1 = image.x0 + image.cell * static_cast<float>(image.cols);
  const float y1 = image.y_top - image.cell * static_cast<float>(image.rows);
  RasterQuad quad;
  quad.texture = *image.texture;
  quad.corners = {Vec3{image.x0, image.y_top, image.z}, Vec3{x1, image.y_top, image.z}, Vec3{x1, y1, image.z},
                  Vec3{image.x0, y1, image.z}};
  return quad;
}

}  // namespace app::sim
