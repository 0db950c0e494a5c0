/*
 * Cuts the waiting events into shares in which no key or button changes twice.
 */
#include "app/model/base/input_queue.hpp"

#include <algorithm>
#include <utility>

namespace app::input {

std::vector<QueuedEvent> InputQueue::take_frame() {
  struct Changed {
    QueuedEvent::Kind kind;
    int code;
  };
  std::vector<Changed> changed;
  std::vector<QueuedEvent> share;
  while (!waiting_.empty()) {
    const QueuedEvent& next = waiting_.front();
    const bool changes_state = next.kind != QueuedEvent::Kind::character && next.action != QueuedEvent::Action::repeat;
    if (changes_state) {
      const bool seen = std::any_of(changed.begin(), changed.end(), [&](const Changed& c) {
        return c.kind == next.kind && c.code == next.code;
      });
      // Leaves the event at the front to open the next share. The first event never stops here, so
      // a queue that isn't empty always shrinks.
      if (seen) break;
      changed.push_back({next.kind, next.code});
    }
    share.push_back(next);
    waiting_.pop_front();
  }
  return share;
}

}  // namespace app::input
