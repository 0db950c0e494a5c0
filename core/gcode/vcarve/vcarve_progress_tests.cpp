/*
 * Checks the progress hook and the batch generation built on it: which reports arrive and how they
 * are clamped, when the body source is skipped, the order of a batch's results, its thread limit
 * and how a failure is handed back. Lambdas that report, wait or throw stand in for the generator,
 * and the toolpaths carry just a shape index to tell them apart. Since the hook is process-wide,
 * two of the tests also look into it afterwards to see that it was left empty.
 */
#include "core/gcode/vcarve/vcarve_progress.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/document/toolpath/toolpath.hpp"

namespace core::gcode::vcarve {
namespace vcarve_progress_tests {

using core::project_store::Toolpath;

Toolpath with_shapes(std::uint64_t id) {
  Toolpath t;
  t.shape_indices = {id};
  return t;
}

SharedText text(std::string s) { return SharedText(std::move(s)); }

// The callable it hands out holds this object's address, so the recorder must stay in place until
// generation returns. The vector needs no lock of its own, as the hook's mutex is held during a
// call.
struct Recorder {
  std::vector<std::pair<std::string, float>> calls;
  ProgressSink sink() {
    return [this](std::string_view t, float f) { calls.emplace_back(std::string(t), f); };
  }
};

TEST(VCarveProgress, ReportsReachOnlyTheInstalledCallableClamped) {
  report_vcarve_progress("before", 0.5f);  // nothing installed: dropped
  Recorder seen;
  auto body = with_vcarve_progress(seen.sink(), with_shapes(1), [](const Toolpath&) {
    report_vcarve_progress("over", 1.2f);
    report_vcarve_progress("under", -0.1f);
    report_vcarve_progress("inside", 0.45f);
    return text("G0 Z5\n");
  });
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "G0 Z5\n");
  report_vcarve_progress("after", 0.5f);  // removed again
  const std::vector<std::pair<std::string, float>> expected{{"over", 1.0f}, {"under", 0.0f}, {"inside", 0.45f}};
  EXPECT_EQ(seen.calls, expected);
}

TEST(VCarveProgress, EmptySelectionSkipsTheService) {
  Recorder seen;
  bool asked = false;
  auto body = with_vcarve_progress(seen.sink(), Toolpath{}, [&](const Toolpath&) {
    asked = true;
    return text("G0 Z5\n");
  });
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "");
  EXPECT_FALSE(asked);
  report_vcarve_progress("after", 0.5f);
  EXPECT_TRUE(seen.calls.empty());
  // The lock lasts to the end of the test, so nothing that reports or installs may follow it: the
  // mutex is not recursive.
  std::lock_guard lock(vcarve_progress_hook().mutex);
  EXPECT_FALSE(vcarve_progress_hook().sink.has_value());
}

TEST(VCarveProgress, BatchKeepsListOrderWhenLaterOnesFinishFirst) {
  const std::vector<Toolpath> toolpaths{with_shapes(0), with_shapes(1), with_shapes(2)};
  std::mutex m;
  std::condition_variable cv;
  int finished = 0;
  // Each toolpath waits until every later one has finished.
  auto body_of = [&](const Toolpath& t) {
    const int k = static_cast<int>(t.shape_indices[0]);
    std::unique_lock lock(m);
    // Toolpath 2 passes at 0 finished, toolpath 1 at 1 and toolpath 0 at 2. This needs three
    // workers: with two, toolpath 2 would not be taken while the others wait, and the test would
    // hang.
    cv.wait(lock, [&] { return finished == 2 - k; });
    ++finished;
    cv.notify_all();
    report_vcarve_progress("V-carve complete", 1.0f);
    return text("body " + std::to_string(k));
  };
  std::atomic<int> reports{0};
  auto bodies = with_vcarve_progress_on_workers([&](std::string_view, float) { ++reports; }, toolpaths, body_of, 3);
  ASSERT_TRUE(bodies.ok());
  ASSERT_EQ(bodies->size(), 3u);
  EXPECT_EQ((*bodies)[0], "body 0");
  EXPECT_EQ((*bodies)[1], "body 1");
  EXPECT_EQ((*bodies)[2], "body 2");
  EXPECT_EQ(reports.load(), 3);
}

TEST(VCarveProgress, BatchRunsOnAtMostTheGivenNumberOfWorkers) {
  std::vector<Toolpath> toolpaths;
  for (std::uint64_t k = 0; k < 12; ++k) toolpaths.push_back(with_shapes(k));
  // Place 5 must come back as an empty text without reaching the lambda, which reads the first
  // shape index.
  toolpaths[5].shape_indices.clear();
  std::mutex m;
  std::set<std::thread::id> threads;
  auto bodies = with_vcarve_progress_on_workers(
      nullptr, toolpaths,
      [&](const Toolpath& t) {
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
        return text(std::to_string(t.shape_indices[0]));
      },
      2);
  ASSERT_TRUE(bodies.ok());
  // Only an upper bound holds, since one worker may take the whole list before the other gets
  // going.
  EXPECT_LE(threads.size(), 2u);
  for (std::size_t k = 0; k < toolpaths.size(); ++k) {
    EXPECT_EQ((*bodies)[k], k == 5 ? std::string() : std::to_string(k)) << k;
  }
}

TEST(VCarveProgress, FailingWorkerFailsTheBatchAndEmptiesTheHook) {
  const std::vector<Toolpath> toolpaths{with_shapes(0), with_shapes(1), with_shapes(2)};
  Recorder seen;
  auto bodies = with_vcarve_progress(seen.sink(), toolpaths, [](const Toolpath& t) -> SharedText {
    // Toolpath 0 does not throw, so toolpath 1 is reached however many workers the machine gives.
    if (t.shape_indices[0] == 1) throw std::runtime_error("stock grid too large");
    return text("ok");
  });
  ASSERT_FALSE(bodies.ok());
  EXPECT_NE(bodies.message().find("toolpath generation worker"), std::string::npos);
  EXPECT_NE(bodies.message().find("stock grid too large"), std::string::npos);
  std::lock_guard lock(vcarve_progress_hook().mutex);
  EXPECT_FALSE(vcarve_progress_hook().sink.has_value());
}

}  // namespace vcarve_progress_tests
}  // namespace core::gcode::vcarve
