/*
 * Rewrites the X and Y words of laser G-code so that a stored body follows a rectangle that moved
 * or changed size. Both text functions return early with a plain copy when nothing moves, and
 * otherwise pass a coordinate mapping to one shared scanner of lines and words. The drag sync
 * picks the laser toolpaths tied to a single raster image and remaps each body from the stored
 * rectangle to the image's present one. The stored rectangle is the base for the next remap, so it
 * must be replaced whenever the body is.
 */
#include "app/model/toolpath_model/laser_raster_body.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <optional>
#include <system_error>

namespace app::toolpath_model {

namespace {

std::string_view trim_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// from_chars accepts no leading plus, so one is removed first. The number must fill the whole
// text: "10.5" is read, while "abc", "nan" and the overflowing "1e400" give nothing.
std::optional<double> read_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// to_chars ignores the locale, so the decimal separator stays a point, as G-code needs.
void append_fixed3(std::string& out, double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
  if (ec == std::errc()) out.append(buffer, end);
}

// The body with the number of every X and Y word (a letter and a decimal
// number between blanks) replaced by `moved(is_x, value)` with three
// decimals; words joined by one space, every line ended by a line feed. A
// word whose new value is not finite stays as written.
template <class Moved>
std::string with_moved_xy(std::string_view body, const Moved& moved) {
  std::string out;
  out.reserve(body.size() + body.size() / 8);
  std::size_t start = 0;
  while (start < body.size()) {
    // Without a further line feed find returns npos, which min turns into the body's end; start
    // then passes the size and the loop stops.
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = trim_cr(body.substr(start, end - start));
    start = end + 1;
    bool first_word = true;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && is_space(line[i])) ++i;
      if (i == line.size()) break;
      std::size_t j = i;
      while (j < line.size() && !is_space(line[j])) ++j;
      const std::string_view word = line.substr(i, j - i);
      i = j;
      if (!first_word) out.push_back(' ');
      first_word = false;
      // The scan stopped at a non-blank character, so the word holds at least one character here.
      const char letter = word.front();
      const bool axis = letter == 'X' || letter == 'Y' || letter == 'x' || letter == 'y';
      const std::optional<double> v = axis && word.size() > 1 ? read_decimal(word.substr(1)) : std::nullopt;
      // The 0.0 only fills the gap when no number was read; it is never written, because v is
      // tested again below.
      const double value = v ? moved(letter == 'X' || letter == 'x', *v) : 0.0;
      if (v && std::isfinite(value)) {
        out.push_back(letter == 'X' || letter == 'x' ? 'X' : 'Y');
        append_fixed3(out, value);
      } else {
        out.append(word);
      }
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace

std::string remap_laser_raster_body_to_bounds(std::string_view body, const std::array<float, 4>& old_bounds,
                                              const std::array<float, 4>& new_bounds) {
  // Widening to double before subtracting keeps the difference from being rounded to float.
  const double old_w = static_cast<double>(old_bounds[2]) - old_bounds[0];
  const double old_h = static_cast<double>(old_bounds[3]) - old_bounds[1];
  const double new_w = static_cast<double>(new_bounds[2]) - new_bounds[0];
  const double new_h = static_cast<double>(new_bounds[3]) - new_bounds[1];
  // The floor of 1e-9 prevents a division by zero: two rectangles of zero width give a scale of 1.
  const double sx = std::max(new_w, 1e-9) / std::max(old_w, 1e-9);
  const double sy = std::max(new_h, 1e-9) / std::max(old_h, 1e-9);
  const double dx = static_cast<double>(new_bounds[0]) - old_bounds[0];
  const double dy = static_cast<double>(new_bounds[1]) - old_bounds[1];
  const bool unscaled = std::fabs(sx - 1.0) < 1e-9 && std::fabs(sy - 1.0) < 1e-9;
  if (unscaled && std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) return std::string(body);

  return with_moved_xy(body, [&](bool is_x, double v) {
    if (unscaled) return v + (is_x ? dx : dy);
    // Scales about the minimum corner: from 0..100 to 10..210 sx is 2, so X10 becomes 10 + 2 * (10
    // - 0) = 30.
    return is_x ? new_bounds[0] + sx * (v - old_bounds[0]) : new_bounds[1] + sy * (v - old_bounds[1]);
  });
}

std::string move_laser_body(std::string_view body, double dx, double dy) {
  if (dx == 0.0 && dy == 0.0) return std::string(body);
  return with_moved_xy(body, [&](bool is_x, double v) { return v + (is_x ? dx : dy); });
}

void sync_raster_image_toolpaths_after_drag(std::span<const core::drawing::Shape> shapes,
                                            toolpath_sync::ToolpathStore& store) {
  toolpath_model::ToolpathMap& toolpaths = store.toolpaths.edit();
  for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it) {
    toolpath_model::Toolpath& toolpath = it.value();
    if (!toolpath.is_laser() || !toolpath.laser_raster_preview || toolpath.shape_indices.size() != 1) continue;
    const std::uint64_t index = toolpath.shape_indices.front();
    if (index >= shapes.size()) continue;
    const auto* image = std::get_if<core::drawing::RasterImage>(&shapes[index].geometry);
    if (image == nullptr) continue;
    const std::array<float, 4> bounds{image->min_x, image->min_y, image->min_x + image->width,
                                      image->min_y + image->height};
    // Without a stored rectangle there is nothing to map from, so the body stays and the present
    // rectangle is only recorded.
    if (toolpath.laser_raster_world_bounds) {
      const std::array<float, 4>& old = *toolpath.laser_raster_world_bounds;
      bool same = true;
      for (std::size_t k = 0; k < 4; ++k) same = same && std::fabs(static_cast<double>(old[k]) - bounds[k]) < 1e-9;
      if (same) continue;
      // `old` refers to the stored bounds themselves, so the remap has to run before they are
      // overwritten below.
      toolpath.gcode = core_types::SharedText(remap_laser_raster_body_to_bounds(toolpath.gcode.view(), old, bounds));
    }
    toolpath.laser_raster_world_bounds = bounds;
  }
}

}  // namespace app::toolpath_model
