#pragma once
// The text on the simulator's playback progress bar: the whole percentage
// played and, when the job's running time is known, how much of it that is.

#include <optional>
#include <string>

namespace app::simulator_toolbar {

// The fraction clamped to 0..1 as a whole percentage ("50%"). With a finite
// estimate above 0 seconds the elapsed time and the estimate follow:
// "25% · 15:31 of 1 h 02 min", the elapsed part as minutes:seconds below an
// hour and hours:minutes:seconds from an hour on.
std::string progress_label(std::optional<float> estimate_seconds, float fraction);

}  // namespace app::simulator_toolbar
