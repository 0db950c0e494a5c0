#pragma once
// Repaints asked for from other threads. A worker that has something new to
// show calls request_repaint(): the flag is set and the frame loop, which may
// be waiting for events, is woken through the waker the window installed.
// The loop takes the flag before each wait.

namespace app::repaint_signal {

using Waker = void (*)();

// Installed by the window before any worker starts; none: nothing to wake.
void set_waker(Waker waker);

// Any thread.
void request_repaint();

// The frame loop: true once per batch of requests.
bool take_request();

}  // namespace app::repaint_signal
