/*
 * Drives the cache with small builders whose calls are counted and, where timing matters, held
 * back by a gate. Builds run on worker threads, so a test calls wait_idle before it reads a final
 * state or a counter the builder wrote. Builders capture test locals by reference, so a build must
 * also have ended before those locals go.
 */
#include "app/model/sim3d/mesh_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "app/model/sim3d/testing/meshes.hpp"
#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d {
namespace mesh_cache_tests {

using testing::shared;
using testing::unit_cube;

// A build that waits until the test opens the gate.
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  // Atomic because builds on worker threads raise it outside the mutex.
  std::atomic<int> calls{0};

  void release() {
    {
      // Setting the flag under the mutex keeps a build from checking it, missing the notification
      // and then sleeping forever.
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
  int build(const core::mesh::Mesh& mesh) {
    // Counted before the wait, so a build that is still blocked already shows up.
    ++calls;
    std::unique_lock lock(mutex);
    // A build that arrives after release passes straight through, since the predicate is checked
    // before sleeping.
    cv.wait(lock, [&] { return open; });
    return static_cast<int>(mesh.triangles().size());
  }
};

TEST(MeshCache, TwoGetsWhileBuildingStartOneBuilder) {
  MeshCache<int> cache;
  Gate gate;
  const auto mesh = shared(unit_cube());
  const auto builder = [&](const core::mesh::Mesh& m) { return gate.build(m); };
  EXPECT_EQ(cache.get(mesh, builder).state, BuildState::Building);
  // The closed gate guarantees that the first build is still running here, so this call must find
  // its entry and return without a value.
  const auto second = cache.get(mesh, builder);
  EXPECT_EQ(second.state, BuildState::Building);
  EXPECT_EQ(second.value, nullptr);
  EXPECT_EQ(cache.builds_started(), 1u);
  EXPECT_EQ(cache.builds_running(), 1u);
  gate.release();
  cache.wait_idle();
  EXPECT_EQ(cache.builds_running(), 0u);
  const auto done = cache.get(mesh, builder);
  ASSERT_EQ(done.state, BuildState::Ready);
  // A cube has six faces of two triangles each.
  EXPECT_EQ(*done.value, 12);
  EXPECT_EQ(gate.calls.load(), 1);
  EXPECT_EQ(cache.builds_started(), 1u);
}

TEST(MeshCache, ABuilderThatThrowsLeavesAFailedMarkerAndIsNotRetried) {
  MeshCache<int> cache;
  const auto mesh = shared(unit_cube());
  // A plain int is enough: wait_idle joins the worker, so its write is visible before the test
  // reads the count.
  int calls = 0;
  const auto builder = [&](const core::mesh::Mesh&) -> int {
    ++calls;
    throw std::runtime_error("out of memory");
  };
  (void)cache.get(mesh, builder);
  cache.wait_idle();
  const auto after = cache.get(mesh, builder);
  EXPECT_EQ(after.state, BuildState::Failed);
  EXPECT_EQ(after.value, nullptr);
  // Had the second get wrongly started a build, this wait would let it finish and be counted.
  cache.wait_idle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cache.builds_started(), 1u);
}

TEST(MeshCache, MeshesNoOneCanDrawFailWithoutCallingTheBuilder) {
  const float nan = NAN;
  const float inf = INFINITY;
  // Mesh::create accepts each of these, so the refusal has to come from the cache's own check on
  // the worker.
  const std::vector<std::pair<const char*, core::mesh::Mesh>> meshes{
      {"no triangles", core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}}, {}).value()},
      {"empty", core::mesh::Mesh{}},
      {"NaN coordinate", core::mesh::Mesh::create({{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, {{0, 1, 2}}).value()},
      {"infinite coordinate", core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, -inf}}, {{0, 1, 2}}).value()},
      {"unused NaN point", core::mesh::Mesh::create({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 0}}, {{0, 1, 2}}).value()},
  };
  for (const auto& [name, mesh] : meshes) {
    MeshCache<int> cache;
    int calls = 0;
    const auto ptr = shared(mesh);
    const auto builder = [&](const core::mesh::Mesh&) { return ++calls; };
    (void)cache.get(ptr, builder);
    cache.wait_idle();
    EXPECT_EQ(cache.get(ptr, builder).state, BuildState::Failed) << name;
    EXPECT_EQ(calls, 0) << name;
  }
}

TEST(MeshCache, ANewMeshAtAnotherAddressGetsItsOwnValueAndDeadEntriesGo) {
  MeshCache<int> cache;
  const auto builder = [](const core::mesh::Mesh& m) { return static_cast<int>(m.triangles().size()); };
  auto first = shared(unit_cube());
  (void)cache.get(first, builder);
  cache.wait_idle();
  EXPECT_EQ(*cache.get(first, builder).value, 12);
  // The worker's copy of the pointer went when its thread was joined, so this drops the last
  // reference and the first entry expires. The next build to start sweeps it out, and the result
  // is the same whether or not the second mesh reuses the address.
  first.reset();
  const auto second = shared(testing::row_of_triangles(3));
  (void)cache.get(second, builder);
  cache.wait_idle();
  const auto got = cache.get(second, builder);
  ASSERT_EQ(got.state, BuildState::Ready);
  EXPECT_EQ(*got.value, 3);
  EXPECT_EQ(cache.builds_started(), 2u);
}

TEST(MeshCache, NoMoreBuildsRunThanTheWorkerBoundAndALaterGetStartsTheRest) {
  MeshCache<int> cache(1);
  Gate gate;
  const auto builder = [&](const core::mesh::Mesh& m) { return gate.build(m); };
  const auto a = shared(unit_cube());
  const auto b = shared(testing::row_of_triangles(2));
  (void)cache.get(a, builder);
  // The only worker is held at the gate, so this reports Building without leaving an entry or
  // queuing anything. The mesh b is built only because get is called again after the gate opens.
  EXPECT_EQ(cache.get(b, builder).state, BuildState::Building);
  EXPECT_EQ(cache.builds_started(), 1u);
  gate.release();
  cache.wait_idle();
  (void)cache.get(b, builder);
  cache.wait_idle();
  EXPECT_EQ(*cache.get(b, builder).value, 2);
  EXPECT_EQ(*cache.get(a, builder).value, 12);
}

}  // namespace mesh_cache_tests
}  // namespace app::sim3d
