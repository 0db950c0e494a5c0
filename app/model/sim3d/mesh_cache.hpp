#pragma once
// Values derived from a shared mesh (its search tree, its drawable copy),
// built on worker threads so that the interface never waits for them, and
// kept per mesh for as long as the mesh lives.
//
// An entry is keyed by the mesh's address and remembers the mesh weakly, so a
// new mesh at a freed address is not mistaken for the old one. A build that
// throws, or a mesh no one can draw or pick (no triangles, a non-finite
// coordinate, a corner past the point list), leaves a "failed" entry: the
// value never comes and no build is started again for that mesh.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/shapes/mesh/mesh.hpp"

namespace app::sim3d {

enum class BuildState : unsigned char { Building, Ready, Failed };

template <class T>
struct CacheLookup {
  BuildState state = BuildState::Building;
  std::shared_ptr<const T> value;  // set when Ready
};

// Whether a mesh has triangles, only finite coordinates and only corners that
// name existing points.
bool mesh_is_usable(const core::mesh::Mesh& mesh);

// Called by a worker when it has stored a value; the default asks the frame
// loop for a repaint.
void notify_built();

template <class T>
class MeshCache {
 public:
  using Builder = std::function<T(const core::mesh::Mesh&)>;

  // At most `max_workers` builds run at once (at least one).
  explicit MeshCache(std::size_t max_workers = default_workers()) : max_workers_(std::max<std::size_t>(max_workers, 1)) {}
  ~MeshCache() { wait_idle(); }
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  // The value for `mesh` when built; otherwise starts a build unless one runs
  // or the mesh's build failed. Starts nothing while every worker is busy (a
  // later call starts it).
  CacheLookup<T> get(const std::shared_ptr<const core::mesh::Mesh>& mesh, Builder build) {
    if (!mesh) return {BuildState::Failed, nullptr};
    std::unique_lock lock(mutex_);
    reap_finished();
    const core::mesh::Mesh* key = mesh.get();
    if (auto it = entries_.find(key); it != entries_.end()) {
      if (!it->second.mesh.expired() && it->second.mesh.lock() == mesh) {
        return {it->second.state, it->second.value};
      }
    }
    if (running_ >= max_workers_) return {BuildState::Building, nullptr};
    std::erase_if(entries_, [](const auto& kv) { return kv.second.mesh.expired(); });
    entries_[key] = Entry{mesh, BuildState::Building, nullptr};

    auto done = std::make_shared<bool>(false);
    try {
      workers_.push_back(Worker{std::thread([this, mesh, build = std::move(build), done] { run(mesh, build, done); }),
                                done});
      ++running_;
      ++started_;
    } catch (const std::system_error&) {
      // No thread now: forget the entry so that a later call tries again.
      entries_.erase(key);
    }
    return {BuildState::Building, nullptr};
  }

  // Waits for every running build and joins its thread.
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
    std::list<Worker> finished = std::move(workers_);
    workers_.clear();
    lock.unlock();
    for (auto& w : finished) w.thread.join();
  }

  // Builds started so far (for tests and diagnostics).
  std::size_t builds_started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

  // Builds running now (for tests and diagnostics).
  std::size_t builds_running() const {
    std::lock_guard lock(mutex_);
    return running_;
  }

 private:
  struct Entry {
    std::weak_ptr<const core::mesh::Mesh> mesh;
    BuildState state = BuildState::Building;
    std::shared_ptr<const T> value;
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<bool> done;  // guarded by mutex_
  };

  static std::size_t default_workers() { return std::max(1u, std::thread::hardware_concurrency()); }

  void run(const std::shared_ptr<const core::mesh::Mesh>& mesh, const Builder& build, const std::shared_ptr<bool>& done) {
    std::shared_ptr<const T> value;
    try {
      if (mesh_is_usable(*mesh)) value = std::make_shared<const T>(build(*mesh));
    } catch (...) {
      value = nullptr;
    }
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(mesh.get());
      if (it != entries_.end() && it->second.mesh.lock() == mesh) {
        it->second.value = value;
        it->second.state = value ? BuildState::Ready : BuildState::Failed;
      }
      *done = true;
      --running_;
    }
    idle_.notify_all();
    notify_built();
  }

  // Joins threads that have finished; called with the lock held.
  void reap_finished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (*it->done) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  const std::size_t max_workers_;
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::map<const core::mesh::Mesh*, Entry> entries_;
  std::list<Worker> workers_;
  std::size_t running_ = 0;
  std::size_t started_ = 0;
};

}  // namespace app::sim3d
