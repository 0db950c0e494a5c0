/*
 * Keeps one atomic flag, so requests made before the loop takes it merge into one.
 */
#include "app/model/base/repaint_signal.hpp"

#include <atomic>

namespace app::repaint_signal {
namespace {
std::atomic<bool> g_requested{false};
std::atomic<Waker> g_waker{nullptr};
}  // namespace

void set_waker(Waker waker) { g_waker.store(waker); }

void request_repaint() {
  // Set before waking, so that the woken loop finds it.
  g_requested.store(true);
  if (Waker waker = g_waker.load()) waker();
}

bool take_request() { return g_requested.exchange(false); }

}  // namespace app::repaint_signal
