/*
 * Turns a stored laser image into the text of its G-code. The driver filters out toolpaths that
 * are no image engraving, has the grid prepared, copies the values the scan still has to apply,
 * and makes one body that it repeats for each pass. Inside a body the scan pushes motions into a
 * writer that lags one behind, since a dark stretch can become a rapid only once the motion after
 * it is known. The writer must therefore be finished after the scan and before M5 is added, or the
 * last motion would be lost.
 */
#include "core/gcode/laser/image_engrave.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/gcode/text/gcode.hpp"
#include "core/gcode/laser/overscan.hpp"
#include "core/gcode/text/work_limits.hpp"

namespace core::laser::image_engrave {
namespace {

// Y tolerance in project units, far below the 0.001 step of the written coordinates.
constexpr float kSameY = 0.000001f;
constexpr float kSameFeed = 0.001f;

void append_3(std::string& out, float value) { core::gcode::gcode::append_length(out, value, 3); }

// 24 characters hold the 20 digits of the largest 64-bit value, so the conversion cannot run out
// of room and its error code is not looked at.
void append_uint(std::string& out, std::uint64_t value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

// Writes motions as they arrive, one behind, so that each can be weighed
// against the motion before it (as written) and the one after it.
class BodyWriter final : public MotionSink {
 public:
  // The string is held by reference and must outlive the writer; the caller goes on appending to
  // it after finish().
  BodyWriter(std::string& out, float gap, float travel_feed) : out_(out), gap_(gap), travel_feed_(travel_feed) {}

  // Decides about the motion held back, not the one passed in. With a gap of 1, a power-0 cut from
  // X1 to X2 waits until the burning cut to X3 arrives; the cut to X1 was burning too, so it goes
  // out as "G0 X2.000".
  void add(const LaserMotion& motion) override {
    if (has_pending_) {
      // The pending motion is changed before it is written, so written_ remembers a rapid. A dark
      // stretch that arrives as two motions stays a cut: the first has no burning successor, the
      // second no burning predecessor.
      if (gap_ > 0.0f && has_written_ && skips_a_gap(pending_, motion)) {
        pending_.rapid = true;
        pending_.power = 0;
        pending_.feed = travel_feed_;
      }
      write(pending_);
    }
    pending_ = motion;
    has_pending_ = true;
  }

  // The last motion is never turned into a rapid.
  void finish() {
    if (has_pending_) write(pending_);
    has_pending_ = false;
  }

 private:
  static bool burns(const LaserMotion& m) { return !m.rapid && m.power != 0; }

  // The length counts from exactly gap_ upwards. A change of row moves in Y and so never
  // qualifies, however long it is.
  bool skips_a_gap(const LaserMotion& m, const LaserMotion& next) const {
    return !m.rapid && m.power == 0 && std::fabs(m.end_y - m.start_y) <= kSameY &&
           std::fabs(m.end_x - m.start_x) >= gap_ && burns(written_) && burns(next);
  }

  // Leaves out Y and F on cuts that would repeat the last written value, relying on the controller
  // to keep them. Rapids always name both axes, and they update last_y_ too, so a cut that follows
  // on the same line needs no Y.
  void write(const LaserMotion& m) {
    const bool first = !has_written_;
    if (m.rapid) {
      out_ += "G0 X";
      append_3(out_, m.end_x);
      out_ += " Y";
      append_3(out_, m.end_y);
      out_ += " S0";
      last_y_ = m.end_y;
    } else {
      out_ += "G1 X";
      append_3(out_, m.end_x);
      // The first line must carry Y even at Y0, because last_y_ starts at 0 without the machine
      // having been sent there.
      if (first || std::fabs(m.end_y - last_y_) > kSameY) {
        out_ += " Y";
        append_3(out_, m.end_y);
        last_y_ = m.end_y;
      }
      out_ += " S";
      append_uint(out_, m.power);
    }
    // A rapid leaves its travel feed in force, so the cut after it differs from last_feed_ and
    // states its own feed again: F3000.000 on the G0, then F1000.000 on the next G1.
    if (first || std::fabs(m.feed - last_feed_) > kSameFeed) {
      out_ += " F";
      append_3(out_, m.feed);
      last_feed_ = m.feed;
    }
    out_ += '\n';
    written_ = m;
    has_written_ = true;
  }

  std::string& out_;
  float gap_;
  float travel_feed_;
  LaserMotion pending_;
  bool has_pending_ = false;
  LaserMotion written_;
  bool has_written_ = false;
  // The Y last put into the text, not the last motion's end, so steps too small to be written add
  // up until they pass the tolerance.
  float last_y_ = 0.0f;
  float last_feed_ = 0.0f;
};

}  // namespace

// The counts raised to at least 1 serve the header and the size estimate alone; the scan gets the
// grid as it is, so a 0x0 grid is announced as 1x1 px and still yields no motion.
std::string generate_laser_image_gcode_in_bounds_from_luma(const RasterScanGrid& grid,
                                                            const ImageBodySettings& settings) {
  const std::uint64_t columns = std::max<std::uint32_t>(grid.columns, 1);
  const std::uint64_t rows = std::max<std::uint32_t>(grid.rows, 1);
  std::string out;
  // Only a hint of 1.8 bytes a cell, capped so that the total never asks for more than 256 MiB up
  // front; longer text simply grows the string.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(columns * rows * 18 / 10, 268'435'236)) + 220);

  out += "(Image engrave: ";
  append_uint(out, columns);
  out += 'x';
  append_uint(out, rows);
  out += " px, size ";
  append_3(out, grid.bounds[2] - grid.bounds[0]);
  out += 'x';
  append_3(out, grid.bounds[3] - grid.bounds[1]);
  if (settings.scan.overscan > 0.0f) {
    out += ", overscan=";
    append_3(out, settings.scan.overscan);
  }
  out += ")\n";
  out += settings.dynamic_power ? "M4 S0\n" : "M3 S0\n";

  BodyWriter writer(out, settings.fast_travel_gap, settings.scan.travel_feed);
  scan_raster_motions(grid, settings.scan, writer);
  writer.finish();
  out += "M5\n";
  return out;
}

// An empty result means that the toolpath is no image engraving. A refusal over too many passes is
// a filled result that holds just the skipped line.
std::optional<std::string> try_generate_laser_bitmap_toolpath_gcode_in(const project_store::Toolpath& toolpath,
                                                                       core_types::units::Unit unit) {
  const auto* laser = std::get_if<project_store::LaserParams>(&toolpath.params);
  if (laser == nullptr) return std::nullopt;
  if (toolpath.laser_ui_operation &&
      (*toolpath.laser_ui_operation == "Raster Engrave" || *toolpath.laser_ui_operation == "Fill")) {
    return std::nullopt;
  }
  if (!toolpath.laser_raster_image || !toolpath.laser_raster_world_bounds) return std::nullopt;

  // Every pass repeats the whole body: refuse a count that could not be
  // written before the image is prepared, and one that the body's length
  // makes too long after.
  namespace limits = core::gcode::work_limits;
  const std::uint32_t passes = std::max<std::uint32_t>(laser->passes, 1);
  const auto too_many_passes = [] {
    return limits::skipped_line(
        limits::too_much_work("engraving", limits::kMaxBodyLines, "lines", "the number of passes"));
  };
  if (passes > limits::kMaxBodyLines) return too_many_passes();

  const bool inch = unit == core_types::units::Unit::Inch;
  const float overscan = overscan::raster_overscan_distance(toolpath, *laser, unit);

  ImageGridOptions options;
  options.rotation = toolpath.laser_raster_rotation;
  // Without a raster operation the interval is 0, which keeps the image's own columns and rows.
  const auto* raster = std::get_if<core_types::machine::RasterEngrave>(&laser->operation);
  options.line_interval = raster != nullptr ? raster->line_spacing : 0.0f;
  options.adjust = toolpath.laser_image_adjust;
  options.gamma = toolpath.laser_image_gamma;
  options.threshold = toolpath.laser_image_white_threshold;
  options.dither = toolpath.laser_image_dither;
  options.quarter_turns = toolpath.laser_raster_quarter_turns;
  options.mirror = toolpath.laser_raster_mirrored;
  options.invert = toolpath.laser_image_invert;
  const auto& image = *toolpath.laser_raster_image;
  const auto prepared =
      prepare_image_grid(image.width(), image.height(), image.luma(), *toolpath.laser_raster_world_bounds, options);

  ImageBodySettings settings;
  settings.scan.max_power_value = std::max<std::uint32_t>(laser->max_power_value, 1);
  // Gamma, threshold and invert come from the prepared grid, not the toolpath: a dithered grid has
  // them worked in already, and the toolpath's values would apply them twice.
  settings.scan.invert = prepared.invert;
  settings.scan.power_percent = laser->power;
  settings.scan.gamma = prepared.gamma;
  settings.scan.threshold = prepared.threshold;
  settings.scan.cut_feed = laser->cut_speed;
  settings.scan.travel_feed = laser->travel_speed;
  settings.scan.overscan = overscan;
  settings.dynamic_power = laser->dynamic_power;
  if (toolpath.laser_image_fast_travel) {
    // At least 5 mm, and never less than both overscans of a gap.
    settings.fast_travel_gap = std::fmax(inch ? 0.19685039f : 5.0f, 2.0f * std::fmax(overscan, 0.0f));
  }
  std::string body = generate_laser_image_gcode_in_bounds_from_luma(
      {prepared.columns, prepared.rows, prepared.luma, prepared.bounds}, settings);
  if (!body.empty() && body.back() != '\n') body += '\n';

  if (passes > 1) {
    // The extra line is the "(Pass i of n)" comment: a 9-line body counts as 10. Dividing the
    // limit by the passes gives the same answer as multiplying, with no overflow.
    const auto lines_per_pass = static_cast<std::uint64_t>(std::count(body.begin(), body.end(), '\n')) + 1;
    if (lines_per_pass > limits::kMaxBodyLines / passes) return too_many_passes();
  }

  std::string text;
  if (laser->air_assist) text += "M8\n";
  if (passes == 1) {
    text += body;
  } else {
    // 32 bytes is the longest pass line, with two ten-digit numbers and its line break; the last 4
    // leave room for M9.
    text.reserve(text.size() + (body.size() + 32) * passes + 4);
    for (std::uint32_t i = 1; i <= passes; ++i) {
      text += "(Pass ";
      append_uint(text, i);
      text += " of ";
      append_uint(text, passes);
      text += ")\n";
      text += body;
    }
  }
  if (laser->air_assist) text += "M9\n";
  return text;
}

}  // namespace core::laser::image_engrave
