/*
 * Exercises the background bake from start to take, using real bake threads and a scripted preview
 * service. The fixture holds one square and a toolpath named Drawn that refers to it; tests start
 * a bake, hold or fail its generation through the service, join the thread and then inspect the
 * slot and the canvas caches. The thread, flag and generation are process-wide and outlive a
 * single test, so the fixture joins before and after each one. A final test covers the parsing of
 * the delay text.
 */
#include "app/model/canvas_draw/toolpath_preview_bake.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "app/model/toolpath_model/toolpath_record.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::canvas_draw {
namespace toolpath_preview_bake_tests {

namespace ps = core::project_store;
using toolpath_model::Toolpath;
using toolpath_model::ToolpathMap;
using core_types::units::Unit;

// One rapid and two cuts, enough for the parser to yield segments and so for the bake to leave a
// mesh that is not empty.
const std::string kBody = "G0 X0 Y0\nG1 X20 Y0\nG1 X20 Y20\n";

// Bodies for every name; counts its calls; can hold each call until
// released, or throw.
class FakeService : public PreviewService {
 public:
  // Atomic because the bake thread raises it while the test thread polls it.
  std::atomic<int> calls{0};
  std::atomic<bool> throws{false};
  std::atomic<std::uint64_t> key{1};

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    // Notified after the lock is dropped, so the woken bake thread does not run into a mutex still
    // held here.
    cv_.notify_all();
  }
  // One key for all toolpaths: changing it makes every cached entry outdated at once.
  std::uint64_t preview_key(const Toolpath&, const ps::Project&) override { return key.load(); }
  generation_service::Body canvas_preview(const Toolpath&, const ps::Project&) override {
    // Counted before the wait, so a test can tell from the count that a held bake has reached
    // generation.
    ++calls;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !held_; });
    if (throws) throw std::runtime_error("generator failed");
    return std::make_shared<const std::string>(body);
  }
  bool is_vbit_pair_roughing(const Toolpath&, const ps::Project&) override { return false; }
  std::string vcarve_left_out_lines(const Toolpath&, const ps::Project&) override { return {}; }
  // Set before a bake starts.
  std::string body = kBody;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
};

canvas::GfxCoordinateTransformer view() {
  canvas::GfxCoordinateTransformer t;
  t.canvas_rect = {0, 0, 200, 200};
  t.material_rect = t.canvas_rect;
  t.fit_rect = t.canvas_rect;
  t.material_width = 100;
  t.material_height = 100;
  return t;
}

class ToolpathPreviewBake : public ::testing::Test {
 protected:
  ps::Project project;
  ToolpathMap store;
  FakeService service;
  GfxCanvas canvas;
  ui_memory::UiMemory memory;
  BakeSlot slot;

  void SetUp() override {
    // A bake still running from elsewhere in the test program would keep the flag set and make
    // `start` return false.
    join_toolpath_preview_bake();
    project.drawing().add_shape(core::drawing::testing::square(10.0f, 10.0f, 20.0f), project.undo_manager());
    add("Drawn");
    slot = toolpath_preview_bake_result_slot(memory);
  }
  void TearDown() override {
    // Released before the join: if a test fails while the service is held, the bake would wait for
    // the service and this thread for the bake, without end. The join also has to come before
    // `service` is destroyed.
    service.release();
    join_toolpath_preview_bake();
  }
  void add(const std::string& name) {
    Toolpath t = Toolpath::new_for_unit(name, Unit::Millimeter);
    // Index 0 is the square added in `SetUp`. With no index the pass would skip the toolpath
    // without generating.
    t.shape_indices = {0};
    store.insert_or_assign(name, t);
  }
  bool start() {
    // `view()` and the empty visibility are temporaries, which works because the job has its own
    // copies before the call returns.
    return try_spawn_toolpath_preview_background_bake(canvas, project, store, view(), {}, 600, slot, &service);
  }
  bool slot_holds_result() {
    std::lock_guard lock(slot->mutex);
    return slot->done.has_value();
  }
};

TEST_F(ToolpathPreviewBake, TwoQuickStartsStartOneBake) {
  // Holding the service keeps the first bake from finishing early, so the refusal of the second
  // start does not depend on timing.
  service.hold();
  EXPECT_TRUE(start());
  EXPECT_TRUE(toolpath_preview_bake_running().load());
  EXPECT_FALSE(start());
  service.release();
  join_toolpath_preview_bake();
  EXPECT_FALSE(toolpath_preview_bake_running().load());
  EXPECT_EQ(service.calls.load(), 1);
  ASSERT_TRUE(slot_holds_result());
  // Taken while the generation holds: the canvas gets the baked caches.
  EXPECT_TRUE(take_toolpath_preview_bake_result(canvas, *slot));
  EXPECT_TRUE(canvas.toolpath_mesh_cache.contains("Drawn"));
  EXPECT_FALSE(slot_holds_result());
  // Once idle, the next start bakes again, from the canvas's caches (a hit).
  EXPECT_TRUE(start());
  join_toolpath_preview_bake();
  // Still one call: the mesh taken into the canvas was copied into the second job and matched
  // there on key and zoom bucket 600.
  EXPECT_EQ(service.calls.load(), 1);
  EXPECT_TRUE(slot_holds_result());
}

TEST_F(ToolpathPreviewBake, OutdatedResultsAreNeverInstalled) {
  // Published, then the generation moves before the result is taken.
  ASSERT_TRUE(start());
  join_toolpath_preview_bake();
  ASSERT_TRUE(slot_holds_result());
  toolpath_preview_bake_cancel().fetch_add(1);
  EXPECT_FALSE(take_toolpath_preview_bake_result(canvas, *slot));
  EXPECT_TRUE(canvas.toolpath_mesh_cache.empty());
  EXPECT_FALSE(slot_holds_result());

  // The generation moves while the bake runs: it publishes nothing and
  // still clears the running flag.
  service.hold();
  const int before = service.calls.load();
  // The rejected result left the canvas cache empty, so this bake has to generate. With a cache
  // hit the count would not move and the loop below would not end.
  ASSERT_TRUE(start());
  // Once the bake is inside generation it has read its start generation.
  while (service.calls.load() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The only toolpath is already being generated, so the pass has no further stop check to make;
  // the comparison just before publishing is what drops this result.
  toolpath_preview_bake_cancel().fetch_add(1);
  service.release();
  join_toolpath_preview_bake();
  EXPECT_FALSE(toolpath_preview_bake_running().load());
  EXPECT_FALSE(slot_holds_result());
}

TEST_F(ToolpathPreviewBake, WhileABakeRunsOnlyCachedMeshesAreDrawn) {
  // "Drawn" was drawn before, at another key; "Fresh" never was.
  PreviewPassInputs in;
  in.project = &project;
  in.transformer = view();
  in.service = &service;
  in.zoom_bucket = 600;
  TessellatedMesh before;
  // Runs the pass directly on this thread to put a mesh for Drawn, stamped with key 1, into the
  // canvas cache.
  ASSERT_EQ(tessellate_toolpaths_inner_sorted(canvas, toolpaths_sorted_by_name(store), in, before), 1u);
  add("Fresh");
  service.key = 2;
  const int calls = service.calls.load();
  TessellatedMesh during;
  EXPECT_EQ(append_deferred_toolpath_previews(canvas, project, {}, during, 1, store, &service), 1u);
  // The service's key is 2 by now, yet the mesh made under key 1 comes back unchanged, because the
  // deferred functions go by name alone.
  EXPECT_EQ(during, before);
  EXPECT_EQ(service.calls.load(), calls);
  // Hidden, or in the other layer: nothing.
  TessellatedMesh hidden;
  EXPECT_EQ(append_deferred_toolpath_previews(canvas, project, {{"Drawn", false}}, hidden, 1, store, &service), 0u);
  EXPECT_EQ(append_deferred_toolpath_previews(canvas, project, {}, hidden, 0, store, &service), 0u);
  EXPECT_TRUE(hidden.empty());
}

TEST_F(ToolpathPreviewBake, AFailingBakeLeavesTheFlagClearAndTheNextStartBakes) {
  service.throws = true;
  // Run on this thread: nothing escapes and the flag is cleared.
  toolpath_preview_bake_running().store(true);
  ToolpathPreviewBakeJob job;
  job.project = project;
  job.toolpaths = toolpaths_sorted_by_name(store);
  job.transformer = view();
  job.slot = slot;
  job.zoom_bucket = 600;
  job.service = &service;
  EXPECT_NO_THROW(run_toolpath_preview_bake(std::move(job)));
  EXPECT_FALSE(toolpath_preview_bake_running().load());
  EXPECT_FALSE(slot_holds_result());

  // On its thread the same.
  ASSERT_TRUE(start());
  join_toolpath_preview_bake();
  EXPECT_FALSE(toolpath_preview_bake_running().load());
  service.throws = false;
  EXPECT_TRUE(start());
  join_toolpath_preview_bake();
  EXPECT_TRUE(slot_holds_result());
}

TEST_F(ToolpathPreviewBake, TheBakeInstallsTheWarningsOfTheBodiesItMade) {
  // What the canvas held, at an older key and for a toolpath gone since.
  canvas.toolpath_warning_cache["Drawn"] = CachedToolpathWarnings{99, {"Toolpath \"Drawn\": old."}};
  // The store has no Gone, so the pass's closing sweep drops the entry from the copied map, which
  // then replaces the canvas's own.
  canvas.toolpath_warning_cache["Gone"] = CachedToolpathWarnings{1, {"Toolpath \"Gone\": old."}};
  // Every shape left out: the body draws nothing and only warns.
  service.body = "(Profile skipped \xE2\x80\x94 tool too large for this circle)\n"
                 "(Warning: Shape \"Dot\" skipped: tool too large for this circle.)\n";
  ASSERT_TRUE(start());
  join_toolpath_preview_bake();
  ASSERT_TRUE(take_toolpath_preview_bake_result(canvas, *slot));
  // A body of comments gives no segments: the pass erases the mesh entry but keeps the warnings,
  // which it stored beforehand.
  EXPECT_FALSE(canvas.toolpath_mesh_cache.contains("Drawn"));
  EXPECT_FALSE(canvas.toolpath_warning_cache.contains("Gone"));
  // Only the `(Warning: ...)` line is expected, with the toolpath's name in front; the plain skip
  // comment adds no second message.
  EXPECT_EQ(shown_toolpath_warnings(canvas, store, {}),
            std::vector<std::string>{"Toolpath \"Drawn\": Shape \"Dot\" skipped: tool too large for this circle."});
}

TEST_F(ToolpathPreviewBake, TheSlotIsOneAndStartsEmpty) {
  const BakeSlot again = toolpath_preview_bake_result_slot(memory);
  EXPECT_EQ(again, slot);
  EXPECT_FALSE(slot_holds_result());
  // Taking from an empty slot is an ordinary false, so a caller can try without checking first.
  EXPECT_FALSE(take_toolpath_preview_bake_result(canvas, *slot));
}

TEST(ToolpathPreviewBakeDelay, ReadsWholeMilliseconds) {
  struct Case {
    const char* text;
    std::uint32_t ms;
  };
  for (const Case c : {Case{nullptr, 0}, Case{"", 0}, Case{"1500", 1500}, Case{"-3", 0}, Case{"12ms", 0},
                       Case{" 5", 0}, Case{"99999999999", 0}}) {
    EXPECT_EQ(bake_delay_from(c.text), c.ms) << (c.text ? c.text : "(unset)");
  }
}

}  // namespace toolpath_preview_bake_tests
}  // namespace app::canvas_draw
