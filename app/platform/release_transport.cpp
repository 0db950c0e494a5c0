/*
 * Lets one thread cancel a request that waits in another, changing flag and waker under one mutex
 * so that the wake-up comes through whichever is set first, and names the platform.
 */
#include "app/platform/release_transport.hpp"

#include <sys/utsname.h>

namespace app::release_transport {

void Cancellation::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_.store(true, std::memory_order_release);
  // Runs with the mutex held, so a waker must not call `cancel`, `set_waker` or `clear_waker` on
  // this object. In return, clear_waker cannot finish while the waker is still running.
  if (waker_) waker_();
}

void Cancellation::set_waker(std::function<void()> waker) {
  std::lock_guard lock(mutex_);
  waker_ = std::move(waker);
  if (cancelled_.load(std::memory_order_acquire) && waker_) waker_();
}

void Cancellation::clear_waker() {
  std::lock_guard lock(mutex_);
  waker_ = nullptr;
}

std::string platform_text() {
  utsname name{};
  if (::uname(&name) != 0) return "linux-unknown";
  return std::string("linux-") + name.machine;
}

}  // namespace app::release_transport
