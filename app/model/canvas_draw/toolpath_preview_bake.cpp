/*
 * Runs the canvas preview pass on a single worker thread and carries its results back. A start
 * claims the process-wide running flag, joins the finished thread, copies what the pass needs into
 * a job and launches it. The worker runs both layers against a scratch canvas and leaves the
 * resulting caches in the shared slot; a later take empties the slot and installs them only if the
 * cancel generation has not moved since the bake began. Until then the deferred functions draw
 * meshes the canvas already holds. One mutex guards the thread object, another the slot, while
 * flag and generation are atomics.
 */
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"

#include <pthread.h>

#include <charconv>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "app/model/canvas_draw/laser_image_preview.hpp"
#include "app/model/toolpath_model/toolpath_kind.hpp"
#include "app/model/toolpath_model/toolpath_list.hpp"

namespace app::canvas_draw {
namespace {

namespace ps = core::project_store;
using toolpath_model::kind_of;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathKind;

// The bake thread, owned here so that it is always joined: a program that
// ends without `shutdown_toolpath_preview_bake` (through exit) still
// cancels and waits for it here instead of being terminated.
struct BakeThread {
  // Held while `thread` is joined or replaced, so two callers cannot both try to join it.
  std::mutex mutex;
  std::thread thread;
  BakeThread() = default;
  BakeThread(const BakeThread&) = delete;
  BakeThread& operator=(const BakeThread&) = delete;
  ~BakeThread() {
    if (!thread.joinable()) return;
    // Raised before the join: a bake that has read its start value then stops at its next check
    // instead of working through the whole list while the exit waits.
    toolpath_preview_bake_cancel().fetch_add(1, std::memory_order_acq_rel);
    thread.join();
  }
};

// Constructed on the first call and destroyed at normal exit, which is when the destructor above
// gets its chance to join.
BakeThread& bake_thread() {
  static BakeThread holder;
  return holder;
}

// Clears the running flag on every way out of the bake.
struct RunningGuard {
  RunningGuard() = default;
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;
  // The release pairs with the acquire in the exchange that starts a bake, so whoever claims the
  // flag next also sees what this bake wrote.
  ~RunningGuard() { toolpath_preview_bake_running().store(false, std::memory_order_release); }
};

// Each cache is replaced, not merged: entries the canvas held that the bake does not have are gone
// afterwards. A cache added to `ToolpathPreviewCaches` must be handled here, in `move_caches_out`
// and in `copy_toolpath_preview_caches`, or it will not make the round trip.
void move_caches_into(GfxCanvas& canvas, ToolpathPreviewCaches&& caches) {
  canvas.toolpath_mesh_cache = std::move(caches.toolpath_mesh_cache);
  canvas.laser_fill_region_cache = std::move(caches.laser_fill_region_cache);
  canvas.chunk_mesh_cache = std::move(caches.chunk_mesh_cache);
  canvas.chunk_segment_cache = std::move(caches.chunk_segment_cache);
  canvas.toolpath_warning_cache = std::move(caches.toolpath_warning_cache);
}

ToolpathPreviewCaches move_caches_out(GfxCanvas& canvas) {
  // The braces fill the struct by position, so this order has to follow the order of its members.
  return ToolpathPreviewCaches{std::move(canvas.toolpath_mesh_cache), std::move(canvas.laser_fill_region_cache),
                               std::move(canvas.chunk_mesh_cache), std::move(canvas.chunk_segment_cache),
                               std::move(canvas.toolpath_warning_cache)};
}

// Waits the test delay in short steps, ending early once cancelled.
void wait_test_delay(std::uint64_t start_generation) {
  const std::uint32_t delay = toolpath_preview_bake_test_delay_ms();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
  // Polling in 10 ms steps lets a cancel end a 1500 ms delay after about one step. With a delay of
  // 0 the deadline has passed by the first test and nothing sleeps.
  while (std::chrono::steady_clock::now() < until &&
         toolpath_preview_bake_cancel().load(std::memory_order_acquire) == start_generation) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// Mesh and chunk entries hold shared pointers, so this copies the maps but not the vertices behind
// them.
ToolpathPreviewCaches copy_toolpath_preview_caches(const GfxCanvas& canvas) {
  return ToolpathPreviewCaches{canvas.toolpath_mesh_cache, canvas.laser_fill_region_cache, canvas.chunk_mesh_cache,
                               canvas.chunk_segment_cache, canvas.toolpath_warning_cache};
}

BakeSlot toolpath_preview_bake_result_slot(ui_memory::UiMemory& memory) { return preview_bake_slot(memory); }

void run_toolpath_preview_bake(ToolpathPreviewBakeJob job) noexcept {
  // Declared outside the try block so that it is destroyed after the result is in the slot and the
  // slot is unlocked. Whoever sees the flag false can therefore already find the result.
  RunningGuard guard;
  try {
    // Read once, before the delay, because the stop check, the publish check and the taker all
    // compare against it. If it is 7 here, a later raise to 8 makes one of them drop the work.
    const std::uint64_t start = toolpath_preview_bake_cancel().load(std::memory_order_acquire);
    wait_test_delay(start);
    GfxCanvas canvas;
    // The caches go into a canvas owned by this call, so the pass can change them without locking
    // the one being drawn.
    move_caches_into(canvas, std::move(job.caches));
    PreviewPassInputs in;
    in.project = &job.project;
    in.transformer = job.transformer;
    in.toolpath_visibility = job.visibility;
    // Without reuse the pass accepts a copied mesh only under the toolpath's current key, so the
    // copies save work but outdated ones are made again.
    in.reuse_cached_previews = false;
    in.zoom_bucket = job.zoom_bucket;
    in.service = job.service;
    in.stop = [start] { return toolpath_preview_bake_cancel().load(std::memory_order_acquire) != start; };
    for (std::uint8_t layer : {std::uint8_t{0}, std::uint8_t{1}}) {
      in.layer = layer;
      // The pass needs somewhere to put its meshes, but here only the caches it fills are wanted.
      TessellatedMesh thrown_away;
      tessellate_toolpaths_inner_sorted(canvas, job.toolpaths, in, thrown_away);
    }
    // A cancelled pass may have stopped partway, leaving incomplete caches. A raise that comes
    // after this line is caught by the taker's own comparison.
    if (toolpath_preview_bake_cancel().load(std::memory_order_acquire) != start) return;
    ToolpathPreviewBakeDone done{move_caches_out(canvas), start};
    if (!job.slot) return;
    std::lock_guard lock(job.slot->mutex);
    // Overwrites a result that was never taken, so the slot holds at most the newest one.
    job.slot->done = std::move(done);
  } catch (...) {
    // A failed bake publishes nothing; the guard still clears the flag.
  }
}

bool try_spawn_toolpath_preview_background_bake(const GfxCanvas& canvas, const ps::Project& project,
                                                const toolpath_model::ToolpathMap& store,
                                                const canvas::GfxCoordinateTransformer& transformer,
                                                const std::map<std::string, bool>& visibility,
                                                std::uint32_t zoom_bucket, BakeSlot slot, PreviewService* service) {
  bool idle = false;
  // Testing and setting in one atomic step lets just one of two simultaneous callers through; a
  // separate load and store could admit both.
  if (!toolpath_preview_bake_running().compare_exchange_strong(idle, true, std::memory_order_acq_rel)) return false;
  BakeThread& holder = bake_thread();
  std::lock_guard lock(holder.mutex);
  // The previous bake has cleared the flag: its thread is ending.
  if (holder.thread.joinable()) holder.thread.join();
  try {
    // Everything but `service` is stored by value or shared ownership. `service` stays a plain
    // pointer, so it must outlive the bake, and it is called from the bake thread.
    ToolpathPreviewBakeJob job{project,    toolpaths_sorted_by_name(store), transformer, copy_toolpath_preview_caches(canvas),
                               visibility, std::move(slot),                 zoom_bucket, service};
    // Assigning over a joinable std::thread would end the program, hence the join above. The
    // lambda is mutable so that the job can be moved on rather than copied.
    holder.thread = std::thread([job = std::move(job)]() mutable {
      pthread_setname_np(pthread_self(), kBakeThreadName);
      run_toolpath_preview_bake(std::move(job));
    });
  } catch (...) {
    // No thread (or no memory for the job): a later frame tries again.
    toolpath_preview_bake_running().store(false, std::memory_order_release);
    return false;
  }
  return true;
}

bool take_toolpath_preview_bake_result(GfxCanvas& canvas, ToolpathPreviewBakeSlot& slot) {
  std::optional<ToolpathPreviewBakeDone> done;
  {
    std::lock_guard lock(slot.mutex);
    // Swapping empties the slot whether or not the result proves current, so a rejected one is not
    // offered again, and the caches are moved outside the lock.
    done.swap(slot.done);
  }
  if (!done || done->generation != toolpath_preview_bake_cancel().load(std::memory_order_acquire)) return false;
  move_caches_into(canvas, std::move(done->caches));
  return true;
}

bool try_append_stale_cached_gcode_toolpath_preview_mesh(const GfxCanvas& canvas, const Toolpath& t,
                                                         TessellatedMesh& out) {
  const auto it = canvas.toolpath_mesh_cache.find(t.name);
  if (it == canvas.toolpath_mesh_cache.end() || !it->second.mesh || it->second.mesh->empty()) return false;
  out.append(*it->second.mesh);
  return true;
}

// Makes its own version of the choices in `collect_toolpath_previews_sorted`, with a lookup by
// name in place of generation. When the pass changes what it draws, check here too, or toolpaths
// may appear or vanish as a bake starts.
std::size_t collect_deferred_toolpath_previews(GfxCanvas& canvas, const ps::Project& project,
                                               const std::map<std::string, bool>& visibility, PreviewMeshes& out,
                                               std::uint8_t layer, std::span<const Toolpath> sorted,
                                               PreviewService* service_in) {
  PreviewService& service = service_in ? *service_in : generation_preview_service();
  const core::drawing::Drawing& drawing = project.drawing();
  // The toolpath's cached mesh whatever its stamps; false without one.
  const auto stale = [&](const Toolpath& t) {
    const auto it = canvas.toolpath_mesh_cache.find(t.name);
    if (it == canvas.toolpath_mesh_cache.end() || !it->second.mesh || it->second.mesh->empty()) return false;
    out.push_back(it->second.mesh);
    return true;
  };
  std::size_t drawn = 0;
  for (const Toolpath& t : sorted) {
    if (const auto v = visibility.find(t.name); v != visibility.end() && !v->second) continue;
    if (toolpath_preview_layer(t) != layer) continue;
    const bool suppressed = toolpath_model::suppresses_gfx_toolpath_preview(t, drawing);
    // The pass stores QR pictures under the toolpath's name before it tests for suppression, so a
    // suppressed laser fill can still have a mesh to show.
    if (layer == 0 && kind_of(t) == ToolpathKind::laser_fill && suppressed) {
      if (stale(t)) ++drawn;
      continue;
    }
    if (layer == 1) {
      if (auto picture = laser_image_preview_mesh(canvas, t, drawing.shapes(), visibility)) {
        out.push_back(std::make_shared<const TessellatedMesh>(std::move(*picture)));
        ++drawn;
        continue;
      }
      if (suppressed && kind_of(t) != ToolpathKind::laser_line) continue;
    }
    if (has_no_canvas_preview(t, project, service) || t.shape_indices.empty()) continue;
    if (stale(t)) ++drawn;
  }
  return drawn;
}

std::size_t append_deferred_toolpath_previews(GfxCanvas& canvas, const ps::Project& project,
                                              const std::map<std::string, bool>& visibility, TessellatedMesh& out,
                                              std::uint8_t layer, const toolpath_model::ToolpathMap& store,
                                              PreviewService* service) {
  PreviewMeshes meshes;
  const std::vector<Toolpath> sorted = toolpaths_sorted_by_name(store);
  const std::size_t drawn = collect_deferred_toolpath_previews(canvas, project, visibility, meshes, layer, sorted, service);
  for (const auto& mesh : meshes) out.append(*mesh);
  return drawn;
}

void join_toolpath_preview_bake() {
  BakeThread& holder = bake_thread();
  // The lock is kept through the join, so a concurrent start waits instead of replacing the
  // thread. The bake body locks the slot's mutex, not this one, and so is not blocked by the wait.
  std::lock_guard lock(holder.mutex);
  if (holder.thread.joinable()) holder.thread.join();
}

void shutdown_toolpath_preview_bake() {
  toolpath_preview_bake_cancel().fetch_add(1, std::memory_order_acq_rel);
  join_toolpath_preview_bake();
}

std::uint32_t bake_delay_from(const char* value) {
  if (!value) return 0;
  const std::string_view text(value);
  std::uint32_t ms = 0;
  // from_chars skips no blanks and takes no sign for an unsigned target, so ` 5` and `-3` fail.
  // `12ms` reads 12 but stops short of the end, and `99999999999` is out of range for 32 bits; all
  // give 0.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc{} || end != text.data() + text.size()) return 0;
  return ms;
}

std::uint32_t toolpath_preview_bake_test_delay_ms() {
  static const std::uint32_t delay = bake_delay_from(std::getenv("QUARN_TEST_SLOW_BAKE"));
  return delay;
}

}  // namespace app::canvas_draw
