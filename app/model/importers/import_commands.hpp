#pragma once
// The front door of artwork import: which file kinds each machine kind may
// choose, the importer each extension goes to (dropped files and chosen ones
// alike), the background job that turns a picture into a laser image
// toolpath, and the texts the user is shown.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/model/importers/raster_laser_import.hpp"
#include "app/model/importers/svg_import.hpp"
#include "app/model/menus/raster_import.hpp"
#include "app/model/toolpath_sync.hpp"
#include "app/model/ui_memory.hpp"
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

// PDF and Illustrator files. Stands in until their importer exists: the
// dispatch only decides which files reach it.
class PdfImporter {
 public:
  virtual ~PdfImporter() = default;
  // Imports the file into the project; `laser` allows the embedded-picture
  // route. Returns how many shapes it appended.
  virtual core_types::Result<std::size_t> import(core::project_store::Project& project,
                                                 toolpath_sync::ToolpathStore& store,
                                                 const std::filesystem::path& path, bool laser) = 0;
};

class RecordingPdfImporter final : public PdfImporter {
 public:
  core_types::Result<std::size_t> import(core::project_store::Project&, toolpath_sync::ToolpathStore&,
                                         const std::filesystem::path& path, bool laser) override {
    calls.push_back({path, laser});
    return answer;
  }
  struct Call {
    std::filesystem::path path;
    bool laser = false;
  };
  std::vector<Call> calls;
  core_types::Result<std::size_t> answer = core_types::make_error("No PDF importer yet.");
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
class PictureImportWorkers final : public menus::RasterImportWorkers {
 public:
  ~PictureImportWorkers() override;

  // What the next started job imports.
  void prepare(std::filesystem::path path, float material_width, float material_height, float centre_x,
               float centre_y);
  void start(menus::RasterImportHandle job, menus::RasterImportProgress progress) override;

  // The outcome of a finished job, taken out; none before it finished.
  std::optional<PictureOutcome> take(const menus::RasterImportHandle& job);

  // How a job's work is done; the real one decodes the file.
  using Work = std::function<PictureOutcome(const std::filesystem::path&, float, float, float, float,
                                            const menus::RasterImportProgress&)>;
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
  std::vector<std::thread> threads_;
};

// The decode-and-prepare step of a picture job.
PictureOutcome decode_and_prepare_picture(const std::filesystem::path& path, float material_width,
                                          float material_height, float centre_x, float centre_y,
                                          const menus::RasterImportProgress& progress);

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

// Once a frame, after `menus::handle_raster_image_import` found a job
// finished: installs its picture. The failure message, if any, is returned
// to be shown titled "Import error".
std::optional<std::string> install_finished_picture(ImportServices& services, const menus::RasterImportHandle& job);

}  // namespace app::importers
