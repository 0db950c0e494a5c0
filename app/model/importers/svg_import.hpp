#pragma once
// SVG import: each subpath of a visible path becomes a circle, a joined path
// of lines and arcs, or a polyline (svg_geometry.hpp); all shapes of one
// file share one vector group and one name and come out at real size (1 user
// unit = 1/96 in). A document without paths falls back to its largest
// embedded raster image, which only a laser project can take.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/svg_document.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

namespace app::importers {

struct Placement;

// Files larger than this are not read as drawings.
inline constexpr std::uint64_t kMaxSvgFileBytes = std::uint64_t{256} << 20;

inline constexpr std::string_view kSvgNothingToImport =
    "SVG contained no vector paths and no decodable embedded raster images.";
inline constexpr std::string_view kSvgRasterInRouterProject =
    "SVG has no vector paths. Embedded raster images are not supported.";

// An embedded picture the raster search found, with the size its data
// declares.
struct EmbeddedRaster {
  std::string media_type;
  std::string bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Turns a picture into a laser fill toolpath of a laser project.
class RasterFillInstaller {
 public:
  virtual ~RasterFillInstaller() = default;
  virtual core_types::Status install(core::project_store::Project& project, const EmbeddedRaster& raster) = 0;
};

// Stands in for the picture import until it exists: records what it was
// given and reports success.
class RecordingRasterFillInstaller final : public RasterFillInstaller {
 public:
  core_types::Status install(core::project_store::Project&, const EmbeddedRaster& raster) override {
    installed.push_back(raster);
    return {};
  }
  std::vector<EmbeddedRaster> installed;
};

// The pixel size a PNG, JPEG, GIF or BMP declares in its header; none for
// other or damaged data.
std::optional<std::pair<std::uint32_t, std::uint32_t>> raster_declared_size(std::string_view bytes);

// Adds the shapes of one node and everything below it; `shape_count` grows
// by the shapes added. `height` is the document height in user units.
void walk_vdoc_node_for_import(core::project_store::Project& project, const svg_document::SvgNode& node,
                               std::size_t& shape_count, std::uint32_t vector_group_id, const std::string& import_name,
                               double height);

// Keeps in `best` the embedded raster of most pixels (the earlier one on a
// tie) among visible images below `nodes`, nested SVG images included.
void walk_vdoc_nodes_for_embedded_raster(const std::vector<svg_document::SvgNode>& nodes,
                                         std::optional<EmbeddedRaster>& best);

// Walks a document read elsewhere with a group the caller took; neither
// scales nor moves nor looks for rasters. Returns the shapes added.
std::size_t import_vdoc_tree_as_polylines(core::project_store::Project& project,
                                          const svg_document::SvgDocumentData& document,
                                          std::uint32_t vector_group_id, const std::string& import_name);

// A file the user chose: shapes in project units, not yet placed. True when
// a laser fill toolpath was made from an embedded picture instead. Given
// `placement`, the shapes are placed at real size before they are stored
// (place_import_batch_at_real_size), and how is written there. Given
// `left_out`, a sentence is added to it for each part of the file that was
// left out unread, whether or not the import succeeds.
core_types::Result<bool> import_svg_into_project(core::project_store::Project& project,
                                                 RasterFillInstaller& rasters, const std::filesystem::path& path,
                                                 std::uint64_t max_bytes = kMaxSvgFileBytes,
                                                 Placement* placement = nullptr,
                                                 std::vector<std::string>* left_out = nullptr);

// What import_svg_into_project gathers from a file before it stores it:
// the shapes, and the pictures for the raster search should there be none.
struct SvgFileBatch {
  ImportBatch batch;
  std::vector<svg_document::SvgNode> images;
};

// The first half of import_svg_into_project, which reads the project but
// does not change it: the shapes in project units, in the vector group
// `vector_group_id`, and placed as it places them given `placement`.
// `left_out` as there. `stop`, when given, is asked between the steps and
// every few thousand paths; once it answers yes the read ends with an error.
core_types::Result<SvgFileBatch> read_svg_file_import_batch(const core::project_store::Project& project,
                                                            const std::filesystem::path& path,
                                                            std::uint64_t max_bytes, std::uint32_t vector_group_id,
                                                            Placement* placement,
                                                            std::vector<std::string>* left_out,
                                                            const std::function<bool()>& stop = {});

// The second half: the shapes appended (false), or, when there are none,
// the largest embedded picture handed to `rasters` (true).
core_types::Result<bool> store_svg_file_import_batch(core::project_store::Project& project,
                                                     RasterFillInstaller& rasters, SvgFileBatch& read);

// An SVG held in memory (an icon): the shapes fitted to 96% of the material
// and centred on it.
core_types::Result<bool> import_svg_bytes_into_project(core::project_store::Project& project,
                                                       RasterFillInstaller& rasters, std::string_view bytes,
                                                       const std::string& import_name);

}  // namespace app::importers
