#pragma once
// Presses, releases and typed characters as the window delivered them,
// handed to the interface a frame at a time.
//
// The interface reads whether a key or button is down once a frame, so a
// press and its release that both land between two frames would look like
// nothing at all: on a slow frame (a large project, a busy machine) a quick
// tap of Backspace or Enter would be lost. The queue ends each frame's
// share just before the second change of any one key or button; the rest
// waits for the next frame, in order, typed characters included, so that
// text and editing keys keep their order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace app::input {

struct QueuedEvent {
  enum class Kind : std::uint8_t { key, button, character };
  enum class Action : std::uint8_t { press, release, repeat };
  Kind kind = Kind::key;
  Action action = Action::press;
  int code = 0;            // the window system's key or button code
  int scancode = 0;        // keys only
  int mods = 0;            // the window system's modifier bits
  std::uint32_t character = 0;  // characters only
  double time = 0.0;            // seconds, when the window delivered it
  float x = 0.0f;               // the pointer then, in window pixels
  float y = 0.0f;
};

class InputQueue {
 public:
  void push(const QueuedEvent& event) {
    waiting_.push_back(event);
    ++received_;
  }

  // The events the next frame may see: from the oldest on, up to (not
  // including) the first that changes a key or button this share changed
  // already. Auto-repeats change nothing and never end a share.
  std::vector<QueuedEvent> take_frame();

  // Events are left for later frames.
  bool pending() const { return !waiting_.empty(); }

  // Events pushed since the queue was made, and those still waiting: input
  // counted as received and no longer waiting has reached the interface.
  std::uint64_t received() const { return received_; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  std::deque<QueuedEvent> waiting_;
  std::uint64_t received_ = 0;
};

}  // namespace app::input
