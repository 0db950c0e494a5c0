/*
 * Turns command-line words into options, runs one import on a project that lives only for the
 * call, and builds the JSON by hand. `probe` sets machine, unit and material first, because the
 * import steps take the project as it then stands. It follows one of four routes: tracing, a
 * picture in a laser project, PDF or Illustrator, or the plain dispatch. Each route yields an
 * outcome or an error, and the summary covers the shapes from the outcome's first index on.
 */
#include "tools/import_probe/import_probe.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "app/model/importers/artwork_import.hpp"
#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/import_commands.hpp"
#include "app/model/importers/pdf_import.hpp"
#include "app/model/trace_dialog/trace_dialog.hpp"

namespace quarn_tools::import_probe {

namespace {

std::optional<float> parse_float(std::string_view text) {
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be the number, so "12.5mm" is refused for its leftover "mm".
  // `from_chars` also accepts "inf" and "nan", which the finite check turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || !(value > 0.0f)) {
    return std::nullopt;
  }
  return value;
}

std::string number(float value) {
  // JSON has no form for infinity or NaN, so they become null.
  if (!std::isfinite(value)) return "null";
  char buffer[32];
  // Without a format, `to_chars` writes the shortest text that reads back as the same float, so
  // 5.0 becomes "5".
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
  // The names stand in the order of the geometry variant's alternatives, because the index picks
  // the name directly. A change to the variant needs the same change here.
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
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--inch") {
      options.inch = true;
    } else if (arg == "--material") {
      if (i + 1 >= args.size()) return std::nullopt;
      const std::string& size = args[++i];
      // "24x12.5" splits into 24 and 12.5. "0x5" splits too, but its zero width fails in
      // `parse_float`, which takes positive numbers only.
      const std::size_t x = size.find_first_of("xX");
      if (x == std::string::npos) return std::nullopt;
      const auto w = parse_float(std::string_view(size).substr(0, x));
      const auto h = parse_float(std::string_view(size).substr(x + 1));
      if (!w || !h) return std::nullopt;
      options.material = std::pair{*w, *h};
    } else if (arg.starts_with("--") || !options.file.empty()) {
      // An option without a branch above ends up here, and so does a second file name. Options may
      // stand before or after the file.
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
  namespace im = app::importers;
  std::vector<std::string> operations;
  // Stays empty on the routes that do not count closed outlines, and the key is then left out of
  // the JSON.
  std::optional<std::size_t> closed;
  // The routes sit in a lambda so that each can return its error at once while the JSON for a
  // failure is written in one place.
  const auto outcome = [&]() -> core_types::Result<im::ImportOutcome> {
    if (options.trace) {
      core_types::Result<im::DecodedImage> decoded = im::decode_image(options.file);
      if (!decoded.ok()) {
        const std::string& reason = decoded.message();
        return core_types::make_error(
            im::failure_is_sentence(reason) ? reason : "The picture could not be opened (" + reason + ").");
      }
      const im::GrayImage gray = im::luma8_on_white(*decoded);
      if (gray.width == 0 || gray.height == 0) return core_types::make_error("The picture is empty.");
      namespace td = app::trace_dialog;
      td::TraceDialog dialog = td::open_trace_dialog(
          im::bitmap_trace::TraceImage{gray.pixels, gray.width, gray.height},
          td::placement_from_file(project, gray.width, gray.height), "Picture trace", true, 3);
      auto traced = im::bitmap_trace::trace_outlines(*dialog.full_image, dialog.settings);
      if (!traced.ok()) return traced.error();
      // The trace appends its shapes, so those from this index on are the new ones.
      const std::size_t first = project.drawing().shapes().size();
      td::add_full_trace(project, dialog, std::move(*traced));
      std::size_t count = 0;
      for (std::size_t i = first; i < project.drawing().shapes().size(); ++i) {
        const auto* poly = std::get_if<core::drawing::Polyline>(&project.drawing().shapes()[i].geometry);
        // The check for an empty outline has to come before `front` and `back`, which need at
        // least one point.
        if (poly != nullptr && !poly->points.empty() && poly->points.front() == poly->points.back()) ++count;
      }
      closed = count;
      return im::ImportOutcome{first, project.drawing().shapes().size() - first, false, {}};
    }
    // A picture in a project that is not for a laser does not enter here and goes to the plain
    // dispatch at the end.
    if (im::import_class_of(options.file) == im::ImportClass::raster && options.laser) {
      // The picture job's two steps, one after the other.
      const im::Point centre = im::material_centre(project);
      auto prepared = im::decode_and_prepare_picture(options.file, project.width(), project.height(), centre.x,
                                                     centre.y, nullptr);
      if (!prepared.ok()) return prepared.error();
      app::toolpath_sync::ToolpathStore store;
      auto name = im::install_prepared_raster_laser_toolpath(project, store, 6000, 12000, 1000, true, *prepared);
      if (!name.ok()) return name.error();
      // The store ends with this route, so the operation names are copied out for the JSON.
      for (const auto& [key, toolpath] : store.toolpaths) operations.push_back(toolpath.laser_ui_operation);
      return im::ImportOutcome{0, project.drawing().shapes().size(), true, {}};
    }
    const std::optional<im::ImportClass> kind = im::import_class_of(options.file);
    if (kind == im::ImportClass::pdf || kind == im::ImportClass::illustrator) {
      // The import dispatch itself, with all of its PDF routes.
      app::toolpath_sync::ToolpathStore store;
      app::ui_memory::UiMemory memory;
      im::DeferredRasterFillInstaller svg_rasters;
      im::pdf::MupdfPdfImporter pdf;
      im::PictureImportWorkers pictures;
      im::ImportServices services{project, store, memory, svg_rasters, pdf, pictures, {}};
      const core_types::Status imported = im::dispatch_file_import(services, options.file);
      if (!imported.ok()) return imported.error();
      for (const auto& [key, toolpath] : store.toolpaths) operations.push_back(toolpath.laser_ui_operation);
      std::size_t count = 0;
      for (const core::drawing::Shape& shape : project.drawing().shapes()) {
        const auto* poly = std::get_if<core::drawing::Polyline>(&shape.geometry);
        // More than two points are asked for here, so a polyline of two equal points does not
        // count as closed, while the trace route would count it.
        if (poly != nullptr && poly->points.size() > 2 && poly->points.front() == poly->points.back()) ++count;
      }
      closed = count;
      return im::ImportOutcome{0, project.drawing().shapes().size(), !operations.empty(), {}};
    }
    im::RecordingRasterFillInstaller rasters;
    return im::dispatch_file_import(project, rasters, options.file);
  }();
  if (!outcome.ok()) return "{\"ok\": false, \"message\": " + json_string(outcome.message()) + "}";

  const auto& shapes = project.drawing().shapes();
  std::vector<std::pair<std::string, std::size_t>> kinds;
  // The box starts inside out, from +infinity to -infinity, so that the first shape's box replaces
  // both ends. With no new shapes it stays that way, and the test `min_x <= max_x` below then
  // writes null for the bounds.
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  for (std::size_t i = outcome->first; i < shapes.size(); ++i) {
    const std::string kind = kind_name(shapes[i].geometry);
    // A vector with a linear search keeps the kinds in the order in which they first appear, which
    // a map would sort by name.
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
  // The number 1 goes with a list of toolpath operations. An outcome that reports a raster without
  // such a list gets the value true instead.
  if (!operations.empty()) {
    out += ", \"raster\": 1, \"toolpaths\": [";
    for (std::size_t i = 0; i < operations.size(); ++i) out += (i > 0 ? ", " : "") + json_string(operations[i]);
    out += "]";
  } else if (outcome->raster) {
    out += ", \"raster\": true";
  }
  if (closed) out += ", \"closed\": " + std::to_string(*closed);
  return out + "}";
}

}  // namespace quarn_tools::import_probe
