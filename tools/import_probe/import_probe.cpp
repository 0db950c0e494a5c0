#include "tools/import_probe/import_probe.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "app/model/importers/artwork_import.hpp"

namespace quarn_tools::import_probe {

namespace {

std::optional<float> parse_float(std::string_view text) {
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || !(value > 0.0f)) {
    return std::nullopt;
  }
  return value;
}

std::string number(float value) {
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "null";
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out += hex[(c >> 4) & 15];
          out += hex[c & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string kind_name(const core::drawing::ShapeGeometry& geometry) {
  static constexpr const char* kNames[] = {"square", "circle",   "ellipse",      "polygon", "polyline", "arc",
                                           "joined_path", "text", "raster_image", "model_3d", "region"};
  return kNames[geometry.index()];
}

}  // namespace

std::optional<Options> parse_arguments(const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--laser") {
      options.laser = true;
    } else if (arg == "--inch") {
      options.inch = true;
    } else if (arg == "--material") {
      if (i + 1 >= args.size()) return std::nullopt;
      const std::string& size = args[++i];
      const std::size_t x = size.find_first_of("xX");
      if (x == std::string::npos) return std::nullopt;
      const auto w = parse_float(std::string_view(size).substr(0, x));
      const auto h = parse_float(std::string_view(size).substr(x + 1));
      if (!w || !h) return std::nullopt;
      options.material = std::pair{*w, *h};
    } else if (arg.starts_with("--") || !options.file.empty()) {
      return std::nullopt;
    } else {
      options.file = arg;
    }
  }
  if (options.file.empty()) return std::nullopt;
  return options;
}

std::string probe(const Options& options) {
  core::project_store::Project project;
  if (options.laser) project.machine_type = core_types::machine::MachineType::LaserCutter;
  if (options.inch) project.unit = core_types::units::Unit::Inch;
  if (options.material) {
    project.width() = options.material->first;
    project.height() = options.material->second;
  }
  app::importers::RecordingRasterFillInstaller rasters;
  const auto outcome = app::importers::dispatch_file_import(project, rasters, options.file);
  if (!outcome.ok()) return "{\"ok\": false, \"message\": " + json_string(outcome.message()) + "}";

  const auto& shapes = project.drawing().shapes();
  std::vector<std::pair<std::string, std::size_t>> kinds;
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  for (std::size_t i = outcome->first; i < shapes.size(); ++i) {
    const std::string kind = kind_name(shapes[i].geometry);
    const auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
    if (it == kinds.end()) kinds.push_back({kind, 1});
    else ++it->second;
    const auto box = shapes[i].bounding_box();
    min_x = std::min(min_x, box.min_x);
    min_y = std::min(min_y, box.min_y);
    max_x = std::max(max_x, box.max_x);
    max_y = std::max(max_y, box.max_y);
  }
  std::string out = "{\"ok\": true, \"shapes\": " + std::to_string(shapes.size() - outcome->first) + ", \"kinds\": {";
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) out += ", ";
    out += json_string(kinds[i].first) + ": " + std::to_string(kinds[i].second);
  }
  out += "}, \"bounds\": ";
  if (min_x <= max_x) {
    out += "[" + number(min_x) + ", " + number(min_y) + ", " + number(max_x) + ", " + number(max_y) + "]";
  } else {
    out += "null";
  }
  if (outcome->raster) out += ", \"raster\": true";
  return out + "}";
}

}  // namespace quarn_tools::import_probe
