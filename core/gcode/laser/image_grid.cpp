/*
 * Builds the cell grid that the scan engraves, passing one working grid through orientation,
 * rotation, resampling, adjustment and dithering. Rotation also replaces the bounds and creates a
 * mask of the cells the image covers; the mask is resampled along with the grid so that the two
 * keep matching cell for cell. The corners are painted last, from that mask, because adjustment or
 * dithering could otherwise leave burning cells in them. The order matters: cell counts come from
 * the rotated bounds, and dithering has to see the final cells.
 */
#include "core/gcode/laser/image_grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/shapes/shape_queries.hpp"

namespace core::laser::image_engrave {
namespace {

// Converting a double outside the target's range is undefined in C++, so both ends are cut off
// first. The negated test also sends a NaN to 0.
std::uint32_t saturate_u32(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

// Halves round away from zero, so 127.5 becomes 128; a NaN gives 0 and anything above 255 gives
// 255.
std::uint8_t to_luma(float value) {
  const float r = std::round(value);
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

// Both counts scaled by one factor so that their product stays within the
// cell limit.
std::pair<std::uint32_t, std::uint32_t> within_cell_limit(double columns, double rows) {
  // 16000 x 16000 cells are four times the limit, so the factor is sqrt(1/4) = 0.5 and both counts
  // become 8000. Taking the root shares the cut between the two axes.
  if (columns * rows > kMaxGridCells) {
    const double s = std::sqrt(kMaxGridCells / (columns * rows));
    columns = std::fmax(std::floor(columns * s), 1.0);
    rows = std::fmax(std::floor(rows * s), 1.0);
  }
  return {saturate_u32(columns), saturate_u32(rows)};
}

// Cells lie row after row. The list is taken over as stored and can be shorter than columns x
// rows, so code that reads it has to check the index or the length.
struct Grid {
  std::vector<std::uint8_t> luma;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

// The image turned about its centre into the grid of its rotated bounds,
// bilinearly sampled; `mask` gets 255 inside the image and 0 in the corners.
Grid rotate_into_bounds(const Grid& source, WorldBounds& bounds, float rotation, std::vector<std::uint8_t>& mask) {
  // The lower limit keeps the pixel sizes below above 0, so flat bounds cause no division by zero.
  const float w = std::fmax(std::fabs(bounds[2] - bounds[0]), 0.000001f);
  const float h = std::fmax(std::fabs(bounds[3] - bounds[1]), 0.000001f);
  const std::uint32_t src_w = std::max<std::uint32_t>(source.columns, 1);
  const std::uint32_t src_h = std::max<std::uint32_t>(source.rows, 1);
  const float fw = static_cast<float>(src_w);
  const float fh = static_cast<float>(src_h);
  const float sx = w / fw;
  const float sy = h / fh;
  const float cx = bounds[0] + w / 2.0f;
  const float cy = bounds[1] + h / 2.0f;

  const auto box = core::drawing::raster_image_aabb(bounds[0], bounds[1], w, h, rotation);
  const float box_w = box.max_x - box.min_x;
  const float box_h = box.max_y - box.min_y;
  // The shorter pixel side sets the step, so that turning loses no detail along either axis. A 3 x
  // 2 image with 1 x 1 pixels turned by 45 degrees has a box 3.54 wide and high, which gives 4 x 4
  // cells of 0.88 each.
  const float step = std::min(sx, sy);
  const auto [columns, rows] = within_cell_limit(std::fmax(std::ceil(box_w / step), 1.0f),
                                                 std::fmax(std::ceil(box_h / step), 1.0f));

  // Starts as white and uncovered, which is what cells skipped in the loop keep.
  Grid out{std::vector<std::uint8_t>(std::size_t{columns} * rows, 255), columns, rows};
  mask.assign(out.luma.size(), 0);
  const float theta = rotation * 0.017453292f;
  const float cos_t = std::cos(theta);
  const float sin_t = std::sin(theta);
  const float cell_w = box_w / static_cast<float>(columns);
  const float cell_h = box_h / static_cast<float>(rows);
  const std::size_t n = source.luma.size();
  // Clamping repeats the border pixels for samples in the outer half pixel, where a neighbour
  // index can be -1 or one past the end. Pixels missing from a short list read as white.
  const auto pixel = [&](std::int64_t x, std::int64_t y) -> float {
    x = std::clamp<std::int64_t>(x, 0, src_w - 1);
    y = std::clamp<std::int64_t>(y, 0, src_h - 1);
    const std::size_t k = static_cast<std::size_t>(y) * src_w + static_cast<std::size_t>(x);
    return k < n ? static_cast<float>(source.luma[k]) : 255.0f;
  };
  for (std::uint32_t i = 0; i < rows; ++i) {
    const float py = box.min_y + cell_h * (static_cast<float>(i) + 0.5f) - cy;
    for (std::uint32_t j = 0; j < columns; ++j) {
      const float px = box.min_x + cell_w * (static_cast<float>(j) + 0.5f) - cx;
      // Turns the cell's centre back by the angle to find its place in the source, so each target
      // cell gets exactly one value and no holes appear. The 0.5 is there because pixel k has its
      // centre at k + 0.5. At 90 degrees with w = 3 and sx = 1, a point 1 above the centre gives u
      // = 1.5 + 1 - 0.5 = 2, the rightmost pixel: the right side has turned upwards.
      const float u = (w / 2.0f + cos_t * px + sin_t * py) / sx - 0.5f;
      const float v = (h / 2.0f + cos_t * py - sin_t * px) / sy - 0.5f;
      // The range reaches half a pixel past the outer pixel centres, which is the image's edge.
      // Written as a negation so that a NaN is skipped as well.
      if (!(u >= -0.5f && u <= fw - 0.5f && v >= -0.5f && v <= fh - 0.5f)) continue;
      const float fu_floor = std::floor(u);
      const float fv_floor = std::floor(v);
      const auto iu = static_cast<std::int64_t>(fu_floor);
      const auto iv = static_cast<std::int64_t>(fv_floor);
      const float fu = u - fu_floor;
      const float fv = v - fv_floor;
      const float value = (1.0f - fv) * ((1.0f - fu) * pixel(iu, iv) + fu * pixel(iu + 1, iv)) +
                          fv * ((1.0f - fu) * pixel(iu, iv + 1) + fu * pixel(iu + 1, iv + 1));
      const std::size_t k = std::size_t{i} * columns + j;
      out.luma[k] = to_luma(value);
      mask[k] = 255;
    }
  }
  // Replaced only now, after the old bounds have served for size and centre; the caller counts its
  // scan lines from this box.
  bounds = {box.min_x, box.min_y, box.max_x, box.max_y};
  return out;
}

struct Weight {
  std::uint32_t index;
  float weight;
};

// For each target index, the source indices it overlaps and their shares.
std::vector<std::vector<Weight>> axis_weights(std::uint32_t n, std::uint32_t target) {
  // Source cells per target cell. Going from 3 to 2 gives 1.5: target 0 covers 0 to 1.5 and takes
  // 2/3 of source 0 and 1/3 of source 1, target 1 mirrors that. The shares of one target add up to
  // 1 apart from rounding, so brightness is kept.
  const double f = static_cast<double>(n) / static_cast<double>(target);
  std::vector<std::vector<Weight>> weights(target);
  for (std::uint32_t j = 0; j < target; ++j) {
    const double start = f * j;
    const double end = f * (j + 1.0);
    // The check against n is needed because rounding can push the last end slightly past the
    // source.
    for (auto k = static_cast<std::uint64_t>(std::floor(start)); k < n && static_cast<double>(k) < end; ++k) {
      const double t = std::min(end, k + 1.0) - std::max(start, static_cast<double>(k));
      if (t > 0.0) weights[j].push_back({static_cast<std::uint32_t>(k), static_cast<float>(t / f)});
    }
  }
  return weights;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> image_grid_for_line_interval(const WorldBounds& bounds,
                                                                     std::uint32_t default_columns,
                                                                     std::uint32_t default_rows, float line_interval) {
  // An interval of 0 is how a toolpath without line spacing asks for its own pixel grid.
  if (!(std::isfinite(line_interval) && line_interval > 0.0f)) return {default_columns, default_rows};
  const double interval = line_interval;
  const double columns = std::fmax(
      std::round(std::fabs(static_cast<double>(bounds[2]) - static_cast<double>(bounds[0])) / interval), 1.0);
  const double rows = std::fmax(
      std::round(std::fabs(static_cast<double>(bounds[3]) - static_cast<double>(bounds[1])) / interval), 1.0);
  return within_cell_limit(columns, rows);
}

// Works along X first and then along Y, which needs far fewer products than weighing whole
// rectangles. Rounding happens once, at the very end: a row of 0, 255, 0 narrowed to one cell
// gives 85.
std::vector<std::uint8_t> resample_luma_area(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> luma, std::uint32_t target_width,
                                             std::uint32_t target_height) {
  const std::uint32_t w = std::max<std::uint32_t>(width, 1);
  const std::uint32_t h = std::max<std::uint32_t>(height, 1);
  const std::uint32_t tw = std::max<std::uint32_t>(target_width, 1);
  const std::uint32_t th = std::max<std::uint32_t>(target_height, 1);
  // The length check protects the unchecked reads below. A list that is too short comes back with
  // its own length, not the target's.
  if (luma.size() < std::uint64_t{w} * h || (w == tw && h == th)) {
    return std::vector<std::uint8_t>(luma.begin(), luma.end());
  }
  const auto across = axis_weights(w, tw);
  const auto down = axis_weights(h, th);

  // Each source row narrowed to the target width, kept unrounded.
  std::vector<float> narrowed(std::size_t{h} * tw);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* src = luma.data() + y * w;
    float* dst = narrowed.data() + y * tw;
    for (std::size_t j = 0; j < tw; ++j) {
      float sum = 0.0f;
      for (const Weight& wt : across[j]) sum += wt.weight * static_cast<float>(src[wt.index]);
      dst[j] = sum;
    }
  }
  std::vector<std::uint8_t> out(std::size_t{tw} * th);
  std::vector<float> row(tw);
  for (std::size_t i = 0; i < th; ++i) {
    // The buffer is shared by all target rows and must be cleared before each sum.
    std::fill(row.begin(), row.end(), 0.0f);
    for (const Weight& wt : down[i]) {
      const float* src = narrowed.data() + std::size_t{wt.index} * tw;
      for (std::size_t j = 0; j < tw; ++j) row[j] += wt.weight * src[j];
    }
    for (std::size_t j = 0; j < tw; ++j) out[i * tw + j] = to_luma(row[j]);
  }
  return out;
}

PreparedImageGrid prepare_image_grid(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> luma,
                                     const WorldBounds& bounds, const ImageGridOptions& options) {
  Grid grid;
  // Four quarter turns equal none, so only the low two bits are tested. The bounds are not swapped
  // for a turn: they are taken to be those of the image as it already lies.
  if ((options.quarter_turns & 3) != 0 || options.mirror) {
    auto oriented = core::drawing::orient_raster_luma(width, height, luma, options.quarter_turns, options.mirror);
    grid = {std::move(oriented.luma), oriented.width, oriented.height};
  } else {
    grid = {std::vector<std::uint8_t>(luma.begin(), luma.end()), width, height};
  }

  WorldBounds grid_bounds = bounds;
  std::vector<std::uint8_t> mask;
  const bool rotated = options.rotation != 0.0f;
  if (rotated) grid = rotate_into_bounds(grid, grid_bounds, options.rotation, mask);

  // Uses the bounds after rotation, so the interval holds for the enclosing box, not for the sides
  // of the tilted image.
  const auto [columns, rows] =
      image_grid_for_line_interval(grid_bounds, grid.columns, grid.rows, options.line_interval);
  if (columns != grid.columns || rows != grid.rows) {
    grid.luma = resample_luma_area(grid.columns, grid.rows, grid.luma, columns, rows);
    // Both calls need the old counts, so these may be updated only afterwards. Averaging turns the
    // mask into a degree of coverage from 0 to 255.
    if (rotated) mask = resample_luma_area(grid.columns, grid.rows, mask, columns, rows);
    grid.columns = columns;
    grid.rows = rows;
  }

  const auto& adjust = options.adjust;
  if (adjust.brightness != 0.0f || adjust.contrast != 0.0f || adjust.sharpen != 0.0f) {
    grid.luma = adjust.apply(grid.columns, grid.rows, grid.luma);
  }

  PreparedImageGrid out;
  out.bounds = grid_bounds;
  out.columns = grid.columns;
  out.rows = grid.rows;
  std::uint8_t background = 255;
  // A dithered grid already contains invert, gamma and threshold, so the scan is given neutral
  // values. Without a bitmap the grey cells go on together with the options for the scan to apply.
  if (auto bitmap = image_dither::dither_luma(grid.columns, grid.rows, grid.luma, options.dither, options.invert,
                                              options.gamma, options.threshold)) {
    out.luma = std::move(*bitmap);
    out.gamma = 1.0f;
    out.threshold = 0.0f;
    out.invert = false;
  } else {
    out.luma = std::move(grid.luma);
    out.gamma = options.gamma;
    out.threshold = options.threshold;
    out.invert = options.invert;
    // With invert the luma is the darkness itself, so the value that does not burn is 0, not 255.
    background = options.invert ? 0 : 255;
  }

  // Rotated corners never burn.
  const std::size_t n = std::min(mask.size(), out.luma.size());
  for (std::size_t k = 0; k < n; ++k) {
    // A cell half covered by the image averages 127.5, is rounded to 128 and so keeps its value;
    // anything less becomes background.
    if (mask[k] < 128) out.luma[k] = background;
  }
  return out;
}

}  // namespace core::laser::image_engrave
