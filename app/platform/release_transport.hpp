#pragma once
// One HTTPS request to the release service, as the update check needs it:
// a POST with a JSON body whose reply is read into memory up to a limit.
// The request runs on the checker thread; the thread that owns the check
// can cut it off at any moment through its `Cancellation`.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core_types/result.hpp"

namespace app::release_transport {

// The largest reply body read: 1 MiB. A longer one is not read to its end.
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 20;

struct Request {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct Reply {
  std::uint16_t status = 0;
  std::string body;
  // The body went past the limit; `body` then holds only what was read.
  bool too_large = false;
};

// Shared by the request and the one who may end it. `cancel` may be called
// from any thread, any number of times, before, during or after the request.
class Cancellation {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // While the request waits for the network, `waker` is what `cancel` calls
  // to wake it; called at once when the cancellation came first. The waker
  // is removed before whatever it wakes goes away.
  void set_waker(std::function<void()> waker);
  void clear_waker();

 private:
  std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
  std::function<void()> waker_;
};

class ReleaseTransport {
 public:
  virtual ~ReleaseTransport() = default;
  // Sends the request and reads the reply. Fails (with the client's own
  // description) when no reply could be had: no connection, a refused
  // certificate, a time-out, a cancellation.
  virtual core_types::Result<Reply> post(const Request& request, Cancellation& cancellation) = 0;
};

// "linux-" and the machine name that uname reports, e.g. "linux-x86_64".
std::string platform_text();

}  // namespace app::release_transport
