#pragma once
// A background raster image import: the one slot that holds the running
// job, the flag that keeps the canvas still while it runs, and the progress
// the worker reports. The worker reports through the progress callback and
// sets `finished` under the job's mutex when it is done.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/model/base/ui_memory.hpp"
#include "core_types/result.hpp"

namespace app::importers {

// What the worker and the interface share, under the job's mutex.
struct RasterImageImportInner {
  std::string message;
  float fraction = 0.0f;  // 0 to 1
  bool finished = false;
  // Cancel was pressed: the worker is stopping and what it leaves is dropped.
  bool cancelling = false;
};

struct RasterImageImportJob {
  std::mutex mutex;
  RasterImageImportInner inner;
  // Read by the worker now and then, without the mutex.
  std::atomic<bool> stop_requested{false};
};
using RasterImportHandle = std::shared_ptr<RasterImageImportJob>;

// Called by the worker with a status text and the fraction done.
using RasterImportProgress = std::function<void(std::string_view message, float fraction)>;
RasterImportProgress raster_import_progress_callback(RasterImportHandle job);

// Starts the worker of an import; it runs on a thread of its own that the
// importer owns and joins.
class RasterImportWorkers {
 public:
  virtual ~RasterImportWorkers() = default;
  virtual void start(RasterImportHandle job, RasterImportProgress progress) = 0;
};

// Whether the worker should stop now; asked by readers every few thousand
// items.
using ImportStop = std::function<bool()>;
ImportStop import_stop_of(RasterImportHandle job);

inline constexpr std::string_view kImportCancelled = "The import was cancelled.";

// Cancel of the running job, if any: its worker is told to stop, and the
// job, once finished, leaves the project as it was (see the installers).
// The progress shows "Cancelling…" meanwhile.
void cancel_async_import(ui_memory::UiMemory& memory);

// Whether Cancel was pressed for the job.
bool import_cancelled(const RasterImportHandle& job);

inline constexpr std::string_view kImportStillRunning =
    "Another image import is still in progress. Wait for it to finish.";

// Refused while a job is in the slot; otherwise the job is made with the
// message "Starting…", its worker started, and the job and the canvas-still
// flag stored.
core_types::Status begin_async_raster_bitmap_import(ui_memory::UiMemory& memory, RasterImportWorkers& workers);

}  // namespace app::importers
