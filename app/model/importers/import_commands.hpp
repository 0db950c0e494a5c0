#pragma once
// The front door of artwork import: which file kinds each machine kind may
// choose, the importer each extension goes to (dropped files and chosen ones
// alike), the background job that turns a picture into a laser image
// toolpath, and the texts the user is shown.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/importers/import_steps.hpp"
#include "app/model/importers/raster_import_job.hpp"
#include "app/model/importers/raster_laser_import.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core_types/result.hpp"

namespace app::importers {

// The file kinds the import dialog offers, in this order.
struct ImportList {
  std::string_view title;
  std::string_view filter_name;
  std::vector<std::string> extensions;
};
const ImportList& import_list(bool laser);

// The refusal of a chosen file whose extension is not in the list.
std::string unsupported_choice_message(bool laser);

// Tells that imported artwork was shrunk to `factor` of its size.
std::string scale_report_message(float factor);

enum class ImportClass : std::uint8_t { svg, dxf, raster, pdf, illustrator };

// By the extension, ASCII letters lowered; none for any other.
std::optional<ImportClass> import_class_of(const std::filesystem::path& path);

inline constexpr std::string_view kUnsupportedImport = "Unsupported file type for import.";
inline constexpr std::string_view kPdfNotSupported = "PDF import is not supported.";

// PDF and Illustrator files, by route; the dispatch tries them in turn:
// vectors, then (laser projects) the largest embedded picture, then a trace
// of the rendered first page.
class PdfImporter {
 public:
  virtual ~PdfImporter() = default;
  // The first page's vector paths, placed on the material as
  // place_imported_vectors_at_real_size places them (`placed` tells how);
  // how many shapes were appended, and in `left_out` what of the page was
  // left out, a sentence each. A failure leaves no shape and no undo step
  // of its own behind.
  virtual core_types::Result<std::size_t> import_vectors(core::project_store::Project& project,
                                                         const std::filesystem::path& path, Placement& placed,
                                                         std::vector<std::string>& left_out) = 0;
  // The vector route's error as the user reads it.
  virtual std::string vector_error_hint(const std::filesystem::path& path, std::string error) = 0;
  // The largest embedded picture as a laser image toolpath; its name.
  virtual core_types::Result<std::string> import_embedded_image(core::project_store::Project& project,
                                                                toolpath_sync::ToolpathStore& store,
                                                                const std::filesystem::path& path) = 0;
  // The first page traced into outlines; how many shapes were appended.
  virtual core_types::Result<std::size_t> trace_first_page(core::project_store::Project& project,
                                                           const std::filesystem::path& path,
                                                           const std::string& base_name) = 0;
};

// Answers as told and records which routes were asked, in order.
class RecordingPdfImporter final : public PdfImporter {
 public:
  core_types::Result<std::size_t> import_vectors(core::project_store::Project&, const std::filesystem::path& path,
                                                 Placement& placed, std::vector<std::string>& left_out) override {
    placed = placement;
    left_out = vectors_left_out;
    calls.push_back("vectors " + path.string());
    return vectors;
  }
  std::string vector_error_hint(const std::filesystem::path&, std::string error) override { return error + hint; }
  core_types::Result<std::string> import_embedded_image(core::project_store::Project&, toolpath_sync::ToolpathStore&,
                                                        const std::filesystem::path& path) override {
    calls.push_back("image " + path.string());
    return image;
  }
  core_types::Result<std::size_t> trace_first_page(core::project_store::Project& project,
                                                   const std::filesystem::path& path,
                                                   const std::string& base_name) override {
    calls.push_back("trace " + path.string() + " as " + base_name);
    if (trace_adds) trace_adds(project);
    return trace;
  }
  std::vector<std::string> calls;
  core_types::Result<std::size_t> vectors = core_types::make_error("No vectors.");
  Placement placement;
  std::vector<std::string> vectors_left_out;
  std::string hint;
  core_types::Result<std::string> image = core_types::make_error("No image.");
  core_types::Result<std::size_t> trace = core_types::make_error("No trace.");
  // What the trace route appends, if anything.
  std::function<void(core::project_store::Project&)> trace_adds;
};

// Pictures embedded in SVG files, installed once the import's own undo step
// is closed (that step keeps only the appended vectors).
class DeferredRasterFillInstaller final : public RasterFillInstaller {
 public:
  core_types::Status install(core::project_store::Project& project, const EmbeddedRaster& raster) override;
  // Decodes and installs the pictures recorded since the last call.
  core_types::Status install_pending(core::project_store::Project& project, toolpath_sync::ToolpathStore& store);

 private:
  std::vector<EmbeddedRaster> pending_;
};

// The outcome a picture job's worker leaves for the interface.
using PictureOutcome = core_types::Result<RasterLaserImportPrepared>;

// The worker side of picture jobs: decodes and prepares the picture on a
// thread of its own, then marks the job finished. Threads are joined when
// this goes.
class PictureImportWorkers final : public RasterImportWorkers {
 public:
  ~PictureImportWorkers() override;

  // What the next started job imports.
  void prepare(std::filesystem::path path, float material_width, float material_height, float centre_x,
               float centre_y);
  void start(RasterImportHandle job, RasterImportProgress progress) override;

  // The outcome of a finished job, taken out, its thread joined; none
  // before it finished.
  std::optional<PictureOutcome> take(const RasterImportHandle& job);

  // How a job's work is done; the real one decodes the file.
  using Work = std::function<PictureOutcome(const std::filesystem::path&, float, float, float, float,
                                            const RasterImportProgress&)>;
  Work work;
  // Starts a thread; replaced in tests to show a thread that cannot start.
  std::function<std::thread(std::function<void()>)> spawn = [](std::function<void()> run) {
    return std::thread(std::move(run));
  };

 private:
  struct Next {
    std::filesystem::path path;
    float width = 0, height = 0, cx = 0, cy = 0;
  };
  Next next_;
  std::mutex mutex_;
  std::map<const void*, PictureOutcome> outcomes_;
  std::vector<std::pair<const void*, std::thread>> threads_;
};

// The decode-and-prepare step of a picture job.
PictureOutcome decode_and_prepare_picture(const std::filesystem::path& path, float material_width,
                                          float material_height, float centre_x, float centre_y,
                                          const RasterImportProgress& progress);

// --- drawings imported in the background ---

// SVG and DXF files of at least this many bytes are read by a background
// job, so that the window keeps drawing and shows how far it is; smaller
// ones are read at once.
inline constexpr std::uintmax_t kBackgroundDrawingBytes = std::uintmax_t{1} << 20;

// What a drawing job's worker leaves for the interface: the shapes
// gathered and placed apart from the project, the pictures an SVG without
// paths holds, and what the import tells.
struct PreparedDrawing {
  ImportClass kind = ImportClass::svg;
  std::optional<SvgFileBatch> svg;
  std::optional<ImportBatch> dxf;
  Placement placement;
  std::vector<std::string> notices;
};
using DrawingOutcome = core_types::Result<PreparedDrawing>;

// Reads an SVG or DXF file as the dispatch would, but into shapes kept
// apart: `project` is read (units, material, layer), never changed. Once
// `stop` (when given) answers yes, the read ends soon after with
// kImportCancelled.
DrawingOutcome prepare_drawing_import(const core::project_store::Project& project, const std::filesystem::path& path,
                                      ImportClass kind, const RasterImportProgress& progress,
                                      const ImportStop& stop = {});

// The worker side of drawing jobs, as PictureImportWorkers is for
// pictures: each job runs prepare_drawing_import on a thread of its own
// over a copy of what it reads of the project; threads are joined when
// this goes.
class DrawingImportWorkers final : public RasterImportWorkers {
 public:
  ~DrawingImportWorkers() override;

  // What the next started job imports, and the project settings it reads.
  void prepare(std::filesystem::path path, ImportClass kind, const core::project_store::Project& project);
  void start(RasterImportHandle job, RasterImportProgress progress) override;

  // The outcome of a finished job, taken out, its thread joined; none
  // before it finished or for a job that is not a drawing job.
  std::optional<DrawingOutcome> take(const RasterImportHandle& job);

  // How many threads are kept, not joined yet.
  std::size_t threads_kept() const { return threads_.size(); }

  // Starts a thread; replaced in tests to hold a job back.
  std::function<std::thread(std::function<void()>)> spawn = [](std::function<void()> run) {
    return std::thread(std::move(run));
  };

 private:
  struct Next {
    std::filesystem::path path;
    ImportClass kind = ImportClass::svg;
    std::shared_ptr<core::project_store::Project> settings;
  };
  Next next_;
  std::mutex mutex_;
  std::map<const void*, DrawingOutcome> outcomes_;
  std::vector<std::pair<const void*, std::thread>> threads_;
};

// Everything the dispatch hands work to. `notices` and `errors` collect
// what the caller shows: notices titled "Import", errors "Import error".
struct ImportServices {
  core::project_store::Project& project;
  toolpath_sync::ToolpathStore& store;
  ui_memory::UiMemory& memory;
  DeferredRasterFillInstaller& svg_rasters;
  PdfImporter& pdf;
  PictureImportWorkers& pictures;
  std::vector<std::string> notices;
};

// Imports one file by its extension's class. A picture in a laser project
// starts a background job and succeeds at once.
core_types::Status dispatch_file_import(ImportServices& services, const std::filesystem::path& path);

// Starts a drawing job for an SVG or DXF file, as dispatch_file_import
// would import it; refused (in the notices) while another job runs.
core_types::Status begin_drawing_import(ImportServices& services, DrawingImportWorkers& workers,
                                        const std::filesystem::path& path);

// Whether the file is a drawing large enough for a background job.
bool imports_in_background(const std::filesystem::path& path);

// Once a frame, after the interface found a drawing job finished: stores
// its shapes as one undo step, as the dispatch would have. The failure
// message, if any, is returned to be shown titled "Import error"; none
// too when the job is no drawing job. A cancelled job's outcome, whatever
// it is, is dropped: the project stays as it was.
std::optional<std::string> install_finished_drawing(ImportServices& services, DrawingImportWorkers& workers,
                                                    const RasterImportHandle& job);

// Once a frame, after the interface found a job
// finished: installs its picture. The failure message, if any, is returned
// to be shown titled "Import error". A cancelled job's is dropped.
std::optional<std::string> install_finished_picture(ImportServices& services, const RasterImportHandle& job);

}  // namespace app::importers
