/*
 * Routes a file to an importer by its extension and brings the result into the project, either at
 * once or through a worker thread. Direct imports run from dispatch_file_import through
 * import_file, which opens the undo step, reads, places and stores. Pictures, and drawings begun
 * as jobs, go through prepare, then start; the worker leaves its outcome in a map under the job's
 * address, and install_finished_picture or install_finished_drawing takes it out and changes the
 * project. Workers touch only their own copies, the outcome map and the job, so the project is
 * changed on the caller's side alone. The shape count taken before an import tells finish_import
 * where the new shapes begin.
 */
#include "app/model/importers/import_commands.hpp"

#include <cmath>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/importers/artwork_import.hpp"
#include "app/model/importers/decode_image.hpp"
#include "app/model/importers/dxf_import.hpp"
#include "app/model/importers/import_steps.hpp"

namespace app::importers {

using core::project_store::Project;
using core_types::machine::MachineType;
using ui_memory::Id;

// The lists are function-local statics, so the returned reference stays valid for the rest of the
// run. Their order is also the order in which unsupported_choice_message names the extensions. The
// shorter router list does not replace the checks in import_file, which refuses pictures and PDF
// files for such projects itself.
const ImportList& import_list(bool laser) {
  static const ImportList router{"Import \u2014 SVG, DXF, AI", "Allowed: SVG, DXF, AI", {"svg", "dxf", "ai"}};
  static const ImportList lasers{"Import \u2014 SVG, DXF, PDF, AI, PNG, JPEG, TIFF, WebP, GIF",
                                 "Allowed: SVG, DXF, PDF, AI, PNG, JPEG, TIFF, WebP, GIF",
                                 {"svg", "dxf", "pdf", "ai", "png", "jpg", "jpeg", "tif", "tiff", "webp", "gif"}};
  return laser ? lasers : router;
}

// Built from the same list as the dialog, so the two cannot disagree; for a router the sentence
// ends in "svg, dxf, ai".
std::string unsupported_choice_message(bool laser) {
  std::string text = "That file type is not supported. Choose a file with one of these extensions: ";
  const std::vector<std::string>& list = import_list(laser).extensions;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) text += ", ";
    text += list[i];
  }
  return text;
}

std::string scale_report_message(float factor) {
  // A factor of 0.254 gives 25; 0.001 rounds to 0 and is raised to 1, so the text never says 0%.
  // With 1.0 as the first argument, std::max also turns a NaN into 1.
  const double percent = std::max(1.0, std::round(static_cast<double>(factor) * 100.0));
  // An infinite value becomes 1, and the cap of 1e9 keeps the cast inside a 32-bit long, since
  // converting an out-of-range double is undefined.
  const long whole = std::isfinite(percent) ? static_cast<long>(std::min(percent, 1e9)) : 1;
  return "The artwork is larger than the material, so it was scaled to " + std::to_string(whole) +
         "% to fit. Resize it if you need it at full size.";
}

std::optional<ImportClass> import_class_of(const std::filesystem::path& path) {
  // A name that is only a dot and letters, such as ".svg", has no extension by the filesystem
  // library's rules and so gets no class.
  if (!path.has_extension()) return std::nullopt;
  const std::string ext = lower_extension(path);
  if (ext == "svg") return ImportClass::svg;
  if (ext == "dxf") return ImportClass::dxf;
  if (ext == "pdf") return ImportClass::pdf;
  if (ext == "ai") return ImportClass::illustrator;
  // These are the picture extensions of the laser list in import_list. One added there but not
  // here could be chosen in the dialog and would then be refused by import_file.
  for (const char* raster : {"png", "jpg", "jpeg", "tif", "tiff", "gif", "webp"}) {
    if (ext == raster) return ImportClass::raster;
  }
  return std::nullopt;
}

// --- pictures embedded in SVG files ----------------------------------------------

namespace {

std::string decode_failure_text(const std::string& reason) {
  // A reason that is already a full sentence is shown as it is; a fragment gets the prefix that
  // makes it one.
  return failure_is_sentence(reason) ? reason : "Failed to decode image: " + reason;
}

}  // namespace

core_types::Status DeferredRasterFillInstaller::install(Project&, const EmbeddedRaster& raster) {
  // Only records a copy, so this step succeeds whatever the picture holds. Decoding errors come
  // out of install_pending, which has to be called after the vectors' undo step is closed.
  pending_.push_back(raster);
  return {};
}

core_types::Status DeferredRasterFillInstaller::install_pending(Project& project, toolpath_sync::ToolpathStore& store) {
  // The list is emptied before any work is done, so a failure part way through does not leave the
  // remaining pictures to turn up in the next import. The clear is needed because a moved-from
  // vector is not guaranteed to be empty.
  std::vector<EmbeddedRaster> pending = std::move(pending_);
  pending_.clear();
  for (const EmbeddedRaster& raster : pending) {
    std::string_view type = raster.media_type;
    // "image/png" becomes "png"; a type without a slash is looked up whole. The view points into
    // the raster's own string, which lives as long as the local list.
    if (const std::size_t slash = type.find('/'); slash != std::string_view::npos) type.remove_prefix(slash + 1);
    const std::optional<ImageFormat> format = image_format_for_extension(type);
    if (!format) return core_types::Status::fail("Failed to decode image: unsupported image format");
    core_types::Result<DecodedImage> decoded = decode_image_bytes(raster.bytes, *format);
    if (!decoded.ok()) return core_types::Status::fail(decode_failure_text(decoded.message()));
    core_types::Result<std::string> name = insert_laser_fill_toolpath_from_luma8(project, store, luma8_on_white(*decoded), 1.0f);
    if (!name.ok()) return name.error();
  }
  return {};
}

// --- picture jobs ------------------------------------------------------------------

PictureOutcome decode_and_prepare_picture(const std::filesystem::path& path, float material_width,
                                          float material_height, float centre_x, float centre_y,
                                          const RasterImportProgress& progress) {
  // Runs on a worker thread when called through PictureImportWorkers::start, so it takes the
  // material's size and centre as plain values and never sees the project.
  core_types::Result<DecodedImage> decoded = decode_image(path);
  if (!decoded.ok()) return core_types::make_error(decode_failure_text(decoded.message()));
  const GrayImage gray = luma8_on_white(*decoded);
  if (progress) progress("Decoding image\u2026", 0.06f);
  return prepare_raster_laser_import_from_luma8(gray, material_width, material_height, 0.92f, 1.0f, centre_x,
                                                centre_y, progress);
}

namespace {

void join_all(std::vector<std::pair<const void*, std::thread>>& threads) {
  // Called from the destructors, before any member is destroyed. Running workers hold references
  // to the mutex and the outcome map, and destroying a thread that is still joinable ends the
  // program. The wait lasts until each worker has ended.
  for (auto& kept : threads) {
    if (kept.second.joinable()) kept.second.join();
  }
  threads.clear();
}

}  // namespace

PictureImportWorkers::~PictureImportWorkers() { join_all(threads_); }

void PictureImportWorkers::prepare(std::filesystem::path path, float material_width, float material_height,
                                   float centre_x, float centre_y) {
  // Replaces whatever was prepared before. A job already running is not affected, because start
  // gave it a copy.
  next_ = Next{std::move(path), material_width, material_height, centre_x, centre_y};
}

namespace {

// Starts `run` for the job on a thread from `spawn`, kept in `threads`: its
// outcome is stored in `outcomes` under the job, the job marked finished
// and a frame asked for. When no thread starts, the job ends at once with
// `not_started`, which the next frame reports.
template <class Outcome, class Spawn>
void launch_import_job(Spawn& spawn, std::vector<std::pair<const void*, std::thread>>& threads, std::mutex& mutex,
                       std::map<const void*, Outcome>& outcomes, const RasterImportHandle& job,
                       std::function<Outcome()> run, const char* not_started) {
  // The address serves only as a key for the outcome and the thread; it is not dereferenced
  // through this pointer.
  const void* key = job.get();
  // The outcome is stored first and the job marked finished second, so whoever sees the finished
  // flag also finds the outcome. The two mutexes are locked one after the other, never together,
  // which leaves no lock order to keep.
  auto finish = [&mutex, &outcomes, job, key](Outcome outcome) {
    {
      std::lock_guard lock(mutex);
      outcomes.insert_or_assign(key, std::move(outcome));
    }
    std::lock_guard lock(job->mutex);
    job->inner.finished = true;
  };
  try {
    // The repaint is requested after finish, so the frame it causes can already see the finished
    // job. An exception leaving this function would end the program, so the `run` given here has
    // to catch its own.
    std::thread started = spawn([finish, run = std::move(run)]() {
      finish(run());
      repaint_signal::request_repaint();
    });
    threads.emplace_back(key, std::move(started));
  } catch (const std::exception&) {
    // Runs on the calling thread and takes the same path as a worker would, so a job without a
    // thread still ends and take returns its message.
    finish(core_types::make_error(not_started));
  }
}

// The outcome stored for the job, taken out, and the job's thread joined:
// it has stored its outcome, so it is ending.
template <class Outcome>
std::optional<Outcome> take_import_outcome(std::mutex& mutex, std::map<const void*, Outcome>& outcomes,
                                           std::vector<std::pair<const void*, std::thread>>& threads,
                                           const RasterImportHandle& job) {
  std::optional<Outcome> outcome;
  {
    // The lock covers the outcome map only. The thread list is used without a lock, so start and
    // take must be called from the same thread; workers never touch that list.
    std::lock_guard lock(mutex);
    const auto found = outcomes.find(job.get());
    if (found == outcomes.end()) return std::nullopt;
    outcome = std::move(found->second);
    outcomes.erase(found);
  }
  // A job whose thread never started has no entry here, and its outcome is returned all the same.
  // Where there is a thread, the join is short: once the outcome is stored, only the finished flag
  // and the repaint request remain.
  std::erase_if(threads, [&](std::pair<const void*, std::thread>& kept) {
    if (kept.first != job.get()) return false;
    if (kept.second.joinable()) kept.second.join();
    return true;
  });
  return outcome;
}

}  // namespace

void PictureImportWorkers::start(RasterImportHandle job, RasterImportProgress progress) {
  // The work, the prepared values and the progress function are copied into the closure, so the
  // worker does not read members that prepare or a caller may change meanwhile.
  Work run_work = work ? work : Work(decode_and_prepare_picture);
  Next next = next_;
  launch_import_job<PictureOutcome>(
      spawn, threads_, mutex_, outcomes_, job,
      [run_work, next, progress]() -> PictureOutcome {
        // This message stays in place when something other than a std::exception is thrown, as the
        // last catch leaves the outcome alone. Without that catch the exception would leave the
        // thread function and end the program.
        PictureOutcome outcome = core_types::make_error("Failed to decode image: the import stopped unexpectedly");
        try {
          outcome = run_work(next.path, next.width, next.height, next.cx, next.cy, progress);
        } catch (const std::exception& e) {
          outcome = core_types::make_error(std::string("Failed to decode image: ") + e.what());
        } catch (...) {
        }
        return outcome;
      },
      "The image import could not be started.");
}

std::optional<PictureOutcome> PictureImportWorkers::take(const RasterImportHandle& job) {
  return take_import_outcome(mutex_, outcomes_, threads_, job);
}

std::optional<std::string> install_finished_picture(ImportServices& services, const RasterImportHandle& job) {
  // Taken before the cancel test on purpose: a cancelled job's outcome is thereby freed and its
  // thread joined, although nothing is installed.
  std::optional<PictureOutcome> outcome = services.pictures.take(job);
  if (!outcome || import_cancelled(job)) return std::nullopt;
  if (!outcome->ok()) return outcome->message();
  // Counted before the install, so it is the index of the first shape this import may add. A job
  // that failed in the worker has returned by now, without a call to finish_import.
  const std::size_t first = services.project.drawing().shapes().size();
  core_types::Result<std::string> name = install_prepared_raster_laser_toolpath(
      services.project, services.store, 6000.0f, 12000.0f, 1000, true, outcome->value());
  finish_import(services.project, services.memory, first, name.ok());
  if (!name.ok()) return name.message();
  return std::nullopt;
}

// --- drawings imported in the background --------------------------------------------

namespace {

void report_placement(ImportServices& s, const Placement& placement) {
  // Artwork that fits at its own size gives no notice.
  if (placement.scaled_down) s.notices.push_back(scale_report_message(placement.factor));
}

constexpr std::string_view kReadingDrawing = "Reading the drawing\u2026";

// What an import reads of a project: its units and kind, the material and
// the layer that new shapes go on.
void copy_import_settings(const Project& from, Project& to) {
  // Whatever else the readers come to need from a project must be added here too; otherwise a
  // background import would read a default where a direct one reads the real setting. Shapes are
  // left out, as the import does not need them.
  to.unit = from.unit;
  to.machine_type = from.machine_type;
  to.reference_point = from.reference_point;
  to.current_layer = from.current_layer;
  to.width() = from.width();
  to.height() = from.height();
}

}  // namespace

DrawingOutcome prepare_drawing_import(const Project& project, const std::filesystem::path& path, ImportClass kind,
                                      const RasterImportProgress& progress, const ImportStop& stop) {
  // The progress and stop functions may both be empty; these wrappers let the steps below call
  // them without asking.
  const auto report = [&](std::string_view message, float fraction) {
    if (progress) progress(message, fraction);
  };
  const auto stopped = [&] { return stop && stop(); };
  const auto cancelled = [] { return core_types::make_error(std::string(kImportCancelled)); };
  PreparedDrawing prepared;
  prepared.kind = kind;
  report(kReadingDrawing, 0.05f);
  if (kind == ImportClass::svg) {
    // Gathered in no group yet: the group is taken where it is stored.
    core_types::Result<SvgFileBatch> read = read_svg_file_import_batch(
        project, path, kMaxSvgFileBytes, 0, &prepared.placement, &prepared.notices, stop);
    // Asked before the read's own result, so that a cancelled import reports kImportCancelled
    // whatever the reader returned when it was cut short.
    if (stopped()) return cancelled();
    if (!read.ok()) return read.error();
    prepared.svg = std::move(read).value();
  } else {
    // The reader takes a group from the project it reads; it takes it from
    // a project of the same settings that nothing else sees.
    Project apart;
    copy_import_settings(project, apart);
    // The reader's 0 to 1 is mapped onto 0.05 to 0.9 of the whole job: half way gives 0.05 + 0.85
    // * 0.5 = 0.475, and the end meets the 0.9 reported for placing.
    core_types::Result<ImportBatch> batch = read_dxf_file_import_batch(
        apart, path, kMaxDxfFileBytes, [&](float fraction) { report(kReadingDrawing, 0.05f + 0.85f * fraction); },
        stop);
    if (stopped()) return cancelled();
    if (!batch.ok()) return batch.error();
    report("Placing the drawing\u2026", 0.9f);
    prepared.placement = place_import_batch_at_real_size(project, *batch);
    // Copied while the batch is still whole; the next line moves it away.
    prepared.notices = batch->left_out();
    prepared.dxf = std::move(batch).value();
  }
  report("Placing the drawing\u2026", 1.0f);
  return prepared;
}

DrawingImportWorkers::~DrawingImportWorkers() { join_all(threads_); }

void DrawingImportWorkers::prepare(std::filesystem::path path, ImportClass kind, const Project& project) {
  // The settings are copied on the calling thread, so the project can be edited while the job
  // runs. They are shared by pointer because Next is copied into the worker's closure.
  auto settings = std::make_shared<Project>();
  copy_import_settings(project, *settings);
  next_ = Next{std::move(path), kind, std::move(settings)};
}

void DrawingImportWorkers::start(RasterImportHandle job, RasterImportProgress progress) {
  // Taken out rather than copied, so the settings live no longer than the job. A start without a
  // prepare runs with an empty path over a default project instead of following a null pointer.
  Next next = std::move(next_);
  next_ = Next{};
  if (!next.settings) next.settings = std::make_shared<Project>();
  launch_import_job<DrawingOutcome>(
      spawn, threads_, mutex_, outcomes_, job,
      [next, progress, stop = import_stop_of(job)]() -> DrawingOutcome {
        DrawingOutcome outcome = core_types::make_error("The import stopped unexpectedly.");
        try {
          outcome = prepare_drawing_import(*next.settings, next.path, next.kind, progress, stop);
        } catch (const std::bad_alloc&) {
          // This handler has to come before the one for std::exception, from which bad_alloc
          // derives, or the user would get the general text instead.
          outcome = core_types::make_error("There is not enough memory to import this drawing.");
        } catch (const std::exception& e) {
          outcome = core_types::make_error(std::string("The import stopped: ") + e.what());
        } catch (...) {
        }
        return outcome;
      },
      "The import could not be started.");
}

std::optional<DrawingOutcome> DrawingImportWorkers::take(const RasterImportHandle& job) {
  return take_import_outcome(mutex_, outcomes_, threads_, job);
}

bool imports_in_background(const std::filesystem::path& path) {
  const std::optional<ImportClass> kind = import_class_of(path);
  // An empty optional differs from both values, so files of unknown kind leave here as well.
  if (kind != ImportClass::svg && kind != ImportClass::dxf) return false;
  std::error_code error;
  // The overloads with an error code do not throw, so a missing or unreadable file simply answers
  // no. A file of exactly 1,048,576 bytes already counts as large.
  if (!std::filesystem::is_regular_file(path, error) || error) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return !error && size >= kBackgroundDrawingBytes;
}

core_types::Status begin_drawing_import(ImportServices& s, DrawingImportWorkers& workers,
                                        const std::filesystem::path& path) {
  const std::optional<ImportClass> kind = import_class_of(path);
  if (kind != ImportClass::svg && kind != ImportClass::dxf) {
    return core_types::Status::fail(std::string(kUnsupportedImport));
  }
  // Must come before the job is begun, since start consumes what is prepared here.
  workers.prepare(path, *kind, s.project);
  const core_types::Status started = begin_async_raster_bitmap_import(s.memory, workers);
  if (!started.ok()) {
    // A refused start is told as a notice and the status stays good, so the caller does not show
    // it a second time as an error.
    s.notices.push_back(started.message());
    return {};
  }
  repaint_signal::request_repaint();
  return {};
}

namespace {

// The finished drawing stored; its failure's sentence, if any.
std::optional<std::string> store_finished_drawing(ImportServices& s, PreparedDrawing& prepared) {
  if (prepared.kind == ImportClass::svg && prepared.svg) {
    // As the dispatch stores a file it has just read.
    core_types::Result<bool> imported = core_types::make_error("");
    {
      // The undo step is open only inside this block. It has to be closed before install_pending
      // below, because it keeps only the appended vectors.
      const ImportHistory history(s.project);
      // The worker gathered the shapes without a group of this project; the number is taken only
      // now, so a cancelled or failed job uses none up.
      prepared.svg->batch.set_vector_group(s.project.drawing().take_vector_group_id());
      s.notices.insert(s.notices.end(), prepared.notices.begin(), prepared.notices.end());
      imported = store_svg_file_import_batch(s.project, s.svg_rasters, *prepared.svg);
      if (imported.ok() && !*imported) report_placement(s, prepared.placement);
    }
    if (!imported.ok()) return imported.message();
    // True means that the file gave pictures instead of vectors. They were only recorded so far
    // and are decoded here, on the calling thread; the placement, which concerns vectors, is
    // reported only in the other case.
    if (*imported) {
      const core_types::Status installed = s.svg_rasters.install_pending(s.project, s.store);
      if (!installed.ok()) return installed.message();
    }
  } else if (prepared.dxf) {
    const ImportHistory history(s.project);
    prepared.dxf->set_vector_group(s.project.drawing().take_vector_group_id());
    report_placement(s, prepared.placement);
    s.notices.insert(s.notices.end(), prepared.notices.begin(), prepared.notices.end());
    prepared.dxf->append_to(s.project);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> install_finished_drawing(ImportServices& s, DrawingImportWorkers& workers,
                                                    const RasterImportHandle& job) {
  std::optional<DrawingOutcome> outcome = workers.take(job);
  // No outcome means that the job is unfinished or belongs to other workers. As with pictures, a
  // cancelled job's outcome has been taken out by now and is dropped.
  if (!outcome || import_cancelled(job)) return std::nullopt;
  if (!outcome->ok()) return outcome->message();
  const std::size_t first = s.project.drawing().shapes().size();
  std::optional<std::string> failed = store_finished_drawing(s, outcome->value());
  // Called whether or not storing worked, with the result as its last argument; only a job that
  // failed in the worker skips it.
  finish_import(s.project, s.memory, first, !failed);
  return failed;
}

// --- the dispatch ------------------------------------------------------------------

namespace {

void place_and_report(ImportServices& s, std::size_t first) {
  // For shapes already in the project, from index `first` on, as the trace route leaves them. The
  // other routes place their shapes before storing them.
  report_placement(s, place_imported_vectors_at_real_size(s.project, first));
}

core_types::Status begin_picture_job(ImportServices& s, const std::filesystem::path& path) {
  const Point centre = material_centre(s.project);
  // Size and centre are passed as they are now; a later change of the material does not reach the
  // running job.
  s.pictures.prepare(path, s.project.width(), s.project.height(), centre.x, centre.y);
  core_types::Status started = begin_async_raster_bitmap_import(s.memory, s.pictures);
  if (!started.ok()) {
    s.notices.push_back(started.message());
    return {};
  }
  repaint_signal::request_repaint();
  return {};
}

// Vectors first; then, in laser projects, the largest embedded picture;
// then a trace of the first page. When all fail the user reads the vector
// route's error.
core_types::Status import_pdf_routes(ImportServices& s, const std::filesystem::path& path, std::size_t first,
                                     bool laser) {
  std::string vector_error;
  {
    // Each vector route has a history of its own in a block of its own, so one attempt's step is
    // closed before the next route starts.
    const ImportHistory history(s.project);
    Placement placement;
    std::vector<std::string> left_out;
    core_types::Result<std::size_t> vectors = s.pdf.import_vectors(s.project, path, placement, left_out);
    if (vectors.ok()) {
      report_placement(s, placement);
      s.notices.insert(s.notices.end(), left_out.begin(), left_out.end());
      return {};
    }
    // Kept for the end: the errors of the later routes are discarded, and this one is returned if
    // they fail too.
    vector_error = s.pdf.vector_error_hint(path, vectors.message());
  }
  if (laser && s.pdf.import_embedded_image(s.project, s.store, path).ok()) return {};
  {
    const ImportHistory history(s.project);
    core_types::Result<std::size_t> traced =
        s.pdf.trace_first_page(s.project, path, import_name_for(path.string(), "Import"));
    // A trace counts only if it reports shapes and the drawing has really grown past `first`; an
    // empty trace falls through to the vector error.
    if (traced.ok() && *traced > 0 && s.project.drawing().shapes().size() > first) {
      place_and_report(s, first);
      return {};
    }
  }
  return core_types::Status::fail(std::move(vector_error));
}

core_types::Status import_file(ImportServices& s, const std::filesystem::path& path, std::size_t first) {
  const std::optional<ImportClass> kind = import_class_of(path);
  if (!kind) return core_types::Status::fail(std::string(kUnsupportedImport));
  const bool laser = s.project.machine_type == MachineType::LaserCutter;
  switch (*kind) {
    case ImportClass::svg: {
      // Starts as a failure only so that it can be declared outside the block that closes the undo
      // step; the import overwrites it.
      core_types::Result<bool> imported = core_types::make_error("");
      {
        const ImportHistory history(s.project);
        Placement placement;
        imported = import_svg_into_project(s.project, s.svg_rasters, path, kMaxSvgFileBytes, &placement, &s.notices);
        if (imported.ok() && !*imported) report_placement(s, placement);
      }
      if (!imported.ok()) return imported.error();
      if (*imported) {
        core_types::Status installed = s.svg_rasters.install_pending(s.project, s.store);
        if (!installed.ok()) return installed;
      }
      break;
    }
    case ImportClass::dxf: {
      // Placed before it is stored, so that each shape is stored once.
      const ImportHistory history(s.project);
      core_types::Result<ImportBatch> batch = read_dxf_file_import_batch(s.project, path);
      if (!batch.ok()) return batch.error();
      report_placement(s, place_import_batch_at_real_size(s.project, *batch));
      s.notices.insert(s.notices.end(), batch->left_out().begin(), batch->left_out().end());
      batch->append_to(s.project);
      break;
    }
    case ImportClass::raster:
      if (!laser) return core_types::Status::fail(std::string(kRasterNotSupported));
      // Returns past the finish_import below, as nothing has been added yet.
      // install_finished_picture makes that call when the job is done.
      return begin_picture_job(s, path);
    case ImportClass::pdf:
    case ImportClass::illustrator: {
      // Only PDF is refused outside laser projects. An Illustrator file goes on there with the
      // vector and trace routes, and import_pdf_routes skips the embedded picture.
      if (*kind == ImportClass::pdf && !laser) return core_types::Status::fail(std::string(kPdfNotSupported));
      core_types::Status imported = import_pdf_routes(s, path, first, laser);
      if (!imported.ok()) return imported;
      break;
    }
  }
  finish_import(s.project, s.memory, first);
  return {};
}

}  // namespace

core_types::Status dispatch_file_import(ImportServices& s, const std::filesystem::path& path) {
  // Must be read before import_file adds anything; the trace route also compares against it to see
  // whether shapes came in.
  const std::size_t first = s.project.drawing().shapes().size();
  core_types::Status imported = import_file(s, path, first);
  // An import done at once reaches finish_import exactly once: here with false on failure, or at
  // the end of import_file on success.
  if (!imported.ok()) finish_import(s.project, s.memory, first, false);
  return imported;
}

}  // namespace app::importers
