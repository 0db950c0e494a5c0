/*
 * Turns the visible paths of an SVG into project shapes, or hands an embedded picture to the
 * installer when the paths yield none. for_each_contour cuts a path into subpaths, add_contour
 * classifies them into an ImportBatch, and the batch is scaled or placed as a whole before it is
 * appended. Files and in-memory text are walked straight from their source through BatchSink,
 * while the tree functions recurse over SvgNode values already built; both routes meet in
 * add_contour. A file import has two halves, a read that leaves the project unchanged and a store
 * that appends, so the vector group must be settled between them.
 */
#include "app/model/importers/svg_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/svg_geometry.hpp"
#include "core_types/outside_file.hpp"
#include "core_types/units.hpp"

namespace app::importers {

using core::project_store::Project;
using svg_document::PathStep;
using svg_document::StepKind;
using svg_document::SvgNode;
namespace sg = svg_geometry;

namespace {

// add_contour passes this on whatever the entry point, so a file, an icon and a parsed tree have
// their curves sampled alike.
constexpr int kSamplesPerCurve = 8;

// The cast to unsigned char comes first because plain char may be signed: byte 0xFF would
// otherwise widen to 0xFFFFFFFF and swamp the other bytes. Bytes 00 00 02 80 give 2 * 256 + 128 =
// 640. Nothing here checks the range, so the caller must know that at + 3 lies inside `b`.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
// Highest byte first: 01 40 gives 256 + 64 = 320. Needs at + 1 inside `b`.
std::uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1]));
}
// Lowest byte first: 20 01 gives 32 + 256 = 288. Needs at + 1 inside `b`.
std::uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
// Joins the two halves, lower one first, and reads the result as signed: FB FF FF FF is
// 0xFFFFFFFB, which is -5.
std::int32_t le32s(std::string_view b, std::size_t at) {
  return static_cast<std::int32_t>(le16(b, at) | (le16(b, at + 2) << 16));
}

// SVG y grows downwards and importer y upwards, so y is mirrored in the document height: in a
// document 96 high, y 0 becomes 96 and y 96 becomes 0. The difference is taken in double and
// narrowed once.
Point to_importer(Point p, double height) { return {p.x, static_cast<float>(height - p.y)}; }

// Hands each subpath of the path to `take` as a contour in importer
// coordinates, lent from the steps themselves: a subpath is the run of
// drawing steps after a move, up to the next move or close.
template <class Take>
void for_each_contour(std::span<const PathStep> steps, double height, Take&& take) {
  // True between a move and the step that ends its subpath. After a close, nothing is gathered
  // until the next move, so a subpath has to be introduced by one.
  bool building = false;
  std::size_t first = 0;
  Point start;
  // `end` is exclusive. For move, line, line, close, `first` is 1 and the close stands at 3, which
  // lends the two lines. With no subpath open it does nothing, so a close followed by a move does
  // not hand over the same run twice.
  const auto finish = [&](std::size_t end, bool closed) {
    if (!building) return;
    take(sg::StepContour{steps.subspan(first, end - first), start, closed, height});
    building = false;
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PathStep& step = steps[i];
    if (step.kind == StepKind::move) {
      // The previous subpath must be handed over before `start` and `first` are overwritten; a
      // move ends it without closing it.
      finish(i, false);
      // The start is converted here while the steps are lent unconverted, which is why the contour
      // carries the height as well.
      start = to_importer(step.points[0], height);
      first = i + 1;
      building = true;
    } else if (step.kind == StepKind::close) {
      finish(i, true);
    }
  }
  // Ends a subpath that runs to the end of the path; after a final close there is none open and
  // this does nothing.
  finish(steps.size(), false);
}

// Joined paths are gathered without their orientation: whoever takes the
// batch moves them (which finds it) or orients them where they are.
void add_contour(ImportBatch& batch, const sg::StepContour& contour) {
  // A move followed at once by a close also arrives here without steps and is dropped.
  if (contour.steps.empty()) return;  // a lone move: a point, not a shape
  sg::Classification result = sg::classify_svg_contour(contour, kSamplesPerCurve, false);
  if (auto* circle = std::get_if<sg::CircleResult>(&result)) {
    // Written as a negated comparison so that a radius that is not a number is dropped too;
    // `radius <= 0` would let it through.
    if (!(circle->radius > 0.0f)) return;
    core::drawing::Circle g;
    g.center_x = circle->center.x;
    g.center_y = circle->center.y;
    g.radius = circle->radius;
    g.start_point_index = circle->start_index;
    g.use_diameter = false;
    batch.add_geometry(g);
  } else if (auto* joined = std::get_if<sg::JoinedPathResult>(&result)) {
    if (joined->segments.empty()) return;
    core::drawing::JoinedPath g;
    g.segments = std::move(joined->segments);
    g.closed = joined->closed;
    g.clockwise = joined->clockwise;
    batch.add_unoriented_path(std::move(g));
  } else {
    // Whatever is neither circle nor joined path must be a polyline: std::get throws on another
    // alternative, so a new result type needs a branch of its own above.
    auto& polyline = std::get<sg::PolylineResult>(result);
    batch.add_polyline(std::move(polyline.points));
  }
}

// Project units per SVG user unit, at 96 user units to the inch: 25.4 / 96 = 0.2646 for
// millimetres and 1 / 96 = 0.0104 for inches.
float unit_factor(const Project& project) {
  return project.unit == core_types::units::Unit::Millimeter ? core_types::units::kMillimetresPerInch<float> / 96.0f
                                                             : 1.0f / 96.0f;
}

// The search runs before the machine is looked at, so a project that is not for a laser hears that
// pictures are unsupported only if there was a usable one; otherwise it hears that there was
// nothing to import. Success is true, which callers return as their own answer.
core_types::Result<bool> raster_fallback(Project& project, RasterFillInstaller& rasters,
                                         const std::vector<SvgNode>& nodes) {
  std::optional<EmbeddedRaster> best;
  walk_vdoc_nodes_for_embedded_raster(nodes, best);
  if (!best) return core_types::Error(std::string(kSvgNothingToImport));
  if (project.machine_type != core_types::machine::MachineType::LaserCutter) {
    return core_types::Error(std::string(kSvgRasterInRouterProject));
  }
  const core_types::Status installed = rasters.install(project, *best);
  if (!installed.ok()) return installed.error();
  return true;
}

// The prefix sets failures in the SVG text apart from failures to read the file, which carry one
// of their own.
core_types::Result<svg_document::SvgSource> parse(std::string_view bytes) {
  auto source = svg_document::SvgSource::read(bytes);
  if (!source.ok()) return core_types::Error("SVG parse error: " + source.message());
  return source;
}

// Takes the string over, so the caller moves its text in and must be done with it by then.
core_types::Result<svg_document::SvgSource> parse_owned(std::string text) {
  auto source = svg_document::SvgSource::read_owned(std::move(text));
  if (!source.ok()) return core_types::Error("SVG parse error: " + source.message());
  return source;
}

// Fits the batch into 96% of the material, enlarging small artwork too,
// and centres it; a batch it cannot fit keeps its place.
void fit_to_material(const Project& project, ImportBatch& batch) {
  const auto [min_x, min_y, max_x, max_y] = import_shapes_extent(batch.shapes());
  // An extent whose minimum exceeds its maximum has no size to fit.
  if (min_x > max_x || min_y > max_y) return;
  const float w = max_x - min_x;
  const float h = max_y - min_y;
  // The floor keeps the divisions below from giving a zero or negative factor when the project has
  // no material size.
  const float material_w = std::max(project.width(), 1e-9f);
  const float material_h = std::max(project.height(), 1e-9f);
  std::optional<float> factor;
  if (w > 1e-6f) factor = 0.96f * material_w / w;
  if (h > 1e-6f) factor = factor ? std::min(*factor, 0.96f * material_h / h) : 0.96f * material_h / h;
  // The negated comparison turns away a factor that is not a number as well as one that has sunk
  // to zero.
  if (!factor || !(*factor > 0.0f) || !std::isfinite(*factor)) return;
  const Point target = material_centre(project);
  batch.scale_translate((min_x + max_x) / 2.0f, (min_y + max_y) / 2.0f, *factor, target.x, target.y);
}

// A group's own visibility is not consulted, because a visible path may sit inside a hidden group;
// the flag on the path decides. Nodes that are neither group nor path add nothing.
void walk_node_into_batch(ImportBatch& batch, const SvgNode& node, double height) {
  if (const auto* group = std::get_if<svg_document::SvgGroup>(&node.value)) {
    for (const SvgNode& child : group->children) walk_node_into_batch(batch, child, height);
    return;
  }
  const auto* path = std::get_if<svg_document::SvgPath>(&node.value);
  if (path == nullptr || !path->visible) return;
  for_each_contour(path->steps, height, [&](const sg::StepContour& c) { add_contour(batch, c); });
}

// Follows the same rule as walk_node_into_batch. The count serves to reserve space and is an
// estimate: a path with three subpaths counts once but can give three shapes.
std::size_t count_visible_paths(const std::vector<SvgNode>& nodes) {
  std::size_t count = 0;
  for (const SvgNode& node : nodes) {
    if (const auto* group = std::get_if<svg_document::SvgGroup>(&node.value)) {
      count += count_visible_paths(group->children);
    } else if (const auto* path = std::get_if<svg_document::SvgPath>(&node.value)) {
      if (path->visible) ++count;
    }
  }
  return count;
}

ImportBatch tree_batch(const Project& project, const svg_document::SvgDocumentData& document,
                       std::uint32_t vector_group_id, const std::string& import_name) {
  ImportBatch batch(project, import_name, vector_group_id);
  batch.reserve(count_visible_paths(document.nodes));
  for (const SvgNode& node : document.nodes) walk_node_into_batch(batch, node, document.height);
  return batch;
}

// Makes the shapes of each visible path as the walk meets it, as walking
// the document's tree would, and keeps the pictures for the raster search.
class BatchSink final : public svg_document::SvgSink {
 public:
  // Keeps references to the batch and to `stop`, so both must outlive the sink. The empty function
  // that walk_into defaults to lives until that call ends, which is long enough.
  BatchSink(ImportBatch& batch, double height, const std::function<bool()>& stop)
      : batch_(batch), height_(height), stop_(stop) {}

  // path() tests `visible` all the same, so a hidden path that is passed anyway still adds no
  // shape.
  bool wants_hidden_paths() const override { return false; }
  void path(std::span<const PathStep> steps, bool visible) override {
    if (!visible || stopped) return;
    // Asked every few thousand paths; once stopped, the rest of the walk
    // passes its paths by.
    if (stop_ && ++paths_since_asked >= kPathsBetweenStopChecks) {
      paths_since_asked = 0;
      if (stop_()) {
        stopped = true;
        return;
      }
    }
    for_each_contour(steps, height_, [&](const sg::StepContour& c) { add_contour(batch_, c); });
  }
  // Kept whether visible or not; walk_vdoc_nodes_for_embedded_raster skips the hidden ones.
  void image(svg_document::SvgImage image) override { images.push_back({std::move(image)}); }
  void too_deep() override { ++too_deep_count; }
  void arc_overflow() override { ++arc_overflow_count; }
  // The enumerator's value is the index and is not checked, so `uses_left_out` must have as many
  // places as UseLeftOut has values.
  void use_left_out(svg_document::UseLeftOut why) override { ++uses_left_out[static_cast<std::size_t>(why)]; }

  std::vector<SvgNode> images;
  std::size_t too_deep_count = 0;
  std::size_t arc_overflow_count = 0;
  std::array<std::size_t, 4> uses_left_out{};  // by UseLeftOut
  bool stopped = false;

 private:
  // The first question comes at the 4096th visible path, before its shapes are made. Hidden paths
  // are not counted, and without a `stop` nothing is.
  static constexpr std::size_t kPathsBetweenStopChecks = 4096;
  ImportBatch& batch_;
  double height_;
  const std::function<bool()>& stop_;
  std::size_t paths_since_asked = 0;
};

// Walks the document into the batch and returns its pictures; the parsed
// document is let go on return, so that its memory can serve the shapes
// stored next.
std::vector<SvgNode> walk_into(svg_document::SvgSource source, ImportBatch& batch,
                               const std::function<bool()>& stop = {}, bool* stopped = nullptr) {
  BatchSink sink(batch, source.height(), stop);
  source.walk(sink);
  // A stopped walk leaves the batch part filled; a caller that gives `stop` needs this flag to
  // tell it from a whole one.
  if (stopped != nullptr) *stopped = sink.stopped;
  if (sink.too_deep_count > 0) {
    const std::string depth = std::to_string(svg_document::kMaxElementDepth);
    batch.leave_out(sink.too_deep_count == 1
                        ? "An element nested more than " + depth + " levels deep was left out, with all it holds."
                        : std::to_string(sink.too_deep_count) + " elements nested more than " + depth +
                              " levels deep were left out, with all they hold.");
  }
  if (sink.arc_overflow_count > 0) {
    batch.leave_out(sink.arc_overflow_count == 1
                        ? "A path was cut short at an arc too large to work out; the arc and the rest of the "
                          "path were left out."
                        : std::to_string(sink.arc_overflow_count) +
                              " paths were cut short at arcs too large to work out; each arc and the rest of its "
                              "path were left out.");
  }
  // `many` follows the count directly, so its text begins with a space. One cause gives one
  // sentence, however often it occurred.
  const auto uses = [&](svg_document::UseLeftOut why, const std::string& one, const std::string& many) {
    const std::size_t count = sink.uses_left_out[static_cast<std::size_t>(why)];
    if (count > 0) batch.leave_out(count == 1 ? one : std::to_string(count) + many);
  };
  const std::string most = std::to_string(svg_document::kMaxUseElements);
  uses(svg_document::UseLeftOut::unresolved,
       "A <use> was left out: its reference is not to an element of this file.",
       " <use> elements were left out: their references are not to elements of this file.");
  uses(svg_document::UseLeftOut::circular, "A <use> that refers to itself or to an element holding it was left out.",
       " <use> elements that refer to themselves or to elements holding them were left out.");
  uses(svg_document::UseLeftOut::too_large,
       "A <use> was left out: with the uses before it, it would draw more than " + most + " elements.",
       " <use> elements were left out: with the uses before them, they would draw more than " + most +
           " elements.");
  uses(svg_document::UseLeftOut::cut_short,
       "A <use> was cut short once uses had drawn " + most + " elements; the rest of it was left out.",
       " <use> elements were cut short once uses had drawn " + most + " elements; the rest of them was left out.");
  // A member of a local object is not moved on return by itself; without std::move the pictures
  // would be copied.
  return std::move(sink.images);
}

}  // namespace

// Looks at header bytes alone and decodes nothing. Except for BMP, a side of zero is returned as
// declared, so callers have to test for it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> raster_declared_size(std::string_view b) {
  // The width starts at byte 16 and the height at byte 20, hence the minimum of 24 bytes.
  if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) && b.substr(12, 4) == "IHDR") {
    return std::pair{be32(b, 16), be32(b, 20)};
  }
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
    return std::pair{le16(b, 6), le16(b, 8)};
  }
  if (b.size() >= 26 && b.substr(0, 2) == "BM") {
    const std::int32_t w = le32s(b, 18);
    const std::int32_t h = le32s(b, 22);
    // A negative height marks a picture stored top row first and its size is what counts, so -5
    // gives 5. The least 32-bit value is refused because negating it would overflow.
    if (w <= 0 || h == 0 || h == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h)};
  }
  if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) {
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
      if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
      const unsigned marker = static_cast<unsigned char>(b[at + 1]);
      // Markers may be preceded by extra 0xFF fill bytes; stepping over one at a time leaves `at`
      // on the last of them, next to the marker itself.
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      const std::uint32_t length = be16(b, at + 2);
      // C4, C8 and CC lie within the range of the frame markers but do not start a frame, so their
      // segments are skipped like others.
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        if (at + 9 > b.size()) return std::nullopt;
        // A frame stores its height before its width, so the two are read in reverse to return
        // width first.
        return std::pair{be16(b, at + 7), be16(b, at + 5)};
      }
      // The length counts its own two bytes but not the marker's, so less than 2 is damage. A
      // segment at 2 with length 4 is followed by one at 2 + 2 + 4 = 8.
      if (length < 2) return std::nullopt;
      at += 2 + length;
    }
  }
  return std::nullopt;
}

// Makes and appends a batch of its own per call, with the coordinates left in user units.
void walk_vdoc_node_for_import(Project& project, const SvgNode& node, std::size_t& shape_count,
                               std::uint32_t vector_group_id, const std::string& import_name, double height) {
  ImportBatch batch(project, import_name, vector_group_id);
  walk_node_into_batch(batch, node, height);
  shape_count += batch.size();
  batch.append_to(project);
}

void walk_vdoc_nodes_for_embedded_raster(const std::vector<SvgNode>& nodes, std::optional<EmbeddedRaster>& best) {
  for (const SvgNode& node : nodes) {
    if (const auto* group = std::get_if<svg_document::SvgGroup>(&node.value)) {
      walk_vdoc_nodes_for_embedded_raster(group->children, best);
      continue;
    }
    const auto* image = std::get_if<svg_document::SvgImage>(&node.value);
    // A hidden image is skipped together with any SVG nested in it.
    if (image == nullptr || !image->visible) continue;
    if (image->nested) {
      walk_vdoc_nodes_for_embedded_raster(image->nested->nodes, best);
      continue;
    }
    const auto size = raster_declared_size(image->bytes);
    if (!size || size->first == 0 || size->second == 0) continue;
    // Widened before multiplying: 65536 * 65536 is 2^32, which in 32 bits would wrap to 0 and slip
    // under the limit.
    const std::uint64_t pixels = std::uint64_t{size->first} * size->second;
    // Pictures the decoders would refuse are passed over.
    if (pixels > kMaxImagePixels) continue;
    if (best && pixels <= std::uint64_t{best->width} * best->height) continue;
    best = EmbeddedRaster{image->media_type, image->bytes, size->first, size->second};
  }
}

std::size_t import_vdoc_tree_as_polylines(Project& project, const svg_document::SvgDocumentData& document,
                                          std::uint32_t vector_group_id, const std::string& import_name) {
  ImportBatch batch = tree_batch(project, document, vector_group_id, import_name);
  const std::size_t count = batch.size();
  batch.append_to(project);
  return count;
}

core_types::Result<SvgFileBatch> read_svg_file_import_batch(const Project& project, const std::filesystem::path& path,
                                                            std::uint64_t max_bytes, std::uint32_t vector_group_id,
                                                            Placement* placement,
                                                            std::vector<std::string>* left_out,
                                                            const std::function<bool()>& stop) {
  const auto stopped_error = [] { return core_types::make_error("The read was stopped."); };
  core_types::outside_file::ReadOptions options;
  options.max_bytes = max_bytes;
  options.kind = "an SVG drawing";
  options.utf8 = false;
  options.failure_prefix = "Failed to read SVG: ";
  core_types::Result<std::string> bytes = core_types::outside_file::read(path, options);
  if (!bytes.ok()) return bytes.error();
  if (stop && stop()) return stopped_error();
  // Counted before the text is handed to the parser, which reads it in place.
  const std::size_t tags = svg_document::count_drawing_tags(*bytes);
  auto source = parse_owned(std::move(bytes).value());
  if (!source.ok()) return source.error();
  if (stop && stop()) return stopped_error();
  const std::string name = import_name_for(path.string(), "Imported SVG");
  SvgFileBatch read{ImportBatch(project, name, vector_group_id), {}};
  ImportBatch& batch = read.batch;
  batch.reserve(tags);
  bool stopped = false;
  read.images = walk_into(std::move(source).value(), batch, stop, &stopped);
  if (stopped) return stopped_error();
  // Copied before the test for an empty batch, so that a drawing with nothing to import still
  // tells what was left out. The sentences are added after those already in the list.
  if (left_out != nullptr) left_out->insert(left_out->end(), batch.left_out().begin(), batch.left_out().end());
  // No shapes is not an error here: the pictures go back with the empty batch and
  // store_svg_file_import_batch decides. `placement` is left unwritten.
  if (batch.size() == 0) return read;
  if (placement != nullptr) {
    // Oriented once, where the placement leaves the shapes.
    batch.scale_translate_unoriented(0.0f, 0.0f, unit_factor(project), 0.0f, 0.0f);
    *placement = place_import_batch_at_real_size(project, batch);
  } else {
    // Without a placement this is the last move the shapes make, so it is the variant that also
    // orients joined paths.
    batch.scale_translate(0.0f, 0.0f, unit_factor(project), 0.0f, 0.0f);
  }
  return read;
}

core_types::Result<bool> store_svg_file_import_batch(Project& project, RasterFillInstaller& rasters,
                                                     SvgFileBatch& read) {
  if (read.batch.size() == 0) return raster_fallback(project, rasters, read.images);
  read.batch.append_to(project);
  return false;
}

core_types::Result<bool> import_svg_into_project(Project& project, RasterFillInstaller& rasters,
                                                 const std::filesystem::path& path, std::uint64_t max_bytes,
                                                 Placement* placement, std::vector<std::string>* left_out) {
  // The group is taken once the file has been read as SVG, as before any
  // shape is made; the batch is gathered in it.
  core_types::Result<SvgFileBatch> read =
      read_svg_file_import_batch(project, path, max_bytes, project.drawing().next_vector_group_id(), placement,
                                 left_out);
  if (!read.ok()) return read.error();
  // Before this the number was merely looked up, so a failed read uses none up. A drawing that was
  // read but holds no shapes still takes one.
  read->batch.set_vector_group(project.drawing().take_vector_group_id());
  return store_svg_file_import_batch(project, rasters, *read);
}

core_types::Result<bool> import_svg_bytes_into_project(Project& project, RasterFillInstaller& rasters,
                                                       std::string_view bytes, const std::string& import_name) {
  auto source = parse(bytes);
  if (!source.ok()) return source.error();
  std::size_t count = 0;
  std::vector<SvgNode> images;
  {
    // Lives for this block alone, so it has ended before raster_fallback runs.
    const ImportHistory history(project);
    const std::uint32_t group = project.drawing().take_vector_group_id();
    ImportBatch batch(project, import_name, group);
    batch.reserve(svg_document::count_drawing_tags(bytes));
    images = walk_into(std::move(source).value(), batch);
    count = batch.size();
    // No unit factor is applied first, since fitting replaces whatever scale the shapes have.
    if (count > 0) fit_to_material(project, batch);
    batch.append_to(project);
  }
  if (count == 0) return raster_fallback(project, rasters, images);
  return false;
}

}  // namespace app::importers
